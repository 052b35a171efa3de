/*
 * Tests working folders on real files: making one, refreshing its support files, upgrading older
 * databases, and checking a folder before use. The tests that need an old, foreign or broken state
 * mostly build current files with WorkingFolder::create and then alter them through a plain
 * connection, which leaves the version number alone. The code under test then runs, and its result
 * is read back as file bytes, digests or query results. Calls under test return an optional error,
 * so a negated call means success. Connections are closed before a file is hashed or opened again,
 * and each test works in temporary folders of its own.
 */
#include "store/Database.h"
#include "store/Schema.h"
#include "store/SchemaVersion.h"
#include "store/Sql.h"
#include "store/WorkingFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

namespace {

// QVERIFY returns only from the function it stands in. If the file cannot be opened, the test is
// marked as failed, but the calling test runs on to its next line.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A file that cannot be opened gives the marker text instead of an empty array, so a comparison
// tells a missing file from an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Built on readFile, so a missing file hashes the marker text: a file that vanishes between two
// digests shows up as a change.
QByteArray digest(const QString &path)
{
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
}

// Runs statements on a file without links, as another program would leave it.
void onFile(const QString &path, const QStringList &statements)
{
    // The plain connection runs the statements without upgrading the file first, so an old or too
    // new user_version set here is still there for the code under test. The statements run in the
    // order given, and the first one that fails ends the helper.
    QSqlDatabase db;
    QVERIFY(!Database::openPlain(path, false, db));
    for (const QString &sql : statements)
        QVERIFY2(!execute(db, sql), qPrintable(sql));
    Database::close(db);
}

// Reads the version SQLite keeps in the file header, again over a plain connection so that asking
// does not upgrade the file. A file that cannot be opened gives -1, which matches none of the
// versions the tests expect.
int userVersion(const QString &path)
{
    QSqlDatabase db;
    if (Database::openPlain(path, true, db))
        return -1;
    QVariant v;
    scalar(db, QStringLiteral("PRAGMA user_version"), v);
    Database::close(db);
    return v.toInt();
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test
// of its own: it fills the rows for the slot of the same name, which then runs once per row and
// reads its row with QFETCH.
class WorkingFolderTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests. The version set here is the one create writes into
    // .tarvik-version, so the stamp expected in createTakesSupportFilesBestFirst has to match it.
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("2.0.1")); }
    void createTakesSupportFilesBestFirst();
    void createRefusesExistingFiles();
    void refreshFollowsTheStamp_data();
    void refreshFollowsTheStamp();
    void olderFilesAreUpgraded();
    void filesOfVersion1AreUpgraded();
    void failedUpgradeChangesNothing_data();
    void failedUpgradeChangesNothing();
    void newerFilesAreRefusedUnchanged();
    void checkTakesAWorkingFolder_data();
    void checkTakesAWorkingFolder();
    void checkRefusesWithWhatToDo_data();
    void checkRefusesWithWhatToDo();
    void checkRefusesAReadOnlyFolder();
};

// The folders are given in order of preference. CASH_FR.RPT is in both, so the copy from
// installed, the first in the list, must win; Sil.rpt is only in sources and must still be found
// there, lower-case ending included; notes.txt must stay behind. The target folder does not exist
// beforehand, so create has to make it too.
void WorkingFolderTest::createTakesSupportFilesBestFirst()
{
    QTemporaryDir tmp;
    const QString installed = tmp.filePath(QStringLiteral("installed")), sources = tmp.filePath(QStringLiteral("sources"));
    QDir().mkpath(installed);
    QDir().mkpath(sources);
    writeFile(installed + QStringLiteral("/CASH_FR.RPT"), "installed");
    writeFile(sources + QStringLiteral("/CASH_FR.RPT"), "from the sources");
    writeFile(sources + QStringLiteral("/Sil.rpt"), "ledger");
    writeFile(sources + QStringLiteral("/notes.txt"), "not a support file");

    const QString dir = tmp.filePath(QStringLiteral("work"));
    const auto e = WorkingFolder::create(dir, true, 2026, {installed, sources});
    // The description is read only when there is an error, because an empty optional must not be
    // dereferenced.
    QVERIFY2(!e, e ? qPrintable(e->description) : "");
    QCOMPARE(readFile(dir + QStringLiteral("/CASH_FR.RPT")), QByteArray("installed"));
    QCOMPARE(readFile(dir + QStringLiteral("/Sil.rpt")), QByteArray("ledger"));
    QVERIFY(!QFile::exists(dir + QStringLiteral("/notes.txt")));
    QCOMPARE(readFile(dir + QStringLiteral("/.tarvik-version")), QByteArray("2.0.1"));
    for (const QString &file : {LocalFileName, DataFileName})
        QCOMPARE(userVersion(QDir(dir).filePath(file)), SchemaVersion::Current);

    // Business_Units is stored in the data file, but it is asked for through the local file. The 3
    // rows therefore show both that the demo data was written and that the link between the two
    // files works.
    QSqlDatabase db;
    QVERIFY(!Database::open(QDir(dir).filePath(LocalFileName), db));
    QVariant units;
    QVERIFY(!scalar(db, QStringLiteral("SELECT count(*) FROM Business_Units"), units));
    QCOMPARE(units.toInt(), 3);
    Database::close(db);
}

