/*
 * Drives the main window, its splash, about and selection windows and the database connection
 * dialog as a user would, and checks the captions, menus, messages and shared state that result. A
 * test builds a Fixture with its own local and data files, usually puts a Shell with the main
 * window over it, and calls Form_Load before using the menus. Units are added to the data first
 * and then picked through choose or the dialog itself. The outcome is read from f.g, which holds
 * the current unit, menu state and recalculation flag, and from f.messages, which records message
 * boxes as text. Tests for missing or damaged files spoil them after the Fixture has made them and
 * before the load or the reconnection under test.
 */
#include "ShellFixture.h"
#include "shell/Frm_Select_Business_Units.h"
#include "shell/WinSeek.h"
#include "shell/frmSplash.h"
#include "shell/frm_About.h"
#include "shell/frm_Main.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/SchemaVersion.h"
#include "support/Fixture.h"
#include "support/WindowTest.h"
#include "support/Screenshot.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QClipboard>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QSysInfo>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QFileSystemModel>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace tarvik;
using test::Fixture;
using test::child;
using test::Shell;
using test::choose;

namespace {

// The opening of the message linkCheck expects; the test appends the reason and the path of the
// data file. The comparison is exact, so a change of wording in the program has to be made here
// too.
const QString DataNotFound = QStringLiteral(
    "Can't find the database. Make sure that the database Tarvik_97.mdb is located in the same directory as you "
    "installed the application and that the connection to Tarvik_data.mdb is updated.");

// The governed entries that are switched off, by object name.
QStringList disabledEntries(frm_Main &w)
{
    // Names come back in the order of this list, and QStringList comparison heeds order, so the
    // expected lists in menusFollowTheUnit must follow it. An action that can't be found is
    // reported as "missing:" plus its name, which makes the comparison fail with a readable cause.
    QStringList off;
    for (const char *name : {"mnu_database", "mnu_Print_Setup", "mnu_Print", "mnu_exit", "mnu_Data", "mnu_Business_Units",
                             "mnu_Select_Business_Units", "mnu_Edit_Business_Units", "mnu_Investment_Data",
                             "mnu_Cash_Flow_Data", "mnu_Analysis", "mnu_SIL_Analysis", "mnu_Value", "mnu_Value_Creation",
                             "mnu_Value_Simulation", "mnu_Options", "mnu_Format_Options", "mnu_Select_Period",
                             "mnu_Maintenance", "mnu_CPI", "mnu_Currency", "mnu_Help", "mnu_about"}) {
        auto *a = w.findChild<QAction *>(QString::fromLatin1(name));
        if (!a)
            off << QStringLiteral("missing:") + QString::fromLatin1(name);
        else if (!a->isEnabled())
            off << QString::fromLatin1(name);
    }
    return off;
}

} // namespace

// Each test builds its own Fixture, so units, messages and the chosen unit don't carry over from
// one test to the next and the tests can run in any order.
class ShellTest : public QObject
{
    Q_OBJECT
private slots:
    void menuTree();
    void splashAndAbout();
    void systemInfo();
    void menusFollowTheUnit();
    void selectionDialog();
    void accessibilityActionStartsFromTheEventLoop();
    void returnInTheUnitBoxPressesOk();
    void selectionTakesFirstOfEqualNames();
    void selectionRefusesUnknownName();
    void selectionWithoutUnits();
    void selectionWithMissingCurrency();
    void loadFailsWithoutLocalFile_data();
    void loadFailsWithoutLocalFile();
    void linkCheck_data();
    void linkCheck();
    void connectionDialog();
    void connectionFolderOpensOnFocusOut();
    void connectionDialogWithoutLinks();
    void connectionDialogRefusesBadFile();
    void benchmarkingRefillsLocalUnits();
};

