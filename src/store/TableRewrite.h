#pragma once

#include "StatementCache.h"
#include "Transaction.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <optional>
#include <vector>

struct sqlite3_stmt;

namespace tarvik {

// Rewrites one result table as one Transaction: the constructor opens it and deletes every
// row, each row is bound and stored, commit() ends it. Anything short of commit() rolls back,
// so a failed run leaves the previous rows in place. Rows go through the SQLite handle behind
// the Qt connection, which costs a fraction of a bound QSqlQuery per row. A stored row waits
// until a batch is full, flush() or commit(), and a batch is one INSERT ... VALUES (...),
// (...): SQLite's cost per statement is then spread over its rows. A failure of an insert
// therefore shows at the end of its batch, after later rows were worked out (a failed run
// undoes them all).
// The statements (the transaction's, the delete and the inserts) are kept in `kept`.
//
// Failures are values: begun() tells why the rewrite could not start (then nothing else
// touches the database), store(), flush() and commit() give the failure of an insert. A bind
// to a position outside the columns is remembered and given by the next store().
class TableRewrite
{
public:
    // `columns` lists the fields the rows give, in the order of their positions 1, 2, ...;
    // every row binds all of them.
    TableRewrite(StatementCache &kept, const QSqlDatabase &db, const char *table, const char *columns);
    TableRewrite(const TableRewrite &) = delete;
    TableRewrite &operator=(const TableRewrite &) = delete;

    std::optional<Error> begun() const { return m_beginError; }
    void bind(int position, double value) { set(position, Cell::Double, value); }
    void bind(int position, int value)
    {
        if (checkPosition(position))
            m_row[std::size_t(position - 1)] = Cell{Cell::Int, {.i = value}};
    }
    // A number for a column of integer affinity: stored as SQLite stores a real there (a
    // whole number as that integer, anything else as the real), bound as what is stored.
    void bindWhole(int position, double value) { set(position, Cell::Whole, value); }
    void bindNull(int position)
    {
        if (checkPosition(position))
            m_row[std::size_t(position - 1)] = Cell{};
    }
    // Stores the bound row; the next row starts with its values bound.
    std::optional<Error> store();
    // Inserts the rows stored and not inserted yet.
    std::optional<Error> flush();
    std::optional<Error> commit();

private:
    struct Cell
    {
        enum Type : char { Null, Double, Int, Whole } type = Null;
        union {
            double d;
            qint64 i;
        } v{.i = 0};
        bool real() const { return type == Double || type == Whole; }
    };

    void set(int position, Cell::Type type, double value)
    {
        if (checkPosition(position)) {
            Cell &c = m_row[std::size_t(position - 1)];
            c.type = type;
            c.v.d = value;
        }
    }
    Error failure() const;
    Error notFinite(int column) const;
    bool checkPosition(int position)
    {
        return (unsigned(position) - 1u < unsigned(m_count)) || outOfRange(position);
    }
    bool outOfRange(int position);
    // Whether the column at `column` (from 0) has integer affinity in the table, looked up once.
    bool integerColumn(int column)
    {
        const char known = m_integerColumn[std::size_t(column)];
        return known == 1 || (known == 0 && lookUpIntegerColumn(column));
    }
    bool lookUpIntegerColumn(int column);
    // The kept insert of `rows` rows.
    sqlite3_stmt *insertOf(int rows);
    // Inserts `count` of `rows` from the `first` one on, in one statement.
    std::optional<Error> insert(const std::vector<Cell> &rows, int first, int count);

    StatementCache &m_kept;
    const QSqlDatabase &m_db;
    Transaction m_transaction;
    std::optional<Error> m_beginError;
    std::optional<Error> m_bindError;
    QByteArray m_table;
    QByteArray m_columns;
    int m_count = 0;
    // The values bound for the next row, and the rows stored and not inserted yet (room for
    // a full batch, of which the first m_pendingRows rows are taken).
    std::vector<Cell> m_row;
    std::vector<Cell> m_pending;
    int m_pendingRows = 0;
    // Per column: 0 not looked up, 1 integer affinity, 2 another one (or unknown).
    std::vector<char> m_integerColumn;
    // The inserts taken from the cache, valid while its generation is m_generation.
    std::array<sqlite3_stmt *, 4> m_inserts{};
    quint64 m_generation = 0;
};

} // namespace tarvik
