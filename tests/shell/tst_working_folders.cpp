/*
 * Checks how the program enters, switches, creates and remembers working folders. A switch has to
 * end in the state of a fresh start in the new folder, while a refused or cancelled one has to
 * leave the folder, open windows, title and database as they were. The tests share two things
 * outside their own objects: the process's current directory, which a successful switch changes,
 * and the user settings, which init clears before each test. WorkingFolder::create and
 * WorkingFolder::check return an error that is empty on success, hence the negated QVERIFY around
 * them.
 */
#include "ShellFixture.h"
#include "core/RecentFolders.h"
#include "masterdata/frm_Business_Units.h"
#include "shell/StartFolder.h"
#include "store/Connections.h"
#include "store/SchemaVersion.h"
#include "store/Sql.h"
#include "store/WorkingFolder.h"
#include "support/FileTables.h"
#include "support/Fixture.h"
#include "support/WindowTest.h"
#include "views/frm_Cash_Flow.h"

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;
using namespace tarvik::test;

namespace {

QSettings settings()
{
    // QSettings can be neither copied nor moved; returning it works because the unnamed object is
    // built directly in the caller's place. A named local variable returned here would not
    // compile.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
}

QString here()
{
    // Cleaned in the same way as the expected paths, so that both can be compared as plain text.
    return QDir::cleanPath(QDir::currentPath());
}

void onFile(const QString &path, const QString &sql)
{
    QSqlDatabase db;
    QVERIFY(!Database::openPlain(path, false, db));
    // The result is kept and the connection closed before it is checked, as a failing QVERIFY
    // returns at once and would leave the file open. That return leaves only this helper; the
    // calling test goes on, marked as failed.
    const auto e = execute(db, sql);
    Database::close(db);
    QVERIFY(!e);
}

// A unit chosen and the Cash Flow Report open: what a switch must reset or, refused, keep.
void busy(Fixture &f, Shell &s)
{
    // The exact count of one child matters later: a switch must bring it to 0 and a refusal must
    // leave it at 1.
    choose(f, QStringLiteral("Nordic Paper Mills"));
    s.run("mnu_Cash_Flow");
    QCOMPARE(s.children().size(), 1);
}

} // namespace

class WorkingFoldersTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // CTest gives each program a settings folder of its own; run alone, one is made here.
        if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))
            qputenv("XDG_CONFIG_HOME", QDir::temp().filePath(QStringLiteral("tarvik-test-settings")).toLocal8Bit());
    }
    // The recent folders and the last unit live in the settings, so leftovers from one test would
    // change the lists the next one expects.
    void init() { settings().clear(); }
    void openResetsAsAtStartUp();
    void refusedFolderKeepsEverything_data();
    void refusedFolderKeepsEverything();
    void unsavedEditKeepsTheFolder();
    void newFolderAsInit_data();
    void newFolderAsInit();
    void newFolderRefusesExistingFiles();
    void recentFolders();
    void lastUnitChosenAgain_data();
    void lastUnitChosenAgain();
    void startArguments_data();
    void startArguments();
};