void ShellTest::menuTree()
{
    Fixture f;
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    QCOMPARE(s.main.windowTitle(), QStringLiteral("Tarvik - ") + QDir::toNativeSeparators(QDir::currentPath()));
    s.main.mnu_about_Click();
    // The about window is looked up among the direct children of the main window, so it has to be
    // created with the main window as its parent and be there as soon as the click handler
    // returns.
    test::screenshot(s.main.findChild<QWidget *>(QStringLiteral("frm_About"), Qt::FindDirectChildrenOnly), QStringLiteral("frm_About"));
    auto caption = [&](const char *name) { return s.main.findChild<QAction *>(QString::fromLatin1(name))->text(); };
    QCOMPARE(caption("File"), QStringLiteral("&File"));
    QCOMPARE(caption("mnu_Cash_Flow_Analysis"), QStringLiteral("Cash &Flow Analysis"));
    QCOMPARE(caption("mnu_SI"), QStringLiteral("S&trategic Investments"));
    QCOMPARE(caption("mnu_Currency"), QStringLiteral("C&urrency"));
    QCOMPARE(caption("mnu_about"), QStringLiteral("&About Tarvik..."));
    // These entries exist but are hidden, which is why the action is found first and its
    // visibility checked after.
    QVERIFY(!s.main.findChild<QAction *>(QStringLiteral("mnu_Print_Preview"))->isVisible());
    QVERIFY(!s.main.findChild<QAction *>(QStringLiteral("mnu_Reports"))->isVisible());
    QVERIFY(!s.main.findChild<QAction *>(QStringLiteral("line10"))->isVisible());
    QVERIFY(s.main.findChild<QAction *>(QStringLiteral("mnu_SIL"))->isEnabled());
}

void ShellTest::splashAndAbout()
{
    frmSplash splash;
    splash.show();
    QCOMPARE(splash.lblProductName->text(), QStringLiteral("Tarvik"));
    // TARVIK_VERSION is a string literal that the compiler joins to the one before it, so the
    // check follows the version of the build.
    QCOMPARE(splash.lblversion->text(), QStringLiteral("Version " TARVIK_VERSION));
    QCOMPARE(splash.lblPlatform->text(), QSysInfo::prettyProductName()); // the system it runs on
    QTest::keyClick(&splash, Qt::Key_Space);   // any key closes it
    QVERIFY(!splash.isVisible());

    Fixture f;
    frm_About about(f.ctx);
    QCOMPARE(about.windowTitle(), QStringLiteral("About Tarvik"));
    QCOMPARE(about.lblTitle->text(), QStringLiteral("Tarvik"));
    QCOMPARE(about.lblVersion->text(), QStringLiteral("Version " TARVIK_VERSION));
    QCOMPARE(about.cmdSysInfo->text(), QStringLiteral("&System Info..."));
    about.show();
    QTest::mouseClick(about.cmdOK, Qt::LeftButton);
    QVERIFY(!about.isVisible());
}

// System Info shows what a bug report needs, and Copy puts it on the clipboard.
void ShellTest::systemInfo()
{
    Fixture f;
    frm_About about(f.ctx);
    about.show();
    QTest::mouseClick(about.cmdSysInfo, Qt::LeftButton);
    auto *info = about.findChild<frm_System_Info *>();
    QVERIFY(info);
    // The click may return before the window is up, so its visibility is polled.
    QTRY_VERIFY(info->isVisible());
    const QStringList lines = info->txtInfo->toPlainText().split(QLatin1Char('\n'));
    const QString schema = QStringLiteral(" (schema %1)").arg(SchemaVersion::Current);
    // Each entry is the start of a line, not the whole of it: "SQLite 3." accepts whichever 3.x
    // library is linked, while the two file lines must also carry the current schema number after
    // the path.
    const QStringList expected{
        QStringLiteral("Tarvik " TARVIK_VERSION),
        QStringLiteral("Qt %1 (built with %2)").arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR)),
        QStringLiteral("Operating system: ") + QSysInfo::prettyProductName(),
        QStringLiteral("Working folder: ") + QDir::currentPath(),
        QStringLiteral("SQLite 3."),
        QStringLiteral("Local file: ") + f.localPath() + schema,
        QStringLiteral("Data file: ") + f.dataPath() + schema,
    };
    // A failed QCOMPARE leaves the test, so the loop below can index expected with the positions
    // of lines.
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(lines[i].startsWith(expected[i]), qPrintable(lines[i] + QStringLiteral(" | ") + expected[i]));
    QVERIFY(!info->txtInfo->toPlainText().contains(QStringLiteral("Unavailable")));
    test::screenshot(info, QStringLiteral("frm_System_Info"));
    // Emptied first, so that text left from an earlier copy can't pass for the result of the
    // button.
    QApplication::clipboard()->clear();
    QTest::mouseClick(info->cmdCopy, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), info->txtInfo->toPlainText());
    QVERIFY(f.messages.records.isEmpty());
}