// One of the two files is enough for a refusal. Only the data file is there, and afterwards it
// must hold its old text and no local file may have appeared, so the test for existing files has
// to come before anything is written.
void WorkingFolderTest::createRefusesExistingFiles()
{
    QTemporaryDir tmp;
    writeFile(tmp.filePath(DataFileName), "someone's data");
    const auto e = WorkingFolder::create(tmp.path(), false, 2026, {});
    QVERIFY(e);
    QVERIFY2(e->description.contains(QStringLiteral("already exists")), qPrintable(e->description));
    QCOMPARE(readFile(tmp.filePath(DataFileName)), QByteArray("someone's data"));
    QVERIFY(!QFile::exists(tmp.filePath(LocalFileName)));
}

// The stamps are measured against program version 2.0.1. The earlier parts of a version decide
// first: 1.9.9 is older although its last two numbers are larger, and 2.1.0 is newer although its
// last number is smaller. Equal or newer stamps leave the templates alone, so an older program
// does not overwrite those of a newer one.
void WorkingFolderTest::refreshFollowsTheStamp_data()
{
    QTest::addColumn<QByteArray>("stamp");   // empty: no stamp file
    QTest::addColumn<bool>("copied");
    // clang-format off
    QTest::newRow("never stamped")      << QByteArray()        << true;
    QTest::newRow("older program")      << QByteArray("2.0.0") << true;
    QTest::newRow("older minor")        << QByteArray("1.9.9") << true;
    QTest::newRow("same program")       << QByteArray("2.0.1") << false;
    QTest::newRow("newer program")      << QByteArray("2.1.0") << false;
    // clang-format on
}

void WorkingFolderTest::refreshFollowsTheStamp()
{
    QFETCH(QByteArray, stamp);
    QFETCH(bool, copied);
    QTemporaryDir tmp;
    const QString source = tmp.filePath(QStringLiteral("share")), dir = tmp.filePath(QStringLiteral("work"));
    QDir().mkpath(source);
    QDir().mkpath(dir);
    writeFile(source + QStringLiteral("/VC_BM.RPT"), "new template");
    writeFile(dir + QStringLiteral("/VC_BM.RPT"), "old template");
    // An empty stamp means that no file is written at all, not that an empty one is.
    if (!stamp.isEmpty())
        writeFile(dir + QStringLiteral("/.tarvik-version"), stamp);

    // The program version is passed in here, not taken from the application. After a copy the
    // stamp must read 2.0.1, which is the "same program" row: a second refresh would then copy
    // nothing.
    QVERIFY(!WorkingFolder::refreshSupportFiles(dir, QStringLiteral("2.0.1"), {source}));
    QCOMPARE(readFile(dir + QStringLiteral("/VC_BM.RPT")), copied ? QByteArray("new template") : QByteArray("old template"));
    if (copied)
        QCOMPARE(readFile(dir + QStringLiteral("/.tarvik-version")), QByteArray("2.0.1"));
}

