#include "TableRewrite.h"

#include "core/Error.h"

#include <QSqlDriver>
#include <QVariant>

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

sqlite3 *requireHandle(const QSqlDatabase &db)
{
    sqlite3 *h = sqliteHandle(db);
    if (!h)
        throw EngineError(Error::database(QStringLiteral("The calculation needs an open SQLite connection")));
    return h;
}

} // namespace

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

// ---- WriteScope ---------------------------------------------------------------------------

WriteScope::WriteScope(sqlite3 *handle)
    : m_handle(handle)
{
    m_nested = sqlite3_get_autocommit(m_handle) == 0;
    run(m_handle, m_nested ? "SAVEPOINT engine_write" : "BEGIN");
    m_open = true;
}

WriteScope::WriteScope(const QSqlDatabase &db)
    : WriteScope(requireHandle(db))
{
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
    run(m_handle, m_nested ? "RELEASE engine_write" : "COMMIT");
    m_open = false;
}

// ---- RunScope -----------------------------------------------------------------------------

RunScope::RunScope(const QSqlDatabase &db)
    : m_handle(sqliteHandle(db))
{
    if (!m_handle || sqlite3_get_autocommit(m_handle) == 0)
        return;
    run(m_handle, "BEGIN");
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
    run(m_handle, "COMMIT");
    m_open = false;
}

// ---- TableRewrite -------------------------------------------------------------------------

TableRewrite::TableRewrite(const QSqlDatabase &db, const QString &table, const QString &insert)
    : m_scope(db)
{
    run(m_scope.handle(), QStringLiteral("DELETE FROM %1").arg(table).toUtf8().constData());
    const QByteArray sql = insert.toUtf8();
    if (sqlite3_prepare_v2(m_scope.handle(), sql.constData(), int(sql.size()), &m_insert, nullptr) != SQLITE_OK)
        fail();
}

TableRewrite::~TableRewrite()
{
    if (m_insert)
        sqlite3_finalize(m_insert);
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
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    m_scope.commit();
}

} // namespace tarvik
