/*
 * Checks how the command line reads its arguments: help texts, refusals, unit lookup by name or
 * ID, number formats and the years allowed as the current one. Each test has a _data function
 * whose rows hold arguments with DIR as a placeholder; the test builds a new Fixture, fills it
 * with example units, puts the real folder in through inFolder() and compares exit code, output
 * and, for refusals, the database. The runs go through cli() inside this process, except in
 * realProgram(), which starts the built program. The expected IDs depend on the order in which
 * namedUnits() adds its units.
 */
#include "CliProcess.h"
#include "CliUnits.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QTest>

using tarvik::test::cli;
using tarvik::test::exampleUnit;
using tarvik::test::Fixture;
using tarvik::test::json;
using tarvik::test::process;
using tarvik::test::Run;

namespace {

// help_data() makes one row of each name, so a command added here has its help text checked too.
const QStringList Commands{"init", "units", "calculate", "drivers", "benchmark"};

// The arguments with DIR replaced by the fixture's folder.
QStringList inFolder(const Fixture &f, QStringList args)
{
    // This replaces the letters DIR anywhere in an argument, so "DIR/new" and "DIR/c.png" also
    // land in the fixture's folder; no other test argument may contain them.
    args.replaceInStrings(QStringLiteral("DIR"), f.path(QString()));
    return args;
}

// Units whose names test the lookup: two share a name, two differ only in case, one holds a
// comma, and the parts of that name are units of their own.
void namedUnits(Fixture &f)
{
    // The order fixes the IDs the tests expect: Example 1, Twin 2 and 3, Pair 4, PAIR 5, "Smith,
    // Jones AB" 6, Smith 7 and Jones AB 8.
    for (const char *name : {"Example", "Twin", "Twin", "Pair", "PAIR", "Smith, Jones AB", "Smith", "Jones AB"})
        exampleUnit(f, QString::fromUtf8(name));
}

// The IDs in the order the JSON result lists them, so a comparison also checks the sorting.
QList<int> unitIds(const Run &r)
{
    QList<int> ids;
    // Output that is not JSON, or has no "units" array, gives an empty list here and no error, so
    // the caller's comparison is what fails.
    for (const QJsonValue &u : json(r).value(QStringLiteral("units")).toArray())
        ids << u.toObject().value(QStringLiteral("BU_id")).toInt();
    return ids;
}

} // namespace

// Qt Test runs each test once per row of the function with the same name and _data at its end, so
// every row starts from its own fixture.
class CliArgumentsTest : public QObject
{
    Q_OBJECT

private slots:
    void help_data();
    void help();
    void refusals_data();
    void refusals();
    void unitsByName_data();
    void unitsByName();
    void decimals_data();
    void decimals();
    void asOfWithinYears_data();
    void asOfWithinYears();
    void realProgram_data();
    void realProgram();
};

void CliArgumentsTest::help_data()
{
    QTest::addColumn<QString>("command");
    for (const QString &c : Commands)
        QTest::newRow(qPrintable(c)) << c;
}

// Every command's help comes from its declarations, through either way of asking for it.
void CliArgumentsTest::help()
{
    QFETCH(QString, command);
    const Run asked = cli({command, QStringLiteral("--help")});
    QCOMPARE(asked.code, 0);
    QCOMPARE(asked.err, QString());
    QVERIFY2(asked.out.startsWith(QStringLiteral("Usage: tarvik-cli ") + command + QStringLiteral(" DIR")),
             qPrintable(asked.out));
    // Matching from the line break on requires --help to be the first option listed.
    QVERIFY2(asked.out.contains(QStringLiteral("\nOptions:\n  -h, --help")), qPrintable(asked.out));
    const Run viaHelp = cli({QStringLiteral("help"), command});
    QCOMPARE(viaHelp.code, 0);
    // Both ways of asking must print the same text, character for character.
    QCOMPARE(viaHelp.out, asked.out);
    const Run list = cli({QStringLiteral("help")});
    QCOMPARE(list.code, 0);
    // The line break and indent before the name and the blank after it make this match a whole
    // entry of the command list, not a word inside a description.
    QVERIFY2(list.out.contains(QStringLiteral("\n  ") + command + QLatin1Char(' ')), qPrintable(list.out));
}

