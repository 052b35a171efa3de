// The ledger report of a unit with 2000 investments rendered to PDF, against two floors; the
// value creation benchmark report of 300 units against the second.
// The pipeline's floor: the same table built by hand as HTML from rows already read and
// formatted, laid out by QTextDocument and printed to PDF on the same pages; the report's own
// cost on top of it is its read-only connection and queries, the formatting, the grouping and
// Mustache. The painter's floor: the text of the report's own pages (as pdftotext reads them
// from the report's PDF, each run of text at its place in the line) painted with QPainter on
// a QPdfWriter, page by page; what laying out the pages costs above painting their text. Both
// reports also opened and shown in a print preview, as the report window shows them, against
// the same page texts painted into the same preview.

#include "../GeneratedUnit.h"
#include "core/Context.h"
#include "core/NumberPattern.h"
#include "engine/Calculations.h"
#include "reports/Print_Reports.h"
#include "reports/ReportEngine.h"
#include "store/Connections.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/Transaction.h"
#include "store/WorkingFolder.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>

using namespace tarvik;

namespace {

using bench::benchFolder;
using bench::CurrentYear;
using bench::SilentMessages;

// The ledger must hold exactly this many rows: fill() gives each investment one Sub_Investment row
// and readRows() ends the process on another count.
constexpr int Investments = 2000;
// These units take the ids 2 to Units + 1, because id 1 belongs to the large unit of the ledger.
constexpr int Units = 300;

// One unit of `Investments` investments over twenty years, calculated, with the templates.
struct Workspace
{
    // Members are destroyed in reverse order, so the folder, declared first, is removed last,
    // after the connections and the engine that work on files in it.
    QTemporaryDir dir{benchFolder()};
    Global_Variables g;
    Connections db;
    SilentMessages messages;
    Clock clock;
    // Built from the four members above, so they have to stay declared before it.
    Context ctx{g, db, messages, clock};
    std::unique_ptr<Calculations> engine;
    // Read while the members are initialised, before the constructor body changes the current
    // directory; the destructor goes back to it.
    QString previousDir = QDir::currentPath();
    // What the floor starts from: the ledger's rows as the report shows them.
    struct Row
    {
        QString category, name, real, nom, yi, inUse, ofUse, yip, ocfd, margin, perUnit;
        int categoryId;
        // The unformatted numbers behind real, ocfd, margin and perUnit. The hand-built table adds
        // these up, since the texts are already rounded and scaled for display.
        double realValue, ocfdValue, marginValue, perUnitValue;
    };
    QList<Row> rows;

    // The order matters: files and templates first, then the connection, the generated rows, the
    // settings in g, the calculation, and last readRows(), which needs both the results and the
    // number format from g. A failure at any step ends the process, so no benchmark runs on a
    // half-built unit.
    Workspace()
    {
        // fill() places its years around CurrentYear, so the clock is pinned to the same year and
        // the data does not drift with the real date.
        clock.pinYear(CurrentYear);
        QDir::setCurrent(dir.path());
        const QString data = dir.filePath(DataFileName), local = dir.filePath(LocalFileName);
        // The Schema and Database calls used here return something that tests true on failure, so
        // each condition reads as "if it failed".
        if (Schema::createDataFile(data) || Schema::createLocalFile(local, data))
            qFatal("cannot create the database files");
        for (const char *name : {"Sil.rpt", "VC_BM.RPT"}) {
            const QString file = QString::fromLatin1(name);
            // QFile::copy does not overwrite, so the first support folder that holds the template
            // wins. Failed copies from the other folders are expected, which is why only the
            // presence of the file is checked afterwards.
            for (const QString &d : WorkingFolder::supportDirs())
                QFile::copy(QDir(d).filePath(file), dir.filePath(file));
            if (!QFile::exists(dir.filePath(file)))
                qFatal("the template %s is missing", name);
        }
        if (Database::open(local, db.Main_Database))
            qFatal("cannot open the database");
        // The bare file name rather than the full path; the current directory was set to the
        // folder above.
        g.DB_Path = LocalFileName;
        fill();
        g.Current_BU_ID = 1;
        g.Current_BU_Name = QStringLiteral("Large Unit");
        g.Current_Currency_ID = 1;
        g.Currency_Abbreviation = Variant(QStringLiteral("USD"));
        g.Quantity_Divisor = 1000;
        g.Quantity_Suffix = Variant(QStringLiteral("K"));
        g.Decimals = 1;
        g.Menu_State = MenuState::Ledger;
        engine = std::make_unique<Calculations>(ctx);
        ctx.calculations = engine.get();
        // Calculate_All() returns true on success while setLedgerYear() tests true on failure,
        // hence the single negation. The short circuit sets the ledger year only after a
        // calculation that succeeded.
        if (!engine->Calculate_All() || Schema::setLedgerYear(db.Main_Database, CurrentYear - 1))
            qFatal("the calculation failed: %s", qPrintable(messages.last));
        readRows();
    }
    ~Workspace()
    {
        // The engine was built on the context that refers to this connection, so it goes before
        // the connection is closed.
        engine.reset();
        Database::close(db.Main_Database);
        // Leaves the temporary folder before the member `dir` removes it; some platforms refuse to
        // delete the current directory of a process.
        QDir::setCurrent(previousDir);
    }

