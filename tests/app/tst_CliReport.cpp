/*
 * Runs the report command on a throwaway demo folder and judges it from outside: exit code,
 * printed text and the files left behind. Each test makes its own DemoFolder, checks ok before
 * going on, and builds its arguments around the folder's path. HTML output is compared with stored
 * golden files, PDF output is turned back into text and searched, and for refused commands the
 * folder is compared before and after.
 */
#include "CliProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using tarvik::test::cli;
using tarvik::test::Run;

namespace {

// A demo folder of 2026 made by init, with the report templates it copies.
struct DemoFolder
{
    // A QVERIFY in here would return from the constructor alone and let the test run on, so the
    // outcome goes into ok for the test to check. Both members are initialised before this body,
    // so dir.path() is already valid.
    DemoFolder()
    {
        ok = cli({QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--as-of"), QStringLiteral("2026"),
                  dir.path()})
                 .code
             == 0;
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // One digest over both database files in a fixed order: two calls agree as long as the bytes
    // of both stay the same. A file that cannot be opened adds nothing to the digest.
    QByteArray filesHash() const
    {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (const char *name : {"Tarvik_97.mdb", "Tarvik_Data.mdb"}) {
            QFile f(path(QString::fromLatin1(name)));
            if (f.open(QIODevice::ReadOnly))
                h.addData(f.readAll());
        }
        return h.result();
    }
    // Deletes the folder when the DemoFolder goes out of scope, so reports written into it need no
    // cleanup.
    QTemporaryDir dir;
    bool ok = false;
};

// The report's name follows the folder directly, before any option. The year matches the one given
// to init, so the output does not drift with the calendar.
QStringList reportArgs(const DemoFolder &d, const QString &name, const QStringList &rest)
{
    return QStringList{QStringLiteral("report"), d.dir.path(), name, QStringLiteral("--as-of"), QStringLiteral("2026")}
           + rest;
}

const QStringList Single{QStringLiteral("--unit"), QStringLiteral("1"), QStringLiteral("--quantity"),
                         QStringLiteral("thousand"), QStringLiteral("--decimals"), QStringLiteral("1")};
const QStringList Benchmark{QStringLiteral("--units"), QStringLiteral("1,2,3"), QStringLiteral("--currency"),
                            QStringLiteral("USD"), QStringLiteral("--from"), QStringLiteral("2018"),
                            QStringLiteral("--to"), QStringLiteral("2022"), QStringLiteral("--quantity"),
                            QStringLiteral("thousand"), QStringLiteral("--decimals"), QStringLiteral("1")};

} // namespace

class CliReportTest : public QObject
{
    Q_OBJECT
private slots:
    void htmlIsTheWindowsReport_data();
    void htmlIsTheWindowsReport();
    void pdf();
    void refusals_data();
    void refusals();
};

// The name column is used twice, as the report's name on the command line and as the base name of
// the golden file. A new row therefore needs a golden file too.
void CliReportTest::htmlIsTheWindowsReport_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    // clang-format off
    QTest::newRow("cash flow")                << "cash-flow"                << Single;
    QTest::newRow("ledger")                   << "ledger"                   << Single;
    QTest::newRow("drivers benchmark")        << "drivers-benchmark"        << Benchmark;
    QTest::newRow("value creation benchmark") << "value-creation-benchmark" << Benchmark;
    // clang-format on
}

