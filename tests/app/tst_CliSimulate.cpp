/*
 * Runs the simulate command of tarvik-cli on small prepared databases and checks its exit code,
 * its output and its error text. The one-point run is the yardstick: it is first compared with the
 * simulation window, and the sensitivity, tornado and Monte Carlo figures are then compared with
 * it. Arguments are built by simulate() and extended by the tests, and CSV output goes through
 * csvLines() back into onePoint() as new inputs. The tests make their own Fixture and share no
 * data, so the default locale is the one state that carries over between them.
 */
#include "CliProcess.h"
#include "shell/ShellFixture.h"
#include "views/Frm_Value_Simulation.h"

#include "core/NumberPattern.h"

#include "support/Xlsx.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tarvik;
using test::cli;
using test::Fixture;
using test::json;
using test::Run;

namespace {

// Builds the arguments of a one-point run as a plain list, so that callers can append further
// options. The four margins are read by position, in the order osm, wcm, nsi, ocfd, and a shorter
// list would be read past its end. The fixed year 2026 is the one the fixtures are made with; the
// two must change together.
QStringList simulate(const Fixture &f, const QString &unit, const QStringList &margins, const QString &wacc)
{
    // The values stay text up to the command line, so tests can pass forms such as "8,5" or "abc"
    // unchanged.
    return {QStringLiteral("simulate"), f.path(QString()),
            QStringLiteral("--unit"),   unit,
            QStringLiteral("--osm"),    margins[0],
            QStringLiteral("--wcm"),    margins[1],
            QStringLiteral("--nsi"),    margins[2],
            QStringLiteral("--ocfd"),   margins[3],
            QStringLiteral("--wacc"),   wacc,
            QStringLiteral("--as-of"),  QStringLiteral("2026")};
}

// In the order simulate() reads them: osm, wcm, nsi, ocfd. They are kept as text because
// sameAsTheWindow() also types them into the window's boxes.
const QStringList Margins{"0.2", "-0.02", "-0.03", "0.1"};

// The input columns of the CSV output, by which the tornado check finds the inputs that must stay
// still.
const QStringList InputFields{"wacc", "osm", "wcm", "nsi", "ocfd"};

// The one-point command with the inputs of one line of a sensitivity or tornado CSV.
QJsonObject onePoint(const Fixture &f, const QString &unit, const QMap<QString, QString> &inputs,
                     const QStringList &extra)
{
    // The CSV texts are passed on as printed, so the comparison adds no rounding of its own. The
    // margins are picked by name and put in the order simulate() expects, which is not the column
    // order, where wacc comes first.
    const Run r = test::cli(simulate(f, unit, {inputs["osm"], inputs["wcm"], inputs["nsi"], inputs["ocfd"]}, inputs["wacc"]) +
                      extra + QStringList{"--format", "json"});
    // A refused point becomes an object with the single key "failed", holding the error text. A
    // successful run has no such key, so callers can tell the two apart without looking at the
    // exit code.
    if (r.code != 0)
        return {{"failed", r.err}};
    // Reached after exit code 0, when the output is the JSON document.
    return json(r);
}

// The lines of a CSV output as field name to text.
QList<QMap<QString, QString>> csvLines(const Run &r)
{
    // Skipping empty parts drops the piece after the final line break, which would otherwise count
    // as one more line.
    QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The header is taken off the list and supplies the names; takeFirst() needs at least one
    // line, so the output must not be empty.
    const QStringList header = lines.takeFirst().split(QLatin1Char(','));
    QList<QMap<QString, QString>> out;
    for (const QString &line : lines) {
        // Empty parts are kept here, unlike above, because an empty field means a missing figure.
        // With the header wacc,osm,wcm the line "8,,5" gives osm an empty text and leaves 5 under
        // wcm. Splitting at commas works as long as no field is quoted or contains one.
        const QStringList fields = line.split(QLatin1Char(','));
        QMap<QString, QString> m;
        // value(i) yields an empty text for a line shorter than the header, where an index would
        // be out of range.
        for (qsizetype i = 0; i < header.size(); ++i)
            m[header[i]] = fields.value(i);
        out << m;
    }
    return out;
}

// A figure of a line against the one-point run: equal, or both missing.
bool sameFigure(const QMap<QString, QString> &line, const QJsonObject &point, const char *field)
{
    // A column that is absent gives an empty text as well and so counts as a missing figure.
    const QString text = line.value(QLatin1String(field));
    const QJsonValue v = point.value(QLatin1String(field));
    const bool same = text.isEmpty() ? (v.isNull() || v.isUndefined()) : (v.isDouble() && text.toDouble() == v.toDouble());
    // The caller's QVERIFY reports just a false, so the field and both sides are logged here.
    if (!same)
        qWarning("%s: %s against %s", field, qPrintable(text), qPrintable(QJsonDocument(point).toJson(QJsonDocument::Compact)));
    return same;
}

// A line of the table: the label indented, then only blanks up to the value.
bool shows(const QString &line, const QString &label, const QString &value)
{
    const QString prefix = QStringLiteral("  ") + label;
    // For the label "CVA Index:" the line "  CVA Index:     1.50" leaves "1.50" after trimming. If
    // the value is empty, nothing but blanks may follow the label. Any other text between label
    // and value makes the comparison fail.
    const bool ok = line.startsWith(prefix) && line.mid(prefix.size()).trimmed() == value;
    if (!ok)
        qWarning("%s | %s | %s", qPrintable(line), qPrintable(label), qPrintable(value));
    return ok;
}

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase() once before the
// others. A slot whose name ends in _data is not a test: it fills the rows for the slot of the
// same name, which then runs once per row.
class CliSimulateTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameAsTheWindow_data();
    void sameAsTheWindow();
    void refusals_data();
    void refusals();
    void noFutureData();
    void cellsEqualOnePointRuns_data();
    void cellsEqualOnePointRuns();
    void monteCarloWithoutSpread();
    void monteCarloRepeats();
    void uncertaintyRefusals_data();
    void uncertaintyRefusals();
    void sensitivityWorkbook();
};

