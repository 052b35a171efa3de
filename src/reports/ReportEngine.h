#pragma once

#include "ReportTemplate.h"
#include "core/Context.h"
#include "store/ReportQueries.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

class QPagedPaintDevice;
class QPaintDevice;
class QPrinter;
class QTextDocument;

namespace tarvik {

// The four printed reports of the program.
enum class ReportKind { CashFlow, Ledger, DriversBenchmark, ValueCreationBenchmark };

struct ReportKindInfo
{
    ReportKind kind;
    QString fileName;     // in the working directory
    QString caption;      // of its window
    QString windowName;   // objectName of its window
    QString cliName;      // tarvik-cli report NAME
    bool benchmark;       // opened from the benchmarking window
};
const ReportKindInfo &reportInfo(ReportKind kind);
const QList<ReportKindInfo> &reportKinds();

// Why a report could not be made: one of the load failures the user sees, and what went
// wrong in detail (for the command line).
struct ReportFailure
{
    enum class Kind {
        NotFound,   // the template file is missing or unreadable
        Access,     // the database cannot be read, or a query fails or is not a read
        Output,     // there is no page to lay the report out on
        Start,      // the template is broken: its format, its Mustache, an unknown query or field
    };
    Kind kind;
    QString message;
    QString detail;
};

// A report rendered once from its template: every query has run and every value is
// formatted, so that the report shows what was there when it opened whatever changes later.
class Report
{
public:
    // Reads the template `fileName` of the working directory and runs its queries on the
    // local file DB_Path, read-only, with the number format in force.
    // `keepGoing` is asked while the queries run; false stops them (detail ReportQueries::Cancelled).
    static std::variant<std::shared_ptr<Report>, ReportFailure> open(Context &ctx, ReportKind kind,
                                                                     const ReportQueries::KeepGoing &keepGoing = {});
    static std::variant<std::shared_ptr<Report>, ReportFailure> open(Context &ctx, const QString &templatePath,
                                                                     const QString &shownName,
                                                                     const ReportQueries::KeepGoing &keepGoing = {});

    QString title() const { return m_template.title; }
    bool landscape() const { return m_template.landscape; }
    // The body rendered with at most `columns` years per column block (0: as the template says).
    QString html(int columns = 0) const;

    // The document laid out on `device` for pages of `body` size; column blocks get fewer
    // years when the template's number does not fit the width of the page.
    std::unique_ptr<QTextDocument> layout(QPaintDevice *device, const QSizeF &body) const;
    // Lays the report out on the printer's pages and paints them, each with its footer
    // (title, date printed, page n of m). false when the printer has no page area.
    bool print(QPrinter &printer) const;
    // Writes a PDF; on failure nothing is left at `path` and the text says why.
    std::optional<QString> writePdf(const QString &path, QPrinter *pageSetup = nullptr) const;
    std::optional<QString> writeHtml(const QString &path) const;

    // The page count on `printer` (for tests and the window's page label).
    int pageCount(QPrinter &printer) const;

    struct Prepared;

    // The pages laid out by the program itself, or null when the body is QTextDocument's to
    // lay out (see ReportPages).
    std::unique_ptr<class ReportPages> ownPages(QPaintDevice *device, const QSizeF &body, QString *why = nullptr) const;

private:
    Report() = default;
    std::optional<QString> checkBody() const;
    ReportTemplate m_template;
    std::shared_ptr<const Prepared> m_prepared;
    QString m_printed;
};

// Applies the page setup of `from` (printer, paper, orientation, margins) to `to`.
void copyPageSetup(const QPrinter &from, QPrinter &to);

} // namespace tarvik
