/*
 * Replaces the rows of one table inside a transaction: the constructor deletes the old rows,
 * store() checks the bound row and copies it to the pending batch, and flush() cuts the batch into
 * multi-row inserts that insert() binds and runs. An error from the constructor stays in
 * m_beginError, and store(), flush() and commit() return it without touching the database. After
 * any other error the object must be dropped without commit(), since the rows that failed are not
 * pending and a later flush() would not notice them.
 */
#include "TableRewrite.h"

#include "core/Error.h"

#include <sqlite3.h>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace tarvik {

namespace {

// Rows per insert statement: a batch of rows is inserted by as few statements as these give.
constexpr std::array<int, 4> InsertSizes{1, 4, 16, 64};

Error connectionGone()
{
    return Error::database(QStringLiteral("The calculation needs an open SQLite connection"));
}

} // namespace

TableRewrite::TableRewrite(StatementCache &kept, const QSqlDatabase &db, const char *table, const char *columns)
    : m_kept(kept)
    , m_db(db)
    , m_transaction(db, &kept)
    , m_beginError(m_transaction.begun())
    , m_table(table)
    , m_columns(columns)
    , m_count(int(m_columns.count(',')) + 1)
{
    // As freshly prepared: a value no row has bound is null.
    m_row.assign(std::size_t(m_count), Cell{});
    m_integerColumn.assign(std::size_t(m_count), 0);
    if (m_beginError)
        return;
    m_pending.resize(std::size_t(m_count) * std::size_t(InsertSizes.back()));
    m_generation = kept.generation();
    sqlite3_stmt *clear = kept.statement(db, QByteArray("DELETE FROM " + m_table).constData());
    // Preparing the one-row insert here as well makes a wrong column name show in begun(), before
    // the caller works out any row.
    if (!clear || sqlite3_step(clear) != SQLITE_DONE) {
        m_beginError = failure();
    } else if (!insertOf(1)) {
        m_beginError = failure();
    }
    if (clear)
        sqlite3_reset(clear);
    if (m_beginError)
        m_transaction.rollback();
}

