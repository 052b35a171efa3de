/*
 * Puts scenarios into a fresh database through ScenarioRows and reads them back, by the same
 * interface or by plain SQL. Each test builds its own Fixture without data, adds the units it
 * needs and makes rows with the scenario() helper. The store calls return an optional error, so a
 * negated call means success. save() writes the key into the row it is given, and the rename and
 * remove tests go on with that key.
 */
#include "store/ScenarioRows.h"
#include "support/Fixture.h"

#include <QTest>

using namespace tarvik;
using test::Fixture;

namespace {

// Rows from this helper differ only in unit, name and the fifth input, so inputs[4] is the value
// by which the tests tell one saved row from another.
ScenarioRow scenario(int unit, const QString &name, double wacc)
{
    ScenarioRow r;
    r.unitId = unit;
    r.name = name;
    r.inputs = {0.2, -0.02, -0.03, 0.1, wacc};
    r.deviations = {0.02, 0, 0, 0.01, 1.5};
    return r;
}

} // namespace

// QTest runs the private slots as tests; a slot ending in _data fills the table for the test of
// the same name.
class ScenariosTest : public QObject
{
    Q_OBJECT
private slots:
    void savedPerUnit();
    void savingANameAgainReplacesIt();
    void rename_data();
    void rename();
    void remove();
    void badStoredValueIsRefused_data();
    void badStoredValueIsRefused();
};

void ScenariosTest::savedPerUnit()
{
    Fixture f(Fixture::Data::Empty, 2026);
    const int mill = f.addUnit(QStringLiteral("Mill")), foods = f.addUnit(QStringLiteral("Foods"));
    ScenarioRow base = scenario(mill, QStringLiteral("Base"), 8), high = scenario(mill, QStringLiteral("High rate"), 11),
                other = scenario(foods, QStringLiteral("Base"), 7);
    // The list holds pointers because save() has to write into the rows themselves; a braced list
    // of rows would hold constant copies.
    for (ScenarioRow *r : {&base, &high, &other})
        QVERIFY(!ScenarioRows::save(f.db.Main_Database, *r));
    // The same name in another unit makes a row of its own.
    QVERIFY(base.id > 0 && other.id != base.id);
    QList<ScenarioRow> rows;
    QVERIFY(!ScenarioRows::ofUnit(f.db.Main_Database, mill, rows));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].name, QStringLiteral("Base"));
    QCOMPARE(rows[0].inputs, base.inputs);
    QCOMPARE(rows[0].deviations, base.deviations);
    QCOMPARE(rows[1].inputs[4], 11.0);
    // The list still holds the two rows of the mill here, so a size of 1 shows that ofUnit()
    // replaces the content and does not append.
    QVERIFY(!ScenarioRows::ofUnit(f.db.Main_Database, foods, rows));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].inputs[4], 7.0);
}

void ScenariosTest::savingANameAgainReplacesIt()
{
    Fixture f(Fixture::Data::Empty, 2026);
    const int mill = f.addUnit(QStringLiteral("Mill"));
    ScenarioRow first = scenario(mill, QStringLiteral("Base"), 8);
    QVERIFY(!ScenarioRows::save(f.db.Main_Database, first));
    // The blanks around the name do not count: the save finds the row of the first one, keeps its
    // key and changes the rate from 8 to 9.5.
    ScenarioRow again = scenario(mill, QStringLiteral(" Base "), 9.5);
    QVERIFY(!ScenarioRows::save(f.db.Main_Database, again));
    QCOMPARE(again.id, first.id);
    QList<ScenarioRow> rows;
    QVERIFY(!ScenarioRows::ofUnit(f.db.Main_Database, mill, rows));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].inputs[4], 9.5);
    // A name of blanks alone is refused, and the count of 1 shows that no row was added.
    ScenarioRow unnamed = scenario(mill, QStringLiteral("  "), 1);
    QVERIFY(ScenarioRows::save(f.db.Main_Database, unnamed));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Simulation_Scenarios")).toInt(), 1);
}

// Each name is given to the mill's "Base". "High rate" belongs to the same unit and is refused,
// while its own name is no clash with itself.
void ScenariosTest::rename_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("a new name") << "Low rate" << false;
    QTest::newRow("its own name") << "Base" << false;
    QTest::newRow("another's name") << "High rate" << true;
    QTest::newRow("empty") << " " << true;
}

// The other unit's scenario of the same name does not stand in the way.
void ScenariosTest::rename()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    Fixture f(Fixture::Data::Empty, 2026);
    const int mill = f.addUnit(QStringLiteral("Mill")), foods = f.addUnit(QStringLiteral("Foods"));
    ScenarioRow base = scenario(mill, QStringLiteral("Base"), 8), high = scenario(mill, QStringLiteral("High rate"), 11),
                other = scenario(foods, QStringLiteral("Low rate"), 7);
    for (ScenarioRow *r : {&base, &high, &other})
        QVERIFY(!ScenarioRows::save(f.db.Main_Database, *r));
    const auto e = ScenarioRows::rename(f.db.Main_Database, base.id, name);
    QCOMPARE(bool(e), refused);
    // Read by SQL to see the table itself: a refused rename leaves "Base" in place, an accepted
    // one stores the name without outer blanks.
    QCOMPARE(f.scalar(QStringLiteral("SELECT Name FROM Simulation_Scenarios WHERE ID = ?"), {base.id}).toString(),
             refused ? QStringLiteral("Base") : name.trimmed());
}

void ScenariosTest::remove()
{
    Fixture f(Fixture::Data::Empty, 2026);
    const int mill = f.addUnit(QStringLiteral("Mill"));
    ScenarioRow base = scenario(mill, QStringLiteral("Base"), 8), high = scenario(mill, QStringLiteral("High rate"), 11);
    QVERIFY(!ScenarioRows::save(f.db.Main_Database, base));
    QVERIFY(!ScenarioRows::save(f.db.Main_Database, high));
    QVERIFY(!ScenarioRows::remove(f.db.Main_Database, base.id));
    QList<ScenarioRow> rows;
    QVERIFY(!ScenarioRows::ofUnit(f.db.Main_Database, mill, rows));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].name, QStringLiteral("High rate"));
}

// The values are pieces of SQL, put into the statement as they are, so the text carries its own
// quotes.
void ScenariosTest::badStoredValueIsRefused_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("text") << "'eight'";
    QTest::newRow("blob") << "x'00'";
}

// A value written by another program that is no number is refused, never read as 0.
void ScenariosTest::badStoredValueIsRefused()
{
    QFETCH(QString, value);
    Fixture f(Fixture::Data::Empty, 2026);
    const int mill = f.addUnit(QStringLiteral("Mill"));
    ScenarioRow base = scenario(mill, QStringLiteral("Base"), 8);
    QVERIFY(!ScenarioRows::save(f.db.Main_Database, base));
    // SQLite keeps a text that does not convert to a number as text, even in a numeric column, so
    // such a value can really stand there.
    f.exec(QStringLiteral("UPDATE Simulation_Scenarios SET WACC = %1").arg(value));
    // Starts with one row, so that a failed read that cleared or filled the list would show.
    QList<ScenarioRow> rows{base};
    const auto e = ScenarioRows::ofUnit(f.db.Main_Database, mill, rows);
    QVERIFY(e);
    QCOMPARE(e->description, QStringLiteral("The scenario 'Base' holds a value that is not a number"));
    QCOMPARE(rows.size(), 1); // left as it was
}

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(ScenariosTest)
#include "tst_scenarios.moc"