void CliArgumentsTest::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err"); // the first line of the refusal
    // clang-format off
    QTest::newRow("unknown option")        << QStringList{"calculate", "DIR", "--unit", "Example", "--bogus"} << "tarvik-cli calculate: unknown option --bogus";
    // The message names the option without its value: "--bogus=3" is reported as --bogus.
    QTest::newRow("unknown option = value") << QStringList{"calculate", "DIR", "--unit", "Example", "--bogus=3"} << "tarvik-cli calculate: unknown option --bogus";
    QTest::newRow("option of another command") << QStringList{"calculate", "DIR", "--unit", "Example", "--from", "1996"} << "tarvik-cli calculate: unknown option --from";
    // This wording, like that of the missing value below, is QCommandLineParser's own; the other
    // messages are the program's.
    QTest::newRow("flag with a value")     << QStringList{"init", "DIR/new", "--demo=1"} << "tarvik-cli init: Unexpected value after '--demo'.";
    QTest::newRow("unit twice")            << QStringList{"calculate", "DIR", "--unit", "1", "--unit", "2"} << "tarvik-cli calculate: --unit is given more than once";
    // Repeating the same value is refused as well, not only two that contradict each other.
    QTest::newRow("unit twice, = form")    << QStringList{"calculate", "DIR", "--unit=1", "--unit=1"} << "tarvik-cli calculate: --unit is given more than once";
    QTest::newRow("format twice")          << QStringList{"drivers", "DIR", "--unit", "1", "--from", "1996", "--to", "1998", "--format", "csv", "--format", "json"} << "tarvik-cli drivers: --format is given more than once";
    QTest::newRow("flag twice")            << QStringList{"init", "DIR/new", "--demo", "--demo"} << "tarvik-cli init: --demo is given more than once";
    QTest::newRow("value missing")         << QStringList{"calculate", "DIR", "--unit"} << "tarvik-cli calculate: Missing value after '--unit'.";
    QTest::newRow("required missing")      << QStringList{"calculate", "DIR"} << "tarvik-cli calculate: --unit is missing";
    QTest::newRow("no folder")             << QStringList{"units"} << "tarvik-cli units: the folder DIR is missing";
    QTest::newRow("two folders")           << QStringList{"units", "DIR", "DIR"} << "tarvik-cli units: give one folder DIR, not 2";
    QTest::newRow("unknown command")       << QStringList{"calculat", "DIR"} << "tarvik-cli: unknown command 'calculat'";
    // The "-1" is taken as the value of --decimals and not as another option, so the refusal is
    // about the number.
    QTest::newRow("decimals negative")     << QStringList{"calculate", "DIR", "--unit", "1", "--decimals", "-1"} << "tarvik-cli calculate: --decimals needs a whole number: 0 to 3 fixed decimals, 4 or more the general number form";
    QTest::newRow("decimals fraction")     << QStringList{"drivers", "DIR", "--unit", "1", "--from", "1996", "--to", "1998", "--decimals", "1.5"} << "tarvik-cli drivers: --decimals needs a whole number: 0 to 3 fixed decimals, 4 or more the general number form";
    // 32768 is one more than the largest signed 16-bit number, 32767.
    QTest::newRow("decimals beyond 16 bits") << QStringList{"calculate", "DIR", "--unit", "1", "--decimals", "32768"} << "tarvik-cli calculate: --decimals needs a whole number: 0 to 3 fixed decimals, 4 or more the general number form";
    // U+0663 is the Arabic-Indic digit three: a digit by Unicode, yet not accepted as a number
    // here.
    QTest::newRow("decimals Arabic digit") << QStringList{"calculate", "DIR", "--unit", "1", "--decimals", "\u0663"} << "tarvik-cli calculate: --decimals needs a whole number: 0 to 3 fixed decimals, 4 or more the general number form";
    QTest::newRow("as-of before 1900")     << QStringList{"calculate", "DIR", "--unit", "1", "--as-of", "1899"} << "tarvik-cli calculate: --as-of needs a year between 1900 and 2100";
    QTest::newRow("year not a number")     << QStringList{"drivers", "DIR", "--unit", "1", "--from", "x", "--to", "1998"} << "tarvik-cli drivers: --from needs a year, such as 2020";
    QTest::newRow("ambiguous name")        << QStringList{"calculate", "DIR", "--unit", "Twin"} << "tarvik-cli calculate: the name 'Twin' is that of several business units (IDs 2, 3); give the ID";
    // Neither Pair nor PAIR is spelled "pair", so the search ignoring case finds both, IDs 4 and
    // 5. An exact "PAIR" finds one unit, as unitsByName_data() shows.
    QTest::newRow("ambiguous ignoring case") << QStringList{"calculate", "DIR", "--unit", "pair"} << "tarvik-cli calculate: the name 'pair' is that of several business units (IDs 4, 5); give the ID";
    QTest::newRow("ambiguous in a list")   << QStringList{"benchmark", "DIR", "--units", "Example,Twin", "--currency", "SEK", "--from", "1996", "--to", "1998"} << "tarvik-cli benchmark: the name 'Twin' is that of several business units (IDs 2, 3); give the ID";
    // One unknown name refuses the whole run although Example exists. refusals() puts the
    // fixture's absolute path in place of {dir}.
    QTest::newRow("unknown in a repeat")   << QStringList{"benchmark", "DIR", "--units", "Example", "--units", "Nobody", "--currency", "SEK", "--from", "1996", "--to", "1998"} << "tarvik-cli benchmark: there is no business unit 'Nobody' in {dir} (tarvik-cli units lists them)";
    // clang-format on
}

