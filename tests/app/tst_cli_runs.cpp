/*
 * Runs the tarvik-cli program as a process of its own on throwaway demo folders and checks how it
 * meets files that are locked, damaged, copied, unwritable or filled with odd values. A test makes
 * a fresh Folder with init --demo, changes or locks its files from outside the program, runs
 * commands, then compares exit code, error text and the folder's contents with what it expects.
 * Where stored data or a file is altered first, the snapshot is taken after that change and before
 * the command, so that a difference can come only from the command. Tests share no folder and can
 * run in any order, but the sqlite3 shell must be on the PATH.
 */
#include "CliProcess.h"
#include "support/Compare.h"
#include "store/Database.h"
#include "store/SchemaVersion.h"
#include "store/Transaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace tarvik;
using test::dumpOf;

namespace {

// Runs `sql` on the file with the sqlite3 shell (foreign keys off, as a file made elsewhere).
bool alter(const QString &path, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {path, sql});
    // An SQL error makes the shell exit with a code other than 0, and a shell that cannot be
    // started makes the wait return false, so callers can wrap the call in QVERIFY.
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// One program folder for one test, deleted with the object. The folder is the subdirectory D,
// which init creates, so that CSV files, reports and copies can lie beside it without becoming
// part of what is tested.
struct Folder
{
    // Must stay declared before dir: members are initialised in this order, and dir is built from
    // the path of tmp.
    QTemporaryDir tmp;
    QString dir = tmp.path() + QStringLiteral("/D");
    QString local() const { return dir + QLatin1Char('/') + LocalFileName; }
    QString data() const { return dir + QLatin1Char('/') + DataFileName; }
    // The contents of both databases as SQL text, local file first. This needs readable files;
    // where one may be missing or damaged the tests compare bytes() instead.
    QByteArray dumps() const { return dumpOf(local()) + dumpOf(data()); }
    // Both files byte for byte (a missing one reads empty).
    QByteArray bytes() const
    {
        QByteArray all;
        for (const QString &path : {local(), data()}) {
            QFile file(path);
            // A file that cannot be opened adds the word "missing" rather than nothing, so a
            // zero-byte file and an absent one give different results.
            all += file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
            // The zero byte marks where one file ends and the next begins.
            all += '\0';
        }
        return all;
    }
};

// Overwrites the first bytes of the page holding the root of `table`, as a disk fault would:
// the file still opens and lists its tables, but its pages no longer read.
bool damagePage(const QString &path, const QString &table)
{
    QProcess p;
    // One query fetches both numbers needed to find the page, with the file opened read-only so
    // that looking it up changes nothing.
    p.start(QStringLiteral("sqlite3"),
            {QStringLiteral("-readonly"), path,
             QStringLiteral("SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                            "WHERE name = '%1'")
                 .arg(table)});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return false;
    // The shell prints the two columns as, for example, "5|4096". An unknown table prints no row,
    // which splits into a single empty part and fails the size check below.
    const QStringList page = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char('|'));
    if (page.size() != 2)
        return false;
    QFile file(path);
    // SQLite numbers pages from 1, so root page 5 with pages of 4096 bytes starts at byte 4 * 4096
    // = 16384. ReadWrite does not truncate, so the rest of the file stays as it is.
    if (!file.open(QIODevice::ReadWrite) || !file.seek((page.at(0).toLongLong() - 1) * page.at(1).toLongLong()))
        return false;
    // A b-tree page begins with a byte giving its type, and 0xff is none of the valid types, so
    // SQLite reports the page as corrupt once it reads it.
    return file.write(QByteArray(16, char(0xff))) == 16;
}

} // namespace

// Qt Test calls each private slot as a test. A slot ending in _data fills a table, and the slot of
// the same name without the ending then runs once for each row, with a new Folder each time.
class CliRunsTest : public QObject
{
    Q_OBJECT
private slots:
    void failedCommandChangesNothing_data();
    void failedCommandChangesNothing();
    void folderHeldByAnotherRun();
    void busyFolderForEveryCommand_data();
    void busyFolderForEveryCommand();
    void lockLetGoWithinTheWait();
    void copiedFolderIsItsOwn();
    void brokenDataFileRefused_data();
    void brokenDataFileRefused();
    void damagedPagesRefused_data();
    void damagedPagesRefused();
    void storedValueNoNumber_data();
    void storedValueNoNumber();
    void badStoredDataIsLocated_data();
    void badStoredDataIsLocated();
    void namesThatBreakLayouts();
    void readOnlyFolderNamesItsFiles();
};

