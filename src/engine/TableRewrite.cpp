#include "TableRewrite.h"

#include "core/Error.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace tarvik {

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

TableRewrite::TableRewrite(const QSqlDatabase &db, const QString &table, const QString &insert)
    : m_handle(sqliteHandle(db))
{
    if (!m_handle)
        throw EngineError(Error::database(QStringLiteral("The result tables need a SQLite connection")));
    run("BEGIN");
    m_open = true;
    run(QStringLiteral("DELETE FROM %1").arg(table).toUtf8().constData());
    const QByteArray sql = insert.toUtf8();
    if (sqlite3_prepare_v2(m_handle, sql.constData(), int(sql.size()), &m_insert, nullptr) != SQLITE_OK)
        fail();
}

TableRewrite::~TableRewrite()
{
    if (m_insert)
        sqlite3_finalize(m_insert);
    if (m_open)
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
}

void TableRewrite::fail() const
{
    throw EngineError(Error::database(QString::fromUtf8(sqlite3_errmsg(m_handle))));
}

void TableRewrite::run(const char *sql)
{
    if (sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail();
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
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_handle));
        sqlite3_reset(m_insert);
        throw EngineError(Error::database(message));
    }
    sqlite3_reset(m_insert);
    sqlite3_clear_bindings(m_insert);
    ++m_rows;
}

void TableRewrite::commit()
{
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    run("COMMIT");
    m_open = false;
}

} // namespace tarvik
