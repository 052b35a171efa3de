#pragma once

#include "core/Context.h"

class QWidget;

namespace tarvik {

class frm_Main;

namespace Period_Selection {

// Opens the window that Menu_State names, after closing the window remembered in
// Pending_Form. Codes without a window open nothing.
void Open_Analysis_Form(Context &ctx, frm_Main &main);

// The window for a Menu_State code, or null when the code has none (yet).
QWidget *createAnalysisForm(Context &ctx, qint16 code);

} // namespace Period_Selection
} // namespace tarvik
