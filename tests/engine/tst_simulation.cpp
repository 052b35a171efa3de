/*
 * Checks the value simulation: the index made from margins, the yearly series taken from the
 * investments, and the total value and value per share. A FutureRun is filled with investments,
 * working-capital outlays and future investments, then simulateValue() gets an index and a rate in
 * percent. It makes the series itself, so the valuing cases do not call Build_Simulation_Series()
 * first. With too few years left to value, the result is an empty optional and a message; bad
 * data, rates or ranges arrive as EngineError.
 */
#include "engine/ValueAnalysis.h"
#include "support/FutureRun.h"

#include <QTest>

#include <cmath>

using namespace tarvik;
using test::FutureRun;

namespace {

const QString NoFutureData = QStringLiteral("There are no future investment data for the selected Business Unit");

// Copies the figures without their years, so a caller that cares about the range has to check
// lower() and upper() as well.
QList<double> valuesOf(const OffsetArray<double, 1> &a)
{
    return QList<double>(a.values().begin(), a.values().end());
}

} // namespace

class SimulationTest : public QObject
{
    Q_OBJECT
private slots:
    void cvaIndex_data();
    void cvaIndex();
    void seriesOfTheInvestmentsInUse();
    void noYearAfterTheNext_data();
    void noYearAfterTheNext();
    void totalValue_data();
    void totalValue();
    void perShare_data();
    void perShare();
    void shownTotalFollowsTheDecimals_data();
    void shownTotalFollowsTheDecimals();
    void failures_data();
    void failures();
};

void SimulationTest::cvaIndex_data()
{
    QTest::addColumn<double>("osm");
    QTest::addColumn<double>("wcm");
    QTest::addColumn<double>("nsi");
    QTest::addColumn<double>("ocfd");
    QTest::addColumn<double>("expected"); // NaN: no index
    // clang-format off
    QTest::newRow("margins give 1.5")      << 0.20 << -0.02 << -0.03 << 0.10 << 1.5;
    QTest::newRow("negative surplus")      << -0.10 << 0.0  << 0.0   << 0.05 << -2.0;
    // A margin of 0 cannot be divided by; the answer is an empty optional, not an exception.
    QTest::newRow("OCFD margin 0: none")   << 0.20 << -0.02 << -0.03 << 0.0  << qQNaN();
    // clang-format on
}

void SimulationTest::cvaIndex()
{
    QFETCH(double, osm);
    QFETCH(double, wcm);
    QFETCH(double, nsi);
    QFETCH(double, ocfd);
    QFETCH(double, expected);
    const std::optional<double> index = simulationCvaIndex(osm, wcm, nsi, ocfd);
    // NaN is not equal even to itself, so the marker has to be tested with isnan. The index must
    // not be dereferenced in this case.
    if (std::isnan(expected)) {
        QVERIFY(!index);
        return;
    }
    QVERIFY(index);
    QVERIFY(qFuzzyCompare(*index, expected));
}

// Only the investments in use before next year count as existing; their net flows from next
// year on are summed, and the working-capital outlays are copied.
void SimulationTest::seriesOfTheInvestmentsInUse()
{
    FutureRun run(2023, 2029, 2026);
    // The lists start in 2023, so the fifth value belongs to 2027, the first year of the series.
    run.investment(2020, 2023, {-50, 10, 10, 10, 11, 12, 13});
    run.investment(2026, 2023, {0, 0, -30, 5, 6, 7, 8});
    // If this one were counted, its 100 would turn the 17 of 2027 into 117.
    run.investment(2027, 2023, {0, 0, 0, -40, 100, 100, 100}); // comes into use next year
    run.workingCapital(2023, {0, 0, 0, -3, -4, -5, -6});
    QVERIFY(run.calc.Build_Simulation_Series());
    QCOMPARE(run.calc.Future_Existing_Flows.lower(), 2027);
    QCOMPARE(run.calc.Future_Existing_Flows.upper(), 2029);
    // 11 + 6, 12 + 7 and 13 + 8. Flows up to and including 2026 are left out.
    QCOMPARE(valuesOf(run.calc.Future_Existing_Flows), (QList<double>{17, 19, 21}));
    QCOMPARE(valuesOf(run.calc.Future_WC_Outlays), (QList<double>{-4, -5, -6}));
    QVERIFY(run.f.messages.records.isEmpty());
}

