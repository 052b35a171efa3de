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

// check() for every data file the local file open on `db` links, with the tables linked to it.
std::optional<Error> checkLinks(const QSqlDatabase &db);

} // namespace tarvik::DataFileCheck
