/*
 * Creates a working folder, either with a data file of its own or linked to a server database.
 * init first refuses to touch existing files, then sets up both local files or hands over to
 * initOnServer. There the kind of database found decides on the steps: an empty one gets the
 * schema, one of ours is upgraded, and any other is refused. The server connection is closed by a
 * small guard object on each return that follows its creation.
 */
#include "Command.h"

#include "store/Database.h"
#include "store/DemoData.h"
#include "store/ServerConnection.h"
#include "store/ServerSchema.h"
#include "store/SharedData.h"
#include "store/WorkingFolder.h"

#include <QFileInfo>

namespace tarvik::cli {

namespace {

void closeServer(QSqlDatabase &db)
{
    // The handle must be dropped before removeDatabase, and with it goes the name, hence the copy
    // taken first.
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

// The local file in DIR linked to a server database: an empty database gets the schema (and
// the demo set), one of ours is linked as it is, anything else is refused.
int initOnServer(Session &s, const QString &local)
{
    const bool demo = s.isSet(QStringLiteral("demo"));
    ServerConnection::Settings settings;
    if (auto e = ServerConnection::parse(s.value(QStringLiteral("data-server")), settings))
        return s.refuse(e->description);
    QSqlDatabase server;
    if (auto e = ServerConnection::open(settings, server))
        return s.failed(*e, BadInput);
    // Holds a reference, so it closes whatever server refers to when the function is left. It is
    // declared after the open succeeded and therefore covers the returns below it.
    struct Closing
    {
        QSqlDatabase &db;
        ~Closing() { closeServer(db); }
    } closing{server};
    ServerSchema::Kind kind = ServerSchema::Kind::Other;
    if (auto e = ServerSchema::kindOf(server, kind))
        return s.failed(*e, BadInput);
    const QString shown = SharedData::describe(settings);
    // This refusal and the one for --demo come before the first change, which is what lets their
    // messages say that nothing was changed.
    if (kind == ServerSchema::Kind::Other)
        return s.refuse(QStringLiteral("the database %1 holds other tables and is not a Tarvik database; nothing was "
                                       "changed")
                            .arg(shown));
    if (kind == ServerSchema::Kind::Tarvik) {
        if (demo)
            return s.refuse(QStringLiteral("the database %1 holds Tarvik data already; --demo fills only an empty "
                                           "database, nothing was changed")
                                .arg(shown));
        if (auto e = ServerSchema::upgrade(server))
            return s.failed(*e, BadInput);
    }
    // The local file first: it is all that must go again when the server refuses later.
    if (auto e = WorkingFolder::createLinked(s.dir.absolutePath(), settings))
        return s.failed(*e, BadInput);
    if (kind == ServerSchema::Kind::Empty) {
        // Creating and filling share one failure variable, so that both are followed by the same
        // removal of the local file. DemoData::fill is skipped when the schema could not be
        // created.
        std::optional<Error> failure = ServerSchema::create(server);
        if (!failure && demo)
            failure = DemoData::fill(server, s.clock.currentYear());
        if (failure) {
            QFile::remove(local);
            // The demo set is one transaction of its own: an empty schema may stand.
            return s.failed(*failure, BadInput);
        }
    }
    // Roles are granted only by the login that owns the tables. granted stays false without an
    // error when the login may not create the roles, and the report below then prints the
    // statements for an owner to run.
    bool owns = false, granted = false;
    if (auto e = ServerSchema::ownsTables(server, owns))
        return s.failed(*e, BadInput);
    if (owns)
        if (auto e = ServerSchema::grantRoles(server, granted))
            return s.failed(*e, BadInput);
    // kind still holds what was found at the start, so the text can tell a database set up just
    // now from one that already held data.
    out() << "Created " << QDir::toNativeSeparators(local) << " linked to the server database " << shown
          << (kind == ServerSchema::Kind::Empty ? (demo ? ", set up with the demo data set" : ", set up empty")
                                                : QStringLiteral(", which holds Tarvik data already"))
          << ".\n";
    if (!owns) {
        // Another login's database: its owner keeps the roles.
    } else if (granted) {
        out() << "The roles " << ServerSchema::ReaderRole << " (may read) and " << ServerSchema::EditorRole
              << " (may also change) have their grants; GRANT one of them to each analyst's login.\n";
    } else {
        out() << "This login may not create the roles " << ServerSchema::ReaderRole << " and "
              << ServerSchema::EditorRole << "; a database owner runs:\n";
        for (const QString &sql : ServerSchema::roleStatements())
            out() << "  " << sql << ";\n";
    }
    return Ok;
}

} // namespace

int init(Session &s)
{
    const QDir &dir = s.dir;
    const QString local = dir.absoluteFilePath(LocalFileName);
    const QString data = dir.absoluteFilePath(DataFileName);
    const bool onServer = s.isSet(QStringLiteral("data-server"));
    // With a server only the local file is made, so an existing data file is no obstacle then.
    // Without one, either file stops the command before anything is created.
    for (const QString &path : onServer ? QStringList{local} : QStringList{local, data})
        if (QFileInfo::exists(path))
            return s.refuse(
                QStringLiteral("the file %1 already exists; nothing was changed").arg(QDir::toNativeSeparators(path)));
    if (onServer)
        return initOnServer(s, local);
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        return s.refuse(QStringLiteral("cannot create the folder ") + QDir::toNativeSeparators(dir.absolutePath()));
    // The same set-up as the program's per-user folder: both files, the demo set, the support files.
    const bool demo = s.isSet(QStringLiteral("demo"));
    // The current year comes from the session's clock, so --as-of can reach the demo data only
    // through that clock.
    if (auto e = WorkingFolder::create(dir.absolutePath(), demo, s.clock.currentYear()))
        return s.failed(*e, BadInput);
    out() << "Created " << QDir::toNativeSeparators(local) << " and " << QDir::toNativeSeparators(data)
          << (demo ? " with the demo data set" : "") << ".\n";
    return Ok;
}

} // namespace tarvik::cli
