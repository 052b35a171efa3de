#pragma once

#include "core/Error.h"

#include <QSqlDatabase>

#include <optional>

struct sqlite3;

namespace tarvik {

class StatementCache;

// One all-or-nothing write (on a SQLite file or a server connection alike): a transaction of its own or, inside one already open (a run
// keeps one over its steps), a savepoint of it. Anything short of commit() undoes the writes;
// statements of the Qt connection and raw ones on its SQLite handle take part alike. With
// `kept`, the statements that open and end it are taken from there. `db` must outlive it:
// a connection closed meanwhile (rolled back by closing) is not touched again.
class Transaction
{
public:
    // Immediate takes the write lock of the main file at once, so that two runs on one folder
    // never interleave: the second waits for the busy timeout, then fails with
    // AnotherRunHolds. An attached file is write-locked only when it is written: a commit
    // that holds the write lock of one file only needs no super-journal, which costs a run
    // as much as its own journal. The main file must hold the table Years (the local file).
    // Inside a transaction already open, the mode is that one's.
    enum class Mode { Deferred, Immediate };

    explicit Transaction(const QSqlDatabase &db, StatementCache *kept = nullptr, Mode mode = Mode::Deferred);
    // The connection is held by reference: a temporary would be gone before the commit.
    Transaction(QSqlDatabase &&, StatementCache * = nullptr, Mode = Mode::Deferred) = delete;
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Why it could not be opened; then commit() gives the same error and nothing is undone.
    std::optional<Error> begun() const { return m_beginError; }
    std::optional<Error> commit();
    // Undoes the writes now (commit() is no longer possible).
    void rollback();
    // Whether it is a savepoint of a transaction already open.
    bool nested() const { return m_nested; }
    sqlite3 *handle() const { return m_handle; }

private:
    std::optional<Error> serverRun(const char *sql);

    const QSqlDatabase &m_db;
    sqlite3 *m_handle;
    bool m_server = false; // on a server connection (QPSQL) rather than SQLite
    StatementCache *m_kept;
    bool m_nested = false;
    bool m_open = false;
    std::optional<Error> m_beginError;
};

// What a transaction reports when the files stay locked by another connection.
extern const QString AnotherRunHolds;
// How long every connection to a file waits for a lock another program holds (a run, a report
// reading while a run writes) before it gives up with AnotherRunHolds.
inline constexpr int LockWaitSeconds = 10;
// Whether `e` is that error: the commands exit as a failed run (2), not as refused input.
inline bool isAnotherRunHolds(const Error &e)
{
    return e.description.contains(AnotherRunHolds);
}

// Whether a transaction is open on the connection.
bool inTransaction(const QSqlDatabase &db);

} // namespace tarvik
