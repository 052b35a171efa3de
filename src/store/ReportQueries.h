#pragma once

#include "core/Error.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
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

// What one query may take: a query that runs longer or gives more rows is stopped and refused
// (a recursive query without an end, a join that multiplies the result tables).
inline constexpr int QuerySeconds = 10;
inline constexpr int QueryRows = 100000;

// Asked now and then while a query runs; false stops it (the window's Cancel).
using KeepGoing = std::function<bool()>;

// Runs a report query on `db` (opened by open()); refused texts are not even prepared.
// A query stopped by `keepGoing` gives Cancelled as its error.
std::optional<Error> run(const QSqlDatabase &db, const QString &sql, ReportRows &out, const KeepGoing &keepGoing = {});

extern const QString Cancelled;

} // namespace ReportQueries
} // namespace tarvik
