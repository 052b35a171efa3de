/*
 * Shared steps for windows that edit data: announcing a change, and settling unsaved edits before
 * closing. Escape only requests a close, so the window's close event, and guardClose where it is
 * called there, still decides.
 */
#include "EditState.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QWidget>

namespace tarvik {

void dataChanged(Context &ctx, bool checkInvestments)
{
    // Set before the event is raised, so a view that reacts to it finds the results already marked
    // stale.
    ctx.g.Recalc_Needed = true;
    if (checkInvestments && ctx.shell)
        ctx.shell->Check_Investments();
    ctx.g.dataEvents.raise();
}

bool confirmClose(Messages &messages, const QString &what, const std::function<bool()> &save,
                  const std::function<void()> &discard)
{
    const Messages::Answer answer =
        messages.show(QStringLiteral("The changes to %1 have not been saved.\n\n"
                                     "Save them before the window closes?")
                          .arg(what),
                      Messages::applicationTitle(), Messages::Icon::Exclamation, Messages::Buttons::SaveDiscardCancel);
    switch (answer) {
    case Messages::Answer::Save:
        // A failed save returns false, which keeps the window open with its edits.
        return save();
    case Messages::Answer::Discard:
        discard();
        return true;
    default:
        return false;
    }
}

void guardClose(QCloseEvent *event, bool unsaved, Messages &messages, const QString &what,
                const std::function<bool()> &save, const std::function<void()> &discard)
{
    // With nothing unsaved, the short circuit skips the question and both callbacks.
    if (!unsaved || confirmClose(messages, what, save, discard))
        event->accept();
    else
        event->ignore();
}

bool closeOnEscape(QWidget &window, const QKeyEvent &event)
{
    if (event.key() != Qt::Key_Escape || event.modifiers() != Qt::NoModifier)
        return false;
    window.close();
    // True even if the close was refused: the key is used up either way.
    return true;
}

} // namespace tarvik
