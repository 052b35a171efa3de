#pragma once

#include "core/Error.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tarvik {

// The rows of one report query: its column names (known even when no row came back) and
// each row's values in column order.
struct ReportRows
{
    QStringList columns;
    QList<QVariantList> rows;
};

// The read side of the report templates. A template's queries are the only SQL the program
// does not write itself, so they run where they cannot change anything: on a connection
// opened read-only (links attached read-only, stored queries as temporary views), and
// only when the statement is a single SELECT that SQLite itself calls read-only.
namespace ReportQueries {

// Opens the local file at `localPath` read-only with its links; never creates a file.
std::optional<Error> open(const QString &localPath, QSqlDatabase &out);

// Why `sql` may not run as a report query, or nothing when it is one SELECT.
std::optional<QString> refusal(const QString &sql);

// Runs a report query on `db` (opened by open()); refused texts are not even prepared.
std::optional<Error> run(const QSqlDatabase &db, const QString &sql, ReportRows &out);

} // namespace ReportQueries
} // namespace tarvik
