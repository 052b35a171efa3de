#include "DataFileCheck.h"

#include "Database.h"
#include "SchemaVersion.h"
#include "Sql.h"
#include "Transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>

#include <map>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace tarvik::DataFileCheck {

namespace {

// What a table must offer; further columns in the file are allowed and ignored.
struct TableShape
{
    QStringList columns; // every column the program reads
    QStringList key;     // the columns no two rows may share
};

// The master tables as the program reads them.
const std::map<QString, TableShape, std::less<>> &shapes()
{
    static const std::map<QString, TableShape, std::less<>> s{
        {QStringLiteral("Currency"), {{"ID", "Name", "Abbreviation", "Rate_To_USD"}, {"ID"}}},
        {QStringLiteral("Business_Units"), {{"ID", "Name", "Currency_ID", "Shares", "Debt", "Comments"}, {"ID"}}},
        {QStringLiteral("CPI"), {{"Currency_id", "Year", "CPI"}, {"Currency_id", "Year"}}},
        {QStringLiteral("Category"), {{"ID", "Category"}, {"ID"}}},
        {QStringLiteral("Investment"),
         {{"ID", "BU_ID", "Name", "Category_ID", "IWACC", "In_Use_Year", "In_Use_Month", "Of_Use_Year", "Of_Use_Month"},
          {"ID"}}},
        {QStringLiteral("Sub_Investment"), {{"ID", "Investment_ID", "Amount", "YI", "MI"}, {"ID"}}},
        {QStringLiteral("Cash_Flow_Data"),
         {{"BU_id", "Year", "Sales", "Costs", "Working_Capital", "N_S_I"}, {"BU_id", "Year"}}},
    };
    return s;
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

Error notADatabase(const QString &path, const QString &why)
{
    // A file another run holds locked is a database all the same.
    if (why.contains(AnotherRunHolds))
        return Error::database(AnotherRunHolds);
    return Error::database(QStringLiteral("The file '%1' is not a database (%2).").arg(shown(path), why));
}

// `name` as a quoted SQL identifier; the names come from our own table above.
QString quoted(const QString &name)
{
    // A quote inside the name is doubled, which is how SQL writes it within a quoted identifier.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Whether the table's rows cannot share `key`: a rowid key, or a unique index over some of the
// key's columns, each NOT NULL (a unique index admits many NULLs, which GROUP BY takes for one).
std::optional<Error> keyProven(const QSqlDatabase &db, const QString &schema, const QString &table,
                               const QStringList &key, bool &proven)
{
    proven = false;
    QSqlQuery q(db);
    // PRAGMA takes no bound values; schema and table are our own names, index names the file's.
    if (auto e = exec(q, QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, quoted(table))))
        return e;
    QSet<QString> notNull, primary;
    QString primaryType;
    while (q.next()) {
        const QString name = q.value(1).toString().toLower();
        if (q.value(3).toInt() != 0)
            notNull << name;
        if (q.value(5).toInt() != 0) {
            primary << name;
            primaryType = q.value(2).toString().trimmed().toUpper();
        }
    }
    QSet<QString> keyColumns;
    for (const QString &c : key)
        keyColumns << c.toLower();
    if (keyColumns.size() == 1 && primary == keyColumns && primaryType == QLatin1String("INTEGER")) {
        proven = true;
        return std::nullopt;
    }
    if (auto e = exec(q, QStringLiteral("PRAGMA %1.index_list(%2)").arg(schema, quoted(table))))
        return e;
    QStringList unique;
    while (q.next())
        if (q.value(2).toInt() != 0 && q.value(4).toInt() == 0)
            unique << q.value(1).toString();
    for (const QString &index : unique) {
        if (auto e = exec(q, QStringLiteral("PRAGMA %1.index_info(%2)").arg(schema, quoted(index))))
            return e;
        bool covered = true, any = false;
        while (q.next()) {
            const QString column = q.value(2).toString().toLower();
            any = true;
            if (q.value(1).toInt() < 0 || !keyColumns.contains(column) || !notNull.contains(column))
                covered = false;
        }
        if (any && covered) {
            proven = true;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The columns and keys of `tables`; a key is walked over the rows unless `proveKeys` lets the
// schema prove it.
std::optional<Error> checkShapes(const QSqlDatabase &db, const QString &schema, const QString &path,
                                 const QStringList &tables, bool proveKeys)
{
    for (const QString &table : tables) {
        const auto shape = shapes().find(table);
        if (shape == shapes().end())
            continue;
        QSqlQuery q(db);
        // PRAGMA takes no bound values; schema and table are our own names.
        if (auto e = exec(q, QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, quoted(table))))
            return e;
        QStringList present;
        while (q.next())
            present << q.value(1).toString().toLower();
        if (present.isEmpty())
            return Error::database(QStringLiteral("The file '%1' has no table '%2'.").arg(shown(path), table));
        for (const QString &column : shape->second.columns)
            if (!present.contains(column.toLower()))
                return Error::database(QStringLiteral("The table '%2' of the file '%1' has no column '%3'.")
                                           .arg(shown(path), table, column));
        if (proveKeys) {
            bool proven = false;
            if (auto e = keyProven(db, schema, table, shape->second.key, proven))
                return e;
            if (proven)
                continue;
        }
        QStringList key;
        for (const QString &column : shape->second.key)
            key << quoted(column);
        const QString keyList = key.join(QStringLiteral(", "));
        if (auto e = exec(q, QStringLiteral("SELECT %1 FROM %2.%3 GROUP BY %1 HAVING count(*) > 1 LIMIT 1")
                                 .arg(keyList, schema, quoted(table))))
            return e;
        if (q.next()) {
            QStringList values;
            for (int i = 0; i < shape->second.key.size(); ++i)
                values << shape->second.key.at(i) + QStringLiteral(" = ") + q.value(i).toString();
            return Error::database(QStringLiteral("The table '%2' of the file '%1' holds more than one row for %3.")
                                       .arg(shown(path), table, values.join(QStringLiteral(", "))));
        }
    }
    return std::nullopt;
}

// A file shorter than the pages its header counts has lost its tail; SQLite may open it and
// fail only on the first read of a missing page. The count is valid only when written by the
// same change as the header (offsets 24 and 92), and a write-ahead log may hold newer pages.
std::optional<QString> lengthFault(const QString &path)
{
    const QFileInfo wal(path + QStringLiteral("-wal"));
    if (wal.exists() && wal.size() > 0)
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return f.errorString();
    const QByteArray h = f.read(100);
    if (h.size() < 100 || !h.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return QStringLiteral("file is not a database");
    const auto be32 = [&](int at) {
        return quint32(quint8(h[at])) << 24 | quint32(quint8(h[at + 1])) << 16 | quint32(quint8(h[at + 2])) << 8 |
               quint32(quint8(h[at + 3]));
    };
    qint64 pageSize = (quint8(h[16]) << 8) | quint8(h[17]);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = be32(28);
    if (pages == 0 || be32(24) != be32(92))
        return std::nullopt;
    if (f.size() < qint64(pages) * pageSize)
        return QStringLiteral("it holds %1 of the %2 bytes its header counts").arg(f.size()).arg(qint64(pages) * pageSize);
    return std::nullopt;
}

// The file as it is: device, inode and birth, and its schema version. A file replaced by
// another (moved over, restored, copied in anew) gets another identity.
QString identityOf(const QString &path, int version)
{
    const QFileInfo info(path);
    const QDateTime born = info.birthTime();
    QString id = QString::number(born.isValid() ? born.toMSecsSinceEpoch() : 0);
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    id = QStringLiteral("%1:%2:").arg(quint64(st.st_dev)).arg(quint64(st.st_ino)) + id;
#endif
    return id + QStringLiteral(":v%1").arg(version);
}

std::optional<Error> versionOf(const QSqlDatabase &db, int &version)
{
    QVariant v;
    if (auto e = scalar(db, QStringLiteral("PRAGMA user_version"), v))
        return e;
    version = v.toInt();
    return std::nullopt;
}

// The identity the local file open on `db` keeps for the data file `path`; empty when none.
QString knownIdentity(const QSqlDatabase &db, const QString &path)
{
    QVariant has;
    if (scalar(db, QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND name = 'Data_File_Checks'"),
               has) ||
        has.toInt() == 0)
        return {};
    QVariant known;
    if (scalar(db, QStringLiteral("SELECT Identity FROM main.Data_File_Checks WHERE Path = :path"), known,
               {{":path", path}}))
        return {};
    return known.toString();
}

// check() at `depth`; `known` is the identity the local file keeps for it. `full` tells
// whether the full check ran.
std::optional<Error> checkFile(const QString &path, const QStringList &tables, Depth depth, const QString &known,
                               bool &full)
{
    full = depth == Depth::Full;
    const QFileInfo file(path);
    if (!file.isFile())
        return Error{ErrorNumber::FileNotFound, QStringLiteral("Could not find file '%1'.").arg(shown(path))};
    if (file.size() == 0)
        return notADatabase(path, QStringLiteral("it is empty"));
    QSqlDatabase db;
    if (auto e = Database::openPlain(path, true, db))
        return notADatabase(path, e->description);
    std::optional<Error> result;
    if (const auto fault = lengthFault(path))
        result = notADatabase(path, *fault);
    // A file of a newer program may lack what this one looks for: that is what to say.
    if (int version = 0; !result && !versionOf(db, version) && version > SchemaVersion::Current)
        result = Error::database(QStringLiteral("The file '%1' was written by a newer version of Tarvik (schema %2; this "
                                                "program reads schema %3 and older). Install the newer program to open it.")
                                     .arg(shown(path))
                                     .arg(version)
                                     .arg(SchemaVersion::Current));
    if (!result && !full) {
        int version = 0;
        if (auto e = versionOf(db, version))
            result = notADatabase(path, e->description);
        else
            full = known.isEmpty() || identityOf(path, version) != known;
    }
    if (!result && full) {
        QVariant verdict;
        // A damaged file may still open; its pages tell.
        if (auto e = scalar(db, QStringLiteral("PRAGMA quick_check(1)"), verdict))
            result = notADatabase(path, e->description);
        else if (verdict.toString() != QLatin1String("ok"))
            result = notADatabase(path, verdict.toString());
    }
    if (!result)
        result = checkShapes(db, QStringLiteral("main"), path, tables, !full);
    Database::close(db);
    return result;
}

} // namespace

std::optional<Error> checkTables(const QSqlDatabase &db, const QString &schema, const QString &path,
                                 const QStringList &tables)
{
    return checkShapes(db, schema, path, tables, false);
}

std::optional<Error> check(const QString &path, const QStringList &tables)
{
    bool full = true;
    return checkFile(path, tables, Depth::Full, {}, full);
}

std::optional<Error> checkLinks(const QSqlDatabase &db, Depth depth, QStringList *fullyChecked)
{
    const QString localPath = Database::localPathOf(db);
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("SELECT Name, Connect FROM main.Linked_Tables ORDER BY rowid")))
        return e;
    QStringList files;
    QList<QStringList> tables;
    while (q.next()) {
        // A server link is checked when the server is opened.
        if (q.value(1).toString().startsWith(QLatin1String("POSTGRESQL;"), Qt::CaseInsensitive))
            continue;
        const QString path = Database::connectPath(q.value(1).toString(), localPath);
        qsizetype k = files.indexOf(path);
        if (k < 0) {
            files << path;
            tables << QStringList();
            k = files.size() - 1;
        }
        tables[k] << q.value(0).toString();
    }
    for (qsizetype k = 0; k < files.size(); ++k) {
        const QString known = depth == Depth::Known ? knownIdentity(db, files.at(k)) : QString();
        bool full = true;
        if (auto e = checkFile(files.at(k), tables.at(k), depth, known, full))
            return e;
        if (full && fullyChecked)
            *fullyChecked << files.at(k);
    }
    return std::nullopt;
}

std::optional<Error> recordChecked(const QSqlDatabase &db, const QStringList &paths)
{
    for (const QString &path : paths) {
        QSqlDatabase data;
        if (auto e = Database::openPlain(path, true, data))
            return e;
        int version = 0;
        const auto unread = versionOf(data, version);
        Database::close(data);
        if (unread)
            return unread;
        const QString identity = identityOf(path, version);
        if (identity.isEmpty())
            continue;
        if (auto e = execute(db, QStringLiteral("INSERT OR REPLACE INTO main.Data_File_Checks (Path, Identity) "
                                                "VALUES (:path, :identity)"),
                             {{":path", path}, {":identity", identity}}))
            return e;
    }
    return std::nullopt;
}

} // namespace tarvik::DataFileCheck
