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

// The database engine's failure as the program reports it; with the driver it happened on, a
// server connection found lost reads "The shared data server cannot be reached: ...".
Error errorOf(const QSqlError &error, const QSqlDriver *driver = nullptr);
Error errorOf(const QSqlQuery &query);

// Prepares `sql`, binds the values and runs it; the query is left before its first row.
// Values are always bound, never spliced into the text. A server connection lost since its
// last statement is opened again first (ServerConnection::reconnect), as by execute(),
// executeDirect() and scalar().
std::optional<Error> exec(QSqlQuery &query, const QString &sql, std::initializer_list<Bind> binds = {});
std::optional<Error> exec(QSqlQuery &query, const QString &sql, const QVariantList &positional);
// Binds the values to a query prepared before and runs it, as exec() does after preparing.
std::optional<Error> execPrepared(QSqlQuery &query, std::initializer_list<Bind> binds = {});
std::optional<Error> execute(const QSqlDatabase &db, const QString &sql, std::initializer_list<Bind> binds = {});
// Runs `sql` as it is, without preparing it: for statements a server does not prepare (SET,
// CREATE, GRANT). Never for a statement with values in it.
std::optional<Error> executeDirect(const QSqlDatabase &db, const QString &sql);
// Whether `db` reaches a PostgreSQL server (the shared master data) rather than a SQLite file.
bool onServer(const QSqlDatabase &db);
// Runs an INSERT prepared from `sql` and gives the ID the database assigned to the new row
// (through RETURNING on a server, whose driver knows no last insert ID).
std::optional<Error> insertReturningId(QSqlQuery &query, const QString &sql, std::initializer_list<Bind> binds,
                                       qint64 &id);
// An ORDER BY term comparing `column` as SQLite's NOCASE does: ASCII letters folded, then
// byte order.
QString noCase(const QSqlDatabase &db, const QString &column);
// An ORDER BY term comparing `column` byte by byte, as SQLite's default collation does.
QString byteOrder(const QSqlDatabase &db, const QString &column);
// The first column of the first row, or a null QVariant when there is no row.
std::optional<Error> scalar(const QSqlDatabase &db, const QString &sql, QVariant &out,
                            std::initializer_list<Bind> binds = {});

} // namespace tarvik
