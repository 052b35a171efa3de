#pragma once

#include "core/Error.h"

#include <QSqlDatabase>
#include <QVariant>

#include <optional>

namespace tarvik {

// The fields of a Business_Ratio row that the value views show, as stored (a field may be
// null).
struct BusinessRatioRow
{
    QVariant Sales, OSM, WCM, NSIM, OCFDM, CVAI, OCF, OCFD, Quantity, Shares;
};

// The first row of Business_Ratio; `row` is left empty when the table has none.
std::optional<Error> readBusinessRatio(const QSqlDatabase &db, std::optional<BusinessRatioRow> &row);

// The unit's Debt (its debt share in percent) and Shares as stored; "No current record." when
// the unit does not exist.
struct DebtAndShares
{
    QVariant debt, shares;
};
std::optional<Error> readDebtAndShares(const QSqlDatabase &db, int unitId, DebtAndShares &out);

} // namespace tarvik
