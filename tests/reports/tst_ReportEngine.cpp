/*
 * Runs reports on the demo data and checks what comes out: HTML against golden files, query
 * refusals, figures and year blocks, page breaks in real PDFs, and the errors for bad templates or
 * targets. Each test builds its own ReportFixture, so it can alter rows, templates or settings
 * without touching the next test. Tests that open a report first fill the result tables with
 * calculate() or benchmark(), then make their changes, then open it, because the report reads its
 * data and number format at that moment. The query tests skip the report and talk to ReportQueries
 * over a connection of their own, which they close again.
 */
#include "ReportFixture.h"
#include "reports/ReportEngine.h"
#include "store/Database.h"
#include "store/ReportQueries.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

using namespace tarvik;
using test::ReportFixture;

namespace {

// Unwraps the variant that Report::open returns. A failure is logged with its message and detail
// and turned into a null pointer, so the caller's QVERIFY(report) fails with the reason in the
// test log.
std::shared_ptr<Report> opened(Context &ctx, ReportKind kind)
{
    // The variant holds either a ReportFailure or the shared report; the std::get at the end
    // relies on the failure case having returned before it.
    auto r = Report::open(ctx, kind);
    if (auto *failure = std::get_if<ReportFailure>(&r)) {
        qWarning("%s (%s)", qPrintable(failure->message), qPrintable(failure->detail));
        return {};
    }
    return std::get<std::shared_ptr<Report>>(r);
}

// A template that reads the cash flow results, with `body` as its body.
QString templateWith(const QString &query, const QString &steps, const QString &body)
{
    // The query is named "results", so bodies and steps must use that name. Steps go in as whole
    // sections between the query and the body; empty steps leave just blank lines there.
    return QStringLiteral("[report]\ntitle = Test\n\n[query results]\n") + query + QStringLiteral("\n\n") + steps
           + QStringLiteral("\n[body]\n") + body;
}

} // namespace

// Qt Test runs the private slots in order of declaration and pairs a test with its rows through
// the suffix _data, so renaming a test means renaming its _data slot too.
class ReportEngineTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rendersEachReport_data();
    void rendersEachReport();
    void loadFailures_data();
    void loadFailures();
    void queriesWithinLimits_data();
    void queriesWithinLimits();
    void cancelStopsTheQuery();
    void reportQueriesOnlyRead_data();
    void reportQueriesOnlyRead();
    void rendersOnceAtOpen();
    void numbersFollowTheFormatInForce();
    void longYearRangesWrapIntoBlocks();
    void wideFiguresGetNarrowerBlocks();
    void yearBlocksMoveWholeToTheNextPage_data();
    void yearBlocksMoveWholeToTheNextPage();
    void longLedgerRepeatsItsHeaderOnEveryPage();
    void pdfThatCannotBeWritten_data();
    void pdfThatCannotBeWritten();
};

void ReportEngineTest::initTestCase()
{
    // Fixes the default locale before any report is made, so that text formatted through it does
    // not depend on the machine: the tests expect a comma between thousands and a point before
    // decimals.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void ReportEngineTest::rendersEachReport_data()
{
    // The kind travels through the table as an int and is cast back to ReportKind in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("golden");
    // clang-format off
    QTest::newRow("cash flow")                << int(ReportKind::CashFlow)               << "cash-flow.html";
    QTest::newRow("ledger")                   << int(ReportKind::Ledger)                 << "ledger.html";
    QTest::newRow("drivers benchmark")        << int(ReportKind::DriversBenchmark)       << "drivers-benchmark.html";
    QTest::newRow("value creation benchmark") << int(ReportKind::ValueCreationBenchmark) << "value-creation-benchmark.html";
    // clang-format on
}

// Each report on the demo data, whole, against its golden file (TARVIK_UPDATE_GOLDEN=1
// writes them anew).
void ReportEngineTest::rendersEachReport()
{
    QFETCH(int, kind);
    QFETCH(QString, golden);
    ReportFixture r;
    QVERIFY(r.f.ok());
    // A benchmark report reads what benchmark() fills, which sets its own units, currency and
    // decimals; the other kinds get a run of unit 1 in thousands with one decimal.
    if (reportInfo(ReportKind(kind)).benchmark)
        QVERIFY(r.benchmark());
    else
        QVERIFY(r.calculate(1, 1000, QStringLiteral("K"), 1));
    const auto report = opened(r.f.ctx, ReportKind(kind));
    QVERIFY(report);
    const QString html = report->html();
    const QString path = QStringLiteral(TARVIK_GOLDEN_DIR "/") + golden;
    // In this mode the file is written first and then read back below, so the comparison holds by
    // construction. The inner scope closes the file, and so flushes it, before it is opened for
    // reading.
    if (qEnvironmentVariableIsSet("TARVIK_UPDATE_GOLDEN")) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(html.toUtf8());
    }
    QFile in(path);
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(path));
    QCOMPARE(html, QString::fromUtf8(in.readAll()));
    // With the variable set, a PDF of the report is left in that folder as well: "cash-flow.html"
    // is cut at its first point and gives "cash-flow.pdf". writePdf returns an error or nothing,
    // hence the negation.
    if (const QByteArray dir = qgetenv("TARVIK_REPORT_PDF_DIR"); !dir.isEmpty())
        QVERIFY(!report->writePdf(QString::fromLocal8Bit(dir) + QLatin1Char('/') + golden.section(QLatin1Char('.'), 0, 0)
                                  + QStringLiteral(".pdf")));
}