void ShellTest::menusFollowTheUnit()
{
    Fixture f;
    const int with = f.addUnit(QStringLiteral("With outlays"));
    // The outlay is what tells the two units apart: both get an investment with the same figures,
    // but this one alone also has an outlay of 100, and that decides between UnitChosen and
    // NoOutlays below.
    f.addOutlay(f.addInvestment(with, QStringLiteral("Line"), 2, 10, 2020, 1, 2030, 12), 100, 2020, 1);
    const int without = f.addUnit(QStringLiteral("Without outlays"));
    f.addInvestment(without, QStringLiteral("Plan"), 2, 10, 2020, 1, 2030, 12);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    QCOMPARE(f.g.Menu_State, MenuState::NoUnit);
    // Before a unit is chosen, whatever works on a unit is off, while choosing and editing units,
    // maintenance, help and exit stay on.
    const QStringList atStart = {"mnu_Print_Setup", "mnu_Print", "mnu_Investment_Data", "mnu_Cash_Flow_Data", "mnu_Analysis",
                                 "mnu_SIL_Analysis", "mnu_Value", "mnu_Value_Creation", "mnu_Value_Simulation",
                                 "mnu_Options", "mnu_Format_Options", "mnu_Select_Period"};
    QCOMPARE(disabledEntries(s.main), atStart);

    choose(f, QStringLiteral("With outlays"));
    QCOMPARE(f.g.Menu_State, MenuState::UnitChosen);
    // With outlays present a single entry remains off.
    QCOMPARE(disabledEntries(s.main), QStringList{QStringLiteral("mnu_Select_Period")});
    QCOMPARE(f.g.Recalc_Needed, true);

    choose(f, QStringLiteral("Without outlays"));
    QCOMPARE(f.g.Menu_State, MenuState::NoOutlays);
    // Investment data and the value entries stay on for a unit without outlays; cash flow data,
    // analysis and options are off.
    QCOMPARE(disabledEntries(s.main), (QStringList{"mnu_Cash_Flow_Data", "mnu_Analysis", "mnu_Options", "mnu_Select_Period"}));
}

