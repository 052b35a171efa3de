#pragma once

#include "core/Error.h"

#include <QSqlDatabase>

#include <array>
#include <optional>
#include <vector>

namespace tarvik {

// One year of the cross-tab of SI_Graphs: the summed OCFD of each investment category 1..7
// ("R & D" .. "WCM"); a category without rows in that year has no sum.
struct CategoryYear
{
    int year = 0;
    std::array<std::optional<double>, 7> sums;
};

// The years from..to that SI_Graphs holds, in ascending order, each with its category sums.
std::optional<Error> categorizedOcfd(const QSqlDatabase &db, int from, int to, std::vector<CategoryYear> &years);

} // namespace tarvik
