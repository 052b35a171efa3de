#include "engine/Calculations.h"
#include "store/CommandLineRows.h"
#include "store/StateQueries.h"
#include "support/ChosenUnit.h"
#include "support/Compare.h"
#include "support/Fixture.h"

#include <QProcess>
#include <QTest>

using namespace tarvik;
using test::Fixture;
using test::dumpOf;

namespace {

enum class Run { Calculation, ValueDrivers, Benchmark };

} // namespace

class FailedRunsTest : public QObject
{
    Q_OBJECT
private slots:
    void bothFilesAsBefore_data();
    void bothFilesAsBefore();
};

void FailedRunsTest::bothFilesAsBefore_data()
{
    QTest::addColumn<Run>("run");
    QTest::addColumn<int>("unit");      // the unit of the failing run (value drivers: the earlier one)
    QTest::addColumn<int>("year");      // the current year of the failing run
    QTest::addColumn<QString>("setUp"); // a change of the data before the failing run
    QTest::addColumn<QString>("report");
    // clang-format off
    QTest::newRow("calculation failing after its first rewrites")  << Run::Calculation  << 1 << 2013 << QString() << "9 Subscript out of range";
    QTest::newRow("calculation failing after adding years")        << Run::Calculation  << 2 << 2100 << QString() << "9 Subscript out of range";
    QTest::newRow("value drivers failing after clearing the table") << Run::ValueDrivers << 2 << 2026 << "UPDATE Business_Units SET Shares = NULL" << "94 Invalid use of Null";
    QTest::newRow("benchmark failing after its first unit")        << Run::Benchmark    << 1 << 2100 << QString() << "9 Subscript out of range";
    // clang-format on
}

// A run that fails leaves every table of both files exactly as it was, whatever it had
// written before it failed: the results of the previous run, the master data (a run adds
// missing Cash_Flow_Data years) and the work tables.
void FailedRunsTest::bothFilesAsBefore()
{
    QFETCH(Run, run);
    QFETCH(int, unit);
    QFETCH(int, year);
    QFETCH(QString, setUp);
    QFETCH(QString, report);
    Fixture f(Fixture::Data::Demo, 2026);
    QVERIFY(f.ok());
    const QStringList units = f.rows(QStringLiteral("SELECT ID FROM Business_Units ORDER BY ID"));
    QVERIFY(units.size() >= 2);
    Calculations c(f.ctx);
    f.ctx.calculations = &c;
    // A complete earlier run of another unit: its results are what must stay.
    test::chooseUnit(f, units.at(1).toInt() == unit ? units.at(0).toInt() : units.at(1).toInt());
    f.g.Period_From = 2020;
    f.g.Period_To = 2025;
    QVERIFY(c.Calculate_All());
    QVERIFY(c.guarded([&] {
        c.Clear_Business_Ratio();
        c.Calculate_Value_Drivers();
    }));
    if (!setUp.isEmpty())
        f.exec(setUp);
    if (run == Run::Benchmark) {
        // Marking the units is the benchmarking window's own write, before the run.
        QList<int> ids;
        for (const QString &id : units)
            ids << id.toInt();
        QVERIFY(!CommandLineRows::markBenchmarkUnits(f.db.Main_Database, ids, 2020, 2025));
    }
    f.messages.clear();
    const QByteArray local = dumpOf(f.localPath());
    const QByteArray data = dumpOf(f.dataPath());
    QVERIFY(local.contains("INSERT INTO Cash_Flow_Results"));
    QVERIFY(local.contains("INSERT INTO Business_Ratio"));

    f.clock.pinYear(year);
    // The value drivers run on the arrays of the unit's calculation before.
    if (run != Run::ValueDrivers)
        test::chooseUnit(f, unit);
    bool ok = true;
    switch (run) {
    case Run::Calculation:
        ok = c.Calculate_All();
        break;
    case Run::ValueDrivers:
        ok = c.guarded([&] {
            c.Clear_Business_Ratio();
            c.Calculate_Value_Drivers();
        });
        break;
    case Run::Benchmark:
        f.g.Current_Currency_ID =
            f.scalar(QStringLiteral("SELECT ID FROM Currency WHERE Abbreviation = 'USD'")).toInt();
        f.g.Menu_State = MenuState::Benchmarking;
        ok = c.Calculate_Benchmark();
        break;
    }
    QVERIFY(!ok);
    QVERIFY2(f.messages.texts().contains(report), qPrintable(f.messages.texts().join(QLatin1Char('\n'))));
    QCOMPARE(dumpOf(f.localPath()), local);
    QCOMPARE(dumpOf(f.dataPath()), data);
}

QTEST_GUILESS_MAIN(FailedRunsTest)
#include "tst_failed_runs.moc"
