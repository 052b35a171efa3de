#include "OutsideChanges.h"

#include "ServerConnection.h"
#include "Sql.h"

#include <QSqlDriver>
#include <QSqlQuery>

namespace tarvik {

void OutsideChanges::watch(const QSqlDatabase &files, const QSqlDatabase &server)
{
    m_files = files;
    m_filesName = files.connectionName();
    m_mark = mark();
    const QString serverName = server.isValid() ? server.connectionName() : QString();
    if (serverName == m_serverName)
        return;
    m_serverName = serverName;
    disconnect(m_notice);
    if (!server.isValid() || !server.driver())
        return;
    QSqlDriver *driver = server.driver();
    // Listened to again whenever the connection is opened again after the server went away.
    ServerConnection::listen(server, Channel);
    m_notice = connect(driver, &QSqlDriver::notification, this,
                       [this](const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload) {
                           // Our own commits come back too; those the program follows already.
                           if (name == Channel && source == QSqlDriver::OtherSource)
                               emit serverChanged(payload.toString());
                       });
}

bool OutsideChanges::watching(const QSqlDatabase &files, const QSqlDatabase &server) const
{
    return files.connectionName() == m_filesName &&
           (server.isValid() ? server.connectionName() : QString()) == m_serverName;
}

bool OutsideChanges::poll()
{
    const QString now = mark();
    if (now == m_mark)
        return false;
    m_mark = now;
    return true;
}

QString OutsideChanges::mark() const
{
    if (!m_files.isValid() || !m_files.isOpen() || onServer(m_files))
        return QString();
    QStringList schemas;
    {
        QSqlQuery q(m_files);
        if (exec(q, QStringLiteral("PRAGMA database_list")))
            return QString();
        while (q.next())
            // The data files: the local file's results and work tables are this program's
            // own (its windows write them on connections of their own), and its views are
            // computed from the master data.
            if (q.value(1).toString() != QLatin1String("temp") && q.value(1).toString() != QLatin1String("main"))
                schemas << q.value(1).toString();
    }
    // The schema names are SQLite's own list; a PRAGMA takes no bound values.
    QStringList versions;
    for (const QString &schema : schemas) {
        QVariant v;
        if (!scalar(m_files, QStringLiteral("PRAGMA \"%1\".data_version").arg(schema), v))
            versions << schema + QLatin1Char('=') + v.toString();
    }
    return versions.join(QLatin1Char(' '));
}

} // namespace tarvik