void CliSimulateTest::initTestCase()
{
    // The default locale belongs to the whole process, so setting it once here keeps
    // locale-dependent formatting from following the settings of the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Quantity and divisor state the same choice twice: the word goes to the command, the number into
// the globals the window reads. A new row must keep the two in step.
void CliSimulateTest::sameAsTheWindow_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("wacc");
    // clang-format off
    QTest::newRow("thousands, 8 %")              << "Nordic Paper Mills" << "thousand" << 1000    << "1" << "8";
    // The decimal comma is intended: the same text goes to --wacc and into the window's box, and
    // both have to read it alike.
    QTest::newRow("single units, 8,5 %")         << "Atlantic Foods"     << "single"   << 1       << "2" << "8,5";
    // This unit takes the branch at the end of sameAsTheWindow() where the value per share is
    // missing.
    QTest::newRow("no shares: null per share")   << "Rhein Components"   << "million"  << 1000000 << "0" << "10";
    // clang-format on
}

// The command and the window, on the same unit and inputs, show the same figures.
void CliSimulateTest::sameAsTheWindow()
{
    QFETCH(QString, unit);
    QFETCH(QString, quantity);
    QFETCH(int, divisor);
    QFETCH(QString, decimals);
    QFETCH(QString, wacc);
    Fixture f(Fixture::Data::Demo, 2026);
    // Both runs share these arguments, so the table and the JSON differ in format alone.
    const QStringList args =
        simulate(f, unit, Margins, wacc) + QStringList{"--quantity", quantity, "--decimals", decimals};
    const Run table = test::cli(args);
    const Run doc = test::cli(args + QStringList{"--format", "json"});
    QCOMPARE(table.code, 0);
    QCOMPARE(doc.code, 0);

    test::Shell s(f);
    QVERIFY(s.main.Form_Load());
    // The window calculates for the unit chosen in the program, which has to be the one named to
    // the command.
    test::choose(f, unit);
    // The three settings stand for --quantity and --decimals and are made before the window is
    // opened. The suffix follows the divisor: 1 gives none, 1000 gives K, and anything else gives
    // M.
    f.g.Quantity_Divisor = divisor;
    f.g.Quantity_Suffix = Variant(QString::fromLatin1(divisor == 1 ? "" : divisor == 1000 ? "K" : "M"));
    f.g.Decimals = qint16(decimals.toInt());
    // Messages from loading and choosing are dropped, because the checks at the end compare the
    // complete list.
    f.messages.clear();
    s.run("mnu_Value_Simulation");
    auto *w = qobject_cast<Frm_Value_Simulation *>(s.children().value(0)->widget());
    QVERIFY(w);
    const QList<QLineEdit *> boxes{w->Txt_OSM, w->Txt_WCM, w->Txt_NSI, w->Txt_OCFD};
    // The boxes stand in the order of Margins. setText() does not emit editingFinished as a user
    // leaving the box would, so marginLeft() is called by hand after each.
    for (int i = 0; i < 4; ++i) {
        boxes[i]->setText(Margins[i]);
        w->marginLeft(boxes[i]);
    }
    w->Txt_WACC->setText(wacc);
    w->Cmd_Calculate_Click();

    const QStringList lines = table.out.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 5); // the unit, three lines, the final line break
    QCOMPARE(lines[0], unit);
    // The command's table is held against the texts on the window. Two of the three labels are
    // read from it too, so a changed caption must change in both places.
    QVERIFY(shows(lines[1], QStringLiteral("CVA Index:"), w->Txt_CVAI->text()));
    QVERIFY(shows(lines[2], w->lbl_TOB->text(), w->Txt_VOB->text()));
    QVERIFY(shows(lines[3], w->lblValuePerShare->text(), w->Txt_VPS->text()));
    const QJsonObject o = json(doc);
    // QJsonObject returns its keys sorted, so the expected list is alphabetical. Comparing the
    // whole list also catches an extra key.
    QCOMPARE(QStringList(o.keys()), (QStringList{"cva_index", "total_value", "value_per_share"}));
    // JSON carries the plain numbers, while the window shows rounded text. The numbers are
    // therefore put through the number patterns before they are compared.
    QCOMPARE(formatNumber(o.value("cva_index").toDouble(), "#0.00"), w->Txt_CVAI->text());
    QCOMPARE(formatNumber(o.value("total_value").toDouble(), Number_Format(f.g)), w->Txt_VOB->text());
    // The window decides which case applies. Without a value per share the JSON must hold null,
    // and the same message must reach the window once and standard error, although the run still
    // ends with exit code 0. Otherwise the window must have shown no message at all.
    if (w->Txt_VPS->text().isEmpty()) {
        QVERIFY(o.value("value_per_share").isNull());
        QCOMPARE(f.messages.texts(), QStringList{"Share or debt data missing for the selected business unit!"});
        QVERIFY(doc.err.contains(QStringLiteral("Share or debt data missing for the selected business unit!")));
    } else {
        QCOMPARE(formatNumber(o.value("value_per_share").toDouble(), "#,#0.00"), w->Txt_VPS->text());
        QVERIFY(f.messages.records.isEmpty());
    }
}

