/*
 * Checks the store made of two SQLite files: a local file, which lists its linked tables in
 * Linked_Tables, and the data file that holds their rows. A Fixture gives each test both files and
 * an open connection to the local one. The tests work through that connection, and open either
 * file apart from it to see what another program would. They cover the rules kept by the tables,
 * opening and locking, and what happens to the links when the data file is missing, damaged or
 * exchanged.
 */
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/Transaction.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace tarvik;
using test::Fixture;

class StoreTest : public QObject
{
    Q_OBJECT
private slots:
    void deletingUnitCascades();
    void uniquenessRules_data();
    void uniquenessRules();
    void keysAssignedByDatabase();
    void reportHeaderKeepsOneRow();
    void createRefusesExistingFiles();
    void openNeverCreatesMissingFile();
    void openRejectsNonDatabase();
    void openReportsLockedFile();
    void runLocksTheLocalFileOnly();
    void linkedTablesReachDataFile();
    void storedQueryIsTempView();
    void linkCheck_data();
    void linkCheck();
    void relinkIsAllOrNothing_data();
    void relinkIsAllOrNothing();
    void relinkRepointsEveryTable();
};

// Two units get the same set of rows and one is deleted, so the counts show both that its rows
// went and that those of the other stayed.
void StoreTest::deletingUnitCascades()
{
    Fixture f;
    QVERIFY(f.ok());
    const int keep = f.addUnit(QStringLiteral("Keep"));
    const int gone = f.addUnit(QStringLiteral("Gone"));
    for (int unit : {keep, gone}) {
        // One investment with two outlays for each unit makes four outlays before the delete and
        // two after it.
        const int inv = f.addInvestment(unit, QStringLiteral("Line"), 2, 10, 2020, 1, 2030, 12);
        f.addOutlay(inv, 100, 2019, 5);
        f.addOutlay(inv, 50, 2020, 1);
        f.exec(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales) VALUES (?, 2020, 10)"), {unit});
    }
    f.exec(QStringLiteral("DELETE FROM Business_Units WHERE ID = ?"), {gone});
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Investment WHERE BU_ID = ?"), {gone}).toInt(), 0);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Cash_Flow_Data WHERE BU_id = ?"), {gone}).toInt(), 0);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Sub_Investment")).toInt(), 2);
    // The count of two alone could also be met by outlays of the deleted unit; this looks for
    // outlays whose investment is gone.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Sub_Investment s LEFT JOIN Investment i ON i.ID = s.Investment_ID "
                                     "WHERE i.ID IS NULL")).toInt(), 0);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Investment WHERE BU_ID = ?"), {keep}).toInt(), 1);
}

// Each row is a pair of inserts: the first has to succeed, the second is accepted or refused. A
// key has two parts, so changing either one must be enough to make it new.
void StoreTest::uniquenessRules_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("accepted");
    const QString cf = QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year) VALUES (%1, %2)");
    const QString cpi = QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (%1, %2, 100)");
    // clang-format off
    QTest::newRow("cash flow: same unit and year") << cf.arg(1).arg(2020) << cf.arg(1).arg(2020) << false;
    QTest::newRow("cash flow: other year") << cf.arg(1).arg(2020) << cf.arg(1).arg(2021) << true;
    QTest::newRow("cash flow: other unit") << cf.arg(1).arg(2020) << cf.arg(2).arg(2020) << true;
    QTest::newRow("CPI: same currency and year") << cpi.arg(1).arg(1990) << cpi.arg(1).arg(1990) << false;
    QTest::newRow("CPI: other currency") << cpi.arg(1).arg(1990) << cpi.arg(2).arg(1990) << true;
    // clang-format on
}

void StoreTest::uniquenessRules()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, accepted);
    Fixture f;
    // The statements name units 1 and 2, so they count on these being the first two units added.
    f.addUnit(QStringLiteral("A"));
    f.addUnit(QStringLiteral("B"), QStringLiteral("EUR"));
    f.exec(first);
    // An error means that the insert was refused, hence the negation.
    QCOMPARE(!execute(f.db.Main_Database, second).has_value(), accepted);
}