// Makes current files and takes them back to version 0, the value SQLite gives a file whose
// user_version was never set. Opening the local file alone must bring both files up to date, since
// the data file is never opened for an upgrade by the test itself.
void WorkingFolderTest::olderFilesAreUpgraded()
{
    QTemporaryDir tmp;
    QVERIFY(!WorkingFolder::create(tmp.path(), false, 2026, {}));
    const QString local = tmp.filePath(LocalFileName), data = tmp.filePath(DataFileName);
    // As files made before versions were kept: no Ledger_Year, the ledger query of then.
    onFile(local, {QStringLiteral("DROP TABLE Ledger_Year"), QStringLiteral("DROP TABLE Data_File_Checks"),
                   QStringLiteral("DROP TABLE Simulation_Scenarios"),
                   QStringLiteral("DROP TABLE Last_Unit"),
                   QStringLiteral("UPDATE Stored_Queries SET SQL = 'SELECT * FROM SI_Ledger' WHERE Name = 'Q_SIL'"),
                   QStringLiteral("PRAGMA user_version = 0")});
    // And the outlays indexed by investment only, the yearly figures by their key only.
    onFile(data, {QStringLiteral("DROP INDEX Sub_Investment_Order"), QStringLiteral("DROP INDEX Cash_Flow_Data_Year"),
                  QStringLiteral("CREATE INDEX Sub_Investment_Investment ON Sub_Investment (Investment_ID)"),
                  QStringLiteral("PRAGMA user_version = 0")});

    // Opening is what triggers the upgrade. In the queries below, main. names the opened file
    // itself, so a table of the same name reached in another way cannot satisfy them.
    QSqlDatabase db;
    QVERIFY(!Database::open(local, db));
    QVariant v;
    QVERIFY(!scalar(db, QStringLiteral("SELECT count(*) FROM main.Ledger_Year WHERE Row_ID = 1"), v));
    QCOMPARE(v.toInt(), 1);
    QVERIFY(!scalar(db, QStringLiteral("SELECT SQL FROM main.Stored_Queries WHERE Name = 'Q_SIL'"), v));
    QCOMPARE(v.toString(), Schema::qSilSql());
    // The table of checked data files, empty: the next start checks the data file whole.
    QVERIFY(!scalar(db, QStringLiteral("SELECT count(*) FROM main.Data_File_Checks"), v));
    QCOMPARE(v.toInt(), 0);
    // The value simulation's scenarios, none yet.
    QVERIFY(!scalar(db, QStringLiteral("SELECT count(*) FROM main.Simulation_Scenarios"), v));
    QCOMPARE(v.toInt(), 0);
    // The unit last chosen: none yet.
    QVERIFY(!scalar(db, QStringLiteral("SELECT count(*) FROM main.Last_Unit WHERE Row_ID = 1 AND Unit_ID IS NULL"), v));
    QCOMPARE(v.toInt(), 1);
    Database::close(db);
    // The data file is read over a plain connection, so what is found here was done by the opening
    // of the local file above.
    QVERIFY(!Database::openPlain(data, true, db));
    // Indexes that SQLite makes itself for keys and unique constraints have no SQL text and are
    // left out. The inner ORDER BY gives the names a fixed order for the comparison. As the whole
    // list is compared, the old Sub_Investment_Investment must be gone as well as the two new ones
    // present.
    QVERIFY(!scalar(db,
                    QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                                   "WHERE type = 'index' AND tbl_name IN ('Sub_Investment', 'Cash_Flow_Data') "
                                   "AND sql IS NOT NULL ORDER BY name)"),
                    v));
    QCOMPARE(v.toString(), QStringLiteral("Cash_Flow_Data_Year,Sub_Investment_Order"));
    Database::close(db);
    QCOMPARE(userVersion(local), SchemaVersion::Current);
    QCOMPARE(userVersion(data), SchemaVersion::Current);
}