void ShellTest::selectionDialog()
{
    Fixture f;
    // Beta is added before Alpha so that list order and order of entry differ: the box sorts by
    // name, which puts Alpha at index 0 and Beta at 1.
    const int a = f.addUnit(QStringLiteral("Beta"), QStringLiteral("EUR"));
    f.addUnit(QStringLiteral("Alpha"));
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    {
        Frm_Select_Business_Units d(f.ctx);
        QCOMPARE(d.windowTitle(), QStringLiteral("Select Business Unit"));
        QCOMPARE(d.Cmb_Business_Units->count(), 2);
        test::screenshot(&d, QStringLiteral("Frm_Select_Business_Units"));
        QCOMPARE(d.Cmb_Business_Units->itemText(0), QStringLiteral("Alpha"));
        QCOMPARE(d.Cmb_Business_Units->currentText(), QString());
        QVERIFY(!d.Cmd_OK->isEnabled());
        // A click on a disabled button does nothing, so OK is forced on to reach the handler's own
        // check for an empty name.
        d.Cmd_OK->setEnabled(true);
        QTest::mouseClick(d.Cmd_OK, Qt::LeftButton);   // empty text
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("You must select a Business Unit")});
        QCOMPARE(f.messages.records.first().title, QStringLiteral("Tarvik"));
        // Zero means that no unit is chosen; the refused click must leave it so.
        QCOMPARE(f.g.Current_BU_ID, qint32(0));
    }
    choose(f, QStringLiteral("Beta"));
    QCOMPARE(f.g.Current_BU_ID, qint32(a));
    QCOMPARE(f.g.Current_BU_Name, QStringLiteral("Beta"));
    // Beta was added with EUR, so this shows that the currency is taken from the chosen unit.
    QCOMPARE(f.g.Currency_Abbreviation.toString(), QStringLiteral("EUR"));
    // Reopening preselects the current unit.
    Frm_Select_Business_Units again(f.ctx);
    QCOMPARE(again.Cmb_Business_Units->currentText(), QStringLiteral("Beta"));
    QVERIFY(again.Cmd_OK->isEnabled());
    QCOMPARE(again.Cmb_Business_Units->currentIndex(), 1);
    // Down picks the unit after the current one in the list, not the first.
    f.addUnit(QStringLiteral("Gamma"));
    // The dialog named again was filled before Gamma was added, so a new one is needed. Beta is
    // current at index 1, and Down must lead to index 2, Gamma; a box that started without a
    // position would land on Alpha.
    Frm_Select_Business_Units third(f.ctx);
    third.show();
    QTest::keyClick(third.Cmb_Business_Units, Qt::Key_Down);
    QCOMPARE(third.Cmb_Business_Units->currentText(), QStringLiteral("Gamma"));
    // Cancel changes nothing.
    f.g.Recalc_Needed = false;
    // The flag was cleared just before because choose sets it; still false after Cancel, it shows
    // that the choice was not applied.
    QTest::mouseClick(again.Cmd_Cancel, Qt::LeftButton);
    QCOMPARE(f.g.Recalc_Needed, false);
}

// Screen readers and voice control press a menu entry through its accessible action, inside
// their own call: the dialog is started after that call returns, and then answers the mouse.
void ShellTest::accessibilityActionStartsFromTheEventLoop()
{
    Fixture f;
    const int unit = f.addUnit(QStringLiteral("Beta"));
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    s.main.show();
    auto *units = s.main.findChild<QMenu *>(QStringLiteral("mnu_Business_Units"));
    QVERIFY(units);
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(units);
    QVERIFY(menu);
    QAccessibleInterface *select = nullptr;
    // The entry is found by its accessible name, the text a screen reader would announce, rather
    // than by its object name.
    for (int i = 0; i < menu->childCount(); ++i)
        if (menu->child(i)->text(QAccessible::Name) == QStringLiteral("Select..."))
            select = menu->child(i);
    QVERIFY(select);
    QVERIFY(select->actionInterface());
    select->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Checked before control returns to the event loop: a dialog that exists already would have
    // been opened within doAction.
    QVERIFY(!s.main.findChild<Frm_Select_Business_Units *>()); // not inside the action's call
    // QTRY_VERIFY runs the event loop, which is what lets the postponed start of the dialog take
    // place.
    QTRY_VERIFY(s.main.findChild<Frm_Select_Business_Units *>() &&
                s.main.findChild<Frm_Select_Business_Units *>()->isVisible());
    // The dialog may be deleted when it closes. QPointer then turns null, so the wait after the
    // click accepts either a deleted or a hidden dialog.
    QPointer<Frm_Select_Business_Units> d = s.main.findChild<Frm_Select_Business_Units *>();
    test::screenshot(d, QStringLiteral("Frm_Select_Business_Units_accessible"));
    d->Cmb_Business_Units->setCurrentIndex(0);
    // setCurrentIndex doesn't emit activated, which Qt keeps for a choice made by the user, so the
    // signal is sent by hand.
    emit d->Cmb_Business_Units->activated(0);
    QTest::mouseClick(d->Cmd_OK, Qt::LeftButton);
    QTRY_VERIFY(!d || !d->isVisible());
    QCOMPARE(f.g.Current_BU_ID, qint32(unit));
}

