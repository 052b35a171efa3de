#pragma once

#include "core/Messages.h"

class QWidget;

namespace tarvik {

// The program's message boxes.
class MessageBoxMessages : public Messages
{
public:
    Answer show(const QString &text, const QString &title, Icon icon, Buttons buttons) override;
};

} // namespace tarvik
