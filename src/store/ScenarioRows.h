#pragma once

#include "core/Error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <optional>

namespace tarvik {

// A saved set of the value simulation's inputs of one unit, in the local file: the four
// margins, the future WACC in percent and a standard deviation for each, in that order
// (OSM, WCM, NSI, OCFD, WACC).
struct ScenarioRow
{
    qint64 id = 0;
    int unitId = 0;
    QString name;
    std::array<double, 5> inputs{};
    std::array<double, 5> deviations{};
};

namespace ScenarioRows {

// The unit's scenarios by name. A stored value that is not a number is refused with the
// scenario named, never read as 0.
std::optional<Error> ofUnit(const QSqlDatabase &db, int unitId, QList<ScenarioRow> &rows);
// Saves `row` under its name: a new row, or over the unit's scenario of that name; `row.id`
// is set. All in one statement.
std::optional<Error> save(const QSqlDatabase &db, ScenarioRow &row);
// Renames one; a name another scenario of the unit has is refused and changes nothing.
std::optional<Error> rename(const QSqlDatabase &db, qint64 id, const QString &name);
std::optional<Error> remove(const QSqlDatabase &db, qint64 id);

} // namespace ScenarioRows

} // namespace tarvik