void CliRunsTest::failedCommandChangesNothing_data()
{
    // The arguments leave out the folder, whose path exists only once the test has made it; the
    // test puts it in after the command name.
    QTest::addColumn<QStringList>("args");
    // clang-format off
    QTest::newRow("calculate failing in its run")  << QStringList{"calculate", "--unit", "1", "--as-of", "2013"};
    QTest::newRow("calculate after adding years")  << QStringList{"calculate", "--unit", "2", "--as-of", "2100"};
    QTest::newRow("drivers")                       << QStringList{"drivers", "--unit", "2", "--from", "2020", "--to", "2025", "--as-of", "2100"};
    QTest::newRow("benchmark")                     << QStringList{"benchmark", "--units", "1,2", "--currency", "USD", "--from", "2020", "--to", "2025", "--as-of", "2100"};
    // clang-format on
}

// A command whose run fails or is refused leaves both files as they were: the previous
// command's results stay, no master data row is added.
void CliRunsTest::failedCommandChangesNothing()
{
    QFETCH(QStringList, args);
    Folder f;
    QCOMPARE(test::cli({QStringLiteral("init"), QStringLiteral("--demo"), f.dir}).code, 0);
    // These two runs succeed and leave results behind, so the failing command afterwards has
    // something it could wrongly clear or replace.
    QCOMPARE(test::cli({QStringLiteral("calculate"), f.dir, QStringLiteral("--unit"), QStringLiteral("2")}).code, 0);
    QCOMPARE(test::cli({QStringLiteral("drivers"), f.dir, QStringLiteral("--unit"), QStringLiteral("2"),
                  QStringLiteral("--from"), QStringLiteral("2020"), QStringLiteral("--to"), QStringLiteral("2025")})
                 .code,
             0);
    const QByteArray before = f.dumps();
    // Guards the test itself: without stored driver results in the snapshot, the comparison at the
    // end could not show that they survive.
    QVERIFY(before.contains("INSERT INTO Business_Ratio"));
    QStringList full = args;
    // Turns "calculate --unit 1" into "calculate <folder> --unit 1".
    full.insert(1, f.dir);
    const test::Run r = test::cli(full);
    // Both codes are accepted because the rows mix commands that are refused (1) with commands
    // that fail during their run (2). Success or any other code fails the test.
    QVERIFY2(r.code == 1 || r.code == 2, qPrintable(QString::number(r.code) + r.err));
    QCOMPARE(f.dumps(), before);
}

// A run finding the folder's files locked by another waits, then fails as a failed run
// (exit 2) saying so, and writes nothing.
void CliRunsTest::folderHeldByAnotherRun()
{
    Folder f;
    QCOMPARE(test::cli({QStringLiteral("init"), QStringLiteral("--demo"), f.dir}).code, 0);
    const QByteArray before = f.dumps();
    QSqlDatabase db;
    QVERIFY(!Database::open(f.local(), db));
    {
        // Immediate mode takes the write lock at the start, so the command below finds it held
        // although this transaction writes nothing. The block ends the transaction before its
        // connection is closed.
        Transaction other(db, nullptr, Transaction::Mode::Immediate);
        QCOMPARE(other.begun(), std::nullopt);
        QElapsedTimer waited;
        waited.start();
        const test::Run r = test::cli({QStringLiteral("calculate"), f.dir, QStringLiteral("--unit"), QStringLiteral("1")});
        QCOMPARE(r.code, 2);
        QCOMPARE(r.err, QStringLiteral("tarvik-cli calculate: 3000 %1\n").arg(AnotherRunHolds));
        QCOMPARE(r.out, QString());
        // Only a lower bound is checked: it tells a run that waited from one that gave up at the
        // first refusal, and a slow machine cannot break it.
        QVERIFY(waited.elapsed() >= 1000);
    }
    Database::close(db);
    QCOMPARE(f.dumps(), before);
    // The same command now succeeds, which shows that the lock alone caused the failure and that
    // the refused run left nothing in the way.
    QCOMPARE(test::cli({QStringLiteral("calculate"), f.dir, QStringLiteral("--unit"), QStringLiteral("1")}).code, 0);
}

void CliRunsTest::busyFolderForEveryCommand_data()
{
    // The holder locks one of the two files and leaves the other free, so each row shows the wait
    // and the message for that file by itself.
    QTest::addColumn<QString>("file");
    QTest::newRow("local file locked") << QString(LocalFileName);
    QTest::newRow("data file locked") << QString(DataFileName);
}