void ReportEngineTest::loadFailures_data()
{
    QTest::addColumn<QString>("templateText");   // empty: no template file at all
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("detail");          // a part of the detail
    // This query gives just Year and Sales, which is what makes Costs and OCFD unknown fields in
    // the rows below.
    const QString ok = QStringLiteral("SELECT Year, Sales FROM Cash_Flow_Results ORDER BY Year");
    const QString body = QStringLiteral("{{#results.rows}}{{Year}} {{Sales}}{{/results.rows}}");
    // clang-format off
    QTest::newRow("missing file")           << QString() << int(ReportFailure::Kind::NotFound) << "no such file";
    QTest::newRow("Mustache syntax")        << templateWith(ok, {}, "{{#results.rows}}{{Year}}") << int(ReportFailure::Kind::Start) << "[body]";
    QTest::newRow("unclosed tag")           << templateWith(ok, {}, "{{Year") << int(ReportFailure::Kind::Start) << "[body]";
    QTest::newRow("unknown query in body")  << templateWith(ok, {}, "{{#ledger.rows}}{{/ledger.rows}}") << int(ReportFailure::Kind::Start) << "unknown field ledger.rows";
    QTest::newRow("unknown field in body")  << templateWith(ok, {}, "{{#results.rows}}{{Costs}}{{/results.rows}}") << int(ReportFailure::Kind::Start) << "unknown field Costs";
    // WHERE 0 yields no rows, so the section's inside would not be rendered at all. The unknown
    // field must still be reported, which takes a check against the query's columns and not
    // against a row.
    QTest::newRow("unknown field, empty list") << templateWith("SELECT Year FROM Cash_Flow_Results WHERE 0", {}, "{{#results.rows}}{{Nothing}}{{/results.rows}}") << int(ReportFailure::Kind::Start) << "unknown field Nothing";
    QTest::newRow("unknown query of a step") << templateWith(ok, "[format ledger]\nOCFD = amount\n", body) << int(ReportFailure::Kind::Start) << "unknown query ledger";
    QTest::newRow("unknown field of a step") << templateWith(ok, "[format results]\nOCFD = amount\n", body) << int(ReportFailure::Kind::Start) << "unknown field OCFD";
    QTest::newRow("unknown format")         << templateWith(ok, "[format results]\nSales = money\n", body) << int(ReportFailure::Kind::Start) << "line";
    QTest::newRow("unknown section")        << templateWith(ok, "[chart results]\n", body) << int(ReportFailure::Kind::Start) << "unknown section";
    QTest::newRow("no body")                << QStringLiteral("[query results]\n") + ok << int(ReportFailure::Kind::Start) << "no [body]";
    QTest::newRow("partial")                << templateWith(ok, {}, "{{> other}}") << int(ReportFailure::Kind::Start) << "partials";
    QTest::newRow("query that deletes")     << templateWith("DELETE FROM Cash_Flow_Results", {}, body) << int(ReportFailure::Kind::Access) << "SELECT";
    QTest::newRow("query that updates")     << templateWith("UPDATE Report_Header SET Business_Unit = 'x'", {}, body) << int(ReportFailure::Kind::Access) << "SELECT";
    // The text starts as an allowed SELECT, so the refusal has to come from the second statement;
    // the detail names the query, "results".
    QTest::newRow("select, then a delete")  << templateWith(ok + "; DELETE FROM Cash_Flow_Results", {}, body) << int(ReportFailure::Kind::Access) << "results";
    QTest::newRow("unknown table")          << templateWith("SELECT Year FROM No_Such_Table", {}, body) << int(ReportFailure::Kind::Access) << "No_Such_Table";
    // clang-format on
}