// A refused command line prints one refusal, nothing on standard output, and writes nothing.
void CliArgumentsTest::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    Fixture f;
    namedUnits(f);
    const Run r = cli(inFolder(f, args));
    QCOMPARE(r.code, 1);
    // Only the first line is compared, so further text after the refusal does not matter here. The
    // replacement changes the fetched copy of err, not the row.
    QCOMPARE(r.err.section(QLatin1Char('\n'), 0, 0),
             err.replace(QStringLiteral("{dir}"), QDir(f.path(QString())).absolutePath()));
    QCOMPARE(r.out, QString());
    // Some rows name a unit that exists and fail on another argument, so results would show up
    // here if the calculation ran before all arguments were checked.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Cash_Flow_Results")).toInt(), 0);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Business_Ratio")).toInt(), 0);
    // The init rows ask for DIR/new; a refused init must not leave the folder behind.
    QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("new"))));
}

void CliArgumentsTest::unitsByName_data()
{
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QList<int>>("ids");
    // clang-format off
    QTest::newRow("a name with a comma")    << QStringList{"--units", "Smith, Jones AB"} << QList<int>{6};
    // Without the blank after the comma no unit has the whole text as its name, so it is split
    // into Smith (7) and Jones AB (8). With the blank, the row above finds unit 6 as a whole.
    QTest::newRow("the parts of that name") << QStringList{"--units", "Smith,Jones AB"} << QList<int>{7, 8};
    // Repeated options add up, and names and IDs can be mixed. Given as 7, 8, 1, the units come
    // out in ID order.
    QTest::newRow("repeated")               << QStringList{"--units", "Smith", "--units", "Jones AB,1"} << QList<int>{1, 7, 8};
    // Unit 8 is asked for twice but must appear once.
    QTest::newRow("by ID, each once")       << QStringList{"--units", "8,1", "--units", "8"} << QList<int>{1, 8};
    QTest::newRow("one match ignoring case") << QStringList{"--units", "jones ab"} << QList<int>{8};
    // The exact spelling wins over Pair (4), which would match as well if case were ignored.
    QTest::newRow("exact name before case") << QStringList{"--units", "PAIR"} << QList<int>{5};
    // clang-format on
}

void CliArgumentsTest::unitsByName()
{
    QFETCH(QStringList, units);
    QFETCH(QList<int>, ids);
    Fixture f;
    namedUnits(f);
    // The row's --units arguments go last, after a complete benchmark command, so the rows differ
    // only in how they name the units.
    const Run r = cli(inFolder(f, QStringList{"benchmark", "DIR", "--currency", "SEK", "--from", "1996", "--to", "1998",
                                              "--as-of", "1998", "--format", "json"} +
                                      units));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(unitIds(r), ids);
}