void CliSimulateTest::refusals_data()
{
    QTest::addColumn<QStringList>("margins");
    QTest::addColumn<QString>("wacc");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("margin as text")  << QStringList{"abc", "-0.02", "-0.03", "0.1"} << "8"   << "--osm needs a number, such as 0.12";
    // Zero is a valid number but not a valid OCFD margin, so the refusal differs from the one for
    // text.
    QTest::newRow("OCFD margin 0")   << QStringList{"0.2", "-0.02", "-0.03", "0"}   << "8"   << "--ocfd must not be 0: the margins give no CVA index";
    QTest::newRow("WACC empty")      << Margins                                      << ""    << "--wacc needs a number, such as 0.12";
    // A percent sign makes the whole text no number; it is not cut off.
    QTest::newRow("WACC with text")  << Margins                                      << "8 %" << "--wacc needs a number, such as 0.12";
    // Exactly -100 is refused too, since the bound itself is excluded. The expected text is
    // written with the minus sign U+2212 rather than a hyphen.
    QTest::newRow("WACC -100 %")     << Margins                                      << "-100" << "5 The future WACC must be above \u2212100 %";
    // Read with a decimal comma this is -250.5, so it is refused for its size and not for its
    // form.
    QTest::newRow("WACC below")      << Margins                                      << "-250,5" << "5 The future WACC must be above \u2212100 %";
    // 1e306 still fits a double, whose limit is about 1.8e308, so it is accepted as an input. It
    // is the value calculated from it that becomes too large.
    QTest::newRow("beyond a number") << QStringList{"1e306", "-0.02", "-0.03", "0.1"} << "8" << "6 The value is too large for a number with these inputs";
    // clang-format on
}