// A broken or missing template shows its message and changes neither database file.
void ReportEngineTest::loadFailures()
{
    QFETCH(QString, templateText);
    QFETCH(int, kind);
    QFETCH(QString, detail);
    ReportFixture r;
    QVERIFY(r.calculate(1));
    // The fixture has copied the real template into the working folder. Removing it gives the row
    // with no text a missing file, and the other rows write their own in its place.
    QFile::remove(r.f.path(QStringLiteral("Sil.rpt")));
    if (!templateText.isEmpty())
        r.writeTemplate(QStringLiteral("Sil.rpt"), templateText);
    // Taken after calculate() and after the template is in place, so that a difference later can
    // come only from opening the report.
    const QByteArray before = r.filesHash();
    auto result = Report::open(r.f.ctx, ReportKind::Ledger);
    QVERIFY(std::holds_alternative<ReportFailure>(result));
    const ReportFailure failure = std::get<ReportFailure>(result);
    QCOMPARE(int(failure.kind), kind);
    // The messages show the path with the platform's separators, so the expected text is converted
    // in the same way.
    const QString shown = QDir::toNativeSeparators(QStringLiteral("./Sil.rpt"));
    // The numeric value of the failure's kind is the index into this list, so its order has to
    // follow the enum ReportFailure::Kind. A kind inserted in the enum needs its text inserted
    // here.
    const QStringList texts = {QStringLiteral("Can't find ") + shown, QStringLiteral("Can't access Tarvik_97.mdb"),
                               QStringLiteral("Can't send output to window from ") + shown,
                               QStringLiteral("Can't start the printing of ") + shown};
    QCOMPARE(failure.message, texts.at(kind));
    QVERIFY2(failure.detail.contains(detail), qPrintable(failure.detail));
    QCOMPARE(r.filesHash(), before);
}

// An empty refusal marks a query that has to succeed; otherwise the text is the exact description
// of the error.
void ReportEngineTest::queriesWithinLimits_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refusal");
    // clang-format off
    QTest::newRow("two statements")     << "SELECT 1; SELECT 2" << "A report query must be one statement.";
    // The recursion has no end condition, and count(*) would give its single row only after the
    // end, so the row limit cannot step in and the time limit has to.
    QTest::newRow("endless recursion")  << "SELECT count(*) FROM (WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n) SELECT k FROM n)"
                                        << "The query ran longer than 10 seconds and was stopped.";
    QTest::newRow("too many rows")      << "SELECT k FROM (WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 3000000) SELECT k FROM n)"
                                        << "The query gives more than 100000 rows.";
    // A closing semicolon with a comment behind it does not count as a second statement.
    QTest::newRow("one statement, a comment after it") << "SELECT 1; -- done\n" << "";
    // The last step taken is from k = 99999 to 100000, so this gives exactly 100000 rows: the
    // limit itself is still allowed, and it takes one more row to be refused.
    QTest::newRow("rows at the limit")  << "SELECT k FROM (WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 100000) SELECT k FROM n)"
                                        << "";
    // clang-format on
}

// A template's query is one statement, stopped when it runs too long or gives too many rows.
void ReportEngineTest::queriesWithinLimits()
{
    QFETCH(QString, sql);
    QFETCH(QString, refusal);
    ReportFixture r;
    QSqlDatabase db;
    // ReportQueries::open returns an error or nothing and hands the connection back through its
    // second argument. No calculation is needed before it, as these queries read no table.
    QVERIFY(!ReportQueries::open(r.f.localPath(), db));
    ReportRows rows;
    const auto e = ReportQueries::run(db, sql, rows);
    // No error is compared as an empty text, so one comparison covers both the refused and the
    // accepted rows.
    QCOMPARE(e ? e->description : QString(), refusal);
    if (!e)
        QVERIFY(!rows.rows.isEmpty());
    Database::close(db);
}

