/*
 * Checks Calculate_Value_Drivers(), the step that condenses Cash_Flow_Table and CPI_Series over a
 * chosen period into one row of Business_Ratio, and Clear_Business_Ratio(), which empties that
 * table. A Run stands in for a finished calculation: its constructor sizes and fills the arrays,
 * then a case sets the period, the rate and the figures it is about. After that the case runs the
 * step and reads the row back from the database, along with the messages shown. The failing cases
 * call the step directly, because they need the error number that drivers() turns into false.
 */
#include "engine/Calculations.h"
#include "support/Fixture.h"

#include <QTest>

#include <cmath>

using namespace tarvik;
using test::Fixture;

namespace {

// The arrays of a finished run over `start`..`last`, for a unit with `shares`, written by
// hand so that each case shows only the figures it is about. CPI is 100 unless set.
struct Run
{
    // The shared context gets a pointer to this object's own calc, so a Run has to stay where it
    // was built. The arrays cover start to last whatever currentYear is, which lets a case put the
    // current year outside them.
    Run(int start, int last, int currentYear, double shares = 1000)
        : f(Fixture::Data::Empty, currentYear)
    {
        f.ctx.calculations = &calc;
        unit = f.addUnit(QStringLiteral("Mill"), QStringLiteral("SEK"), shares);
        Global_Variables &g = f.g;
        g.Current_BU_ID = qint32(unit);
        g.Start_Year = qint16(start);
        g.First_Year = start;
        g.Last_Year = last;
        g.Menu_State = MenuState::ValueCreation;
        calc.CPI_Series.redim(IndexRange{start, last});
        for (double &c : calc.CPI_Series.values())
            c = 100.0;
        calc.Cash_Flow_Table.redim(IndexRange{start, last}, IndexRange{1, CashFlowColumn::Count});
        // NPV_CF starts as an empty cell and the other columns as 0, so a column that a case
        // leaves alone adds nothing to a sum.
        for (int y = start; y <= last; ++y)
            for (int c = 1; c <= CashFlowColumn::Count; ++c)
                calc.Cash_Flow_Table(y, c) = c == CashFlowColumn::NPV_CF ? CashFlowCell() : CashFlowCell(0.0);
    }

    // Takes the years as given, in either order and also outside the arrays;
    // periodBeyondLastYear() and failures() depend on that.
    void period(int from, int to)
    {
        f.g.Period_From = from;
        f.g.Period_To = qint16(to);
    }
    // Values of one column from `year` on.
    void set(int column, int year, std::initializer_list<double> values)
    {
        // The values go to consecutive years: 1996 with {100, 200} fills 1996 and 1997. The years
        // have to lie within the range given to the constructor.
        for (double v : values)
            calc.Cash_Flow_Table(year++, column) = v;
    }
    // The step, which must not fail here.
    bool drivers()
    {
        // The error is printed before it becomes false, since a failing QVERIFY would show just
        // the expression and not the reason.
        try {
            calc.Calculate_Value_Drivers();
            return true;
        } catch (const EngineError &e) {
            qWarning("%d %s", e.number, qPrintable(e.description));
            return false;
        }
    }
    QStringList ratioRows()
    {
        return f.rows(QStringLiteral("SELECT BU_id, Quantity, StartPeriod, EndPeriod, Shares FROM Business_Ratio"));
    }
    double field(const char *name)
    {
        return f.scalar(QStringLiteral("SELECT %1 FROM Business_Ratio").arg(QLatin1String(name))).toDouble();
    }

    // Has to stay above calc: members are built in the order of declaration, and calc is built
    // from f.ctx.
    Fixture f;
    Calculations calc{f.ctx};
    int unit = 0;
};

const QString IncompleteSales = QStringLiteral("There is not a complete set of sales figures for the selected period!");

} // namespace

