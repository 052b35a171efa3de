#include "store/RunStore.h"
#include "store/Transaction.h"
#include "support/Fixture.h"

#include <QTest>

using namespace tarvik;
using tarvik::test::Fixture;

namespace {

// A field as the queries give it: its type, nullness and value.
QString shown(const QVariant &v)
{
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(v.metaType().name()),
                                       v.isNull() ? QStringLiteral("null") : v.toString());
}

} // namespace

class RunStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void yearsFromInvestmentsAsTheQueries_data();
    void yearsFromInvestmentsAsTheQueries();
    void keptRecordSetsAsTheQueries_data();
    void keptRecordSetsAsTheQueries();
};

void RunStoreTest::yearsFromInvestmentsAsTheQueries_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("ranged"); // the range taken from the rows, not by its query
    QTest::newRow("whole years") << "" << true;
    QTest::newRow("empty in-use year") << "UPDATE Investment SET In_Use_Year = NULL WHERE Name = 'B'" << true;
    QTest::newRow("every off-use year empty") << "UPDATE Investment SET Of_Use_Year = NULL" << true;
    QTest::newRow("empty outlay year") << "UPDATE Sub_Investment SET YI = NULL WHERE Amount = 50" << true;
    QTest::newRow("fractional outlay year") << "UPDATE Sub_Investment SET YI = 1993.5 WHERE Amount = 50" << false;
    QTest::newRow("text off-use year") << "UPDATE Investment SET Of_Use_Year = 'late' WHERE Name = 'A'" << false;
    QTest::newRow("no outlays") << "DELETE FROM Sub_Investment" << true;
}

// Inside a run's transaction the count and the year range are read from the investments'
// rows: the same values, of the same types, as the queries of their own give, empty values
// and values SQL compares its own way included; the rows are then the investments' record
// set once.
void RunStoreTest::yearsFromInvestmentsAsTheQueries()
{
    QFETCH(QString, change);
    QFETCH(bool, ranged);
    Fixture f;
    const int unit = f.addUnit(QStringLiteral("Years"));
    const int a = f.addInvestment(unit, QStringLiteral("A"), 2, 10.0, 1996, 1, 2003, 12);
    f.addOutlay(a, 100.0, 1994, 5);
    f.addOutlay(a, 50.0, 1995, 2);
    const int b = f.addInvestment(unit, QStringLiteral("B"), 7, 8.0, 1995, 3, 2001, 6);
    f.addOutlay(b, 70.0, 1996, 1);
    f.addInvestment(unit, QStringLiteral("No outlays"), 2, 10.0, 1990, 1, 2010, 12);
    if (!change.isEmpty())
        f.exec(change);
    const QSqlDatabase &db = f.db.Main_Database;
    RunStore store;
    Transaction run(db, &store.statements());
    QCOMPARE(run.begun(), std::nullopt);

    const QVariant count = store.outlayInvestmentCount(db, unit);
    const auto range = store.yearRange(db, unit);
    QVERIFY(range->moveFirst());
    const QStringList expected{shown(count), shown(range->field("YI")), shown(range->field("In_Use_Year")),
                               shown(range->field("Of_Use_Year"))};

    RunStore::YearRows rows;
    QVERIFY(store.readYearsFromInvestments(db, unit, rows));
    QCOMPARE(rows.ranged, ranged);
    if (ranged)
        QCOMPARE((QStringList{shown(rows.count), shown(rows.firstOutlay), shown(rows.inUse), shown(rows.offUse)}),
                 expected);
    else
        QCOMPARE(shown(rows.count), expected.first());

    const auto kept = store.takeInvestments(db, unit);
    int read = 0;
    for (bool at = kept->moveFirst(); at; at = kept->moveNext())
        ++read;
    QCOMPARE(qlonglong(read), count.toLongLong());
    // Taken once: the next one is the query again.
    const auto again = store.takeInvestments(db, unit);
    QCOMPARE(again->moveFirst(), read > 0);
}

