/*
 * Opens, links and closes the SQLite connections to a local file whose Linked_Tables rows name the
 * data files to attach. open() builds on openPlain(), upgrades the local schema and then lets
 * applyLinks() attach each distinct file as link1, link2 and so on and turn the stored queries
 * into temporary views. relink() checks a new data file before it changes a row, and re-attaches
 * once its transaction has ended. The local file's path is read back from the connection's URI, so
 * it depends on the form existingFileUri() gives.
 */
#include "Database.h"

#include "DataFileCheck.h"
#include "Schema.h"
#include "SchemaVersion.h"
#include "Sql.h"
#include "StatementCache.h"
#include "Transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>

namespace tarvik::Database {

namespace {

QString nextConnectionName()
{
    // Connection names are global in Qt, and adding a name twice would replace the earlier
    // connection. The atomic counter keeps them distinct across threads: tarvik_1, tarvik_2 and so
    // on.
    static std::atomic<int> counter{0};
    return QStringLiteral("tarvik_%1").arg(++counter);
}

// An URI that opens an existing file only: SQLite would otherwise create it.
QString existingFileUri(const QString &path, bool readOnly)
{
    // Full encoding turns a '?' or '#' in a file name into %3F or %23, so the first bare '?'
    // starts the mode. localPathOf() relies on that when it cuts the URI there.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
        + (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw"));
}

Error fileNotFound(const QString &path)
{
    return {ErrorNumber::FileNotFound,
            QStringLiteral("Could not find file '%1'.").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))};
}

const QRegularExpression &identifier()
{
    // applyLinks() puts view names into SQL text, where they can't be bound as parameters.
    // "Sales_2" matches; "2Sales" and "My query" don't.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}

} // namespace

QString localPathOf(const QSqlDatabase &db)
{
    return QUrl(db.databaseName().section(QLatin1Char('?'), 0, 0)).toLocalFile();
}

std::optional<Error> openPlain(const QString &path, bool readOnly, QSqlDatabase &out)
{
    if (!QFileInfo(path).isFile())
        return fileNotFound(path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nextConnectionName());
    db.setDatabaseName(existingFileUri(path, readOnly));
    // QSQLITE_OPEN_URI makes SQLite read the name as a URI, here and in the ATTACH of
    // applyLinks(). The driver wants the busy timeout in milliseconds. applyLinks() also looks for
    // the read-only option in this text to choose the mode of the links.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(LockWaitSeconds * 1000)
                         + (readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    if (!db.open()) {
        // The error is read before close(), which resets the handle it comes from.
        const Error e = errorOf(db.lastError(), db.driver());
        close(db);
        return e;
    }
    // Opening is lazy; the first read tells whether the file is a database at all.
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        // The query holds on to the connection, so it is reset before close() removes that
        // connection from Qt's list.
        q = QSqlQuery();
        close(db);
        return e;
    }
    q = QSqlQuery();
    // SQLite keeps this setting per connection, not in the file, so it has to be made each time
    // one is opened.
    if (auto e = execute(db, QStringLiteral("PRAGMA foreign_keys = ON"))) {
        close(db);
        return e;
    }
    out = db;
    return std::nullopt;
}

std::optional<Error> open(const QString &path, QSqlDatabase &out)
{
    // Work goes on in a local handle; `out` is set at the very end, so a failed open leaves the
    // caller's handle as it was.
    QSqlDatabase db;
    if (auto e = openPlain(path, false, db))
        return e;
    if (auto e = SchemaVersion::upgradeLocal(db)) {
        close(db);
        return e;
    }
    QStringList names;
    // The names aren't used further. The read makes open() fail on an unreadable Linked_Tables,
    // which the dropped result of applyLinks() below would hide.
    if (auto e = linkedTables(db, names)) {
        close(db);
        return e;
    }
    // A file linked to a server keeps its copy of the master tables in the current schema.
    {
        QVariant server;
        if (auto e = scalar(db, QStringLiteral("SELECT count(*) FROM main.Linked_Tables WHERE Connect LIKE 'POSTGRESQL;%'"),
                            server)) {
            close(db);
            return e;
        }
        if (server.toInt() > 0) {
            Transaction t(db);
            std::optional<Error> e = t.begun();
            if (!e)
                e = Schema::createMasterCopy(db);
            if (!e)
                e = t.commit();
            if (e) {
                close(db);
                return e;
            }
        }
    }
    // The result is dropped whatever the cause, so a link that can't be attached doesn't stop the
    // open. applyLinks() itself returns the reason to those who call it directly.
    applyLinks(db);
    out = db;
    return std::nullopt;
}

void close(QSqlDatabase &db)
{
    // The name is taken first because the handle is reset before removeDatabase(), which expects
    // no handle or query to be using the connection. A handle without a connection has an empty
    // name and skips both steps that need one.
    const QString name = db.connectionName();
    if (!name.isEmpty())
        StatementCache::dropConnection(name);
    db.close();
    db = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

QString connectPath(const QString &connect, const QString &localPath)
{
    // A server link names no file.
    if (connect.startsWith(QLatin1String("POSTGRESQL;"), Qt::CaseInsensitive))
        return {};
    static const QRegularExpression re(QStringLiteral("DATABASE=([^;]*)"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(connect);
    if (!m.hasMatch())
        return {};
    // For a local file /w/app/l.mdb, ";DATABASE=..\data\a.mdb" becomes /w/data/a.mdb. The cleaned
    // form lets applyLinks() find repeated files by comparing text.
    QString path = m.captured(1).trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(path).isRelative())
        path = QFileInfo(localPath).absoluteDir().filePath(path);
    return QDir::cleanPath(path);
}

QString connectText(const QString &dataPath, const QString &localPath)
{
    const QFileInfo data(dataPath);
    // An empty `localPath` leads to the full path, as there is no folder to compare with.
    if (!localPath.isEmpty() && data.absoluteDir() == QFileInfo(localPath).absoluteDir())
        return QStringLiteral(";DATABASE=") + data.fileName();
    return QStringLiteral(";DATABASE=") + QDir::toNativeSeparators(data.absoluteFilePath());
}

std::optional<Error> linkedTables(const QSqlDatabase &db, QStringList &names)
{
    QSqlQuery q(db);
    // An unqualified name would find a temporary table or view first; main. keeps the read on the
    // local file.
    if (auto e = exec(q, QStringLiteral("SELECT Name FROM main.Linked_Tables ORDER BY rowid")))
        return e;
    names.clear();
    while (q.next())
        names << q.value(0).toString();
    return std::nullopt;
}

std::optional<Error> checkDataFile(const QString &dataPath, const QStringList &names)
{
    QSqlDatabase db;
    if (auto e = openPlain(dataPath, true, db))
        return e;
    // Problems are collected here instead of returned, so that one close() at the end serves every
    // outcome.
    std::optional<Error> result;
    {
        QVariant version;
        if (auto e = scalar(db, QStringLiteral("PRAGMA user_version"), version))
            result = e;
        else if (version.toInt() > SchemaVersion::Current)
            result = Error::database(QStringLiteral("The file '%1' was written by a newer version of Tarvik.")
                                         .arg(QDir::toNativeSeparators(QFileInfo(dataPath).absoluteFilePath())));
    }
    if (!result) {
        QSqlQuery q(db);
        for (const QString &name : names) {
            // SQLite table names ignore case, so the lookup does too.
            if (auto e = exec(q, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = :name COLLATE NOCASE"),
                              {{":name", name}})) {
                result = e;
                break;
            }
            if (!q.next()) {
                result = Error::database(QStringLiteral("The file '%1' has no table '%2'.")
                                             .arg(QDir::toNativeSeparators(QFileInfo(dataPath).absoluteFilePath()), name));
                break;
            }
        }
    }
    if (!result)
        result = DataFileCheck::checkTables(db, QStringLiteral("main"), dataPath, names);
    close(db);
    return result;
}

std::optional<Error> applyLinks(QSqlDatabase &db)
{
    const QString localPath = localPathOf(db);
    // Kept statements name the files attached now, and would keep them from being detached.
    StatementCache::dropConnection(db.connectionName());
    // Detach whatever an earlier call attached.
    {
        QSqlQuery q(db);
        QStringList attached;
        // The list is read to its end before the first DETACH changes it. The prefix leaves main
        // and temp alone.
        if (!exec(q, QStringLiteral("PRAGMA database_list")))
            while (q.next())
                if (q.value(1).toString().startsWith(QLatin1String("link")))
                    attached << q.value(1).toString();
        for (const QString &schema : attached)
            execute(db, QStringLiteral("DETACH DATABASE ") + schema);   // our own schema names
    }
    // A read-only connection attaches its links read-only too (SQLite refuses more).
    const bool readOnly = db.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY"));
    QStringList files;
    {
        QSqlQuery q(db);
        if (auto e = exec(q, QStringLiteral("SELECT Connect FROM main.Linked_Tables ORDER BY rowid")))
            return e;
        while (q.next()) {
            const QString path = connectPath(q.value(0).toString(), localPath);
            // Tables often share a file, which is attached once. Server links have an empty path
            // and are passed over.
            if (!path.isEmpty() && !files.contains(path))
                files << path;
        }
    }
    // A failing link or view doesn't stop the loops; the rest are still tried and the first error
    // is returned.
    std::optional<Error> firstError;
    int n = 0;
    for (const QString &path : files) {
        if (!QFileInfo(path).isFile()) {
            if (!firstError)
                firstError = fileNotFound(path);
            continue;
        }
        // SQLite would take an empty file for an empty database and write into it.
        if (QFileInfo(path).size() == 0) {
            if (!firstError)
                firstError = DataFileCheck::check(path, {});
            continue;
        }
        // The number is used up even if the attach fails: when the first file is refused, the
        // second is still link2.
        const QString schema = QStringLiteral("link%1").arg(++n);
        if (auto e = execute(db, QStringLiteral("ATTACH DATABASE :file AS ") + schema, {{":file", existingFileUri(path, readOnly)}})) {
            if (!firstError)
                firstError = e;
        } else if (auto v = SchemaVersion::upgradeData(db, schema, path)) {
            // A data file of a newer program stays unread rather than half understood.
            execute(db, QStringLiteral("DETACH DATABASE ") + schema);
            if (!firstError)
                firstError = v;
        }
    }
    // Stored queries become temporary views of this connection.
    QList<std::pair<QString, QString>> views;
    {
        QSqlQuery q(db);
        if (!exec(q, QStringLiteral("SELECT Name, SQL FROM main.Stored_Queries")))
            while (q.next())
                views.append({q.value(0).toString(), q.value(1).toString()});
    }
    // SQLite doesn't look up a view's tables when it creates the view, so a query over an
    // unattached file still gets one and fails when read.
    for (const auto &[name, sql] : views) {
        if (!identifier().match(name).hasMatch())
            continue;
        execute(db, QStringLiteral("DROP VIEW IF EXISTS temp.") + name);
        if (auto e = execute(db, QStringLiteral("CREATE TEMP VIEW ") + name + QStringLiteral(" AS ") + sql))
            if (!firstError)
                firstError = e;
    }
    return firstError;
}

std::optional<Error> relink(QSqlDatabase &db, const QString &dataPath)
{
    QStringList names;
    if (auto e = linkedTables(db, names))
        return e;
    if (auto e = checkDataFile(dataPath, names))
        return e;
    // Every page too: starts trust the file from now on.
    if (auto e = DataFileCheck::check(dataPath, names))
        return e;
    const QString connect = connectText(dataPath, localPathOf(db));
    {
        Transaction t(db);
        if (auto e = t.begun())
            return e;
        // Without a WHERE clause every row changes, those that named a server included.
        if (auto e = execute(db, QStringLiteral("UPDATE main.Linked_Tables SET Connect = :connect"),
                             {{":connect", connect}}))
            return e;
        // The path goes through connectPath() so that it is spelled as applyLinks() will derive it
        // from the row. Being in the same transaction, the record stands only if the new links do.
        if (auto e = DataFileCheck::recordChecked(db, {connectPath(connect, localPathOf(db))}))
            return e;
        // A file that linked a server let its own copy of the master tables stand in for
        // them; the data file's tables take their place again.
        if (auto e = Schema::dropMasterCopy(db))
            return e;
        if (auto e = t.commit())
            return e;
    }
    // The file was checked above; the links now stand whatever re-attaching reports.
    applyLinks(db);
    return std::nullopt;
}

} // namespace tarvik::Database
