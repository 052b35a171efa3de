#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace tarvik {

// The SQLite handle behind an open Qt connection, or null when it is closed or not SQLite.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

// Statements prepared once and kept for later runs on one connection: Qt queries and raw
// statements on the connection's SQLite handle. The cache follows one connection at a time;
// asked for another one (another name or handle) it drops what it kept first, and nothing is
// kept for a connection that is not open. Database::close() and Database::applyLinks() drop
// every cache's statements of the connection before they close it or change its attached
// files, so that no statement outlives its connection or runs against files it no longer has.
//
// A kept statement has no open row set between uses: whoever runs one resets it when done
// (QSqlQuery::finish(), sqlite3_reset()), and no statement is run again while its rows are
// still read.
class StatementCache
{
public:
    StatementCache();
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // A forward-only query prepared for `sql` on `db`, kept for the next call; null when
    // nothing can be kept for `db` or the preparation failed: the caller then prepares a
    // query of its own, which gives the failure as it always does.
    QSqlQuery *query(const QSqlDatabase &db, const QString &sql);
    // A statement prepared for `sql` on the SQLite handle of `db`, kept for the next call;
    // null when the connection has no handle or the preparation failed (then sqlite3_errmsg
    // of the handle tells why and nothing is kept).
    sqlite3_stmt *statement(const QSqlDatabase &db, const char *sql);
    sqlite3_stmt *statement(const QSqlDatabase &db, const QString &sql);
    // The same for the statement kept under `key`, prepared from sql() the first time (for
    // long texts that are costly to build).
    sqlite3_stmt *statement(const QSqlDatabase &db, const std::string &key, const std::function<QByteArray()> &sql);

    // Drops the query kept for `sql`.
    void forget(const QString &sql);
    // Drops every kept statement.
    void clear();
    // Counts the times everything was dropped: a statement taken from the cache stays valid
    // while this is unchanged (and forget() was not called for it).
    quint64 generation() const { return m_generation; }

    // Drops the statements that every cache keeps for the connection `connectionName`.
    static void dropConnection(const QString &connectionName);

private:
    // Whether statements may be kept for `db`; drops the kept ones when it is another
    // connection than theirs.
    bool follow(const QSqlDatabase &db, sqlite3 *handle);

    QString m_connection;
    sqlite3 *m_handle = nullptr;
    quint64 m_generation = 0;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_queries;
    std::unordered_map<std::string, sqlite3_stmt *> m_statements;
    std::unordered_map<QString, sqlite3_stmt *> m_textStatements;
};

} // namespace tarvik