void WorkingFoldersTest::openResetsAsAtStartUp()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    busy(f, s);
    // Any value other than the start value of 0 would do; it lets the check below tell a reset
    // from a setting nobody touched.
    f.g.Decimals = 2;
    QTemporaryDir other;
    // The second argument decides whether the demo units are put in: with false the folder has the
    // files but no business units.
    QVERIFY(!WorkingFolder::create(other.path(), false, 2026, {}));
    const QString target = QDir::cleanPath(other.path());
    QVERIFY(s.main.openWorkingFolder(other.path()));
    QCOMPARE(here(), target);
    // Closed child windows wait for their deferred deletion and would still be counted without
    // this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(s.children().size(), 0);
    QCOMPARE(f.g.Current_BU_ID, 0);
    QCOMPARE(f.g.Menu_State, MenuState::NoUnit);
    QCOMPARE(f.g.Decimals, 0);
    QVERIFY(f.g.Recalc_Needed);
    QCOMPARE(Database::localPathOf(f.db.Main_Database), QDir(target).filePath(LocalFileName));
    QCOMPARE(s.main.windowTitle(), QStringLiteral("Tarvik - ") + QDir::toNativeSeparators(target));
    // The menus as a program started in that folder shows them.
    {
        // A second main window with its own state and connections starts in the current directory,
        // which the switch has already moved to the target. It serves as the model for the menus.
        // The context refers to the objects above it, so they are declared first and outlive the
        // window.
        Global_Variables g;
        Connections db;
        RecordingMessages messages;
        Clock clock;
        Context ctx{g, db, messages, clock};
        frm_Main started(ctx);
        ctx.shell = &started;
        QVERIFY(started.Form_Load());
        const auto menus = [](const frm_Main &w) {
            QStringList out;
            for (const QAction *a : w.findChildren<QAction *>())
                if (!a->objectName().isEmpty() && !a->objectName().startsWith(QLatin1String("mnu_Recent_Folder")))
                    out << a->objectName() + (a->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
            // The order of findChildren follows the object tree, which may differ between a window
            // in use and a new one; sorting leaves names and states to compare.
            out.sort();
            return out;
        };
        QCOMPARE(menus(s.main), menus(started));
        Database::close(db.Main_Database);
    }
    // The folder the test began in is absent, as Form_Load alone does not enter a folder in the
    // list; a successful switch does.
    QCOMPARE(RecentFolders::list(settings()), QStringList{target});
    QCOMPARE(f.messages.texts(), QStringList());
}

void WorkingFoldersTest::refusedFolderKeepsEverything_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no Tarvik files") << "empty";
    QTest::newRow("foreign file") << "foreign";
    QTest::newRow("newer schema") << "newer";
    // A failing write, as root meets it too (a read-only folder is tested in the store).
    QTest::newRow("cannot be written") << "unwritable";
}

void WorkingFoldersTest::refusedFolderKeepsEverything()
{
    QFETCH(QString, kind);
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    busy(f, s);
    const QString before = here();
    const QString title = s.main.windowTitle();
    QTemporaryDir other;
    // The kind "empty" stays a bare directory. The others start as a valid working folder and are
    // then spoiled in one way each, so that the refusal can have no other cause.
    if (kind != QLatin1String("empty"))
        QVERIFY(!WorkingFolder::create(other.path(), false, 2026, {}));
    if (kind == QLatin1String("foreign")) {
        QVERIFY(QFile::remove(other.filePath(LocalFileName)));
        QFile text(other.filePath(LocalFileName));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("a letter, not a database\n");
    }
    // One above Current is the lowest version that counts as newer than this program knows.
    if (kind == QLatin1String("newer"))
        onFile(other.filePath(DataFileName), QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion::Current + 1));
    // A directory with something in it takes the name of the write check's file. No file can be
    // written under that name, whatever rights the user has, so this works for root too.
    if (kind == QLatin1String("unwritable"))
        QVERIFY(QDir(other.path()).mkpath(WorkingFolder::WriteCheckName + QStringLiteral("/in-the-way")));
    // The reason is taken from the check itself, so the message below is tested for passing it on
    // and not for the wording of each case.
    const auto expected = WorkingFolder::check(other.path());
    QVERIFY(expected);
    // A snapshot of the data file's tables, compared at the end to show that the refused attempt
    // changed nothing in them.
    const FileTables files = tablesOf(other.filePath(DataFileName));

    QVERIFY(!s.main.openWorkingFolder(other.path()));
    QCOMPARE(f.messages.texts(),
             QStringList{QStringLiteral("Tarvik stays in %1.\n\n%2").arg(QDir::toNativeSeparators(before),
                                                                          expected->description)});
    QCOMPARE(here(), before);
    QCOMPARE(s.children().size(), 1);
    QCOMPARE(f.g.Current_BU_Name, QStringLiteral("Nordic Paper Mills"));
    QCOMPARE(s.main.windowTitle(), title);
    QCOMPARE(Database::localPathOf(f.db.Main_Database), QDir(before).filePath(LocalFileName));
    // A refused folder must not be offered again among the recent ones.
    QCOMPARE(RecentFolders::list(settings()), QStringList());
    QCOMPARE(tablesOf(other.filePath(DataFileName)), files);
}

