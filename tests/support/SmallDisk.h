#pragma once

#include <QMap>
#include <QString>
#include <QTemporaryDir>

namespace tarvik::test {

// A folder where writes fail once about `free` more bytes are written: a tmpfs mounted by the
// test (root only), filled up to that. Where mounting is refused (`why()` says why), a file-size
// limit stands in for the full file system: writes past `free` bytes of one file fail (EFBIG),
// in this process while `limitThisProcess()` holds (a child's own database writes would trip it).
class SmallDisk
{
public:
    // A file system of `capacity` bytes holding `files` (name, content), then filled so that
    // about `free` bytes remain.
    SmallDisk(qint64 capacity, qint64 free, const QMap<QString, QByteArray> &files = {});
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path(const QString &name) const;
    // Bytes still free (statvfs).
    qint64 freeBytes() const;
    // Starts the limit in this process (without a mount); the destructor ends it.
    void limitThisProcess();

private:
    QTemporaryDir m_dir;
    qint64 m_free = 0;
    bool m_mounted = false;
    bool m_limited = false;
    QString m_why;
};

} // namespace tarvik::test
