#pragma once

#include "shell/Frm_Select_Business_Units.h"
#include "shell/frm_Main.h"
#include "store/Database.h"
#include "support/Fixture.h"
#include "views/frm_Cash_Flow.h"
#include "widgets/FlexGrid.h"

#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

namespace tarvik::test {

// The main window over a fixture, serving the windows as their shell while it lives.
struct Shell
{
    explicit Shell(Fixture &f)
        : fixture(f)
        , main(f.ctx)
    {
        f.ctx.shell = &main;
        Database::close(f.db.Main_Database); // the window's load opens it
    }
    ~Shell() { fixture.ctx.shell = nullptr; }
    // Triggers the menu entry named `command` and runs it (commands run from the event loop).
    void run(const char *command)
    {
        main.findChild<QAction *>(QString::fromLatin1(command))->trigger();
        QCoreApplication::sendPostedEvents(&main, QEvent::MetaCall);
    }
    QList<QMdiSubWindow *> children() const { return main.mdiArea()->subWindowList(); }
    Fixture &fixture;
    frm_Main main;
};

// The view the menu entry `command` opened, when it is the one child of the main window.
template <typename T> T *openChild(Shell &s, const char *command)
{
    s.run(command);
    return s.children().size() == 1 ? qobject_cast<T *>(s.children().first()->widget()) : nullptr;
}

inline frm_Cash_Flow *openReport(Shell &s)
{
    return openChild<frm_Cash_Flow>(s, "mnu_Cash_Flow");
}

// A grid's texts, a row a line with its cells joined by '|': what the user reads.
inline QStringList gridTexts(const FlexGrid *g)
{
    QStringList rows;
    for (int r = 0; r < g->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < g->cols(); ++c)
            cells << g->textMatrix(r, c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Picks `name` in the selection dialog and presses OK.
inline void choose(Context &ctx, const QString &name)
{
    Frm_Select_Business_Units dialog(ctx);
    const int i = dialog.Cmb_Business_Units->findText(name);
    QVERIFY(i >= 0);
    dialog.Cmb_Business_Units->setCurrentIndex(i);
    emit dialog.Cmb_Business_Units->activated(i);
    QTest::mouseClick(dialog.Cmd_OK, Qt::LeftButton);
}

inline void choose(Fixture &f, const QString &name)
{
    choose(f.ctx, name);
}

} // namespace tarvik::test
