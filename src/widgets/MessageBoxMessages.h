#pragma once

#include "core/Messages.h"

#include <functional>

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

    // Runs before each box opens (the start-up closes its splash there, so that no box opens
    // behind it).
    std::function<void()> beforeShow;
};

} // namespace tarvik
