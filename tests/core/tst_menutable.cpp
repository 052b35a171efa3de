/*
 * Checks which menu cells Fill_Menu_Table switches on for each value of Menu_State. A fixed list
 * names the cells under test, and a helper returns those that are off, in list order, so each
 * state is described by its disabled cells. Codes -1 to 14 must set the whole list whatever came
 * before, NoOutlays changes three cells only, and an unknown code changes nothing.
 */
#include "core/Global_Variables.h"

#include <QTest>

using namespace tarvik;

// The enabled cells, written as "menu,entry" lists, for each state.
class MenuTableTest : public QObject
{
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void noOutlaysChangesThreeCells();
    void unknownCodeLeavesTable();
};

static QStringList governed()
{
    // The expected lists must follow this order, because the comparison is by position.
    return {"1,1", "1,3", "1,4", "1,5", "1,6", "2,1", "2,2", "2,3", "2,4", "2,5", "2,6", "3,1", "3,2", "3,3",
            "3,4", "3,5", "3,6", "3,7", "3,8", "3,9", "3,10", "3,11", "3,12", "3,13", "3,14", "3,15", "4,1",
            "4,2", "4,3", "5,1", "6,1", "6,2", "6,3", "7,1", "7,2", "7,3", "7,4", "7,5", "7,6"};
}

static QStringList disabledCells(const Global_Variables &g)
{
    QStringList off;
    for (const QString &cell : governed()) {
        const auto parts = cell.split(QLatin1Char(','));
        // The cell "2,6" is read as Menu_Table[2][6].
        if (!g.Menu_Table[parts[0].toInt()][parts[1].toInt()])
            off << cell;
    }
    return off;
}

void MenuTableTest::rows_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("disabled");
    const QStringList start = {"1,3", "1,4", "1,5", "2,5", "2,6", "3,1", "3,6", "3,9", "3,13", "3,14", "4,1", "4,2", "4,3", "5,1"};
    const QStringList unit = {"4,3", "5,1"};
    const QStringList period = {"5,1"};
    // clang-format off
    QTest::newRow("-1 start") << -1 << start;
    // clang-format on
    for (int code : {0, 1, 2, 3, 4, 5, 6, 13, 14})
        QTest::addRow("%d", code) << code << unit;
    for (int code = 7; code <= 12; ++code)
        QTest::addRow("%d with a period", code) << code << period;
}

void MenuTableTest::rows()
{
    QFETCH(int, state);
    QFETCH(QStringList, disabled);
    Global_Variables g;
    // Each row sets every cell, whatever the state before.
    for (qint16 before : {qint16(-1), qint16(9), qint16(1000)}) {
        // The first fill leaves the table in another state, so a cell the second fill forgot to
        // set would show up.
        g.Menu_State = before;
        Fill_Menu_Table(g);
        g.Menu_State = qint16(state);
        Fill_Menu_Table(g);
        QCOMPARE(disabledCells(g), disabled);
    }
}

void MenuTableTest::noOutlaysChangesThreeCells()
{
    Global_Variables g;
    g.Menu_State = 11;
    Fill_Menu_Table(g);
    g.Menu_State = MenuState::NoOutlays;
    Fill_Menu_Table(g);
    // State 11 had only 5,1 off; NoOutlays adds 2,6, 3,1 and 4,1.
    QCOMPARE(disabledCells(g), (QStringList{"2,6", "3,1", "4,1", "5,1"}));   // 4,3 stays on from state 11

    // From the start state those three cells are already off, so the list stays that of the start
    // state.
    g.Menu_State = -1;
    Fill_Menu_Table(g);
    g.Menu_State = MenuState::NoOutlays;
    Fill_Menu_Table(g);
    QCOMPARE(disabledCells(g), (QStringList{"1,3", "1,4", "1,5", "2,5", "2,6", "3,1", "3,6", "3,9", "3,13", "3,14",
                                            "4,1", "4,2", "4,3", "5,1"}));
}

void MenuTableTest::unknownCodeLeavesTable()
{
    Global_Variables g;
    QCOMPARE(disabledCells(g).size(), governed().size());   // all False before the first fill
    g.Menu_State = 0;
    Fill_Menu_Table(g);
    const QStringList before = disabledCells(g);
    // One past the highest code in the table of rows; the fill for 0 has left a mix of on and off
    // cells to compare with.
    g.Menu_State = 15;
    Fill_Menu_Table(g);
    QCOMPARE(disabledCells(g), before);
}

QTEST_APPLESS_MAIN(MenuTableTest)
#include "tst_menutable.moc"
