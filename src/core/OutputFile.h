#pragma once

#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarvik {

// One output file (a chart, a report, a table) written so that the target is either the old
// file or the whole new one: the bytes go to ".NAME.XXXXXX" beside the target, every write is
// checked, and commit() syncs the file and renames it over the target. Without a commit the
// part file is removed. A part file left by a killed program is removed by the next write of
// the same target; one another program is still writing (it holds a lock on it) is left alone.
class OutputFile
{
public:
    explicit OutputFile(const QString &target);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // The reason when no part file could be made (a folder, a missing folder, no permission).
    std::optional<QString> open();
    // Writes through here fail as soon as the file system refuses one; the first reason is kept.
    QIODevice *device();
    // For writers that open the file by name themselves (the PDF engine, the workbook writer).
    QString partPath() const;
    // Whether a write has failed.
    bool failed() const;
    // A writer that reports its own failure hands the reason here; commit() then refuses.
    void fail(const QString &reason);

    // Checks the writes, then the whole file (`whole`, for writers that do not report their
    // own write errors: it gets the part file's bytes), syncs and renames over the target.
    using WholeCheck = std::function<bool(const QString &partPath)>;
    std::optional<QString> commit(const WholeCheck &whole = {});

    // The target in the platform's form, for messages.
    QString shownTarget() const;

private:
    class Device;
    QString m_target;
    QString m_part;
    int m_fd = -1;
    std::unique_ptr<Device> m_device;
    std::optional<QString> m_failure;
    bool m_committed = false;
};

// A PDF written by Qt's engine is whole when it ends with its cross-reference pointer and that
// pointer lands on the "xref" table: a write lost anywhere before it moves or cuts it.
bool pdfIsWhole(const QString &path);

} // namespace tarvik