// The completed name and Return choose the unit, as OK does; Return on a name that names no
// unit leaves OK off and the dialog open.
void ShellTest::returnInTheUnitBoxPressesOk()
{
    Fixture f;
    const int beta = f.addUnit(QStringLiteral("Beta Works"));
    f.addUnit(QStringLiteral("Alpha"));
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    s.main.show();
    s.main.mnu_Select_Business_Units_Click();
    QPointer<Frm_Select_Business_Units> d = s.main.findChild<Frm_Select_Business_Units *>();
    QVERIFY(d);
    // Keys go to QApplication::focusWidget(), which is null until a window of the program is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(d));
    QLineEdit *edit = d->Cmb_Business_Units->lineEdit();
    // No unit begins with "Gam", so nothing is completed and Return meets a name that isn't in the
    // list.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Gam"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Leaves time for a close that is merely queued; without the wait, a dialog wrongly accepted
    // could still look open in the next check.
    QTest::qWait(50);
    QVERIFY(d && d->isVisible());
    QCOMPARE(f.g.Current_BU_ID, qint32(0));
    // The rejected text has to go first, or the next keys would be added to "Gam".
    edit->clear();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Be")); // completed to "Beta Works"
    QCOMPARE(d->Cmb_Business_Units->currentText(), QStringLiteral("Beta Works"));
    test::screenshot(d, QStringLiteral("Frm_Select_Business_Units_completed"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!d || !d->isVisible());
    QCOMPARE(f.g.Current_BU_ID, qint32(beta));
    // Covers both presses of Return: the unknown name was held back without a message, and the
    // good one was accepted without one.
    QCOMPARE(f.messages.texts(), QStringList());
}

void ShellTest::selectionTakesFirstOfEqualNames()
{
    Fixture f;
    // The twins differ in currency, SEK by default and EUR for the second, so the abbreviation
    // checked below shows which row was read as well as the ID does.
    const int first = f.addUnit(QStringLiteral("Twin"));
    f.addUnit(QStringLiteral("Twin"), QStringLiteral("EUR"));
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    choose(f, QStringLiteral("Twin"));
    QCOMPARE(f.g.Current_BU_ID, qint32(first));
    QCOMPARE(f.g.Currency_Abbreviation.toString(), QStringLiteral("SEK"));
}

void ShellTest::selectionRefusesUnknownName()
{
    Fixture f;
    f.addUnit(QStringLiteral("Real"));
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    Frm_Select_Business_Units d(f.ctx);
    // Stands in for a pick from the list. OK starts disabled while no unit is current, and the
    // click below would do nothing on a disabled button.
    emit d.Cmb_Business_Units->activated(0);
    d.Cmb_Business_Units->setEditText(QStringLiteral("Imaginary"));
    // Cleared beforehand so that a refusal which still asked for a recalculation would show up.
    f.g.Recalc_Needed = false;
    QTest::mouseClick(d.Cmd_OK, Qt::LeftButton);
    QCOMPARE(f.messages.texts(),
             QStringList{QStringLiteral("There is no Business Unit named \"Imaginary\". Choose one from the list.")});
    QCOMPARE(f.g.Current_BU_ID, qint32(0));
    QCOMPARE(f.g.Menu_State, MenuState::NoUnit);
    QCOMPARE(f.g.Recalc_Needed, false);
}

void ShellTest::selectionWithoutUnits()
{
    Fixture f;
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    // The message is counted right after construction, so it has to come from the constructor,
    // before the dialog is ever shown.
    Frm_Select_Business_Units d(f.ctx);
    QCOMPARE(f.messages.records.size(), 1);
    QCOMPARE(f.messages.records.first().text, QStringLiteral("There are no Business Units available!"));
    QCOMPARE(f.messages.records.first().title, QStringLiteral("Missing Data"));
    QCOMPARE(f.messages.records.first().icon, Messages::Icon::Information);
    QCOMPARE(d.Cmb_Business_Units->count(), 0);
}

void ShellTest::selectionWithMissingCurrency()
{
    Fixture f;
    // Written with plain SQL so that the unit can point to currency 99, for which there is no
    // currency record.
    f.exec(QStringLiteral("INSERT INTO Business_Units (Name, Currency_ID) VALUES ('Orphan', 99)"));
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    // A marker value: finding "OLD" again afterwards shows that a missing currency leaves the
    // abbreviation alone instead of blanking it.
    f.g.Currency_Abbreviation = Variant(QStringLiteral("OLD"));
    choose(f, QStringLiteral("Orphan"));
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("There is no currency information for the selected Business Unit")});
    QCOMPARE(f.g.Currency_Abbreviation.toString(), QStringLiteral("OLD"));
    QCOMPARE(f.g.Current_Currency_ID, qint32(99));   // the choice still takes effect
    QCOMPARE(f.g.Menu_State, MenuState::NoOutlays);
}