// The window's Cancel reaches a query that is still running.
void ReportEngineTest::cancelStopsTheQuery()
{
    ReportFixture r;
    QSqlDatabase db;
    QVERIFY(!ReportQueries::open(r.f.localPath(), db));
    ReportRows rows;
    int asked = 0;
    QElapsedTimer took;
    took.start();
    // The callback is asked again and again while the query runs, and true means go on. It answers
    // true at the first and second call and false at the third.
    const auto e = ReportQueries::run(db, QStringLiteral("SELECT count(*) FROM (WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n) SELECT k FROM n)"),
                                      rows, [&] { return ++asked < 3; });
    QVERIFY(e);
    QCOMPARE(e->description, ReportQueries::Cancelled);
    // Exactly three calls show that the first false ends the query and that it is not asked again.
    QCOMPARE(asked, 3);
    // Well under the 10 seconds of the time limit, so it was the callback that ended this endless
    // query.
    QVERIFY(took.elapsed() < 5000);
    Database::close(db);
}

void ReportEngineTest::reportQueriesOnlyRead_data()
{
    QTest::addColumn<QString>("sql");
    // clang-format off
    QTest::newRow("delete")                 << "DELETE FROM Cash_Flow_Results";
    // The comments stand before the DELETE, and the next row begins with WITH though it deletes,
    // so looking at the start of the text is not enough to tell a reading query from a writing
    // one.
    QTest::newRow("behind a comment")       << "-- the rows\n/* all */ DELETE FROM Cash_Flow_Results";
    QTest::newRow("delete after a WITH")    << "WITH x AS (SELECT 1) DELETE FROM Cash_Flow_Results";
    QTest::newRow("pragma")                 << "PRAGMA user_version = 7";
    QTest::newRow("insert into a link")     << "INSERT INTO Currency (Name) VALUES ('x')";
    QTest::newRow("select, then a drop")    << "SELECT 1; DROP TABLE Cash_Flow_Results";
    QTest::newRow("attach")                 << "ATTACH DATABASE 'other.db' AS other";
    // clang-format on
}

// Whatever a template's query says, the report connection reads only: the text is refused
// or SQLite refuses the write, and both files stay as they were.
void ReportEngineTest::reportQueriesOnlyRead()
{
    QFETCH(QString, sql);
    ReportFixture r;
    QVERIFY(r.calculate(1));
    // Taken after calculate(), whose own writes must not count as changes made by the query.
    const QByteArray before = r.filesHash();
    QSqlDatabase db;
    QVERIFY(!ReportQueries::open(r.f.localPath(), db));
    ReportRows rows;
    QVERIFY(ReportQueries::run(db, sql, rows).has_value());
    // The connection itself cannot write either, links included.
    QSqlQuery q(db);
    // These statements bypass ReportQueries::run and its check of the text, so here the refusal
    // has to come from the connection itself.
    QVERIFY(!q.exec(QStringLiteral("DELETE FROM Cash_Flow_Results")));
    QVERIFY(!q.exec(QStringLiteral("DELETE FROM Sub_Investment")));
    // A read that works on the same connection shows that the two failures above were refused
    // writes and not a connection that fails at everything.
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM Q_SIL")));
    // Lets go of the last statement, which is still active after the SELECT, before its connection
    // is closed.
    q = QSqlQuery();
    Database::close(db);
    QCOMPARE(r.filesHash(), before);
    // The hashes cover the two database files, so a further file has to be looked for by name.
    QVERIFY(!QFile::exists(r.f.path(QStringLiteral("other.db"))));
}