// The figures come from exampleUnit(): sales of 1500.5 a year print as 1,501 without decimals, the
// half being rounded up. The first figure of a calculate line belongs to 1995, the outlay year,
// which has no sales.
void CliArgumentsTest::decimals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("line"); // a line of the table, its spaces simplified
    // clang-format off
    QTest::newRow("calculate 0")   << QStringList{"calculate", "DIR", "--unit", "Example"} << "Sales 0 1,501 1,501 1,501";
    QTest::newRow("calculate 3")   << QStringList{"calculate", "DIR", "--unit", "Example", "--decimals", "3"} << "Sales 0.000 1,500.500 1,500.500 1,500.500";
    // From 4 on the number is not a count of decimals: the general form prints all significant
    // digits and no grouping commas. 402.11 is the yearly payment that repays 1000 over three
    // years at 10 %.
    QTest::newRow("calculate 4")   << QStringList{"calculate", "DIR", "--unit", "Example", "--decimals", "4"} << "Operating Cash Flow Demand 0 402.1148036253776 402.1148036253776 402.1148036253776";
    // The price index is constant at 100, so real sales equal the 1500.5 entered.
    QTest::newRow("drivers 2")     << QStringList{"drivers", "DIR", "--unit", "Example", "--from", "1996", "--to", "1998", "--decimals", "2"} << "Average Real Sales: 1,500.50";
    QTest::newRow("drivers 15")    << QStringList{"drivers", "DIR", "--unit", "Example", "--from", "1996", "--to", "1998", "--decimals", "15"} << "Average Real Sales: 1500.5";
    QTest::newRow("benchmark 1")   << QStringList{"benchmark", "DIR", "--units", "Example", "--currency", "SEK", "--from", "1996", "--to", "1998", "--decimals", "1"} << "1 Example SEK OK 1,500.5 0.53 0.00 -0.01 0.27 1.94 1,210.0 2,348.6 1.94";
    // The money columns follow --decimals, while the ratios keep two decimals, as in the row
    // above. The general form also shows the binary rounding that 1,210.0 hides.
    QTest::newRow("benchmark 7")   << QStringList{"benchmark", "DIR", "--units", "Example", "--currency", "SEK", "--from", "1996", "--to", "1998", "--decimals", "7"} << "1 Example SEK OK 1500.5 0.53 0.00 -0.01 0.27 1.94 1209.9999999999998 2348.5954545454547 1.94";
    // clang-format on
}

// Every command takes the decimals the number format dialog takes, and its table follows them.
void CliArgumentsTest::decimals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, line);
    Fixture f;
    exampleUnit(f);
    const Run r = cli(inFolder(f, args + QStringList{"--as-of", "1998"}));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QStringList lines = r.out.split(QLatin1Char('\n'));
    // Simplifying turns each run of blanks into one, so the expected lines do not depend on column
    // widths.
    for (QString &l : lines)
        l = l.simplified();
    // The list is searched for a whole line, not for a part of one.
    QVERIFY2(lines.contains(line), qPrintable(r.out));
}

void CliArgumentsTest::asOfWithinYears_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("err");
    // The unit's years are 1995 (its outlay) to 1998; the ledger also reads the year before.
    const QString calculate = QStringLiteral("tarvik-cli calculate: --as-of %1 lies outside the years of 'Example' "
                                             "that may be the current year: 1996 to 1998");
    const QString drivers = QStringLiteral("tarvik-cli drivers: --as-of %1 lies outside the years of 'Example' that "
                                           "may be the current year: 1996 to 1998");
    // The benchmark range starts a year earlier than the other two, so 1995 is refused by
    // calculate and drivers but accepted by benchmark, whose first refused year is 1994.
    const QString benchmark = QStringLiteral("tarvik-cli benchmark: --as-of %1 lies outside the years of 'Example' "
                                             "that may be the current year: 1995 to 1998");
    const QStringList periodOf = {"--from", "1996", "--to", "1998"};
    // clang-format off
    QTest::newRow("calculate, outlay year")   << QStringList{"calculate", "DIR", "--unit", "Example"} << 1995 << calculate.arg(1995);
    // An empty message marks a year that must be accepted.
    QTest::newRow("calculate, first")         << QStringList{"calculate", "DIR", "--unit", "Example"} << 1996 << QString();
    QTest::newRow("calculate, last")          << QStringList{"calculate", "DIR", "--unit", "Example"} << 1998 << QString();
    QTest::newRow("calculate, after")         << QStringList{"calculate", "DIR", "--unit", "Example"} << 2100 << calculate.arg(2100);
    QTest::newRow("drivers, outlay year")     << QStringList{"drivers", "DIR", "--unit", "Example"} + periodOf << 1995 << drivers.arg(1995);
    QTest::newRow("drivers, after")           << QStringList{"drivers", "DIR", "--unit", "Example"} + periodOf << 1999 << drivers.arg(1999);
    QTest::newRow("benchmark, outlay year")   << QStringList{"benchmark", "DIR", "--units", "Example", "--currency", "SEK"} + periodOf << 1995 << QString();
    QTest::newRow("benchmark, before")        << QStringList{"benchmark", "DIR", "--units", "Example", "--currency", "SEK"} + periodOf << 1994 << benchmark.arg(1994);
    QTest::newRow("benchmark, after")         << QStringList{"benchmark", "DIR", "--units", "Example", "--currency", "SEK"} + periodOf << 2100 << benchmark.arg(2100);
    // clang-format on
}

