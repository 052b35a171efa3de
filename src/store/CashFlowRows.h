#pragma once

#include "core/Error.h"

#include <QSqlDatabase>

#include <optional>

class QSqlTableModel;

namespace tarvik::CashFlowRows {

// Binds `model` (made on `db`) to the unit's Cash_Flow_Data rows by year and reads them all.
// The unit reaches the filter as a bound value, through a temporary table of `db`: the
// connection must be the caller's own.
std::optional<Error> bind(const QSqlDatabase &db, int unitId, QSqlTableModel &model);

} // namespace tarvik::CashFlowRows
