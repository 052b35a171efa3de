#pragma once

#include "core/Error.h"
#include "store/VersionedWrite.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace tarvik {

// One row of Business_Units as the windows show and write it. Shares and debt are null when
// empty.
struct BusinessUnitRow
{
    qint32 id = 0; // 0 for a unit not stored yet
    QString name;
    QVariant currencyId;
    QVariant shares;
    QVariant debt;
    QString comments;
    qint64 version = 0; // the Row_Version read; a save names it
};

namespace BusinessUnitRows {

// The units with a name, in the one name order every list of units uses (case ignored; ties
// keep the order in which the units were added).
std::optional<Error> named(const QSqlDatabase &db, QList<BusinessUnitRow> &out);
// Every unit, named or not, in the same order.
std::optional<Error> all(const QSqlDatabase &db, QList<BusinessUnitRow> &out);
// The units whose ID is `id` (when given) or whose name is exactly `name`, by ID: a lookup whose
// cost does not grow with the number of units when the ID matches.
std::optional<Error> withIdOrName(const QSqlDatabase &db, std::optional<qint32> id, const QString &name,
                                  QList<BusinessUnitRow> &out);
// The unit `id` as stored now; `found` says whether there is one.
std::optional<Error> load(const QSqlDatabase &db, qint32 id, BusinessUnitRow &out, bool &found);
// Inserts the unit when its id is 0 (the id then receives the new ID), updates it otherwise
// when it is still at unit.version (see WriteCheck); the version then is the new one.
std::optional<Error> save(const QSqlDatabase &db, BusinessUnitRow &unit, WriteCheck check = WriteCheck::Version);
// Deletes the unit read at `version`; the database removes its investments, outlays and cash
// flow rows with it.
std::optional<Error> remove(const QSqlDatabase &db, qint32 id, qint64 version, WriteCheck check = WriteCheck::Version);

} // namespace BusinessUnitRows
} // namespace tarvik
