/*
 * Builds a QMessageBox for each question, runs it modally and turns the pressed button into an
 * Answer. show() has configure() fill the box, then reads the result in two steps: the two custom
 * buttons by object name, the standard ones by the code exec() returns. The object names set in
 * configure() and those compared in show() must therefore stay the same.
 */
#include "MessageBoxMessages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tarvik {

void MessageBoxMessages::configure(QMessageBox &box, const QString &text, const QString &title, Icon icon,
                                   Buttons buttons)
{
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    // Enter and Escape both mean No here; plain YesNo leaves the choice of default and escape
    // button to Qt.
    case Buttons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    case Buttons::SaveDiscardCancel:
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case Buttons::ReloadOverwriteCancel: {
        // show() tells the custom buttons apart by object name, so a label or its & shortcut can
        // change without touching the lookup.
        box.addButton(QStringLiteral("&Reload"), QMessageBox::AcceptRole)->setObjectName(QStringLiteral("Reload"));
        box.addButton(QStringLiteral("&Overwrite"), QMessageBox::DestructiveRole)
            ->setObjectName(QStringLiteral("Overwrite"));
        box.setStandardButtons(QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    }
}

Messages::Answer MessageBoxMessages::show(const QString &text, const QString &title, Icon icon, Buttons buttons)
{
    // An empty hook is skipped, as calling it would throw std::bad_function_call. It runs before
    // activeWindow() is read, so the parent is chosen from the windows that remain afterwards.
    if (beforeShow)
        beforeShow();
    QMessageBox box(QApplication::activeWindow());
    configure(box, text, title, icon, buttons);
    const int pressed = box.exec();
    // For a custom button exec() returns an opaque value, so these two must be recognised before
    // the switch.
    if (const QAbstractButton *clicked = box.clickedButton()) {
        if (clicked->objectName() == QLatin1String("Reload"))
            return Answer::Reload;
        if (clicked->objectName() == QLatin1String("Overwrite"))
            return Answer::Overwrite;
    }
    switch (pressed) {
    case QMessageBox::Save:
        return Answer::Save;
    case QMessageBox::Discard:
        return Answer::Discard;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        return Answer::Ok;
    }
}

} // namespace tarvik
