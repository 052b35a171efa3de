/*
 * Checks the undo and redo of saved changes through the main window, against a demo folder written
 * for the test. Each test pairs a Fixture, which holds the data and the recorded messages, with a
 * Shell, which runs menu commands on the window. A test makes a change as a user would, then
 * compares the data tables, the menu captions and the open windows before and after the undo.
 * Answers to questions are scripted before the click that raises them, and messages are cleared
 * before the step whose silence or text is checked.
 */
#include "ShellFixture.h"
#include "masterdata/frm_Business_Units.h"
#include "masterdata/frm_Investment_Data.h"
#include "store/Sql.h"
#include "store/WorkingFolder.h"
#include "support/FileTables.h"
#include "support/Fixture.h"
#include "support/WindowTest.h"
#include "views/frm_Cash_Flow.h"
#include "widgets/FlexGrid.h"

#include <QComboBox>
#include <QDir>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// The name must be the object name of an existing action: the pointer found is used at once.
QString caption(Shell &s, const char *name)
{
    return s.main.findChild<QAction *>(QString::fromLatin1(name))->text();
}

// Deletes the investment through the Investment Data window, as the user does.
void deleteInvestment(Fixture &f, Shell &s, const QString &name)
{
    // A failed check in here ends this helper, not the test that called it; the test then runs on
    // with its own checks.
    auto *w = openChild<frm_Investment_Data>(s, "mnu_Investment_Data");
    QVERIFY(w);
    auto *grid = child<FlexGrid>(w, "Flexdata");
    int row = -1;
    // Row 0 is skipped as the heading, and row keeps -1 when no name matches, so the check below
    // tells a missing investment from a found one.
    for (int r = 1; r < grid->rows(); ++r)
        if (grid->textMatrix(r, 1) == name)
            row = r;
    QVERIFY2(row > 0, qPrintable(name));
    // A real click on the name's cell lets the window load the investment into its boxes; the next
    // check makes sure the right one is about to be deleted.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
    QCOMPARE(child<QLineEdit>(w, "Txt_Name")->text(), name);
    // The answer has to be in place first, because the question comes up while the click on
    // Cmd_Delete is still being handled.
    f.messages.script = {Messages::Answer::Yes};
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Delete"), Qt::LeftButton);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Investment WHERE Name = ?"), {name}).toInt(), 0);
}

// Runs one statement on a connection of its own, past the main window, so that no undo entry is
// made for it.
void outside(Fixture &f, const QString &sql)
{
    QSqlDatabase db;
    QVERIFY(!Database::openPlain(f.dataPath(), false, db));
    const auto e = execute(db, sql);
    // Closed before the result is checked: a failing QVERIFY returns at once and would leave the
    // connection open.
    Database::close(db);
    QVERIFY(!e);
}

} // namespace

class UndoTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Pins the number format, so that texts in the grids don't vary with the machine's
        // regional settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Opening a folder writes the recent folders: never into the user's own settings.
        if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))
            qputenv("XDG_CONFIG_HOME", QDir::temp().filePath(QStringLiteral("tarvik-test-settings")).toLocal8Bit());
    }
    void deleteUndoneViewsFollow();
    void unitDeleteUndoneWindowOpensAgain();
    void refusedAfterAnOutsideChange();
    void anotherFolderStartsAfresh();
};

