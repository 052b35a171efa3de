/*
 * Turns the state of the current unit into enabled and disabled menu entries. Check_Investments
 * sets Menu_State from whether the unit has outlays, Fill_Menu_Table fills the table from the
 * shared variables, and Update_Menus copies the listed cells to the main window's actions, found
 * by object name.
 */
#include "Menu_Operations.h"

#include "store/StateQueries.h"

#include <QAction>
#include <QWidget>

namespace tarvik::Menu_Operations {

const QList<Cell> &cells()
{
    // The two numbers index Menu_Table directly: mnu_Cash_Flow is enabled by Menu_Table[3][3]. A
    // pair that is not listed, such as 1 and 2, drives no entry.
    static const QList<Cell> table = {
        {1, 1, "mnu_database"},        {1, 3, "mnu_Print_Preview"},     {1, 4, "mnu_Print_Setup"},
        {1, 5, "mnu_Print"},           {1, 6, "mnu_exit"},              {2, 1, "mnu_Data"},
        {2, 2, "mnu_Business_Units"},  {2, 3, "mnu_Select_Business_Units"}, {2, 4, "mnu_Edit_Business_Units"},
        {2, 5, "mnu_Investment_Data"}, {2, 6, "mnu_Cash_Flow_Data"},    {3, 1, "mnu_Analysis"},
        {3, 2, "mnu_Cash_Flow_Analysis"}, {3, 3, "mnu_Cash_Flow"},      {3, 4, "mnu_OCF_OCFD"},
        {3, 5, "mnu_NPV_Development"}, {3, 6, "mnu_SIL_Analysis"},      {3, 7, "mnu_Categorized_OCFD"},
        {3, 8, "mnu_SI"},              {3, 9, "mnu_Value"},             {3, 10, "mnu_CVA_Value_Drivers"},
        {3, 11, "mnu_Margins"},        {3, 12, "mnu_Real_Sales"},       {3, 13, "mnu_Value_Creation"},
        {3, 14, "mnu_Value_Simulation"}, {3, 15, "mnu_Benchmarking"},   {4, 1, "mnu_Options"},
        {4, 2, "mnu_Format_Options"},  {4, 3, "mnu_Select_Period"},     {5, 1, "mnu_Reports"},
        {6, 1, "mnu_Maintenance"},     {6, 2, "mnu_CPI"},               {6, 3, "mnu_Currency"},
        {7, 1, "mnu_Help"},            {7, 2, "mnu_Tarvik_Help"},       {7, 3, "mnu_support"},
        {7, 4, "mnu_Powerpoint"},      {7, 5, "mnu_General_Information"}, {7, 6, "mnu_about"},
    };
    return table;
}

void Update_Menus(Global_Variables &g, QWidget *mainWindow)
{
    // Done before the window is tested, so the table is up to date even when there is no window to
    // apply it to.
    Fill_Menu_Table(g);
    if (!mainWindow)
        return;
    for (const Cell &c : cells())
        if (auto *action = mainWindow->findChild<QAction *>(QString::fromLatin1(c.objectName)))
            action->setEnabled(g.Menu_Table[c.menu][c.entry]);
}

void Check_Investments(Context &ctx, QWidget *mainWindow)
{
    bool hasOutlays = false;
    if (auto e = unitHasOutlays(ctx.g.Main_Database, ctx.g.Current_BU_ID, hasOutlays)) {
        // A failed query counts as no outlays, whatever it left in the flag, and the menus are
        // still updated for that state.
        ctx.messages.error(*e, QStringLiteral(" :"));
        hasOutlays = false;
    }
    ctx.g.Menu_State = hasOutlays ? MenuState::UnitChosen : MenuState::NoOutlays;
    Update_Menus(ctx.g, mainWindow);
}

} // namespace tarvik::Menu_Operations
