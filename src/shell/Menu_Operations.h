#pragma once

#include "core/Context.h"

namespace tarvik::Menu_Operations {

// Sets Menu_State to UnitChosen when the current unit has an outlay, else NoOutlays, and
// fills the menu table for it; the main window then applies the table to its entries.
void Check_Investments(Context &ctx);

} // namespace tarvik::Menu_Operations
