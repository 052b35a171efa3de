#include "ServerGone.h"

#include "store/ServerConnection.h"
#include "store/Sql.h"

#include <QElapsedTimer>

namespace tarvik::test {

namespace {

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
    m_thread->wait();
}

bool ServerGone::happened()
{
    m_thread->wait();
    return m_done;
}

bool holdLock(PgServer &server, const QString &database, const QString &table, QSqlDatabase &db, QString &error)
{
    if (auto e = ServerConnection::open(server.conninfo(database), db)) {
        error = e->description;
        return false;
    }
    // The lock is held for the whole test: no statement timeout ends it.
    for (const QString &sql : {QStringLiteral("SET statement_timeout = 0"), QStringLiteral("BEGIN"),
                               QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(table)}) {
        if (auto e = executeDirect(db, sql)) {
            error = e->description;
            return false;
        }
    }
    return true;
}

} // namespace tarvik::test
