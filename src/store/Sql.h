#pragma once

#include "Transaction.h"
#include "core/Error.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <initializer_list>
#include <optional>
#include <utility>

namespace tarvik {

// A value bound to a named placeholder of a prepared statement.
using Bind = std::pair<const char *, QVariant>;

// The database engine's failure as the program reports it.
Error errorOf(const QSqlError &error);

// Prepares `sql`, binds the values and runs it; the query is left before its first row.
// Values are always bound, never spliced into the text.
std::optional<Error> exec(QSqlQuery &query, const QString &sql, std::initializer_list<Bind> binds = {});
std::optional<Error> exec(QSqlQuery &query, const QString &sql, const QVariantList &positional);
// Binds the values to a query prepared before and runs it, as exec() does after preparing.
std::optional<Error> execPrepared(QSqlQuery &query, std::initializer_list<Bind> binds = {});
std::optional<Error> execute(const QSqlDatabase &db, const QString &sql, std::initializer_list<Bind> binds = {});
// Runs `sql` as it is, without preparing it: for statements a server does not prepare (SET,
// CREATE, GRANT). Never for a statement with values in it.
std::optional<Error> executeDirect(const QSqlDatabase &db, const QString &sql);
// The first column of the first row, or a null QVariant when there is no row.
std::optional<Error> scalar(const QSqlDatabase &db, const QString &sql, QVariant &out,
                            std::initializer_list<Bind> binds = {});

} // namespace tarvik
