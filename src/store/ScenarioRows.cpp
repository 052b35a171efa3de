/*
 * Reads, saves, renames and deletes the simulation scenarios kept in the `Simulation_Scenarios`
 * table of the connection's main database. Reading and saving share one column list, whose order
 * ties the SQL to the two arrays of a `ScenarioRow`. Names are trimmed before they are written,
 * and within a unit a name identifies one scenario: saving under it overwrites, renaming to
 * another's is refused. Failures come back as values.
 */
#include "ScenarioRows.h"

#include "Sql.h"

#include <QSqlQuery>

#include <cmath>

namespace tarvik::ScenarioRows {

namespace {

// The order is a contract: five inputs, then their deviations in the same sequence. `ofUnit()`
// reads them by position and `save()` lists its VALUES to match, so a change here must be made in
// both.
const char *const Columns = "OSM, WCM, NSI, OCFD, WACC, SD_OSM, SD_WCM, SD_NSI, SD_OCFD, SD_WACC";

std::optional<double> storedNumber(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    const int type = v.typeId();
    if (type != QMetaType::Double && type != QMetaType::LongLong && type != QMetaType::Int)
        return std::nullopt;
    const double d = v.toDouble();
    return std::isfinite(d) ? std::optional(d) : std::nullopt;
}

} // namespace

std::optional<Error> ofUnit(const QSqlDatabase &db, int unitId, QList<ScenarioRow> &rows)
{
    QSqlQuery q(db);
    if (auto e = exec(q,
                      QStringLiteral("SELECT ID, Name, %1 FROM main.Simulation_Scenarios WHERE BU_ID = :unit ORDER BY Name, ID")
                          .arg(QLatin1String(Columns)),
                      {{":unit", unitId}}))
        return e;
    QList<ScenarioRow> read;
    while (q.next()) {
        ScenarioRow r;
        r.id = q.value(0).toLongLong();
        r.unitId = unitId;
        r.name = q.value(1).toString();
        // Columns 0 and 1 are ID and Name, so the numbers start at 2. For example, i = 7 reads
        // column 9, SD_NSI, into `deviations[2]`.
        for (int i = 0; i < 10; ++i) {
            const std::optional<double> v = storedNumber(q.value(2 + i));
            if (!v)
                return Error{ErrorNumber::TypeMismatch,
                             QStringLiteral("The scenario '%1' holds a value that is not a number").arg(r.name)};
            (i < 5 ? r.inputs[std::size_t(i)] : r.deviations[std::size_t(i - 5)]) = *v;
        }
        read << r;
    }
    // Assigned only here, so a refused value leaves the caller's list as it was.
    rows = read;
    return std::nullopt;
}

// The incoming `row.id` plays no part in choosing the row; unit and trimmed name do.
std::optional<Error> save(const QSqlDatabase &db, ScenarioRow &row)
{
    const QString name = row.name.trimmed();
    if (name.isEmpty())
        return Error{ErrorNumber::InvalidArgument, QStringLiteral("A scenario needs a name")};
    QSqlQuery q(db);
    // One statement: the row is there whole or not at all.
    if (auto e = exec(q,
                      QStringLiteral("INSERT INTO main.Simulation_Scenarios (BU_ID, Name, %1) "
                                     "VALUES (:unit, :name, :osm, :wcm, :nsi, :ocfd, :wacc, :sosm, :swcm, :snsi, :socfd, :swacc) "
                                     "ON CONFLICT (BU_ID, Name) DO UPDATE SET OSM = excluded.OSM, WCM = excluded.WCM, "
                                     "NSI = excluded.NSI, OCFD = excluded.OCFD, WACC = excluded.WACC, SD_OSM = excluded.SD_OSM, "
                                     "SD_WCM = excluded.SD_WCM, SD_NSI = excluded.SD_NSI, SD_OCFD = excluded.SD_OCFD, "
                                     "SD_WACC = excluded.SD_WACC RETURNING ID")
                          .arg(QLatin1String(Columns)),
                      {{":unit", row.unitId},
                       {":name", name},
                       {":osm", row.inputs[0]},
                       {":wcm", row.inputs[1]},
                       {":nsi", row.inputs[2]},
                       {":ocfd", row.inputs[3]},
                       {":wacc", row.inputs[4]},
                       {":sosm", row.deviations[0]},
                       {":swcm", row.deviations[1]},
                       {":snsi", row.deviations[2]},
                       {":socfd", row.deviations[3]},
                       {":swacc", row.deviations[4]}}))
        return e;
    // An overwritten scenario keeps its ID, and RETURNING gives it for an insert and an update
    // alike.
    if (q.next())
        row.id = q.value(0).toLongLong();
    row.name = name;
    return std::nullopt;
}

std::optional<Error> rename(const QSqlDatabase &db, qint64 id, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return Error{ErrorNumber::InvalidArgument, QStringLiteral("A scenario needs a name")};
    // Counts other scenarios of the same unit with this name. The row itself is left out by `o.ID
    // <> s.ID`, so renaming to its present name passes.
    QVariant taken;
    if (auto e = scalar(db,
                        QStringLiteral("SELECT count(*) FROM main.Simulation_Scenarios s JOIN main.Simulation_Scenarios o "
                                       "ON o.BU_ID = s.BU_ID AND o.ID <> s.ID WHERE s.ID = :id AND o.Name = :name"),
                        taken, {{":id", id}, {":name", trimmed}}))
        return e;
    if (taken.toInt() > 0)
        return Error{ErrorNumber::InvalidArgument,
                     QStringLiteral("There is a scenario '%1' already; choose another name").arg(trimmed)};
    return execute(db, QStringLiteral("UPDATE main.Simulation_Scenarios SET Name = :name WHERE ID = :id"),
                   {{":name", trimmed}, {":id", id}});
}

std::optional<Error> remove(const QSqlDatabase &db, qint64 id)
{
    return execute(db, QStringLiteral("DELETE FROM main.Simulation_Scenarios WHERE ID = :id"), {{":id", id}});
}

} // namespace tarvik::ScenarioRows
