/*
 * Runs the benchmark calculation on small databases built in code and checks its rows, messages
 * and global state. Each test creates its own bench, adds currencies first and units after them,
 * chooses a current unit, then marks units and starts the run. Expected amounts are not written
 * down as constants: the same calculator values each unit alone in its own currency, and the
 * benchmark must give that result times an exchange factor. The remaining tests cover runs that
 * skip units, fail, are cancelled or have nothing selected, and what such runs leave behind in the
 * ratio table and the globals.
 */
#include "engine/Calculations.h"
#include "store/StateQueries.h"
#include "support/Compare.h"
#include "support/Fixture.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <cmath>

using namespace tarvik;
using test::Fixture;

namespace {

// These are amounts, so the conversion test expects them to scale with the exchange rate and the
// quantity divisor.
const char *const MoneyFields[] = {"Sales", "NPV_Sales", "OCF", "OCFD"};
// These must come out the same in every comparison currency, so they are compared with the unit's
// own figures without a factor.
const char *const RatioFields[] = {"OSM", "WCM", "NSIM", "OCFDM", "CVAI"};

// The benchmark's figures go through an exchange rate: agreement to 1e-7 of their size.
constexpr double Agreement = 1e-7;

// Units with one machine each (outlay in December 1995, in use 1996..2003) and yearly figures
// 1995..2003 in their own currency, valued in 2000. Currencies get their own rate and CPI.
struct Bench
{
    // The database starts without data, so IDs and rows come only from what a test adds. The
    // calculator takes the fixture's context when it is built, and the context gets its pointer
    // back here, once both members exist.
    Bench()
        : f(Fixture::Data::Empty, 2000)
    {
        f.ctx.calculations = &calc;
    }

    // Adds a currency and its CPI series for 1990 to 2010, which covers every cash flow year with
    // room on both sides. The index starts at 100 and compounds: an inflation of 0.04 gives 104 in
    // 1991 and 108.16 in 1992.
    int currency(const QString &abbreviation, double rate, double inflation)
    {
        f.exec(QStringLiteral("INSERT INTO Currency (Name, Abbreviation, Rate_To_USD) VALUES (?, ?, ?)"),
               {abbreviation + QStringLiteral(" land"), abbreviation, rate});
        // The row just inserted is taken to have the highest ID, which holds as long as the tests
        // only add currencies.
        const int id = f.scalar(QStringLiteral("SELECT max(ID) FROM Currency")).toInt();
        for (int y = 1990; y <= 2010; ++y)
            f.exec(QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (?, ?, ?)"),
                   {id, y, 100.0 * std::pow(1.0 + inflation, y - 1990)});
        return id;
    }
    // The currency must have been added before, as it is given by abbreviation. Sales grow by 20
    // and working capital by 5 a year while costs stay at 60 % of the starting sales. With the
    // defaults, 2000 has sales of 1100, costs of 600 and working capital of 125. Different outlays
    // or sales keep the units of a test distinguishable.
    int unit(const QString &name, const QString &currency, double outlay = 1000.0, double sales = 1000.0)
    {
        const int id = f.addUnit(name, currency, 500);
        const int machine = f.addInvestment(id, QStringLiteral("Machine"), 2, 10.0, 1996, 1, 2003, 12);
        f.addOutlay(machine, outlay, 1995, 12);
        for (int y = 1995; y <= 2003; ++y)
            f.exec(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, N_S_I) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {id, y, sales + 20.0 * (y - 1995), sales * 0.6, 100.0 + 5.0 * (y - 1995), 10.0});
        return id;
    }
    // Makes a unit the current one, with its name and currency read back from the database, so the
    // unit must exist there. The raised recalculation flag makes it unsafe to set that flag before
    // this call: a test that wants it false has to clear it afterwards.
    void choose(int unit)
    {
        Global_Variables &g = f.g;
        g.Current_BU_ID = qint32(unit);
        g.Current_BU_Name = f.scalar(QStringLiteral("SELECT Name FROM Business_Units WHERE ID = ?"), {unit}).toString();
        g.Current_Currency_ID =
            qint32(f.scalar(QStringLiteral("SELECT Currency_ID FROM Business_Units WHERE ID = ?"), {unit}).toInt());
        Load_Currency_Abbreviation(f.db.masterData(), g, f.messages);
        g.Recalc_Needed = true;
    }
    // The unit's own value drivers, as the value creation view gets them.
    QVariantMap single(int unit)
    {
        choose(unit);
        f.g.Menu_State = MenuState::ValueCreation;
        f.g.Period_From = 1996;
        f.g.Period_To = 2000;
        // A failed calculation gives an empty map, which callers must check: missing fields would
        // otherwise read as 0 and compare as real figures.
        if (!calc.Calculate_All())
            return {};
        // The table is emptied first so that the first row read below belongs to this unit and not
        // to an earlier call.
        calc.Clear_Business_Ratio();
        calc.Calculate_Value_Drivers();
        return rows().value(0);
    }
    // The benchmark in `comparison` of the units marked, in the order given.
    bool benchmark(int comparison, const QList<int> &marked)
    {
        // Marking comes first because it also sets the currency, period and menu state that the
        // run works with. If marking fails, the calculation is not started.
        return mark(comparison, marked) && calc.Calculate_Benchmark(progress);
    }
    // The units marked and the state as the benchmarking window leaves them.
    bool mark(int comparison, const QList<int> &marked)
    {
        // A result that tests as true means the refill failed. The refill comes before the flags
        // are set, since the flags are kept in the table it fills.
        if (refillBusinessUnitsLocal(f.db.Main_Database))
            return false;
        // Clears any selection first, so exactly the given units are marked, also when a test
        // marks a second time.
        f.exec(QStringLiteral("UPDATE Business_Units_Local SET Selected = 0"));
        for (int id : marked)
            f.exec(QStringLiteral("UPDATE Business_Units_Local SET Selected = -1 WHERE ID = ?"), {id});
        f.g.Current_Currency_ID = qint32(comparison);
        f.g.Menu_State = MenuState::Benchmarking;
        f.g.Period_From = 1996;
        f.g.Period_To = 2000;
        // Messages from earlier steps are dropped, so the texts a test compares come from the run
        // alone.
        f.messages.clear();
        return true;
    }
    // Handed to each run started through benchmark(). It stays empty unless a test sets it, and a
    // callback that returns false cancels the run.
    Calculations::BenchmarkProgress progress;
    // Reads the ratio table in rowid order, which shows the sequence in which the rows were
    // written. Each row is keyed by column name, so the tests do not depend on column positions.
    QList<QVariantMap> rows()
    {
        QSqlQuery q(f.db.Main_Database);
        q.exec(QStringLiteral("SELECT * FROM Business_Ratio ORDER BY rowid"));
        QList<QVariantMap> out;
        while (q.next()) {
            QVariantMap row;
            for (int i = 0; i < q.record().count(); ++i)
                row.insert(q.record().fieldName(i), q.value(i));
            out << row;
        }
        return out;
    }
    QList<int> rowUnits()
    {
        QList<int> out;
        for (const QVariantMap &r : rows())
            out << r.value(QStringLiteral("BU_id")).toInt();
        return out;
    }

