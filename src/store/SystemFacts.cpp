#include "SystemFacts.h"

#include "Sql.h"

namespace tarvik {

std::optional<Error> storeFacts(const QSqlDatabase &db, StoreFacts &out)
{
    out = StoreFacts{};
    QVariant version;
    if (auto e = scalar(db, QStringLiteral("SELECT sqlite_version()"), version))
        return e;
    out.sqliteVersion = version.toString();
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("PRAGMA database_list")))
        return e;
    while (q.next()) {
        const QString schema = q.value(1).toString();
        if (schema == QLatin1String("temp"))
            continue;
        // Columns 1 and 2 of database_list are the schema name and the file path, which is empty
        // for an in-memory database; the 0 stands until the loop below fills it.
        out.files.append({schema, q.value(2).toString(), 0});
    }
    for (DatabaseFile &file : out.files) {
        // The schema names are the connection's own (main, linkN), never outside input; quoted
        // all the same.
        QVariant v;
        QString quoted = file.schema;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        if (auto e = scalar(db, QStringLiteral("PRAGMA \"%1\".user_version").arg(quoted), v))
            return e;
        file.schemaVersion = v.toInt();
    }
    return std::nullopt;
}

} // namespace tarvik