// The command runs what its report reads and renders the same report as the program does on
// the same data (the golden files of the report engine's tests).
void CliReportTest::htmlIsTheWindowsReport()
{
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    DemoFolder d;
    QVERIFY(d.ok);
    const QString html = d.path(QStringLiteral("out.html"));
    const Run r = cli(reportArgs(d, name, options + QStringList{QStringLiteral("--html"), html}));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QFile out(html);
    QVERIFY(out.open(QIODevice::ReadOnly));
    // TARVIK_SOURCE_DIR must be a string literal, since it is joined to the path at compile time.
    // For "ledger" the file is tests/reports/golden/ledger.html.
    QFile golden(QStringLiteral(TARVIK_SOURCE_DIR "/tests/reports/golden/") + name + QStringLiteral(".html"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    // Neither file is opened in text mode, so a difference in line endings fails the comparison as
    // well.
    QCOMPARE(QString::fromUtf8(out.readAll()), QString::fromUtf8(golden.readAll()));
}

void CliReportTest::pdf()
{
    DemoFolder d;
    QVERIFY(d.ok);
    const QString pdf = d.path(QStringLiteral("ledger.pdf"));
    // Names the unit in words where Single passes the number 1, so --unit is exercised in both
    // forms.
    const Run r = cli(reportArgs(d, QStringLiteral("ledger"),
                                 {QStringLiteral("--unit"), QStringLiteral("Rhein Components"), QStringLiteral("--pdf"), pdf}));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.startsWith(QStringLiteral("Wrote ")));
    QProcess text;
    // Needs pdftotext on the search path; if it cannot start, waitForFinished returns false and
    // the test fails there. The last "-" sends the text to standard output, and -layout keeps
    // words that share a line on the page together.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY(page.contains(QStringLiteral("Rhein Components")));
    QVERIFY(page.contains(QStringLiteral("OCFD(2025)")));
    QVERIFY(page.contains(QStringLiteral("Total for the Business Unit:")));
    QVERIFY(page.contains(QStringLiteral("Page 1 of 1")));
}

void CliReportTest::refusals_data()
{
    // The message column holds just a part of the expected error text, because refusals() looks
    // for it with contains().
    QTest::addColumn<QStringList>("args");   // after DIR
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("unknown report")    << QStringList{"summary", "--unit", "1", "--pdf", "x.pdf"}          << "there is no report 'summary'";
    QTest::newRow("no report")         << QStringList{"--unit", "1", "--pdf", "x.pdf"}                    << "NAME is missing";
    QTest::newRow("no output")         << QStringList{"ledger", "--unit", "1"}                             << "give one of --pdf FILE and --html FILE";
    QTest::newRow("two outputs")       << QStringList{"ledger", "--unit", "1", "--pdf", "x.pdf", "--html", "x.html"} << "give one of --pdf FILE and --html FILE";
    QTest::newRow("ledger of units")   << QStringList{"ledger", "--units", "1,2", "--pdf", "x.pdf"}        << "the ledger report needs --unit";
    QTest::newRow("benchmark of unit") << QStringList{"drivers-benchmark", "--unit", "1", "--currency", "USD", "--from", "2018", "--to", "2020", "--pdf", "x.pdf"} << "needs --units";
    QTest::newRow("no currency")       << QStringList{"value-creation-benchmark", "--units", "1,2", "--from", "2018", "--to", "2020", "--pdf", "x.pdf"} << "needs --currency";
    QTest::newRow("unknown unit")      << QStringList{"cash-flow", "--unit", "Nowhere", "--pdf", "x.pdf"}  << "Nowhere";
    // Unlike the rows above, the arguments are complete here; it is the output path, in a
    // subfolder that does not exist, that makes the command fail.
    QTest::newRow("folder missing")    << QStringList{"cash-flow", "--unit", "1", "--pdf", "missing/x.pdf"} << "cannot write";
    // clang-format on
}

// A refused report writes nothing: no output file, both database files as they were.
void CliReportTest::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    DemoFolder d;
    QVERIFY(d.ok);
    // Moves the output into the demo folder: "x.pdf" becomes DIR/x.pdf. Left relative, a file
    // written by mistake would miss the listing compared below.
    for (QString &a : args)
        if (a.endsWith(QLatin1String(".pdf")) || a.endsWith(QLatin1String(".html")))
            a = d.path(a);
    const QByteArray before = d.filesHash();
    // Hidden files are listed too, so a leftover temporary or lock file beside the databases also
    // fails the test.
    const QStringList files = QDir(d.dir.path()).entryList(QDir::Files | QDir::Hidden);
    const Run r = cli(QStringList{QStringLiteral("report"), d.dir.path()} + args);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(d.filesHash(), before);
    QCOMPARE(QDir(d.dir.path()).entryList(QDir::Files | QDir::Hidden), files);
}

QTEST_MAIN(CliReportTest)
#include "tst_CliReport.moc"