    // Must stay declared before the calculator, because members are built in declaration order and
    // the calculator's initializer uses this fixture's context.
    Fixture f;
    Calculations calc{f.ctx};
};

} // namespace

// Qt Test calls each private slot as a test, in the order declared. A slot whose name ends in
// _data fills the table for the test of the same name, which then runs once per row.
class BenchmarkTest : public QObject
{
    Q_OBJECT
private slots:
    void convertsIntoTheComparisonCurrency_data();
    void convertsIntoTheComparisonCurrency();
    void rowsInUnitOrder();
    void recalculationAfterwardsInOwnCurrency();
    void noUnitSelected();
    void comparisonCurrencyWithoutRate_data();
    void comparisonCurrencyWithoutRate();
    void unitsWithoutRateOrOutlaysAreSkipped();
    void failureEndsTheRun();
    void cancelLeavesEverythingAsItWas_data();
    void cancelLeavesEverythingAsItWas();
    void categorySumsGoneAfterBenchmark();
};

// A factor is the unit's rate divided by the comparison currency's rate and by the divisor. SEK
// into USD is 0.125 / 1 = 0.125, USD into SEK is 1 / 0.125 = 8, and SEK into thousands of USD is
// 0.125 / 1000 = 0.000125.
void BenchmarkTest::convertsIntoTheComparisonCurrency_data()
{
    QTest::addColumn<QString>("comparison");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<double>("sekFactor");
    QTest::addColumn<double>("usdFactor");
    QTest::newRow("into USD") << "USD" << 1 << 0.125 << 1.0;
    QTest::newRow("into SEK") << "SEK" << 1 << 1.0 << 8.0;
    QTest::newRow("into USD, thousands") << "USD" << 1000 << 0.000125 << 0.001;
}

