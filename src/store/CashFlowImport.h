#pragma once

#include "core/CashFlowCsv.h"
#include "core/Error.h"

#include <QMap>
#include <QSqlDatabase>
#include <QVariant>

#include <array>
#include <optional>

namespace tarvik::CashFlowImport {

// A unit's stored figures of one year, in the order of CashFlowCsv::fields(); null where empty.
using Figures = std::array<QVariant, CashFlowCsv::FigureCount>;

// The unit's stored figures by year, for showing what an import changes.
std::optional<Error> stored(const QSqlDatabase &db, int unitId, QMap<int, Figures> &out);

// The years an import may write: those of the unit's rows, which the cash flow data window
// shows (it makes one for every year of the investment range first). Empty: last < first.
std::optional<Error> years(const QSqlDatabase &db, int unitId, int &first, int &last);

// The Row_Version of each year, as stored() read it, for write()'s check.
std::optional<Error> versions(const QSqlDatabase &db, int unitId, QMap<int, qint64> &out);

// Writes every row of `file` for the unit in one transaction: the figures of the columns the
// file has (an empty field stores an empty figure), the other columns as they were; a year
// without a row gets one. A file with problems is refused whole; any failure writes nothing.
// With `seen` (the versions read when the file was previewed), a year written, added or
// deleted by another user since refuses the whole file with ChangedByOther.
std::optional<Error> write(const QSqlDatabase &db, int unitId, const CashFlowCsv::File &file,
                           const QMap<int, qint64> *seen = nullptr);

} // namespace tarvik::CashFlowImport
