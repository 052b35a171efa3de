/*
 * Creates, checks and refreshes the folder that holds the local file, the data file it links to
 * and the support files. create() and createLinked() refuse existing database files first, build
 * the new ones, and remove them again if a later step fails. check() follows the links from the
 * local file to its data files, then tries writing. Support files are copied first and stamped
 * with the program version afterwards, and refreshSupportFiles() compares that stamp to decide
 * whether to copy again.
 */
#include "WorkingFolder.h"

#include "DataFileCheck.h"
#include "Database.h"
#include "DemoData.h"
#include "Schema.h"
#include "SchemaVersion.h"
#include "SharedData.h"
#include "Sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>
#include <QVersionNumber>

namespace tarvik::WorkingFolder {

namespace {

const QStringList SupportPatterns{QStringLiteral("*.RPT"), QStringLiteral("*.rpt"), QStringLiteral("*.qch"),
                                  QStringLiteral("*.qhc")};
// Holds the version of the program that last copied the support files here; refreshSupportFiles()
// reads it back.
const QString VersionStamp = QStringLiteral(".tarvik-version");

Error fileError(const QString &what, const QString &path)
{
    return Error{3000, QStringLiteral("%1 %2").arg(what, QDir::toNativeSeparators(path))};
}

// Copies through a temporary file, so that a reader never sees half a template.
std::optional<Error> copyReplacing(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return fileError(QStringLiteral("Cannot read"), from);
    QSaveFile out(to);
    // Only commit() replaces the target, and a failed open or write never reaches it, so the
    // earlier file stays as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit())
        return fileError(QStringLiteral("Cannot write"), to);
    return std::nullopt;
}

// Earlier sources win: a file name found in the first folder is not taken again from a later one.
// Files of that name in the target are replaced, and a source without matching files adds nothing.
std::optional<Error> copySupportFiles(const QDir &target, const QStringList &sources)
{
    QStringList done;
    for (const QString &dirPath : sources) {
        const QDir dir(dirPath);
        for (const QFileInfo &file : dir.entryInfoList(SupportPatterns, QDir::Files)) {
            if (done.contains(file.fileName()))
                continue;
            if (auto e = copyReplacing(file.absoluteFilePath(), target.absoluteFilePath(file.fileName())))
                return e;
            done << file.fileName();
        }
    }
    return std::nullopt;
}

// Callers write the stamp after the copying, so it stands for a finished copy.
std::optional<Error> writeStamp(const QDir &target, const QString &version)
{
    QSaveFile stamp(target.absoluteFilePath(VersionStamp));
    if (!stamp.open(QIODevice::WriteOnly) || stamp.write(version.toUtf8()) < 0 || !stamp.commit())
        return fileError(QStringLiteral("Cannot write"), stamp.fileName());
    return std::nullopt;
}

// The full check of the new data file, kept in the local file, so that the first start
// already trusts it.
std::optional<Error> recordNewFiles(const QString &local)
{
    QSqlDatabase db;
    if (auto e = Database::openPlain(local, false, db))
        return e;
    QStringList checked;
    // The result is kept rather than returned at once, so that the connection is closed on failure
    // too. Nothing is recorded unless the check succeeded.
    auto e = DataFileCheck::checkLinks(db, DataFileCheck::Depth::Full, &checked);
    if (!e)
        e = DataFileCheck::recordChecked(db, checked);
    Database::close(db);
    return e;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

Error refused(const QString &text)
{
    return Error{ErrorNumber::FileAccess, text};
}

// The schema version of a Tarvik file, or the reason it is not one. `linkedData` receives the
// data files a local file links to.
std::optional<Error> readTarvikFile(const QString &path, bool local, int &version, QStringList &linkedData)
{
    QSqlDatabase db;
    // SQLite may open a file that is no database and fail only when reading it, so the checks
    // below are needed even after a successful open.
    if (auto e = Database::openPlain(path, true, db))
        return refused(QStringLiteral("The file %1 is not a Tarvik database (%2).").arg(native(path), e->description));
    std::optional<Error> result;
    {
        // The block destroys the queries before the connection is closed below.
        QVariant v;
        if (auto e = scalar(db, QStringLiteral("PRAGMA user_version"), v))
            result = e;
        version = v.toInt();
        QVariant tables;
        // One telling table decides the kind: a local file has Linked_Tables, a data file has
        // Business_Units.
        const QString table = local ? QStringLiteral("Linked_Tables") : QStringLiteral("Business_Units");
        if (!result && !scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = :name"),
                               tables, {{":name", table}}) &&
            tables.toInt() == 0)
            result = refused(QStringLiteral("The file %1 is not a Tarvik %2 (it has no table %3).")
                                 .arg(native(path), local ? QStringLiteral("local file") : QStringLiteral("data file"),
                                      table));
        // The links of a newer file are not read, as its tables may be laid out differently. Such
        // a file gives no error and an empty `linkedData`, so the caller has to look at `version`
        // before relying on the list.
        if (!result && local && version <= SchemaVersion::Current) {
            QSqlQuery q(db);
            if (auto e = exec(q, QStringLiteral("SELECT DISTINCT Connect FROM Linked_Tables")))
                result = e;
            while (!result && q.next()) {
                const QString data = Database::connectPath(q.value(0).toString(), path);
                // Different Connect texts can lead to the same file, which is listed once; a text
                // that yields no path is passed over.
                if (!data.isEmpty() && !linkedData.contains(data))
                    linkedData << data;
            }
        }
    }
    Database::close(db);
    return result;
}

// Writes and removes a file in the folder, and opens each database file for writing.
std::optional<Error> tryWrite(const QString &folder, const QStringList &files)
{
    const QString what = QStringLiteral("Tarvik must be able to write there. Make the folder and its files "
                                        "writable for you, or copy them into a folder of your own.");
    QFile probe(QDir(folder).absoluteFilePath(WriteCheckName));
    // The flush matters: write() may only fill a buffer, and a full disk would show up only when
    // the byte goes out.
    const bool written = probe.open(QIODevice::WriteOnly) && probe.write("x", 1) == 1 && probe.flush();
    // Taken before close(), which can clear the error text.
    const QString reason = probe.errorString();
    probe.close();
    if (written)
        probe.remove();
    if (!written)
        return refused(QStringLiteral("The folder %1 cannot be written (%2).\n%3").arg(native(folder), reason, what));
    for (const QString &path : files) {
        QFile f(path);
        // ReadWrite opens the file without emptying it, where WriteOnly alone would truncate the
        // database. It would also create a missing file, so callers pass only paths known to
        // exist.
        if (!f.open(QIODevice::ReadWrite))
            return refused(
                QStringLiteral("The file %1 cannot be written (%2).\n%3").arg(native(path), f.errorString(), what));
    }
    return std::nullopt;
}

// The templates and help beside the new files, and the program version that made them.
std::optional<Error> addSupportFiles(const QDir &dir, const QStringList &sources)
{
    if (auto e = copySupportFiles(dir, sources))
        return e;
    // Without an application object or a version no stamp is written, and the next
    // refreshSupportFiles() copies the files again.
    const QString version = QCoreApplication::instance() ? QCoreApplication::applicationVersion() : QString();
    if (!version.isEmpty())
        return writeStamp(dir, version);
    return std::nullopt;
}

} // namespace

// Goes from the folder to the local file, then to the linked data files, and tries writing last,
// so the error names the first thing that is wrong.
std::optional<Error> check(const QString &dirPath)
{
    const QDir dir(dirPath);
    if (!QFileInfo(dirPath).isDir())
        return refused(QStringLiteral("The folder %1 does not exist.").arg(native(dirPath)));
    const QString local = dir.absoluteFilePath(LocalFileName);
    if (!QFileInfo(local).isFile())
        return refused(QStringLiteral("The folder %1 holds no Tarvik files (%2 and %3).\nChoose a folder made with "
                                      "File > New Working Folder... or tarvik-cli init, or make new files in this "
                                      "folder with File > New Working Folder...")
                           .arg(native(dirPath), LocalFileName, DataFileName));
    int version = 0;
    QStringList dataFiles;
    if (auto e = readTarvikFile(local, true, version, dataFiles))
        return e;
    const auto newer = [](const QString &path, int v) {
        return refused(QStringLiteral("The file %1 was written by a newer version of Tarvik (schema %2; this program "
                                      "reads schema %3 and older).\nOpen the folder with the newer program, or "
                                      "choose another folder.")
                           .arg(native(path))
                           .arg(v)
                           .arg(SchemaVersion::Current));
    };
    // Has to come before the loop: for a newer local file `dataFiles` is empty, and the folder
    // would seem to have no links to check.
    if (version > SchemaVersion::Current)
        return newer(local, version);
    // A linked data file may lie outside the working folder. Its folder must be writable as well,
    // because SQLite creates its journal beside the database.
    QStringList folders{dir.absolutePath()};
    for (const QString &data : dataFiles) {
        if (!QFileInfo(data).isFile())
            return refused(QStringLiteral("The data file %1 that %2 links to is missing.\nCopy the data file "
                                          "there, or choose another folder.")
                               .arg(native(data), native(local)));
        // Only fills the parameter; links are read from local files alone.
        QStringList none;
        if (auto e = readTarvikFile(data, false, version, none))
            return e;
        if (version > SchemaVersion::Current)
            return newer(data, version);
        if (!folders.contains(QFileInfo(data).absolutePath()))
            folders << QFileInfo(data).absolutePath();
    }
    for (const QString &folder : folders)
        if (auto e = tryWrite(folder, {}))
            return e;
    // The folders were probed above; this call also opens the database files for writing. A local
    // file in A linked to data in B has A and B probed, then both files opened.
    return tryWrite(dir.absolutePath(), QStringList{local} + dataFiles);
}

QStringList supportDirs()
{
    QStringList dirs;
    // A program in /opt/app/bin looks in /opt/app/share/tarvik. The program's folder is known only
    // once an application object exists.
    if (QCoreApplication::instance())
        dirs << QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tarvik"));
#ifdef TARVIK_BUILD_DATA_DIR
    dirs << QStringLiteral(TARVIK_BUILD_DATA_DIR);
#endif
#ifdef TARVIK_SOURCE_DATA_DIR
    dirs << QStringLiteral(TARVIK_SOURCE_DATA_DIR);
#endif
    // Folders missing on this machine drop out while the order stays. The list can end up empty,
    // and then no support files are copied.
    dirs.removeIf([](const QString &d) { return !QFileInfo(d).isDir(); });
    return dirs;
}

bool olderVersion(const QString &a, const QString &b)
{
    // Compares number by number, so "2.9.0" is older than "2.10.0", which a text comparison would
    // turn round. Trimming allows for a line end in the stamp. A text without a leading number has
    // no parts and counts as older than a real version.
    return QVersionNumber::compare(QVersionNumber::fromString(a.trimmed()), QVersionNumber::fromString(b.trimmed())) < 0;
}

std::optional<Error> create(const QString &dirPath, bool demo, int currentYear, const QStringList &sources)
{
    const QDir dir(dirPath);
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        return fileError(QStringLiteral("Cannot create the folder"), dir.absolutePath());
    const QString local = dir.absoluteFilePath(LocalFileName);
    const QString data = dir.absoluteFilePath(DataFileName);
    // Both names are tested before anything is written, so the removal in `fail` meets only files
    // this call made.
    for (const QString &path : {local, data})
        if (QFileInfo::exists(path))
            return Error{3000, QStringLiteral("The file %1 already exists; nothing was changed.")
                                   .arg(QDir::toNativeSeparators(path))};
    // Takes back the two database files only; a new folder and support files already copied
    // remain.
    auto fail = [&](const Error &e) {
        QFile::remove(local);
        QFile::remove(data);
        return e;
    };
    if (auto e = Schema::createDataFile(data))
        return fail(*e);
    if (auto e = Schema::createLocalFile(local, data))
        return fail(*e);
    if (demo) {
        QSqlDatabase db;
        if (auto e = Database::openPlain(data, false, db))
            return fail(*e);
        // The error is held until the connection is closed, so `fail` does not remove a file that
        // is still open here.
        auto e = DemoData::fill(db, currentYear);
        Database::close(db);
        if (e)
            return fail(*e);
    }
    // Comes after the demo data, so that the recorded check covers those rows too.
    if (auto e = recordNewFiles(local))
        return fail(*e);
    if (auto e = addSupportFiles(dir, sources))
        return fail(*e);
    return std::nullopt;
}

std::optional<Error> createLinked(const QString &dirPath, const ServerConnection::Settings &server,
                                  const QStringList &sources)
{
    const QDir dir(dirPath);
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        return fileError(QStringLiteral("Cannot create the folder"), dir.absolutePath());
    const QString local = dir.absoluteFilePath(LocalFileName);
    // Only the local file is tested, since no data file is made; one already in the folder is left
    // alone, by `fail` as well.
    if (QFileInfo::exists(local))
        return Error{3000, QStringLiteral("The file %1 already exists; nothing was changed.")
                               .arg(QDir::toNativeSeparators(local))};
    auto fail = [&](const Error &e) {
        QFile::remove(local);
        return e;
    };
    // Linked first as to a data file of the folder, then re-pointed at the server.
    if (auto e = Schema::createLocalFile(local, dir.absoluteFilePath(DataFileName)))
        return fail(*e);
    {
        QSqlDatabase db;
        if (auto e = Database::openPlain(local, false, db))
            return fail(*e);
        // As in create(), the connection is closed before a failure removes the file.
        auto e = SharedData::linkServer(db, server);
        Database::close(db);
        if (e)
            return fail(*e);
    }
    if (auto e = addSupportFiles(dir, sources))
        return fail(*e);
    return std::nullopt;
}

std::optional<Error> refreshSupportFiles(const QString &dirPath, const QString &programVersion,
                                         const QStringList &sources)
{
    const QDir dir(dirPath);
    QFile stamp(dir.absoluteFilePath(VersionStamp));
    QString stamped;
    // A stamp that is missing or cannot be read leaves the text empty, which counts as never
    // refreshed.
    if (stamp.open(QIODevice::ReadOnly))
        stamped = QString::fromUtf8(stamp.readAll());
    // An equal or newer stamp ends the work: a 2.0.1 program leaves a folder stamped "2.1.0" alone
    // instead of putting older templates back.
    if (!stamped.isEmpty() && !olderVersion(stamped, programVersion))
        return std::nullopt;
    if (auto e = copySupportFiles(dir, sources))
        return e;
    // Reached only after a complete copy; if copying fails the old stamp stays and the next call
    // tries again.
    return writeStamp(dir, programVersion);
}

} // namespace tarvik::WorkingFolder
