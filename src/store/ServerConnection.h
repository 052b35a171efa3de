#pragma once

#include "core/Error.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QSqlDriver;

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

// Seconds a connection attempt may take, and a statement may run, unless the text says: the
// desktop program waits no longer than this for the server at any step.
inline constexpr int ConnectTimeoutSeconds = 10;
inline constexpr int StatementTimeoutSeconds = 10;
// Over TCP, a peer that falls silent (a cut network, a host gone) ends the connection after
// about this long: keepalive probes unanswered, or data sent and never acknowledged.
inline constexpr int SilentPeerSeconds = 10;

// What a step reports when the server stopped, was cut off or no longer answers.
inline const QString UnreachablePrefix = QStringLiteral("The shared data server cannot be reached: ");
Error unreachable(const QString &why);
inline bool isUnreachable(const Error &e)
{
    return e.number == ErrorNumber::ServerUnreachable;
}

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

// Whether the server connection of `driver` is lost: the server closed it, a statement found
// it broken, or opening it again failed. false for any other driver.
bool lost(const QSqlDriver *driver);
// `error` of a statement on `driver` as unreachable() when the connection is lost or the
// server said it is going away; nothing otherwise.
std::optional<Error> lostError(const QSqlError &error, const QSqlDriver *driver);

// Opens a lost connection opened by open() again, in place: every copy of `db` and every query
// made on it follow, with the same settings, password, session settings and notices. Nothing
// happens to a connection that is not lost. Refused while a transaction is open on it (its
// writes went with the old session: going on in a new one would write half of them), and for a
// while after an attempt that ran into the connect timeout (the server host gone), so that
// each step does not wait for the timeout again; recovered() tries then.
std::optional<Error> reconnect(const QSqlDatabase &db);
// The same for the connection a query's driver belongs to.
std::optional<Error> reconnect(const QSqlDriver *driver);
// Tries a lost connection again even during the wait after a timed-out attempt.
std::optional<Error> recovered(const QSqlDatabase &db);

// Counts the sessions the connection `db` has had: 1 once open() made it, one more at each
// reconnect(); 0 for a connection open() did not make. What a caller keeps in a session (a
// temporary table) is gone when the count moves.
quint64 session(const QSqlDatabase &db);

// Makes reconnect() leave `db` lost once it is: for a program that runs one command, whose
// steps after the loss fail at once, and whose next command connects anew.
void stayLost(const QSqlDatabase &db);

// Listens to the server's notices on `channel` through the driver of `db`, again after every
// reconnect().
void listen(const QSqlDatabase &db, const QString &channel);

// Marks a transaction of ours opened (and ended) on `db`, so that reconnect() leaves it alone.
void workBegun(const QSqlDatabase &db);
void workEnded(const QSqlDatabase &db);

// Whether the server of the lost connection `db` takes connections again, as a check that may
// run on another thread (it opens and closes a libpq connection of its own); it gives why not,
// or nothing when it does. Empty for a connection not opened by open().
std::function<std::optional<QString>()> probe(const QSqlDatabase &db);

// Whether `db` is a connection to a server (not a SQLite file).
bool isServer(const QSqlDatabase &db);

enum class TransactionState { None, Idle, Open, Failed };
// Where the server connection stands: outside a transaction, in one, or in one that a failed
// statement spoiled (which only a rollback leaves); None for no server connection.
TransactionState transactionState(const QSqlDatabase &db);

} // namespace ServerConnection
} // namespace tarvik
