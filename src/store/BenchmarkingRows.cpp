/*
 * Runs the SQL behind a benchmarking view: four readers fill the caller's variables, one query is
 * handed to a Qt model, and two updates change the work table Business_Units_Local. Each function
 * takes the connection, keeps no state between calls and returns an empty optional on success.
 * What checkCashFlowCompleteness and changeUnitMark store in CashFlowCheck and Selected is what
 * benchmarkUnitList reads, so a list read earlier is out of date after either of them.
 */
#include "BenchmarkingRows.h"

#include "Sql.h"
#include "Transaction.h"

#include <QSqlQuery>
#include <QSqlQueryModel>

namespace tarvik {

std::optional<Error> benchmarkUnitList(const QSqlDatabase &db, QList<BenchmarkUnitRow> &rows)
{
    // Cleared before the query runs, so a failed read leaves an empty list and not the rows of an
    // earlier call.
    rows.clear();
    QSqlQuery q(db);
    // The rows are walked once from first to last, so Qt need not keep those already passed.
    q.setForwardOnly(true);
    // The years per unit grouped in the order of the investments' index on BU_ID, with no
    // temporary table for the grouping.
    if (auto e = exec(q, QStringLiteral("SELECT l.ID, l.Name, c.Abbreviation, y.InUse, y.OffUse, l.CashFlowCheck, "
                                        "l.Selected FROM main.Business_Units_Local l "
                                        "JOIN Currency c ON c.ID = l.Currency_id "
                                        "JOIN (SELECT BU_ID, min(In_Use_Year) AS InUse, max(Of_Use_Year) AS OffUse "
                                        "FROM Investment GROUP BY BU_ID) y ON y.BU_ID = l.ID ORDER BY l.ID")))
        return e;
    // The two years stay QVariant because min and max give null when none of a unit's investments
    // has the year; toInt() would turn that into 0. Selected counts as set for any non-zero value,
    // which covers the stored -1.
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3), q.value(4),
                     q.value(5).toString(), q.value(6).toInt() != 0});
    return std::nullopt;
}

std::optional<Error> cashFlowYearRange(const QSqlDatabase &db, QVariant &first, QVariant &last)
{
    QSqlQuery q(db);
    // One aggregate per subquery: each is then a single look into the index on Year.
    if (auto e = exec(q, QStringLiteral("SELECT (SELECT min(Year) FROM Cash_Flow_Data), "
                                        "(SELECT max(Year) FROM Cash_Flow_Data)")))
        return e;
    // Reached only when the query succeeded: on an error the caller's two values stay as they
    // were.
    first = last = QVariant();
    if (q.next()) {
        first = q.value(0);
        last = q.value(1);
    }
    return std::nullopt;
}

std::optional<Error> namedCurrencies(const QSqlDatabase &db, QList<CurrencyChoice> &rows)
{
    rows.clear();
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("SELECT ID, Name, Abbreviation FROM Currency "
                                        "WHERE Name IS NOT NULL AND Name <> '' ORDER BY Name, ID")))
        return e;
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return std::nullopt;
}

std::optional<Error> checkCashFlowCompleteness(const QSqlDatabase &db, int from, int to)
{
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    // Counts the unit's years with a figure above 0 and compares the count with the length of the
    // range. For 2020 to 2022 :years is 3; a unit with figures in 2020 and 2022 only counts 2 and
    // gets "Data Missing". Null, zero and negative figures do not make a year count. The
    // comparison relies on one row per unit and year, and on from not exceeding to.
    if (auto e = execute(db,
                         QStringLiteral("UPDATE main.Business_Units_Local SET CashFlowCheck = CASE WHEN "
                                        "(SELECT count(f.Year) FROM Cash_Flow_Data f WHERE f.BU_id = "
                                        "Business_Units_Local.ID AND f.Year BETWEEN :from AND :to AND (f.Sales > 0 "
                                        "OR f.Costs > 0 OR f.Working_Capital > 0 OR f.N_S_I > 0)) = :years "
                                        "THEN :ok ELSE :missing END"),
                         {{":from", from},
                          {":to", to},
                          {":years", to - from + 1},
                          {":ok", QStringLiteral("OK")},
                          {":missing", QStringLiteral("Data Missing")}}))
        return e;
    return t.commit();
}

std::optional<Error> changeUnitMark(const QSqlDatabase &db, int unitId, MarkChange change, bool &found)
{
    QVariant selected;
    if (auto e = scalar(db, QStringLiteral("SELECT Selected FROM main.Business_Units_Local WHERE ID = :id"), selected,
                        {{":id", unitId}}))
        return e;
    // A missing unit is no error: the function returns success without writing, so callers must
    // look at `found`.
    found = selected.isValid() && !selected.isNull();
    if (!found)
        return std::nullopt;
    // Toggle looks at the stored value: 0 becomes marked, -1 becomes unmarked. Select and Unselect
    // ignore it, so repeating them changes nothing.
    const bool marked = change == MarkChange::Toggle ? selected.toInt() == 0 : change == MarkChange::Select;
    // Yes/no fields hold -1 for yes and 0 for no.
    return execute(db, QStringLiteral("UPDATE main.Business_Units_Local SET Selected = :selected WHERE ID = :id"),
                   {{":selected", marked ? -1 : 0}, {":id", unitId}});
}

std::optional<Error> showCashFlowRows(QSqlQueryModel &model, const QSqlDatabase &db, int unitId)
{
    QSqlQuery q(db);
    // The quoted aliases are the column titles a view shows, as QSqlQueryModel takes its headers
    // from the field names of the result.
    if (auto e = exec(q,
                      QStringLiteral("SELECT Year AS \"Year\", Sales AS \"Sales\", Costs AS \"Costs\", "
                                     "Working_Capital AS \"Working Capital\", N_S_I AS \"Non-strategic Investments\" "
                                     "FROM Cash_Flow_Data WHERE BU_id = :unit ORDER BY Year"),
                      {{":unit", unitId}}))
        return e;
    // The model takes the query over, so `q` must not be used afterwards; errors are read from the
    // model from here on.
    model.setQuery(std::move(q));
    if (model.lastError().isValid())
        return errorOf(model.lastError(), db.driver());
    return std::nullopt;
}

std::optional<Error> valueBoxRows(const QSqlDatabase &db, QList<ValueBoxRow> &rows)
{
    rows.clear();
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("SELECT b.Name, r.OCFD, r.OCF FROM Business_Ratio r "
                                        "JOIN Business_Units b ON b.ID = r.BU_id ORDER BY b.ID")))
        return e;
    // A null OCFD or OCF arrives as 0.0, and index() then gives 0 for a null OCFD instead of
    // dividing by it.
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toDouble(), q.value(2).toDouble()});
    return std::nullopt;
}

} // namespace tarvik
