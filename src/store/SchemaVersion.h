#pragma once

#include "core/Error.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace tarvik::SchemaVersion {

// The schema this program writes, kept in each file's PRAGMA user_version. Files made before
// versions were kept read 0.
inline constexpr int Current = 5;

// Brings the local file (the connection's main schema) up to Current in one transaction, or
// refuses a file of a newer program; nothing changes when it fails.
std::optional<Error> upgradeLocal(QSqlDatabase &db);
// The same for a data file attached as `schema` (or the main schema of a plain connection).
std::optional<Error> upgradeData(QSqlDatabase &db, const QString &schema, const QString &path);

} // namespace tarvik::SchemaVersion