    // Binds the values by position to the question marks of the statement. An error ends the
    // process, so fill() needs no checks of its own between inserts.
    void run(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(db.Main_Database);
        if (auto e = exec(q, sql, values))
            qFatal("%s: %s", qPrintable(sql), qPrintable(e->description));
    }

    void fill()
    {
        // One transaction around all the inserts; otherwise SQLite would commit each of the
        // several thousand statements on its own, which is far slower.
        Transaction t(db.Main_Database);
        run(QStringLiteral("INSERT INTO Currency (ID, Name, Abbreviation, Rate_To_USD) VALUES (1, 'USA', 'USD', 1)"));
        const int firstYear = CurrentYear - 15, lastYear = CurrentYear + 5;
        // The index covers one year more than the cash flow data at either end. It is 100 in
        // CurrentYear and grows by 2 % a year, so the year after has 102.
        for (int y = firstYear - 1; y <= lastYear + 1; ++y)
            run(QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (1, ?, ?)"),
                {y, 100.0 * std::pow(1.02, y - CurrentYear)});
        run(QStringLiteral("INSERT INTO Business_Units (ID, Name, Currency_ID, Shares, Debt) VALUES (1, 'Large Unit', 1, 1000, 0)"));
        for (int i = 1; i <= Investments; ++i) {
            // Runs from firstYear + 1 to firstYear + 12, so the year of the investment, inUse - 1,
            // is never before firstYear.
            const int inUse = firstYear + 1 + i % 12;
            // The remainders spread the rows over six categories, five rates and seven lengths of
            // life. Investment 1 gets category 2, rate 9, use from firstYear + 2 to firstYear +
            // 11. Investment 83 would run from firstYear + 12 to firstYear + 26 and is cut to
            // lastYear, which is firstYear + 20.
            run(QStringLiteral("INSERT INTO Investment (ID, BU_ID, Name, Category_ID, IWACC, In_Use_Year, In_Use_Month, "
                               "Of_Use_Year, Of_Use_Month) VALUES (?, 1, ?, ?, ?, ?, 1, ?, 12)"),
                {i, QStringLiteral("Investment %1").arg(i, 4, 10, QLatin1Char('0')), 1 + i % 6, 8.0 + i % 5, inUse,
                 qMin(lastYear, inUse + 8 + i % 7)});
            // A single payment in June of the year before use starts; the amount differs for each
            // investment, 10037 for the first and 84000 for the last.
            run(QStringLiteral("INSERT INTO Sub_Investment (Investment_ID, Amount, YI, MI) VALUES (?, ?, ?, 6)"),
                {i, 10000.0 + 37.0 * i, inUse - 1});
        }
        for (int y = firstYear; y <= lastYear; ++y) {
            // Sales grow by 3 % a year from 4 million, and the other amounts below except the
            // production volume are fixed shares of them.
            const double sales = 4.0e6 * std::pow(1.03, y - firstYear);
            run(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, N_S_I, "
                               "Production_Volume) VALUES (1, ?, ?, ?, ?, ?, ?)"),
                {y, sales, sales * 0.7, sales * 0.1, sales * 0.02, 5.0e4});
        }
        // The value creation benchmark of `Units` units: their benchmark rows as a run leaves them.
        for (int u = 2; u <= Units + 1; ++u) {
            // The name counts from 1 while the id counts from 2, so id 2 is "Business unit 001".
            // Ids divisible by 7 get no shares, which brings units with zero shares into the
            // report; id 2 has 1026.
            run(QStringLiteral("INSERT INTO Business_Units (ID, Name, Currency_ID, Shares, Debt) VALUES (?, ?, 1, ?, 0)"),
                {u, QStringLiteral("Business unit %1").arg(u - 1, 3, 10, QLatin1Char('0')), u % 7 ? 1000 + 13 * u : 0});
            // The share count repeats the formula of the insert above, so change both together.
            // The squared term makes OCF over Sales differ from unit to unit: unit 2 has 620068 on
            // 2000000, about 0.31003, while OCFD stays at 0.29 of Sales.
            run(QStringLiteral("INSERT INTO main.Business_Ratio (BU_id, Sales, OCF, OCFD, Quantity, Shares, StartPeriod, "
                               "EndPeriod) VALUES (?, ?, ?, ?, 1000, ?, 2018, 2022)"),
                {u, 1.0e6 * u, 3.1e5 * u + 17.0 * u * u, 2.9e5 * u, u % 7 ? 1000 + 13 * u : 0});
        }
        // An UPDATE that matches no row is not an error in SQLite, so this relies on the header
        // row with Row_ID 1 being there from the creation of the files.
        run(QStringLiteral("UPDATE main.Report_Header SET Currency = 'USA', Currency_Abbreviation = 'USD', "
                           "Period = '2018-2022' WHERE Row_ID = 1"));
        if (t.commit())
            qFatal("cannot store the generated unit");
    }

