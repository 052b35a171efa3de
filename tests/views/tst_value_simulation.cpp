/*
 * Drives the value simulation window through its input boxes and its Calculate button, and
 * compares the displayed texts and the recorded messages with worked figures. A test builds a
 * fresh Simulation, which fills a FutureRun with business data and then opens the window on that
 * run's context. Margins are typed and left one after another, which yields the index; the WACC
 * follows, and Calculate turns both into a total and a value per share. Later steps edit, refresh
 * or reformat the window to see which texts survive. Expected texts depend on the process-wide
 * default locale, which is set before the other tests run.
 */
#include "support/FutureRun.h"
#include "support/Screenshot.h"
#include "views/Frm_Value_Simulation.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace tarvik;
using test::FutureRun;

namespace {

// These texts are compared in full with the recorded messages, so a change of wording in the
// window has to be repeated here.
const QString AllFields = QStringLiteral("You must enter values in all 5 fields!");
const QString ShareOrDebt = QStringLiteral("Share or debt data missing for the selected business unit!");
const QString NoFutureData = QStringLiteral("There are no future investment data for the selected Business Unit");

// A run over 2026..2028 (current year 2026) whose future is worth 5000 at index 1 and 0 %:
// existing flows 1000, 1500; working capital 1250, 1250; future investments 700, 800.
struct Simulation
{
    // Debt comes first here, while the run takes shares before debt; swapping either order would
    // compile unnoticed, as both are doubles.
    explicit Simulation(double debt = 40, double shares = 1000000, int last = 2028)
        : run(2026, last, 2026, shares, debt)
    {
        // The two-year series start in 2027 and so need 2028 as well. A shorter run gets a single
        // flow in 2026 and neither working capital nor future investments.
        if (last >= 2028) {
            run.investment(2020, 2027, {1000, 1500});
            run.workingCapital(2027, {1250, 1250});
            run.future(2027, {700, 800});
        } else {
            run.investment(2020, 2026, {1000});
        }
        // Set before the window is built: the captions test expects "KSEK" straight after
        // construction, without a refresh.
        run.f.g.Quantity_Divisor = 1000;
        run.f.g.Quantity_Suffix = Variant(QStringLiteral("K"));
        window = std::make_unique<Frm_Value_Simulation>(run.f.ctx);
    }
    Frm_Value_Simulation &view() { return *window; }
    // Types `text` into `box` and leaves it.
    void type(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        view().marginLeft(box);
    }
    // There is no leave step here: the WACC stays as typed until Calculate rewrites it, as
    // failureReport shows with "8,50" becoming "8.5".
    void typeWacc(const QString &text)
    {
        view().Txt_WACC->clear();
        QTest::keyClicks(view().Txt_WACC, text);
    }
    // The index needs all four margins, so it is the last leave that produces it. That is why the
    // overflow row in cvaIndex_data expects one message and not several.
    void margins(const QString &osm, const QString &wcm, const QString &nsi, const QString &ocfd)
    {
        type(view().Txt_OSM, osm);
        type(view().Txt_WCM, wcm);
        type(view().Txt_NSI, nsi);
        type(view().Txt_OCFD, ocfd);
    }
    // Holds what was recorded since the run was built. Tests compare the whole list, so an
    // additional message fails them just as a missing one does.
    QStringList messages() const { return run.f.messages.texts(); }
    // Must stay declared before the window: members are destroyed in reverse order, so the window
    // goes while the context it was built on still exists.
    FutureRun run;
    std::unique_ptr<Frm_Value_Simulation> window;
};

} // namespace

// Qt Test finds the tests through the private slots and runs them in the order declared. A slot
// ending in _data is not a test itself; it supplies the rows for the slot of the same name without
// that ending.
class ValueSimulationTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void captions();
    void cvaIndex_data();
    void cvaIndex();
    void leavingRewritesTheMargin_data();
    void leavingRewritesTheMargin();
    void calculate_data();
    void calculate();
    void emptyFieldsAreRefused_data();
    void emptyFieldsAreRefused();
    void noFutureDataShowsNoValue();
    void failureReport();
    void unvaluedPoints_data();
    void unvaluedPoints();
    void editedInputsEmptyTheResults_data();
    void editedInputsEmptyTheResults();
    void refreshKeepsTheInputs();
    void numberFormatRecomputation_data();
    void numberFormatRecomputation();
    void decimalCommaLocale();
};

void ValueSimulationTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void ValueSimulationTest::captions()
{
    Simulation s;
    QCOMPARE(s.view().windowTitle(), QStringLiteral("Value Simulation"));
    QCOMPARE(s.view().lbl_Header->text(), QStringLiteral("Simulation of today's value of future cash flow"));
    QCOMPARE(s.view().lbl_Business_Unit->text(), QStringLiteral("Mill"));
    QCOMPARE(s.view().lbl_TOB->text(), QStringLiteral("Total Value of Business today (KSEK):"));
    QCOMPARE(s.view().lblValuePerShare->text(), QStringLiteral("Value per Share (SEK):"));
    // The simulation's own boxes; the tabs beside them start with their steps.
    for (QLineEdit *box : s.view().findChild<QFrame *>(QStringLiteral("Frame1"))->findChildren<QLineEdit *>()) {
        QVERIFY(box->text().isEmpty());
        // The alignment also carries a vertical flag, so the horizontal part is masked out before
        // comparing.
        QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }
    QVERIFY(s.view().Txt_CVAI->isReadOnly() && s.view().Txt_VOB->isReadOnly() && s.view().Txt_VPS->isReadOnly());
    // Calculate starts enabled although nothing is entered; it is leaving a margin without a
    // resulting index that disables it, see leavingRewritesTheMargin.
    QVERIFY(s.view().Cmd_Calculate->isEnabled());
    // A child of the main window: no access key of the main menus.
    QVERIFY(!s.view().Cmd_Calculate->text().contains(QLatin1Char('&')));
}

// The index is the sum of the first three margins divided by the fourth: (0.20 - 0.02 - 0.03) /
// 0.10 = 1.50. Where no index results, the box stays empty and Calculate is disabled.
void ValueSimulationTest::cvaIndex_data()
{
    QTest::addColumn<QStringList>("margins");
    QTest::addColumn<QString>("index");
    QTest::addColumn<bool>("calculate");
    QTest::addColumn<QStringList>("messages");
    // clang-format off
    QTest::newRow("1.50 from the margins")   << QStringList{"0.20", "-0.02", "-0.03", "0.10"} << "1.50"  << true  << QStringList{};
    QTest::newRow("decimal commas")          << QStringList{"0,20", "-0,02", "-0,03", "0,10"} << "1.50"  << true  << QStringList{};
    // A zero divisor gives no index, and silently: no message is expected.
    QTest::newRow("OCFD margin 0")           << QStringList{"0.20", "-0.02", "-0.03", "0"}    << ""      << false << QStringList{};
    // Text is rewritten as 0 on leaving, which makes this the zero divisor again.
    QTest::newRow("OCFD margin as text")     << QStringList{"0.20", "-0.02", "-0.03", "abc"}  << ""      << false << QStringList{};
    // -0.1 / 0.04 = -2.50; a negative index is a valid one and leaves Calculate enabled.
    QTest::newRow("negative index")          << QStringList{"-0.1", "0", "0", "0.04"}         << "-2.50" << true  << QStringList{};
    // Each margin fits a double, but their sum of 2e308 is above the largest one, about 1.8e308.
    // This message has a colon after the number, unlike Calculate's reports.
    QTest::newRow("too large: overflow")     << QStringList{"1e308", "1e308", "0", "1"}       << ""      << false << QStringList{"6: Overflow"};
    // clang-format on
}

void ValueSimulationTest::cvaIndex()
{
    QFETCH(QStringList, margins);
    QFETCH(QString, index);
    QFETCH(bool, calculate);
    QFETCH(QStringList, messages);
    Simulation s;
    s.margins(margins[0], margins[1], margins[2], margins[3]);
    QCOMPARE(s.view().Txt_CVAI->text(), index);
    QCOMPARE(s.view().Cmd_Calculate->isEnabled(), calculate);
    QCOMPARE(s.messages(), messages);
}

void ValueSimulationTest::leavingRewritesTheMargin_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // clang-format off
    QTest::newRow("empty becomes 0")      << ""        << "0";
    QTest::newRow("text becomes 0")       << "abc"     << "0";
    QTest::newRow("comma as the point")   << "0,25"    << "0.25";
    QTest::newRow("trailing zeros go")    << "0.250"   << "0.25";
    QTest::newRow("blanks ignored")       << " - 0.5 " << "-0.5";
    // The first comma turns into the point, giving "1.234.5", and reading ends at the second
    // point. The comma is thus not taken as a thousands separator.
    QTest::newRow("first comma only")     << "1,234.5" << "1.234";
    // clang-format on
}