void SimulationTest::noYearAfterTheNext_data()
{
    QTest::addColumn<int>("last");
    // Next year alone is not enough: with 2026 as the current year, a run must reach at least
    // 2028, as the valuing cases do.
    QTest::newRow("last year is next year") << 2027;
    QTest::newRow("last year is this year") << 2026;
    QTest::newRow("last year has passed") << 2025;
}

// The check comes before the series are made: the message, and the series of an earlier
// run stay as they were (no range Y0 + 1..Last_Year to make them over).
void SimulationTest::noYearAfterTheNext()
{
    QFETCH(int, last);
    FutureRun run(2020, last, 2026);
    run.investment(2020, 2020, {1});
    // This range differs from any that the run could make, so it serves as a marker: if lower() is
    // still 2030 afterwards, the series was not remade.
    run.calc.Future_Existing_Flows.redim(IndexRange{2030, 2031});
    QVERIFY(!run.calc.Build_Simulation_Series());
    QCOMPARE(run.f.messages.texts(), QStringList{NoFutureData});
    QCOMPARE(run.f.messages.records.first().title, QStringLiteral("Missing information"));
    QCOMPARE(run.f.messages.records.first().icon, Messages::Icon::Information);
    QCOMPARE(run.calc.Future_Existing_Flows.lower(), 2030);

    run.f.messages.clear();
    // simulateValue() stops at the same check and returns an empty result. The messages were
    // cleared before, so the one found here is its own.
    QVERIFY(!simulateValue(run.calc, 1.5, 8));
    QCOMPARE(run.f.messages.texts(), QStringList{NoFutureData});
}

void SimulationTest::totalValue_data()
{
    QTest::addColumn<double>("cvai");
    QTest::addColumn<double>("wacc");
    QTest::addColumn<double>("expected");
    // Existing flows 110, 121 (NPV at 10 %: 200), future investments 55, 60.5 (100),
    // working-capital outlays -11, -12.1 (-20).
    // clang-format off
    QTest::newRow("index 1.5 at 10 %")                         << 1.5 << 10.0 << 1.5 * 200 + 0.5 * 100 - 20;
    QTest::newRow("index 1: future investments add nothing")  << 1.0 << 10.0 << 200.0 - 20;
    // Below 1 the factor index - 1 turns negative, so future investments are subtracted: 100 - 50
    // - 20 = 30.
    QTest::newRow("index below 1 takes value away")           << 0.5 << 10.0 << 0.5 * 200 - 0.5 * 100 - 20;
    QTest::newRow("at 0 % the sums")                          << 2.0 << 0.0  << 2 * 231 + 115.5 - 23.1;
    // clang-format on
}

void SimulationTest::totalValue()
{
    QFETCH(double, cvai);
    QFETCH(double, wacc);
    QFETCH(double, expected);
    FutureRun run(2026, 2028, 2026);
    // This list starts in 2026, one year before the valued years, so its leading 0 does not enter
    // the sum.
    run.investment(2020, 2026, {0, 110, 121});
    run.workingCapital(2027, {-11, -12.1});
    run.future(2027, {55, 60.5});
    run.f.g.Decimals = 3;
    const std::optional<SimulationResult> r = simulateValue(run.calc, cvai, wacc);
    QVERIFY(r);
    QVERIFY2(std::fabs(r->total - expected) < 1e-9, qPrintable(QString::number(r->total, 'g', 17)));
}

void SimulationTest::perShare_data()
{
    QTest::addColumn<qint32>("quantity");
    QTest::addColumn<double>("shares");
    QTest::addColumn<double>("debt");
    QTest::addColumn<double>("expected"); // NaN: no value per share
    // V = 5000 (index 1: existing flows 2500 plus working capital 2500, at 0 %).
    // clang-format off
    QTest::newRow("thousands, 40 % debt, 1000000 shares") << 1000 << 1000000.0 << 40.0 << 4.0;
    QTest::newRow("single units")                         << 1    << 1000.0    << 40.0 << 4.0;
    // Without debt or without shares the value per share stays empty, while the total is still
    // given.
    QTest::newRow("no debt")                              << 1000 << 1000000.0 << 0.0  << qQNaN();
    QTest::newRow("no shares")                            << 1000 << 0.0       << 40.0 << qQNaN();
    // clang-format on
}

