#include "TableRewrite.h"

#include "core/Error.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>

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

[[noreturn]] void connectionGone()
{
    throw EngineError(Error::database(QStringLiteral("The calculation needs an open SQLite connection")));
}

// Whether `handle` is still the one behind `db`: a connection closed (or another one put in
// its place) while a write was open is not touched any more.
bool current(const QSqlDatabase &db, sqlite3 *handle)
{
    return sqliteHandle(db) == handle;
}

// `sql` run on the kept statement of `kept`, or by sqlite3_exec without one.
void run(StatementCache *kept, const QSqlDatabase &db, sqlite3 *handle, const char *sql)
{
    if (!current(db, handle))
        connectionGone();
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
        connectionGone();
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
    // A connection closed meanwhile has rolled back by closing.
    if (!m_open || !current(m_db, m_handle))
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
    if (m_open && current(m_db, m_handle))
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

namespace {

// Rows per insert statement: a batch of rows is inserted by as few statements as these give.
constexpr std::array<int, 4> InsertSizes{1, 4, 16, 64};

} // namespace

TableRewrite::TableRewrite(StatementCache &kept, const QSqlDatabase &db, const char *table, const char *columns,
                           Rows rows)
    : m_kept(kept)
    , m_db(db)
    , m_scope(db, &kept)
    , m_table(table)
    , m_columns(columns)
    , m_count(int(m_columns.count(',')) + 1)
    , m_batch(rows == Rows::Batched ? InsertSizes.back() : 1)
{
    run(&kept, db, m_scope.handle(), QByteArray("DELETE FROM " + m_table).constData());
    m_generation = kept.generation();
    if (!insertOf(1))
        fail();
    // As freshly prepared: a value no row has bound is null.
    m_row.assign(m_count, Cell{});
    m_pending.reserve(std::size_t(m_count) * m_batch);
}

void TableRewrite::fail() const
{
    tarvik::fail(m_scope.handle());
}

sqlite3_stmt *TableRewrite::insertOf(int rows)
{
    if (!current(m_db, m_scope.handle()))
        connectionGone();
    // Statements dropped meanwhile (the connection's files re-attached) are taken afresh.
    if (m_kept.generation() != m_generation) {
        m_inserts = {};
        m_generation = m_kept.generation();
    }
    const auto k = std::size_t(std::find(InsertSizes.begin(), InsertSizes.end(), rows) - InsertSizes.begin());
    if (!m_inserts[k]) {
        std::string key;
        key.reserve(std::size_t(m_table.size() + m_columns.size()) + 8);
        key.append(m_table.constData())
            .append(" ")
            .append(m_columns.constData())
            .append(" ")
            .append(std::to_string(rows));
        m_inserts[k] = m_kept.statement(m_db, key, [&] {
            QByteArray sql = "INSERT INTO " + m_table + " (" + m_columns + ") VALUES ";
            for (int r = 0, n = 0; r < rows; ++r) {
                sql += r ? ", (" : "(";
                for (int c = 0; c < m_count; ++c)
                    sql += (c ? ", ?" : "?") + QByteArray::number(++n);
                sql += ')';
            }
            return sql;
        });
    }
    return m_inserts[k];
}

void TableRewrite::checkPosition(int position)
{
    // Out of range: the error binding it gives.
    if (position < 1 || position > m_count) {
        sqlite3_bind_null(insertOf(1), position);
        fail();
    }
}

void TableRewrite::bind(int position, double value)
{
    checkPosition(position);
    m_row[position - 1] = {Cell::Double, value, 0};
}

void TableRewrite::bind(int position, int value)
{
    checkPosition(position);
    m_row[position - 1] = {Cell::Int, 0.0, value};
}

void TableRewrite::bindNull(int position)
{
    checkPosition(position);
    m_row[position - 1] = {};
}

void TableRewrite::store()
{
    m_pending.insert(m_pending.end(), m_row.begin(), m_row.end());
    if (++m_pendingRows == m_batch)
        flush();
}

void TableRewrite::flush()
{
    // Taken out first: after a failure nothing is left to insert again.
    std::vector<Cell> rows;
    rows.swap(m_pending);
    int left = m_pendingRows;
    m_pendingRows = 0;
    m_pending.reserve(rows.capacity());
    int first = 0;
    for (auto size = InsertSizes.rbegin(); size != InsertSizes.rend(); ++size)
        for (; left >= *size; left -= *size, first += *size)
            insert(rows, first, *size);
}

void TableRewrite::insert(const std::vector<Cell> &rows, int first, int count)
{
    sqlite3_stmt *s = insertOf(count);
    if (!s && count == 1)
        fail();
    if (!s) {
        // No statement of that many rows (a limit of the library): one by one.
        for (int r = 0; r < count; ++r)
            insert(rows, first + r, 1);
        return;
    }
    const Cell *cell = rows.data() + std::size_t(first) * m_count;
    for (int p = 1; p <= count * m_count; ++p, ++cell) {
        const int rc = cell->type == Cell::Double ? sqlite3_bind_double(s, p, cell->d)
                       : cell->type == Cell::Int  ? sqlite3_bind_int(s, p, cell->i)
                                                  : sqlite3_bind_null(s, p);
        if (rc != SQLITE_OK)
            fail();
    }
    if (sqlite3_step(s) != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_scope.handle()));
        sqlite3_reset(s);
        throw EngineError(Error::database(message));
    }
    sqlite3_reset(s);
}

void TableRewrite::commit()
{
    flush();
    m_scope.commit();
}

} // namespace tarvik
