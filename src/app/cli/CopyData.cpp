/*
 * Copies Tarvik data from one store to another, where either end may be a local data file or a
 * server database. copyData opens the source first and the target second, then runs the copy as
 * one transaction on the target and prints the row counts once that is committed. Each side is
 * held in an End, whose destructor closes the connection on whichever return is taken. Once the
 * source is open, failures pass through one lambda that also deletes a data file made for this
 * run.
 */
#include "Command.h"

#include "store/DataFileCheck.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "store/ServerSchema.h"
#include "store/SharedData.h"
#include "store/Transaction.h"

#include <QFileInfo>

namespace tarvik::cli {

namespace {

// A server connection string (a URI, or libpq's key=value pairs) rather than a file path.
bool isConnectionString(const QString &text)
{
    // The two URI prefixes decide at once, in any letter case. Otherwise an equals sign means
    // key=value pairs unless a file of that name exists: "host=db1 dbname=x" goes to the server,
    // while an existing file "a=b.dat" is opened as a file.
    return text.startsWith(QLatin1String("postgresql:"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("postgres:"), Qt::CaseInsensitive) ||
           (text.contains(QLatin1Char('=')) && !QFileInfo::exists(text));
}

// One end of the copy, open; closed with it.
struct End
{
    QSqlDatabase db;
    bool server = false;
    bool created = false; // a data file made for the copy, removed again when it fails
    QString path;
    QString shown; // as the target's history names the source
    ~End()
    {
        // An end whose open failed before db was assigned has nothing to close.
        if (!db.isValid())
            return;
        if (server) {
            // The name is taken first because the handle is emptied before removeDatabase, and Qt
            // complains when a QSqlDatabase still refers to the connection being removed.
            const QString name = db.connectionName();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        } else {
            Database::close(db);
        }
    }
};

std::optional<Error> openSource(const QString &text, End &end)
{
    if (isConnectionString(text)) {
        ServerConnection::Settings settings;
        if (auto e = ServerConnection::parse(text, settings))
            return e;
        bool mayChange = false;
        // Set before the connection is opened, so that the destructor takes the server branch for
        // whatever handle end.db then holds.
        end.server = true;
        end.shown = SharedData::describe(settings);
        return SharedData::openServer(settings, end.db, mayChange);
    }
    end.path = QFileInfo(text).absoluteFilePath();
    end.shown = QDir::toNativeSeparators(end.path);
    // A file of a newer program, or one that lacks a table or column, is refused unread.
    if (auto e = DataFileCheck::check(end.path, SharedData::tableNames()))
        return e;
    if (auto e = Database::checkDataFile(end.path, SharedData::tableNames()))
        return e;
    // Opened into a local handle and handed to end only on success, so a failed open leaves end.db
    // invalid.
    QSqlDatabase db;
    if (auto e = Database::openPlain(end.path, true, db))
        return e;
    end.db = db;
    return std::nullopt;
}

std::optional<Error> openTarget(const QString &text, End &end, ServerSchema::Kind &kind)
{
    if (isConnectionString(text)) {
        ServerConnection::Settings settings;
        if (auto e = ServerConnection::parse(text, settings))
            return e;
        end.server = true;
        if (auto e = ServerConnection::open(settings, end.db))
            return e;
        if (auto e = ServerSchema::kindOf(end.db, kind))
            return e;
        if (kind == ServerSchema::Kind::Other)
            return Error::database(QStringLiteral("The database %1 holds other tables and is not a Tarvik database.")
                                       .arg(SharedData::describe(settings)));
        if (kind == ServerSchema::Kind::Tarvik)
            return ServerSchema::upgrade(end.db);
        // An empty database is passed back as it is; the caller sees kind Empty and creates the
        // schema inside its transaction.
        return std::nullopt;
    }
    end.path = QFileInfo(text).absoluteFilePath();
    kind = ServerSchema::Kind::Tarvik;
    if (!QFileInfo::exists(end.path)) {
        if (auto e = Schema::createDataFile(end.path))
            return e;
        // Marks the file as ours to delete on failure; a file that was there before never gets
        // this mark.
        end.created = true;
    } else if (auto e = DataFileCheck::check(end.path, SharedData::tableNames())) {
        return e;
    }
    QSqlDatabase db;
    if (auto e = Database::openPlain(end.path, false, db))
        return e;
    end.db = db;
    return std::nullopt;
}

} // namespace

int copyData(Session &s)
{
    const QString sourceText = s.parser.positionalArguments().value(0);
    const QString targetText = s.argument;
    End source, target;
    // Opening the source before the target means that an unusable source leaves no new target file
    // behind.
    if (auto e = openSource(sourceText, source))
        return s.failed(*e, BadInput);
    ServerSchema::Kind kind = ServerSchema::Kind::Tarvik;
    auto fail = [&](const Error &e) {
        // The database is closed before the remove, since Windows refuses to delete a file that is
        // still open.
        if (target.created) {
            Database::close(target.db);
            QFile::remove(target.path);
        }
        return s.failed(e, BadInput);
    };
    if (auto e = openTarget(targetText, target, kind))
        return fail(*e);
    QList<std::pair<QString, int>> counts;
    {
        // An empty server database gets its schema in the copy's own transaction.
        Transaction t(target.db);
        if (auto e = t.begun())
            return fail(*e);
        if (kind == ServerSchema::Kind::Empty)
            if (auto e = ServerSchema::create(target.db))
                return fail(*e);
        if (auto e = SharedData::copy(source.db, target.db, counts, source.shown))
            return fail(*e);
        if (auto e = t.commit())
            return fail(*e);
    }
    // kind still tells what was found at the start, so only a database set up by this run gets
    // here. The copy is already committed, and neither the returned error nor granted alters the
    // exit code.
    if (kind == ServerSchema::Kind::Empty) {
        bool granted = false;
        ServerSchema::grantRoles(target.db, granted);
    }
    for (const auto &[table, count] : counts)
        out() << QStringLiteral("%1  %2 rows\n").arg(table, -16).arg(count);
    out() << "Copied into " << (target.server ? QStringLiteral("the server database") : QDir::toNativeSeparators(target.path))
          << ".\n";
    return Ok;
}

} // namespace tarvik::cli