    void readRows()
    {
        // The format is taken from g, so the divisor, suffix and decimals have to be set before
        // this method runs.
        const QString amount = Number_Format(g);
        QSqlQuery q(db.Main_Database);
        // No ORDER BY here: the order comes from Q_SIL. The hand-built table starts a new heading
        // whenever the category id changes, so rows of one category have to arrive together.
        if (exec(q, QStringLiteral("SELECT Category_ID, Category, Name, real, nom, YI, In_Use_Year, Of_Use_Year, YIP, "
                                   "OCFD, OCFDMarg, OCFDPU FROM Q_SIL")))
            qFatal("cannot read the ledger");
        // The values are listed in the order of the fields of Row, not of the SELECT: Category_ID
        // is column 0 but comes after the eleven texts. A field added to Row has to be added here
        // at the same place.
        while (q.next())
            rows.append({q.value(1).toString(), q.value(2).toString(), formatNumber(q.value(3).toDouble(), amount),
                         formatNumber(q.value(4).toDouble(), amount), q.value(5).toString(), q.value(6).toString(),
                         q.value(7).toString(), q.value(8).toString(), formatNumber(q.value(9).toDouble(), amount),
                         formatNumber(q.value(10).toDouble(), QStringLiteral("0.00")),
                         formatNumber(q.value(11).toDouble(), QStringLiteral("#,#0.00")), q.value(0).toInt(),
                         q.value(3).toDouble(), q.value(9).toDouble(), q.value(10).toDouble(), q.value(11).toDouble()});
        if (rows.size() != Investments)
            qFatal("the ledger has %d rows", int(rows.size()));
    }

    // One file shared by readPages() and the benchmarks that write a PDF; those benchmarks remove
    // it before each timed section.
    QString pdf() const { return dir.filePath(QStringLiteral("bench.pdf")); }

    // The report's pages as text lines, each line as its runs of text and their columns.
    struct Run
    {
        // The offset in characters from the start of the line; paintTexts() turns it into a
        // horizontal position.
        int column;
        QString text;
    };
    using Pages = QList<QList<QList<Run>>>;
    // Filled by readPages(). Reading a kind that was not loaded would create an empty entry, and
    // the painter's floor would then paint no text.
    std::map<ReportKind, Pages> pages;

