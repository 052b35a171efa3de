#pragma once

#include "core/Error.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik {

// The master tables on a PostgreSQL server: the same tables and fields as a data file, with
// the schema version kept in the table Tarvik_Schema.
namespace ServerSchema {

// The group roles of the shared data: readers see everything, editors also change it.
inline const QString ReaderRole = QStringLiteral("tarvik_reader");
inline const QString EditorRole = QStringLiteral("tarvik_editor");

enum class Kind {
    Empty,  // no table of its own in the public schema: ready for ours
    Tarvik, // holds our tables
    Other,  // holds tables of something else
};
std::optional<Error> kindOf(const QSqlDatabase &db, Kind &kind);

// Creates the tables, the seven categories and the version in one transaction.
std::optional<Error> create(const QSqlDatabase &db);

// Brings a database of ours up to the current schema in one transaction, or refuses one
// written by a newer program (or not ours at all); nothing changes when it fails.
std::optional<Error> upgrade(const QSqlDatabase &db);

// The statements a database owner runs to make the two roles and their grants.
QStringList roleStatements();
// Makes the roles (where they do not exist yet) and grants them the tables, in one
// transaction. False in `done` when this login may not: nothing is changed then.
std::optional<Error> grantRoles(const QSqlDatabase &db, bool &done);

// Whether this login owns the master tables (and so may grant them).
std::optional<Error> ownsTables(const QSqlDatabase &db, bool &owns);

// Whether this login may change the master data (an editor or the owner).
std::optional<Error> mayChange(const QSqlDatabase &db, bool &may);

} // namespace ServerSchema
} // namespace tarvik