void ValueSimulationTest::leavingRewritesTheMargin()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    Simulation s;
    s.type(s.view().Txt_OSM, typed);
    QCOMPARE(s.view().Txt_OSM->text(), written);
    // The others are still empty: no index yet.
    QVERIFY(s.view().Txt_CVAI->text().isEmpty());
    QVERIFY(!s.view().Cmd_Calculate->isEnabled());
}

// The 4.00 fits a debt of 40 % taken on the existing flows: 5000 - 0.40 * 2500 = 4000 thousands,
// over 1,000,000 shares. With debt or shares at 0 the total still appears and just the value per
// share is withheld.
void ValueSimulationTest::calculate_data()
{
    QTest::addColumn<double>("debt");
    QTest::addColumn<double>("shares");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("perShare");
    QTest::addColumn<QStringList>("messages");
    // Index 1.00, 0 %: V = 5000 (thousands); existing flows 2500.
    // clang-format off
    QTest::newRow("per share 4.00")  << 40.0 << 1000000.0 << "5,000" << "4.00" << QStringList{};
    QTest::newRow("no debt")         << 0.0  << 1000000.0 << "5,000" << ""     << QStringList{ShareOrDebt};
    QTest::newRow("no shares")       << 40.0 << 0.0       << "5,000" << ""     << QStringList{ShareOrDebt};
    // clang-format on
}

void ValueSimulationTest::calculate()
{
    QFETCH(double, debt);
    QFETCH(double, shares);
    QFETCH(QString, total);
    QFETCH(QString, perShare);
    QFETCH(QStringList, messages);
    Simulation s(debt, shares);
    s.margins("0.1", "0", "0", "0.1");
    QCOMPARE(s.view().Txt_CVAI->text(), QStringLiteral("1.00"));
    s.typeWacc("0");
    QTest::mouseClick(s.view().Cmd_Calculate, Qt::LeftButton);
    QCOMPARE(s.messages(), messages);
    // The first record may be read only if there is one; the row without messages has an empty
    // list.
    if (!messages.isEmpty()) {
        QCOMPARE(s.run.f.messages.records.first().title, QStringLiteral("Data Missing"));
        QCOMPARE(s.run.f.messages.records.first().icon, Messages::Icon::Information);
    }
    QCOMPARE(s.view().Txt_VOB->text(), total);
    QCOMPARE(s.view().Txt_VPS->text(), perShare);
}

void ValueSimulationTest::emptyFieldsAreRefused_data()
{
    QTest::addColumn<QString>("emptied");
    QTest::newRow("WACC") << "Txt_WACC";
    // The rows hold object names for findChild, which returns null for a name that does not match,
    // and the test uses the result unchecked.
    QTest::newRow("a margin, never left") << "Txt_NSI";
}

// An empty WACC is refused before it could be read as 0 %; nothing is computed or rewritten.
void ValueSimulationTest::emptyFieldsAreRefused()
{
    QFETCH(QString, emptied);
    Simulation s;
    s.margins("0.2", "-0.02", "-0.03", "0.1");
    s.typeWacc("8");
    // Cleared without the leave step, which would have turned the empty margin into 0 and hidden
    // the case.
    s.view().findChild<QLineEdit *>(emptied)->clear();
    s.view().Cmd_Calculate_Click();
    QCOMPARE(s.messages(), QStringList{AllFields});
    QCOMPARE(s.run.f.messages.records.first().title, Messages::applicationTitle());
    QCOMPARE(s.run.f.messages.records.first().icon, Messages::Icon::None);
    QVERIFY(s.view().findChild<QLineEdit *>(emptied)->text().isEmpty());
    QVERIFY(s.view().Txt_VOB->text().isEmpty());
    QVERIFY(s.view().Txt_VPS->text().isEmpty());
}

// A unit whose last year is next year: the series' message, and neither result, although
// future investments of an earlier run are still at hand.
void ValueSimulationTest::noFutureDataShowsNoValue()
{
    Simulation s(40, 1000000, 2027);
    // Leftover data for 2027 makes sure that the refusal comes from the run's years and not from
    // an empty array.
    s.run.calc.Future_Investments.redim(IndexRange{2027, 2027});
    s.run.calc.Future_Investments(2027) = 900;
    s.margins("0.2", "-0.02", "-0.03", "0.1");
    s.typeWacc("8");
    QTest::mouseClick(s.view().Cmd_Calculate, Qt::LeftButton);
    QCOMPARE(s.messages(), QStringList{NoFutureData});
    QVERIFY(s.view().Txt_VOB->text().isEmpty());
    QVERIFY(s.view().Txt_VPS->text().isEmpty());
}