    // Writes the report to PDF, has pdftotext turn it back into text and cuts that into pages,
    // lines and runs. The pages are appended, so calling it twice for one kind would double them.
    void readPages(ReportKind kind)
    {
        // Report::open() returns a variant; get_if gives null when it holds something other than a
        // report. writePdf() tests true on failure.
        auto opened = Report::open(ctx, kind);
        auto *report = std::get_if<std::shared_ptr<Report>>(&opened);
        if (!report || (*report)->writePdf(pdf()))
            qFatal("the report failed");
        // TARVIK_BENCH_PDF_DIR keeps the reports' PDFs (both orientations) for comparing pages.
        if (const QString keep = qEnvironmentVariable("TARVIK_BENCH_PDF_DIR"); !keep.isEmpty()) {
            const QString name = reportInfo(kind).cliName;
            // QFile::copy refuses to replace an existing file, so the PDF kept from an earlier run
            // is removed first.
            QFile::remove(keep + QLatin1Char('/') + name + QStringLiteral("-landscape.pdf"));
            QFile::copy(pdf(), keep + QLatin1Char('/') + name + QStringLiteral("-landscape.pdf"));
            QPrinter portrait(QPrinter::HighResolution);
            portrait.setPageOrientation(QPageLayout::Portrait);
            // Written straight to the kept folder, so pdf() still holds the first rendering, the
            // one the page texts below are read from.
            if ((*report)->writePdf(keep + QLatin1Char('/') + name + QStringLiteral("-portrait.pdf"), &portrait))
                qFatal("the report failed");
        }
        QProcess p;
        // The option -layout reproduces horizontal positions with spaces, which is what makes the
        // column of a run meaningful; the last dash sends the text to standard output.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf(), QStringLiteral("-")});
        // waitForFinished() is also false when the program could not be started, so a missing
        // pdftotext ends up here too, as does one that takes over 60 seconds.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            qFatal("pdftotext (poppler-utils) is needed for the painter's floor");
        // pdftotext ends each page with a form feed, so the split leaves an empty piece after the
        // last page. It is dropped, as it would count as a page and break the page comparison in
        // preview().
        QStringList texts = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
        if (!texts.isEmpty() && texts.last().trimmed().isEmpty())
            texts.removeLast();
        // A run is words joined by single spaces; two or more spaces end it. "Total  12.5 K" gives
        // "Total" at column 0 and "12.5 K" at column 7.
        static const QRegularExpression run(QStringLiteral("\\S+(?: \\S+)*"));
        for (const QString &page : std::as_const(texts)) {
            QList<QList<Run>> lines;
            for (const QString &line : page.split(QLatin1Char('\n'))) {
                QList<Run> runs;
                for (auto m = run.globalMatch(line); m.hasNext();) {
                    const auto r = m.next();
                    runs.append({int(r.capturedStart()), r.captured()});
                }
                // Blank lines are kept as empty lists, so that the painter still moves down by a
                // line for them.
                lines.append(runs);
            }
            pages[kind].append(lines);
        }
    }
};

// Built on the first call and shared from then on. main() makes that call before the benchmarks
// run, so no timing includes generating or calculating the unit.
Workspace &workspace()
{
    static Workspace w;
    return w;
}

// SetIterationTime() expects seconds as a double.
double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}


// The report: template read, queries on the read-only connection, formatting, grouping,
// Mustache, layout and PDF.
void BM_Ledger_Report(benchmark::State &state)
{
    Workspace &w = workspace();
    for (auto _ : state) {
        // Removing the old file stays outside the timed section.
        QFile::remove(w.pdf());
        const auto start = std::chrono::steady_clock::now();
        // Opened anew in each iteration, so that the connection, the template and the queries are
        // part of the measured time.
        auto opened = Report::open(w.ctx, ReportKind::Ledger);
        auto *report = std::get_if<std::shared_ptr<Report>>(&opened);
        const bool ok = report && !(*report)->writePdf(w.pdf());
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start));
        if (!ok) {
            state.SkipWithError("the report failed");
            return;
        }
    }
    state.counters["rows"] = Investments;
}