// Every test function builds its own Run, and with it its own database and arrays, so no case
// depends on one before it.
class DriversTest : public QObject
{
    Q_OBJECT
private slots:
    void incompleteSales_data();
    void incompleteSales();
    void periodBeyondLastYear();
    void margins();
    void ocfValuedToday_data();
    void ocfValuedToday();
    void noSales();
    void failures_data();
    void failures();
    void clearEmptiesTheTable();
};

void DriversTest::incompleteSales_data()
{
    // Given as a plain number and cast to MenuState in the test. The row written is the same in
    // all three views; the view decides whether the user is warned.
    QTest::addColumn<int>("menuState");
    QTest::addColumn<bool>("warned");
    QTest::newRow("value drivers view") << 9 << true;
    QTest::newRow("value creation view") << 12 << false;
    QTest::newRow("benchmark run") << 14 << false;
}

void DriversTest::incompleteSales()
{
    QFETCH(int, menuState);
    QFETCH(bool, warned);
    Run r(1995, 2000, 1999, 0);
    r.f.g.Menu_State = MenuState(menuState);
    r.f.g.Quantity_Divisor = 1000;
    r.period(1996, 1998);
    // The year without sales is left out of the average as well as the sum: (100 + 200) / 2 = 150,
    // not 300 / 3 = 100. CPI is 100 throughout, so real and nominal sales agree.
    r.set(CashFlowColumn::Sales, 1996, {100, 200, 0});
    // Demand must not add up to 0 here, or the step would fail with a division by zero; see "no
    // demand in the period" in failures_data().
    r.set(CashFlowColumn::OCFD, 1996, {5, 5, 5});
    QVERIFY(r.drivers());
    QCOMPARE(r.ratioRows(), QStringList{QStringLiteral("%1|1000|1996|1998|0").arg(r.unit)});
    QCOMPARE(r.field("Sales"), 150.0);
    if (warned) {
        QCOMPARE(r.f.messages.texts(), QStringList{IncompleteSales});
        QCOMPARE(r.f.messages.records.first().title, QStringLiteral("Warning"));
        QCOMPARE(r.f.messages.records.first().icon, Messages::Icon::Critical);
    } else {
        QCOMPARE(r.f.messages.texts(), QStringList());
    }
}

void DriversTest::periodBeyondLastYear()
{
    // Years after Last_Year count as 0 and are no sales years.
    Run r(1995, 1997, 1997);
    r.f.g.Menu_State = MenuState::ValueDrivers;
    r.period(1996, 1999);
    r.set(CashFlowColumn::Sales, 1996, {100, 200});
    r.set(CashFlowColumn::OCF, 1996, {10, 20});
    r.set(CashFlowColumn::OCFD, 1996, {5, 5});
    // Without a rate OCF is the plain sum 10 + 20 = 30, so anything taken from 1998 or 1999 would
    // show at once.
    r.calc.Unit_Rate = 0.0;
    QVERIFY(r.drivers());
    QCOMPARE(r.field("Sales"), 150.0);
    QCOMPARE(r.field("OCF"), 30.0);
    QCOMPARE(r.f.messages.texts(), QStringList{IncompleteSales});
}