void BenchmarkTest::convertsIntoTheComparisonCurrency()
{
    QFETCH(QString, comparison);
    QFETCH(int, divisor);
    QFETCH(double, sekFactor);
    QFETCH(double, usdFactor);
    Bench b;
    // The two currencies differ in inflation as well as in rate. The expected amounts are a plain
    // multiple of the unit's own figures, so only the exchange rate may differ between the two
    // calculations, not the price index.
    const int sek = b.currency(QStringLiteral("SEK"), 0.125, 0.04);
    const int usd = b.currency(QStringLiteral("USD"), 1.0, 0.0);
    const int nordic = b.unit(QStringLiteral("Nordic"), QStringLiteral("SEK"), 8000, 8000);
    const int states = b.unit(QStringLiteral("States"), QStringLiteral("USD"), 1200, 900);
    // Both reference rows are taken before the divisor is changed and before the benchmark
    // replaces the table's contents.
    const QVariantMap ownNordic = b.single(nordic);
    const QVariantMap ownStates = b.single(states);
    QVERIFY(!ownNordic.isEmpty() && !ownStates.isEmpty());

    b.choose(nordic);
    b.f.g.Quantity_Divisor = divisor;
    QVERIFY(b.benchmark(comparison == QLatin1String("USD") ? usd : sek, {nordic, states}));
    QCOMPARE(b.f.messages.texts(), QStringList());
    const QList<QVariantMap> rows = b.rows();
    QCOMPARE(rows.size(), 2);
    const QVariantMap own[] = {ownNordic, ownStates};
    const double factor[] = {sekFactor, usdFactor};
    for (int k = 0; k < 2; ++k) {
        for (const char *field : MoneyFields) {
            const double expected = own[k].value(QLatin1String(field)).toDouble() * factor[k];
            const double actual = rows[k].value(QLatin1String(field)).toDouble();
            QVERIFY2(test::near(actual, expected, Agreement), qPrintable(QStringLiteral("%1 %2: %3, expected %4")
                                                            .arg(k)
                                                            .arg(QLatin1String(field))
                                                            .arg(actual)
                                                            .arg(expected)));
        }
        for (const char *field : RatioFields)
            QVERIFY2(
                test::near(rows[k].value(QLatin1String(field)).toDouble(), own[k].value(QLatin1String(field)).toDouble(),
                           Agreement),
                field);
        // The divisor is stored with each row, so a reader of the table can tell in which quantity
        // its amounts are given.
        QCOMPARE(rows[k].value(QStringLiteral("Quantity")).toInt(), divisor);
        QCOMPARE(rows[k].value(QStringLiteral("StartPeriod")).toInt(), 1996);
        QCOMPARE(rows[k].value(QStringLiteral("EndPeriod")).toInt(), 2000);
        QCOMPARE(rows[k].value(QStringLiteral("Shares")).toInt(), 500);
    }
    // The last unit's factor stays; a comparison currency equal to its own gives 1.
    QCOMPARE(b.f.g.Exchange_Rate, comparison == QLatin1String("USD") ? 1.0 : 8.0);
}

void BenchmarkTest::rowsInUnitOrder()
{
    Bench b;
    const int usd = b.currency(QStringLiteral("USD"), 1.0, 0.02);
    const int first = b.unit(QStringLiteral("First"), QStringLiteral("USD"), 900);
    const int second = b.unit(QStringLiteral("Second"), QStringLiteral("USD"), 1100);
    const int third = b.unit(QStringLiteral("Third"), QStringLiteral("USD"), 1000);
    b.choose(second);
    // Marked as third, first, second but expected by ascending ID. The marks are mere flags on the
    // rows, so the order of marking is not kept.
    QVERIFY(b.benchmark(usd, {third, first, second}));
    QCOMPARE(b.rowUnits(), (QList<int>{first, second, third}));
    // The run works through other units, yet the chosen one must be current again at the end. The
    // recalculation flag stays raised, as the calculator last worked on a benchmark unit.
    QCOMPARE(b.f.g.Current_BU_ID, qint32(second));
    QCOMPARE(b.f.g.Recalc_Needed, true);
    QCOMPARE(b.f.g.Benchmark_Mode, quint8(0));
    // The report header keeps the chosen unit's name, with the benchmark's currency and period.
    QCOMPARE(b.f.rows(QStringLiteral("SELECT Business_Unit, Currency_Abbreviation FROM Report_Header")),
             QStringList{QStringLiteral("Second|USD")});
}

