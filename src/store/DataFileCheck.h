#pragma once

#include "core/Error.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik::DataFileCheck {

// Whether the data file at `path` can be read as the program reads it: a file that exists, is
// a database, holds each table of `tables` with every column the program reads, and no two
// rows of a keyed table share their key. The error names the file, and the table and column
// where one is at fault.
std::optional<Error> check(const QString &path, const QStringList &tables);

// The columns and keys of `tables` in the file open on `db` (schema `schema`), as check() does.
std::optional<Error> checkTables(const QSqlDatabase &db, const QString &schema, const QString &path,
                                 const QStringList &tables);

// How deep a data file is read before a command uses it.
enum class Depth {
    // Every page (quick_check) and every key by a walk over the rows: the cost grows with the file.
    Full,
    // Full for a file not known to have passed a full check (by its identity, kept in the local
    // file); for a known one only what does not grow with the data: the file's header and
    // length, the tables, columns and keys, each key proven by a unique index or walked.
    Known,
};

// check() at `depth` for every data file the local file open on `db` links, with the tables
// linked to it. `fullyChecked` gets the files that passed a full check, for recordChecked().
std::optional<Error> checkLinks(const QSqlDatabase &db, Depth depth = Depth::Full,
                                QStringList *fullyChecked = nullptr);

// Keeps in the local file open on `db` that the data files `paths` passed a full check as
// they are now (their identity and schema version), so that Depth::Known trusts them.
std::optional<Error> recordChecked(const QSqlDatabase &db, const QStringList &paths);

} // namespace tarvik::DataFileCheck