// Calculate's error report: number, one blank, description; the rewritten WACC stays.
void ValueSimulationTest::failureReport()
{
    Simulation s;
    // NULL is a different case from the 0 shares in calculate_data: that gives the "Data Missing"
    // information, this an error report. The window already exists, so the NULL is met by a later
    // read.
    s.run.f.exec(QStringLiteral("UPDATE Business_Units SET Shares = NULL"));
    s.margins("0.2", "-0.02", "-0.03", "0.1");
    s.typeWacc("8,50");
    QTest::mouseClick(s.view().Cmd_Calculate, Qt::LeftButton);
    QCOMPARE(s.messages(), QStringList{QStringLiteral("94 Invalid use of Null")});
    QCOMPARE(s.view().Txt_WACC->text(), QStringLiteral("8.5"));
    QVERIFY(s.view().Txt_VOB->text().isEmpty());

}

void ValueSimulationTest::unvaluedPoints_data()
{
    QTest::addColumn<QString>("osm");
    QTest::addColumn<QString>("wacc");
    QTest::addColumn<QString>("message");
    // The sign before 100 is the Unicode minus U+2212, not a hyphen; the comparison fails with the
    // other one.
    const QString tooLow = QStringLiteral("5 The future WACC must be above \u2212100 %");
    // clang-format off
    QTest::newRow("-100 %")                 << "0.2"   << "-100"   << tooLow;
    QTest::newRow("below -100 %")           << "0.2"   << "-150,5" << tooLow;
    // The index itself still fits: about 1e306 / 0.1 = 1e307, so Calculate stays enabled.
    // Multiplied by flows in the thousands it passes the largest double, and the valuation reports
    // it.
    QTest::newRow("value beyond a number")  << "1e306" << "8"      << "6 The value is too large for a number with these inputs";
    // clang-format on
}

// A point that cannot be valued: the report's form with what is wrong, and no number in
// either box; a value shown before goes.
void ValueSimulationTest::unvaluedPoints()
{
    QFETCH(QString, osm);
    QFETCH(QString, wacc);
    QFETCH(QString, message);
    Simulation s;
    s.margins("0.2", "-0.02", "-0.03", "0.1");
    s.typeWacc("8");
    // A valued point comes first, so that the empty boxes checked at the end prove that something
    // was removed.
    s.view().Cmd_Calculate_Click();
    QVERIFY(!s.view().Txt_VOB->text().isEmpty());
    s.type(s.view().Txt_OSM, osm);
    s.view().Txt_WACC->setText(wacc);
    QTest::mouseClick(s.view().Cmd_Calculate, Qt::LeftButton);
    QCOMPARE(s.messages(), QStringList{message});
    QCOMPARE(s.run.f.messages.records.first().icon, Messages::Icon::None);
    QVERIFY(s.view().Txt_VOB->text().isEmpty());
    QVERIFY(s.view().Txt_VPS->text().isEmpty());
}

void ValueSimulationTest::editedInputsEmptyTheResults_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("a margin") << "Txt_WCM";
    QTest::newRow("the WACC") << "Txt_WACC";
}

// An old value never stands beside new inputs; leaving a box without a change keeps them.
void ValueSimulationTest::editedInputsEmptyTheResults()
{
    QFETCH(QString, box);
    Simulation s;
    s.margins("0.1", "0", "0", "0.1");
    s.typeWacc("0");
    s.view().Cmd_Calculate_Click();
    QCOMPARE(s.view().Txt_VOB->text(), QStringLiteral("5,000"));
    s.view().marginLeft(s.view().Txt_OSM);
    QCOMPARE(s.view().Txt_VOB->text(), QStringLiteral("5,000"));
    // One key and no leave step: the edit alone has to empty the results.
    QTest::keyClick(s.view().findChild<QLineEdit *>(box), Qt::Key_5);
    QVERIFY(s.view().Txt_VOB->text().isEmpty());
    QVERIFY(s.view().Txt_VPS->text().isEmpty());
}