// The floor: the same HTML table as the template's, built by hand from the rows already read
// and formatted (the sums added up on the way), laid out and printed on the same pages.
void BM_Hand_Built_Table(benchmark::State &state)
{
    Workspace &w = workspace();
    for (auto _ : state) {
        QFile::remove(w.pdf());
        const auto start = std::chrono::steady_clock::now();
        const QString amount = Number_Format(w.g);
        auto cell = [](const char *attributes, const QString &text) {
            return QStringLiteral("<td") + QLatin1String(attributes) + QLatin1Char('>') + text + QStringLiteral("</td>");
        };
        QString html;
        // Room for about 1.2 million characters up front, so the string is not regrown repeatedly
        // while rows are added.
        html.reserve(Investments * 600);
        html += QStringLiteral(
            "<html><head><style>\n"
            "body { font-family: \"DejaVu Sans\", \"Arial\", sans-serif; font-size: 8pt; }\n"
            "h1 { font-size: 15pt; margin-bottom: 0; }\n"
            "h2 { font-size: 10pt; font-weight: normal; margin-top: 2pt; }\n"
            "th { background-color: #ffe0c0; color: #000080; font-weight: bold; }\n"
            "th.ocfd { color: #ff0000; }\n"
            "td.ocfd, tr.total td.ocfd { color: #ff0000; }\n"
            "tr.heading td { background-color: #e0e0e0; color: #000080; font-weight: bold; }\n"
            "tr.total td { font-weight: bold; color: #000080; border-top: 1px solid #000080; }\n"
            "tr.unit td { font-weight: bold; background-color: #e0e0e0; border-top: 2px solid #000000; }\n"
            "</style></head><body>\n<h1>Large Unit</h1>\n<h2>Strategic Investment Ledger &#8212; Currency: KUSD</h2>\n"
            "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" style=\"margin-top: 8pt;\">\n<thead>\n"
            "<tr><th align=\"left\">Investment</th><th align=\"right\">Investment</th><th align=\"right\">Investment</th>"
            "<th align=\"center\">Made in</th><th align=\"center\">Start of</th><th align=\"center\">Economic</th>"
            "<th align=\"center\">Years</th><th class=\"ocfd\" align=\"right\">OCFD(2025)</th><th class=\"ocfd\" "
            "align=\"right\">OCFD</th><th class=\"ocfd\" align=\"right\">OCFD/P.U.</th></tr>\n"
            "<tr><th align=\"left\">Name</th><th align=\"right\">Sum (real)</th><th align=\"right\">Sum (nom)</th>"
            "<th align=\"center\">Year</th><th align=\"center\">Prod.</th><th align=\"center\">Life to</th>"
            "<th align=\"center\">in Prod.</th><th class=\"ocfd\" align=\"right\"></th><th class=\"ocfd\" "
            "align=\"right\">margin</th><th class=\"ocfd\" align=\"right\">(USD)</th></tr>\n</thead>\n");
        // The sums come as real amount, OCFD, margin and OCFD per unit. The five empty cells stand
        // under the nominal sum, the three years and the years in production, which have no total;
        // with the label and four sums that fills the ten columns.
        auto totalRow = [&](const char *cls, const QString &label, const double (&sum)[4]) {
            html += QStringLiteral("<tr class=\"") + QLatin1String(cls) + QStringLiteral("\">") + cell("", label)
                    + cell(" align=\"right\"", formatNumber(sum[0], amount))
                    + QStringLiteral("<td></td><td></td><td></td><td></td><td></td>")
                    + cell(" class=\"ocfd\" align=\"right\"", formatNumber(sum[1], amount))
                    + cell(" class=\"ocfd\" align=\"right\"", formatNumber(sum[2], QStringLiteral("0.00")))
                    + cell(" class=\"ocfd\" align=\"right\"", formatNumber(sum[3], QStringLiteral("#,#0.00")))
                    + QStringLiteral("</tr>\n");
        };
        double group[4] = {0, 0, 0, 0}, unit[4] = {0, 0, 0, 0};
        // Means that no category has begun yet, so the first row writes a heading without a total
        // before it. The generated ids are 1 to 6 and cannot collide with it.
        int category = -1;
        for (const Workspace::Row &r : w.rows) {
            if (r.categoryId != category) {
                if (category >= 0)
                    totalRow("total", QStringLiteral("Total for the Category:"), group);
                std::fill(std::begin(group), std::end(group), 0.0);
                category = r.categoryId;
                html += QStringLiteral("<tr class=\"heading\"><td colspan=\"10\">Category ") + r.category
                        + QStringLiteral("</td></tr>\n");
            }
            // The same order as totalRow() reads its sums in.
            const double values[4] = {r.realValue, r.ocfdValue, r.marginValue, r.perUnitValue};
            for (int k = 0; k < 4; ++k) {
                group[k] += values[k];
                unit[k] += values[k];
            }
            html += QStringLiteral("<tr>") + cell("", r.name) + cell(" align=\"right\"", r.real)
                    + cell(" align=\"right\"", r.nom) + cell(" align=\"center\"", r.yi)
                    + cell(" align=\"center\"", r.inUse) + cell(" align=\"center\"", r.ofUse)
                    + cell(" align=\"center\"", r.yip) + cell(" class=\"ocfd\" align=\"right\"", r.ocfd)
                    + cell(" class=\"ocfd\" align=\"right\"", r.margin)
                    + cell(" class=\"ocfd\" align=\"right\"", r.perUnit) + QStringLiteral("</tr>\n");
        }
        // The loop writes a total only when the next category begins, so the last category is
        // closed here.
        totalRow("total", QStringLiteral("Total for the Category:"), group);
        totalRow("unit", QStringLiteral("Total for the Business Unit:"), unit);
        html += QStringLiteral("</table>\n</body></html>\n");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(w.pdf());
        printer.setPageOrientation(QPageLayout::Landscape);
        QTextDocument doc;
        // Set before the HTML, so that the document is laid out with the metrics of the printer
        // instead of those of the screen.
        doc.documentLayout()->setPaintDevice(&printer);
        doc.setDocumentMargin(0);
        doc.setHtml(html);
        // Unlike writePdf(), this returns true on success.
        const bool ok = Print_Reports::printDocument(doc, printer, QStringLiteral("Strategic Investment Ledger"));
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start));
        if (!ok) {
            state.SkipWithError("printing failed");
            return;
        }
    }
    state.counters["rows"] = Investments;
}

