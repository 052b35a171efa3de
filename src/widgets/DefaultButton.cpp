/*
 * Makes Enter in an editable combo box press the dialog's default button. returnPressesDefault
 * installs one filter on the boxes, which lets a box handle the key first and then queues the
 * click.
 */
#include "DefaultButton.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace tarvik {

namespace {

class ReturnFilter : public QObject
{
public:
    explicit ReturnFilter(QDialog *dialog)
        : QObject(dialog)
        , m_dialog(dialog)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keypad Enter carries the keypad modifier, so that one is ignored; Enter with Shift or
        // Ctrl passes through.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return QObject::eventFilter(watched, event);
        auto *box = qobject_cast<QComboBox *>(watched);
        if (!box || (box->view() && box->view()->isVisible()))
            return QObject::eventFilter(watched, event); // the open list takes it
        // The box answers first (its completion taken, its entry chosen), then the button.
        box->event(event);
        // The direct event() call bypasses event filters, so this one is not entered again.
        event->accept();
        // Queued, so the click runs after this key event has been dealt with; it is dropped if the
        // dialog is destroyed first.
        QMetaObject::invokeMethod(
            m_dialog,
            [dialog = m_dialog] {
                for (QPushButton *b : dialog->findChildren<QPushButton *>())
                    if (b->isDefault() && b->isEnabled() && b->isVisible()) {
                        b->click();
                        return;
                    }
            },
            Qt::QueuedConnection);
        return true; // pressed once, here, not again by the dialog
    }

private:
    QDialog *m_dialog;
};

} // namespace

void returnPressesDefault(QDialog *dialog)
{
    // The dialog owns the filter. Boxes added or made editable after this call are not covered.
    auto *filter = new ReturnFilter(dialog);
    for (QComboBox *box : dialog->findChildren<QComboBox *>())
        if (box->isEditable())
            box->installEventFilter(filter);
}

} // namespace tarvik