void ShellTest::loadFailsWithoutLocalFile_data()
{
    // The two rows lead to different messages, since a missing file and an unreadable one need
    // different advice.
    QTest::addColumn<bool>("garbage"); // a file that is no database, else no file
    // clang-format off
    QTest::newRow("no file")      << false;
    QTest::newRow("not a database") << true;
    // clang-format on
}

void ShellTest::loadFailsWithoutLocalFile()
{
    QFETCH(bool, garbage);
    Fixture f;
    Shell s(f);
    // Removed after the window is built but before Form_Load, which is the step that has to
    // notice.
    QVERIFY(QFile::remove(f.localPath()));
    if (garbage) {
        QFile junk(f.localPath());
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // A SQLite file begins with a fixed header text; 4096 times the letter x doesn't match it,
        // so SQLite reports that the file is not a database.
        junk.write(QByteArray(4096, 'x'));
    }
    QVERIFY(!s.main.Form_Load());
    const QString file = QDir::toNativeSeparators(QFileInfo(f.localPath()).absoluteFilePath());
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    // The whole message is compared, advice included. The garbage text names the file alone, while
    // the other also names the current working folder.
    const QString expected =
        garbage ? QStringLiteral("3000 file is not a database\n\nThe file %1 cannot be read as a Tarvik database.\n"
                                 "Replace it with a copy that works, or start Tarvik in another working folder with: "
                                 "tarvik --user-folder, or tarvik FOLDER.")
                      .arg(file)
                : QStringLiteral("3024 Could not find file '%1'.\n\nThe folder %2 holds no Tarvik files.\nStart Tarvik "
                                 "in its own folder with: tarvik --user-folder (as the menu entry does), or in a "
                                 "working folder with: tarvik FOLDER.\nOnce Tarvik runs, File > New Working Folder... "
                                 "makes another.")
                      .arg(file, folder);
    QCOMPARE(f.messages.texts(), QStringList{expected});
    // SQLite by default creates a missing file when it opens one, so this makes sure that a failed
    // start leaves no empty database behind. In the garbage row the file must still be there.
    QCOMPARE(QFile::exists(f.localPath()), garbage); // nothing is created
}

void ShellTest::linkCheck_data()
{
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<bool>("found");
    // clang-format off
    QTest::newRow("present") << "present" << true;
    QTest::newRow("moved away") << "moved" << false;
    // This row also moves the real data file away, then puts a file of junk in its place.
    QTest::newRow("not a database") << "junk" << false;
    // clang-format on
}

void ShellTest::linkCheck()
{
    QFETCH(QString, dataFile);
    QFETCH(bool, found);
    Fixture f;
    Shell s(f);
    if (dataFile != QLatin1String("present"))
        QVERIFY(QFile::rename(f.dataPath(), f.path(QStringLiteral("moved.mdb"))));
    // The rename above has freed the path, so opening it for writing makes a new file and the real
    // data stay intact under the other name.
    if (dataFile == QLatin1String("junk")) {
        QFile junk(f.dataPath());
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(1024, 'j'));
    }
    // The data file is not needed for this step; its absence comes to light in Open_Database.
    QVERIFY(s.main.Form_Load());   // the local file opens either way
    QCOMPARE(s.main.Open_Database(), found);
    if (found) {
        QVERIFY(f.messages.records.isEmpty());
        QVERIFY(!s.main.connectionDialog());
        return;
    }
    QCOMPARE(f.messages.records.size(), 1);
    // A file that is no database is not attached either: its tables are missing alike.
    const QString reason = QStringLiteral("no such table: Business_Units");
    QCOMPARE(f.messages.records.first().text,
             DataNotFound + QStringLiteral("\n\nThe data file %1 is missing or cannot be read (%2). Choose the data "
                                           "file in File > Database Connection..., which opens now.")
                                .arg(QDir::toNativeSeparators(QFileInfo(f.dataPath()).absoluteFilePath()), reason));
    QCOMPARE(f.messages.records.first().title, QStringLiteral("Data not found"));
    QCOMPARE(f.messages.records.first().icon, Messages::Icon::Information);
    QVERIFY(s.main.connectionDialog() && s.main.connectionDialog()->isVisible());
    // A modal dialog would block the menus that the last check expects to be usable.
    QVERIFY(!s.main.connectionDialog()->isModal());
    // The program stays usable: the menus after start are all there.
    QVERIFY(s.main.findChild<QAction *>(QStringLiteral("mnu_Select_Business_Units"))->isEnabled());
}

