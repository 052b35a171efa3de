#pragma once

#include "core/Context.h"

#include <QList>
#include <QString>

class QAction;
class QWidget;

namespace tarvik::Menu_Operations {

// The menu entry each cell of the menu table drives, in the order the table is applied.
struct Cell
{
    int menu;
    int entry;
    const char *objectName;
};
const QList<Cell> &cells();

// Fills the menu table for Menu_State and applies every cell to its entry of `mainWindow`.
void Update_Menus(Global_Variables &g, QWidget *mainWindow);

// Sets Menu_State to 0 when the current unit has an outlay, else 1000, and applies the menus.
void Check_Investments(Context &ctx, QWidget *mainWindow);

} // namespace tarvik::Menu_Operations
