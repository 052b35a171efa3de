#pragma once

#include "core/Error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik {

// One changed field of a master row, as Change_History keeps it.
struct ChangeLine
{
    QString at, user, table, key, action, field, before, after;
};

// What Data > History shows: the changes filed under one unit (its own row, investments,
// outlays and figures) or under its currency (the currency's row and CPI series).
namespace ChangeHistory {

// Newest first; an empty `table` or `user` takes every one.
std::optional<Error> lines(const QSqlDatabase &db, int unitId, int currencyId, const QString &table,
                           const QString &user, QList<ChangeLine> &out);
// The tables and the users of those changes, for the filters, in name order.
std::optional<Error> choices(const QSqlDatabase &db, int unitId, int currencyId, QStringList &tables,
                             QStringList &users);

} // namespace ChangeHistory
} // namespace tarvik
