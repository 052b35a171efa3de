#pragma once

#include "Clock.h"
#include "Global_Variables.h"
#include "Messages.h"

class QWidget;

namespace tarvik {

class Calculations;
struct Connections; // store/Connections.h: core links no Qt SQL

// What the shell offers to the layers below it, which must not include it: the windows of
// the data and analysis folders call back through this to follow the menus.
class ShellServices
{
public:
    virtual ~ShellServices() = default;
    virtual void Update_Menus() = 0;
    // Sets Menu_State to 0 or 1000 by whether the current unit has outlays, then the menus.
    virtual void Check_Investments() = 0;
    virtual void Open_Analysis_Form() = 0;
    // Shows a window as the main window's maximized child (the only one).
    virtual void showChild(QObject *window) = 0;
    // The main window, parent of the program's own top-level windows.
    virtual QWidget *mainWindow() { return nullptr; }
    // Pending_Form: the child that was active when Select Period or Number Format was
    // chosen, null once it closed or was forgotten.
    virtual QWidget *pendingForm() const { return nullptr; }
    virtual void forgetPendingForm() {}
};

// The shared services every window, the engine and the CLI are handed: one application
// state, its database connections, the message service and the clock. `shell` is null where
// there is no main window. `calculations` is the one engine object whose arrays the views read (owned by the main
// window, or by whoever drives the engine without it); null until one exists.
struct Context
{
    Global_Variables &g;
    Connections &db;
    Messages &messages;
    Clock &clock;
    ShellServices *shell = nullptr;
    Calculations *calculations = nullptr;
};

// Whether a change of the master data must be refused here: a reader's login on the shared
// server. The user is told so; the caller then writes nothing and keeps the window as it was.
inline bool refuseSharedChange(Context &ctx)
{
    if (!ctx.g.Data_Read_Only)
        return false;
    ctx.messages.plain(ReadOnlyShared, Messages::Icon::Information);
    return true;
}

} // namespace tarvik