void BenchmarkTest::recalculationAfterwardsInOwnCurrency()
{
    Bench b;
    b.currency(QStringLiteral("SEK"), 0.125, 0.04);
    const int usd = b.currency(QStringLiteral("USD"), 1.0, 0.0);
    const int nordic = b.unit(QStringLiteral("Nordic"), QStringLiteral("SEK"), 8000, 8000);
    const int states = b.unit(QStringLiteral("States"), QStringLiteral("USD"));
    b.choose(nordic);
    QVERIFY(b.calc.Calculate_All());
    const QString results = QStringLiteral("SELECT * FROM Cash_Flow_Results ORDER BY Year");
    const QStringList before = b.f.rows(results);
    QVERIFY(b.benchmark(usd, {states, nordic}));
    QCOMPARE(b.f.rows(results), before); // not rewritten by the benchmark
    QCOMPARE(b.f.g.Current_BU_ID, qint32(nordic));
    QCOMPARE(b.f.g.Recalc_Needed, true);

    // The next single-unit view recalculates the chosen unit in its own currency.
    b.choose(nordic);
    // Empties the results so that the rows compared below can only come from the new calculation
    // and not from the one before the benchmark.
    b.f.exec(QStringLiteral("DELETE FROM Cash_Flow_Results"));
    QVERIFY(b.calc.Calculate_All());
    QCOMPARE(b.f.g.Exchange_Rate, 1.0);
    QCOMPARE(b.f.rows(results), before);
}

void BenchmarkTest::noUnitSelected()
{
    Bench b;
    const int usd = b.currency(QStringLiteral("USD"), 1.0, 0.0);
    const int unit = b.unit(QStringLiteral("Alone"), QStringLiteral("USD"));
    b.choose(unit);
    // Stands for the result of an earlier run; it must survive a run that ends before any unit is
    // computed.
    b.f.exec(QStringLiteral("INSERT INTO Business_Ratio (BU_id, Sales) VALUES (?, 5)"), {unit});
    // Cleared after choose(), which raises it. A run with nothing selected must leave it false,
    // since no calculation took place.
    b.f.g.Recalc_Needed = false;
    QVERIFY(!b.benchmark(usd, {}));
    QCOMPARE(b.f.messages.texts(), QStringList{QStringLiteral("There are no Business Units selected!")});
    QCOMPARE(b.f.messages.records.first().title, QStringLiteral("Data Missing"));
    QCOMPARE(b.f.messages.records.first().icon, Messages::Icon::Information);
    QCOMPARE(b.f.g.Benchmark_Mode, quint8(1));
    QCOMPARE(b.f.rows(QStringLiteral("SELECT BU_id, Sales FROM Business_Ratio")),
             QStringList{QStringLiteral("%1|5").arg(unit)});
    QCOMPARE(b.f.g.Recalc_Needed, false);
}

void BenchmarkTest::comparisonCurrencyWithoutRate_data()
{
    // True gives the units' own currency a rate of 0 as well. The comparison currency has a rate
    // of 0 in both rows, and the message tells the two cases apart.
    QTest::addColumn<bool>("unitRateToo");
    QTest::addColumn<QString>("message");
    QTest::newRow("comparison rate 0") << false << "Missing/bad data for the selected currency!";
    QTest::newRow("no rate at all") << true << "The Selected Currency does not exist!";
}

void BenchmarkTest::comparisonCurrencyWithoutRate()
{
    QFETCH(bool, unitRateToo);
    QFETCH(QString, message);
    Bench b;
    b.currency(QStringLiteral("USD"), unitRateToo ? 0.0 : 1.0, 0.0);
    const int eur = b.currency(QStringLiteral("EUR"), 0.0, 0.0);
    const int one = b.unit(QStringLiteral("One"), QStringLiteral("USD"));
    const int two = b.unit(QStringLiteral("Two"), QStringLiteral("USD"));
    b.choose(two);
    // No unit has the ID 99, so this row cannot be mistaken for one written by the run.
    b.f.exec(QStringLiteral("INSERT INTO Business_Ratio (BU_id) VALUES (99)"));
    // The comparison currency fails every unit alike: one message, and the previous rows stay.
    QVERIFY(!b.benchmark(eur, {one, two}));
    QCOMPARE(b.f.messages.texts(), QStringList{message});
    QCOMPARE(b.f.messages.records.first().title, QStringLiteral("Missing Data"));
    QCOMPARE(b.rowUnits(), QList<int>{99});
    QCOMPARE(b.f.g.Current_BU_ID, qint32(two));
    QCOMPARE(b.f.g.Benchmark_Mode, quint8(1));
}

