/*
 * Building the folder takes two stages on separate connections: an admin connection creates the
 * schema, copies in the data and grants roles, then a plain connection to the local file records
 * the server link. Both are closed before reopen() opens the lasting pair, finding the server
 * through the link just stored. A step that fails leaves its text in m_error and ends the work.
 */
#include "SharedFolder.h"

#include "store/Database.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "store/ServerSchema.h"
#include "store/SharedData.h"

namespace tarvik::test {

SharedFolder::SharedFolder(PgServer &server, const QString &database, const QString &dataFile, int year,
                           const QString &user)
    : m_database(database)
{
    clock.pinYear(year);
    if (!server.isRunning() || !server.createDatabase(database)) {
        m_error = QStringLiteral("no server database: ") + server.error();
        return;
    }
    m_conninfo = server.conninfo(database);
    QSqlDatabase admin;
    if (auto e = ServerConnection::open(m_conninfo, admin)) {
        m_error = e->description;
        return;
    }
    // From here errors are carried in `failure` instead of returned, so the admin connection is
    // closed below on success and on failure alike; once a step has failed, the later ones are
    // skipped.
    std::optional<Error> failure = ServerSchema::create(admin);
    if (!failure && !dataFile.isEmpty()) {
        QSqlDatabase source;
        failure = Database::openPlain(dataFile, true, source);
        if (!failure) {
            QList<std::pair<QString, int>> counts;
            failure = SharedData::copy(source, admin, counts, dataFile);
            Database::close(source);
        }
    }
    bool granted = false;
    if (!failure)
        failure = ServerSchema::grantRoles(admin, granted);
    {
        const QString name = admin.connectionName();
        admin.close();
        admin = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    if (failure) {
        m_error = failure->description;
        return;
    }
    // The local file, linked first to a data file of its folder, then to the server.
    const QString local = localPath();
    if (auto e = Schema::createLocalFile(local, m_dir.filePath(DataFileName))) {
        m_error = e->description;
        return;
    }
    QSqlDatabase plain;
    if (auto e = Database::openPlain(local, false, plain)) {
        m_error = e->description;
        return;
    }
    ServerConnection::Settings settings;
    failure = ServerConnection::parse(m_conninfo, settings);
    if (!failure)
        failure = SharedData::linkServer(plain, settings);
    // Closed before the failure check, so the early return does not leave the local file open.
    Database::close(plain);
    if (failure) {
        m_error = failure->description;
        return;
    }
    reopen(user);
}

SharedFolder::~SharedFolder()
{
    close();
}

QString SharedFolder::localPath() const
{
    return m_dir.filePath(LocalFileName);
}

void SharedFolder::close()
{
    if (db.Data_Server.isValid()) {
        // Clearing the handle loses the name, and removeDatabase() expects no handle left on the
        // connection, hence this order.
        const QString name = db.Data_Server.connectionName();
        db.Data_Server.close();
        db.Data_Server = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    if (db.Main_Database.isValid())
        Database::close(db.Main_Database);
}

bool SharedFolder::reopen(const QString &user)
{
    close();
    m_error.clear();
    if (auto e = Database::open(localPath(), db.Main_Database)) {
        m_error = e->description;
        return false;
    }
    g.DB_Path = localPath();
    ServerConnection::Settings settings;
    if (auto e = SharedData::serverLink(db.Main_Database, settings)) {
        m_error = e->description;
        return false;
    }
    // The login changes only in this copy of the settings; the local file is not rewritten, so a
    // later reopen() with an empty user starts from the stored link again.
    if (!user.isEmpty())
        settings.set(QStringLiteral("user"), user);
    bool mayChange = false;
    if (auto e = SharedData::openServer(settings, db.Data_Server, mayChange)) {
        m_error = e->description;
        return false;
    }
    g.Data_Read_Only = !mayChange;
    return true;
}

} // namespace tarvik::test
