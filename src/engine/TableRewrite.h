#pragma once

#include <QSqlDatabase>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace tarvik {

// Rewrites one result table as one transaction with one prepared insert: the constructor
// begins the transaction and deletes every row, each row is bound and stored, commit()
// ends it. Anything short of commit() rolls back, so a failed run leaves the previous
// rows in place. Rows go through the SQLite handle behind the Qt connection, which costs a
// fraction of a bound QSqlQuery per row. Failures throw the database EngineError.
class TableRewrite
{
public:
    // `insert` names its values by position (?1, ?2, ...).
    TableRewrite(const QSqlDatabase &db, const QString &table, const QString &insert);
    ~TableRewrite();
    TableRewrite(const TableRewrite &) = delete;
    TableRewrite &operator=(const TableRewrite &) = delete;

    void bind(int position, double value);
    void bind(int position, int value);
    void bindNull(int position);
    // Stores the bound row and clears the bindings.
    void store();
    void commit();

    int rowsStored() const { return m_rows; }

private:
    [[noreturn]] void fail() const;
    void run(const char *sql);

    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    bool m_open = false;
    int m_rows = 0;
};

// The SQLite handle behind a Qt connection, or null when the driver is not SQLite.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

} // namespace tarvik
