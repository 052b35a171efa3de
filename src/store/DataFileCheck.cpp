#include "DataFileCheck.h"

#include "Database.h"
#include "Sql.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>

#include <map>

namespace tarvik::DataFileCheck {

namespace {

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
    return Error::database(QStringLiteral("The file '%1' is not a database (%2).").arg(shown(path), why));
}

// `name` as a quoted SQL identifier; the names come from our own table above.
QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

std::optional<Error> checkTables(const QSqlDatabase &db, const QString &schema, const QString &path,
                                 const QStringList &tables)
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

std::optional<Error> check(const QString &path, const QStringList &tables)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return Error{ErrorNumber::FileNotFound, QStringLiteral("Could not find file '%1'.").arg(shown(path))};
    if (file.size() == 0)
        return notADatabase(path, QStringLiteral("it is empty"));
    QSqlDatabase db;
    if (auto e = Database::openPlain(path, true, db))
        return notADatabase(path, e->description);
    std::optional<Error> result;
    {
        QVariant verdict;
        // A truncated or damaged file may still open; its pages tell.
        if (auto e = scalar(db, QStringLiteral("PRAGMA quick_check(1)"), verdict))
            result = notADatabase(path, e->description);
        else if (verdict.toString() != QLatin1String("ok"))
            result = notADatabase(path, verdict.toString());
    }
    if (!result)
        result = checkTables(db, QStringLiteral("main"), path, tables);
    Database::close(db);
    return result;
}

std::optional<Error> checkLinks(const QSqlDatabase &db)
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
    for (qsizetype k = 0; k < files.size(); ++k)
        if (auto e = check(files.at(k), tables.at(k)))
            return e;
    return std::nullopt;
}

} // namespace tarvik::DataFileCheck
