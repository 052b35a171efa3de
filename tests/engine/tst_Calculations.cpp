/*
 * Drives the calculation engine through small SQLite databases and checks both the arrays it
 * leaves in memory and the rows it writes. Most tests build a unit with investments, outlays, CPI
 * and cash flow rows through the fixture, choose that unit, then call Calculate_All or a few
 * engine steps in their fixed order. Choosing the unit has to come before the run, because the
 * engine works on the unit held in the shared context. Later tests repeat runs with the same or a
 * new engine object, move the pinned clock, swap the data file or feed bad input, and compare
 * snapshots of the four result tables.
 */
#include "engine/Calculations.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "store/StateQueries.h"
#include "support/ChosenUnit.h"
#include "support/Compare.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cmath>

using namespace tarvik;
using tarvik::test::Fixture;
using tarvik::test::near;
using tarvik::test::openHandlesOn;

namespace {

// Both arguments stand twice in the expansion, once in the check and once in the message, so pass
// expressions without side effects. 17 significant digits are enough to tell any two different
// doubles apart. QVERIFY2 returns from the enclosing function on failure, so the macro belongs
// directly in a test function returning void.
#define COMPARE_NEAR(actual, expected)                                                                                 \
    QVERIFY2(near((actual), (expected)), qPrintable(QStringLiteral("%1 is %2, expected %3")                            \
                                                        .arg(QStringLiteral(#actual))                                  \
                                                        .arg((actual), 0, 'g', 17)                                     \
                                                        .arg((expected), 0, 'g', 17)))

// CPI rows are keyed by currency, not by unit, so two units in the same currency share one series.
// A test that needs a unit without CPI therefore has to give it a currency of its own.
int currencyOf(Fixture &f, int unit)
{
    return f.scalar(QStringLiteral("SELECT Currency_ID FROM Business_Units WHERE ID = ?"), {unit}).toInt();
}

// CPI of the unit's currency: `value` for every year from..to, then the listed exceptions.
void setCpi(Fixture &f, int unit, int from, int to, double value, const QMap<int, double> &exceptions = {})
{
    // Looked up once, since the year loop writes to a single currency.
    const int currency = currencyOf(f, unit);
    // OR REPLACE allows a second call to overwrite single years of an earlier series, as the
    // refused-row test does when it sets 1998 to 0 after the example has filled 1990 to 2030.
    for (int y = from; y <= to; ++y)
        f.exec(QStringLiteral("INSERT OR REPLACE INTO CPI (Currency_id, Year, CPI) VALUES (?, ?, ?)"),
               {currency, y, exceptions.value(y, value)});
}

// The amounts are QVariant so that a test can pass an empty one and store NULL, which is a
// different input from 0.
void setCashFlow(Fixture &f, int unit, int year, const QVariant &sales, const QVariant &costs, const QVariant &wc,
                 const QVariant &nsi)
{
    // Replacing keeps one row per unit and year when a test sets the same year twice.
    f.exec(QStringLiteral("INSERT OR REPLACE INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, N_S_I) "
                          "VALUES (?, ?, ?, ?, ?, ?)"),
           {unit, year, sales, costs, wc, nsi});
}

// The one-investment unit of the demand example: outlay 1000 in December 1995, in use from
// January 1996 to 1998, IWACC 10 %, constant CPI.
int demandExample(Fixture &f)
{
    // The cash flow rows start in 1995, one year before the machine is in use. Sales, costs and
    // N_S_I give 1000 - 600 - 10 = 390 a year, and the working capital stays at 100 so that it
    // adds no movement between the years.
    const int unit = f.addUnit(QStringLiteral("Example"));
    const int inv = f.addInvestment(unit, QStringLiteral("Machine"), 2, 10.0, 1996, 1, 1998, 12);
    f.addOutlay(inv, 1000.0, 1995, 12);
    setCpi(f, unit, 1990, 2030, 100.0);
    for (int y = 1995; y <= 1998; ++y)
        setCashFlow(f, unit, y, 1000.0, 600.0, 100.0, 10.0);
    return unit;
}

// Ordering by rowid instead of by year makes a snapshot sensitive to the order in which the rows
// were inserted, not just to their contents.
const QString ResultsQuery = QStringLiteral(
    "SELECT Year, BU_id, Sales, Real_Sales, Costs, OS, WC, WCM, NSI, OCF, OCFD, CVA, CVAI, SI, CF, NPV_CFD, NPV_CF, "
    "InPeriod FROM Cash_Flow_Results ORDER BY rowid");
// Again in insertion order, so a run that wrote the same investments in another sequence would
// compare as different.
const QString LedgerQuery =
    QStringLiteral("SELECT Investment_ID, YI, Inom, IReal, OCFD, Quantity FROM SI_Ledger ORDER BY rowid");
// Several rows share a year here, one per investment; rowid keeps their sequence within the year
// visible.
const QString GraphsQuery =
    QStringLiteral("SELECT Year, Category_ID, OCFD, SI, InPeriod FROM SI_Graphs ORDER BY rowid");
// No ordering is needed: the header tests expect exactly one row, also after repeated runs.
const QString HeaderQuery =
    QStringLiteral("SELECT Business_Unit, Currency, Currency_Abbreviation, Period FROM Report_Header");

// Snapshot of what a run has stored. The defaulted comparison goes through the four lists in turn,
// so two snapshots are equal only if each table has the same rows in the same order.
struct Tables
{
    QStringList results, ledger, graphs, header;
    bool operator==(const Tables &) const = default;
};

// Reads the tables as they are now. Take the snapshot before another run, because a later run of
// any engine object on the same fixture rewrites the same tables.
Tables tablesOf(Fixture &f)
{
    return {f.rows(ResultsQuery), f.rows(LedgerQuery), f.rows(GraphsQuery), f.rows(HeaderQuery)};
}

// A unit with investments in every kind of category SI_Graphs can hold: four in 1 and two in 2
// (sums whose order of addition shows), one in 4 in use only from 1999 (an OCFD of 0 before),
// a working capital one in 7, none in 6, and 0, 8 and 2.5 outside 1..7 (a NULL category fails
// the run). The CPI is so large that an outlay of 1e10 gives an OCFD beyond the range of a
// double: +inf in 5, +inf and -inf in 3 (a sum that SQL gives as NULL). Clock year 2000.
int categoryUnit(Fixture &f)
{
    // Investments refer to this table, so the two extra categories must exist before the
    // investments that use them are added.
    f.exec(QStringLiteral("INSERT INTO Category (ID, Category) VALUES (0, 'None'), (8, 'Other')"));
    const int unit = f.addUnit(QStringLiteral("Categories"));
    f.addOutlay(f.addInvestment(unit, QStringLiteral("Huge"), 3, 10.0, 1996, 1, 2002, 12), 1e10, 1995, 6);
    f.addOutlay(f.addInvestment(unit, QStringLiteral("Refund"), 3, 10.0, 1996, 1, 2002, 12), -1e10, 1995, 6);
    f.addOutlay(f.addInvestment(unit, QStringLiteral("Plant"), 5, 10.0, 1998, 1, 2002, 12), 1e10, 1997, 6);
    // Local shorthand for one investment with a single outlay; rate, months and end of use are the
    // same for each and stand in the loop below.
    struct Item
    {
        int category;
        double amount;
        int inUse, outlayYear;
    };
    // The list mixes the categories on purpose: the four amounts of category 1 (1000, 7.25, 0.37
    // and 12345.6) are not neighbours and differ widely in size, so adding them in another
    // sequence can change the last digits of the sum.
    for (const Item &item :
         {Item{1, 1000.0, 1996, 1995}, Item{2, 330.0, 1997, 1996}, Item{1, 7.25, 1996, 1994},
          Item{0, 500.0, 1996, 1995}, Item{8, 800.0, 1997, 1996}, Item{4, 250.0, 1999, 1998}, Item{2, 61.0, 1998, 1996},
          Item{7, 120.0, 1997, 1996}, Item{1, 0.37, 1997, 1996}, Item{1, 12345.6, 1998, 1997}})
        f.addOutlay(f.addInvestment(unit, QStringLiteral("Item"), item.category, 9.5, item.inUse, 4, 2002, 12),
                    item.amount, item.outlayYear, 3);
    f.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // Added with the valid category 1 first and changed afterwards, because the helper takes whole
    // categories.
    const int odd = f.addInvestment(unit, QStringLiteral("Odd"), 1, 9.5, 1997, 1, 2002, 12);
    f.exec(QStringLiteral("UPDATE Investment SET Category_ID = 2.5 WHERE ID = ?"), {odd});
    f.addOutlay(odd, 90.0, 1996, 3);
    // Back on, so that the rest of the test runs with the constraint checked.
    f.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    const int currency = currencyOf(f, unit);
    // Rises by the same step each year: 1.0 in 1990, 1.37 in 2000, 2.48 in 2030. With a different
    // CPI each year, an amount converted with the wrong year's value shows up.
    for (int y = 1990; y <= 2030; ++y)
        f.exec(QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (?, ?, ?)"),
               {currency, y, 1.0 + 0.037 * (y - 1990)});
    // Covers 1994, the earliest outlay year, up to 2002, the last year in use, so the run finds
    // figures for each year it handles.
    for (int y = 1994; y <= 2002; ++y)
        setCashFlow(f, unit, y, 5000.0 + 10 * y, 3000.0, 400.0, 20.0);
    return unit;
}

// The steps of a run up to the demand, for tests that look at the arrays in between.
void loadThroughOutlays(Calculations &c)
{
    // A full run sets this rate itself; with the steps called one by one the helper does it, so
    // that amounts are taken one to one.
    c.context().g.Exchange_Rate = 1.0;
    // The order matters: the year range and the investment count come first, the arrays are sized
    // next, and only then are CPI, investments and outlays loaded into them. The helper stops
    // before Compound_Outlays because the outlay test looks at the flows both before and after
    // that step.
    c.Find_Investment_Years();
    c.Size_Engine_Arrays();
    c.Load_CPI_Series();
    c.Load_Investments();
    c.Load_Outlays();
}

} // namespace

// QtTest finds the tests through the meta-object, so each must be a private slot. A slot ending in
// _data is not a test itself: it fills the table from which the slot without the suffix is run
// once per row.
class CalculationsTest : public QObject
{
    Q_OBJECT

private slots:
    // Shares its name with the helper above, which member functions therefore have to call as
    // ::demandExample.
    void demandExample();
    void demandRule_data();
    void demandRule();
    void sameIwaccGivesUnitRate();
    void yearRange();
    void investmentTableOrder();
    void outlayCompounding_data();
    void outlayCompounding();
    void workingCapitalRelease();
    void futureInvestments();
    void workingCapitalMovement_data();
    void workingCapitalMovement();
    void npvCashFlowGap();
    void ledger();
    void realSalesAndGraphs();
    void categorizedOcfdAsSql_data();
    void categorizedOcfdAsSql();
    void categorizedOcfdWithoutRun();
    void reportHeader();
    void secondRunIsIdentical();
    void missingCashFlowRowsAreAdded();
    void badInput_data();
    void badInput();
    void yearsMissingCurrentOrPreviousYear_data();
    void yearsMissingCurrentOrPreviousYear();
    void checkCashFlowYears();
    void runsFollowTheConnection();
    void unitAfterUnit();
    void idsBeyondSixteenBits_data();
    void idsBeyondSixteenBits();
    void refusedRowReportedBeforeLaterFailure();
};

void CalculationsTest::demandExample()
{
    // The second argument pins the engine's clock. 1998 is the last year of the example, so both
    // this year and the year before lie within its range.
    Fixture f(Fixture::Data::Empty, 1998);
    QVERIFY(f.ok());
    // Without the leading :: the name would find this slot, which takes no arguments.
    const int unit = ::demandExample(f);
    test::chooseUnit(f, unit);
    // What a benchmark run left behind: a single-unit run starts from 1.0 again.
    f.g.Exchange_Rate = 0.125;
    Calculations c(f.ctx);
    QVERIFY(c.Calculate_All());
    QCOMPARE(f.messages.texts(), QStringList());
    QCOMPARE(f.g.Recalc_Needed, false);
    QCOMPARE(f.g.Exchange_Rate, 1.0);
    QCOMPARE(f.g.Start_Year, qint16(1995));

    // The trials are the levels 0 and 1000, then the secant's zero. With the level in use
    // 1996-1998 the NPV of the net flows (1995 discounted one year too) is
    // (level * a - 1000) / 1.1, a the three-year annuity factor at 10%: the zero is the annuity
    // that pays back the 1000.
    const double a = (1.0 - std::pow(1.1, -3)) / 0.1;
    // With a = 2.48685 the two starting trials give (0 - 1000) / 1.1 = -909.09 and (2486.85 -
    // 1000) / 1.1 = 1351.68. The NPV is linear in the level while the CPI is constant, so a single
    // secant step lands on the zero at 1000 / a = 402.11.
    const auto npvAt = [a](double level) { return (level * a - 1000.0) / 1.1; };
    const double level = 1000.0 / a;
    // First index the investment, second 1 for the level and 2 for its NPV, third the number of
    // the trial.
    COMPARE_NEAR(c.Demand_Trials(1, 2, 1), npvAt(0.0));
    COMPARE_NEAR(c.Demand_Trials(1, 1, 2), 1000.0);
    COMPARE_NEAR(c.Demand_Trials(1, 2, 2), npvAt(1000.0));
    COMPARE_NEAR(c.Demand_Trials(1, 1, 3), level);
    // The secant reaches zero only up to rounding, hence an absolute bound instead of a comparison
    // with 0.
    QVERIFY(std::fabs(c.Demand_Trials(1, 2, 3)) < 1e-9);
    // QCOMPARE compares doubles with a relative tolerance, which shrinks to nothing against 0.0,
    // so this asks for an exact zero in the year before use.
    QCOMPARE(c.Investment_Flows(FlowKind::Demand, 1, 1995), 0.0);
    for (int y = 1996; y <= 1998; ++y) {
        COMPARE_NEAR(c.Investment_Flows(FlowKind::Demand, 1, y), level);
        COMPARE_NEAR(c.Investment_Flows(FlowKind::Net, 1, y), level);
        // The row after the last investment holds the totals; with one investment it repeats row
        // 1.
        COMPARE_NEAR(c.Investment_Flows(FlowKind::Demand, 2, y), level); // the totals row
    }
    // The outlay falls in December, so no months of interest are added and the full 1000 appears,
    // as a negative flow.
    COMPARE_NEAR(c.Investment_Flows(FlowKind::Net, 2, 1995), -1000.0);
    // One investment: the unit's rate is its own.
    COMPARE_NEAR(c.Unit_Rate, 0.1);
    // NPV_Demand_Series starts with the undiscounted total net flow and ends at zero.
    COMPARE_NEAR(c.NPV_Demand_Series(1995), -1000.0);
    // -1000 + 402.11 / 1.1 = -634.44. The series takes 1995 undiscounted, while the trial NPVs
    // above discount that year once, so the two differ by a factor of 1.1 although both end at
    // zero.
    COMPARE_NEAR(c.NPV_Demand_Series(1996), -1000.0 + level / 1.1);
    QVERIFY(std::fabs(c.NPV_Demand_Series(1998)) < 1e-9);

    // The stored rows follow the cash flow table.
    const QStringList rows =
        f.rows(QStringLiteral("SELECT Year, OCFD, SI, CF, OCF, CVA FROM Cash_Flow_Results ORDER BY Year"));
    // One row for each year from the first outlay to the last year in use, 1995 to 1998.
    QCOMPARE(rows.size(), 4);
    // Before the machine is in use the demand is 0 and the outlay alone shows in the next two
    // columns, although the example also has a cash flow row for 1995.
    QVERIFY(rows.at(0).startsWith(QLatin1String("1995|0|-1000|-1000|")));
    COMPARE_NEAR(f.scalar(QStringLiteral("SELECT OCFD FROM Cash_Flow_Results WHERE Year = 1997")).toDouble(), level);
    // 1000 - 600 - 10 = 390 with no movement in working capital, less the demand of 402.11, gives
    // -12.11.
    COMPARE_NEAR(f.scalar(QStringLiteral("SELECT CVA FROM Cash_Flow_Results WHERE Year = 1997")).toDouble(),
                 390.0 - level);
}

// The factors follow from two rules. The first year counts the months in use, the starting month
// included: July gives 6 / 12 and December 1 / 12. Each later year multiplies the larger of the
// level and the previous year's demand by that year's change in CPI.
void CalculationsTest::demandRule_data()
{
    QTest::addColumn<int>("inUseMonth");
    QTest::addColumn<QList<double>>("cpi");     // 1996, 1997, 1998
    QTest::addColumn<QList<double>>("factors"); // demand / level in 1996, 1997, 1998
    // 1997 starts from the full level, since half a level is less: 1 * 105 / 100 = 1.05. 1998
    // starts from the 1.05 already reached: 1.05 * 110.25 / 105 = 1.1025.
    QTest::newRow("July start, rising prices")
        << 7 << QList<double>{100, 105, 110.25} << QList<double>{0.5, 1.05, 1.1025};
    QTest::newRow("December start") << 12 << QList<double>{100, 100, 100} << QList<double>{1.0 / 12, 1, 1};
    // 1997 gives 1 * 90 / 100 = 0.9. In 1998 the level 1 is larger than 0.9 and the CPI stands
    // still, so the demand is back at 1.
    QTest::newRow("falling prices carry the level") << 1 << QList<double>{100, 90, 90} << QList<double>{1, 0.9, 1};
}

// Runs the steps only as far as the demand, so neither cash flow rows nor result tables are
// involved. Three years in use and one December outlay keep the expected factors easy to work out
// by hand.
void CalculationsTest::demandRule()
{
    QFETCH(int, inUseMonth);
    QFETCH(QList<double>, cpi);
    QFETCH(QList<double>, factors);
    Fixture f(Fixture::Data::Empty, 1998);
    const int unit = f.addUnit(QStringLiteral("Rule"));
    const int inv = f.addInvestment(unit, QStringLiteral("A"), 2, 10.0, 1996, inUseMonth, 1998, 12);
    f.addOutlay(inv, 1000.0, 1995, 12);
    // 1995 keeps 100, the same as 1996 in each row of the data, so the first year in use has no
    // price change mixed into its month factor.
    setCpi(f, unit, 1995, 1998, 100.0, {{1996, cpi[0]}, {1997, cpi[1]}, {1998, cpi[2]}});
    test::chooseUnit(f, unit);
    Calculations c(f.ctx);
    loadThroughOutlays(c);
    // Loaded outlays become signed flows here, working capital is released next, and the solver
    // then needs both to be in place.
    c.Compound_Outlays();
    c.Release_Working_Capital();
    c.Solve_Investment_Demand();
    const double level = c.Demand_Trials(1, 1, 3);
    // Guards the loop below: with a level of 0 the products would be 0 whatever the factors are.
    QVERIFY(level > 0);
    for (int k = 0; k < 3; ++k)
        COMPARE_NEAR(c.Investment_Flows(FlowKind::Demand, 1, 1996 + k), level * factors[k]);
    QVERIFY(std::fabs(c.Demand_Trials(1, 2, 3)) < 1e-9);
}

// Two investments that differ in lifetime, outlays and starting month but share 12 % must still
// give a unit rate of 12 %. The uneven CPI makes the demand of the years differ, so the result
// does not rest on flat prices.
void CalculationsTest::sameIwaccGivesUnitRate()
{
    Fixture f(Fixture::Data::Empty, 2001);
    const int unit = f.addUnit(QStringLiteral("Two"));
    const int a = f.addInvestment(unit, QStringLiteral("A"), 2, 12.0, 1996, 4, 2002, 12);
    const int b = f.addInvestment(unit, QStringLiteral("B"), 3, 12.0, 1998, 1, 2004, 12);
    f.addOutlay(a, 800.0, 1995, 3);
    f.addOutlay(a, 200.0, 1996, 2);
    f.addOutlay(b, 500.0, 1997, 9);
    setCpi(f, unit, 1990, 2010, 100.0, {{1998, 103}, {1999, 104}, {2000, 108}});
    test::chooseUnit(f, unit);
    Calculations c(f.ctx);
    QVERIFY(c.Calculate_All());
    // Reached from the combined flows of both investments; the fixture holds no figure for the
    // unit as a whole.
    COMPARE_NEAR(c.Unit_Rate, 0.12);
    // No cash flow rows at all: an empty row for every year in use, and the run goes on.
    QCOMPARE(
        f.scalar(QStringLiteral("SELECT count(*) FROM Cash_Flow_Data WHERE BU_id = ? AND Sales = 0"), {unit}).toInt(),
        2004 - 1996 + 1);
    // Filling in the missing rows is not reported as a problem.
    QCOMPARE(f.messages.texts(), QStringList());
}

// Calls a single step and looks at the range it leaves in the shared state. The range begins at
// the first outlay, two years before the first use.
void CalculationsTest::yearRange()
{
    Fixture f;
    const int unit = f.addUnit(QStringLiteral("Range"));
    const int a = f.addInvestment(unit, QStringLiteral("A"), 2, 10.0, 1996, 1, 2000, 12);
    f.addOutlay(a, 100.0, 1994, 5);
    // Without outlays: neither counted nor widening the range.
    f.addInvestment(unit, QStringLiteral("No outlays"), 2, 10.0, 1990, 1, 2010, 12);
    // The step reads the chosen unit from the context, so this comes after the investments are in
    // place and before the engine runs.
    test::chooseUnit(f, unit);
    Calculations c(f.ctx);
    c.Find_Investment_Years();
    // The expected values carry the exact types of the state's fields, qint16 or Variant, because
    // QCOMPARE takes two values of the same type.
    QCOMPARE(f.g.Investment_Count, qint16(1));
    QCOMPARE(f.g.Start_Year, qint16(1994));
    QCOMPARE(f.g.First_Year, Variant(1996));
    QCOMPARE(f.g.First_Outlay_Year, Variant(1994));
    QCOMPARE(f.g.Last_Year, Variant(2000));
}

// Row numbers of the investment table are what later steps and tests use as the investment index,
// so their order has to be fixed: by ID, not by insertion.
void CalculationsTest::investmentTableOrder()
{
    Fixture f;
    const int unit = f.addUnit(QStringLiteral("Order"));
    setCpi(f, unit, 1990, 2030, 100.0);
    // Written in plain SQL because the test has to choose the IDs itself; 7 goes in before 3.
    f.exec(QStringLiteral("INSERT INTO Investment (ID, BU_ID, Name, Category_ID, IWACC, In_Use_Year, In_Use_Month, "
                          "Of_Use_Year, Of_Use_Month) VALUES (7, ?, 'Seven', 4, 12.5, 1999, 3, 2005, 6)"),
           {unit});
    f.exec(QStringLiteral("INSERT INTO Investment (ID, BU_ID, Name, Category_ID, IWACC, In_Use_Year, In_Use_Month, "
                          "Of_Use_Year, Of_Use_Month) VALUES (3, ?, 'Three', 2, 10, 1997, 1, 2004, 12)"),
           {unit});
    // The outlay years are out of order, so the earliest one, 1996, is neither the first nor the
    // last row stored.
    f.addOutlay(7, 10.0, 1998, 1);
    f.addOutlay(7, 10.0, 1996, 1);
    f.addOutlay(7, 10.0, 1997, 1);
    f.addOutlay(3, 10.0, 1996, 6);
    test::chooseUnit(f, unit);
    Calculations c(f.ctx);
    c.Find_Investment_Years();
    c.Size_Engine_Arrays();
    c.Load_CPI_Series();
    c.Load_Investments();
    QCOMPARE(f.messages.texts(), QStringList());
    // Columns in order: ID, category, IWACC as a fraction (12.5 becomes 0.125), first outlay year,
    // year and month of the start of use, year and month of its end.
    const QList<double> expected[] = {{3, 2, 0.10, 1996, 1997, 1, 2004, 12}, {7, 4, 0.125, 1996, 1999, 3, 2005, 6}};
    for (int i = 1; i <= 2; ++i)
        for (int k = 1; k <= 8; ++k)
            COMPARE_NEAR(c.Investment_Table(i, k), expected[i - 1][k - 1]);
}

// An outlay earns simple interest for the months left in its year: April at 12 % has 8 left, so
// 1000 * (1 + 0.12 * 8 / 12) = 1080. Loading stores that divided by 1.12, positive; compounding
// multiplies by 1.12 and turns the sign, which gives -1080. The nominal amount stays 1000
// throughout.
void CalculationsTest::outlayCompounding_data()
{
    QTest::addColumn<double>("wacc");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<QList<double>>("amounts"); // outlays of 1996, paired with the months
    QTest::addColumn<QList<int>>("months");
    QTest::addColumn<double>("loaded");     // the flow after Load_Outlays
    QTest::addColumn<double>("compounded"); // the flow after Compound_Outlays
    QTest::addColumn<double>("nominal");
    QTest::newRow("April at 12 %") << 12.0 << 1 << QList<double>{1000} << QList<int>{4} << 1000 * 1.08 / 1.12 << -1080.0
                                   << 1000.0;
    QTest::newRow("December carries nothing")
        << 12.0 << 1 << QList<double>{1000} << QList<int>{12} << 1000 / 1.12 << -1000.0 << 1000.0;
    QTest::newRow("January carries eleven months")
        << 12.0 << 1 << QList<double>{1000} << QList<int>{1} << 1000 * 1.11 / 1.12 << -1110.0 << 1000.0;
    // Each outlay gets the interest of its own month before the two are added: 1090 + 515 = 1605.
    QTest::newRow("two outlays of one year add up")
        << 12.0 << 1 << QList<double>{1000, 500} << QList<int>{3, 9} << (1000 * 1.09 + 500 * 1.03) / 1.12
        << -(1000 * 1.09 + 500 * 1.03) << 1500.0;
    // The divisor applies to the flow and to the nominal amount alike: 2500 / 1000 = 2.5.
    QTest::newRow("thousands") << 12.0 << 1000 << QList<double>{2500} << QList<int>{12} << 2.5 / 1.12 << -2.5 << 2.5;
}

// Looks at the same array element before and after Compound_Outlays, since a slip in the first
// step could be hidden by an opposite one in the second.
void CalculationsTest::outlayCompounding()
{
    QFETCH(double, wacc);
    QFETCH(int, divisor);
    QFETCH(QList<double>, amounts);
    QFETCH(QList<int>, months);
    QFETCH(double, loaded);
    QFETCH(double, compounded);
    QFETCH(double, nominal);
    Fixture f;
    const int unit = f.addUnit(QStringLiteral("Outlays"));
    const int inv = f.addInvestment(unit, QStringLiteral("A"), 2, wacc, 1997, 1, 2000, 12);
    // Amount k belongs to month k, so both lists in a data row must have the same length.
    for (int k = 0; k < amounts.size(); ++k)
        f.addOutlay(inv, amounts[k], 1996, months[k]);
    setCpi(f, unit, 1990, 2030, 100.0);
    test::chooseUnit(f, unit);
    // Set after the unit is chosen and before anything is loaded, because the outlays are divided
    // while they are read.
    f.g.Quantity_Divisor = divisor;
    f.g.Exchange_Rate = 1.0;
    Calculations c(f.ctx);
    loadThroughOutlays(c);
    COMPARE_NEAR(c.Investment_Flows(FlowKind::Outlay, 1, 1996), loaded);
    COMPARE_NEAR(c.Nominal_Outlays(1, 1996), nominal);
    c.Compound_Outlays();
    COMPARE_NEAR(c.Investment_Flows(FlowKind::Outlay, 1, 1996), compounded);
    // Category 2 is not the working capital category, so its outlays must not reach this series.
    QCOMPARE(c.WC_Outlay_Series(1996), 0.0);
}

// Working capital comes back at the end of its use, in the prices of that year: 500 * 110 / 100 =
// 550 in 2000, as a positive flow.
void CalculationsTest::workingCapitalRelease()
{
    Fixture f(Fixture::Data::Empty, 2000);
    const int unit = f.addUnit(QStringLiteral("WC"));
    const int inv = f.addInvestment(unit, QStringLiteral("Stock"), WorkingCapitalCategory, 10.0, 1997, 1, 2000, 12);
    f.addOutlay(inv, 500.0, 1996, 12);
    setCpi(f, unit, 1990, 2030, 100.0, {{2000, 110.0}});
    // The working capital in these rows is 0, so a movement in 1997 can come only from the
    // investment.
    for (int y = 1997; y <= 2000; ++y)
        setCashFlow(f, unit, y, 1000.0, 800.0, 0.0, 0.0);
    test::chooseUnit(f, unit);
    Calculations c(f.ctx);
    QVERIFY(c.Calculate_All());
    // A December outlay carries no interest and keeps its amount.
    COMPARE_NEAR(c.Investment_Flows(FlowKind::Outlay, 1, 1996), -500.0);
    COMPARE_NEAR(c.Investment_Flows(FlowKind::Outlay, 1, 2000), 550.0);
    COMPARE_NEAR(c.Nominal_Outlays(1, 1996), 500.0);
    // The nominal release is the original 500 with the sign turned, without the price change that
    // the flow includes.
    COMPARE_NEAR(c.Nominal_Outlays(1, 2000), -500.0);
    // This series holds the outlay but not the release, as the zero for 2000 below shows.
    COMPARE_NEAR(c.WC_Outlay_Series(1996), -500.0);
    QCOMPARE(c.WC_Outlay_Series(2000), 0.0);
    // The ledger leaves the release out: Inom 500, not 0.
    COMPARE_NEAR(f.scalar(QStringLiteral("SELECT Inom FROM SI_Ledger")).toDouble(), 500.0);
    // The total over the ledger rows leaves the release out as well.
    COMPARE_NEAR(c.Ledger_Totals(1, 1), 500.0);
    // WCM of 1997: no level in 1996, the working-capital investment stands in for it.
    COMPARE_NEAR(c.cashFlowValue(1997, CashFlowColumn::WCM), 500.0);
}

// With the clock at 2000 the series covers the years after the current one up to the last year in
// use, 2001 to 2005. The outlay of 1998 lies in the past and has no place in it.
void CalculationsTest::futureInvestments()
{
    Fixture f(Fixture::Data::Empty, 2000);
    const int unit = f.addUnit(QStringLiteral("Future"));
    const int a = f.addInvestment(unit, QStringLiteral("A"), 2, 10.0, 1999, 1, 2005, 12);
    f.addOutlay(a, 100.0, 1998, 12);
    f.addOutlay(a, 40.0, 2002, 12);
    const int w = f.addInvestment(unit, QStringLiteral("Stock"), WorkingCapitalCategory, 10.0, 2001, 1, 2004, 12);
    // December again, as for the other outlays, so the amounts appear without interest.
    f.addOutlay(w, 30.0, 2001, 12);
    setCpi(f, unit, 1990, 2030, 100.0);
    test::chooseUnit(f, unit);
    Calculations c(f.ctx);
    loadThroughOutlays(c);
    c.Compound_Outlays();
    c.Release_Working_Capital();
    QCOMPARE(c.Future_Investments.range().lower, 2001);
    QCOMPARE(c.Future_Investments.range().upper, 2005);
    // Amounts are positive here, unlike the outlay flows they come from.
    COMPARE_NEAR(c.Future_Investments(2001), 30.0);
    COMPARE_NEAR(c.Future_Investments(2002), 40.0);
    // The release comes later and is not in it.
    QCOMPARE(c.Future_Investments(2004), 0.0);
    // The release itself did take place: row 2 is the stock investment, and at a constant CPI its
    // 30 comes back unchanged in 2004.
    COMPARE_NEAR(c.Investment_Flows(FlowKind::Outlay, 2, 2004), 30.0);

    // Last_Year = current year + 1: the series keeps what it held.
    f.clock.pinYear(2004);
    // The steps are repeated on the same engine object, because the point is what that object
    // still holds from the first pass. A new one would have nothing to keep.
    c.Find_Investment_Years();
    c.Size_Engine_Arrays();
    c.Load_CPI_Series();
    c.Load_Investments();
    c.Load_Outlays();
    c.Compound_Outlays();
    // A series rebuilt for 2004 would begin in 2005; the lower bound of 2001 shows that the old
    // one is still there.
    QCOMPARE(c.Future_Investments.range().lower, 2001);
    COMPARE_NEAR(c.Future_Investments(2002), 40.0);
}

// Costs and NSI change sign on the way into the table. A fall in working capital brings cash in:
// 200 - 150 = 50, so the first row ends at 300 + 50 - 20 = 330.
void CalculationsTest::workingCapitalMovement_data()
{
    // Two years of data, 1996 and 1997: sales, costs, working capital, NSI of each.
    QTest::addColumn<QVariantList>("y1996");
    QTest::addColumn<QVariantList>("y1997");
    QTest::addColumn<double>("wcOutlay1996");    // a working-capital investment's outlay in December 1996
    QTest::addColumn<QList<double>>("expected"); // 1997: Costs, OS, WCM, NSI, OCF
    QTest::newRow("fall in working capital") << QVariantList{1000, 700, 200, 0} << QVariantList{1000, 700, 150, 20}
                                             << 0.0 << QList<double>{-700, 300, 50, -20, 330};
    // A level of 0 counts as not entered, so the drop from 200 to 0 gives no movement instead of
    // 200.
    QTest::newRow("working capital not entered") << QVariantList{1000, 700, 200, 0} << QVariantList{1000, 700, 0, 0}
                                                 << 0.0 << QList<double>{-700, 300, 0, 0, 300};
    // The 1996 level is missing and the 250 of the investment takes its place: 250 - 300 = -50,
    // and 300 - 50 = 250.
    QTest::newRow("investment stands in for the missing level")
        << QVariantList{1000, 700, 0, 0} << QVariantList{1000, 700, 300, 0} << 250.0
        << QList<double>{-700, 300, -50, 0, 250};
    QTest::newRow("empty fields count as 0")
        << QVariantList{1000, 700, 200, QVariant()} << QVariantList{QVariant(), QVariant(), QVariant(), QVariant()}
        << 0.0 << QList<double>{0, 0, 0, 0, 0};
}

// 1997 is the year examined and also the pinned current year. 1996 provides the previous level,
// and the figures of 1998 complete the last year in use.
void CalculationsTest::workingCapitalMovement()
{
    QFETCH(QVariantList, y1996);
    QFETCH(QVariantList, y1997);
    QFETCH(double, wcOutlay1996);
    QFETCH(QList<double>, expected);
    Fixture f(Fixture::Data::Empty, 1997);
    const int unit = f.addUnit(QStringLiteral("WCM"));
    const int a = f.addInvestment(unit, QStringLiteral("A"), 2, 10.0, 1996, 1, 1998, 12);
    f.addOutlay(a, 1000.0, 1995, 12);
    // The stock investment exists only for the row that needs it; in the other rows it would
    // change the flows without being part of the case.
    if (wcOutlay1996 != 0.0) {
        const int w = f.addInvestment(unit, QStringLiteral("Stock"), WorkingCapitalCategory, 10.0, 1997, 1, 1998, 12);
        f.addOutlay(w, wcOutlay1996, 1996, 12);
    }
    // A constant CPI keeps price changes out of the expected figures.
    setCpi(f, unit, 1990, 2030, 100.0);
    setCashFlow(f, unit, 1996, y1996[0], y1996[1], y1996[2], y1996[3]);
    setCashFlow(f, unit, 1997, y1997[0], y1997[1], y1997[2], y1997[3]);
    setCashFlow(f, unit, 1998, 1000, 700, 100, 0);
    test::chooseUnit(f, unit);
    Calculations c(f.ctx);
    QVERIFY(c.Calculate_All());
    using namespace CashFlowColumn;
    // In the same order as the expected list of the data rows; the two are matched by position.
    const int columns[] = {Costs, OS, WCM, NSI, OCF};
    for (int k = 0; k < 5; ++k)
        COMPARE_NEAR(c.cashFlowValue(1997, columns[k]), expected[k]);
    // 1995 is the first year of the range and has no earlier level to compare with.
    QCOMPARE(c.cashFlowValue(1995, WCM), 0.0);
    // CVA 0 where there is no OCF; the table follows the arrays.
    if (expected[4] == 0.0)
        QCOMPARE(c.cashFlowValue(1997, CVA), 0.0);
    COMPARE_NEAR(f.scalar(QStringLiteral("SELECT WCM FROM Cash_Flow_Results WHERE Year = 1997")).toDouble(),
                 expected[2]);
}

// Working out NPV_CF needs an unbroken run of years with figures. Once a year in use has none, the
// value is missing for that year and for those after it, even where figures exist again.
void CalculationsTest::npvCashFlowGap()
{
    Fixture f(Fixture::Data::Empty, 2000);
    const int unit = f.addUnit(QStringLiteral("Gap"));
    const int a = f.addInvestment(unit, QStringLiteral("A"), 2, 10.0, 1996, 1, 2001, 12);
    f.addOutlay(a, 1000.0, 1994, 6);
    setCpi(f, unit, 1990, 2030, 100.0);
    // 1999 is skipped here and gets a row of zeros below, while 2000 and 2001 do have figures.
    for (int y : {1996, 1997, 1998, 2000, 2001})
        setCashFlow(f, unit, y, 1000.0, 600.0, 100.0, 10.0);
    setCashFlow(f, unit, 1999, 0, 0, 0, 0);
    test::chooseUnit(f, unit);
    Calculations c(f.ctx);
    QVERIFY(c.Calculate_All());
    using namespace CashFlowColumn;
    // Start_Year holds its own cash flow; the year before the first in-use year has no OCFD.
    QVERIFY(c.Cash_Flow_Table(1994, NPV_CF).has_value());
    // The optional can be dereferenced here because the QVERIFY before it has already left the
    // test if it is empty.
    COMPARE_NEAR(*c.Cash_Flow_Table(1994, NPV_CF), c.Cash_Flow_Series(1994));
    QVERIFY(!c.Cash_Flow_Table(1995, NPV_CF).has_value());
    for (int y : {1996, 1997, 1998})
        QVERIFY2(c.Cash_Flow_Table(y, NPV_CF).has_value(), qPrintable(QString::number(y)));
    // 2000 and 2001 stay empty because of the gap in 1999, not for want of figures of their own.
    for (int y : {1999, 2000, 2001})
        QVERIFY2(!c.Cash_Flow_Table(y, NPV_CF).has_value(), qPrintable(QString::number(y)));
    // NPV_CF(1997) = CF(1994) + NPV of CF 1995..1997 at the unit's rate.
    const double r = c.Unit_Rate;
    // 1994 is taken undiscounted and each later flow is divided once more by 1 + r, so 1997 is
    // discounted three times.
    const double expected = c.Cash_Flow_Series(1994) + c.Cash_Flow_Series(1995) / (1 + r) +
                            c.Cash_Flow_Series(1996) / std::pow(1 + r, 2) +
                            c.Cash_Flow_Series(1997) / std::pow(1 + r, 3);
    COMPARE_NEAR(*c.Cash_Flow_Table(1997, NPV_CF), expected);
    // The empty optionals must reach the table as NULL, not as 0, and for the same years.
    QCOMPARE(f.rows(QStringLiteral("SELECT Year FROM Cash_Flow_Results WHERE NPV_CF IS NULL ORDER BY Year")),
             (QStringList{"1995", "1999", "2000", "2001"}));
}

// The ledger looks at the year before the pinned one, so 2000. One investment is in full use by
// then; the other has just had its outlay and starts in 2001.
void CalculationsTest::ledger()
{
    Fixture f(Fixture::Data::Empty, 2001);
    const int unit = f.addUnit(QStringLiteral("Ledger"));
    const int a = f.addInvestment(unit, QStringLiteral("Running"), 2, 10.0, 1997, 1, 2004, 12);
    f.addOutlay(a, 1000.0, 1996, 12);
    // Still being built last year: outlay flow -300 and no demand in 2000.
    const int b = f.addInvestment(unit, QStringLiteral("Building"), 3, 10.0, 2001, 1, 2004, 12);
    f.addOutlay(b, 300.0, 2000, 12);
    // Only 1996 differs from 100, so a conversion with any other year's CPI would give 1 instead
    // of 1.25.
    setCpi(f, unit, 1990, 2030, 100.0, {{1996, 80.0}});
    for (int y = 1997; y <= 2004; ++y)
        setCashFlow(f, unit, y, 1000.0, 600.0, 100.0, 10.0);
    test::chooseUnit(f, unit);
    // Amounts come out in thousands, and the divisor is also stored with each row as its Quantity.
    f.g.Quantity_Divisor = 1000;
    Calculations c(f.ctx);
    QVERIFY(c.Calculate_All());
    const QStringList rows = f.rows(QStringLiteral("SELECT Investment_ID, YI, Quantity FROM SI_Ledger ORDER BY rowid"));
    // One row per investment with its outlay year, in the order of the investment table.
    QCOMPARE(rows, (QStringList{QStringLiteral("%1|1996|1000").arg(a), QStringLiteral("%1|2000|1000").arg(b)}));
    // Amounts in thousands; real in prices of 2000 (CPI 100 against 80 in 1996).
    COMPARE_NEAR(f.scalar(QStringLiteral("SELECT Inom FROM SI_Ledger WHERE Investment_ID = ?"), {a}).toDouble(), 1.0);
    // 1000 / 1000 * 100 / 80 = 1.25.
    COMPARE_NEAR(f.scalar(QStringLiteral("SELECT IReal FROM SI_Ledger WHERE Investment_ID = ?"), {a}).toDouble(), 1.25);
    // -300 / 1000: with no demand yet, the outlay alone makes up the net flow.
    COMPARE_NEAR(f.scalar(QStringLiteral("SELECT OCFD FROM SI_Ledger WHERE Investment_ID = ?"), {b}).toDouble(), -0.3);
    // The running investment's OCFD is its net flow of 2000, its demand.
    COMPARE_NEAR(f.scalar(QStringLiteral("SELECT OCFD FROM SI_Ledger WHERE Investment_ID = ?"), {a}).toDouble(),
                 c.Investment_Flows(FlowKind::Demand, 1, 2000));
}

// Converts to prices of the pinned year 2000, whose CPI is 120 against 100 elsewhere, so past
// amounts grow by a factor of 1.2 and those of 2000 stay as they are.
void CalculationsTest::realSalesAndGraphs()
{
    Fixture f(Fixture::Data::Empty, 2000);
    const int unit = f.addUnit(QStringLiteral("Real"));
    const int a = f.addInvestment(unit, QStringLiteral("A"), 2, 10.0, 1996, 1, 2001, 12);
    f.addOutlay(a, 1000.0, 1994, 6);
    const int b = f.addInvestment(unit, QStringLiteral("B"), 5, 10.0, 1997, 1, 2001, 12);
    f.addOutlay(b, 200.0, 1996, 6);
    setCpi(f, unit, 1990, 2030, 100.0, {{2000, 120.0}});
    setCashFlow(f, unit, 1996, 1000.0, 600.0, 100.0, 0.0);
    // Sales of 0 in one year, to check that real sales are then stored as NULL and not as 0.
    setCashFlow(f, unit, 1997, 0.0, 600.0, 100.0, 0.0);
    for (int y = 1998; y <= 2001; ++y)
        setCashFlow(f, unit, y, 1000.0, 600.0, 100.0, 0.0);
    test::chooseUnit(f, unit);
    Calculations c(f.ctx);
    QVERIFY(c.Calculate_All());
    // 1000 * 120 / 100 = 1200.
    COMPARE_NEAR(f.scalar(QStringLiteral("SELECT Real_Sales FROM Cash_Flow_Results WHERE Year = 1996")).toDouble(),
                 1200.0);
    QVERIFY(f.scalar(QStringLiteral("SELECT Real_Sales FROM Cash_Flow_Results WHERE Year = 1997")).isNull());
    COMPARE_NEAR(f.scalar(QStringLiteral("SELECT Real_Sales FROM Cash_Flow_Results WHERE Year = 2000")).toDouble(),
                 1000.0);
    // Cash_Flow_Results from Start_Year 1994, SI_Graphs from First_Year 1996, year by year
    // and within the year investment by investment.
    QCOMPARE(f.scalar(QStringLiteral("SELECT min(Year) FROM Cash_Flow_Results")).toInt(), 1994);
    const QStringList graphs = f.rows(QStringLiteral("SELECT Year, Category_ID FROM SI_Graphs ORDER BY rowid"));
    // Two investments over the six years 1996 to 2001. The second one has a row for 1996 too,
    // although it is in use only from 1997.
    QCOMPARE(graphs.size(), 2 * 6);
    QCOMPARE(graphs.mid(0, 4), (QStringList{"1996|2", "1996|5", "1997|2", "1997|5"}));
    // 200 * 120 / 100 = 240: the entered amount is converted, without the interest for the months
    // after June that the outlay flow carries.
    COMPARE_NEAR(f.scalar(QStringLiteral("SELECT SI FROM SI_Graphs WHERE Year = 1996 AND Category_ID = 5")).toDouble(),
                 240.0);
    COMPARE_NEAR(
        f.scalar(QStringLiteral("SELECT OCFD FROM SI_Graphs WHERE Year = 1998 AND Category_ID = 2")).toDouble(),
        1.2 * c.Investment_Flows(FlowKind::Demand, 1, 1998));
}

// The category chart sums the arrays; it must give exactly what SQL gives over the rows of
// SI_Graphs that the same run wrote.
void CalculationsTest::categorizedOcfdAsSql_data()
{
    // The rows of the table run from 1996, the first year in use, to 2002, the last. The ranges
    // below fall inside these years, overlap one end or miss them altogether.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // clang-format off
    QTest::newRow("every year")             << 1990 << 2030;
    QTest::newRow("inside the years")       << 1997 << 1999;
    QTest::newRow("before the first year")  << 1980 << 1997;
    QTest::newRow("after the last year")    << 2001 << 2040;
    QTest::newRow("one year")               << 1998 << 1998;
    // The unit does have outlays in 1994 and 1995, but the table starts with the first year in
    // use, so nothing is found.
    QTest::newRow("no rows before")         << 1980 << 1995;
    QTest::newRow("no rows after")          << 2003 << 2010;
    // BETWEEN with the larger bound first matches no row, so the engine must return an empty
    // result as well and not swap the bounds.
    QTest::newRow("reversed")               << 1999 << 1997;
    // clang-format on
}

// SQLite's own sums over the stored rows serve as the expected values, so no figures are written
// down here. Exact agreement requires the engine to add in the same order and to treat missing and
// infinite values alike.
void CalculationsTest::categorizedOcfdAsSql()
{
    QFETCH(int, from);
    QFETCH(int, to);
    Fixture f(Fixture::Data::Empty, 2000);
    test::chooseUnit(f, categoryUnit(f));
    Calculations c(f.ctx);
    QVERIFY(c.Calculate_All());
    // The table is in prices of the run's year, whatever the clock says now.
    f.clock.pinYear(2001);

    QString sums;
    // The CASE has no ELSE, so rows of other categories count as NULL, and SUM over nothing but
    // NULLs is NULL. That keeps a category without investments, such as 6, apart from one whose
    // sum is 0. Categories 0, 8 and 2.5 match none of the seven columns.
    for (int n = 1; n <= 7; ++n)
        sums += QStringLiteral(", SUM(CASE WHEN Category_ID = %1 THEN OCFD END)").arg(n);
    const QStringList expected = f.rows(
        QStringLiteral("SELECT Year%1 FROM SI_Graphs WHERE Year BETWEEN ? AND ? GROUP BY Year ORDER BY Year").arg(sums),
        {from, to});
    std::vector<CategoryYear> years;
    // The function returns an error or nothing; the sums arrive through the last argument.
    QCOMPARE(c.categorizedOcfd(from, to, years), std::nullopt);
    QStringList actual;
    for (const CategoryYear &year : years) {
        // Builds the same text as the fixture's row reader, fields joined by a bar and NULL
        // spelled out, so that the lists can be compared directly.
        QStringList cells{QString::number(year.year)};
        for (const std::optional<double> &sum : year.sums)
            cells << (sum ? QVariant(*sum).toString() : QStringLiteral("NULL"));
        actual << cells.join(QLatin1Char('|'));
    }
    QCOMPARE(actual, expected);
}

// Without the rows of a run there is nothing to sum; arrays that do not cover the rows the
// last write recorded give the index failure, not a sum of something else.
void CalculationsTest::categorizedOcfdWithoutRun()
{
    Fixture f(Fixture::Data::Empty, 2000);
    Calculations c(f.ctx);
    // Starts with one element to show that the call empties the list even when it has nothing to
    // put in.
    std::vector<CategoryYear> years{CategoryYear{}};
    QCOMPARE(c.categorizedOcfd(1990, 2030, years), std::nullopt);
    QVERIFY(years.empty());
    // Filled in by hand to claim rows for 1996 to 1998, while no run has sized the flow arrays.
    // The investment table is given one row so that the failure does not come from there.
    c.siGraphsRows = {1996, 1998, 1, 2000};
    c.Investment_Table.redim(IndexRange{1, 1}, IndexRange{1, 8});
    c.Investment_Table(1, InvestmentAttribute::Category) = 2;
    years = {CategoryYear{}};
    const std::optional<Error> failure = c.categorizedOcfd(1990, 2030, years);
    QVERIFY(failure);
    // Only the error number is compared, so the wording of the message may change without breaking
    // the test.
    QCOMPARE(failure->number, Error::indexOutOfRange().number);
    // A failed call must not hand back the old element or a partial sum.
    QVERIFY(years.empty());
}

void CalculationsTest::reportHeader()
{
    Fixture f(Fixture::Data::Empty, 1998);
    const int unit = ::demandExample(f);
    test::chooseUnit(f, unit);
    // The suffix is put directly in front of the currency abbreviation, so K and SEK read as KSEK.
    f.g.Quantity_Suffix = Variant(QStringLiteral("K"));
    Calculations c(f.ctx);
    QVERIFY(c.Calculate_All());
    // Before any period was chosen: Period_From empty, Period_To 0.
    QCOMPARE(f.rows(HeaderQuery), QStringList{QStringLiteral("Example|Currency: KSEK|SEK|Period:  - 0")});
    f.g.Period_From = Variant(1996);
    f.g.Period_To = 1998;
    // The previous run has cleared Recalc_Needed, yet this call calculates again and replaces the
    // header row instead of adding a second one.
    QVERIFY(c.Calculate_All());
    QCOMPARE(f.rows(HeaderQuery), QStringList{QStringLiteral("Example|Currency: KSEK|SEK|Period: 1996 - 1998")});
    // An abbreviation never loaded stays without a value, as the state holds it.
    f.g.Currency_Abbreviation = Variant();
    // The text column merely loses the abbreviation, while the column of its own becomes NULL.
    QVERIFY(c.Calculate_All());
    QCOMPARE(f.rows(HeaderQuery), QStringList{QStringLiteral("Example|Currency: K|NULL|Period: 1996 - 1998")});
}

// A second run on the same object starts with filled arrays and tables. Anything added to old
// values instead of replacing them would show here.
void CalculationsTest::secondRunIsIdentical()
{
    Fixture f(Fixture::Data::Demo, 2026);
    QVERIFY(f.ok());
    const int unit = f.scalar(QStringLiteral("SELECT min(ID) FROM Business_Units")).toInt();
    test::chooseUnit(f, unit);
    Calculations c(f.ctx);
    QVERIFY(c.Calculate_All());
    const Tables first = tablesOf(f);
    // Two empty tables would also be equal, so the comparison needs rows to mean anything.
    QVERIFY(!first.graphs.isEmpty());
    // auto makes copies here, which the second run cannot touch.
    const auto flows = c.Investment_Flows;
    const auto table = c.Cash_Flow_Table;
    const auto trials = c.Demand_Trials;
    const auto npv = c.NPV_Demand_Series;
    const double rate = c.Unit_Rate;
    f.g.Recalc_Needed = true;
    QVERIFY(c.Calculate_All());
    QVERIFY(tablesOf(f) == first);
    QVERIFY(c.Investment_Flows == flows);
    QVERIFY(c.Cash_Flow_Table == table);
    QVERIFY(c.Demand_Trials == trials);
    QVERIFY(c.NPV_Demand_Series == npv);
    // QCOMPARE allows doubles a tiny relative difference; the arrays above are compared with their
    // own operator instead.
    QCOMPARE(c.Unit_Rate, rate);
    // The same from a fresh engine object.
    Calculations fresh(f.ctx);
    // Rules out that the first object repeats its results only because of something it kept.
    QVERIFY(fresh.Calculate_All());
    QVERIFY(tablesOf(f) == first);
    QCOMPARE(f.messages.texts(), QStringList());
}

// The added rows cover the years in use of the unit's investments, 1996 to 2000, and leave the
// existing rows untouched.
void CalculationsTest::missingCashFlowRowsAreAdded()
{
    Fixture f(Fixture::Data::Empty, 1998);
    const int unit = f.addUnit(QStringLiteral("Rows"));
    const int inv = f.addInvestment(unit, QStringLiteral("A"), 2, 10.0, 1996, 1, 1999, 12);
    f.addOutlay(inv, 1000.0, 1995, 12);
    // An investment without outlays still widens the years the rows are made for.
    f.addInvestment(unit, QStringLiteral("Plan"), 2, 10.0, 1997, 1, 2000, 12);
    setCpi(f, unit, 1990, 2030, 100.0);
    setCashFlow(f, unit, 1996, 1000.0, 500.0, 100.0, 10.0);
    setCashFlow(f, unit, 1998, 1000.0, 500.0, 100.0, 10.0);
    test::chooseUnit(f, unit);
    Calculations c(f.ctx);
    QVERIFY(c.Calculate_All());
    // 1997 was a hole between two stored years; 1999 and 2000 lie after the last one. 1995 has an
    // outlay but nothing in use and gets no row.
    QCOMPARE(f.rows(QStringLiteral("SELECT Year, Sales FROM Cash_Flow_Data WHERE BU_id = ? ORDER BY Year"), {unit}),
             (QStringList{"1996|1000", "1997|0", "1998|1000", "1999|0", "2000|0"}));
    // The list of years is filled along with the missing rows and spans the same years.
    QCOMPARE(f.rows(QStringLiteral("SELECT Year FROM Years ORDER BY Year")),
             (QStringList{"1996", "1997", "1998", "1999", "2000"}));
    // 1997 is in use without any figures: no NPV_CF from there on.
    QCOMPARE(f.rows(QStringLiteral("SELECT Year FROM Cash_Flow_Results WHERE NPV_CF IS NULL ORDER BY Year")),
             (QStringList{"1997", "1998", "1999"}));
}

namespace {

// One value per kind of broken input. The data rows pair each with the messages expected, and the
// switch in the test builds the matching records.
enum class Bad {
    NoInvestments,
    NoOutlays,
    NoCpi,
    CpiYearsMissing,
    InUseAfterOffUse,
    EmptyIwacc,
    OutlayOutsideRange,
    NegativeHundredIwacc,
    NullOutlayAmount,
};

} // namespace

// Lets QtTest carry the enum through its data table, which stores values as QVariant. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(Bad)

void CalculationsTest::badInput_data()
{
    // Messages are listed in the order they appear. Where there are several, the earlier ones were
    // reported while the run went on, and the last one ended it.
    QTest::addColumn<Bad>("bad");
    QTest::addColumn<QStringList>("messages");
    // The run's reports name the place in the unit's data where they failed.
    const QStringList noRecord{"There are no Investments for this Business Unit!",
                               "3000: No current record. (unit \"Bad\", investment 1 of the unit, table Investment, field ID)",
                               "3000 No current record. (unit \"Bad\", investment 1 of the unit, table Sub_Investment)"};
    QTest::newRow("no investments") << Bad::NoInvestments << noRecord;
    // An investment without outlays is not counted, so this case ends exactly like a unit that has
    // no investments.
    QTest::newRow("no outlays") << Bad::NoOutlays << noRecord;
    QTest::newRow("no CPI") << Bad::NoCpi
                            << QStringList{" There is no CPI data for the selected currency and period!",
                                           "11 Division by zero (unit \"Bad\", investment \"I\" (ID 2), year 1997)"};
    QTest::newRow("CPI years missing") << Bad::CpiYearsMissing
                                       << QStringList{"There is CPI data missing for the selected Period and Currency!",
                                                      "11 Division by zero (unit \"Bad\", investment \"I\" (ID 2), year 1997)"};
    // In use from 2000 and out of use in 1998 leaves no year in which the investment could earn
    // anything.
    QTest::newRow("in use after off use") << Bad::InUseAfterOffUse
                                          << QStringList{"11 Division by zero (unit \"Bad\", investment \"I\" (ID 2))"};
    QTest::newRow("empty IWACC") << Bad::EmptyIwacc
                                 << QStringList{"94: Invalid use of Null (unit \"Bad\", investment \"I\" (ID 2), table Investment, field IWACC)",
                                                "9 Subscript out of range (unit \"Bad\", investment \"I\" (ID 2))"};
    // The unit's years end in 1998 with the end of use, so the outlay of 1999 has no element in
    // the arrays.
    QTest::newRow("outlay after the range") << Bad::OutlayOutsideRange
                                            << QStringList{"9 Subscript out of range (unit \"Bad\", investment \"I\" (ID 2), table Sub_Investment, year 1999)"};
    // Loading divides by 1 plus the rate, and 1 - 1 is 0.
    QTest::newRow("IWACC -100 %") << Bad::NegativeHundredIwacc
                                  << QStringList{"11 Division by zero (unit \"Bad\", investment \"I\" (ID 2), table Sub_Investment, year 1995)"};
    QTest::newRow("empty amount") << Bad::NullOutlayAmount
                                  << QStringList{"94 Invalid use of Null (unit \"Bad\", investment \"I\" (ID 2), table Sub_Investment, field Amount)"};
}

// A failed run has to give its messages, keep Recalc_Needed set and leave the tables of the last
// good run alone. The investment has ID 2 in the messages because the good unit's machine took ID
// 1.
void CalculationsTest::badInput()
{
    QFETCH(Bad, bad);
    QFETCH(QStringList, messages);
    Fixture f(Fixture::Data::Empty, 1998);
    // A good run first: a failed run must leave its tables as they were.
    const int good = ::demandExample(f);
    test::chooseUnit(f, good);
    Calculations c(f.ctx);
    QVERIFY(c.Calculate_All());
    // Holds the good unit's results, so any row written for the bad unit would make the final
    // comparison fail.
    const Tables before = tablesOf(f);
    // The unit's own year range state is what the bad unit starts from.
    const int unit =
        f.addUnit(QStringLiteral("Bad"),
                  bad == Bad::NoCpi || bad == Bad::CpiYearsMissing ? QStringLiteral("EUR") : QStringLiteral("SEK"));
    // The unit uses EUR, apart from the SEK series of the good unit, and 1998 is left out although
    // the investment is still in use then.
    if (bad == Bad::CpiYearsMissing)
        setCpi(f, unit, 1995, 1997, 100.0);
    // Returns the new ID so that the cases can attach outlays. Use runs from January of the first
    // year to December of the last.
    auto invest = [&](double wacc, int inYear, int ofYear) {
        return f.addInvestment(unit, QStringLiteral("I"), 2, wacc, inYear, 1, ofYear, 12);
    };
    // Without a default branch, compilers that check enum switches can point out a new value that
    // has no case here.
    switch (bad) {
    case Bad::NoInvestments:
        break;
    case Bad::NoOutlays:
        invest(10.0, 1996, 1998);
        break;
    // Both cases need the same records; they differ in the currency and CPI set up before the
    // switch.
    case Bad::NoCpi:
    case Bad::CpiYearsMissing:
        f.addOutlay(invest(10.0, 1996, 1998), 100.0, 1995, 6);
        break;
    case Bad::InUseAfterOffUse:
        f.addOutlay(invest(10.0, 2000, 1998), 100.0, 1995, 6);
        break;
    case Bad::EmptyIwacc: {
        const int inv = invest(10.0, 1996, 1998);
        // Emptied afterwards, since the helper takes the rate as a number and cannot store NULL.
        f.exec(QStringLiteral("UPDATE Investment SET IWACC = NULL WHERE ID = ?"), {inv});
        f.addOutlay(inv, 100.0, 1995, 6);
        break;
    }
    case Bad::OutlayOutsideRange: {
        const int inv = invest(10.0, 1996, 1998);
        // A valid outlay comes first, so the unit is counted and its range starts in 1995 before
        // the late one fails.
        f.addOutlay(inv, 100.0, 1995, 6);
        f.addOutlay(inv, 100.0, 1999, 6);
        break;
    }
    case Bad::NegativeHundredIwacc:
        f.addOutlay(invest(-100.0, 1996, 1998), 100.0, 1995, 6);
        break;
    case Bad::NullOutlayAmount: {
        const int inv = invest(10.0, 1996, 1998);
        // Goes around the helper, which takes the amount as a number.
        f.exec(QStringLiteral("INSERT INTO Sub_Investment (Investment_ID, Amount, YI, MI) VALUES (?, NULL, 1995, 6)"),
               {inv});
        break;
    }
    }
    f.messages.clear();
    test::chooseUnit(f, unit);
    // Cleared again after the choice, so that the list below holds messages of the run alone.
    f.messages.clear();
    // A new engine object, so nothing kept from the good run can help the bad one along.
    Calculations other(f.ctx);
    QVERIFY(!other.Calculate_All());
    QCOMPARE(f.messages.texts(), messages);
    for (const auto &r : f.messages.records)
        QCOMPARE(r.title, QStringLiteral("Tarvik"));
    // Choosing the unit and failing leaves the flag set; a successful run would have cleared it.
    QCOMPARE(f.g.Recalc_Needed, true);
    QVERIFY(tablesOf(f) == before);
}

// The example spans 1995 to 1998. In 2026 both the current and the previous year are outside, in
// 1999 only the current one, and in 1995 only the previous one, 1994. Each of these has to stop
// the run.
void CalculationsTest::yearsMissingCurrentOrPreviousYear_data()
{
    QTest::addColumn<int>("currentYear");
    // clang-format off
    QTest::newRow("investments ended before last year") << 2026;
    QTest::newRow("range ends the year before")         << 1999;
    QTest::newRow("range starts this year")             << 1995;
    // clang-format on
}

void CalculationsTest::yearsMissingCurrentOrPreviousYear()
{
    QFETCH(int, currentYear);
    Fixture f(Fixture::Data::Empty, 1998);
    const int good = ::demandExample(f);
    test::chooseUnit(f, good);
    Calculations c(f.ctx);
    QVERIFY(c.Calculate_All());
    const Tables before = tablesOf(f);

    f.clock.pinYear(currentYear);
    // Name and sales are changed so that a header or result row written before the failure would
    // differ from the snapshot.
    f.exec(QStringLiteral("UPDATE Business_Units SET Name = 'Moved' WHERE ID = ?"), {good});
    f.exec(QStringLiteral("UPDATE Cash_Flow_Data SET Sales = 2000 WHERE BU_id = ?"), {good});
    test::chooseUnit(f, good);
    // The same engine object still holds good arrays for these years, which must not let the run
    // succeed.
    QVERIFY(!c.Calculate_All());
    QCOMPARE(f.messages.texts(), QStringList{"9 Subscript out of range"});
    QCOMPARE(f.g.Recalc_Needed, true);
    // The failed run is undone as a whole, the tables it rewrote before failing included.
    const Tables after = tablesOf(f);
    // Compared table by table, so a failure names the one that was not restored.
    QCOMPARE(after.ledger, before.ledger);
    QCOMPARE(after.graphs, before.graphs);
    QCOMPARE(after.header, before.header);
    QCOMPARE(after.results, before.results);
}

// Calls the check on its own, outside a run. It has to fill the gaps in the years in use with
// zeros and say nothing about it.
void CalculationsTest::checkCashFlowYears()
{
    Fixture f;
    const int unit = f.addUnit(QStringLiteral("Check"));
    const int inv = f.addInvestment(unit, QStringLiteral("A"), 2, 10.0, 1996, 1, 1999, 12);
    f.addOutlay(inv, 1000.0, 1995, 12);
    setCashFlow(f, unit, 1996, 1.0, 1.0, 1.0, 1.0);
    setCashFlow(f, unit, 1998, 1.0, 1.0, 1.0, 1.0);
    test::chooseUnit(f, unit);
    // The amounts of 1 in the existing rows make them easy to tell from the added zeros, so an
    // overwritten row would be seen.
    QVERIFY(Check_Cash_Flow_Years(f.ctx));
    QCOMPARE(f.rows(QStringLiteral("SELECT Year, Sales, Costs, Working_Capital, N_S_I FROM Cash_Flow_Data "
                                   "WHERE BU_id = ? ORDER BY Year"),
                    {unit}),
             (QStringList{"1996|1|1|1|1", "1997|0|0|0|0", "1998|1|1|1|1", "1999|0|0|0|0"}));
    // Complete rows: nothing changes, Years is not rebuilt.
    f.exec(QStringLiteral("DELETE FROM Years"));
    // The table was emptied just before; if it is still empty after this call, the complete rows
    // caused no rebuild.
    QVERIFY(Check_Cash_Flow_Years(f.ctx));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Years")).toInt(), 0);
    QCOMPARE(f.messages.texts(), QStringList());
}

// The engine keeps its statements between runs; closing, opening again and re-linking the
// data file must neither keep a file open nor let a later run read the old connection.
void CalculationsTest::runsFollowTheConnection()
{
    Fixture f(Fixture::Data::Demo, 2026);
    QVERIFY(f.ok());
    test::chooseUnit(f, f.scalar(QStringLiteral("SELECT min(ID) FROM Business_Units")).toInt());
    Calculations c(f.ctx);
    QVERIFY(c.Calculate_All());
    const Tables first = tablesOf(f);

    // The engine object is still alive at this point, so a prepared statement it had not let go of
    // would keep a file open and show in the counts below.
    Database::close(f.db.Main_Database);
    QCOMPARE(openHandlesOn(f.localPath()), 0);
    QCOMPARE(openHandlesOn(f.dataPath()), 0);
    // The database calls return an error on failure and nothing on success, hence the negation.
    QVERIFY(!Database::open(f.localPath(), f.db.Main_Database));
    f.g.Recalc_Needed = true;
    // The old object must prepare its statements again on the new connection.
    QVERIFY(c.Calculate_All());
    QVERIFY(tablesOf(f) == first);

    // Another data file with other outlays: the run reads it, as a new engine object does.
    const QString otherPath = f.path(QStringLiteral("Other.mdb"));
    QVERIFY(QFile::copy(f.dataPath(), otherPath));
    {
        // The block ends the life of this second connection before the copy is linked to the main
        // one.
        QSqlDatabase other;
        QVERIFY(!Database::openPlain(otherPath, false, other));
        // Doubling the outlays guarantees that the copy gives a ledger different from the
        // original's.
        QVERIFY(!execute(other, QStringLiteral("UPDATE Sub_Investment SET Amount = 2 * Amount")));
        Database::close(other);
    }
    QVERIFY(!Database::relink(f.db.Main_Database, otherPath));
    QVERIFY(c.Calculate_All());
    const Tables relinked = tablesOf(f);
    // Shows that the run really read the other file; results equal to the first would mean it
    // still used the old one.
    QVERIFY(relinked.ledger != first.ledger);
    Calculations fresh(f.ctx);
    QVERIFY(fresh.Calculate_All());
    // The tables now hold what the new object wrote, and the snapshot holds what the kept object
    // wrote.
    QVERIFY(tablesOf(f) == relinked);
    QCOMPARE(f.messages.texts(), QStringList());
}

// One engine object running unit after unit (its statements and what a run reads twice are
// kept) gives what a new object gives for each.
void CalculationsTest::unitAfterUnit()
{
    Fixture f(Fixture::Data::Demo, 2026);
    QVERIFY(f.ok());
    const QStringList units = f.rows(QStringLiteral("SELECT ID FROM Business_Units ORDER BY ID"));
    // With a single unit there would be no change from one to another to test.
    QVERIFY(units.size() >= 2);
    Calculations kept(f.ctx);
    // Goes through the list twice, for example 1, 2, 1, 2, so each unit is also calculated after
    // others have left their data in the kept object.
    for (const QString &unit : units + units) {
        test::chooseUnit(f, unit.toInt());
        QVERIFY(kept.Calculate_All());
        // Taken before the fresh object runs, because that run overwrites the same tables.
        const Tables tables = tablesOf(f);
        f.g.Recalc_Needed = true;
        Calculations fresh(f.ctx);
        QVERIFY(fresh.Calculate_All());
        QVERIFY(tablesOf(f) == tables);
        // The arrays are compared too, since a difference there need not reach the stored rows.
        QVERIFY(fresh.Cash_Flow_Table == kept.Cash_Flow_Table);
        QVERIFY(fresh.Investment_Flows == kept.Investment_Flows);
    }
    QCOMPARE(f.messages.texts(), QStringList());
}

// Cut to 16 bits, 40000 becomes 40000 - 65536 = -25536, and 65537 becomes 1, which is an existing
// unit. The last value is the largest a 32-bit int can hold.
void CalculationsTest::idsBeyondSixteenBits_data()
{
    QTest::addColumn<int>("id");
    // clang-format off
    QTest::newRow("40000 (negative in 16 bits)") << 40000;
    QTest::newRow("65537 (1 in 16 bits)")        << 65537;
    QTest::newRow("largest")                     << 2147483647;
    // clang-format on
}

// A unit whose ID needs more than 16 bits is calculated as itself, not as the unit its low
// bits name (unit 1 here, with other figures).
void CalculationsTest::idsBeyondSixteenBits()
{
    QFETCH(int, id);
    Fixture f(Fixture::Data::Empty, 1998);
    QVERIFY(f.ok());
    const int small = ::demandExample(f);
    // The case of 65537 depends on this: its low bits must name a unit that exists, or a truncated
    // ID would find nothing instead of the wrong figures.
    QCOMPARE(small, 1);
    // Inserted directly to choose the ID. Taking over the currency of the small unit also gives
    // this one its CPI series.
    f.exec(QStringLiteral(
               "INSERT INTO Business_Units (ID, Name, Currency_ID, Shares, Debt) VALUES (?, 'Wide', ?, 1000, 0)"),
           {id, currencyOf(f, small)});
    const int inv = f.addInvestment(id, QStringLiteral("Press"), 2, 10.0, 1996, 1, 1998, 12);
    f.addOutlay(inv, 2000.0, 1995, 12);
    // Sales of 3000 against 1000 in the small unit, so the first look at the table tells whose
    // rows were read.
    for (int y = 1995; y <= 1998; ++y)
        setCashFlow(f, id, y, 3000.0, 600.0, 100.0, 10.0);
    test::chooseUnit(f, id);
    QCOMPARE(f.g.Current_BU_ID, id);
    Calculations c(f.ctx);
    QVERIFY(c.Calculate_All());
    QCOMPARE(f.messages.texts(), QStringList());
    // One, not two: the machine of the small unit must not be counted along.
    QCOMPARE(f.g.Investment_Count, qint16(1));
    QCOMPARE(c.cashFlowValue(1996, CashFlowColumn::Sales), 3000.0);
    // The ID has to survive the way into the result tables as well, not just the way in.
    QCOMPARE(f.rows(QStringLiteral("SELECT DISTINCT BU_id FROM Cash_Flow_Results")), QStringList{QString::number(id)});
    QCOMPARE(f.rows(QStringLiteral("SELECT Investment_ID FROM SI_Ledger")), QStringList{QString::number(inv)});
}

// Rows are inserted several at a time; a row the table refuses is still the failure reported,
// not one that comes up in a later row.
void CalculationsTest::refusedRowReportedBeforeLaterFailure()
{
    Fixture f(Fixture::Data::Empty, 1998);
    const int unit = ::demandExample(f);
    // The real sales of 1998 divide by its CPI.
    setCpi(f, unit, 1990, 2030, 100.0, {{1998, 0.0}});
    test::chooseUnit(f, unit);
    Calculations c(f.ctx);
    // First without the refusal, to show that the CPI of 0 does fail the run by itself.
    QVERIFY(!c.Calculate_All());
    QCOMPARE(f.messages.texts(), QStringList{"11 Division by zero"});

    f.messages.clear();
    // Refuses 1996, two years before the row that divides by zero. If the rows still waiting to be
    // inserted were dropped when 1998 fails, this refusal would never come up.
    f.exec(QStringLiteral("CREATE TRIGGER main.Refuse BEFORE INSERT ON Cash_Flow_Results WHEN NEW.Year = 1996 "
                          "BEGIN SELECT RAISE(ABORT, 'row refused'); END"));
    QVERIFY(!c.Calculate_All());
    QCOMPARE(f.messages.texts(), QStringList{"3000 row refused"});
    // No run has succeeded in this test, and the 1995 row that came before the refused one must
    // not remain either.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Cash_Flow_Results")).toInt(), 0);
}

// Runs the class under a QCoreApplication, so no display is needed. The moc output is included
// after it because a Q_OBJECT class declared in a .cpp file needs its generated code in the same
// file.
QTEST_GUILESS_MAIN(CalculationsTest)
#include "tst_Calculations.moc"
