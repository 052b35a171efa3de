#include "LedgerRows.h"

#include "Schema.h"
#include "Sql.h"

namespace tarvik::LedgerRows {

std::optional<Error> rows(const QSqlDatabase &db, int ledgerYear, QList<LedgerRow> &out)
{
    out.clear();
    if (auto e = Schema::setLedgerYear(db, ledgerYear))
        return e;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (auto e = exec(q, QStringLiteral("SELECT Category_ID, Category, Name, real, nom, YI, In_Use_Year, "
                                        "Of_Use_Year, YIP, OCFD, OCFDMarg, OCFDPU FROM Q_SIL")))
        return e;
    while (q.next())
        out.append({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6), q.value(7),
                    q.value(8), q.value(9), q.value(10), q.value(11)});
    if (q.lastError().isValid())
        return errorOf(q.lastError());
    return std::nullopt;
}

std::optional<Error> sums(const QSqlDatabase &db, const QVariant &category, QVariantList &out)
{
    out = {QVariant(), QVariant(), QVariant(), QVariant()};
    const QString sql = QStringLiteral("SELECT sum(real), sum(OCFD), sum(OCFDMarg), sum(OCFDPU) FROM Q_SIL");
    QSqlQuery q(db);
    const std::optional<Error> e =
        category.isValid() ? exec(q, sql + QStringLiteral(" WHERE Category_ID IS :category"), {{":category", category}})
                           : exec(q, sql);
    if (e)
        return e;
    if (q.next())
        for (int i = 0; i < 4; ++i)
            out[i] = q.value(i);
    return std::nullopt;
}

} // namespace tarvik::LedgerRows
