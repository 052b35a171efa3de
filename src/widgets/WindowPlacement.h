#pragma once

class QWidget;

namespace tarvik {

// Moves a top-level window to the centre of the screen it is on (the primary screen before
// it is shown), by its current size.
void centerOnScreen(QWidget *window);

} // namespace tarvik
