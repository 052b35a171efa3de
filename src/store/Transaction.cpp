#include "Transaction.h"

#include "ServerConnection.h"
#include "StatementCache.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace tarvik {

namespace {

Error lastError(sqlite3 *handle)
{
    const int code = sqlite3_errcode(handle) & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return Error::database(AnotherRunHolds);
    QString text = QString::fromUtf8(sqlite3_errmsg(handle));
    // SQLite opens a file it may not write read-only without a word; name the file(s).
    if (code == SQLITE_READONLY) {
        QStringList files;
        for (int i = 0; const char *name = sqlite3_db_name(handle, i); ++i)
            if (sqlite3_db_readonly(handle, name) == 1)
                if (const char *file = sqlite3_db_filename(handle, name); file && *file)
                    files << QDir::toNativeSeparators(QString::fromUtf8(file));
        if (!files.isEmpty())
            text += QStringLiteral(" (%1 cannot be written)").arg(files.join(QStringLiteral(", ")));
    }
    return Error::database(text);
}

Error connectionGone()
{
    return Error::database(QStringLiteral("The calculation needs an open SQLite connection"));
}

// `sql` (no rows) on the kept statement of `kept`, or by sqlite3_exec without one.
std::optional<Error> run(StatementCache *kept, const QSqlDatabase &db, sqlite3 *handle, const char *sql)
{
    if (sqliteHandle(db) != handle)
        return connectionGone();
    if (!kept) {
        if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            return lastError(handle);
        return std::nullopt;
    }
    sqlite3_stmt *s = kept->statement(db, sql);
    if (!s)
        return lastError(handle);
    if (sqlite3_step(s) != SQLITE_DONE) {
        const Error e = lastError(handle);
        sqlite3_reset(s);
        return e;
    }
    sqlite3_reset(s);
    return std::nullopt;
}

} // namespace

const QString AnotherRunHolds = QStringLiteral(
    "Another run holds the database files of this folder (they stayed locked); try again when it has finished.");

bool inTransaction(const QSqlDatabase &db)
{
    if (ServerConnection::isServer(db)) {
        const auto state = ServerConnection::transactionState(db);
        return state == ServerConnection::TransactionState::Open || state == ServerConnection::TransactionState::Failed;
    }
    sqlite3 *handle = sqliteHandle(db);
    return handle && sqlite3_get_autocommit(handle) == 0;
}

Transaction::Transaction(const QSqlDatabase &db, StatementCache *kept, Mode mode)
    : m_db(db)
    , m_handle(sqliteHandle(db))
    , m_kept(kept)
{
    if (ServerConnection::isServer(db)) {
        // The server serialises writers by its row locks: there is no file lock to take early.
        m_server = true;
        // A connection lost since the last step is opened again: nothing of ours was open on
        // it (reconnect() refuses inside one of our transactions).
        if (auto e = ServerConnection::reconnect(db)) {
            m_beginError = e;
            return;
        }
        const auto state = ServerConnection::transactionState(db);
        if (state == ServerConnection::TransactionState::None) {
            m_beginError = ServerConnection::unreachable(QStringLiteral("the connection is not open"));
            return;
        }
        m_nested = state != ServerConnection::TransactionState::Idle;
        m_beginError = serverRun(m_nested ? "SAVEPOINT tarvik_write" : "BEGIN");
        m_open = !m_beginError;
        if (m_open && !m_nested)
            ServerConnection::workBegun(m_db);
        return;
    }
    if (!m_handle) {
        m_beginError = connectionGone();
        return;
    }
    m_nested = sqlite3_get_autocommit(m_handle) == 0;
    m_beginError = run(m_kept, m_db, m_handle, m_nested ? "SAVEPOINT tarvik_write" : "BEGIN");
    m_open = !m_beginError;
    // A write that changes no row takes the main file's write lock, as the first statement
    // of the transaction, so that a busy lock is waited for (BEGIN IMMEDIATE would lock every
    // attached file).
    if (m_open && !m_nested && mode == Mode::Immediate) {
        m_beginError = run(m_kept, m_db, m_handle, "DELETE FROM main.Years WHERE 0");
        if (m_beginError)
            rollback();
    }
}

Transaction::~Transaction()
{
    rollback();
}

std::optional<Error> Transaction::serverRun(const char *sql)
{
    QSqlQuery q(m_db);
    if (!q.exec(QString::fromLatin1(sql))) {
        const QSqlError e = q.lastError();
        if (auto lost = ServerConnection::lostError(e, q.driver()))
            return lost;
        return Error::database(e.databaseText().isEmpty() ? e.text() : e.databaseText());
    }
    return std::nullopt;
}

void Transaction::rollback()
{
    if (m_server) {
        if (!m_open)
            return;
        m_open = false;
        if (!m_nested)
            ServerConnection::workEnded(m_db);
        if (!m_db.isOpen())
            return;
        if (m_nested) {
            serverRun("ROLLBACK TO SAVEPOINT tarvik_write");
            serverRun("RELEASE SAVEPOINT tarvik_write");
        } else {
            serverRun("ROLLBACK");
        }
        return;
    }
    // A connection closed meanwhile has rolled back by closing.
    if (!m_open || sqliteHandle(m_db) != m_handle) {
        m_open = false;
        return;
    }
    m_open = false;
    if (m_nested) {
        sqlite3_exec(m_handle, "ROLLBACK TO tarvik_write", nullptr, nullptr, nullptr);
        sqlite3_exec(m_handle, "RELEASE tarvik_write", nullptr, nullptr, nullptr);
    } else {
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

std::optional<Error> Transaction::commit()
{
    if (!m_open)
        return m_beginError ? m_beginError : Error::database(QStringLiteral("No transaction"));
    if (m_server) {
        // A server ends a spoiled transaction's COMMIT with a rollback and no error.
        if (ServerConnection::lost(m_db.driver())) {
            rollback();
            return ServerConnection::lostError(QSqlError(), m_db.driver());
        }
        if (ServerConnection::transactionState(m_db) != ServerConnection::TransactionState::Open) {
            rollback();
            return Error::database(QStringLiteral("The server undid the transaction after a failed statement."));
        }
        if (auto e = serverRun(m_nested ? "RELEASE SAVEPOINT tarvik_write" : "COMMIT")) {
            rollback();
            return e;
        }
        m_open = false;
        if (!m_nested)
            ServerConnection::workEnded(m_db);
        return std::nullopt;
    }
    if (auto e = run(m_kept, m_db, m_handle, m_nested ? "RELEASE tarvik_write" : "COMMIT")) {
        rollback();
        return e;
    }
    m_open = false;
    return std::nullopt;
}

} // namespace tarvik