void DriversTest::margins()
{
    // Margins proportional to sales in every year, so each is the plain ratio; real sales at
    // this year's prices: CPI 100, 110 in the period and 121 now.
    Run r(2010, 2013, 2012);
    r.f.g.Menu_State = MenuState::ValueDrivers;
    r.calc.Unit_Rate = 0.1;
    r.calc.CPI_Series(2011) = 110.0;
    r.calc.CPI_Series(2012) = 121.0;
    r.period(2010, 2011);
    r.set(CashFlowColumn::Sales, 2010, {1000, 1100});
    r.set(CashFlowColumn::OS, 2010, {200, 220});
    r.set(CashFlowColumn::WCM, 2010, {-50, -55});
    r.set(CashFlowColumn::NSI, 2010, {-30, -33});
    r.set(CashFlowColumn::OCFD, 2010, {80, 88});
    r.set(CashFlowColumn::Sales, 2012, {5000}); // outside the period
    QVERIFY(r.drivers());
    QCOMPARE(r.f.messages.texts(), QStringList());
    // Both years come to the same real sales: 1000 * 121 / 100 = 1210 and 1100 * 121 / 110 = 1210,
    // so their average is 1210 too.
    QCOMPARE(r.field("Sales"), 1210.0);
    QVERIFY(qFuzzyCompare(r.field("NPV_Sales"), 1000 / 1.1 + 1100 / 1.21));
    QVERIFY(qFuzzyCompare(r.field("OSM"), 0.2));
    QVERIFY(qFuzzyCompare(r.field("WCM"), -0.05));
    QVERIFY(qFuzzyCompare(r.field("NSIM"), -0.03));
    QVERIFY(qFuzzyCompare(r.field("OCFDM"), 0.08));
    // The three margins together over the demand margin: (0.2 - 0.05 - 0.03) / 0.08 = 1.5.
    QVERIFY(qFuzzyCompare(r.field("CVAI"), 1.5));
    // OCFD valued at the start of 2012: 80 * 1.1 + 88.
    QVERIFY(qFuzzyCompare(r.field("OCFD"), 176.0));
}

void DriversTest::ocfValuedToday_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("currentYear");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<double>("expected");
    // An amount of year y is multiplied by (1 + rate) to the power currentYear - 1 - y. For 2000
    // seen from 2001 the power is 0 and 110 stays 110; seen from 2002 it is 1, so 100 * 1.1 + 100
    // = 210; seen from 2000 it is -1, so 110 / 1.1 = 100.
    QTest::newRow("one year back") << 0.1 << 2001 << 110.0 << 0.0 << 110.0;
    QTest::newRow("two years back") << 0.1 << 2002 << 100.0 << 100.0 << 210.0;
    QTest::newRow("period starting this year") << 0.1 << 2000 << 110.0 << 0.0 << 100.0;
    QTest::newRow("no rate") << 0.0 << 2003 << 40.0 << -15.0 << 25.0;
}

void DriversTest::ocfValuedToday()
{
    QFETCH(double, rate);
    QFETCH(int, currentYear);
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(double, expected);
    Run r(1999, 2004, currentYear);
    r.calc.Unit_Rate = rate;
    r.period(2000, 2001);
    r.set(CashFlowColumn::Sales, 2000, {500, 500});
    // Sales and demand are there just to let the step finish without a division by zero; the case
    // is about OCF.
    r.set(CashFlowColumn::OCFD, 2000, {1, 1});
    r.set(CashFlowColumn::OCF, 2000, {first, second});
    QVERIFY(r.drivers());
    QVERIFY2(std::abs(r.field("OCF") - expected) < 1e-9, qPrintable(QString::number(r.field("OCF"), 'g', 17)));
}

void DriversTest::noSales()
{
    Run r(2000, 2005, 2003);
    r.f.g.Menu_State = MenuState::ValueDrivers;
    r.calc.Unit_Rate = 0.1;
    r.period(2001, 2002);
    r.set(CashFlowColumn::OCF, 2001, {0, 121});
    r.set(CashFlowColumn::OCFD, 2001, {110, 0});
    QVERIFY(r.drivers());
    // Read as text because NPV_Sales must be NULL while the margins are 0. No sales at all is a
    // warning and not an error, unlike sales whose present value cancels out.
    QCOMPARE(r.f.rows(QStringLiteral("SELECT Sales, NPV_Sales, OSM, WCM, NSIM, OCFDM, CVAI FROM Business_Ratio")),
             QStringList{QStringLiteral("0|NULL|0|0|0|0|0")});
    // Both flows are still valued, seen from 2003: 121 of 2002 stays as it is, and 110 of 2001
    // grows to 110 * 1.1 = 121.
    QVERIFY(qFuzzyCompare(r.field("OCF"), 121.0));
    QVERIFY(qFuzzyCompare(r.field("OCFD"), 121.0));
    QCOMPARE(r.f.messages.texts(), QStringList{IncompleteSales});
}