// A report keeps what it read: a later benchmark that empties Business_Ratio does not empty
// an open report.
void ReportEngineTest::rendersOnceAtOpen()
{
    ReportFixture r;
    QVERIFY(r.benchmark());
    const auto report = opened(r.f.ctx, ReportKind::ValueCreationBenchmark);
    QVERIFY(report);
    const QString before = report->html();
    // Makes sure the report had benchmark rows to lose; without this, two reports without any rows
    // would also compare equal.
    QVERIFY(before.contains(QStringLiteral("Rhein Components")));
    r.calc.Clear_Business_Ratio();
    // benchmark() had set one decimal. A report that formatted its figures anew at each html()
    // call would now show three, even if it had kept its data.
    r.f.g.Decimals = 3;
    QCOMPARE(report->html(), before);
}

// Amounts follow the decimals in force when the report opens, with thousands separators;
// indices always show two decimals; the benchmark's heading is the comparison currency of
// Report_Header, never the single-analysis unit.
void ReportEngineTest::numbersFollowTheFormatInForce()
{
    ReportFixture r;
    QVERIFY(r.benchmark());
    // Written after the benchmark, which would otherwise overwrite it. The amount is stored as
    // already divided: it shows as 1,234,568 and not as 1,235, though the divisor in force is
    // 1000.
    r.f.exec(QStringLiteral("UPDATE Business_Ratio SET Sales = 1234567.891, CVAI = 1.005 WHERE BU_id = 2"));
    for (int decimals : {0, 2}) {
        r.f.g.Decimals = qint16(decimals);
        const auto report = opened(r.f.ctx, ReportKind::DriversBenchmark);
        QVERIFY(report);
        const QString html = report->html();
        // The > and < take in the whole cell, so a figure with more decimals, such as
        // 1,234,567.891, does not pass for 1,234,567.89.
        QVERIFY2(html.contains(decimals == 0 ? QStringLiteral(">1,234,568<") : QStringLiteral(">1,234,567.89<")), qPrintable(html));
        // As a double, 1.005 lies slightly below its decimal value, and plain rounding of the
        // binary number to two decimals would give 1.00. The report has to round it as the decimal
        // 1.005, half up.
        QVERIFY(html.contains(QStringLiteral(">1.01<")));
        // The suffix K and the abbreviation USD, both set by benchmark(), run together.
        QVERIFY(html.contains(QStringLiteral("Currency: KUSD")));
        QVERIFY(!html.contains(QStringLiteral("<h1>Nordic Paper Mills")));
    }
}

// The cash flow report of a long unit shows every year once, in blocks of at most the
// template's number of years.
void ReportEngineTest::longYearRangesWrapIntoBlocks()
{
    ReportFixture r;
    QVERIFY(r.calculate(1));
    const auto report = opened(r.f.ctx, ReportKind::CashFlow);
    QVERIFY(report);
    const int years = r.f.scalar(QStringLiteral("SELECT count(*) FROM Cash_Flow_Results")).toInt();
    // More than 20 years need at least three blocks of ten, so the wrapping is really put to the
    // test.
    QVERIFY(years > 20);
    const QString html = report->html();
    // One table per block, rounded up: 21 years give (21 + 9) / 10 = 3 tables, and so do 30.
    QCOMPARE(int(html.count(QStringLiteral("<table"))), (years + 9) / 10);
    // The loop steps from the first year by one, so it relies on the results holding a run of
    // years without gaps. Searching for the closing th tag counts heading cells and not a figure
    // that happens to look like a year.
    const int first = r.f.scalar(QStringLiteral("SELECT min(Year) FROM Cash_Flow_Results")).toInt();
    for (int y = first; y < first + years; ++y)
        QCOMPARE(int(html.count(QStringLiteral(">%1</th>").arg(y))), 1);
}