void BenchmarkTest::unitsWithoutRateOrOutlaysAreSkipped()
{
    Bench b;
    const int usd = b.currency(QStringLiteral("USD"), 1.0, 0.0);
    b.currency(QStringLiteral("EUR"), 0.0, 0.0);
    const int good = b.unit(QStringLiteral("Good"), QStringLiteral("USD"));
    const int badRate = b.unit(QStringLiteral("Bad rate"), QStringLiteral("EUR"));
    const int noCurrency = b.unit(QStringLiteral("No currency"), QStringLiteral("USD"));
    // The unit is created with a valid currency and loses it afterwards, which makes a case
    // separate from a currency whose rate is 0. Both give the same message.
    b.f.exec(QStringLiteral("UPDATE Business_Units SET Currency_ID = NULL WHERE ID = ?"), {noCurrency});
    const int noOutlays = b.f.addUnit(QStringLiteral("Plans only"), QStringLiteral("USD"));
    // This unit has an investment but no outlay, and it is reported as having no investments.
    b.f.addInvestment(noOutlays, QStringLiteral("Plan"), 2, 10.0, 1996, 1, 2003, 12);
    const int alsoGood = b.unit(QStringLiteral("Also good"), QStringLiteral("USD"), 1500);
    b.choose(good);
    // Skipped units do not make the run fail: it returns true, with one message per skipped unit
    // in unit order, and still reaches the last good unit.
    QVERIFY(b.benchmark(usd, {good, badRate, noCurrency, noOutlays, alsoGood}));
    const QString unitMessage = QStringLiteral("Missing/bad data for one of the selected Business Units!");
    QCOMPARE(b.f.messages.texts(), (QStringList{unitMessage, unitMessage,
                                                QStringLiteral("There are no Investments for this Business Unit!")}));
    QCOMPARE(b.rowUnits(), (QList<int>{good, alsoGood}));
    QCOMPARE(b.f.g.Current_BU_ID, qint32(good));
}

void BenchmarkTest::failureEndsTheRun()
{
    Bench b;
    const int usd = b.currency(QStringLiteral("USD"), 1.0, 0.0);
    const int good = b.unit(QStringLiteral("Good"), QStringLiteral("USD"));
    const int broken = b.f.addUnit(QStringLiteral("Broken"), QStringLiteral("USD"));
    // In use after its off-use year: the demand search divides by zero.
    b.f.addOutlay(b.f.addInvestment(broken, QStringLiteral("Odd"), 2, 10.0, 2003, 1, 1999, 12), 100.0, 1995, 12);
    // The failing unit lies between two good ones, so the run has already computed a unit when it
    // stops and has another still ahead.
    const int after = b.unit(QStringLiteral("After"), QStringLiteral("USD"));
    b.choose(after);
    b.f.exec(QStringLiteral("INSERT INTO Business_Ratio (BU_id, Sales) VALUES (99, 5)"));
    QVERIFY(!b.benchmark(usd, {good, broken, after}));
    // The ID in the text depends on the order of creation above: the first unit's machine is
    // investment 1, so the odd one is 2.
    QCOMPARE(b.f.messages.texts(), QStringList{QStringLiteral("11 Division by zero (unit \"Broken\", investment \"Odd\" (ID 2))")});
    QCOMPARE(b.f.messages.records.first().title, QStringLiteral("Tarvik"));
    // No partial set of rows is left for the outputs: the previous run's rows are back.
    QCOMPARE(b.f.rows(QStringLiteral("SELECT BU_id, Sales FROM Business_Ratio")), QStringList{QStringLiteral("99|5")});
    QCOMPARE(b.f.g.Current_BU_ID, qint32(after));
    QCOMPARE(b.f.g.Benchmark_Mode, quint8(1));
    QCOMPARE(b.f.g.Recalc_Needed, true);
}

void BenchmarkTest::cancelLeavesEverythingAsItWas_data()
{
    // The number, counted from 1, of the progress call that answers false. With 2, the first unit
    // is computed and the run stops as the second is announced.
    QTest::addColumn<int>("cancelAt");
    // clang-format off
    QTest::newRow("before the first unit") << 1;
    QTest::newRow("after a unit was computed") << 2;
    QTest::newRow("before the last unit") << 3;
    // clang-format on
}