void ShellTest::connectionDialog()
{
    Fixture f;
    f.addUnit(QStringLiteral("Found again"));
    QDir().mkpath(f.path(QStringLiteral("moved")));
    // The data are moved, not copied, so the old link leads nowhere and the unit can be read again
    // only through a link to the new folder.
    QVERIFY(QFile::rename(f.dataPath(), f.path(QStringLiteral("moved/Tarvik_Data.mdb"))));
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    QVERIFY(!s.main.Open_Database());
    WinSeek *w = s.main.connectionDialog();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Database Connection"));
    test::screenshot(w, QStringLiteral("WinSeek"));
    QCOMPARE(w->cmd_Exit->text(), QStringLiteral("&Cancel"));
    // No file is selected yet, so there is nothing to update to.
    QVERIFY(!child<QPushButton>(w, "Cmd_Update")->isEnabled());
    w->setFolder(f.path(QStringLiteral("moved")));
    w->selectFile(DataFileName);
    QVERIFY(child<QPushButton>(w, "Cmd_Update")->isEnabled());
    w->setFolder(f.path(QStringLiteral(".")));          // a folder change needs a new file click
    QVERIFY(!child<QPushButton>(w, "Cmd_Update")->isEnabled());
    w->setFolder(f.path(QStringLiteral("moved")));
    w->selectFile(DataFileName);
    // Drops the message from the failed Open_Database, so that the next check sees just what the
    // update reports.
    f.messages.clear();
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Update"), Qt::LeftButton);
    QVERIFY(f.messages.records.isEmpty());
    // The caption turns from Cancel to Close once the links are written, as there is nothing left
    // to cancel. The refused updates in later tests keep Cancel for the same reason.
    QCOMPARE(w->cmd_Exit->text(), QStringLiteral("Close"));
    QVERIFY(!child<QPushButton>(w, "Cmd_Update")->isEnabled());
    // Read through the connection that was already open, so the new data file must have been
    // attached without a restart.
    QCOMPARE(f.rows(QStringLiteral("SELECT Name FROM Business_Units")), QStringList{QStringLiteral("Found again")});
    QTest::mouseClick(w->cmd_Exit, Qt::LeftButton);
    QVERIFY(s.main.Open_Database());
    QVERIFY(f.messages.records.isEmpty());
}

// A folder highlighted by keyboard in the folder list opens when the list loses the focus.
void ShellTest::connectionFolderOpensOnFocusOut()
{
    Fixture f;
    QVERIFY(QDir().mkpath(f.path(QStringLiteral("moved"))));
    WinSeek w(f.ctx);
    w.setFolder(f.path(QString()));
    auto *folders = qobject_cast<QFileSystemModel *>(w.dirList->model());
    QVERIFY(folders);
    const QString moved = QDir::cleanPath(QFileInfo(f.path(QStringLiteral("moved"))).absoluteFilePath());
    // QFileSystemModel reads folders in a background thread, so the index of the new folder may
    // not be valid at once.
    QTRY_VERIFY(folders->index(moved).isValid());
    // Moves the highlight as the arrow keys do, without a click or activation; the next check
    // confirms that this alone doesn't open the folder.
    w.dirList->selectionModel()->setCurrentIndex(folders->index(moved), QItemSelectionModel::ClearAndSelect);
    QVERIFY(w.currentFolder() != moved);
    QFocusEvent out(QEvent::FocusOut);
    // Sent straight to the list, so the test needs neither a visible window nor real focus.
    QCoreApplication::sendEvent(w.dirList, &out);
    QCOMPARE(w.currentFolder(), moved);
}