// Figures too wide for ten columns on the page make the blocks narrower instead of cutting
// them off at the page's edge.
void ReportEngineTest::wideFiguresGetNarrowerBlocks()
{
    ReportFixture r;
    QVERIFY(r.calculate(1));
    // Fifteen digits still fit a double exactly. With three decimals the figure becomes
    // 123,456,789,012,345.000, 23 characters in the Sales line of every year. Both this and the
    // decimals are set before the report is opened, since it does not look at them again.
    r.f.exec(QStringLiteral("UPDATE Cash_Flow_Results SET Sales = 123456789012345.0"));
    r.f.g.Decimals = 3;
    const auto report = opened(r.f.ctx, ReportKind::CashFlow);
    QVERIFY(report);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Landscape);
    // Device pixels of this printer, the unit in which the body size is handed to layout().
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    const QSizeF body(page.width(), page.height() * 0.9);
    const auto doc = report->layout(&printer, body);
    // Written ahead of the checks, so that the PDF is there to look at even when one of them
    // fails.
    if (const QByteArray dir = qgetenv("TARVIK_REPORT_PDF_DIR"); !dir.isEmpty())
        QVERIFY(!report->writePdf(QString::fromLocal8Bit(dir) + QStringLiteral("/wide.pdf")));
    // Half a pixel of tolerance for rounding; a table wider than that would be cut off at the edge
    // of the page.
    QVERIFY(doc->size().width() <= body.width() + 0.5);
    const int years = r.f.scalar(QStringLiteral("SELECT count(*) FROM Cash_Flow_Results")).toInt();
    // At least one such figure for each year, so narrowing the blocks has dropped none of the
    // columns.
    QVERIFY(doc->toHtml().count(QStringLiteral("123,456,789,012,345.000")) >= years);
    // More tables than blocks of ten would need: for 25 years that would be three, so at least
    // four are expected.
    QVERIFY(doc->toHtml().count(QStringLiteral("<table")) > (years + 9) / 10);
}

void ReportEngineTest::yearBlocksMoveWholeToTheNextPage_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("decimals");
    // clang-format off
    QTest::newRow("landscape")             << true  << 0;
    QTest::newRow("portrait")              << false << 0;
    QTest::newRow("portrait, 3 decimals")  << false << 3;
    // clang-format on
}

// A year block of the cash flow report is never split across pages: one that does not fit
// below the blocks before it starts the next page, each page holding whole blocks from the
// Year heading to the Cash Flow line. Every block is printed once.
void ReportEngineTest::yearBlocksMoveWholeToTheNextPage()
{
    QFETCH(bool, landscape);
    QFETCH(int, decimals);
    ReportFixture r;
    // Divisor 1 and no suffix leave the amounts in full, which makes the columns wider than in
    // thousands.
    QVERIFY(r.calculate(1, 1, QString(), qint16(decimals)));
    const auto report = opened(r.f.ctx, ReportKind::CashFlow);
    QVERIFY(report);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cash-flow.pdf"));
    {
        // The inner scope destroys the printer before pdftotext opens the file, so the PDF is
        // finished by then.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        QVERIFY(report->print(printer));
    }
    const QStringList pages = test::pdfPages(pdf);
    // pdfPages gives an empty list when the tool is missing or fails. That fails the test instead
    // of skipping it, so a machine without the tool does not pass unnoticed.
    if (pages.isEmpty())
        QFAIL("pdftotext (poppler-utils) is needed to read the PDF");
    // With a single page there would be no page break to check.
    QVERIFY(pages.size() >= 2);
    // Lines of the page's text as laid out: a block's heading, its first and its last line.
    const QRegularExpression heading(QStringLiteral("^[ \\t]*Year\\s"), QRegularExpression::MultilineOption);
    const QRegularExpression first(QStringLiteral("^[ \\t]*Sales\\s"), QRegularExpression::MultilineOption);
    // The lookahead keeps a title that reads "Cash Flow Report" from being counted as the last
    // line of a block.
    const QRegularExpression last(QStringLiteral("^[ \\t]*Cash Flow[ \\t]+(?!Report)"), QRegularExpression::MultilineOption);
    const QRegularExpression year(QStringLiteral("\\b(19|20)\\d\\d\\b"));
    int years = 0;
    for (int i = 0; i < pages.size(); ++i) {
        // A block split by a page break would leave its heading on one page and its last line on
        // the next, so equal counts of headings, first lines and last lines on each page show that
        // the blocks are whole.
        const int headings = int(pages.at(i).count(heading));
        QVERIFY2(headings > 0, qPrintable(QStringLiteral("page %1 holds no block").arg(i + 1)));
        QCOMPARE(int(pages.at(i).count(first)), headings);
        QCOMPARE(int(pages.at(i).count(last)), headings);
        for (auto m = heading.globalMatch(pages.at(i)); m.hasNext();) {
            const auto h = m.next();
            // Years are counted in the rest of the heading line alone, so a four-digit amount
            // further down, such as 2018, does not count as a year.
            const qsizetype end = pages.at(i).indexOf(QLatin1Char('\n'), h.capturedEnd());
            years += int(pages.at(i).mid(h.capturedEnd(), end - h.capturedEnd()).count(year));
        }
    }
    // A block printed twice would push the sum above the number of years, and a lost one would
    // leave it below.
    QCOMPARE(years, r.f.scalar(QStringLiteral("SELECT count(*) FROM Cash_Flow_Results")).toInt());
}