void StoreTest::keysAssignedByDatabase()
{
    Fixture f;
    const int a = f.addUnit(QStringLiteral("A"));
    const int b = f.addUnit(QStringLiteral("B"));
    QVERIFY(a > 0);
    // The keys come from the database and rise in the order of the inserts.
    QVERIFY(b > a);
    // The seven categories are there without the test adding one.
    QCOMPARE(f.rows(QStringLiteral("SELECT ID, Category FROM Category ORDER BY ID")).size(), 7);
}

// The table has its row from the start. Plain SQL shows that the database itself refuses a second
// row and the removal of the only one, while changing the row works.
void StoreTest::reportHeaderKeepsOneRow()
{
    Fixture f;
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Report_Header")).toInt(), 1);
    QVERIFY(execute(f.db.Main_Database, QStringLiteral("INSERT INTO Report_Header (Business_Unit) VALUES ('x')"))
                .has_value());
    QVERIFY(execute(f.db.Main_Database, QStringLiteral("DELETE FROM Report_Header")).has_value());
    QVERIFY(
        !execute(f.db.Main_Database, QStringLiteral("UPDATE Report_Header SET Business_Unit = 'Unit'")).has_value());
    QCOMPARE(f.rows(QStringLiteral("SELECT Business_Unit FROM Report_Header")), QStringList{QStringLiteral("Unit")});
}

void StoreTest::createRefusesExistingFiles()
{
    Fixture f;
    QFile data(f.dataPath());
    // Measured before the attempts, so that a file cut short or written anew would show.
    const qint64 size = data.size();
    QVERIFY(Schema::createDataFile(f.dataPath()).has_value());
    QVERIFY(Schema::createLocalFile(f.localPath(), f.dataPath()).has_value());
    QCOMPARE(QFile(f.dataPath()).size(), size);
    // The open connection still reads its categories, so neither refused call harmed the file
    // behind it.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Category")).toInt(), 7);
}

// SQLite by default creates a file that is missing, which would turn a wrong path into a new empty
// database; the open has to refuse it and leave nothing behind.
void StoreTest::openNeverCreatesMissingFile()
{
    Fixture f;
    QSqlDatabase db;
    const auto e = Database::open(f.path(QStringLiteral("nothing.mdb")), db);
    QVERIFY(e.has_value());
    QCOMPARE(e->number, ErrorNumber::FileNotFound);
    QVERIFY(!QFile::exists(f.path(QStringLiteral("nothing.mdb"))));
}

