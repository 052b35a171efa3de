#pragma once

#include "PgServer.h"

#include <QSqlDatabase>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

namespace tarvik::test {

// Makes the test server go away while the test's own thread waits on it: a second thread
// watches for a session that waits for a lock (the test holds one on another connection), then
// stops the server, or cuts that session off (pg_terminate_backend), and returns. Nothing
// happens when no session waits within `limitMs`.
//
//     HeldLock lock(server, "db", "t");
//     ServerGone gone(server, ServerGone::How::Stop);
//     run the step that reads t;  // fails in the middle
//     QVERIFY(gone.happened());
class ServerGone
{
public:
    enum class How { Stop, Cut };

    ServerGone(PgServer &server, How how, int limitMs = 30000);
    ~ServerGone();
    ServerGone(const ServerGone &) = delete;
    ServerGone &operator=(const ServerGone &) = delete;

    // Waits for the second thread; whether the server was stopped or the session cut.
    bool happened();
    QString error() const { return m_error; }

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_done{false};
    QString m_error;
};

// An ACCESS EXCLUSIVE lock on `table` of the test server's `database`, taken on a connection of
// its own in a transaction that stays open while the object lives, so that every other
// session's use of the table waits. ok() tells whether it was taken.
class HeldLock
{
public:
    HeldLock(PgServer &server, const QString &database, const QString &table);
    ~HeldLock();
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

private:
    QSqlDatabase m_db;
    QString m_error;
};

} // namespace tarvik::test
