/*
 * Reads a whole SQLite file into a map from table name to sorted row texts, so that two files can
 * be compared by value. Both public readers go through read(), whose flag leaves out the history
 * table and version columns; firstDifference() then turns two such maps into a readable message,
 * empty when they match.
 */
#include "FileTables.h"

#include "store/Database.h"
#include "store/Sql.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace tarvik::test {

namespace {

FileTables read(const QString &path, bool dataOnly)
{
    FileTables out;
    QSqlDatabase db;
    if (Database::openPlain(path, true, db))
        return out;
    {
        // This inner block ends the queries before the connection they use is closed.
        QStringList names;
        QSqlQuery q(db);
        exec(q, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
        const auto kept = [&](const QString &column) {
            return !dataOnly || column.compare(QLatin1String("Row_Version"), Qt::CaseInsensitive) != 0;
        };
        while (q.next())
            if (!dataOnly || q.value(0).toString() != QLatin1String("Change_History"))
                names << q.value(0).toString();
        for (const QString &name : names) {
            QSqlQuery rows(db);
            exec(rows, QStringLiteral("SELECT * FROM \"%1\"").arg(name));
            QStringList lines;
            while (rows.next()) {
                QStringList values;
                // A row holding 1, NULL and x becomes "1|NULL|x".
                for (int c = 0; c < rows.record().count(); ++c)
                    if (kept(rows.record().fieldName(c)))
                        values << (rows.value(c).isNull() ? QStringLiteral("NULL") : rows.value(c).toString());
                lines << values.join(QLatin1Char('|'));
            }
            // Without ORDER BY SQLite promises no row order; sorting removes it from the
            // comparison, while duplicate rows still count.
            lines.sort();
            out.insert(name, lines);
        }
    }
    Database::close(db);
    return out;
}

} // namespace

FileTables tablesOf(const QString &path)
{
    return read(path, false);
}

FileTables dataTablesOf(const QString &path)
{
    return read(path, true);
}

QByteArray firstDifference(const FileTables &a, const FileTables &b)
{
    for (auto it = a.begin(); it != a.end(); ++it)
        if (b.value(it.key()) != it.value())
            return (it.key() + QStringLiteral(":\n  ") + it.value().join(QStringLiteral("\n  ")) +
                    QStringLiteral("\nversus\n  ") + b.value(it.key()).join(QStringLiteral("\n  ")))
                .toUtf8();
    // Catches what the loop can't: a table only b has, or an empty one b lacks, since value()
    // gives an empty list for a missing key.
    return a.keys() == b.keys() ? QByteArray() : QByteArray("the tables differ");
}

} // namespace tarvik::test
