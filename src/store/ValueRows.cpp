/*
 * Reads single rows and passes their values on by position, so the column order in each SELECT
 * must match the field order of the struct it fills.
 */
#include "ValueRows.h"

#include "Sql.h"

namespace tarvik {

std::optional<Error> readBusinessRatio(const QSqlDatabase &db, std::optional<BusinessRatioRow> &row)
{
    row.reset();
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("SELECT Sales, OSM, WCM, NSIM, OCFDM, CVAI, OCF, OCFD, Quantity, Shares "
                                        "FROM Business_Ratio ORDER BY rowid LIMIT 1")))
        return e;
    // An empty table is no error: `row` stays empty and success is returned, while a failed read
    // gives its error.
    if (!q.next())
        return q.lastError().isValid() ? std::optional<Error>(errorOf(q)) : std::nullopt;
    row = BusinessRatioRow{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4),
                           q.value(5), q.value(6), q.value(7), q.value(8), q.value(9)};
    return std::nullopt;
}

std::optional<Error> readDebtAndShares(const QSqlDatabase &db, int unitId, DebtAndShares &out)
{
    QSqlQuery q(db);
    if (auto e =
            exec(q, QStringLiteral("SELECT Debt, Shares FROM Business_Units WHERE ID = :unit"), {{":unit", unitId}}))
        return e;
    // Here the row must exist: an ID that matches no unit gives an error, and `out` keeps what it
    // held.
    if (!q.next())
        return Error::database(QStringLiteral("No current record."));
    out = {q.value(0), q.value(1)};
    return std::nullopt;
}

} // namespace tarvik