void BenchmarkTest::cancelLeavesEverythingAsItWas()
{
    QFETCH(int, cancelAt);
    Bench b;
    const int usd = b.currency(QStringLiteral("USD"), 1.0, 0.0);
    b.currency(QStringLiteral("SEK"), 0.125, 0.02);
    const int one = b.unit(QStringLiteral("One"), QStringLiteral("SEK"));
    const int two = b.unit(QStringLiteral("Two"), QStringLiteral("USD"), 1500);
    const int three = b.unit(QStringLiteral("Three"), QStringLiteral("SEK"), 800);
    // A first run leaves its rows and its header; the cancelled one must not touch them.
    b.choose(two);
    QVERIFY(b.benchmark(usd, {one, two}));
    // Marking writes to the local database, so it has to come before the file and the globals are
    // recorded.
    QVERIFY(b.mark(usd, {one, two, three}));
    const Global_Variables before = b.f.g;
    QFile local(b.f.localPath());
    QVERIFY(local.open(QIODevice::ReadOnly));
    const QByteArray bytes = local.readAll();
    local.close();

    QStringList told;
    b.progress = [&](int unit, int units, const QString &name) {
        told << QStringLiteral("%1/%2 %3").arg(unit).arg(units).arg(name);
        return unit < cancelAt;
    };
    // Called directly instead of through benchmark(), which would mark the units again and so
    // write to the file whose bytes are compared.
    QVERIFY(!b.calc.Calculate_Benchmark(b.progress));
    QVERIFY(b.calc.benchmarkCancelled());
    // The callback is told of a unit before it is computed, and no call follows the refusal. With
    // 2, the list ends at "2/3 Two".
    QCOMPARE(told, (QStringList{"1/3 One", "2/3 Two", "3/3 Three"}.mid(0, cancelAt)));
    QVERIFY(local.open(QIODevice::ReadOnly));
    QCOMPARE(local.readAll(), bytes);
    QCOMPARE(b.rowUnits(), (QList<int>{one, two}));
    const Global_Variables &g = b.f.g;
    QCOMPARE(g.Current_BU_ID, before.Current_BU_ID);
    QCOMPARE(g.Current_Currency_ID, before.Current_Currency_ID);
    // The first run ended on a USD unit, which leaves a rate of 1. Computing the SEK unit in the
    // cancelled run needs 0.125, so the old value has to be put back.
    QCOMPARE(g.Exchange_Rate, before.Exchange_Rate);
    QCOMPARE(g.Start_Year, before.Start_Year);
    QCOMPARE(g.Last_Year.toDouble(), before.Last_Year.toDouble());
    QCOMPARE(g.Investment_Count, before.Investment_Count);
    // The one global checked here against a fixed value for an unfinished run; a completed run
    // leaves 0.
    QCOMPARE(g.Benchmark_Mode, quint8(1));
    QCOMPARE(g.Recalc_Needed, true);
    // Cancelling is not reported as an error; only benchmarkCancelled() distinguishes it from a
    // failure.
    QVERIFY(b.f.messages.texts().isEmpty());

    // The next run is not hindered by the one cancelled.
    b.progress = {};
    QVERIFY(b.benchmark(usd, {one, three}));
    QCOMPARE(b.rowUnits(), (QList<int>{one, three}));
}

// The benchmark run overwrites the arrays but not SI_Graphs: the category sums of the
// calculation run before it are gone with its arrays, never summed from the benchmark's units.
void BenchmarkTest::categorySumsGoneAfterBenchmark()
{
    Bench b;
    const int sek = b.currency(QStringLiteral("SEK"), 0.125, 0.04);
    const int small = b.unit(QStringLiteral("Small"), QStringLiteral("SEK"), 1000);
    const int large = b.unit(QStringLiteral("Large"), QStringLiteral("SEK"), 9000);
    b.choose(small);
    QVERIFY(b.calc.Calculate_All());
    std::vector<CategoryYear> years;
    QCOMPARE(b.calc.categorizedOcfd(1996, 2000, years), std::nullopt);
    // One entry for each year from 1996 to 2000, both ends included. This shows the sums were
    // there before the benchmark.
    QCOMPARE(int(years.size()), 5);
    QVERIFY(b.benchmark(sek, {small, large}));
    // The return value is the same as before, so missing sums show only in the empty vector.
    // Passing the filled vector again also checks that the call removes old entries.
    QCOMPARE(b.calc.categorizedOcfd(1996, 2000, years), std::nullopt);
    QVERIFY(years.empty());
}

QTEST_MAIN(BenchmarkTest)
#include "tst_benchmark.moc"