// The entries name the change; the report on screen follows the undo and the redo.
void UndoTest::deleteUndoneViewsFollow()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    s.main.resize(1200, 800);
    s.main.show();
    choose(f, QStringLiteral("Nordic Paper Mills"));
    QCOMPARE(caption(s, "mnu_Undo"), QStringLiteral("&Undo"));
    QVERIFY(!s.main.findChild<QAction *>(QStringLiteral("mnu_Undo"))->isEnabled());
    QCOMPARE(s.main.findChild<QAction *>(QStringLiteral("mnu_Undo"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(s.main.findChild<QAction *>(QStringLiteral("mnu_Redo"))->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    auto *report = openChild<frm_Cash_Flow>(s, "mnu_Cash_Flow");
    QVERIFY(report);
    // The grid texts and the tables are both kept, since the undo has to restore the stored rows
    // and also the figures on screen.
    const QStringList withMachine = gridTexts(report->Grid1);
    const FileTables before = dataTablesOf(f.dataPath());

    deleteInvestment(f, s, QStringLiteral("Paper machine PM4"));
    // Drops the question asked by the deletion, so the last check of this test sees what undo and
    // redo themselves report.
    f.messages.clear();
    const FileTables after = dataTablesOf(f.dataPath());
    QCOMPARE(caption(s, "mnu_Undo"), QStringLiteral("&Undo Delete Investment 'Paper machine PM4'"));
    // The deletion took place in another window, so the report is opened again and its pointer
    // fetched anew.
    report = openChild<frm_Cash_Flow>(s, "mnu_Cash_Flow");
    QVERIFY(report);
    const QStringList without = gridTexts(report->Grid1);
    // Without a visible difference here, the comparisons after undo and redo would pass even if
    // the report never refreshed.
    QVERIFY(without != withMachine);

    s.run("mnu_Undo");
    TARVIK_COMPARE_FILES(dataTablesOf(f.dataPath()), before);
    // The tables are compared at once, but the report gets time to catch up, as its refresh may
    // need the event loop.
    QTRY_COMPARE(gridTexts(report->Grid1), withMachine);
    QCOMPARE(s.main.statusBar()->currentMessage(), QStringLiteral("Cash Flow Report was recalculated: its data changed."));
    QCOMPARE(caption(s, "mnu_Undo"), QStringLiteral("&Undo"));
    QCOMPARE(caption(s, "mnu_Redo"), QStringLiteral("&Redo Delete Investment 'Paper machine PM4'"));

    s.run("mnu_Redo");
    TARVIK_COMPARE_FILES(dataTablesOf(f.dataPath()), after);
    QTRY_COMPARE(gridTexts(report->Grid1), without);
    QCOMPARE(caption(s, "mnu_Undo"), QStringLiteral("&Undo Delete Investment 'Paper machine PM4'"));
    QCOMPARE(f.messages.texts(), QStringList());
}

// The unit comes back with its investments, outlays and figures; the window that showed it
// opens again on it.
void UndoTest::unitDeleteUndoneWindowOpensAgain()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    choose(f, QStringLiteral("Atlantic Foods"));
    const FileTables before = dataTablesOf(f.dataPath());
    s.run("mnu_Edit_Business_Units");
    auto *units = s.main.findChild<frm_Business_Units *>();
    QVERIFY(units);
    QCOMPARE(control<QComboBox>(*units, "Cmb_Business_Units")->currentText(), QStringLiteral("Atlantic Foods"));
    f.messages.script = {Messages::Answer::Yes};
    click(*units, "Cmd_Delete");
    QCOMPARE(f.g.Menu_State, MenuState::NoUnit);
    QCOMPARE(caption(s, "mnu_Undo"), QStringLiteral("&Undo Delete Business Unit 'Atlantic Foods'"));
    f.messages.clear();

    // Called directly instead of through the menu, to have its result to check.
    QVERIFY(s.main.undoChange());
    TARVIK_COMPARE_FILES(dataTablesOf(f.dataPath()), before);
    // A window given up with deleteLater stays a child until its deferred delete is handled.
    // Without this line the count below could include the old window beside the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(s.main.findChildren<frm_Business_Units *>().size(), 1);
    // Looked up again, since the earlier pointer may belong to the deleted window.
    auto *again = s.main.findChild<frm_Business_Units *>();
    QVERIFY(again);
    QVERIFY(again->isVisible());
    QVERIFY(control<QComboBox>(*again, "Cmb_Business_Units")->findText(QStringLiteral("Atlantic Foods")) >= 0);
    QCOMPARE(f.messages.texts(), QStringList());
}

// Another program changed the rows since the save: the undo is refused with what changed,
// nothing is written and the entry stays.
void UndoTest::refusedAfterAnOutsideChange()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    s.run("mnu_Edit_Business_Units");
    auto *units = s.main.findChild<frm_Business_Units *>();
    QVERIFY(units);
    const QString name = control<QComboBox>(*units, "Cmb_Business_Units")->currentText();
    // Read before the rename, because the lookup goes by the old name.
    const int id = f.scalar(QStringLiteral("SELECT ID FROM Business_Units WHERE Name = ?"), {name}).toInt();
    type(*units, "Txt_Name", QStringLiteral("Renamed Unit"));
    click(*units, "Cmd_Save");
    QCOMPARE(caption(s, "mnu_Undo"), QStringLiteral("&Undo Save Business Unit 'Renamed Unit'"));
    // Debt is not what the save above edited, so the refusal has to notice a change in a column
    // the user never typed in.
    outside(f, QStringLiteral("UPDATE Business_Units SET Debt = 77 WHERE ID = %1").arg(id));
    // Taken after the outside change: equality later shows both that the undo wrote nothing and
    // that the other program's value survived.
    const FileTables changed = tablesOf(f.dataPath());
    f.messages.clear();

    s.run("mnu_Undo");
    // With an ID of 3 the third line would read: Business_Units 3 'Renamed Unit' was changed
    // (Debt).
    QCOMPARE(f.messages.texts(),
             QStringList{QStringLiteral("Undo Save Business Unit 'Renamed Unit' was refused.\n\nAnother program or user "
                                        "changed the data since:\nBusiness_Units %1 'Renamed Unit' was changed "
                                        "(Debt)\nNothing was changed.")
                             .arg(id)});
    TARVIK_COMPARE_FILES(tablesOf(f.dataPath()), changed);
    QCOMPARE(caption(s, "mnu_Undo"), QStringLiteral("&Undo Save Business Unit 'Renamed Unit'"));
    // A refused undo must not move the position in the stack, or the change would be offered for
    // redo although it still stands.
    QVERIFY(!s.main.undoStack().canRedo());
}

// Undo entries describe rows of one folder, so opening another has to empty the stack and disable
// the command.
void UndoTest::anotherFolderStartsAfresh()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    choose(f, QStringLiteral("Nordic Paper Mills"));
    deleteInvestment(f, s, QStringLiteral("Paper machine PM4"));
    // Makes sure there is an entry to lose; otherwise the checks after the switch would prove
    // nothing.
    QVERIFY(s.main.undoStack().canUndo());
    QTemporaryDir other;
    // The call returns something that tests false on success, hence the negation.
    QVERIFY(!WorkingFolder::create(other.path(), true, 2026, {}));
    QVERIFY(s.main.openWorkingFolder(other.path()));
    QVERIFY(!s.main.undoStack().canUndo());
    QCOMPARE(caption(s, "mnu_Undo"), QStringLiteral("&Undo"));
    QVERIFY(!s.main.findChild<QAction *>(QStringLiteral("mnu_Undo"))->isEnabled());
}

// Supplies main() with a QApplication, which the windows need. The moc output is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(UndoTest)
#include "tst_undo.moc"