// A current year outside the unit's years is refused before the run writes anything.
void CliArgumentsTest::asOfWithinYears()
{
    QFETCH(QStringList, args);
    QFETCH(int, year);
    QFETCH(QString, err);
    Fixture f;
    exampleUnit(f);
    const QString cashFlowData = QStringLiteral("SELECT * FROM Cash_Flow_Data ORDER BY BU_id, Year");
    // The input rows are copied before the run, so that a refused run can be shown to have left
    // them unchanged.
    const QStringList before = f.rows(cashFlowData);
    const Run r = cli(inFolder(f, args + QStringList{"--as-of", QString::number(year)}));
    // For accepted years success is enough; the checks below are for refusals.
    if (err.isEmpty()) {
        QVERIFY2(r.code == 0, qPrintable(r.err));
        return;
    }
    QCOMPARE(r.code, 1);
    // The whole error output is compared, so the refusal must be one line with nothing after it.
    QCOMPARE(r.err, err + QLatin1Char('\n'));
    QCOMPARE(r.out, QString());
    QCOMPARE(f.rows(cashFlowData), before);
    for (const char *table : {"Cash_Flow_Results", "SI_Ledger", "Business_Ratio", "Years"})
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)).toInt(), 0);
}

// An empty out or err means that the stream must stay empty; other texts need only match its
// start, so "Year," stands for a whole CSV table.
void CliArgumentsTest::realProgram_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out"); // the start of its output
    QTest::addColumn<QString>("err"); // the start of its messages
    // clang-format off
    QTest::newRow("help")            << QStringList{"help"} << 0 << "Usage: tarvik-cli COMMAND DIR" << "";
    QTest::newRow("no command")      << QStringList{} << 1 << "" << "Usage: tarvik-cli COMMAND DIR";
    QTest::newRow("unknown command") << QStringList{"bogus"} << 1 << "" << "tarvik-cli: unknown command 'bogus'";
    QTest::newRow("refused")         << QStringList{"calculate", "DIR", "--unit", "Nobody"} << 1 << "" << "tarvik-cli calculate: ";
    QTest::newRow("calculate")       << QStringList{"calculate", "DIR", "--unit", "Example", "--as-of", "1998", "--format", "csv"} << 0 << "Year," << "";
    // The chart goes to a file, so a successful run prints nothing on either stream.
    QTest::newRow("chart")           << QStringList{"chart", "DIR", "ocf-ocfd", "--unit", "Example", "--as-of", "1998", "--png", "DIR/c.png"} << 0 << "" << "";
    // clang-format on
}

// The real program, as the shell starts it: its exit codes, its two streams, and the drawing
// commands' own headless set-up.
void CliArgumentsTest::realProgram()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    Fixture f(Fixture::Data::Empty, 1998);
    exampleUnit(f);
    // The program runs as a child process and opens the fixture's folder itself, sharing no state
    // with this test but the files.
    const Run r = process(inFolder(f, args));
    QCOMPARE(r.code, code);
    QVERIFY2(out.isEmpty() ? r.out.isEmpty() : r.out.startsWith(out), qPrintable(r.out));
    QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.startsWith(err), qPrintable(r.err));
    // The size of a missing file is 0, so this fails for a file that was never written as well as
    // for an empty one.
    if (args.contains(QStringLiteral("--png")))
        QVERIFY(QFileInfo(f.path(QStringLiteral("c.png"))).size() > 0);
}

// A QCoreApplication is enough, because the only drawing happens in the child process; the test
// itself needs no display.
QTEST_GUILESS_MAIN(CliArgumentsTest)
#include "tst_CliArguments.moc"