void ShellTest::connectionDialogWithoutLinks()
{
    Fixture f;
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    // Emptied after Form_Load, so the start itself runs with its links in place and only the
    // update finds none.
    f.exec(QStringLiteral("DELETE FROM Linked_Tables"));
    WinSeek w(f.ctx);
    w.setFolder(f.path(QStringLiteral(".")));
    w.selectFile(DataFileName);
    QTest::mouseClick(w.Cmd_Update, Qt::LeftButton);
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral(" There are no records in table Linked_tables")});
    QCOMPARE(f.messages.records.first().title, QStringLiteral("Tarvik"));
    // Still Cancel, because nothing was updated.
    QCOMPARE(w.cmd_Exit->text(), QStringLiteral("&Cancel"));
}

void ShellTest::connectionDialogRefusesBadFile()
{
    Fixture f;
    f.addUnit(QStringLiteral("Still here"));
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    QDir().mkpath(f.path(QStringLiteral("bad")));
    QFile junk(f.path(QStringLiteral("bad/Tarvik_Data.mdb")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'b'));
    // Closing flushes the bytes to disk before the dialog reads the file.
    junk.close();
    // A copy of the links before the attempt. The comparison after it shows that a refused file
    // changes none of them, and the unit query that the old data file is still attached.
    const QStringList links = f.rows(QStringLiteral("SELECT Name, Connect FROM Linked_Tables"));
    WinSeek w(f.ctx);
    w.setFolder(f.path(QStringLiteral("bad")));
    w.selectFile(DataFileName);
    QTest::mouseClick(w.Cmd_Update, Qt::LeftButton);
    QCOMPARE(f.messages.records.size(), 1);
    QCOMPARE(f.messages.records.first().text, QStringLiteral("The connection was not updated: file is not a database"));
    QCOMPARE(f.rows(QStringLiteral("SELECT Name, Connect FROM Linked_Tables")), links);
    QCOMPARE(f.rows(QStringLiteral("SELECT Name FROM Business_Units")), QStringList{QStringLiteral("Still here")});
    QCOMPARE(w.cmd_Exit->text(), QStringLiteral("&Cancel"));
}

void ShellTest::benchmarkingRefillsLocalUnits()
{
    Fixture f;
    f.addUnit(QStringLiteral("One"));
    // The third argument is the number of shares: 0 here, against the default of 1000 for One, as
    // the expected rows show.
    f.addUnit(QStringLiteral("Two"), QStringLiteral("EUR"), 0);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    // A leftover row whose ID matches no unit. It must be gone afterwards, which shows that the
    // table is emptied before it is filled rather than added to.
    f.exec(QStringLiteral("INSERT INTO Business_Units_Local (ID, Name, CashFlowCheck) VALUES (77, 'stale', 'OK')"));
    s.main.mnu_Benchmarking_Click();
    // Each row reads ID, name, selected, shares and check, so "2|Two|0|0|Not Checked" is unit 2,
    // not selected, with no shares. The check starts over for every unit.
    QCOMPARE(f.rows(QStringLiteral("SELECT ID, Name, Selected, Shares, CashFlowCheck FROM Business_Units_Local ORDER BY ID")),
             (QStringList{"1|One|0|1000|Not Checked", "2|Two|0|0|Not Checked"}));
    QCOMPARE(f.g.Menu_State, MenuState::Benchmarking);
    // The window opens as the one child of the main window.
    QCOMPARE(s.children().size(), 1);
    QCOMPARE(s.children().first()->widget()->objectName(), QStringLiteral("Frm_Benchmarking"));
    QVERIFY(s.children().first()->isMaximized());
    // Neither unit has any investments or outlays, so the window opens but reports that it has
    // nothing to compare.
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("There is no cash flow data available!")});
}

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
