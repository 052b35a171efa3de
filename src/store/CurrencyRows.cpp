#include "CurrencyRows.h"

#include "Sql.h"

#include <QSqlQueryModel>

namespace tarvik::CurrencyRows {

std::optional<Error> named(const QSqlDatabase &db, Order order, QList<CurrencyRow> &out)
{
    out.clear();
    QSqlQuery q(db);
    const QString orderBy = order == Order::Name ? noCase(db, QStringLiteral("Name")) + QStringLiteral(", ID") : QStringLiteral("ID");
    if (auto e = exec(q, QStringLiteral("SELECT ID, Name, Abbreviation, Rate_To_USD FROM Currency "
                                        "WHERE Name IS NOT NULL AND Name <> '' ORDER BY ") +
                             orderBy))
        return e;
    while (q.next())
        out.append({qint32(q.value(0).toInt()), q.value(1).toString(), q.value(2).toString(), q.value(3)});
    return std::nullopt;
}

std::optional<Error> fillModel(const QSqlDatabase &db, QSqlQueryModel &model)
{
    model.setQuery(QStringLiteral("SELECT ID, Name, Abbreviation, Rate_To_USD FROM Currency "
                                  "WHERE Name IS NOT NULL AND Name <> '' ORDER BY ") +
                       noCase(db, QStringLiteral("Name")) + QStringLiteral(", ID"),
                   db);
    if (model.lastError().isValid())
        return errorOf(model.lastError());
    while (model.canFetchMore())
        model.fetchMore();
    return std::nullopt;
}

std::optional<Error> abbreviationTaken(const QSqlDatabase &db, const QString &abbreviation, qint32 exceptId,
                                       bool &taken)
{
    QVariant count;
    if (auto e = scalar(
            db,
            QStringLiteral("SELECT count(*) FROM Currency WHERE upper(trim(Abbreviation)) = upper(:abbreviation) "
                           "AND ID <> :id"),
            count, {{":abbreviation", abbreviation.trimmed()}, {":id", exceptId}}))
        return e;
    taken = count.toInt() > 0;
    return std::nullopt;
}

std::optional<Error> save(const QSqlDatabase &db, CurrencyRow &currency)
{
    QSqlQuery q(db);
    if (currency.id == 0) {
        qint64 id = 0;
        if (auto e = insertReturningId(
                q,
                QStringLiteral("INSERT INTO Currency (Name, Abbreviation, Rate_To_USD) VALUES (:name, :abbreviation, :rate)"),
                {{":name", currency.name}, {":abbreviation", currency.abbreviation}, {":rate", currency.rate}}, id))
            return e;
        currency.id = qint32(id);
        return std::nullopt;
    }
    return exec(q,
                QStringLiteral("UPDATE Currency SET Name = :name, Abbreviation = :abbreviation, Rate_To_USD = :rate "
                               "WHERE ID = :id"),
                {{":name", currency.name},
                 {":abbreviation", currency.abbreviation},
                 {":rate", currency.rate},
                 {":id", currency.id}});
}

} // namespace tarvik::CurrencyRows
