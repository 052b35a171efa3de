/*
 * Runs the value-boxes chart of tarvik-cli on the demo data and checks the picture it writes. The
 * PNG is compared with a layout worked out from the rows the run stored, the SVG is searched for
 * its texts, and refused commands must leave the database as it was. The valid arguments come from
 * benchmark(), and valueBoxes() puts the command in front of these or of a faulty set.
 */
#include "CliProcess.h"
#include "benchmarking/ValueBoxesChart.h"
#include "support/Fixture.h"

#include <QFile>
#include <QImage>
#include <QTest>

using namespace tarvik;
using tarvik::test::cli;
using tarvik::test::Fixture;
using tarvik::test::Run;

namespace {

// One argument for --units: the comma separates the names, and the blanks belong to them.
const QString AllUnits = QStringLiteral("Nordic Paper Mills,Rhein Components,Atlantic Foods");

// Holds just what all runs share, so that the refusal rows can leave out or replace any of the
// other options.
QStringList valueBoxes(const Fixture &f, const QStringList &more)
{
    return QStringList{QStringLiteral("chart"), f.path(QString()), QStringLiteral("value-boxes"),
                       QStringLiteral("--as-of"), QStringLiteral("2026")} +
           more;
}

// The ending of the file name picks the option: "boxes.svg" goes with --svg, anything else with
// --png.
QStringList benchmark(const QString &file)
{
    return {QStringLiteral("--units"),
            AllUnits,
            QStringLiteral("--currency"),
            QStringLiteral("USD"),
            QStringLiteral("--from"),
            QStringLiteral("2020"),
            QStringLiteral("--to"),
            QStringLiteral("2025"),
            file.endsWith(QLatin1String(".svg")) ? QStringLiteral("--svg") : QStringLiteral("--png"),
            file};
}

} // namespace

class CliValueBoxesTest : public QObject
{
    Q_OBJECT
private slots:
    void drawsTheBoxesOfTheRun();
    void svg();
    void refusals_data();
    void refusals();
};

// The picture shows the boxes of the rows the run stored, in the window's layout: at twice the
// canvas, each box in its colour at twice its place.
void CliValueBoxesTest::drawsTheBoxesOfTheRun()
{
    Fixture f(Fixture::Data::Demo, 2026);
    const QString file = f.path(QStringLiteral("boxes.png"));
    // Twice the canvas in both directions keeps the proportions, so a point of the layout maps to
    // the picture by a plain factor of 2.
    const QSize size = ValueBoxesChart::Canvas * 2;
    const Run r =
        test::cli(valueBoxes(f, benchmark(file) + QStringList{QStringLiteral("--size"),
                                                        QStringLiteral("%1x%2").arg(size.width()).arg(size.height())}));
    // Checked before the exit code, so that a failing run shows its error text in the test report.
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QList<ValueBoxRow> rows;
    // The result is negated because valueBoxRows() returns something that tests true on failure.
    // The rows are read from the fixture's database, where the run has left one for each of the
    // three units.
    QVERIFY(!valueBoxRows(f.db.Main_Database, rows));
    QCOMPARE(rows.size(), 3);
    const ValueBoxesChart::Layout layout = ValueBoxesChart::layout(rows);
    const QImage image(file);
    QCOMPARE(image.size(), size);
    for (const ValueBoxesChart::Box &b : layout.boxes) {
        // A point inside the box, clear of its number and of the diagonal.
        const QPoint inside = (QPointF(b.rect.right() - 3, b.rect.bottom() - 3) * 2.0).toPoint();
        // A box whose lower right corner is (100, 60) is probed at (97, 57) in the layout, which
        // is pixel (194, 114) of the picture. The colour must match exactly, so the point has to
        // stay off edges and lettering.
        QCOMPARE(image.pixelColor(inside), b.fill);
    }
}

void CliValueBoxesTest::svg()
{
    Fixture f(Fixture::Data::Demo, 2026);
    const QString file = f.path(QStringLiteral("boxes.svg"));
    const Run r = test::cli(valueBoxes(f, benchmark(file)));
    QCOMPARE(r.code, 0);
    QFile svg(file);
    QVERIFY(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    // The names are found only if the drawing keeps them as text and does not turn them into
    // outlines.
    QVERIFY(text.contains("<svg"));
    QVERIFY(text.contains("Atlantic Foods"));
    QVERIFY(text.contains("Summary"));
}

void CliValueBoxesTest::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // One message names all the required options, whichever of them is missing.
    const QString needs = QStringLiteral("tarvik-cli chart: value-boxes needs --units, --currency, --from and --to\n");
    // clang-format off
    QTest::newRow("one unit")         << QStringList{"--unit", "Atlantic Foods", "--png", "x.png"}
                                      << "tarvik-cli chart: value-boxes compares several units: name them with --units\n";
    QTest::newRow("no currency")      << QStringList{"--units", AllUnits, "--from", "2020", "--to", "2025", "--png", "x.png"} << needs;
    QTest::newRow("no period")        << QStringList{"--units", AllUnits, "--currency", "USD", "--png", "x.png"} << needs;
    QTest::newRow("unknown currency") << QStringList{"--units", AllUnits, "--currency", "XYZ", "--from", "2020", "--to", "2025", "--png", "x.png"}
                                      << "tarvik-cli chart: there is no currency 'XYZ'; choose one of EUR, GBP, SEK, USD\n";
    // clang-format on
}

// Refused before the run: nothing written, no picture.
void CliValueBoxesTest::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    Fixture f(Fixture::Data::Demo, 2026);
    // A marker row for a unit number the command is not asked about. If a refused run cleared or
    // refilled the table, the comparison at the end would no longer find exactly this row.
    f.exec(QStringLiteral("INSERT INTO Business_Ratio (BU_id, OCF, OCFD) VALUES (77, 1, 2)"));
    const Run r = test::cli(valueBoxes(f, args));
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, message);
    QVERIFY(!QFile::exists(f.path(QStringLiteral("x.png"))));
    // rows() joins the fields of a row with a bar, so the marker reads 77|1|2.
    QCOMPARE(f.rows(QStringLiteral("SELECT BU_id, OCF, OCFD FROM Business_Ratio")), QStringList{"77|1|2"});
}

QTEST_MAIN(CliValueBoxesTest)
#include "tst_CliValueBoxes.moc"
