/*
 * Sets a menu state, lets Fill_Menu_Table fill the table and compares the cells that are off with
 * a list. Two parallel lists tie the "menu,entry" names to the MenuEntry values, and
 * disabledCells() walks them together. Most states set the whole table, NoOutlays changes part of
 * it, and an unknown code changes nothing, so the state filled before matters in the last two
 * cases.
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
    // Paired with entries() by position: index 5 is "2,1" here and Data there. Both have 39 items,
    // and a cell added to one needs its partner at the same place in the other.
    return {"1,1", "1,3", "1,4", "1,5", "1,6", "2,1", "2,2", "2,3", "2,4", "2,5", "2,6", "3,1", "3,2", "3,3",
            "3,4", "3,5", "3,6", "3,7", "3,8", "3,9", "3,10", "3,11", "3,12", "3,13", "3,14", "3,15", "4,1",
            "4,2", "4,3", "5,1", "6,1", "6,2", "6,3", "7,1", "7,2", "7,3", "7,4", "7,5", "7,6"};
}

// The entry each cell of governed() drives, in the same order.
static QList<MenuEntry> entries()
{
    using E = MenuEntry;
    return {E::Database, E::Print_Preview, E::Print_Setup, E::Print, E::Exit, E::Data, E::Business_Units,
            E::Select_Business_Units, E::Edit_Business_Units, E::Investment_Data, E::Cash_Flow_Data, E::Analysis,
            E::Cash_Flow_Analysis, E::Cash_Flow, E::OCF_OCFD, E::NPV_Development, E::SIL_Analysis,
            E::Categorized_OCFD, E::SI, E::Value, E::CVA_Value_Drivers, E::Margins, E::Real_Sales,
            E::Value_Creation, E::Value_Simulation, E::Benchmarking, E::Options, E::Format_Options,
            E::Select_Period, E::Reports, E::Maintenance, E::CPI, E::Currency, E::Help, E::Tarvik_Help,
            E::Support, E::Powerpoint, E::General_Information, E::About};
}

static QStringList disabledCells(const Global_Variables &g)
{
    QStringList off;
    const QList<MenuEntry> driven = entries();
    // The result keeps the order of governed(). QCOMPARE compares lists in order, so the expected
    // lists must follow it too.
    for (qsizetype i = 0; i < governed().size(); ++i)
        if (!g.Menu_Table.isOn(driven.at(i)))
            off << governed().at(i);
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
    // The difference from the codes above is cell 4,3, which is on for 7 to 12.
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
        g.Menu_State = MenuState(before);
        Fill_Menu_Table(g);
        g.Menu_State = MenuState(state);
        Fill_Menu_Table(g);
        QCOMPARE(disabledCells(g), disabled);
    }
}

void MenuTableTest::noOutlaysChangesThreeCells()
{
    Global_Variables g;
    g.Menu_State = MenuState::Margins;
    Fill_Menu_Table(g);
    g.Menu_State = MenuState::NoOutlays;
    Fill_Menu_Table(g);
    QCOMPARE(disabledCells(g), (QStringList{"2,6", "3,1", "4,1", "5,1"}));   // 4,3 stays on from state 11

    // From here the same state gives another result: the three cells are among the 14 already off,
    // and the other 11 stay off.
    g.Menu_State = MenuState::NoUnit;
    Fill_Menu_Table(g);
    g.Menu_State = MenuState::NoOutlays;
    Fill_Menu_Table(g);
    QCOMPARE(disabledCells(g), (QStringList{"1,3", "1,4", "1,5", "2,5", "2,6", "3,1", "3,6", "3,9", "3,13", "3,14",
                                            "4,1", "4,2", "4,3", "5,1"}));
}

void MenuTableTest::unknownCodeLeavesTable()
{
    Global_Variables g;
    QCOMPARE(disabledCells(g).size(), governed().size());   // all off before the first fill
    g.Menu_State = MenuState::UnitChosen;
    Fill_Menu_Table(g);
    const QStringList before = disabledCells(g);
    // The rows above end at 14, so 15 is the first code past them; the fill must keep the table of
    // UnitChosen.
    g.Menu_State = MenuState(15);
    Fill_Menu_Table(g);
    QCOMPARE(disabledCells(g), before);
}

QTEST_APPLESS_MAIN(MenuTableTest)
#include "tst_menutable.moc"
