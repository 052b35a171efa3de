#pragma once

#include "core/Messages.h"

class QMessageBox;
class QWidget;

namespace tarvik {

// The program's message boxes.
class MessageBoxMessages : public Messages
{
public:
    Answer show(const QString &text, const QString &title, Icon icon, Buttons buttons) override;
    // Text, title, icon, buttons and the default and escape buttons of the box.
    static void configure(QMessageBox &box, const QString &text, const QString &title, Icon icon, Buttons buttons);
};

} // namespace tarvik
