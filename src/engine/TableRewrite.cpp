#include "TableRewrite.h"

#include "core/Error.h"


#include <sqlite3.h>

namespace tarvik {

namespace {

[[noreturn]] void fail(sqlite3 *handle)
{
    throw EngineError(Error::database(QString::fromUtf8(sqlite3_errmsg(handle))));
}

void run(sqlite3 *handle, const char *sql)
{
    if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(handle);
}

// Steps a statement without rows to its end and resets it; the failure as sqlite3_exec gives it.
void runStatement(sqlite3 *handle, sqlite3_stmt *s)
{
    if (sqlite3_step(s) != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_reset(s);
        throw EngineError(Error::database(message));
    }
    sqlite3_reset(s);
}

// `sql` run on the kept statement of `kept`, or by sqlite3_exec without one.
void run(StatementCache *kept, const QSqlDatabase &db, sqlite3 *handle, const char *sql)
{
    if (!kept) {
        run(handle, sql);
        return;
    }
    sqlite3_stmt *s = kept->statement(db, sql);
    if (!s)
        fail(handle);
    runStatement(handle, s);
}

sqlite3 *requireHandle(const QSqlDatabase &db)
{
    sqlite3 *h = sqliteHandle(db);
    if (!h)
        throw EngineError(Error::database(QStringLiteral("The calculation needs an open SQLite connection")));
    return h;
}

} // namespace

// ---- WriteScope ---------------------------------------------------------------------------

WriteScope::WriteScope(const QSqlDatabase &db, StatementCache *kept)
    : m_db(db)
    , m_handle(requireHandle(db))
    , m_kept(kept)
{
    m_nested = sqlite3_get_autocommit(m_handle) == 0;
    run(m_kept, m_db, m_handle, m_nested ? "SAVEPOINT engine_write" : "BEGIN");
    m_open = true;
}

WriteScope::~WriteScope()
{
    if (!m_open)
        return;
    if (m_nested) {
        sqlite3_exec(m_handle, "ROLLBACK TO engine_write", nullptr, nullptr, nullptr);
        sqlite3_exec(m_handle, "RELEASE engine_write", nullptr, nullptr, nullptr);
    } else {
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void WriteScope::commit()
{
    run(m_kept, m_db, m_handle, m_nested ? "RELEASE engine_write" : "COMMIT");
    m_open = false;
}

// ---- RunScope -----------------------------------------------------------------------------

RunScope::RunScope(const QSqlDatabase &db, StatementCache *kept)
    : m_db(db)
    , m_handle(sqliteHandle(db))
    , m_kept(kept)
{
    if (!m_handle || sqlite3_get_autocommit(m_handle) == 0)
        return;
    run(m_kept, m_db, m_handle, "BEGIN");
    m_open = true;
}

RunScope::~RunScope()
{
    if (m_open)
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
}

void RunScope::finish()
{
    if (!m_open)
        return;
    run(m_kept, m_db, m_handle, "COMMIT");
    m_open = false;
}

// ---- TableRewrite -------------------------------------------------------------------------

TableRewrite::TableRewrite(StatementCache &kept, const QSqlDatabase &db, const QString &table, const QString &insert)
    : m_scope(db, &kept)
{
    run(&kept, db, m_scope.handle(), QStringLiteral("DELETE FROM %1").arg(table).toUtf8().constData());
    m_insert = kept.statement(db, insert.toUtf8().constData());
    if (!m_insert)
        fail();
    // As freshly prepared: a value a row does not bind is null.
    sqlite3_clear_bindings(m_insert);
}

void TableRewrite::fail() const
{
    tarvik::fail(m_scope.handle());
}

void TableRewrite::bind(int position, double value)
{
    if (sqlite3_bind_double(m_insert, position, value) != SQLITE_OK)
        fail();
}

void TableRewrite::bind(int position, int value)
{
    if (sqlite3_bind_int(m_insert, position, value) != SQLITE_OK)
        fail();
}

void TableRewrite::bindNull(int position)
{
    if (sqlite3_bind_null(m_insert, position) != SQLITE_OK)
        fail();
}

void TableRewrite::store()
{
    if (sqlite3_step(m_insert) != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_scope.handle()));
        sqlite3_reset(m_insert);
        throw EngineError(Error::database(message));
    }
    sqlite3_reset(m_insert);
    ++m_rows;
}

void TableRewrite::commit()
{
    m_scope.commit();
}

} // namespace tarvik
