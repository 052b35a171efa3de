#pragma once

#include "core/Clock.h"
#include "core/Messages.h"

#include <QString>
#include <QStringList>

namespace tarvik::StartFolder {

// What the desktop program's arguments ask for (the program's name left out).
struct Arguments
{
    bool userFolder = false; // --user-folder
    QString folder;          // FOLDER
    QString unknown;         // the first argument that is neither: the program stops
};
Arguments parse(const QStringList &arguments);

// Makes the folder the arguments name the working folder: FOLDER when given (checked as
// File > Open Working Folder... checks it), else the per-user folder with --user-folder (made
// on first use, as tarvik-cli init makes one), else the folder the program was started in.
// Gives false, after the message, when the program cannot work there and must end.
bool enter(const Arguments &arguments, Messages &messages, const Clock &clock);

} // namespace tarvik::StartFolder
