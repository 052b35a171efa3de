/*
 * Brings a SQLite file written under an older schema up to the one this program writes. Both entry
 * points hand the shared upgrade template a step function, one for the local file and one for data
 * files. The template reads the version stored in the file, refuses a higher one, then runs the
 * steps from that version upwards and stores the new number in the same transaction. Both kinds of
 * file count against the same Current, so a step may have work for one kind and none for the
 * other.
 */
#include "SchemaVersion.h"

#include "Schema.h"
#include "Sql.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>

namespace tarvik::SchemaVersion {

namespace {

// Sets version only on success. SQLite reports 0 for a file whose user_version was never set, so
// such a file starts at step 0.
std::optional<Error> versionOf(QSqlDatabase &db, const QString &schema, int &version)
{
    QVariant v;
    if (auto e = scalar(db, QStringLiteral("PRAGMA %1.user_version").arg(schema), v))
        return e;
    version = v.toInt();
    return std::nullopt;
}

Error newerFile(const QString &path, int version)
{
    return Error::database(QStringLiteral("The file '%1' was written by a newer version of Tarvik (schema %2; this "
                                          "program reads schema %3 and older). Install the newer program to open it.")
                               .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))
                               .arg(version)
                               .arg(Current));
}

// Each step takes a file from version N to N + 1; they run in order inside one transaction.
// A file of version 0 may hold any schema an earlier program made, so its step only adds.
std::optional<Error> localStep(QSqlDatabase &db, int from)
{
    // The case is the version the file comes from. From 1 there is nothing to do in a local file,
    // so it falls to the default and still counts as a step done. A local file at 2 runs cases 2,
    // 3 and 4 and ends at 5.
    switch (from) {
    case 0:
        if (auto e = execute(db, QStringLiteral("CREATE TABLE IF NOT EXISTS main.Ledger_Year ("
                                                "Row_ID INTEGER PRIMARY KEY CHECK (Row_ID = 1), Year INTEGER)")))
            return e;
        // The CHECK allows a single row, and OR IGNORE keeps a year already stored in it.
        if (auto e = execute(db, QStringLiteral("INSERT OR IGNORE INTO main.Ledger_Year (Row_ID, Year) VALUES (1, NULL)")))
            return e;
        // The ledger query reads Ledger_Year since this version.
        return execute(db, QStringLiteral("UPDATE main.Stored_Queries SET SQL = :sql WHERE Name = 'Q_SIL'"),
                       {{":sql", Schema::qSilSql()}});
    case 2:
        return execute(db, QStringLiteral("CREATE TABLE IF NOT EXISTS main.Data_File_Checks ("
                                          "Path TEXT PRIMARY KEY, Identity TEXT NOT NULL)"));
    case 3:
        if (auto e = execute(db, QStringLiteral("CREATE TABLE IF NOT EXISTS main.Last_Unit ("
                                                "Row_ID INTEGER PRIMARY KEY CHECK (Row_ID = 1), Unit_ID INTEGER)")))
            return e;
        return execute(db, QStringLiteral("INSERT OR IGNORE INTO main.Last_Unit (Row_ID, Unit_ID) VALUES (1, NULL)"));
    case 4:
        return execute(db, Schema::scenarioTableSql());
    default:
        return std::nullopt;
    }
}

// Only versions 1 and 3 have work here; a data file at 2 passes step 2 unchanged, then gets its
// row versions and change history from step 3.
std::optional<Error> dataStep(QSqlDatabase &db, const QString &schema, int from)
{
    switch (from) {
    case 1: {
        // The outlays are read by investment, year and month: an index in that order spares
        // the run a sort (and Investment_ID alone is its prefix). The yearly figures get one
        // by year, for the range of years over all units.
        const auto hasTable = [&](const char *name, bool &has) -> std::optional<Error> {
            QVariant tables;
            if (auto e = scalar(db,
                                QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'table' AND name = :name")
                                    .arg(schema),
                                tables, {{":name", QString::fromLatin1(name)}}))
                return e;
            has = tables.toInt() > 0;
            return std::nullopt;
        };
        // IF NOT EXISTS covers the index, not its table: CREATE INDEX fails on a missing table, so
        // each table is looked up first.
        bool has = false;
        if (auto e = hasTable("Sub_Investment", has))
            return e;
        if (has) {
            // SQLite takes the schema on the index name and looks for the table in that same
            // schema, so the table stays unqualified.
            if (auto e = execute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1.Sub_Investment_Order "
                                                    "ON Sub_Investment (Investment_ID, YI, MI)")
                                         .arg(schema)))
                return e;
            if (auto e = execute(db, QStringLiteral("DROP INDEX IF EXISTS %1.Sub_Investment_Investment").arg(schema)))
                return e;
        }
        if (auto e = hasTable("Cash_Flow_Data", has))
            return e;
        if (has)
            return execute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1.Cash_Flow_Data_Year ON Cash_Flow_Data (Year)")
                                   .arg(schema));
        return std::nullopt;
    }
    case 3: {
        // Row versions for the saves' checks (rows stored before count as version 1) and the
        // change history.
        for (const QString &table : Schema::versionedTableNames()) {
            QSqlQuery q(db);
            // table_info gives one row per column with the name in field 1, and no rows for a
            // missing table, which leaves exists false.
            if (auto e = exec(q, QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, table)))
                return e;
            bool exists = false, versioned = false;
            while (q.next()) {
                exists = true;
                versioned =
                    versioned || q.value(1).toString().compare(QLatin1String("Row_Version"), Qt::CaseInsensitive) == 0;
            }
            // SQLite has no IF NOT EXISTS for a column, hence the check above. Adding a NOT NULL
            // column needs a default that is not null, and that default is what existing rows
            // read.
            if (exists && !versioned)
                if (auto e = execute(
                        db, QStringLiteral("ALTER TABLE %1.%2 ADD COLUMN Row_Version INTEGER NOT NULL DEFAULT 1")
                                .arg(schema, table)))
                    return e;
        }
        QVariant history;
        if (auto e = scalar(
                db, QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE name = 'Change_History'").arg(schema),
                history))
            return e;
        if (history.toInt() == 0)
            for (const QString &sql : Schema::changeHistoryStatements(schema))
                if (auto e = execute(db, sql))
                    return e;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

template<typename Step>
std::optional<Error> upgrade(QSqlDatabase &db, const QString &schema, const QString &path, Step step)
{
    int version = 0;
    if (auto e = versionOf(db, schema, version))
        return e;
    if (version > Current)
        return newerFile(path, version);
    // A current file returns before a transaction is begun, so opening it costs one read.
    if (version == Current)
        return std::nullopt;
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    for (int v = version; v < Current; ++v)
        if (auto e = step(v))
            return e;
    if (auto e = execute(db, QStringLiteral("PRAGMA %1.user_version = %2").arg(schema).arg(Current)))
        return e;
    return t.commit();
}

} // namespace

std::optional<Error> upgradeLocal(QSqlDatabase &db)
{
    const QString path = QUrl(db.databaseName().section(QLatin1Char('?'), 0, 0)).toLocalFile();
    return upgrade(db, QStringLiteral("main"), path, [&](int v) { return localStep(db, v); });
}

std::optional<Error> upgradeData(QSqlDatabase &db, const QString &schema, const QString &path)
{
    return upgrade(db, schema, path, [&](int v) { return dataStep(db, schema, v); });
}

} // namespace tarvik::SchemaVersion
