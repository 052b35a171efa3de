#pragma once

#include "core/Error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <utility>

namespace tarvik {

// A connection to the shared master data on a PostgreSQL server. The connection text is
// anything libpq accepts (key=value pairs or a postgresql:// URI) and is read by libpq
// itself. A password never travels in it: it comes from libpq's own means (~/.pgpass,
// PGPASSFILE, a service file, peer or Kerberos) or, in the desktop program, from the user.
namespace ServerConnection {

// The settings libpq read from a connection text, in libpq's order; only those given.
struct Settings
{
    QList<std::pair<QString, QString>> options;

    QString value(const QString &key) const;
    void set(const QString &key, const QString &value); // an empty value removes the key
    bool isEmpty() const { return options.isEmpty(); }
    // The settings as a key='value' text that libpq reads back to the same settings.
    QString text() const;
};

// Seconds a connection attempt may take, and a statement may run, unless the text says.
inline constexpr int ConnectTimeoutSeconds = 10;
inline constexpr int StatementTimeoutSeconds = 60;

// Reads `conninfo` with libpq. Refuses a text that holds a password, pointing to ~/.pgpass.
std::optional<Error> parse(const QString &conninfo, Settings &out);

// Opens a QPSQL connection of its own on the settings, with the connect and statement
// timeouts set. `password` is only the one the desktop program asked the user for.
std::optional<Error> open(const Settings &settings, QSqlDatabase &out, const QString &password = {});
std::optional<Error> open(const QString &conninfo, QSqlDatabase &out);

// Whether the server asks for a password that libpq's own means do not give; `error` then
// holds the server's refusal, or any other reason the attempt failed.
bool needsPassword(const Settings &settings, QString &error);

// Whether the server still answers on `db`.
bool answers(const QSqlDatabase &db);

// Whether `db` is a connection to a server (not a SQLite file).
bool isServer(const QSqlDatabase &db);

enum class TransactionState { None, Idle, Open, Failed };
// Where the server connection stands: outside a transaction, in one, or in one that a failed
// statement spoiled (which only a rollback leaves); None for no server connection.
TransactionState transactionState(const QSqlDatabase &db);

} // namespace ServerConnection
} // namespace tarvik
