#pragma once

#include "store/StatementCache.h"

#include <QSqlDatabase>
#include <QString>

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

// Rewrites one result table as one write scope with one prepared insert: the constructor
// opens the scope and deletes every row, each row is bound and stored, commit() ends it.
// Anything short of commit() rolls back, so a failed run leaves the previous rows in place.
// Rows go through the SQLite handle behind the Qt connection, which costs a fraction of a
// bound QSqlQuery per row. Its statements (the scope's, the delete and the insert) are kept
// in `kept` for the next rewrite.
class TableRewrite
{
public:
    // `insert` names its values by position (?1, ?2, ...); every row binds all of them.
    TableRewrite(StatementCache &kept, const QSqlDatabase &db, const QString &table, const QString &insert);
    TableRewrite(const TableRewrite &) = delete;
    TableRewrite &operator=(const TableRewrite &) = delete;

    void bind(int position, double value);
    void bind(int position, int value);
    void bindNull(int position);
    // Stores the bound row.
    void store();
    void commit();

    int rowsStored() const { return m_rows; }

private:
    [[noreturn]] void fail() const;

    WriteScope m_scope;
    sqlite3_stmt *m_insert = nullptr;
    int m_rows = 0;
};

} // namespace tarvik