// The index depends on nothing but the margins, so it survives with them. The two results also
// rest on the unit's data and are emptied until the next Calculate.
void ValueSimulationTest::refreshKeepsTheInputs()
{
    Simulation s;
    s.margins("0.1", "0", "0", "0.1");
    s.typeWacc("0");
    s.view().Cmd_Calculate_Click();
    QVERIFY(!s.view().Txt_VPS->text().isEmpty());
    s.run.f.g.Current_BU_Name = QStringLiteral("Mill renamed");
    s.view().refresh();
    QCOMPARE(s.view().Txt_OSM->text(), QStringLiteral("0.1"));
    QCOMPARE(s.view().Txt_WACC->text(), QStringLiteral("0"));
    QCOMPARE(s.view().Txt_CVAI->text(), QStringLiteral("1.00"));
    QCOMPARE(s.view().lbl_Business_Unit->text(), QStringLiteral("Mill renamed"));
    QVERIFY(s.view().Txt_VOB->text().isEmpty());
    QVERIFY(s.view().Txt_VPS->text().isEmpty());
}

void ValueSimulationTest::numberFormatRecomputation_data()
{
    QTest::addColumn<QString>("wacc");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("perShare");
    QTest::addColumn<QStringList>("messages");
    // After Calculate at 0 %: 5,000 and 4.00; then the format becomes 2 decimals, "M".
    // clang-format off
    QTest::newRow("recomputed in the new format")    << "0"  << 2028 << "5,000.00" << "4.00" << QStringList{};
    // 2250 / 1.085 + 2750 / 1.085² = 4409.73, each year's existing flow and working capital
    // discounted by one and two years. The value per share is expected to read 4.00 as before,
    // although the total has dropped.
    QTest::newRow("8,5 typed: 8.5 %, not 85 %")      << "8,5" << 2028 << "4,409.73" << "4.00" << QStringList{};
    // Unlike Calculate, the recomputation does not complain about an empty WACC; it just empties
    // both results.
    QTest::newRow("no WACC: emptied")                << ""   << 2028 << ""         << ""     << QStringList{};
    QTest::newRow("no future data any more")         << "0"  << 2027 << ""         << ""     << QStringList{NoFutureData};
    QTest::newRow("rate of -100 %: report, emptied") << "-100" << 2028 << ""       << ""     << QStringList{"5 The future WACC must be above \u2212100 %"};
    // clang-format on
}

void ValueSimulationTest::numberFormatRecomputation()
{
    QFETCH(QString, wacc);
    QFETCH(int, last);
    QFETCH(QString, total);
    QFETCH(QString, perShare);
    QFETCH(QStringList, messages);
    Simulation s;
    s.margins("0.1", "0", "0", "0.1");
    s.typeWacc("0");
    s.view().Cmd_Calculate_Click();
    QCOMPARE(s.view().Txt_VPS->text(), QStringLiteral("4.00"));
    s.view().Txt_WACC->setText(wacc); // as a refresh keeps it, without a typed edit
    s.run.f.g.Decimals = 2;
    s.run.f.g.Quantity_Suffix = Variant(QStringLiteral("M"));
    // Lowering the last year after the first calculation takes the future years away from a window
    // that already shows a value.
    s.run.f.g.Last_Year = last;
    s.view().recomputeForNumberFormat();
    QCOMPARE(s.messages(), messages);
    // The caption follows the new format in every row, including those whose results are emptied.
    QCOMPARE(s.view().lbl_TOB->text(), QStringLiteral("Total Value of Business today (MSEK):"));
    QCOMPARE(s.view().Txt_VOB->text(), total);
    QCOMPARE(s.view().Txt_VPS->text(), perShare);
}

// In a locale with a decimal comma the boxes are written and read back with it.
void ValueSimulationTest::decimalCommaLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Simulation s;
    s.margins("0,2", "-0.02", "-0,03", "0,1");
    QCOMPARE(s.view().Txt_OSM->text(), QStringLiteral("0,2"));
    QCOMPARE(s.view().Txt_WCM->text(), QStringLiteral("-0,02"));
    QCOMPARE(s.view().Txt_CVAI->text(), QStringLiteral("1,50"));
    s.typeWacc("0");
    s.view().Cmd_Calculate_Click();
    // The dot groups thousands in German: this is seven thousand. The figures fit flows less
    // investments plus index times working capital and investments: 2500 - 1500 + 1.5 * (2500 +
    // 1500) = 7000. At index 1 the investments cancel out, which gives the 5000 of the other
    // tests.
    QCOMPARE(s.view().Txt_VOB->text(), QStringLiteral("7.000"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Supplies main with an application object, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(ValueSimulationTest)
#include "tst_value_simulation.moc"
