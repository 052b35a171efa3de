#pragma once

#include "core/Error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

namespace tarvik {

// How a save treats a row that another user wrote since it was read: Version refuses it
// (ChangedByOther), Overwrite writes over it. A row deleted meanwhile is refused either way.
enum class WriteCheck { Version, Overwrite };

// The writes of master rows that keep Row_Version and the change history, for the store's
// units of the master tables. Table and field names come from those units, never from input.
namespace VersionedWrite {

using Fields = QList<std::pair<QString, QVariant>>;

// One master row: its table, the key fields with their values, and what the history files
// it under (the unit, or the currency of a currency's or CPI row).
struct Row
{
    QString table;
    Fields key;
    QVariant unitId;
    QVariant currencyId;
    // A unit's or a currency's own row: filed under its own key (known only once added).
    enum class Owner { Given, OwnUnit, OwnCurrency } owner = Owner::Given;
    // The key as the history shows it, where the stored key means little to a reader.
    QString keyShown = {};
};

// The stored version of the row; 0 when there is no such row.
std::optional<Error> version(const QSqlDatabase &db, const Row &row, qint64 &out);

// Writes `values` into the row when its version is `expected` (or, with Overwrite, whatever it
// is), raising the version by one; `written` then holds the new one. The fields whose value
// changes go into the history. One savepoint: all or nothing.
std::optional<Error> update(const QSqlDatabase &db, const Row &row, const Fields &values, qint64 expected,
                            WriteCheck check, qint64 &written);
// Adds the row (its key fields with the values, unless the database assigns the key: then
// `newId` receives it and the key names the field only) at version 1, into the history too.
std::optional<Error> insert(const QSqlDatabase &db, const Row &row, const Fields &values, QVariant *newId = nullptr);
// Adds the row as insert() does unless a row of its key is there (on a server: committed by
// another user while this one waited for it); then nothing is written and `added` is false.
std::optional<Error> insertUnlessPresent(const QSqlDatabase &db, const Row &row, const Fields &values, bool &added);
// Deletes the row when its version is `expected` (any with Overwrite); DeletedByOther when it
// is gone already. Its last values go into the history.
std::optional<Error> remove(const QSqlDatabase &db, const Row &row, qint64 expected, WriteCheck check);

// Files a change that is not one row's fields (an investment's outlays) in the history.
std::optional<Error> recordChange(const QSqlDatabase &db, const Row &row, const QString &action, const QString &field,
                                  const QVariant &before, const QVariant &after);

// Files a row written by other means than the writes above (an undo putting rows back) as
// they file theirs: `before` empty, the row was added; `after` empty, it was deleted; both,
// the fields whose value changed. Neither the key (the history's Row_Key), the fields
// `keyShown` names, nor Row_Version become lines.
std::optional<Error> recordRow(const QSqlDatabase &db, const Row &row, const Fields &before, const Fields &after);

// Files a year the program added to a unit's cash flow data by itself (its figures empty,
// for a run or the cash flow window): one line, the year as its new value.
std::optional<Error> recordAddedYear(const QSqlDatabase &db, int unitId, const QVariant &year);

// Who the history names: the server's user, or the system's login name on a data file.
QString userName(const QSqlDatabase &db);

} // namespace VersionedWrite
} // namespace tarvik
