#pragma once

#include "core/Error.h"
#include "store/VersionedWrite.h"

#include <QList>
#include <QSqlDatabase>

#include <optional>
#include <span>

namespace tarvik {

struct CpiYear
{
    int year = 0;
    double cpi = 0.0;
    bool locked = false;
    qint64 version = 0; // the Row_Version read; 0 for a year not stored
};

// A currency's CPI series. A locked year is never changed or deleted here.
namespace CpiRows {

// The currency's years in order. A currency's rows are those whose Currency_id has the
// currency's ID as its integer part.
std::optional<Error> series(const QSqlDatabase &db, int currencyId, QList<CpiYear> &out);
// Whether a year between `from` and `to` (both included) is locked.
std::optional<Error> anyLocked(const QSqlDatabase &db, int currencyId, int from, int to, bool &locked);
// The series the caller read (`seen`) is checked over the years a write touches: a year
// written, added or deleted by another user since gives ChangedByOther and nothing is
// written (unless `check` is Overwrite).
//
// Writes each year's CPI, adding the years not stored yet, in one transaction. When a year of
// the range is locked nothing is written and `locked` is set.
std::optional<Error> save(const QSqlDatabase &db, int currencyId, std::span<const CpiYear> years, bool &locked,
                          std::span<const CpiYear> seen = {}, WriteCheck check = WriteCheck::Version);
// Deletes the years between `from` and `to`; when one of them is locked nothing is deleted and
// `locked` is set.
std::optional<Error> remove(const QSqlDatabase &db, int currencyId, int from, int to, bool &locked,
                            std::span<const CpiYear> seen = {}, WriteCheck check = WriteCheck::Version);
// Deletes every year of the currency, on the same terms.
std::optional<Error> removeAll(const QSqlDatabase &db, int currencyId, bool &locked, std::span<const CpiYear> seen = {},
                               WriteCheck check = WriteCheck::Version);

} // namespace CpiRows
} // namespace tarvik
