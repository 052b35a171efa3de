#include "ChartQueries.h"

#include "Sql.h"

namespace tarvik {

std::optional<Error> categorizedOcfd(const QSqlDatabase &db, int from, int to, std::vector<CategoryYear> &years)
{
    years.clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (auto e = exec(q,
                      QStringLiteral("SELECT Year, "
                                     "SUM(CASE WHEN Category_ID = 1 THEN OCFD END) AS \"R & D\", "
                                     "SUM(CASE WHEN Category_ID = 2 THEN OCFD END) AS Machinery, "
                                     "SUM(CASE WHEN Category_ID = 3 THEN OCFD END) AS Infrastructure, "
                                     "SUM(CASE WHEN Category_ID = 4 THEN OCFD END) AS Marketing, "
                                     "SUM(CASE WHEN Category_ID = 5 THEN OCFD END) AS \"Personnel Investments\", "
                                     "SUM(CASE WHEN Category_ID = 6 THEN OCFD END) AS Environment, "
                                     "SUM(CASE WHEN Category_ID = 7 THEN OCFD END) AS WCM "
                                     "FROM main.SI_Graphs WHERE Year BETWEEN :from AND :to "
                                     "GROUP BY Year ORDER BY Year"),
                      {{":from", from}, {":to", to}}))
        return e;
    while (q.next()) {
        CategoryYear row;
        row.year = q.value(0).toInt();
        for (int i = 0; i < 7; ++i) {
            const QVariant v = q.value(i + 1);
            if (!v.isNull())
                row.sums[size_t(i)] = v.toDouble();
        }
        years.push_back(row);
    }
    return std::nullopt;
}

} // namespace tarvik
