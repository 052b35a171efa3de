#pragma once

class QWidget;

namespace tarvik {

// Moves a top-level window to the centre of the screen it is on (the primary screen before
// it is shown), by its current size.
void centerOnScreen(QWidget *window);
// Centres the window on its screen when it is first shown, by its size then; later shows
// leave it where it is.
void centerOnFirstShow(QWidget *window);

} // namespace tarvik