// Files of version 1 take only the later steps: what the first step gave them stays.
void WorkingFolderTest::filesOfVersion1AreUpgraded()
{
    QTemporaryDir tmp;
    // Demo data is needed here: with empty tables the later check of Row_Version would pass
    // without looking at a single row.
    QVERIFY(!WorkingFolder::create(tmp.path(), true, 2026, {}));
    const QString local = tmp.filePath(LocalFileName), data = tmp.filePath(DataFileName);
    // The year 2019 serves as a mark. The folder was made with 2026, so if the first step ran
    // again and filled Ledger_Year anew, 2019 would not be the only value left.
    onFile(local, {QStringLiteral("DROP TABLE Data_File_Checks"), QStringLiteral("DROP TABLE Simulation_Scenarios"),
                   QStringLiteral("DROP TABLE Last_Unit"), QStringLiteral("UPDATE Ledger_Year SET Year = 2019"),
                   QStringLiteral("PRAGMA user_version = 1")});
    // The outlays indexed by investment only, no row versions, no history.
    onFile(data, {QStringLiteral("DROP INDEX Sub_Investment_Order"), QStringLiteral("DROP INDEX Cash_Flow_Data_Year"),
                  QStringLiteral("CREATE INDEX Sub_Investment_Investment ON Sub_Investment (Investment_ID)"),
                  QStringLiteral("DROP TABLE Change_History")});
    // The list of tables comes from the schema, so a table that gains row versions later is
    // covered without a change here. Each column needs a statement of its own, and the version
    // number is appended last.
    QStringList dropVersions;
    for (const QString &table : Schema::versionedTableNames())
        dropVersions << QStringLiteral("ALTER TABLE %1 DROP COLUMN Row_Version").arg(table);
    onFile(data, dropVersions << QStringLiteral("PRAGMA user_version = 1"));

    QSqlDatabase db;
    QVERIFY(!Database::open(local, db));
    QVariant v;
    // group_concat checks value and number of rows in one go: a second row would add a comma and
    // another year to the text.
    QVERIFY(!scalar(db, QStringLiteral("SELECT group_concat(Year) FROM main.Ledger_Year"), v));
    QCOMPARE(v.toString(), QStringLiteral("2019"));
    QVERIFY(!scalar(db, QStringLiteral("SELECT SQL FROM main.Stored_Queries WHERE Name = 'Q_SIL'"), v));
    QCOMPARE(v.toString(), Schema::qSilSql());
    QVERIFY(!scalar(db, QStringLiteral("SELECT count(*) FROM main.Data_File_Checks"), v));
    QCOMPARE(v.toInt(), 0);
    QVERIFY(!scalar(db, QStringLiteral("SELECT count(*) FROM main.Simulation_Scenarios"), v));
    QCOMPARE(v.toInt(), 0);
    QVERIFY(!scalar(db, QStringLiteral("SELECT count(*) FROM main.Last_Unit WHERE Row_ID = 1 AND Unit_ID IS NULL"), v));
    QCOMPARE(v.toInt(), 1);
    Database::close(db);

    QVERIFY(!Database::openPlain(data, true, db));
    QVERIFY(!scalar(db,
                    QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                                   "WHERE type = 'index' AND tbl_name IN ('Sub_Investment', 'Cash_Flow_Data') "
                                   "AND sql IS NOT NULL ORDER BY name)"),
                    v));
    QCOMPARE(v.toString(), QStringLiteral("Cash_Flow_Data_Year,Sub_Investment_Order"));
    // Stored rows count as version 1; the history starts empty.
    for (const QString &table : Schema::versionedTableNames()) {
        // IS NOT also counts rows where Row_Version is NULL; with <> such rows would drop out of
        // the count and go unnoticed.
        QVERIFY(!scalar(db, QStringLiteral("SELECT count(*) FROM %1 WHERE Row_Version IS NOT 1").arg(table), v));
        QVERIFY2(v.toInt() == 0, qPrintable(table));
    }
    // The loop above finds no wrong rows in an empty table either. These 3 rows show that stored
    // data came through the upgrade and was given version 1.
    QVERIFY(!scalar(db, QStringLiteral("SELECT count(*) FROM Business_Units WHERE Row_Version = 1"), v));
    QCOMPARE(v.toInt(), 3);
    QVERIFY(!scalar(db, QStringLiteral("SELECT count(*) FROM Change_History"), v));
    QCOMPARE(v.toInt(), 0);
    Database::close(db);
    QCOMPARE(userVersion(local), SchemaVersion::Current);
    QCOMPARE(userVersion(data), SchemaVersion::Current);
}

