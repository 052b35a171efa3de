#include "ChartQueries.h"

#include "StatementCache.h"

#include <sqlite3.h>

#include <map>
#include <memory>
#include <new>

namespace tarvik {

namespace {

// The sums so far of the scan under way on this thread.
struct CrossTab
{
    int from = 0;
    int to = 0;
    std::map<int, CategoryYear> byYear;
    // The year of the row before, as the rows come grouped by year.
    CategoryYear *last = nullptr;
};

// Set only while categorizedOcfd steps its statement. A bound pointer argument would do the
// same, at a type check per row that costs a tenth of the scan.
thread_local CrossTab *current = nullptr;

const char *const CrossTabFunction = "tarvik_category_sums";

// One row of SI_Graphs into the cross-tab of SUM(CASE WHEN Category_ID = n THEN OCFD END) per
// year of the period. As in SQL, a category without a non-null OCFD in a year has no sum.
void crossTabStep(sqlite3_context *context, int, sqlite3_value **args)
{
    CrossTab *tab = current;
    if (!tab) {
        sqlite3_result_error(context, "tarvik_category_sums is only for the category chart", -1);
        return;
    }
    if (sqlite3_value_type(args[0]) == SQLITE_NULL)
        return;
    const double stored = sqlite3_value_double(args[0]);
    if (!(stored >= tab->from && stored <= tab->to))
        return;
    const int year = int(stored);
    CategoryYear *row = tab->last;
    if (!row || row->year != year) {
        try {
            row = &tab->byYear[year];
        } catch (const std::bad_alloc &) {
            sqlite3_result_error_nomem(context);
            return;
        }
        row->year = year;
        tab->last = row;
    }
    const int category = sqlite3_value_int(args[1]);
    if (category < 1 || category > 7 || sqlite3_value_type(args[2]) == SQLITE_NULL)
        return;
    std::optional<double> &sum = row->sums[size_t(category - 1)];
    sum = sum.value_or(0.0) + sqlite3_value_double(args[2]);
}

void crossTabFinal(sqlite3_context *context)
{
    sqlite3_result_null(context);
}

// The statement over SI_Graphs, with the aggregate registered on the connection the first
// time it is missing. A failure names what the first attempt found wrong.
std::optional<Error> prepareCrossTab(sqlite3 *handle, sqlite3_stmt **statement)
{
    const char *sql = "SELECT tarvik_category_sums(Year, Category_ID, OCFD) FROM main.SI_Graphs";
    if (sqlite3_prepare_v2(handle, sql, -1, statement, nullptr) == SQLITE_OK)
        return std::nullopt;
    const Error first = Error::database(QString::fromUtf8(sqlite3_errmsg(handle)));
    if (sqlite3_create_function_v2(handle, CrossTabFunction, 3, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr,
                                   crossTabStep, crossTabFinal, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(handle, sql, -1, statement, nullptr) != SQLITE_OK)
        return first;
    return std::nullopt;
}

} // namespace

std::optional<Error> categorizedOcfd(const QSqlDatabase &db, int from, int to, std::vector<CategoryYear> &years)
{
    years.clear();
    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        return Error::database(QStringLiteral("The database is not open"));
    // Summed inside SQLite's scan by an aggregate of our own: a GROUP BY without an index
    // sorts, and handing each row back to the caller costs as much again as reading it.
    // Without an index every row is read anyway, so the period is compared in the sum.
    sqlite3_stmt *raw = nullptr;
    const std::optional<Error> failed = prepareCrossTab(handle, &raw);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(raw, sqlite3_finalize);
    if (failed)
        return failed;
    CrossTab tab;
    tab.from = from;
    tab.to = to;
    current = &tab;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    }
    current = nullptr;
    if (rc != SQLITE_DONE)
        return Error::database(QString::fromUtf8(sqlite3_errmsg(handle)));
    years.reserve(tab.byYear.size());
    for (const auto &[year, row] : tab.byYear)
        years.push_back(row);
    return std::nullopt;
}

} // namespace tarvik
