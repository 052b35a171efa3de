/*
 * Points a table model at one unit's cash flow rows, with a filter that looks the unit's ID up in
 * a temporary table.
 */
#include "CashFlowRows.h"

#include "Sql.h"

#include <QSqlTableModel>

namespace tarvik::CashFlowRows {

std::optional<Error> bind(const QSqlDatabase &db, int unitId, QSqlTableModel &model)
{
    if (auto e = execute(db, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS Shown_Unit (ID INTEGER)")))
        return e;
    // The table outlives the call, so an earlier unit must go before the new one is added.
    if (auto e = execute(db, QStringLiteral("DELETE FROM temp.Shown_Unit")))
        return e;
    if (auto e = execute(db, QStringLiteral("INSERT INTO temp.Shown_Unit (ID) VALUES (:unit)"), {{":unit", unitId}}))
        return e;
    model.setTable(QStringLiteral("Cash_Flow_Data"));
    model.setFilter(QStringLiteral("BU_id = (SELECT ID FROM temp.Shown_Unit)"));
    model.setSort(model.fieldIndex(QStringLiteral("Year")), Qt::AscendingOrder);
    if (!model.select())
        return errorOf(model.lastError());
    // The model loads rows in batches, and rowCount() covers only those fetched so far.
    while (model.canFetchMore())
        model.fetchMore();
    return std::nullopt;
}

} // namespace tarvik::CashFlowRows
