#pragma once

#include "core/Context.h"

#include <QString>

#include <functional>

class QCloseEvent;
class QKeyEvent;
class QWidget;

namespace tarvik {

// The browse / edit / add states of a data window with Add, Save and Undo.
//
// The edit flag is set when a row has been shown and cleared before a row is left or saved,
// so that filling the boxes with a row's values does not count as typing. A typed change
// while it is set turns browsing into editing (when a row is shown).
class EditState
{
public:
    enum class Mode { Browsing, Editing, Adding };

    Mode mode() const { return m_mode; }
    bool browsing() const { return m_mode == Mode::Browsing; }
    bool adding() const { return m_mode == Mode::Adding; }

    void reposition() { m_flag = true; }
    void validate() { m_flag = false; }
    bool flag() const { return m_flag; }

    // A typed change. false when it does not count (the flag is off).
    bool edit(bool rowShown)
    {
        if (!m_flag)
            return false;
        if (m_mode == Mode::Browsing && rowShown)
            m_mode = Mode::Editing;
        return true;
    }
    void enterEditing() { m_mode = Mode::Editing; }
    // Add: `shown` is the row to go back to on Undo.
    void startAdd(int shown)
    {
        m_beforeAdd = shown;
        m_mode = Mode::Adding;
    }
    int rowBeforeAdd() const { return m_beforeAdd; }
    void browse() { m_mode = Mode::Browsing; }

private:
    Mode m_mode = Mode::Browsing;
    int m_beforeAdd = -1;
    bool m_flag = false;
};

// After a change of data the engine reads: the results are stale, the menus follow whether
// the unit has outlays (when `checkInvestments`), and the open views are told.
void dataChanged(Context &ctx, bool checkInvestments = true);

// The guard of a window holding unsaved changes when it is about to close: asks Save /
// Discard / Cancel. Save runs `save` (the window's own checks and save), which returns
// whether it succeeded; Discard runs `discard`. Returns whether the window may close.
bool confirmClose(Messages &messages, const QString &what, const std::function<bool()> &save,
                  const std::function<void()> &discard);

// The same for a close event: ignores it when the window must stay.
void guardClose(QCloseEvent *event, bool unsaved, Messages &messages, const QString &what,
                const std::function<bool()> &save, const std::function<void()> &discard);

// Escape closes a master-data window (through its close guard); true when it was Escape.
bool closeOnEscape(QWidget &window, const QKeyEvent &event);

} // namespace tarvik
