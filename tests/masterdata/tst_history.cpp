/*
 * Checks the history window's list against changes made through the row classes. The test writes
 * two units and a CPI row under two user names, points the globals at the first unit and its
 * currency, then opens the window. Each data row picks a table and a user in the two combo boxes
 * and compares the grid, newest change first. The window is built after the writes and the
 * globals, so its list can be read once, on opening.
 */
#include "masterdata/Frm_History.h"
#include "store/BusinessUnitRows.h"
#include "store/CpiRows.h"
#include "support/Fixture.h"
#include "support/WindowTest.h"
#include "widgets/GridExport.h"

#include <QTableWidget>
#include <QtTest>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// The grid's rows as "user|table|change|field|old|new".
QStringList shown(const QTableWidget *grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        // Columns 0 and 3 stay out of the compared text. Each of the other cells must hold an item
        // even when its text is empty, as item() returns null for a cell that was never set.
        for (int c : {1, 2, 4, 5, 6, 7})
            cells << grid->item(r, c)->text();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class tst_history : public QObject
{
    Q_OBJECT
private slots:
    void listsTheUnitsChangesNewestFirst_data();
    void listsTheUnitsChangesNewestFirst();
};

void tst_history::listsTheUnitsChangesNewestFirst_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("rows");
    const QString debt = QStringLiteral("ben|Business_Units|Changed|Debt|40|45");
    const QString shares = QStringLiteral("ana|Business_Units|Changed|Shares|1000|1500");
    // The CPI of 2020 had no earlier figure, so the old value is empty and two bars stand side by
    // side.
    const QString cpi = QStringLiteral("ben|CPI|Added|CPI||104.5");
    // clang-format off
    QTest::newRow("everything")     << "(all tables)"   << "(all users)" << QStringList{cpi, debt, shares};
    QTest::newRow("one user")       << "(all tables)"   << "ana"         << QStringList{shares};
    QTest::newRow("one table")      << "CPI"            << "(all users)" << QStringList{cpi};
    QTest::newRow("table and user") << "Business_Units" << "ben"         << QStringList{debt};
    // clang-format on
}

// Two users' changes of the chosen unit and of its currency's CPI; another unit's change is
// not the chosen unit's history.
void tst_history::listsTheUnitsChangesNewestFirst()
{
    QFETCH(QString, table);
    QFETCH(QString, user);
    QFETCH(QStringList, rows);
    Fixture f;
    const int id = f.addUnit(QStringLiteral("Alpha"));
    f.addUnit(QStringLiteral("Beta"));
    // Runs before the units are read, so units[0] already carries the debt of 40. Its first save
    // then differs in Shares alone, and the later one logs Debt from 40 to 45. The statement
    // itself appears in no expected row.
    f.exec(QStringLiteral("UPDATE Business_Units SET Debt = 40"));
    QList<BusinessUnitRow> units;
    QVERIFY(!BusinessUnitRows::all(f.db.Main_Database, units));
    // The name expected in a history row is the one USER holds at the moment of the save, so it is
    // set again before ben's changes.
    qputenv("USER", "ana");
    units[0].shares = 1500.0;
    QVERIFY(!BusinessUnitRows::save(f.db.Main_Database, units[0]));
    units[1].name = QStringLiteral("Beta 2");
    QVERIFY(!BusinessUnitRows::save(f.db.Main_Database, units[1]));
    qputenv("USER", "ben");
    units[0].debt = 45.0;
    QVERIFY(!BusinessUnitRows::save(f.db.Main_Database, units[0]));
    bool locked = false;
    QVERIFY(!CpiRows::save(f.db.Main_Database, 1, QList<CpiYear>{{2020, 104.5}}, locked));
    f.g.Current_BU_ID = qint32(id);
    f.g.Current_BU_Name = QStringLiteral("Alpha");
    f.g.Current_Currency_ID = 1;

    Frm_History w(f.ctx);
    w.show();
    QCOMPARE(w.Cmb_Table->count(), 3); // all, Business_Units, CPI
    QVERIFY(pick(w, "Cmb_Table", table));
    QVERIFY(pick(w, "Cmb_User", user));
    QCOMPARE(shown(w.Grid_History), rows);
    QVERIFY(GridExport::find(&w));
    QCOMPARE(f.messages.texts(), QStringList());
}

QTEST_MAIN(tst_history)
#include "tst_history.moc"
