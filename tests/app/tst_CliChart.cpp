/*
 * Draws charts with the chart command of tarvik-cli and inspects the files it writes. chart()
 * builds the shared command line for the example unit as of 1998, and the tests append the output
 * file and further options. PNG files are checked for size and for not being blank, SVG files for
 * being well-formed and loadable. The refusal tests expect exit code 1 and the failed calculation
 * exit code 2, and in both cases no picture may be left behind.
 */
#include "CliProcess.h"
#include "CliUnits.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSvgRenderer>
#include <QTest>
#include <QXmlStreamReader>

using tarvik::test::cli;
using tarvik::test::exampleUnit;
using tarvik::test::Fixture;
using tarvik::test::Run;

namespace {

// The folder and the name go in as the two positional arguments; more comes last, so a row can add
// options or a surplus argument.
QStringList chart(const Fixture &f, const QString &name, const QStringList &more)
{
    return QStringList{QStringLiteral("chart"),  f.path(QString()),         name,
                       QStringLiteral("--unit"), QStringLiteral("Example"), QStringLiteral("--as-of"),
                       QStringLiteral("1998")} +
           more;
}

} // namespace

class CliChartTest : public QObject
{
    Q_OBJECT

private slots:
    void png_data();
    void png();
    void svg();
    void refusals_data();
    void refusals();
    void failedRun();
};

void CliChartTest::png_data()
{
    // Rows without --size expect the default of 1600 x 1000 pixels.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("more");
    QTest::addColumn<QSize>("size");
    // clang-format off
    QTest::newRow("ocf-ocfd")              << "ocf-ocfd"              << QStringList{}                                  << QSize(1600, 1000);
    QTest::newRow("npv-development")       << "npv-development"       << QStringList{"--size", "640x400"}              << QSize(640, 400);
    QTest::newRow("categorized-ocfd")      << "categorized-ocfd"      << QStringList{"--from", "1996", "--to", "1998"} << QSize(1600, 1000);
    QTest::newRow("strategic-investments") << "strategic-investments" << QStringList{"--quantity", "thousand"}     << QSize(1600, 1000);
    QTest::newRow("margins")               << "margins"               << QStringList{"--size", "1200x700"}            << QSize(1200, 700);
    QTest::newRow("real-sales")            << "real-sales"            << QStringList{}                                  << QSize(1600, 1000);
    // clang-format on
}

// Every chart is drawn headless into a PNG of the size asked for.
void CliChartTest::png()
{
    QFETCH(QString, name);
    QFETCH(QStringList, more);
    QFETCH(QSize, size);
    Fixture f;
    exampleUnit(f);
    const QString file = f.path(name + QStringLiteral(".png"));
    const Run r = cli(chart(f, name, more + QStringList{QStringLiteral("--png"), file}));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QImageReader reader(file);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    QCOMPARE(image.size(), size);
    // Not a blank page: the chart's title and axes are drawn in dark colours.
    int dark = 0;
    // Looks at one pixel in sixteen: a 640 x 400 picture gives 160 * 100 = 16000 samples, of which
    // more than 50 must be darker than mid-grey. Each comparison adds 0 or 1.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            dark += qGray(image.pixel(x, y)) < 128;
    QVERIFY(dark > 50);
}

