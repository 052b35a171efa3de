#pragma once

#include "core/Context.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <stdexcept>
#include <string>

namespace tarvik::test {

// The shell as the data windows see it: counts the menu updates and fills the menu table.
class FakeShell : public ShellServices
{
public:
    explicit FakeShell(Global_Variables &g)
        : m_g(g)
    {
    }
    void Update_Menus() override
    {
        ++updates;
        Fill_Menu_Table(m_g);
    }
    void Check_Investments() override { ++checks; }
    void Open_Analysis_Form() override {}
    void showChild(QObject *) override {}

    int updates = 0;
    int checks = 0;

private:
    Global_Variables &m_g;
};

template <typename T> T *control(QWidget &window, const char *name)
{
    T *c = window.findChild<T *>(QString::fromLatin1(name));
    if (!c)
        QTest::qFail(qPrintable(QStringLiteral("no control %1").arg(QString::fromLatin1(name))), __FILE__, __LINE__);
    return c;
}

// The control by its object name, for a test that goes on using it: a missing control ends
// the test function (the exception is reported as its failure) instead of a null pointer.
template <typename T> T *child(QWidget *window, const char *name)
{
    T *c = window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (!c)
        throw std::runtime_error("no control " + std::string(name));
    return c;
}

inline void click(QWidget &window, const char *name)
{
    auto *b = control<QAbstractButton>(window, name);
    if (!b)
        return;
    // An option button takes clicks on its indicator and caption only, not on the whole width.
    if (b->inherits("QRadioButton") || b->inherits("QCheckBox"))
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    else
        QTest::mouseClick(b, Qt::LeftButton);
}

// Replaces a box's text as typing would.
inline void type(QWidget &window, const char *name, const QString &text)
{
    if (auto *box = control<QLineEdit>(window, name)) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
}

// Picks the entry with `text` as a click in the list does; an empty text picks nothing.
inline bool pick(QWidget &window, const char *name, const QString &text)
{
    auto *combo = control<QComboBox>(window, name);
    if (!combo)
        return false;
    const int i = combo->findText(text, Qt::MatchExactly);
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    emit combo->activated(i);
    return true;
}

// Shows the window and makes it the active one, so that focus moves can be checked.
inline bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

inline bool focused(QWidget &window, const char *name)
{
    auto *w = control<QWidget>(window, name);
    return w && w->hasFocus();
}

inline bool enabled(QWidget &window, const char *name)
{
    auto *w = control<QWidget>(window, name);
    return w && w->isEnabled();
}

} // namespace tarvik::test