// Refused, or failed on inputs that value nothing: exit 1, one line, nothing written.
void CliSimulateTest::refusals()
{
    QFETCH(QStringList, margins);
    QFETCH(QString, wacc);
    QFETCH(QString, message);
    Fixture f(Fixture::Data::Demo, 2026);
    const Run r = test::cli(simulate(f, QStringLiteral("Nordic Paper Mills"), margins, wacc));
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    // The whole error text is compared, including the final line break, so a second line would
    // fail the test.
    QCOMPARE(r.err, QStringLiteral("tarvik-cli simulate: ") + message + QLatin1Char('\n'));
    // The calculation's result table must still be empty after the refusal.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Cash_Flow_Results")).toInt(), 0);
}

// A unit whose investments end next year has no future to value: the message, no figures.
void CliSimulateTest::noFutureData()
{
    Fixture f(Fixture::Data::Empty, 2026);
    const int unit = f.addUnit(QStringLiteral("Short"));
    f.addOutlay(f.addInvestment(unit, QStringLiteral("Kiln"), 2, 10, 2025, 1, 2027, 12), 500, 2024, 6);
    // Gives the unit's currency a price index of 100 for the years 2020 to 2030, so prices stay
    // level around the year of the run.
    for (int y = 2020; y <= 2030; ++y)
        f.exec(
            QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) SELECT Currency_ID, ?, 100 FROM Business_Units"),
            {y});
    const Run r =
        test::cli(simulate(f, QStringLiteral("Short"), Margins, QStringLiteral("8")) + QStringList{"--format", "json"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(QStringLiteral("There are no future investment data for the selected Business Unit")),
             qPrintable(r.err));
}

// An axis with COUNT n has 2n + 1 values around the centre, and the cells are the product of the
// axes: nsi with 1 and wacc with 2 give 3 x 5 = 15. Axes without a count use the command's
// defaults, which make 7 x 5 = 35 in the first row. The missing column says how many cells have no
// figure.
void CliSimulateTest::cellsEqualOnePointRuns_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("margins");
    QTest::addColumn<QString>("wacc");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("sensitivity");
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("missing");
    QTest::addColumn<QString>("tornado");
    // clang-format off
    QTest::newRow("defaults, thousands")        << "Nordic Paper Mills" << Margins                                  << "8"   << QStringList{"--quantity", "thousand", "--decimals", "1"} << "wacc=1,osm=0.01"      << 35 << 0 << "";
    QTest::newRow("own counts and steps")       << "Atlantic Foods"     << QStringList{"0.15", "0.01", "-0.05", "0.2"} << "6.5" << QStringList{}                                  << "nsi=0.005:1,wacc=0.25:2" << 15 << 0 << "wacc=0.5,ocfd=0.02";
    // The ocfd axis runs 0, 0.05, 0.1, 0.15, 0.2. Its 0 is refused for each of the three wcm
    // values, hence 3 missing cells out of 5 x 3.
    QTest::newRow("OCFD axis through 0, no shares")   << "Rhein Components"   << QStringList{"0.05", "-0.01", "-0.02", "0.1"} << "10"  << QStringList{"--quantity", "million"}         << "ocfd=0.05,wcm=0.01:1" << 15 << 3 << "osm=0.03";
    // The axis runs from -101 to -95, and -101 and -100 are refused, hence 2 missing out of 7. The
    // tornado step of 2 puts the low end of the wacc bar at -100, so that bar lacks a figure as
    // well.
    QTest::newRow("a WACC axis through -100 %") << "Nordic Paper Mills" << Margins                                  << "-98" << QStringList{}                                  << "wacc=1:3"             << 7  << 2 << "wacc=2";
    // clang-format on
}

