#pragma once

#include "core/Error.h"
#include "core/Global_Variables.h"
#include "core/Messages.h"

#include <QSqlDatabase>

#include <optional>

namespace tarvik {

// Sets Currency_Abbreviation from Current_Currency_ID; a currency that does not exist is
// reported and the old abbreviation stays.
void Load_Currency_Abbreviation(const QSqlDatabase &db, Global_Variables &g, Messages &messages);

// The unit last chosen in the working folder, kept in the local file; 0 when none was.
std::optional<Error> lastUnit(const QSqlDatabase &db, int &unitId);
std::optional<Error> saveLastUnit(const QSqlDatabase &db, int unitId);

// Whether the unit has at least one investment with an outlay.
std::optional<Error> unitHasOutlays(const QSqlDatabase &db, int unitId, bool &hasOutlays);

} // namespace tarvik

namespace tarvik {
// Empties Business_Units_Local and copies every unit into it with CashFlowCheck "Not Checked".
std::optional<Error> refillBusinessUnitsLocal(const QSqlDatabase &db);
// The same with the units read from `master`, the server of shared master data.
std::optional<Error> refillBusinessUnitsLocal(const QSqlDatabase &local, const QSqlDatabase &master);
} // namespace tarvik

namespace tarvik {
// Opens the local file at `localPath` on a connection of its own and reads a linked table, so
// that a missing or unreadable data file shows; the connection is closed again.
std::optional<Error> probeLinkedTables(const QString &localPath);
// The data files the local file's links name, resolved against its folder, each once.
std::optional<Error> linkedDataFiles(const QSqlDatabase &db, QStringList &paths);
} // namespace tarvik
