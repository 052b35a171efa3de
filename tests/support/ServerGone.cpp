/*
 * A background thread polls the server through psql until some session is blocked on a lock, then
 * stops the server or ends that session while the test thread sits in the blocked call. A separate
 * connection holds the table lock that causes the blocking. Joining the thread is what makes its
 * result and error text complete to read.
 */
#include "ServerGone.h"

#include "store/ServerConnection.h"
#include "store/Sql.h"

#include <QElapsedTimer>

namespace tarvik::test {

namespace {

// Shared tail of the counting and the terminating query, so both pick sessions by the same
// condition. It covers the whole server, not one database.
const QString Waiting = QStringLiteral("FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND pid <> pg_backend_pid()");

} // namespace

ServerGone::ServerGone(PgServer &server, How how, int limitMs)
{
    m_thread.reset(QThread::create([this, &server, how, limitMs] {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < limitMs) {
            QString count;
            if (server.psql(QStringLiteral("SELECT count(*) ") + Waiting, QStringLiteral("postgres"), &count) &&
                count.trimmed().toInt() > 0) {
                // A moment more, so that the waiting step is well inside its wait.
                QThread::msleep(100);
                const bool ok = how == How::Stop
                                    ? server.stop()
                                    : server.psql(QStringLiteral("SELECT pg_terminate_backend(pid) ") + Waiting);
                if (!ok)
                    m_error = server.error();
                m_done = ok;
                return;
            }
            QThread::msleep(20);
        }
        m_error = QStringLiteral("no session waited for a lock");
    }));
    m_thread->start();
}

ServerGone::~ServerGone()
{
    // The thread uses this object's members, so it must end first; with no waiting session that
    // takes about limitMs.
    m_thread->wait();
}

bool ServerGone::happened()
{
    m_thread->wait();
    return m_done;
}

HeldLock::HeldLock(PgServer &server, const QString &database, const QString &table)
{
    if (auto e = ServerConnection::open(server.conninfo(database), m_db)) {
        m_error = e->description;
        return;
    }
    // The lock is held for as long as the test wants: no statement timeout ends it.
    for (const QString &sql : {QStringLiteral("SET statement_timeout = 0"), QStringLiteral("BEGIN"),
                               QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(table)}) {
        if (auto e = executeDirect(m_db, sql)) {
            m_error = e->description;
            return;
        }
    }
}

HeldLock::~HeldLock()
{
    if (!m_db.isValid())
        return;
    // Closing ends the session, which rolls the transaction back and frees the lock. The name is
    // read before the handle is cleared, because removeDatabase() needs it afterwards.
    const QString name = m_db.connectionName();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

} // namespace tarvik::test
