#pragma once

#include "core/Error.h"

#include <QSqlDatabase>

#include <optional>

namespace tarvik::DemoData {

// Fills an empty data file with the demo set, laid around `currentYear` so that every
// analysis works for that year and the ten after it: three units in three currencies (one
// without shares), a fourth currency without units, CPI for every year in use, investments
// of all seven categories with outlays, and cash flow figures with one year missing for one
// unit. One transaction.
std::optional<Error> fill(QSqlDatabase &dataDb, int currentYear);

} // namespace tarvik::DemoData
