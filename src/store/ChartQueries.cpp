#include "ChartQueries.h"

#include "StatementCache.h"

#include <sqlite3.h>

#include <map>
#include <memory>

namespace tarvik {

std::optional<Error> categorizedOcfd(const QSqlDatabase &db, int from, int to, std::vector<CategoryYear> &years)
{
    years.clear();
    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        return Error::database(QStringLiteral("The database is not open"));
    // The cross-tab of SUM(CASE WHEN Category_ID = n THEN OCFD END) per year of the period,
    // summed here: one pass over the rows without seven CASE expressions each (nor a year
    // comparison: without an index every row is read anyway), a third of the time for a
    // large unit. As in SQL, a category without a non-null OCFD in a year has no sum.
    sqlite3_stmt *raw = nullptr;
    const char *sql = "SELECT Year, Category_ID, OCFD FROM main.SI_Graphs";
    if (sqlite3_prepare_v2(handle, sql, -1, &raw, nullptr) != SQLITE_OK)
        return Error::database(QString::fromUtf8(sqlite3_errmsg(handle)));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(raw, sqlite3_finalize);
    std::map<int, CategoryYear> byYear;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        if (sqlite3_column_type(raw, 0) == SQLITE_NULL)
            continue;
        const double stored = sqlite3_column_double(raw, 0);
        if (!(stored >= from && stored <= to))
            continue;
        const int year = int(stored);
        CategoryYear &row = byYear[year];
        row.year = year;
        const int category = sqlite3_column_int(raw, 1);
        if (category < 1 || category > 7 || sqlite3_column_type(raw, 1) == SQLITE_NULL ||
            sqlite3_column_type(raw, 2) == SQLITE_NULL)
            continue;
        std::optional<double> &sum = row.sums[size_t(category - 1)];
        sum = sum.value_or(0.0) + sqlite3_column_double(raw, 2);
    }
    if (rc != SQLITE_DONE)
        return Error::database(QString::fromUtf8(sqlite3_errmsg(handle)));
    years.reserve(byYear.size());
    for (const auto &[year, row] : byYear)
        years.push_back(row);
    return std::nullopt;
}

} // namespace tarvik