// Every cell of the sensitivity table and both ends of every tornado bar are what the one-point
// command gives for their inputs.
void CliSimulateTest::cellsEqualOnePointRuns()
{
    QFETCH(QString, unit);
    QFETCH(QStringList, margins);
    QFETCH(QString, wacc);
    QFETCH(QStringList, extra);
    QFETCH(QString, sensitivity);
    QFETCH(int, cells);
    QFETCH(int, missing);
    QFETCH(QString, tornado);
    Fixture f(Fixture::Data::Demo, 2026);
    // The extra options go to the grid and, through onePoint(), to each single run, because
    // quantity and decimals may affect the printed figures.
    const QStringList point = simulate(f, unit, margins, wacc) + extra;

    const Run grid = test::cli(point + QStringList{"--sensitivity", sensitivity, "--format", "csv"});
    QCOMPARE(grid.code, 0);
    QVERIFY(grid.out.startsWith("wacc,osm,wcm,nsi,ocfd,cva_index,total_value,value_per_share\n"));
    const QList<QMap<QString, QString>> lines = csvLines(grid);
    QCOMPARE(lines.size(), cells);
    int refused = 0;
    for (const auto &line : lines) {
        const QJsonObject one = onePoint(f, unit, line, extra);
        if (one.contains("failed")) {
            // Only where the command refuses the point too: no figure in the line either.
            QVERIFY2(line["total_value"].isEmpty(), qPrintable(one["failed"].toString()));
            ++refused;
            continue;
        }
        QVERIFY(sameFigure(line, one, "cva_index"));
        QVERIFY(sameFigure(line, one, "total_value"));
        QVERIFY(sameFigure(line, one, "value_per_share"));
    }
    // The count guards the loop above: without it, a command that refused every point would pass
    // with all figures empty.
    QCOMPARE(refused, missing);

    // The steps may be left out: --tornado alone.
    const QStringList given = tornado.isEmpty() ? QStringList{"--tornado"} : QStringList{"--tornado", tornado};
    const Run bars = test::cli(point + QStringList{"--format", "csv"} + given);
    QCOMPARE(bars.code, 0);
    QVERIFY(bars.out.startsWith("wacc,osm,wcm,nsi,ocfd,cva_index,total_value,value_per_share,input,side\n"));
    const QList<QMap<QString, QString>> ends = csvLines(bars);
    // Five inputs with two ends each. All five get a bar even if the option names just one of
    // them.
    QCOMPARE(ends.size(), 10);
    // Infinity lets the first bar pass the width check, whatever its width.
    double lastWidth = std::numeric_limits<double>::infinity();
    // The two ends of a bar are neighbouring lines, the low one first, so the loop steps by two.
    for (qsizetype i = 0; i < ends.size(); i += 2) {
        const auto &low = ends[i];
        const auto &high = ends[i + 1];
        QCOMPARE(low["side"], QStringLiteral("low"));
        QCOMPARE(high["side"], QStringLiteral("high"));
        QCOMPARE(low["input"], high["input"]);
        // Only the bar's input moves.
        for (const QString &name : InputFields)
            if (name != low["input"])
                QCOMPARE(low[name].toDouble(), high[name].toDouble());
        // Low and high refer to the input, not to the value: a higher input may well give a lower
        // total.
        QVERIFY(low[low["input"]].toDouble() < high[low["input"]].toDouble());
        for (const auto *end : {&low, &high}) {
            const QJsonObject one = onePoint(f, unit, *end, extra);
            if (one.contains("failed")) {
                QVERIFY((*end)["total_value"].isEmpty());
                continue;
            }
            QVERIFY(sameFigure(*end, one, "total_value"));
            QVERIFY(sameFigure(*end, one, "value_per_share"));
        }
        // A bar with a missing end counts as width 0. That places it after the bars with a width,
        // as for the wacc bar whose low end is -100.
        const double width = low["total_value"].isEmpty() || high["total_value"].isEmpty()
                                 ? 0.0
                                 : std::fabs(high["total_value"].toDouble() - low["total_value"].toDouble());
        // Bars come widest first; equal widths may stand in any order.
        QVERIFY(width <= lastWidth);
        lastWidth = width;
    }
}

