#include "BusinessUnitRows.h"

#include "Sql.h"

namespace tarvik::BusinessUnitRows {

namespace {

std::optional<Error> read(const QSqlDatabase &db, bool namedOnly, QList<BusinessUnitRow> &out)
{
    out.clear();
    QSqlQuery q(db);
    const QString where = namedOnly ? QStringLiteral("WHERE Name IS NOT NULL AND Name <> '' ") : QString();
    if (auto e = exec(q, QStringLiteral("SELECT ID, Name, Currency_ID, Shares, Debt, Comments FROM Business_Units ") +
                             where + QStringLiteral("ORDER BY ") + noCase(db, QStringLiteral("Name")) + QStringLiteral(", ID")))
        return e;
    while (q.next())
        out.append({qint32(q.value(0).toInt()), q.value(1).toString(), q.value(2), q.value(3), q.value(4),
                    q.value(5).toString()});
    return std::nullopt;
}

} // namespace

std::optional<Error> named(const QSqlDatabase &db, QList<BusinessUnitRow> &out)
{
    return read(db, true, out);
}

std::optional<Error> all(const QSqlDatabase &db, QList<BusinessUnitRow> &out)
{
    return read(db, false, out);
}

std::optional<Error> withIdOrName(const QSqlDatabase &db, std::optional<qint32> id, const QString &name,
                                  QList<BusinessUnitRow> &out)
{
    out.clear();
    QSqlQuery q(db);
    if (auto e = exec(q,
                      QStringLiteral("SELECT ID, Name, Currency_ID, Shares, Debt, Comments FROM Business_Units "
                                     "WHERE ID = :id UNION SELECT ID, Name, Currency_ID, Shares, Debt, Comments "
                                     "FROM Business_Units WHERE Name = :name ORDER BY ID"),
                      {{":id", id ? QVariant(*id) : QVariant(QMetaType(QMetaType::Int))}, {":name", name}}))
        return e;
    while (q.next())
        out.append({qint32(q.value(0).toInt()), q.value(1).toString(), q.value(2), q.value(3), q.value(4),
                    q.value(5).toString()});
    return std::nullopt;
}

std::optional<Error> save(const QSqlDatabase &db, BusinessUnitRow &unit)
{
    const QVariant comments =
        unit.comments.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(unit.comments);
    QSqlQuery q(db);
    if (unit.id == 0) {
        qint64 id = 0;
        if (auto e = insertReturningId(q,
                                       QStringLiteral("INSERT INTO Business_Units (Name, Currency_ID, Shares, Debt, Comments) "
                                                      "VALUES (:name, :currency, :shares, :debt, :comments)"),
                                       {{":name", unit.name},
                                        {":currency", unit.currencyId},
                                        {":shares", unit.shares},
                                        {":debt", unit.debt},
                                        {":comments", comments}},
                                       id))
            return e;
        unit.id = qint32(id);
        return std::nullopt;
    }
    return exec(q,
                QStringLiteral("UPDATE Business_Units SET Name = :name, Currency_ID = :currency, Shares = :shares, "
                               "Debt = :debt, Comments = :comments WHERE ID = :id"),
                {{":name", unit.name},
                 {":currency", unit.currencyId},
                 {":shares", unit.shares},
                 {":debt", unit.debt},
                 {":comments", comments},
                 {":id", unit.id}});
}

std::optional<Error> remove(const QSqlDatabase &db, qint32 id)
{
    return execute(db, QStringLiteral("DELETE FROM Business_Units WHERE ID = :id"), {{":id", id}});
}

} // namespace tarvik::BusinessUnitRows
