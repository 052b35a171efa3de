#pragma once

#include "store/StatementCache.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tarvik {

// One all-or-nothing write: a transaction of its own, or, inside one already open (the
// calculation run keeps one), a savepoint of it. Anything short of commit() undoes the
// writes. Statements of the Qt connection and raw ones on its handle take part alike.
// Failures throw the database EngineError. With `kept`, the statements that open and end the
// scope are taken from it.
class WriteScope
{
public:
    explicit WriteScope(const QSqlDatabase &db, StatementCache *kept = nullptr);
    ~WriteScope();
    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;

    void commit();
    sqlite3 *handle() const { return m_handle; }

private:
    const QSqlDatabase &m_db;
    sqlite3 *m_handle;
    StatementCache *m_kept;
    bool m_nested = false;
    bool m_open = false;
};

// The transaction a calculation run keeps open from its first read to its end, so that its
// reads share one lock and its table rewrites are savepoints. finish() commits whatever the
// steps completed (a failed step has already undone its own writes); the destructor rolls
// back only when finish() was never reached. Does nothing inside a transaction already open.
class RunScope
{
public:
    explicit RunScope(const QSqlDatabase &db, StatementCache *kept = nullptr);
    ~RunScope();
    RunScope(const RunScope &) = delete;
    RunScope &operator=(const RunScope &) = delete;

    // Throws the database EngineError when the commit fails (the run's writes are then lost).
    void finish();

private:
    const QSqlDatabase &m_db;
    sqlite3 *m_handle;
    StatementCache *m_kept;
    bool m_open = false;
};

// Rewrites one result table as one write scope: the constructor opens the scope and deletes
// every row, each row is bound and stored, commit() ends it. Anything short of commit() rolls
// back, so a failed run leaves the previous rows in place. Rows go through the SQLite handle
// behind the Qt connection, which costs a fraction of a bound QSqlQuery per row. Batched, a
// stored row waits until a batch is full, flush() or commit(), and a batch is one
// INSERT ... VALUES (...), (...): SQLite's cost per statement is then spread over its rows.
// The statements (the scope's, the delete and the inserts) are kept in `kept`.
class TableRewrite
{
public:
    enum class Rows { OneByOne, Batched };

    // `columns` lists the fields the rows give, in the order of their positions 1, 2, ...;
    // every row binds all of them. Batched only where what runs between two rows has no
    // effect but the row: a row that fails to be inserted stops later rows being worked out.
    TableRewrite(StatementCache &kept, const QSqlDatabase &db, const char *table, const char *columns, Rows rows);
    TableRewrite(const TableRewrite &) = delete;
    TableRewrite &operator=(const TableRewrite &) = delete;

    void bind(int position, double value);
    void bind(int position, int value);
    void bindNull(int position);
    // Stores the bound row; the next row starts with its values bound.
    void store();
    // Inserts the rows stored and not inserted yet.
    void flush();
    void commit();

    // Runs `rows`, which binds and stores the rows. When it fails, the rows it stored are
    // inserted first, so that an insert that fails is reported rather than what failed
    // after it, as when every row is inserted as it is stored.
    template <typename Fill> void fill(Fill &&rows)
    {
        try {
            rows();
        } catch (...) {
            flush();
            throw;
        }
    }

private:
    struct Cell
    {
        enum Type : char { Null, Double, Int } type = Null;
        double d = 0.0;
        int i = 0;
    };

    [[noreturn]] void fail() const;
    void checkPosition(int position);
    // The kept insert of `rows` rows.
    sqlite3_stmt *insertOf(int rows);
    // Inserts `count` of `rows` from the `first` one on, in one statement.
    void insert(const std::vector<Cell> &rows, int first, int count);

    StatementCache &m_kept;
    const QSqlDatabase &m_db;
    WriteScope m_scope;
    QByteArray m_table;
    QByteArray m_columns;
    int m_count = 0;
    int m_batch = 1;
    // The values bound for the next row, and the rows stored and not inserted yet.
    std::vector<Cell> m_row;
    std::vector<Cell> m_pending;
    int m_pendingRows = 0;
    // The inserts taken from the cache, valid while its generation is m_generation.
    std::array<sqlite3_stmt *, 4> m_inserts{};
    quint64 m_generation = 0;
};

} // namespace tarvik