// Names the table without its schema, the bound Year if the row has one, and the field with its
// value, such as "table Results", "year 2024", "field Sales = NaN".
Error TableRewrite::notFinite(int column) const
{
    // SQLite would store an infinity and read it back as a figure; a NaN as an empty value.
    const QList<QByteArray> names = m_columns.split(',');
    QStringList where{QStringLiteral("table %1").arg(QString::fromLatin1(m_table).section(QLatin1Char('.'), -1))};
    for (qsizetype c = 0; c < names.size(); ++c)
        if (names.at(c).trimmed() == "Year" && m_row[std::size_t(c)].type != Cell::Null)
            where << QStringLiteral("year %1").arg(m_row[std::size_t(c)].type == Cell::Int ? double(m_row[std::size_t(c)].v.i) : m_row[std::size_t(c)].v.d);
    const double v = m_row[std::size_t(column)].v.d;
    where << QStringLiteral("field %1 = %2")
                 .arg(QString::fromLatin1(names.value(column).trimmed()),
                      std::isnan(v) ? QStringLiteral("NaN") : v > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity"));
    Error e = Error::overflow();
    e.where = where;
    return e;
}

Error TableRewrite::failure() const
{
    // The message is read only while the connection still has the handle the transaction began on;
    // a closed handle must not be passed to SQLite.
    if (sqliteHandle(m_db) != m_transaction.handle())
        return connectionGone();
    return Error::database(QString::fromUtf8(sqlite3_errmsg(m_transaction.handle())));
}

sqlite3_stmt *TableRewrite::insertOf(int rows)
{
    if (sqliteHandle(m_db) != m_transaction.handle())
        return nullptr;
    // Statements dropped meanwhile (the connection's files re-attached) are taken afresh.
    if (m_kept.generation() != m_generation) {
        m_inserts = {};
        m_generation = m_kept.generation();
    }
    // `rows` must be one of InsertSizes; another value would give an index past m_inserts.
    const auto k = std::size_t(std::find(InsertSizes.begin(), InsertSizes.end(), rows) - InsertSizes.begin());
    if (!m_inserts[k]) {
        // Table, columns and row count together identify the SQL, so rewrites sharing the cache
        // share statements, and the text is built only when the key is new.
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
                // Parameters are numbered on across the rows, the order insert() binds them in:
                // three columns and four rows give ?1 to ?12, and the second row starts at ?4.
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

// Lets SQLite word the error by binding to the same bad position on the one-row insert. The first
// error is kept until store() returns it, and false tells the caller's bind to change no cell.
bool TableRewrite::outOfRange(int position)
{
    // Out of range: the error binding it gives.
    if (!m_bindError && !m_beginError) {
        if (sqlite3_stmt *s = insertOf(1)) {
            sqlite3_bind_null(s, position);
            m_bindError = failure();
        } else {
            m_bindError = failure();
        }
    }
    return false;
}

bool TableRewrite::lookUpIntegerColumn(int column)
{
    // The affinity SQLite gives the declared type: INTEGER wherever it names "INT".
    const QList<QByteArray> names = m_columns.split(',');
    const qsizetype dot = m_table.indexOf('.');
    const QByteArray schema = dot < 0 ? QByteArray("main") : m_table.left(dot);
    const QByteArray table = dot < 0 ? m_table : m_table.mid(dot + 1);
    const char *declared = nullptr;
    const bool integer = column < names.size() &&
                         sqlite3_table_column_metadata(m_transaction.handle(), schema.constData(), table.constData(),
                                                       names.at(column).trimmed().constData(), &declared, nullptr,
                                                       nullptr, nullptr, nullptr) == SQLITE_OK &&
                         declared && QByteArray(declared).toUpper().contains("INT");
    // A failed lookup is kept as 2 as well, so it is not repeated and the value is bound as a
    // real.
    m_integerColumn[std::size_t(column)] = integer ? 1 : 2;
    return integer;
}

std::optional<Error> TableRewrite::store()
{
    if (m_beginError)
        return m_beginError;
    if (m_bindError)
        return std::exchange(m_bindError, std::nullopt);
    for (std::size_t c = 0; c < m_row.size(); ++c)
        if (m_row[c].real() && !std::isfinite(m_row[c].v.d))
            return notFinite(int(c));
    // Cell by cell: a row is a few cells, shorter than a call to copy them.
    Cell *to = m_pending.data() + std::ptrdiff_t(m_pendingRows) * m_count;
    for (const Cell &c : m_row)
        *to++ = c;
    if (++m_pendingRows == InsertSizes.back())
        return flush();
    return std::nullopt;
}

std::optional<Error> TableRewrite::flush()
{
    if (m_beginError)
        return m_beginError;
    // Taken out first: after a failure nothing is left to insert again.
    int left = m_pendingRows;
    m_pendingRows = 0;
    int first = 0;
    // Largest size first: 23 rows go as 16, 4, 1, 1 and 1, starting at rows 0, 16, 20, 21 and 22.
    // Since 1 is among the sizes, no row is left over.
    for (auto size = InsertSizes.rbegin(); size != InsertSizes.rend(); ++size)
        for (; left >= *size; left -= *size, first += *size)
            if (auto e = insert(m_pending, first, *size))
                return e;
    return std::nullopt;
}

std::optional<Error> TableRewrite::insert(const std::vector<Cell> &rows, int first, int count)
{
    sqlite3_stmt *s = insertOf(count);
    // A single row has nothing smaller to fall back to; this also ends the one-by-one path below
    // when the connection is gone.
    if (!s && count == 1)
        return failure();
    if (!s) {
        // No statement of that many rows (a limit of the library): one by one.
        for (int r = 0; r < count; ++r)
            if (auto e = insert(rows, first + r, 1))
                return e;
        return std::nullopt;
    }
    const Cell *cell = rows.data() + std::size_t(first) * std::size_t(m_count);
    for (int r = 0, p = 1; r < count; ++r) {
        for (int column = 0; column < m_count; ++column, ++cell, ++p) {
            int rc;
            switch (cell->type) {
            case Cell::Double:
                rc = sqlite3_bind_double(s, p, cell->v.d);
                break;
            case Cell::Int:
                rc = sqlite3_bind_int64(s, p, cell->v.i);
                break;
            case Cell::Whole: {
                // A column of integer affinity turns a whole real into that integer (unless it
                // is the smallest or the largest one); bound so, the same is stored.
                const double d = cell->v.d;
                // The range test comes first because converting a real outside it to a 64-bit
                // integer is undefined. For an integer column 2024.0 is bound as 2024, while 2.5
                // truncates to 2, differs and stays a real.
                if (d > -9223372036854775808.0 && d < 9223372036854775808.0) {
                    const auto whole = sqlite3_int64(d);
                    if (double(whole) == d && integerColumn(column)) {
                        rc = sqlite3_bind_int64(s, p, whole);
                        break;
                    }
                }
                rc = sqlite3_bind_double(s, p, d);
                break;
            }
            default:
                // Nulls are bound explicitly because sqlite3_reset() keeps the bindings of the
                // previous run.
                rc = sqlite3_bind_null(s, p);
            }
            if (rc != SQLITE_OK)
                return failure();
        }
    }
    if (sqlite3_step(s) != SQLITE_DONE) {
        const Error e = failure();
        sqlite3_reset(s);
        return e;
    }
    sqlite3_reset(s);
    return std::nullopt;
}

std::optional<Error> TableRewrite::commit()
{
    // The rows of the last, partly filled batch go in first. If that fails, the transaction stays
    // open and its destructor undoes it.
    if (auto e = flush())
        return e;
    return m_transaction.commit();
}

} // namespace tarvik
