#pragma once

class QDialog;

namespace tarvik {

// Return in an editable list box of `dialog` presses its default button, as it does in a line
// edit; the box would otherwise take the key for its completion. The box's own answer to the
// key (the list entry chosen, the editing finished) comes first. Call once the boxes exist.
void returnPressesDefault(QDialog *dialog);

} // namespace tarvik
