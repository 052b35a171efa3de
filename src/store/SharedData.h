#pragma once

#include "ServerConnection.h"
#include "core/Error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tarvik {

// The master data on a server, as a local file links and reads them. ATTACH cannot reach a
// server, so the local file keeps its own copy of the master tables (same names, same
// fields) for what reads them through it: the runs, the ledger query, the reports and the
// CLI's result tables. Each run refreshes that copy from one consistent snapshot of the
// server; everything that edits the master data works on the server itself.
namespace SharedData {

// The connect text of a server link in Linked_Tables: this prefix, then the libpq settings.
inline const QString ServerPrefix = QStringLiteral("POSTGRESQL;");
bool isServerConnect(const QString &connect);

// The master tables in the order they are copied (a table after those it refers to).
QStringList tableNames();
// A master table's fields as the data file names them (a server reports them in lower
// case); Row_Version aside. Empty for another table.
QStringList fieldNames(const QString &table);

// The server settings the local file open on `local` links to; empty when it links data files.
std::optional<Error> serverLink(const QSqlDatabase &local, ServerConnection::Settings &settings);

// Points every linked table of the local file at the server and gives the local file its
// copy of the master tables, in one transaction.
std::optional<Error> linkServer(QSqlDatabase &local, const ServerConnection::Settings &settings);

// Opens the server of a local file linked to one (a schema of an older program is brought
// up to date) and tells whether this login may change the master data.
std::optional<Error> openServer(const ServerConnection::Settings &settings, QSqlDatabase &server, bool &mayChange,
                                const QString &password = {});

// Copies every master table from `source` into `target`, IDs kept, in one transaction on the
// target. Refused when the target holds master rows (its seven categories aside).
// `counts` receives each table's row count. The target's history gets one line for each unit
// and each currency copied, naming `from` (the source as the user gave it).
std::optional<Error> copy(const QSqlDatabase &source, const QSqlDatabase &target,
                          QList<std::pair<QString, int>> &counts, const QString &from);
// Whether `db` holds any master row besides the categories.
std::optional<Error> holdsData(const QSqlDatabase &db, bool &holds);

// Before a run of `units`: adds their missing cash flow years on the server, in a short
// transaction of its own (nothing when `mayChange` is false: a reader's run uses them as
// empty without writing them), then reads the units' master rows (and all units, currencies,
// CPI and categories) in one REPEATABLE READ READ ONLY transaction and replaces the local
// copy with them on `local`, inside whatever transaction is open there.
//
// Why this order loses nothing: the years added first are rows a run would add anyway (the
// figures of those years stay empty), and adding them again adds nothing; if the local write
// fails afterwards, the server holds only those empty years, and the next run finds them.
// If the server fails, nothing was written locally yet.
std::optional<Error> refreshForRun(const QSqlDatabase &local, const QSqlDatabase &server, const QList<int> &units,
                                   bool mayChange);

// The text shown for a server link (no password is ever part of it).
QString describe(const ServerConnection::Settings &settings);

} // namespace SharedData
} // namespace tarvik