// Every standard deviation 0: N equal draws, each the one-point value.
void CliSimulateTest::monteCarloWithoutSpread()
{
    Fixture f(Fixture::Data::Demo, 2026);
    // No --sd is given, which leaves the standard deviations at 0.
    const QStringList point = simulate(f, QStringLiteral("Nordic Paper Mills"), Margins, QStringLiteral("8"));
    const double value = json(test::cli(point + QStringList{"--format", "json"})).value("total_value").toDouble();
    const Run r = test::cli(point + QStringList{"--monte-carlo", "500", "--seed", "5", "--format", "json"});
    QCOMPARE(r.code, 0);
    const QJsonObject o = json(r);
    QCOMPARE(QStringList(o.keys()), (QStringList{"bins", "draws", "mean", "p10", "p50", "p90", "seed",
                                                 "share_index_below_1", "used"}));
    QCOMPARE(o["draws"].toInt(), 500);
    QCOMPARE(o["used"].toInt(), 500);
    QCOMPARE(o["seed"].toInt(), 5);
    // QCOMPARE allows doubles a tiny relative difference, which leaves room for rounding in the
    // mean of 500 equal values.
    for (const char *figure : {"mean", "p10", "p50", "p90"})
        QCOMPARE(o[figure].toDouble(), value);
    QCOMPARE(o["share_index_below_1"].toDouble(), 0.0);
    const QJsonArray bins = o["bins"].toArray();
    // Equal draws have no range to divide, so they must end up in a single bin that starts at the
    // value itself.
    QCOMPARE(bins.size(), 1);
    QCOMPARE(bins[0].toObject()["count"].toInt(), 500);
    QCOMPARE(bins[0].toObject()["from"].toDouble(), value);
}