void SimulationTest::perShare()
{
    QFETCH(qint32, quantity);
    QFETCH(double, shares);
    QFETCH(double, debt);
    QFETCH(double, expected);
    FutureRun run(2026, 2028, 2026, shares, debt);
    run.investment(2020, 2027, {1000, 1500});
    run.workingCapital(2027, {1250, 1250});
    // At index 1 these are weighted by 0, so the total stays 2500 + 2500.
    run.future(2027, {700, 800});
    run.f.g.Quantity_Divisor = quantity;
    const std::optional<SimulationResult> r = simulateValue(run.calc, 1.0, 0.0);
    QVERIFY(r);
    QCOMPARE(r->total, 5000.0);
    if (std::isnan(expected)) {
        QVERIFY(!r->perShare);
        return;
    }
    QVERIFY(r->perShare);
    QVERIFY(qFuzzyCompare(*r->perShare, expected));
}

void SimulationTest::shownTotalFollowsTheDecimals_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("shown");
    QTest::addColumn<double>("perShare");
    // V = 5000.4567, existing flows 2500, debt 40 %, 1000 shares, single units.
    // clang-format off
    QTest::newRow("0 decimals")    << 0 << 5000.0    << 4.0;
    QTest::newRow("2 decimals")    << 2 << 5000.46   << 4.00046;
    QTest::newRow("general form")  << 7 << 5000.4567 << 4.0004567;
    // clang-format on
}

// The value per share starts from the total as the window shows it.
void SimulationTest::shownTotalFollowsTheDecimals()
{
    QFETCH(int, decimals);
    QFETCH(double, shown);
    QFETCH(double, perShare);
    // Quantity_Divisor is not set here, so the expected figures count on the fixture starting it
    // at 1.
    FutureRun run(2026, 2028, 2026, 1000, 40);
    run.investment(2020, 2027, {1000, 1500});
    run.workingCapital(2027, {1250, 1250.4567});
    run.future(2027, {0, 0});
    run.f.g.Decimals = qint16(decimals);
    const std::optional<SimulationResult> r = simulateValue(run.calc, 1.0, 0.0);
    // Both optionals have to hold a value before the lines below dereference them; && keeps
    // perShare from being read on an empty result.
    QVERIFY(r && r->perShare);
    QVERIFY(qFuzzyCompare(r->shownTotal, shown));
    QVERIFY(qFuzzyCompare(*r->perShare, perShare));
}

void SimulationTest::failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("number");
    // clang-format off
    QTest::newRow("empty debt")                         << "UPDATE Business_Units SET Debt = NULL"   << int(ErrorNumber::InvalidUseOfNull);
    QTest::newRow("empty shares")                       << "UPDATE Business_Units SET Shares = NULL" << int(ErrorNumber::InvalidUseOfNull);
    QTest::newRow("unit gone")                          << "DELETE FROM Business_Units"              << int(ErrorNumber::Database);
    // At -100 % the discount factor 1 + rate is 0; this is reported as InvalidArgument, not as
    // DivisionByZero.
    QTest::newRow("rate of -100 %")                     << "rate"                                    << int(ErrorNumber::InvalidArgument);
    // The future investments then cover 2022..2024 while 2027 and 2028 are valued, so reading them
    // falls outside the array.
    QTest::newRow("future investments of another run")  << "stale"                                   << int(ErrorNumber::IndexOutOfRange);
    // clang-format on
}

// Failures reach the caller as EngineError; nothing is valued from them.
void SimulationTest::failures()
{
    QFETCH(QString, fault);
    QFETCH(int, number);
    FutureRun run(2026, 2028, 2026);
    run.investment(2020, 2027, {1000, 1500});
    double wacc = 10;
    if (fault == QLatin1String("rate"))
        wacc = -100;
    else if (fault == QLatin1String("stale"))
        run.calc.Future_Investments.redim(IndexRange{2022, 2024});
    else
        run.f.exec(fault);
    try {
        // The result is dropped on purpose: an empty optional would not do here, since a normal
        // return of either kind goes on to QFAIL.
        simulateValue(run.calc, 1.5, wacc);
        QFAIL("no failure");
    } catch (const EngineError &e) {
        QCOMPARE(e.number, number);
    }
}

// This main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(SimulationTest)
#include "tst_simulation.moc"