// The two starting versions let the upgrade enter at different steps before it reaches the one
// that fails.
void WorkingFolderTest::failedUpgradeChangesNothing_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("from version 1") << 1;
    QTest::newRow("from version 2") << 2;
}

// A step that fails undoes the steps before it: the file stays as it was, version and all.
void WorkingFolderTest::failedUpgradeChangesNothing()
{
    QFETCH(int, version);
    QTemporaryDir tmp;
    QVERIFY(!WorkingFolder::create(tmp.path(), false, 2026, {}));
    const QString local = tmp.filePath(LocalFileName);
    // The later tables to come; a name the scenarios' step cannot take.
    onFile(local, {QStringLiteral("DROP TABLE Data_File_Checks"), QStringLiteral("DROP TABLE Simulation_Scenarios"),
                   QStringLiteral("DROP TABLE Last_Unit"),
                   QStringLiteral("CREATE INDEX Simulation_Scenarios ON Ledger_Year (Year)"),
                   QStringLiteral("PRAGMA user_version = %1").arg(version)});
    // Taken after the setup has closed its connection, so that the digest covers the finished
    // starting state.
    const QByteArray before = digest(local);
    QSqlDatabase db;
    // Here an error is the expected result, so the call is not negated. The connection is closed
    // before the file is hashed again.
    QVERIFY(Database::open(local, db));
    Database::close(db);
    QCOMPARE(digest(local), before);
    QCOMPARE(userVersion(local), version);
}

// The version 99 stands for any schema above SchemaVersion::Current and has to stay above it for
// this test to mean anything.
void WorkingFolderTest::newerFilesAreRefusedUnchanged()
{
    QTemporaryDir tmp;
    QVERIFY(!WorkingFolder::create(tmp.path(), false, 2026, {}));
    const QString local = tmp.filePath(LocalFileName), data = tmp.filePath(DataFileName);
    onFile(local, {QStringLiteral("PRAGMA user_version = 99")});
    const QByteArray before = digest(local);
    QSqlDatabase db;
    const auto e = Database::open(local, db);
    QVERIFY(e);
    QVERIFY2(e->description.contains(QStringLiteral("newer version of Tarvik")), qPrintable(e->description));
    QCOMPARE(digest(local), before);

    onFile(data, {QStringLiteral("PRAGMA user_version = 99")});
    // The data file is checked directly. The local file still carries version 99, so opening it
    // would be refused before the data file came into question.
    const auto refused = Database::checkDataFile(data, Schema::linkedTableNames());
    QVERIFY(refused);
    QVERIFY2(refused->description.contains(QStringLiteral("newer version of Tarvik")), qPrintable(refused->description));
}