void CliChartTest::svg()
{
    Fixture f;
    exampleUnit(f);
    const QString file = f.path(QStringLiteral("ocf.svg"));
    const Run r = cli(chart(f, QStringLiteral("ocf-ocfd"), {QStringLiteral("--svg"), file}));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QFile svg(file);
    QVERIFY(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    QXmlStreamReader xml(text);
    bool root = false;
    // Reads on to the end even after the svg element is found, so that a syntax error anywhere in
    // the file surfaces. atEnd() is also true after an error, hence the hasError() check that
    // follows.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && !root)
            root = xml.name() == QLatin1String("svg");
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(root);
    QSvgRenderer renderer(text);
    QVERIFY(renderer.isValid());
    // Without --size the SVG gets the same default dimensions as the PNG, here as its view box.
    QCOMPARE(renderer.viewBox(), QRect(0, 0, 1600, 1000));
}

void CliChartTest::refusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("more");
    QTest::addColumn<QString>("message");
    const QString png = QStringLiteral("chart.png");
    // clang-format off
    QTest::newRow("unknown chart")   << "pie"      << QStringList{"--png", png}                  << "there is no chart 'pie'; NAME is one of ocf-ocfd, npv-development, categorized-ocfd, strategic-investments, margins, real-sales";
    QTest::newRow("no picture")      << "margins"  << QStringList{}                               << "give either --png FILE or --svg FILE";
    QTest::newRow("two pictures")    << "margins"  << QStringList{"--png", png, "--svg", "c.svg"} << "give either --png FILE or --svg FILE";
    QTest::newRow("bad size")        << "margins"  << QStringList{"--png", png, "--size", "16:9"} << "--size needs WIDTHxHEIGHT in pixels, each from 1 to 20000, such as 1600x1000";
    QTest::newRow("from alone")      << "margins"  << QStringList{"--png", png, "--from", "1996"} << "--from and --to go together; without both the chart takes the period the period dialog offers";
    QTest::newRow("period outside")  << "margins"  << QStringList{"--png", png, "--from", "1990", "--to", "1998"} << "the period 1990 - 1998 lies outside the years of 'Example' that may be analysed: 1996 to 1998";
    // The text in the place of NAME starts with dashes and is taken as an option, so no name is
    // left.
    QTest::newRow("no NAME")         << "--size=10x10" << QStringList{"--png", png}             << "NAME is missing";
    // The folder and "margins" are the first two arguments, and "extra" makes three.
    QTest::newRow("one too many")    << "margins"  << QStringList{"extra", "--png", png}         << "give one folder DIR and one NAME, not 3 arguments";
    // The subfolder "missing" is not created, so writing fails. This row alone gets as far as the
    // calculation.
    QTest::newRow("unwritable")      << "ocf-ocfd" << QStringList{"--png", "missing/chart.png"}   << "The chart could not be written to \"";
    // clang-format on
}

// A refused chart writes no picture and leaves the result tables as they were.
void CliChartTest::refusals()
{
    QFETCH(QString, name);
    QFETCH(QStringList, more);
    QFETCH(QString, message);
    Fixture f;
    exampleUnit(f);
    // Arguments with a dot are taken for file names and moved into the fixture's folder. A new row
    // with a dot in some other value, such as a decimal number, would have that value rewritten
    // too.
    for (QString &arg : more)
        if (arg.contains(QLatin1Char('.')))
            arg = f.path(arg);
    const Run r = cli(chart(f, name, more));
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("tarvik-cli chart: ") + message), qPrintable(r.err));
    QCOMPARE(QDir(f.path(QString())).entryList({QStringLiteral("*.png"), QStringLiteral("*.svg")}, QDir::Files),
             QStringList());
    // The chart name serves as the marker for the "unwritable" row, whose run may fill the results
    // before the file fails. Another row using ocf-ocfd would skip this check.
    if (name != QLatin1String("ocf-ocfd")) // refused before the run
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Cash_Flow_Results")).toInt(), 0);
}

// A failed run prints its error report, exits 2 and draws nothing.
void CliChartTest::failedRun()
{
    Fixture f;
    exampleUnit(f);
    // Use now starts in 1999 and ends in 1998. The options themselves are valid, so the command
    // gets past its refusals and the run itself fails.
    f.exec(QStringLiteral("UPDATE Investment SET In_Use_Year = 1999, Of_Use_Year = 1998"));
    const QString file = f.path(QStringLiteral("chart.png"));
    const Run r = cli(chart(f, QStringLiteral("ocf-ocfd"), {QStringLiteral("--png"), file}));
    QVERIFY2(r.code == 2, qPrintable(r.err));
    QVERIFY(r.err.contains(QStringLiteral("tarvik-cli")) || !r.err.isEmpty());
    QVERIFY(!QFile::exists(file));
}

// Unlike QTEST_GUILESS_MAIN, this creates a GUI application object when Qt Gui is linked in. A
// platform plugin must therefore load, for example offscreen on a machine without a display.
QTEST_MAIN(CliChartTest)
#include "tst_CliChart.moc"