// SQLite can open a file without looking at its content and fail only at the first read, so the
// open has to read something to notice the junk.
void StoreTest::openRejectsNonDatabase()
{
    Fixture f;
    QFile junk(f.path(QStringLiteral("junk.mdb")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // Longer than the 100 bytes of an SQLite header, so the content is what gets refused and not a
    // file too short.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    QSqlDatabase db;
    const auto e = Database::open(junk.fileName(), db);
    QVERIFY(e.has_value());
    QCOMPARE(e->number, ErrorNumber::Database);
    QVERIFY(!e->description.isEmpty());
    // The size is unchanged: the file was not taken for a new database and written over.
    QCOMPARE(QFile(junk.fileName()).size(), 4096);
}

void StoreTest::openReportsLockedFile()
{
    Fixture f;
    // The Fixture's own connection would otherwise stand in the way of the exclusive lock.
    Database::close(f.db.Main_Database);
    QSqlDatabase holder;
    QVERIFY(!Database::openPlain(f.localPath(), false, holder));
    // In this mode SQLite keeps its file lock after a transaction ends, until the connection lets
    // it go. BEGIN EXCLUSIVE takes the lock at once and not with the first write.
    QVERIFY(!execute(holder, QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
    QVERIFY(!execute(holder, QStringLiteral("BEGIN EXCLUSIVE")));
    QSqlDatabase db;
    const auto e = Database::open(f.localPath(), db);
    QVERIFY(e.has_value());
    // After the wait, the message that says what is going on rather than SQLite's words.
    QCOMPARE(e->description, AnotherRunHolds);
    execute(holder, QStringLiteral("ROLLBACK"));
    // The rollback alone does not free the file in exclusive mode; closing the holder does.
    Database::close(holder);
    QVERIFY(!Database::open(f.localPath(), db));   // free again once the other holder lets go
    Database::close(db);
}

// A run holds the local file's write lock from its start; the data file stays writable by
// others until the run writes it.
void StoreTest::runLocksTheLocalFileOnly()
{
    Fixture f;
    // Immediate mode asks for the write lock at the start, so a second run is stopped before it
    // has done any work.
    Transaction run(f.db.Main_Database, nullptr, Transaction::Mode::Immediate);
    QCOMPARE(run.begun(), std::nullopt);
    // Tries for the write lock over a connection of its own and gives it back without writing. A
    // file that does not open counts as not writable.
    const auto writable = [](const QString &path) {
        QSqlDatabase other;
        if (Database::openPlain(path, false, other))
            return false;
        // Without a timeout the attempt fails at once when the file is locked, and does not wait
        // for the run, which cannot end while this thread waits.
        execute(other, QStringLiteral("PRAGMA busy_timeout = 0"));
        const bool locked = execute(other, QStringLiteral("BEGIN IMMEDIATE")).has_value();
        // After a refused BEGIN there is nothing to roll back; the error this gives is of no
        // interest and is dropped.
        execute(other, QStringLiteral("ROLLBACK"));
        Database::close(other);
        return !locked;
    };
    QVERIFY(!writable(f.localPath()));
    QVERIFY(writable(f.dataPath()));
    QCOMPARE(run.commit(), std::nullopt);
    // The same file that was refused above can be written again once the run has committed.
    QVERIFY(writable(f.localPath()));
}

void StoreTest::linkedTablesReachDataFile()
{
    Fixture f;
    f.addUnit(QStringLiteral("Linked"));
    // Opens the data file by itself, without the links, so the name found there proves that the
    // insert went into that file.
    QSqlDatabase data;
    QVERIFY(!Database::openPlain(f.dataPath(), true, data));
    QVariant name;
    QVERIFY(!scalar(data, QStringLiteral("SELECT Name FROM Business_Units"), name));
    Database::close(data);
    QCOMPARE(name.toString(), QStringLiteral("Linked"));
    // CPI stands after Category, so the names are sorted without regard to case; in byte order it
    // would come before Cash_Flow_Data.
    QCOMPARE(f.rows(QStringLiteral("SELECT Name FROM Linked_Tables ORDER BY Name")),
             (QStringList{"Business_Units", "Cash_Flow_Data", "Category", "CPI", "Currency", "Investment", "Sub_Investment"}));
}

void StoreTest::storedQueryIsTempView()
{
    Fixture f;
    // A temporary view belongs to one connection and ends with it, so it has to be made again each
    // time the local file is opened.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM sqlite_temp_master WHERE type = 'view' AND name = 'Q_SIL'")).toInt(), 1);
    const int unit = f.addUnit(QStringLiteral("U"));
    const int inv = f.addInvestment(unit, QStringLiteral("Mill"), 2, 10, 2020, 1, 2029, 12);
    f.exec(QStringLiteral("INSERT INTO SI_Ledger (Investment_ID, YI, Inom, IReal, OCFD, Quantity) VALUES (?, 2019, 10, 11, 2, 1)"),
           {inv});
    // The ledger row gives real 11 and nom 10, two different numbers, so columns taken the wrong
    // way round would show. The word Machinery is looked up from category 2.
    QCOMPARE(f.rows(QStringLiteral("SELECT Category_ID, Category, Name, real, nom, YI, In_Use_Year, Of_Use_Year, YIP, OCFD "
                                   "FROM Q_SIL")),
             QStringList{QStringLiteral("2|Machinery|Mill|11|10|2019|2020|2029|10|2")});
}

void StoreTest::linkCheck_data()
{
    QTest::addColumn<QString>("dataFile");   // what stands where the data file should be
    QTest::addColumn<bool>("readable");
    // clang-format off
    QTest::newRow("present") << "present" << true;
    QTest::newRow("moved away") << "moved" << false;
    QTest::newRow("not a database") << "junk" << false;
    QTest::newRow("a database without the tables") << "empty" << false;
    // clang-format on
}

// Puts something else, or nothing, in the place of the data file and checks at which step this
// comes to light.
void StoreTest::linkCheck()
{
    QFETCH(QString, dataFile);
    QFETCH(bool, readable);
    Fixture f;
    f.addUnit(QStringLiteral("A"));
    // Closed before the rename: an open connection could keep reading the moved file on some
    // systems and prevent the rename on others.
    Database::close(f.db.Main_Database);
    if (dataFile != QLatin1String("present")) {
        // All cases but "present" move the real file away first; "moved" then leaves its place
        // empty.
        QVERIFY(QFile::rename(f.dataPath(), f.path(QStringLiteral("elsewhere.mdb"))));
        if (dataFile == QLatin1String("junk")) {
            QFile junk(f.dataPath());
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write(QByteArray(2048, 'z'));
        } else if (dataFile == QLatin1String("empty")) {
            // To SQLite a file of no bytes is a valid database without tables, so here the missing
            // table is the error and not the format of the file.
            QFile empty(f.dataPath());
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
    }
    // The local file itself always opens; reading a linked table tells.
    QVERIFY(!Database::open(f.localPath(), f.db.Main_Database));
    QSqlQuery q(f.db.Main_Database);
    QCOMPARE(!exec(q, QStringLiteral("SELECT * FROM Business_Units")).has_value(), readable);
    if (dataFile == QLatin1String("moved"))
        QVERIFY(!QFile::exists(f.dataPath()));   // never created by the attempt
}

// The message is a part of the expected description, so each row also checks that the right cause
// is named.
void StoreTest::relinkIsAllOrNothing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("not a database") << "junk" << "file is not a database";
    QTest::newRow("missing a table") << "partial" << "has no table 'Sub_Investment'";
    QTest::newRow("no such file") << "none" << "Could not find file";
    QTest::newRow("a listed table the data file lacks") << "extra" << "has no table 'Ghost'";
    QTest::newRow("a damaged page") << "damaged" << "is not a database (";
    // clang-format on
}

void StoreTest::relinkIsAllOrNothing()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    Fixture f;
    // The whole list of links as one text, to compare with after the failed relink.
    const QString before = f.rows(QStringLiteral("SELECT Name, Connect FROM Linked_Tables ORDER BY Name")).join(QLatin1Char(';'));
    QString path = f.path(QStringLiteral("other/Tarvik_Data.mdb"));
    // Neither QFile nor SQLite makes missing folders. For the target "none" the folder is made and
    // the file is not.
    QDir().mkpath(f.path(QStringLiteral("other")));
    if (target == QLatin1String("junk")) {
        QFile junk(path);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'q'));
    } else if (target == QLatin1String("partial")) {
        QVERIFY(!Schema::createDataFile(path));
        QSqlDatabase db;
        QVERIFY(!Database::openPlain(path, false, db));
        // A complete data file with a single table taken out, so a check that looked at some of
        // the tables only could miss it.
        QVERIFY(!execute(db, QStringLiteral("DROP TABLE Sub_Investment")));
        Database::close(db);
    } else if (target == QLatin1String("damaged")) {
        // Every table there, but one table's first page overwritten: only reading the pages tells.
        QVERIFY(!Schema::createDataFile(path));
        QSqlDatabase db;
        QVERIFY(!Database::openPlain(path, true, db));
        QVariant root, pageSize;
        QVERIFY(!scalar(db, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Cash_Flow_Data'"), root));
        QVERIFY(!scalar(db, QStringLiteral("PRAGMA page_size"), pageSize));
        // Closed before the bytes are overwritten, so that no connection holds the file meanwhile.
        Database::close(db);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // SQLite numbers its pages from 1, so page n starts at (n - 1) times the page size: a
        // table rooted at page 5 with pages of 4096 bytes starts at byte 16384.
        QVERIFY(file.seek((root.toLongLong() - 1) * pageSize.toLongLong()));
        // The sixteen bytes cover the header at the start of the page, whose first byte gives the
        // page type; 0xff is none of the valid types. The list of tables on page 1 stays whole.
        QCOMPARE(file.write(QByteArray(16, char(0xff))), 16);
    } else if (target == QLatin1String("extra")) {
        QVERIFY(!Schema::createDataFile(path));
        // Here the new file is complete and the list in the local file asks for more than it has.
        f.exec(QStringLiteral("INSERT INTO Linked_Tables (Name, Connect) VALUES ('Ghost', (SELECT Connect FROM Linked_Tables LIMIT 1))"));
    }
    // Taken after the preparation, which in the "extra" case adds a link itself, so the comparison
    // covers relink() alone.
    const QString withExtra = f.rows(QStringLiteral("SELECT Name, Connect FROM Linked_Tables ORDER BY Name")).join(QLatin1Char(';'));
    const auto e = Database::relink(f.db.Main_Database, path);
    QVERIFY(e.has_value());
    QVERIFY2(e->description.contains(message), qPrintable(e->description));
    QCOMPARE(f.rows(QStringLiteral("SELECT Name, Connect FROM Linked_Tables ORDER BY Name")).join(QLatin1Char(';')), withExtra);
    if (target != QLatin1String("extra"))
        QCOMPARE(withExtra, before);
    // The links must still work and not only read the same: the unit table is reached as before
    // the attempt.
    QVERIFY(!execute(f.db.Main_Database, QStringLiteral("SELECT * FROM Business_Units")).has_value());
}

// The old and the new file hold a unit of different name, so the name read through the link tells
// which file it leads to.
void StoreTest::relinkRepointsEveryTable()
{
    Fixture f;
    f.addUnit(QStringLiteral("Old file"));
    const QString other = f.path(QStringLiteral("copy/Tarvik_Data.mdb"));
    QDir().mkpath(f.path(QStringLiteral("copy")));
    QVERIFY(!Schema::createDataFile(other));
    {
        QSqlDatabase db;
        QVERIFY(!Database::openPlain(other, false, db));
        QVERIFY(!execute(db, QStringLiteral("INSERT INTO Business_Units (Name) VALUES ('New file')")));
        Database::close(db);
    }
    QVERIFY(!Database::relink(f.db.Main_Database, other));
    QCOMPARE(f.rows(QStringLiteral("SELECT Name FROM Business_Units")), QStringList{QStringLiteral("New file")});
    // One distinct text over the whole list means that no table was left pointing to the old file.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(DISTINCT Connect) FROM Linked_Tables")).toInt(), 1);
    QCOMPARE(f.scalar(QStringLiteral("SELECT Connect FROM Linked_Tables LIMIT 1")).toString(), Database::connectText(other, f.localPath()));
    // The links are kept in the local file: a new connection sees the new file.
    QSqlDatabase again;
    // Opened while the first connection is still there, so the answer comes from what the local
    // file holds and not from the state of that connection.
    QVERIFY(!Database::open(f.localPath(), again));
    QVariant name;
    QVERIFY(!scalar(again, QStringLiteral("SELECT Name FROM Business_Units"), name));
    Database::close(again);
    QCOMPARE(name.toString(), QStringLiteral("New file"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Q_SIL")).toInt(), 0);   // stored query re-created
    // Checked whole as it was linked: the next start trusts it as it is.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM main.Data_File_Checks WHERE Path = ?"),
                      {QDir::cleanPath(QFileInfo(other).absoluteFilePath())})
                 .toInt(),
             1);
}

// These tests need no window system, only the core application.
QTEST_GUILESS_MAIN(StoreTest)
#include "tst_store.moc"