// With a seed the run repeats exactly; its CSV holds the same figures one per line.
void CliSimulateTest::monteCarloRepeats()
{
    Fixture f(Fixture::Data::Demo, 2026);
    // The seed is 2^64 - 1, the largest one accepted.
    const QStringList args = simulate(f, QStringLiteral("Nordic Paper Mills"), Margins, QStringLiteral("8")) +
                             QStringList{"--monte-carlo", "2000", "--seed", "18446744073709551615", "--sd",
                                         "wacc=1.5,osm=0.02,ocfd=0.01"};
    const Run a = test::cli(args + QStringList{"--format", "json"});
    const Run b = test::cli(args + QStringList{"--format", "json"});
    QCOMPARE(a.code, 0);
    // The complete output is compared, so the figures, the bins and their order must all repeat.
    QCOMPARE(a.out, b.out);
    const QJsonObject o = json(a);
    // A seed this large comes back as a string, since a double holds whole numbers exactly only up
    // to 2^53. The small seed in monteCarloWithoutSpread() is a number.
    QCOMPARE(o["seed"].toString(), QStringLiteral("18446744073709551615"));
    // Strictly rising percentiles show that the deviations took effect; without spread the three
    // would be equal.
    QVERIFY(o["p10"].toDouble() < o["p50"].toDouble() && o["p50"].toDouble() < o["p90"].toDouble());
    const Run csv = test::cli(args + QStringList{"--format", "csv"});
    QCOMPARE(csv.code, 0);
    QStringList lines = csv.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.takeFirst(), QStringLiteral("figure,value"));
    QMap<QString, QString> figures;
    // bins counts the bin lines and is also the index of the matching JSON bin, so both formats
    // must list them in the same order.
    int bins = 0, counted = 0;
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char(','));
        // A bin line has four fields, with the lower bound second and the count last. The other
        // lines are a name and a value.
        if (fields[0] == QLatin1String("bin")) {
            QCOMPARE(fields.size(), 4);
            QCOMPARE(fields[1].toDouble(), o["bins"].toArray()[bins].toObject()["from"].toDouble());
            counted += fields[3].toInt();
            ++bins;
        } else {
            QCOMPARE(fields.size(), 2);
            figures[fields[0]] = fields[1];
        }
    }
    QCOMPARE(bins, o["bins"].toArray().size());
    // The counts must add up to the draws used, which are reported apart from the draws asked for.
    QCOMPARE(counted, o["used"].toInt());
    QCOMPARE(figures["seed"], QStringLiteral("18446744073709551615"));
    for (const char *figure : {"draws", "used", "mean", "p10", "p50", "p90", "share_index_below_1"})
        QCOMPARE(figures[figure].toDouble(), o[figure].toDouble());
    // Without a seed: a new one each run, printed.
    const QStringList unseeded = simulate(f, QStringLiteral("Nordic Paper Mills"), Margins, QStringLiteral("8")) +
                                 QStringList{"--monte-carlo", "10", "--sd", "wacc=1", "--format", "csv"};
    // The seed is among the printed figures, so two runs differ by it even if their few draws gave
    // similar results.
    QVERIFY(test::cli(unseeded).out != test::cli(unseeded).out);
}

void CliSimulateTest::uncertaintyRefusals_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("two at once")       << QStringList{"--tornado", "--monte-carlo", "10"}  << "give one of --sensitivity, --tornado and --monte-carlo";
    QTest::newRow("seed alone")        << QStringList{"--seed", "3"}                       << "--seed is for --monte-carlo";
    QTest::newRow("sd with a tornado") << QStringList{"--tornado", "--sd", "wacc=1"}        << "--sd is for --monte-carlo";
    QTest::newRow("unknown input")     << QStringList{"--sensitivity", "rate=1"}            << "--sensitivity: 'rate' is no input; the names are wacc, osm, wcm, nsi and ocfd";
    QTest::newRow("no step")           << QStringList{"--sensitivity", "wacc"}              << "--sensitivity needs NAME=STEP[:COUNT], such as wacc=1:3,osm=0.01";
    // The comma separates inputs, so this is read as "wacc=0" and a lone "5". The complaint is
    // about the form, not about a step of 0.
    QTest::newRow("comma as point")    << QStringList{"--sensitivity", "wacc=0,5"}          << "--sensitivity needs NAME=STEP[:COUNT], such as wacc=1:3,osm=0.01";
    QTest::newRow("three axes")        << QStringList{"--sensitivity", "wacc=1,osm=0.01,nsi=0.01"} << "--sensitivity needs one or two inputs, such as wacc=1:3,osm=0.01";
    QTest::newRow("same input twice")  << QStringList{"--sensitivity", "osm=0.01,osm=0.02"} << "--sensitivity names osm twice";
    QTest::newRow("count 0")           << QStringList{"--sensitivity", "wacc=1:0"}          << "--sensitivity: the count of wacc must be a whole number from 1 to 50";
    QTest::newRow("negative step")     << QStringList{"--tornado", "ocfd=-0.01"}            << "the step of ocfd must be above 0";
    // A deviation of 0 is allowed, as it just keeps that input fixed, while a step has to be above
    // 0.
    QTest::newRow("negative sd")       << QStringList{"--monte-carlo", "10", "--sd", "wacc=-1"} << "--sd: the standard deviation of wacc must not be below 0";
    QTest::newRow("no draws")          << QStringList{"--monte-carlo", "0"}                 << "--monte-carlo needs a whole number of draws from 1 to 10000000";
    QTest::newRow("seed with a sign")  << QStringList{"--monte-carlo", "10", "--seed", "-1"} << "--seed needs a whole number from 0 to 18446744073709551615";
    // This is 2^64, one more than an unsigned 64-bit number can hold; it must be refused and not
    // wrap round to 0.
    QTest::newRow("seed too large")    << QStringList{"--monte-carlo", "10", "--seed", "18446744073709551616"} << "--seed needs a whole number from 0 to 18446744073709551615";
    // clang-format on
}