// Every file of a folder with its content, to show that a check changed nothing.
QMap<QString, QByteArray> folderContent(const QString &dir)
{
    QMap<QString, QByteArray> out;
    // Hidden entries are included, so the stamp file counts and so does anything a check might
    // leave behind, which would appear as an extra name. A subfolder is recorded by its name only;
    // changes inside it do not show.
    for (const QFileInfo &f : QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        out.insert(f.fileName(), f.isDir() ? QByteArray("<dir>") : digest(f.absoluteFilePath()));
    return out;
}

// Gives a path as the messages show it, with the separators of the platform. Without a name it is
// the folder itself.
QString nativeIn(const QTemporaryDir &tmp, const QString &name = {})
{
    return QDir::toNativeSeparators(name.isEmpty() ? QDir(tmp.path()).absolutePath() : tmp.filePath(name));
}

void WorkingFolderTest::checkTakesAWorkingFolder_data()
{
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("dataElsewhere");
    QTest::newRow("empty files") << false << false;
    QTest::newRow("demo data") << true << false;
    QTest::newRow("data file linked from another folder") << false << true;
}

// A folder is accepted when its local file leads to a data file, wherever that file is. The
// contents before and after are compared because a check must not change the folder, not even when
// it finds nothing wrong.
void WorkingFolderTest::checkTakesAWorkingFolder()
{
    QFETCH(bool, demo);
    QFETCH(bool, dataElsewhere);
    QTemporaryDir tmp, other;
    QVERIFY(!WorkingFolder::create(tmp.path(), demo, 2026, {}));
    // The data file is moved, not copied, so the check can succeed only by following the link. The
    // UPDATE has no WHERE: every linked table must point to the new place.
    if (dataElsewhere) {
        QVERIFY(QFile::rename(tmp.filePath(DataFileName), other.filePath(DataFileName)));
        onFile(tmp.filePath(LocalFileName),
               {QStringLiteral("UPDATE Linked_Tables SET Connect = ';DATABASE=%1'").arg(other.filePath(DataFileName))});
    }
    const auto before = folderContent(tmp.path());
    const auto e = WorkingFolder::check(tmp.path());
    QVERIFY2(!e, e ? qPrintable(e->description) : "");
    QCOMPARE(folderContent(tmp.path()), before);
}

void WorkingFolderTest::checkRefusesWithWhatToDo_data()
{
    // {folder} the folder, {local} its local file, {data} its data file (native paths); the setup runs on
    // a folder made as tarvik-cli init makes one.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expected");
    const QString what = QStringLiteral("Open the folder with the newer program, or choose another folder.");
    QTest::newRow("empty folder")
        << "empty"
        << "The folder {folder} holds no Tarvik files (Tarvik_97.mdb and Tarvik_Data.mdb).\nChoose a folder made with "
           "File > New Working Folder... or tarvik-cli init, or make new files in this folder with File > New "
           "Working Folder...";
    // The local file decides whether a folder counts as a working folder. With the data file alone
    // the message is the same as for an empty folder.
    QTest::newRow("only the data file")
        << "no local"
        << "The folder {folder} holds no Tarvik files (Tarvik_97.mdb and Tarvik_Data.mdb).\nChoose a folder made with "
           "File > New Working Folder... or tarvik-cli init, or make new files in this folder with File > New "
           "Working Folder...";
    // The words in brackets are SQLite's own message for a file without a database header.
    QTest::newRow("foreign file under the local name")
        << "text local" << "The file {local} is not a Tarvik database (file is not a database).";
    QTest::newRow("foreign database under the local name")
        << "foreign local" << "The file {local} is not a Tarvik local file (it has no table Linked_Tables).";
    QTest::newRow("foreign database under the data name")
        << "foreign data" << "The file {data} is not a Tarvik data file (it has no table Business_Units).";
    QTest::newRow("data file missing")
        << "no data" << "The data file {data} that {local} links to is missing.\nCopy the data file there, or choose another folder.";
    // The schema number of this program is filled in when the test runs, so these rows need no
    // change when SchemaVersion::Current goes up.
    QTest::newRow("newer local file")
        << "newer local"
        << QStringLiteral("The file {local} was written by a newer version of Tarvik (schema 99; this program reads schema "
                          "{current} and older).\n") + what;
    QTest::newRow("newer data file")
        << "newer data"
        << QStringLiteral("The file {data} was written by a newer version of Tarvik (schema 99; this program reads schema "
                          "{current} and older).\n") + what;
    // Refused even for root: the write itself fails, whatever the permissions say.
    QTest::newRow("write check fails")
        << "probe blocked"
        << "The folder {folder} cannot be written (Is a directory).\nTarvik must be able to write there. Make the folder "
           "and its files writable for you, or copy them into a folder of your own.";
}

// Each setup name does one kind of damage to a freshly made folder; "empty" makes no files at all.
// The whole message is compared, not a part of it, because the advice in it is what the user acts
// on.
void WorkingFolderTest::checkRefusesWithWhatToDo()
{
    QFETCH(QString, setup);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    const QString local = tmp.filePath(LocalFileName), data = tmp.filePath(DataFileName);
    if (setup != QLatin1String("empty"))
        QVERIFY(!WorkingFolder::create(tmp.path(), false, 2026, {}));
    if (setup == QLatin1String("no local"))
        QVERIFY(QFile::remove(local));
    if (setup == QLatin1String("no data"))
        QVERIFY(QFile::remove(data));
    if (setup == QLatin1String("text local")) {
        QVERIFY(QFile::remove(local));
        writeFile(local, "not a database, just text that happens to carry the name\n");
    }
    if (setup == QLatin1String("foreign local"))
        onFile(local, {QStringLiteral("DROP TABLE Linked_Tables")});
    if (setup == QLatin1String("foreign data"))
        onFile(data, {QStringLiteral("DROP TABLE Business_Units")});
    if (setup == QLatin1String("newer local"))
        onFile(local, {QStringLiteral("PRAGMA user_version = 99")});
    if (setup == QLatin1String("newer data"))
        onFile(data, {QStringLiteral("PRAGMA user_version = 99")});
    if (setup == QLatin1String("probe blocked")) {
        // A directory under the name the check writes to makes that write fail. The folder inside
        // it keeps it from being empty, so it cannot be removed as an empty directory either.
        QVERIFY(QDir(tmp.path()).mkpath(WorkingFolder::WriteCheckName + QStringLiteral("/kept")));
    }
    // Taken after the damage is done, so the comparison at the end covers only what the check
    // itself did.
    const auto before = folderContent(tmp.path());
    const auto e = WorkingFolder::check(tmp.path());
    QVERIFY(e);
    // The rows are written before the temporary folder exists, so its paths can only be put in
    // here.
    expected.replace(QStringLiteral("{folder}"), nativeIn(tmp))
        .replace(QStringLiteral("{local}"), nativeIn(tmp, LocalFileName))
        .replace(QStringLiteral("{data}"), nativeIn(tmp, DataFileName))
        .replace(QStringLiteral("{current}"), QString::number(SchemaVersion::Current));
    QCOMPARE(e->description, expected);
    QCOMPARE(folderContent(tmp.path()), before);
}

void WorkingFolderTest::checkRefusesAReadOnlyFolder()
{
    QTemporaryDir tmp;
    QVERIFY(!WorkingFolder::create(tmp.path(), false, 2026, {}));
    const QString local = tmp.filePath(LocalFileName), data = tmp.filePath(DataFileName);
    // The execute rights stay, because without them the files inside the folder could not be
    // reached at all and the check would fail for another reason.
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ExeOwner | QFileDevice::ExeUser;
    const auto writable = readOnly | QFileDevice::WriteOwner | QFileDevice::WriteUser;
    QVERIFY(QFile::setPermissions(tmp.path(), readOnly));
    QVERIFY(QFile::setPermissions(local, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    // Permissions do not hold back every user: root can write here all the same. Trying to make a
    // file shows whether the read-only setting has an effect, and the file is removed again if it
    // could be made.
    QFile probe(tmp.filePath(QStringLiteral("probe")));
    const bool stillWritable = probe.open(QIODevice::WriteOnly);
    if (stillWritable)
        probe.remove();
    // The check has to run while the folder is read-only, but its result is only kept for now. A
    // failing QVERIFY leaves the function at once, so the rights are restored first; otherwise the
    // temporary folder could not be cleared away.
    const auto e = stillWritable ? std::optional<Error>() : WorkingFolder::check(tmp.path());
    QFile::setPermissions(tmp.path(), writable);
    QFile::setPermissions(local, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (stillWritable)
        QSKIP("Running with rights that write into a read-only folder (root): the refusal is tested by the "
              "failing write check instead.");
    QVERIFY(e);
    // Folder and local file are both read-only at the time of this check, and the message names
    // the folder: it is looked at before the file.
    QCOMPARE(e->description,
             QStringLiteral("The folder %1 cannot be written (Permission denied).\nTarvik must be able to write "
                            "there. Make the folder and its files writable for you, or copy them into a folder of "
                            "your own.")
                 .arg(nativeIn(tmp)));
    // The folder writable again, the read-only local file is refused on its own.
    QVERIFY(QFile::setPermissions(local, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    const auto file = WorkingFolder::check(tmp.path());
    QFile::setPermissions(local, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The rights are given back before this line for the same reason as above. Only the start of
    // the message is compared, up to the bracket, which leaves the stated cause open.
    QVERIFY(file);
    QVERIFY2(file->description.startsWith(QStringLiteral("The file %1 cannot be written (").arg(QDir::toNativeSeparators(local))),
             qPrintable(file->description));
    Q_UNUSED(data);
}

// Supplies a main function with a QCoreApplication and no GUI. The moc output has to be included
// after it because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(WorkingFolderTest)
#include "tst_working_folder.moc"
