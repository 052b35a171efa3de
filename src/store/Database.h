#pragma once

#include "core/Error.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik {

// File names of the working directory.
inline const QString LocalFileName = QStringLiteral("Tarvik_97.mdb");
inline const QString DataFileName = QStringLiteral("Tarvik_Data.mdb");

// Opening the local file and its links. A connection made here has foreign keys on, every
// linked data file attached (so unqualified names reach the linked tables) and the stored
// queries created as temporary views.
namespace Database {

// Opens the local file at `path` on a connection of its own. Never creates a missing file.
// A linked data file that is missing is not attached: the local file still opens and the
// linked tables fail when they are read.
std::optional<Error> open(const QString &path, QSqlDatabase &out);
// Opens any SQLite file without links, read-only when asked; used for checks and by init.
std::optional<Error> openPlain(const QString &path, bool readOnly, QSqlDatabase &out);
// Closes the connection and forgets it; `db` is left invalid. Every connection of the program
// is closed here: it first drops the statements kept for it (StatementCache).
void close(QSqlDatabase &db);

// The data file a connect text (";DATABASE=path") names, resolved against the local file's
// folder when it is relative.
QString connectPath(const QString &connect, const QString &localPath);
// The connect text of `dataPath` for the local file at `localPath`: a data file in the local
// file's own folder is named alone, so that a copied folder links its own copy; any other is
// named by its full path.
QString connectText(const QString &dataPath, const QString &localPath);

// The path of the file open on `db` (made by open() or openPlain()).
QString localPathOf(const QSqlDatabase &db);

// The linked tables listed in the local file.
std::optional<Error> linkedTables(const QSqlDatabase &db, QStringList &names);

// Whether `dataPath` is a SQLite file holding every table of `names`; the error says which
// is missing.
std::optional<Error> checkDataFile(const QString &dataPath, const QStringList &names);

// Points every linked table at `dataPath` in one transaction (all or none change), then
// attaches the new file to `db` and re-creates the stored queries.
std::optional<Error> relink(QSqlDatabase &db, const QString &dataPath);

// Re-attaches the linked files and re-creates the temporary views on `db`.
std::optional<Error> applyLinks(QSqlDatabase &db);

} // namespace Database
} // namespace tarvik