// The report's page texts painted on `device`, each run of text where its column puts it,
// line under line.
bool paintTexts(QPagedPaintDevice &device, const Workspace::Pages &pages)
{
    QPainter painter(&device);
    QFont font(QStringLiteral("DejaVu Sans"), 8);
    painter.setFont(font);
    // Measured for the device itself, so the same positions work at the resolution of a PDF writer
    // and of a preview printer.
    const QFontMetricsF metrics(font, &device);
    // A column is 0.9 of the width of a digit: a run at column 10 starts nine digit widths from
    // the left.
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('0')) * 0.9, line = metrics.lineSpacing();
    // The painter starts on a first page, so newPage() is called only between pages: three pages
    // need two calls, and no blank page follows the last.
    for (qsizetype page = 0; page < pages.size(); ++page) {
        if (page > 0)
            device.newPage();
        // drawText() takes the baseline, so starting one line down keeps the first line from being
        // cut off at the top.
        qreal y = line;
        for (const auto &runs : pages.at(page)) {
            for (const Workspace::Run &r : runs)
                painter.drawText(QPointF(r.column * advance, y), r.text);
            y += line;
        }
    }
    return painter.end();
}

// The painter's floor: the report's page texts painted on a landscape A4 PDF at the
// printer's resolution.
void paintPages(benchmark::State &state, ReportKind kind)
{
    Workspace &w = workspace();
    const Workspace::Pages &pages = w.pages[kind];
    for (auto _ : state) {
        QFile::remove(w.pdf());
        const auto start = std::chrono::steady_clock::now();
        QPdfWriter writer(w.pdf());
        // The page setup comes before paintTexts() begins its painter, so that it already applies
        // to the first page.
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setResolution(1200);
        const bool ok = paintTexts(writer, pages);
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start));
        if (!ok) {
            state.SkipWithError("painting failed");
            return;
        }
    }
    state.counters["pages"] = double(pages.size());
}

void BM_QPainter_Pages(benchmark::State &state)
{
    paintPages(state, ReportKind::Ledger);
}

