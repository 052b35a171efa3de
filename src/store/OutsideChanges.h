#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

namespace tarvik {

// Notices what other programs and users committed to the master data behind a connection:
// on SQLite by each attached data file's PRAGMA data_version (it moves when another connection
// commits, never for the connection's own writes), on a server by its notices (a trigger
// notifies once per committed transaction and table).
class OutsideChanges : public QObject
{
    Q_OBJECT
public:
    // The server's channel, notified with the table changed.
    static inline const QString Channel = QStringLiteral("tarvik_changes");

    // Watches the files of `files` from now on, and the notices of `server` when it is valid.
    void watch(const QSqlDatabase &files, const QSqlDatabase &server);
    // Whether the watched connections are still the given ones.
    bool watching(const QSqlDatabase &files, const QSqlDatabase &server) const;
    // Whether another connection committed to the files since the last look (or watch()).
    bool poll();
    // Takes the files as they are now as seen: after a write of this program's own.
    void seen() { m_mark = mark(); }

signals:
    // Another user's change reached the server: `what` names the table.
    void serverChanged(const QString &what);

private:
    QString mark() const;

    QSqlDatabase m_files;
    QString m_filesName;
    QString m_serverName;
    QString m_mark;
    QMetaObject::Connection m_notice;
};

} // namespace tarvik