// An edit under way is asked about first; kept, the program stays where it was.
void WorkingFoldersTest::unsavedEditKeepsTheFolder()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    const QString before = here();
    s.run("mnu_Edit_Business_Units");
    auto *units = s.main.findChild<frm_Business_Units *>();
    QVERIFY(units);
    auto *comments = control<QWidget>(*units, "Txt_Comments");
    comments->setFocus();
    // Typing into the field makes the form's contents differ from what is stored, without saving;
    // that is what makes the switch ask.
    QTest::keyClicks(comments, QStringLiteral(" more"));
    QTemporaryDir other;
    QVERIFY(!WorkingFolder::create(other.path(), false, 2026, {}));
    // Cancel must stop the switch before anything is closed: the form stays visible and the old
    // database stays open.
    f.messages.script = {Messages::Answer::Cancel};
    QVERIFY(!s.main.openWorkingFolder(other.path()));
    QCOMPARE(f.messages.records.size(), 1);
    QCOMPARE(f.messages.records.first().buttons, Messages::Buttons::SaveDiscardCancel);
    QCOMPARE(here(), before);
    QVERIFY(units->isVisible());
    QVERIFY(f.db.Main_Database.isOpen());
}

void WorkingFoldersTest::newFolderAsInit_data()
{
    QTest::addColumn<Messages::Answer>("demoAnswer");
    QTest::addColumn<int>("units");
    QTest::newRow("with the demo data") << Messages::Answer::Yes << 3;
    QTest::newRow("empty") << Messages::Answer::No << 0;
}

void WorkingFoldersTest::newFolderAsInit()
{
    QFETCH(Messages::Answer, demoAnswer);
    QFETCH(int, units);
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    QTemporaryDir parent;
    // A folder that does not exist yet, with a space in its name, so both making the directory and
    // handling such a path are covered.
    const QString target = QDir::cleanPath(parent.filePath(QStringLiteral("analysis 2027")));
    // Stands in for the folder dialog, which would block the test. It gives the target for the
    // expected caption alone, so a dialog opened for another purpose gets no folder.
    s.main.chooseFolder = [&](const QString &caption) {
        return caption == QLatin1String("New Working Folder") ? target : QString();
    };
    f.messages.script = {demoAnswer};
    s.run("mnu_New_Working_Folder");
    QCOMPARE(f.messages.texts(),
             QStringList{QStringLiteral("Tarvik will make its files in %1.\n\nInclude the demo data set (three "
                                        "business units with investments, cash flow figures, currencies and CPI)?")
                             .arg(QDir::toNativeSeparators(target))});
    QCOMPARE(here(), target);
    QVERIFY(!WorkingFolder::check(target));
    // The query runs on the database now open, so it also shows that the program moved to the new
    // folder: 3 units with the demo data, 0 without.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Business_Units")).toInt(), units);
    QVERIFY(QFileInfo::exists(QDir(target).filePath(QStringLiteral("CASH_FR.RPT"))));
    QCOMPARE(RecentFolders::list(settings()).value(0), target);
}

void WorkingFoldersTest::newFolderRefusesExistingFiles()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    const QString before = here();
    QTemporaryDir other;
    QVERIFY(!WorkingFolder::create(other.path(), false, 2026, {}));
    const FileTables files = tablesOf(other.filePath(DataFileName));
    QVERIFY(!s.main.newWorkingFolder(other.path(), true));
    // One message and no other: the refusal comes without any question being put first.
    QCOMPARE(f.messages.texts(),
             QStringList{QStringLiteral("No working folder was made in %1.\n\nThe file %2 already exists; nothing was "
                                        "changed.")
                             .arg(QDir::toNativeSeparators(QDir(other.path()).absolutePath()),
                                  QDir::toNativeSeparators(other.filePath(LocalFileName)))});
    QCOMPARE(here(), before);
    QCOMPARE(tablesOf(other.filePath(DataFileName)), files);
}