// While another connection holds a file of the folder locked (a run writing), every command
// waits the stated time, then fails as a failed run (exit 2) with the documented message.
void CliRunsTest::busyFolderForEveryCommand()
{
    QFETCH(QString, file);
    Folder f;
    QCOMPARE(test::cli({QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--as-of"), QStringLiteral("2026"), f.dir}).code, 0);
    const QString csv = f.tmp.filePath(QStringLiteral("f.csv"));
    {
        // The block closes the file, and so flushes it, before the import reads it.
        QFile c(csv);
        QVERIFY(c.open(QIODevice::WriteOnly));
        c.write("Year,Sales\n2020,5\n");
    }
    const QByteArray before = f.dumps();
    const QString out = f.tmp.path();
    // The list mixes a plain listing, runs that store results, an import, and commands that write
    // an output file. Those output files go beside the folder, where the end of the test looks for
    // them.
    const QList<QStringList> commands{
        {"units", f.dir},
        {"calculate", f.dir, "--unit", "1", "--as-of", "2026"},
        {"drivers", f.dir, "--unit", "1", "--from", "2020", "--to", "2022", "--as-of", "2026"},
        {"report", f.dir, "cash-flow", "--unit", "1", "--as-of", "2026", "--html", out + "/r.html"},
        {"chart", f.dir, "ocf-ocfd", "--unit", "1", "--as-of", "2026", "--svg", out + "/c.svg"},
        {"import-cash-flow", f.dir, "--unit", "1", csv},
    };
    {
        // The connection has a name of its own and lives in this block, because removeDatabase
        // below needs every handle and query on it to be gone first.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(f.dir + QLatin1Char('/') + file);
        QVERIFY(holder.open());
        QSqlQuery lock(holder);
        // Outside WAL mode an exclusive transaction bars readers as well as writers, so a command
        // that merely reads has to wait too.
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QElapsedTimer waited;
        waited.start();
        // All commands start before the first is waited for, so their waits overlap and the test
        // takes about one lock wait instead of six. QProcess can be neither copied nor moved,
        // hence the pointers.
        std::vector<std::unique_ptr<QProcess>> running;
        for (const QStringList &c : commands) {
            running.push_back(std::make_unique<QProcess>());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // A fixed UTF-8 locale keeps the output independent of the machine's settings and
            // matches the fromUtf8 decoding below.
            env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
            running.back()->setProcessEnvironment(env);
            running.back()->start(QStringLiteral(TARVIK_CLI), c);
        }
        for (std::size_t k = 0; k < running.size(); ++k) {
            QProcess &p = *running[k];
            // No event loop may run between the start and this call: waitForFinished returns false
            // for a process whose end has already been handled, and the check would then fail for
            // a command that behaved well.
            QVERIFY(p.waitForFinished(60000));
            const QString err = QString::fromUtf8(p.readAllStandardError());
            const QString name = commands.at(qsizetype(k)).first();
            QVERIFY2(p.exitCode() == 2, qPrintable(name + QStringLiteral(": ") + err));
            QCOMPARE(err, QStringLiteral("tarvik-cli %1: 3000 %2\n").arg(name, AnotherRunHolds));
        }
        // The clock covers the whole group, up to the end of the last command, and allows one
        // second less than the stated wait: a LockWaitSeconds of 10 would require at least 9000
        // ms.
        QVERIFY(waited.elapsed() >= (LockWaitSeconds - 1) * 1000);
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        // Replaces the query with an empty one, which drops its hold on the connection before that
        // is closed and removed.
        lock = QSqlQuery();
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    QCOMPARE(f.dumps(), before);
    // The report and the chart must fail before they create their output files, so not even an
    // empty one may be left.
    QVERIFY(!QFile::exists(out + QStringLiteral("/r.html")));
    QVERIFY(!QFile::exists(out + QStringLiteral("/c.svg")));
}

// A lock let go within the wait costs the command only the wait.
void CliRunsTest::lockLetGoWithinTheWait()
{
    Folder f;
    QCOMPARE(test::cli({QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--as-of"), QStringLiteral("2026"), f.dir}).code, 0);
    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("brief"));
    holder.setDatabaseName(f.data());
    QVERIFY(holder.open());
    {
        QSqlQuery lock(holder);
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QProcess p;
        p.start(QStringLiteral(TARVIK_CLI), {QStringLiteral("calculate"), f.dir, QStringLiteral("--unit"), QStringLiteral("1"),
                                             QStringLiteral("--as-of"), QStringLiteral("2026")});
        // The pause below must not begin before the process exists, or part of it would pass with
        // no command waiting.
        QVERIFY(p.waitForStarted());
        // The pause has to stay shorter than LockWaitSeconds, otherwise the command gives up
        // before the COMMIT.
        QTest::qWait(1500);
        QVERIFY(lock.exec(QStringLiteral("COMMIT")));
        // qWait runs the event loop, so the end of a command that stopped during the pause has
        // been handled by now and this wait returns false. Passing therefore also shows that the
        // command was still running when the lock was let go.
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }
    holder.close();
    // The variable still refers to the connection after close, so it is emptied before
    // removeDatabase.
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("brief"));
}

// A folder made by init and copied works on its own data file: a run in the copy writes
// nothing into the original, and what the copy holds is what it lists. A link written with a
// full path still works.
void CliRunsTest::copiedFolderIsItsOwn()
{
    Folder a;
    QCOMPARE(test::cli({QStringLiteral("init"), QStringLiteral("--demo"), a.dir}).code, 0);
    const QString b = a.tmp.path() + QStringLiteral("/B");
    QVERIFY(QDir().mkpath(b));
    for (const QString &name : {LocalFileName, DataFileName})
        QVERIFY(QFile::copy(a.dir + QLatin1Char('/') + name, b + QLatin1Char('/') + name));
    const QByteArray original = a.dumps();
    // The new name exists in the copy's data file alone, so a list of units tells which of the two
    // files a folder reads.
    QVERIFY(alter(b + QLatin1Char('/') + DataFileName,
                  QStringLiteral("UPDATE Business_Units SET Name = 'Copied Unit' WHERE ID = 2")));
    QCOMPARE(test::cli({QStringLiteral("calculate"), b, QStringLiteral("--unit"), QStringLiteral("2")}).code, 0);
    // Had the link in the copy still led to the original data file, the calculation would have
    // written there and changed this dump.
    QCOMPARE(a.dumps(), original);
    QVERIFY(test::cli({QStringLiteral("units"), b}).out.contains(QStringLiteral("Copied Unit")));
    QVERIFY(!test::cli({QStringLiteral("units"), a.dir}).out.contains(QStringLiteral("Copied Unit")));

    QVERIFY(alter(b + QLatin1Char('/') + LocalFileName,
                  QStringLiteral("UPDATE Linked_Tables SET Connect = ';DATABASE=%1'").arg(a.data())));
    // With the full path stored, the copy reads the data file of the original. The renamed unit is
    // still in the copy's own file, so its absence from the list shows that the link was followed.
    QVERIFY(!test::cli({QStringLiteral("units"), b}).out.contains(QStringLiteral("Copied Unit")));
}

void CliRunsTest::brokenDataFileRefused_data()
{
    QTest::addColumn<QString>("damage");  // "missing", "empty", "random", "truncated" or SQL run on the file
    QTest::addColumn<QString>("message"); // %1: the data file
    // clang-format off
    QTest::newRow("missing")        << "missing"   << "3024 Could not find file '%1'.";
    QTest::newRow("zero bytes")     << "empty"     << "3000 The file '%1' is not a database (it is empty).";
    QTest::newRow("random bytes")   << "random"    << "3000 The file '%1' is not a database (file is not a database).";
    // The message stops at the bracket because the test compares only the beginning, which leaves
    // the reason given for half a file open.
    QTest::newRow("truncated")      << "truncated" << "3000 The file '%1' is not a database (";
    QTest::newRow("no table")       << "DROP TABLE Sub_Investment" << "3000 The file '%1' has no table 'Sub_Investment'.";
    // The file is both too new and without the table Business_Units. Expecting the version message
    // fixes the order of the checks: the schema version comes before the tables.
    QTest::newRow("newer schema")   << "PRAGMA user_version = 99; ALTER TABLE Business_Units RENAME TO Units"
                                    << "3000 The file '%1' was written by a newer version of Tarvik (schema 99; this program reads schema "
                                       + QString::number(SchemaVersion::Current) + " and older). Install the newer program to open it.";
    QTest::newRow("no column")      << "ALTER TABLE Cash_Flow_Data DROP COLUMN N_S_I" << "3000 The table 'Cash_Flow_Data' of the file '%1' has no column 'N_S_I'.";
    // CREATE TABLE AS SELECT copies columns and rows but no keys or unique constraints, so the row
    // for 2020 can then be inserted a second time. The CPI row below works the same way.
    QTest::newRow("duplicate year") << "CREATE TABLE t AS SELECT * FROM Cash_Flow_Data; DROP TABLE Cash_Flow_Data; ALTER TABLE t RENAME TO Cash_Flow_Data; "
                                       "INSERT INTO Cash_Flow_Data SELECT * FROM Cash_Flow_Data WHERE BU_id = 1 AND Year = 2020"
                                    << "3000 The table 'Cash_Flow_Data' of the file '%1' holds more than one row for BU_id = 1, Year = 2020.";
    QTest::newRow("duplicate CPI")  << "CREATE TABLE t AS SELECT * FROM CPI; DROP TABLE CPI; ALTER TABLE t RENAME TO CPI; "
                                       "INSERT INTO CPI SELECT * FROM CPI WHERE Currency_id = 1 AND Year = 2020"
                                    << "3000 The table 'CPI' of the file '%1' holds more than one row for Currency_id = 1, Year = 2020.";
    // Opening upgrades a file of an older schema; a foreign one is refused before that write.
    QTest::newRow("older, no table") << "DROP TABLE Sub_Investment; PRAGMA user_version = 1" << "3000 The file '%1' has no table 'Sub_Investment'.";
    // UNIQUE treats NULLs as different from each other, so the table accepts two rows for currency
    // 1 with no year. The check counts them as the same key and prints the missing year as
    // nothing, hence "Year = .".
    QTest::newRow("nullable key")   << "CREATE TABLE t AS SELECT * FROM CPI; DROP TABLE CPI; "
                                       "CREATE TABLE CPI (ID INTEGER PRIMARY KEY, Currency_id REAL, Year INTEGER, CPI REAL, Locked INTEGER, UNIQUE (Currency_id, Year)); "
                                       "INSERT INTO CPI SELECT ID, Currency_id, Year, CPI, Locked FROM t; DROP TABLE t; UPDATE CPI SET Year = NULL WHERE Currency_id = 1 AND Year IN (2020, 2021)"
                                    << "3000 The table 'CPI' of the file '%1' holds more than one row for Currency_id = 1, Year = .";
    // clang-format on
}

// A data file that cannot be read as the program reads it is refused when the folder is
// opened, naming the file and what is wrong, before any command reads or writes either file.
// The folder's start knows the file from init, and the full check finds the same.
void CliRunsTest::brokenDataFileRefused()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    Folder f;
    QCOMPARE(test::cli({QStringLiteral("init"), QStringLiteral("--demo"), f.dir}).code, 0);
    QFile file(f.data());
    // The words name damage done to the file itself; any other text is taken as SQL and run by the
    // shell, so a misspelt word fails in alter.
    if (damage == QLatin1String("missing")) {
        QVERIFY(file.remove());
    } else if (damage == QLatin1String("empty")) {
        QVERIFY(file.resize(0));
    } else if (damage == QLatin1String("random")) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray noise(8192, '\0');
        // A formula instead of random numbers gives the same bytes in every run (13, 151, ...),
        // and they do not begin with the header text of an SQLite file.
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        file.write(noise);
        file.close();
    } else if (damage == QLatin1String("truncated")) {
        // The first half keeps the file header, so the file still looks like a database but ends
        // before the pages its header counts.
        QVERIFY(file.resize(file.size() / 2));
    } else {
        QVERIFY(alter(f.data(), damage));
    }
    // Messages show the absolute path with the platform's separators, so the expected text is
    // built the same way.
    const QString shown = QDir::toNativeSeparators(QFileInfo(f.data()).absoluteFilePath());
    // Taken after the damage and byte for byte, since most of these files can no longer be dumped
    // as SQL.
    const QByteArray before = f.bytes();
    // The commands run one after another on the same folder, so a refusal must also leave the next
    // command with the same finding.
    for (const QString &command : {QStringLiteral("units"), QStringLiteral("calculate"), QStringLiteral("check")}) {
        QStringList args{command, f.dir};
        if (command == QLatin1String("calculate"))
            args << QStringLiteral("--unit") << QStringLiteral("1");
        const test::Run r = test::cli(args);
        QCOMPARE(r.code, 1);
        const QString expected = QStringLiteral("tarvik-cli %1: ").arg(command) + message.arg(shown);
        QVERIFY2(r.err.startsWith(expected), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QVERIFY(f.bytes() == before);
    }
}

void CliRunsTest::damagedPagesRefused_data()
{
    QTest::addColumn<QString>("how"); // "replaced": a damaged copy moved over the file; "in place"
    QTest::addColumn<QString>("command");
    // clang-format off
    QTest::newRow("replaced, units")     << "replaced" << "units";
    QTest::newRow("replaced, calculate") << "replaced" << "calculate";
    // Damage in place is tried with check alone, the command that reads every page whatever the
    // folder has noted about the file.
    QTest::newRow("in place, check")     << "in place" << "check";
    // clang-format on
}

// A damaged page is found by reading every page: at the start of any command when the data
// file is not the one the folder last checked whole, and by check whatever the folder knows.
// A file that passes is remembered only by a command that succeeds.
void CliRunsTest::damagedPagesRefused()
{
    QFETCH(QString, how);
    QFETCH(QString, command);
    Folder f;
    QCOMPARE(test::cli({QStringLiteral("init"), QStringLiteral("--demo"), f.dir}).code, 0);
    if (how == QLatin1String("replaced")) {
        // The damage is done to a copy that then takes the file's place, so the folder meets a
        // different file from the one init left.
        const QString copy = f.data() + QStringLiteral(".new");
        QVERIFY(QFile::copy(f.data(), copy));
        QVERIFY(damagePage(copy, QStringLiteral("Cash_Flow_Data")));
        // QFile::rename does not overwrite an existing file, so the old one has to go first.
        QVERIFY(QFile::remove(f.data()));
        QVERIFY(QFile::rename(copy, f.data()));
    } else {
        QVERIFY(damagePage(f.data(), QStringLiteral("Cash_Flow_Data")));
    }
    const QByteArray before = f.bytes();
    QStringList args{command, f.dir};
    if (command == QLatin1String("calculate"))
        args << QStringLiteral("--unit") << QStringLiteral("1");
    // The second attempt shows that a refusal does not record the file as checked; if it did, the
    // same command would now get past the check.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const test::Run r = test::cli(args);
        QCOMPARE(r.code, 1);
        const QString shown = QDir::toNativeSeparators(QFileInfo(f.data()).absoluteFilePath());
        const QString expected = QStringLiteral("tarvik-cli %1: 3000 The file '%2' is not a database (").arg(command, shown);
        QVERIFY2(r.err.startsWith(expected), qPrintable(r.err));
        QVERIFY(f.bytes() == before);
    }
}

void CliRunsTest::storedValueNoNumber_data()
{
    // The value is put into the UPDATE as SQL, so the quotes belong to it: quoted rows supply
    // text, while 1e999 is a number literal that SQLite reads as infinity.
    QTest::addColumn<QString>("value"); // SQL of the value stored as a unit's sales
    // clang-format off
    QTest::newRow("text")            << "'many'";
    QTest::newRow("nan as text")     << "'nan'";
    QTest::newRow("inf as text")     << "'inf'";
    QTest::newRow("infinity")        << "1e999";
    QTest::newRow("out of range")    << "'1e400'";
    // This row and the next use characters that Unicode counts as digits but SQLite does not
    // convert, so they remain text.
    QTest::newRow("arabic digits")   << "'٣٤'";
    QTest::newRow("full-width")      << "'１２'";
    // clang-format on
}

// A number field holding no number is a type mismatch where the run reads it, never 0.
void CliRunsTest::storedValueNoNumber()
{
    QFETCH(QString, value);
    Folder f;
    QCOMPARE(test::cli({QStringLiteral("init"), QStringLiteral("--demo"), f.dir}).code, 0);
    QVERIFY(alter(f.data(),
                  QStringLiteral("UPDATE Cash_Flow_Data SET Sales = %1 WHERE BU_id = 1 AND Year = 2020").arg(value)));
    const QByteArray before = f.dumps();
    const test::Run r = test::cli({QStringLiteral("calculate"), f.dir, QStringLiteral("--unit"), QStringLiteral("1")});
    // The file passes the checks made on opening, which would give 1; the value is met only during
    // the run, which gives 2.
    QCOMPARE(r.code, 2);
    // The whole error output is compared. It has no "tarvik-cli calculate:" in front, unlike the
    // messages for locked or refused files.
    QCOMPARE(r.err, QStringLiteral("13 Type mismatch (unit \"Nordic Paper Mills\", table Cash_Flow_Data, year 2020, field Sales)\n"));
    QCOMPARE(f.dumps(), before);
}

void CliRunsTest::badStoredDataIsLocated_data()
{
    QTest::addColumn<QString>("change"); // SQL run on the demo's data file
    QTest::addColumn<QString>("report");
    // The expected reports name this investment as "Mill No. 1 rebuild" with ID 1, so a change to
    // the demo's investments needs the texts below changed too.
    const QString first = QStringLiteral("(SELECT min(ID) FROM Investment WHERE BU_ID = 1)");
    const QString unit = QStringLiteral("13 Type mismatch (unit \"Nordic Paper Mills\", ");
    // Ends in a comma and a space for the reports that go on to name a table; chopped(2) removes
    // them where the investment comes last.
    const QString mill = QStringLiteral("investment \"Mill No. 1 rebuild\" (ID 1), ");
    // 1e308 still fits a double, whose largest value is about 1.8e308, so the input is accepted
    // and the overflow appears in a calculated field of the results table.
    QTest::newRow("a result out of range")
        << "UPDATE Cash_Flow_Data SET Sales = 1e308 WHERE BU_id = 1 AND Year = 2020"
        << "6 Overflow (unit \"Nordic Paper Mills\", table Cash_Flow_Results, year 2020, field Real_Sales = +infinity)\n";
    QTest::newRow("half a year of cash flow")
        << "UPDATE Cash_Flow_Data SET Year = 2020.5 WHERE BU_id = 1 AND Year = 2020"
        << unit + "table Cash_Flow_Data, field Year)\n";
    // Two lines are expected: one with a colon after the number, naming the table Investment, then
    // one without it, naming Sub_Investment.
    QTest::newRow("half a year of an outlay")
        << "UPDATE Sub_Investment SET YI = YI + 0.5 WHERE Investment_ID = " + first
        << "13: Type mismatch (unit \"Nordic Paper Mills\", " + mill + "table Investment, field YI)\n" + unit + mill
               + "table Sub_Investment, field YI)\n";
    QTest::newRow("IWACC as text")
        << "UPDATE Investment SET IWACC = 'ten' WHERE ID = " + first
        << "13: Type mismatch (unit \"Nordic Paper Mills\", " + mill + "table Investment, field IWACC)\n"
               "9 Subscript out of range (unit \"Nordic Paper Mills\", " + mill.chopped(2) + ")\n";
    // The bad month belongs to investment 1, and the first line says so, yet the second line names
    // investment 2. Both are part of the expected text.
    QTest::newRow("In_Use_Month as text")
        << "UPDATE Investment SET In_Use_Month = 'May' WHERE ID = " + first
        << "13: Type mismatch (unit \"Nordic Paper Mills\", " + mill + "table Investment, field In_Use_Month)\n"
               "9 Subscript out of range (unit \"Nordic Paper Mills\", investment \"Paper machine PM4\" (ID 2))\n";
    QTest::newRow("In_Use_Year far away")
        << "UPDATE Investment SET In_Use_Year = 9999 WHERE ID = " + first
        << "11 Division by zero (unit \"Nordic Paper Mills\", " + mill.chopped(2) + ")\n";
    // The recursive query adds 32,768 investments, one more than the limit of 32,767, so they
    // exceed it whatever the demo already holds. Each gets an outlay because only investments with
    // outlays count.
    QTest::newRow("more investments than a run counts")
        << "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 32768) INSERT INTO Investment "
           "(BU_ID, Name, Category_ID, IWACC, In_Use_Year, In_Use_Month, Of_Use_Year, Of_Use_Month) SELECT 1, 'Many', 1, 8, "
           "2020, 1, 2030, 12 FROM n; INSERT INTO Sub_Investment (Investment_ID, Amount, YI, MI) SELECT ID, 10, 2019, 6 "
           "FROM Investment WHERE Name = 'Many'"
        << "6 Overflow (unit \"Nordic Paper Mills\", table Investment, more than 32,767 investments with outlays)\n";
}

// A run that fails on stored data says where: the unit, the investment by name and ID or the
// table and year, and the field; it writes nothing.
void CliRunsTest::badStoredDataIsLocated()
{
    QFETCH(QString, change);
    QFETCH(QString, report);
    Folder f;
    QCOMPARE(test::cli({QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--as-of"), QStringLiteral("2026"), f.dir}).code, 0);
    QVERIFY(alter(f.data(), change));
    const QByteArray before = f.dumps();
    const test::Run r = test::cli({QStringLiteral("calculate"), f.dir, QStringLiteral("--unit"), QStringLiteral("1"),
                             QStringLiteral("--as-of"), QStringLiteral("2026"), QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(r.code, 2);
    QCOMPARE(r.err, report);
    // JSON was asked for, but a failed run prints none of it: the error goes to standard error as
    // plain text and standard output stays empty.
    QCOMPARE(r.out, QString());
    QCOMPARE(f.dumps(), before);
}

// A unit name with a line break or a right-to-left override is shown with escapes in the
// units table, the report and the messages; the stored name stays as it is.
void CliRunsTest::namesThatBreakLayouts()
{
    Folder f;
    QCOMPARE(test::cli({QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--as-of"), QStringLiteral("2026"), f.dir}).code, 0);
    // char(10) is the line break and char(8238) is U+202E, the right-to-left override.
    QVERIFY(alter(f.data(), QStringLiteral("UPDATE Business_Units SET Name = 'North' || char(10) || 'Mill ' || char(8238) || 'cba' WHERE ID = 1")));
    const test::Run units = test::cli({QStringLiteral("units"), f.dir});
    QCOMPARE(units.code, 0);
    // The doubled backslashes stand for visible ones: the output holds a backslash and an n where
    // the stored name has a line break.
    QVERIFY2(units.out.contains(QStringLiteral("North\\nMill \\u202Ecba")), qPrintable(units.out));
    QVERIFY(!units.out.contains(QChar(0x202E)));
    const QStringList lines = units.out.split(QLatin1Char('\n'));
    // A line break printed as it is would split the name and begin a new line with "Mill".
    QVERIFY(std::none_of(lines.cbegin(), lines.cend(), [](const QString &l) { return l.startsWith(QStringLiteral("Mill")); }));
    const QString html = f.tmp.filePath(QStringLiteral("r.html"));
    const test::Run own = test::cli({QStringLiteral("report"), f.dir, QStringLiteral("ledger"), QStringLiteral("--unit"),
                                     QStringLiteral("1"), QStringLiteral("--as-of"), QStringLiteral("2026"), QStringLiteral("--html"), html});
    QVERIFY2(own.code == 0, qPrintable(own.err));
    QFile page(html);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    QVERIFY2(text.contains(QStringLiteral("North\\nMill \\u202Ecba")), qPrintable(text.left(2000)));
    QVERIFY(!text.contains(QChar(0x202E)));
    QProcess stored;
    // Read as hex, the name reaches the test without the shell changing its special characters.
    // "North" and the line break give 4E6F7274680A; hex() uses capitals, hence toUpper below.
    stored.start(QStringLiteral("sqlite3"), {f.data(), QStringLiteral("SELECT hex(Name) FROM Business_Units WHERE ID = 1")});
    QVERIFY(stored.waitForFinished(30000));
    QCOMPARE(QString::fromLatin1(stored.readAllStandardOutput()).trimmed(),
             QString::fromLatin1(QStringLiteral("North\nMill \u202Ecba").toUtf8().toHex().toUpper()));
}

// A folder whose files may not be written: the run says which files, and writes nothing.
void CliRunsTest::readOnlyFolderNamesItsFiles()
{
    Folder f;
    QCOMPARE(test::cli({QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--as-of"), QStringLiteral("2026"), f.dir}).code, 0);
    const QByteArray before = f.dumps();
    // The folder loses its write permission as well, so SQLite could not create a journal beside
    // the files. The execute bits stay because a folder cannot be entered without them.
    for (const QString &path : {f.local(), f.data(), f.dir})
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther | QFile::ExeOwner
                                                | QFile::ExeGroup | QFile::ExeOther));
    // QTemporaryDir gives access to its owner alone; without this, another user could not reach
    // the folder inside it.
    QVERIFY(QFile::setPermissions(f.tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                    | QFile::ExeOther));
    // Root writes whatever the permissions say: the command runs as nobody then.
    QStringList command{QStringLiteral(TARVIK_CLI)};
    // User and group 65534 are nobody's usual numbers. Clearing the extra groups keeps the command
    // from gaining access through one of root's.
    if (::geteuid() == 0)
        command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups"), QStringLiteral(TARVIK_CLI)};
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // The inherited home may belong to root, which the command run as nobody could not use.
    env.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    p.setProcessEnvironment(env);
    p.start(command.first(), command.mid(1) + QStringList{QStringLiteral("calculate"), f.dir, QStringLiteral("--unit"),
                                                          QStringLiteral("1"), QStringLiteral("--as-of"), QStringLiteral("2026")});
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // By convention 126 means a program was found but could not be run, and 127 that it was not
    // found. Neither says anything about the folder, so the test is skipped rather than failed.
    if (p.exitCode() == 126 || p.exitCode() == 127) {
        // Deleting files needs write permission on the folder that holds them, so it is given back
        // before the temporary directory is removed. The same is done at the normal end below.
        QFile::setPermissions(f.dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QSKIP(qPrintable(QStringLiteral("the program cannot be started as nobody from its build folder: ") + err));
    }
    QVERIFY2(p.exitCode() == 2, qPrintable(err));
    // Only the end of the message is compared; it must name both files, the local one first.
    QVERIFY2(err.endsWith(QStringLiteral("attempt to write a readonly database (%1, %2 cannot be written)\n")
                              .arg(QDir::toNativeSeparators(f.local()), QDir::toNativeSeparators(f.data()))),
             qPrintable(err));
    QFile::setPermissions(f.dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(f.dumps(), before);
}

// The test needs a core application for its processes and for the event loop of qWait, but no GUI,
// so it runs without a display.
QTEST_GUILESS_MAIN(CliRunsTest)
#include "tst_cli_runs.moc"