void DriversTest::failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("number");
    QTest::newRow("sales whose present value is 0") << "npv sales" << int(ErrorNumber::DivisionByZero);
    QTest::newRow("no demand in the period") << "no ocfd" << int(ErrorNumber::DivisionByZero);
    QTest::newRow("a CPI of 0 in the period") << "zero cpi" << int(ErrorNumber::DivisionByZero);
    QTest::newRow("current year after the range") << "late" << int(ErrorNumber::IndexOutOfRange);
    QTest::newRow("period ending before it starts") << "reversed" << int(ErrorNumber::IndexOutOfRange);
    QTest::newRow("empty shares") << "null shares" << int(ErrorNumber::InvalidUseOfNull);
    QTest::newRow("unit gone") << "no unit" << int(ErrorNumber::Database);
}

void DriversTest::failures()
{
    QFETCH(QString, fault);
    QFETCH(int, number);
    // The arrays end in 2005, so with 2007 as the current year there is no CPI to bring sales to
    // today's prices.
    Run r(2000, 2005, fault == QLatin1String("late") ? 2007 : 2004);
    r.f.g.Menu_State = MenuState::ValueDrivers;
    r.calc.Unit_Rate = fault == QLatin1String("npv sales") ? 0.0 : 0.1;
    r.period(2001, 2003);
    r.set(CashFlowColumn::Sales, 2001, {100, 100, 100});
    r.set(CashFlowColumn::OCFD, 2001, {10, 10, 10});
    if (fault == QLatin1String("npv sales")) {
        // Nominal sales that cancel out while their real sum does not.
        r.set(CashFlowColumn::Sales, 2001, {100, -100, 0});
        // With a rate of 0 the present value is 100 - 100 = 0, while real sales are 100 - 100 *
        // 100 / 110, about 9.09. The step therefore sees sales and goes on to divide by their
        // present value.
        r.calc.CPI_Series(2002) = 110.0;
    } else if (fault == QLatin1String("no ocfd")) {
        r.set(CashFlowColumn::OCFD, 2001, {0, 0, 0});
    } else if (fault == QLatin1String("zero cpi")) {
        r.calc.CPI_Series(2003) = 0.0;
    } else if (fault == QLatin1String("reversed")) {
        r.period(2003, 2002);
    } else if (fault == QLatin1String("null shares")) {
        r.f.exec(QStringLiteral("UPDATE Business_Units SET Shares = NULL"));
    } else if (fault == QLatin1String("no unit")) {
        r.f.g.Current_BU_ID = qint32(r.unit + 1);
    }
    // A row of some other unit, to show that a failing step neither removes what is in the table
    // nor adds a row of its own.
    r.f.exec(QStringLiteral("INSERT INTO Business_Ratio (BU_id, Sales) VALUES (77, 1)"));
    try {
        r.calc.Calculate_Value_Drivers();
        QFAIL("no failure");
    } catch (const EngineError &e) {
        QCOMPARE(e.number, number);
    }
    QCOMPARE(r.f.rows(QStringLiteral("SELECT BU_id, Sales FROM Business_Ratio")), QStringList{QStringLiteral("77|1")});
    QCOMPARE(r.f.messages.texts(), QStringList());
}

void DriversTest::clearEmptiesTheTable()
{
    Run r(2000, 2005, 2004);
    // The Run has a single unit, so at least one of these rows belongs to another: the whole table
    // is emptied, not just the current unit's rows.
    r.f.exec(QStringLiteral("INSERT INTO Business_Ratio (BU_id) VALUES (1), (2)"));
    r.calc.Clear_Business_Ratio();
    QCOMPARE(r.f.scalar(QStringLiteral("SELECT count(*) FROM Business_Ratio")).toInt(), 0);
}

QTEST_MAIN(DriversTest)
#include "tst_drivers.moc"