// The latest folders in the menu, latest first; one that is gone is offered for removal.
void WorkingFoldersTest::recentFolders()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    const QString first = here();
    QTemporaryDir a, b;
    QVERIFY(!WorkingFolder::create(a.path(), false, 2026, {}));
    // This folder has the demo units and the one before has none, so a count of 3 further down
    // proves which of them was opened.
    QVERIFY(!WorkingFolder::create(b.path(), true, 2026, {}));
    QVERIFY(s.main.openWorkingFolder(a.path()));
    QVERIFY(s.main.openWorkingFolder(b.path()));
    // Opened in the order a, b, first, the list reads first, b, a. The action is looked up by name
    // on each call, so a menu rebuilt in between does no harm.
    QVERIFY(s.main.openWorkingFolder(first));
    const auto entry = [&](int n) { return s.main.findChild<QAction *>(QStringLiteral("mnu_Recent_Folder_%1").arg(n)); };
    QVERIFY(entry(3));
    QVERIFY(!entry(4));
    QCOMPARE(entry(1)->text(), QStringLiteral("&1 ") + QDir::toNativeSeparators(first));
    QCOMPARE(entry(2)->text(), QStringLiteral("&2 ") + QDir::toNativeSeparators(QDir::cleanPath(b.path())));

    // Choosing entry 2 moves that folder to the front: b, first, a. The third place is still a,
    // which the next step relies on.
    s.run("mnu_Recent_Folder_2");
    QCOMPARE(here(), QDir::cleanPath(b.path()));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Business_Units")).toInt(), 3);
    QCOMPARE(RecentFolders::list(settings()).value(0), QDir::cleanPath(b.path()));

    // a's folder goes away; choosing it asks, and Yes takes it off the list.
    const QString gone = QDir::cleanPath(a.path());
    QVERIFY(a.remove());
    // The path is read from the action's data, as its text also carries the number and the native
    // separators.
    QCOMPARE(entry(3)->data().toString(), gone);
    f.messages.script = {Messages::Answer::Yes};
    s.run("mnu_Recent_Folder_3");
    QCOMPARE(f.messages.texts(),
             QStringList{QStringLiteral("The folder %1 is no longer there.\n\nRemove it from the recent folders?")
                             .arg(QDir::toNativeSeparators(gone))});
    // The failed choice leaves the folder in use alone; only the missing entry goes, so the list
    // is b, first and the third action disappears.
    QCOMPARE(here(), QDir::cleanPath(b.path()));
    QCOMPARE(RecentFolders::list(settings()), (QStringList{QDir::cleanPath(b.path()), first}));
    QVERIFY(!entry(3));
}

// Every named action with whether it is on, and the title: what the user sees of the state.
QStringList menusAndTitle(const frm_Main &w)
{
    QStringList out;
    for (const QAction *a : w.findChildren<QAction *>())
        if (!a->objectName().isEmpty() && !a->objectName().startsWith(QLatin1String("mnu_Recent_Folder")))
            out << a->objectName() + (a->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
    out.sort();
    // Added after the sort, so that the title stays last whatever it says.
    out << w.windowTitle();
    return out;
}

void WorkingFoldersTest::lastUnitChosenAgain_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("a unit with outlays") << "Nordic Paper Mills" << false;
    QTest::newRow("another unit") << "Atlantic Foods" << false;
    QTest::newRow("the unit deleted since") << "Atlantic Foods" << true;
}