// Refused before the run: one line on standard error, exit 1, nothing written.
void CliSimulateTest::uncertaintyRefusals()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    Fixture f(Fixture::Data::Demo, 2026);
    // The options follow a command that is valid by itself, so the refusal can come from nothing
    // else.
    const Run r = test::cli(simulate(f, QStringLiteral("Nordic Paper Mills"), Margins, QStringLiteral("8")) + options);
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QStringLiteral("tarvik-cli simulate: ") + message + QLatin1Char('\n'));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Cash_Flow_Results")).toInt(), 0);
}

// The workbook of a sensitivity run is the grid: the row input down, the column input across,
// each cell the CSV line's total value.
void CliSimulateTest::sensitivityWorkbook()
{
    Fixture f(Fixture::Data::Demo, 2026);
    // The axes are wacc 7, 8, 9 and ocfd 0, 0.1, 0.2. The ocfd of 0 is chosen so that the grid has
    // a column without figures.
    const QStringList args = simulate(f, QStringLiteral("Nordic Paper Mills"), Margins, QStringLiteral("8")) +
                             QStringList{"--sensitivity", "wacc=1:1,ocfd=0.1:1"};
    const QString book = f.path(QStringLiteral("grid.xlsx"));
    const Run w = test::cli(args + QStringList{"--format", "xlsx", "--output", book});
    QCOMPARE(w.code, 0);
    const QList<QMap<QString, QString>> lines = csvLines(test::cli(args + QStringList{"--format", "csv"}));
    QCOMPARE(lines.size(), 9);
    const QJsonObject cells = test::readXlsx(book).value("cells").toObject();
    QCOMPARE(cells["A1"].toObject()["value"].toString(), QStringLiteral("wacc \\ ocfd"));
    // Row 1 and column A hold the axis values, so A2 is the lowest wacc, 8 - 1, and B1 the lowest
    // ocfd, 0.1 - 0.1.
    QCOMPARE(cells["A2"].toObject()["value"].toDouble(), 7.0);
    QCOMPARE(cells["B1"].toObject()["value"].toDouble(), 0.0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // The figures start at B2, and the CSV runs through the column input first. For r = 1
            // and c = 2 the cell is D3 and the CSV line is 1 * 3 + 2 = 5.
            const QString ref = QString(QChar(u'B' + c)) + QString::number(r + 2);
            const QString total = lines[r * 3 + c]["total_value"];
            // A missing figure may be an absent cell or one without a value, but not a 0.
            if (total.isEmpty())
                QVERIFY2(!cells.contains(ref) || cells[ref].toObject()["value"].isNull(), qPrintable(ref));
            else
                QCOMPARE(cells[ref].toObject()["value"].toDouble(), total.toDouble());
        }
}

// Supplies main() for this test program. The class with Q_OBJECT is defined in a source file, so
// its moc output has to be included after it.
QTEST_MAIN(CliSimulateTest)
#include "tst_CliSimulate.moc"
