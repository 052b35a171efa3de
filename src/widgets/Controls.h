#pragma once

#include <QPushButton>
#include <QString>

namespace tarvik {

// Gives a control its object name, by which the window's code and its tests find it.
template <typename T> T *named(T *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

template <typename T> T *named(T *widget, const char *name)
{
    return named(widget, QString::fromLatin1(name));
}

// A command button that Enter in a box of the window does not press.
inline QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}

} // namespace tarvik