// The next start in the folder chooses the unit again, as Select does: the state, title and
// menus are those after Select. Another folder keeps its own.
void WorkingFoldersTest::lastUnitChosenAgain()
{
    QFETCH(QString, unit);
    QFETCH(bool, deleted);
    Fixture f(Fixture::Data::Demo, 2026);
    QStringList afterSelect;
    {
        // The first run of the program lives in this block, so its window is gone before the state
        // and connections are replaced below.
        Shell s(f);
        QVERIFY(s.main.Form_Load());
        choose(f, unit);
        afterSelect = menusAndTitle(s.main);
        // Deleted by SQL behind the program's back, so the remembered unit now points to nothing
        // and the next start must cope with that.
        if (deleted)
            f.exec(QStringLiteral("DELETE FROM Business_Units WHERE Name = ?"), {unit});
        Database::close(f.db.Main_Database);
    }
    // With state and connections new, what the second run knows of the unit can come only from the
    // files and settings.
    f.g = Global_Variables();
    f.db = Connections();
    Shell again(f);
    QVERIFY(again.main.Form_Load());
    if (deleted) {
        QCOMPARE(f.g.Menu_State, MenuState::NoUnit);
        QCOMPARE(f.g.Current_BU_ID, 0);
        return;
    }
    QCOMPARE(f.g.Current_BU_Name, unit);
    QCOMPARE(menusAndTitle(again.main), afterSelect);

    QTemporaryDir other;
    QVERIFY(!WorkingFolder::create(other.path(), true, 2026, {}));
    const QString first = here();
    QVERIFY(again.main.openWorkingFolder(other.path()));
    // The other folder was made with the demo data and so has a unit of the same name. That none
    // is chosen shows the memory belongs to the folder, not to the name.
    QCOMPARE(f.g.Current_BU_ID, 0);
    QVERIFY(again.main.openWorkingFolder(first));
    QCOMPARE(f.g.Current_BU_Name, unit);
    QCOMPARE(menusAndTitle(again.main), afterSelect);
}

void WorkingFoldersTest::startArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder"); // "good", "refused" or empty: which folder FOLDER names
    QTest::addColumn<bool>("entered");
    QTest::addColumn<QString>("unknown");
    QTest::newRow("no arguments: the folder started in") << QStringList{} << "" << true << "";
    QTest::newRow("a folder") << QStringList{"FOLDER"} << "good" << true << "";
    // The menu entry passes both: the folder given wins.
    QTest::newRow("a folder with --user-folder") << QStringList{"--user-folder", "FOLDER"} << "good" << true << "";
    QTest::newRow("a folder without Tarvik files") << QStringList{"FOLDER"} << "refused" << false << "";
    QTest::newRow("an unknown option") << QStringList{"--demo"} << "" << true << "--demo";
    // The first folder is taken and the second reported as unknown, even though both are the same
    // path.
    QTest::newRow("two folders") << QStringList{"FOLDER", "FOLDER"} << "good" << true << "FOLDER";
}

void WorkingFoldersTest::startArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(bool, entered);
    QFETCH(QString, unknown);
    QTemporaryDir tmp;
    if (folder == QLatin1String("good"))
        QVERIFY(!WorkingFolder::create(tmp.path(), false, 2026, {}));
    const QString given = QDir::cleanPath(tmp.path());
    // The replacement is case-sensitive, so the placeholder is filled in while the lower-case
    // option --user-folder stays as it is.
    arguments.replaceInStrings(QStringLiteral("FOLDER"), given);
    const auto parsed = StartFolder::parse(arguments);
    QCOMPARE(parsed.unknown, QString(unknown).replace(QStringLiteral("FOLDER"), given));
    // Rows with an unknown argument end here, so their value for entered is not looked at.
    if (!unknown.isEmpty())
        return;
    const QString before = here();
    RecordingMessages messages;
    Clock clock;
    QCOMPARE(StartFolder::enter(parsed, messages, clock), entered);
    QCOMPARE(here(), folder == QLatin1String("good") ? given : before);
    if (folder == QLatin1String("refused"))
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("Tarvik cannot work in %1.\n\n%2")
                                 .arg(QDir::toNativeSeparators(given), WorkingFolder::check(given)->description)});
    else
        QCOMPARE(messages.texts(), QStringList());
    // The current directory belongs to the whole process. It is put back before the temporary
    // folder is deleted at the end of the function, so later rows do not start in a folder that is
    // gone.
    QDir::setCurrent(before);
}

QTEST_MAIN(WorkingFoldersTest)
#include "tst_working_folders.moc"
