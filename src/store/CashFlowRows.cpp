#include "CashFlowRows.h"

#include "Sql.h"

#include <QSqlTableModel>

namespace tarvik::CashFlowRows {

std::optional<Error> bind(const QSqlDatabase &db, int unitId, QSqlTableModel &model)
{
    // A server names its temporary schema pg_temp, and does not prepare CREATE.
    const QString shown = onServer(db) ? QStringLiteral("pg_temp.Shown_Unit") : QStringLiteral("temp.Shown_Unit");
    if (auto e = executeDirect(db, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS Shown_Unit (ID INTEGER)")))
        return e;
    if (auto e = execute(db, QStringLiteral("DELETE FROM ") + shown))
        return e;
    if (auto e = execute(db, QStringLiteral("INSERT INTO %1 (ID) VALUES (:unit)").arg(shown), {{":unit", unitId}}))
        return e;
    // The server folds unquoted names to lower case, and Qt looks the table up as given.
    model.setTable(onServer(db) ? QStringLiteral("cash_flow_data") : QStringLiteral("Cash_Flow_Data"));
    model.setFilter(QStringLiteral("BU_id = (SELECT ID FROM %1)").arg(shown));
    model.setSort(model.fieldIndex(QStringLiteral("Year")), Qt::AscendingOrder);
    if (!model.select())
        return errorOf(model.lastError());
    while (model.canFetchMore())
        model.fetchMore();
    return std::nullopt;
}

} // namespace tarvik::CashFlowRows
