#pragma once

#include "core/Context.h"

class QWidget;

namespace tarvik {

class frm_Main;

namespace Period_Selection {

// Works out the years the analysis period may cover (CPI years of the currency within the
// unit's investment years) and either opens the view for Menu_State at once, when the kept
// period fits and the dialog was not asked for, or shows the period dialog. No CPI, or too
// little overlap, is reported and nothing opens.
void Select_Period(Context &ctx, frm_Main &main);

// Closes the window remembered in Pending_Form, if it is still open, and forgets it.
void closePendingForm(Context &ctx);

// Opens the window that Menu_State names, after closing the window remembered in
// Pending_Form. The value-driver views first have the engine fill Business_Ratio; when that
// fails (after the error report) nothing opens. Codes without a window open nothing.
void Open_Analysis_Form(Context &ctx, frm_Main &main);

// The window for a Menu_State code, or null when the code has none.
QWidget *createAnalysisForm(Context &ctx, MenuState code);

} // namespace Period_Selection
} // namespace tarvik
