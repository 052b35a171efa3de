#pragma once

#include "core/Error.h"
#include "store/VersionedWrite.h"

#include <QMap>
#include <QSqlDatabase>

#include <optional>

class QSqlTableModel;

namespace tarvik::CashFlowRows {

// Binds `model` (made on `db`) to the unit's Cash_Flow_Data rows by year and reads them all.
// The unit reaches the filter as a bound value, through a temporary table of `db`: the
// connection must be the caller's own.
std::optional<Error> bind(const QSqlDatabase &db, int unitId, QSqlTableModel &model);
// Before `model` selects again: a server session opened anew since bind() (the server went
// away meanwhile) lost the temporary table, which is made again.
std::optional<Error> keepBound(const QSqlDatabase &db, int unitId, QSqlTableModel &model);

// The Row_Version of each of the unit's years. With `forWrite`, inside a transaction, the
// rows stay the caller's until it ends: a second writer on a server waits for them and then
// reads what the first wrote (on a data file the write lock does that).
std::optional<Error> versions(const QSqlDatabase &db, int unitId, QMap<int, qint64> &out, bool forWrite = false);
// Writes the figures of one year (field names of Cash_Flow_Data) when the row is still at
// `version` (see WriteCheck); `version` then is the new one.
std::optional<Error> saveYear(const QSqlDatabase &db, int unitId, int year, const VersionedWrite::Fields &figures,
                              qint64 &version, WriteCheck check = WriteCheck::Version);

} // namespace tarvik::CashFlowRows