void BM_QPainter_Value_Creation_Pages(benchmark::State &state)
{
    paintPages(state, ReportKind::ValueCreationBenchmark);
}

// The report window's preview: the report opened and its pages made in a print preview
// (as its window shows them) against the same page texts painted into the same preview.
void preview(benchmark::State &state, ReportKind kind, bool floor)
{
    Workspace &w = workspace();
    int pages = 0;
    for (auto _ : state) {
        // Creating the printer and the widget is timed for both variants, so the difference
        // between them is the opening and printing of the report.
        const auto start = std::chrono::steady_clock::now();
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        std::shared_ptr<Report> report;
        if (!floor) {
            auto opened = Report::open(w.ctx, kind);
            if (auto *r = std::get_if<std::shared_ptr<Report>>(&opened))
                report = *r;
        }
        // False when the report could not be opened. The handler below tests it first and so does
        // not call print() on a null report.
        bool ok = floor || report;
        QPrintPreviewWidget widget(&printer);
        // Has to be connected before updatePreview(), which emits the signal and records what is
        // painted. The handler captures locals by reference, and the widget goes out of scope
        // before they do.
        QObject::connect(&widget, &QPrintPreviewWidget::paintRequested, [&](QPrinter *p) {
            ok = ok && (floor ? paintTexts(*p, w.pages[kind]) : report->print(*p));
        });
        widget.updatePreview();
        pages = widget.pageCount();
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start));
        // The preview must have as many pages as were read from the PDF; otherwise the report and
        // its floor would be timed on different amounts of work.
        if (!ok || pages != int(w.pages[kind].size())) {
            state.SkipWithError("the preview failed");
            return;
        }
    }
    state.counters["pages"] = pages;
}

void BM_Ledger_Preview(benchmark::State &state)
{
    preview(state, ReportKind::Ledger, false);
}

void BM_QPainter_Preview_Pages(benchmark::State &state)
{
    preview(state, ReportKind::Ledger, true);
}

void BM_Value_Creation_Preview(benchmark::State &state)
{
    preview(state, ReportKind::ValueCreationBenchmark, false);
}

void BM_QPainter_Value_Creation_Preview_Pages(benchmark::State &state)
{
    preview(state, ReportKind::ValueCreationBenchmark, true);
}

// The value creation benchmark report of `Units` units, as BM_Ledger_Report.
void BM_Value_Creation_Report(benchmark::State &state)
{
    Workspace &w = workspace();
    for (auto _ : state) {
        QFile::remove(w.pdf());
        const auto start = std::chrono::steady_clock::now();
        auto opened = Report::open(w.ctx, ReportKind::ValueCreationBenchmark);
        auto *report = std::get_if<std::shared_ptr<Report>>(&opened);
        const bool ok = report && !(*report)->writePdf(w.pdf());
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start));
        if (!ok) {
            state.SkipWithError("the report failed");
            return;
        }
    }
    state.counters["rows"] = Units;
}

// The fastest run of each benchmark, by name.
class BestReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            // Failed runs and aggregate rows are left out, so neither can become the fastest time.
            if (r.error_occurred || r.run_type != Run::RT_Iteration)
                continue;
            // With manual timing the accumulated time is the sum of what SetIterationTime() was
            // given, in seconds; divided by the iterations it is the time of one pass.
            const double s = r.real_accumulated_time / double(r.iterations);
            // The library appends settings such as the iteration count after a slash. Cutting
            // there puts the repeated registrations of one benchmark under a single key.
            const std::string name = r.benchmark_name().substr(0, r.benchmark_name().find('/'));
            if (!best.count(name) || s < best[name])
                best[name] = s;
        }
    }
    // main() reads this with operator[], which yields 0 for a benchmark that did not run or
    // failed; the summary therefore tests for values above 0.
    std::map<std::string, double> best;
};

} // namespace

