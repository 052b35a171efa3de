#pragma once

#include "core/Error.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik::Schema {

// The master tables kept in the data file and linked into the local file.
QStringList linkedTableNames();

// The statements that make the change history table of a data file attached as `schema`.
QStringList changeHistoryStatements(const QString &schema);
// The master tables whose rows carry a Row_Version.
QStringList versionedTableNames();

// Creates the data file with its tables and the seven categories; refuses an existing file.
std::optional<Error> createDataFile(const QString &path);
// Creates the local file with the result and work tables, the one Report_Header row, the
// stored queries and the links to `dataPath`; refuses an existing file.
std::optional<Error> createLocalFile(const QString &path, const QString &dataPath);

// The local file's own copy of the master tables, for a local file linked to a server: the
// data file's tables in its main schema, where unqualified names find them. Made, and
// dropped again when the file links a data file, inside the caller's transaction.
std::optional<Error> createMasterCopy(const QSqlDatabase &local);
std::optional<Error> dropMasterCopy(const QSqlDatabase &local);

// The text of the stored ledger query.
QString qSilSql();
// The table of the value simulation's scenarios in the local file.
QString scenarioTableSql();
// Sets the year whose cash flow figures Q_SIL's margins read (the ledger's OCFD year, the one
// before the current calendar year). Every reader of Q_SIL sets it first on its connection;
// it stays in the local file, so a report printed from the ledger reads the same year.
std::optional<Error> setLedgerYear(const QSqlDatabase &db, int year);

} // namespace tarvik::Schema