namespace {

// Every row of a record set, each field by name as the run reads it.
QStringList rowsOf(Snapshot &rows, const QList<const char *> &names)
{
    QStringList out;
    for (bool at = rows.moveFirst(); at; at = rows.moveNext()) {
        QStringList row;
        for (const char *name : names)
            row << shown(rows.field(name));
        out << row.join(QLatin1String(", "));
    }
    return out;
}

} // namespace

void RunStoreTest::keptRecordSetsAsTheQueries_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("as entered") << "";
    QTest::newRow("later outlay entered first") << "UPDATE Sub_Investment SET YI = 1999 WHERE Amount = 100";
    QTest::newRow("two outlays in one month") << "UPDATE Sub_Investment SET YI = 1995, MI = 2 WHERE Amount = 100";
    QTest::newRow("empty outlay year") << "UPDATE Sub_Investment SET YI = NULL WHERE Amount = 50";
    QTest::newRow("empty outlay month") << "UPDATE Sub_Investment SET MI = NULL WHERE Amount = 70";
    QTest::newRow("text outlay year") << "UPDATE Sub_Investment SET YI = 'soon' WHERE Amount = 100";
    QTest::newRow("fractional outlay month") << "UPDATE Sub_Investment SET MI = 2.5 WHERE Amount = 40";
    QTest::newRow("text fields of an investment") << "UPDATE Investment SET IWACC = 'ten', Of_Use_Year = 'late' "
                                                     "WHERE Name = 'A'";
    QTest::newRow("no outlays") << "DELETE FROM Sub_Investment";
}

// The investments and the outlays a run takes after reading its year range are, row by row
// and field by field with their types, what their own queries give.
void RunStoreTest::keptRecordSetsAsTheQueries()
{
    QFETCH(QString, change);
    Fixture f;
    const int unit = f.addUnit(QStringLiteral("Kept"));
    const int other = f.addUnit(QStringLiteral("Other"));
    const int a = f.addInvestment(unit, QStringLiteral("A"), 2, 10.0, 1996, 1, 2003, 12);
    f.addOutlay(a, 100.0, 1994, 5);
    f.addOutlay(a, 50.0, 1995, 2);
    f.addOutlay(a, 40.0, 1995, 3);
    const int b = f.addInvestment(unit, QStringLiteral("B"), 7, 8.0, 1995, 3, 2001, 6);
    f.addOutlay(b, 70.0, 1996, 1);
    f.addOutlay(f.addInvestment(other, QStringLiteral("Elsewhere"), 2, 9.0, 1990, 1, 2000, 12), 10.0, 1989, 1);
    f.addInvestment(unit, QStringLiteral("No outlays"), 2, 10.0, 1990, 1, 2010, 12);
    if (!change.isEmpty())
        f.exec(change);
    const QSqlDatabase &db = f.db.Main_Database;
    RunStore store;
    Transaction run(db, &store.statements());
    QCOMPARE(run.begun(), std::nullopt);
    const QList<const char *> investmentFields{"ID",           "Category_ID", "IWACC",        "YI",
                                               "In_Use_Year",  "In_Use_Month", "Of_Use_Year", "Of_Use_Month"};
    const QList<const char *> outlayFields{"ID", "Amount", "YI", "MI"};
    const QStringList investments = rowsOf(*store.investments(db, unit), investmentFields);
    const QStringList outlays = rowsOf(*store.outlays(db, unit), outlayFields);

    RunStore::YearRows rows;
    QVERIFY(store.readYearsFromInvestments(db, unit, rows));
    QCOMPARE(rowsOf(*store.takeInvestments(db, unit), investmentFields), investments);
    QCOMPARE(rowsOf(*store.takeOutlays(db, unit), outlayFields), outlays);
    // Taken once: the next one is the query again.
    QCOMPARE(rowsOf(*store.takeOutlays(db, unit), outlayFields), outlays);
}

QTEST_GUILESS_MAIN(RunStoreTest)
#include "tst_RunStore.moc"