int main(int argc, char **argv)
{
    // Has to happen before QApplication is constructed, since that loads the platform plugin. A
    // value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QApplication and not a QCoreApplication, because the previews create widgets and the text
    // needs fonts.
    QApplication app(argc, argv);
    // The summary takes the fastest of each; the three alternate.
    workspace().readPages(ReportKind::Ledger);
    // Both kinds are loaded before any benchmark runs, as the painter's floors and the page check
    // of the previews read them.
    workspace().readPages(ReportKind::ValueCreationBenchmark);
    // Each round registers all nine benchmarks for one iteration, so they run in turn, 45 runs in
    // total, rather than five times the same one in a row. A passing slowdown of the machine then
    // does not hit just one of them.
    for (int rep = 0; rep < 5; ++rep)
        for (const auto &[name, run] :
             {std::pair<const char *, void (*)(benchmark::State &)>{"BM_Ledger_Report", BM_Ledger_Report},
              {"BM_Hand_Built_Table", BM_Hand_Built_Table},
              {"BM_QPainter_Pages", BM_QPainter_Pages},
              {"BM_Value_Creation_Report", BM_Value_Creation_Report},
              {"BM_QPainter_Value_Creation_Pages", BM_QPainter_Value_Creation_Pages},
              {"BM_Ledger_Preview", BM_Ledger_Preview},
              {"BM_QPainter_Preview_Pages", BM_QPainter_Preview_Pages},
              {"BM_Value_Creation_Preview", BM_Value_Creation_Preview},
              {"BM_QPainter_Value_Creation_Preview_Pages", BM_QPainter_Value_Creation_Preview_Pages}})
            benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
    benchmark::Initialize(&argc, argv);
    BestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double report = reporter.best["BM_Ledger_Report"], table = reporter.best["BM_Hand_Built_Table"],
                 painter = reporter.best["BM_QPainter_Pages"];
    // Skips the block when one of the three has no time, for example because a filter on the
    // command line left it out; this also avoids dividing by zero.
    if (report > 0.0 && table > 0.0 && painter > 0.0) {
        std::printf("\nLedger of %d investments to PDF, %d pages:\n", Investments,
                    int(workspace().pages[ReportKind::Ledger].size()));
        std::printf("  report                                  %8.1f ms\n", report * 1e3);
        std::printf("  hand-built HTML table, QTextDocument    %8.1f ms   report / it %6.2f\n", table * 1e3,
                    report / table);
        std::printf("  the pages' text painted by QPainter     %8.1f ms   report / it %6.2f (goal <= 3)\n",
                    painter * 1e3, report / painter);
        std::printf("  QTextDocument's own layout of the table / painter: %.2f (what a layout by\n"
                    "  QTextDocument alone costs; the report lays its pages out itself)\n",
                    table / painter);
    }
    const double creation = reporter.best["BM_Value_Creation_Report"],
                 creationPainter = reporter.best["BM_QPainter_Value_Creation_Pages"];
    if (creation > 0.0 && creationPainter > 0.0) {
        std::printf("\nValue creation benchmark of %d units to PDF, %d pages:\n", Units,
                    int(workspace().pages[ReportKind::ValueCreationBenchmark].size()));
        std::printf("  report                                  %8.1f ms\n", creation * 1e3);
        std::printf("  the pages' text painted by QPainter     %8.1f ms   report / it %6.2f (goal <= 3)\n",
                    creationPainter * 1e3, creation / creationPainter);
    }
    // The last two entries are keys into the reporter's map, so they have to match the registered
    // names exactly.
    for (const auto &[what, kind, shown, floor] :
         {std::tuple{"Ledger", ReportKind::Ledger, "BM_Ledger_Preview", "BM_QPainter_Preview_Pages"},
          std::tuple{"Value creation benchmark", ReportKind::ValueCreationBenchmark, "BM_Value_Creation_Preview",
                     "BM_QPainter_Value_Creation_Preview_Pages"}}) {
        const double t = reporter.best[shown], f = reporter.best[floor];
        if (t > 0.0 && f > 0.0) {
            std::printf("\n%s in the report window's preview, %d pages:\n", what, int(workspace().pages[kind].size()));
            std::printf("  report opened and previewed             %8.1f ms\n", t * 1e3);
            std::printf("  the pages' text painted into a preview  %8.1f ms   report / it %6.2f (goal <= 3)\n", f * 1e3,
                        t / f);
        }
    }
    benchmark::Shutdown();
    return 0;
}