// A ledger of many investments runs over several pages, each with the table's header and
// its page number.
void ReportEngineTest::longLedgerRepeatsItsHeaderOnEveryPage()
{
    ReportFixture r;
    const int unit = 1;
    // Added before calculate(), so that the run and the ledger take them in. The padded numbers
    // run from "Extra 000" to "Extra 149".
    for (int i = 0; i < 150; ++i) {
        const int id = r.f.addInvestment(unit, QStringLiteral("Extra %1").arg(i, 3, 10, QLatin1Char('0')), 1 + i % 6, 10,
                                         2018, 1, 2030, 12);
        r.f.addOutlay(id, 1000 + i, 2017, 6);
    }
    QVERIFY(r.calculate(unit));
    const auto report = opened(r.f.ctx, ReportKind::Ledger);
    QVERIFY(report);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ledger.pdf"));
    QVERIFY(!report->writePdf(pdf));
    const QStringList pages = test::pdfPages(pdf);
    if (pages.isEmpty())
        QFAIL("pdftotext (poppler-utils) is needed to read the PDF");
    QVERIFY(pages.size() >= 4);
    for (int i = 0; i < pages.size(); ++i) {
        // A text of the table's header, so finding it on every page shows that the header is
        // repeated there.
        QVERIFY2(pages.at(i).contains(QStringLiteral("Sum (real)")), qPrintable(QStringLiteral("page %1").arg(i + 1)));
        QVERIFY(pages.at(i).contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size())));
    }
    QVERIFY(pages.last().contains(QStringLiteral("Total for the Business Unit:")));
    // Counted over all pages together: a row lost or printed twice at a page break would change
    // the 150.
    QCOMPARE(int(pages.join(QString()).count(QStringLiteral("Extra "))), 150);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Landscape);
    // A separate landscape printer has to come to the same number of pages as the PDF written
    // above.
    QCOMPARE(report->pageCount(printer), int(pages.size()));
}

void ReportEngineTest::pdfThatCannotBeWritten_data()
{
    // A path inside the temporary folder, where the test makes "folder" and "locked" but not
    // "missing".
    QTest::addColumn<QString>("where");
    // clang-format off
    QTest::newRow("missing folder")   << "missing/report.pdf";
    QTest::newRow("a folder")         << "folder";
    QTest::newRow("read-only folder") << "locked/report.pdf";
    // clang-format on
}

void ReportEngineTest::pdfThatCannotBeWritten()
{
    QFETCH(QString, where);
    ReportFixture r;
    QVERIFY(r.calculate(1));
    const auto report = opened(r.f.ctx, ReportKind::CashFlow);
    QVERIFY(report);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner);
    // Permissions do not hold back some users, such as root, and then the write would succeed.
    // Only the row that relies on the lock is skipped.
    if (QFileInfo(dir.filePath(QStringLiteral("locked"))).isWritable() && where.startsWith(QLatin1String("locked")))
        QSKIP("running as a user who writes anywhere");
    const auto error = report->writePdf(dir.filePath(where));
    QVERIFY(error.has_value());
    QVERIFY2(error->startsWith(QStringLiteral("Cannot write ")), qPrintable(*error));
    // A failed write must leave nothing behind in the subfolders or their parent; hidden files are
    // included so that a leftover temporary file is found too.
    for (const QString &sub : {QStringLiteral("locked"), QStringLiteral("folder"), QString()})
        QCOMPARE(QDir(dir.filePath(sub)).entryList(QDir::Files | QDir::Hidden).size(), 0);
    // Gives the owner write access back before the temporary folder is cleaned up.
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Sets up a GUI application, which laying out text with fonts needs; the moc file is included
// below because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(ReportEngineTest)
#include "tst_ReportEngine.moc"
