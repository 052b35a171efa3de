#include "store/Database.h"
#include "store/StatementCache.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sqlite3.h>

using namespace tarvik;
using test::Fixture;
using test::openHandlesOn;

namespace {

// Keeps one raw statement and one Qt query on `db`, both run once.
void keepBoth(StatementCache &cache, const QSqlDatabase &db)
{
    sqlite3_stmt *s = cache.statement(db, "SELECT count(*) FROM Investment");
    QVERIFY(s);
    QCOMPARE(sqlite3_step(s), SQLITE_ROW);
    sqlite3_reset(s);
    QSqlQuery *q = cache.query(db, QStringLiteral("SELECT count(*) FROM Currency"));
    QVERIFY(q);
    QVERIFY(q->exec());
    q->finish();
}

} // namespace

class StatementCacheTest : public QObject
{
    Q_OBJECT
private slots:
    void keptUntilTheConnectionChanges();
    void closingLetsGoOfTheFiles();
    void nothingKeptForAClosedConnection();
};

void StatementCacheTest::keptUntilTheConnectionChanges()
{
    Fixture f;
    QVERIFY(f.ok());
    QSqlDatabase other;
    QVERIFY(!Database::open(f.localPath(), other));
    StatementCache cache;
    sqlite3_stmt *first = cache.statement(f.db.Main_Database, "SELECT 1");
    QVERIFY(first);
    QCOMPARE(cache.statement(f.db.Main_Database, "SELECT 1"), first);
    QSqlQuery *query = cache.query(f.db.Main_Database, QStringLiteral("SELECT 2"));
    QCOMPARE(cache.query(f.db.Main_Database, QStringLiteral("SELECT 2")), query);

    // Asked with another connection, nothing of the first one is left on its handle.
    sqlite3 *firstHandle = sqliteHandle(f.db.Main_Database);
    sqlite3_stmt *second = cache.statement(other, "SELECT 1");
    QVERIFY(second);
    QCOMPARE(sqlite3_db_handle(second), sqliteHandle(other));
    QCOMPARE(sqlite3_next_stmt(firstHandle, nullptr), nullptr);
    cache.clear();
    Database::close(other);
}

// Closing drops what every cache keeps for the connection: SQLite closes, the files are free.
void StatementCacheTest::closingLetsGoOfTheFiles()
{
    Fixture f;
    QVERIFY(f.ok());
    StatementCache one, two;
    keepBoth(one, f.db.Main_Database);
    keepBoth(two, f.db.Main_Database);
    QVERIFY(openHandlesOn(f.localPath()) > 0);
    Database::close(f.db.Main_Database);
    QCOMPARE(openHandlesOn(f.localPath()), 0);
    QCOMPARE(openHandlesOn(f.dataPath()), 0);

    // The caches serve the next connection.
    QVERIFY(!Database::open(f.localPath(), f.db.Main_Database));
    keepBoth(one, f.db.Main_Database);
}

void StatementCacheTest::nothingKeptForAClosedConnection()
{
    Fixture f;
    QVERIFY(f.ok());
    QSqlDatabase other;
    QVERIFY(!Database::open(f.localPath(), other));
    StatementCache cache;
    QVERIFY(cache.statement(other, "SELECT 1"));
    // Closed behind the cache's back: SQLite refuses to close a handle with a statement
    // left, and Qt lets go of it; the test closes it once the cache has dropped the statement.
    sqlite3 *handle = sqliteHandle(other);
    other.close();
    QCOMPARE(cache.statement(other, "SELECT 1"), nullptr);
    QCOMPARE(cache.query(other, QStringLiteral("SELECT 1")), nullptr);
    QCOMPARE(cache.statement(QSqlDatabase(), "SELECT 1"), nullptr);
    Database::close(other);
    cache.clear();
    sqlite3_close(handle);
}

QTEST_GUILESS_MAIN(StatementCacheTest)
#include "tst_StatementCache.moc"
