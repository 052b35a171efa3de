#pragma once

#include "core/Error.h"
#include "store/VersionedWrite.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

class QSqlQueryModel;

namespace tarvik {

struct CurrencyRow
{
    qint32 id = 0; // 0 for a currency not stored yet
    QString name;
    QString abbreviation;
    QVariant rate;      // US dollars for one unit of the currency
    qint64 version = 0; // the Row_Version read; a save names it
};

namespace CurrencyRows {

enum class Order { Table, Name };

// The currencies with a name, in table order or by name (case ignored, ties by ID).
std::optional<Error> named(const QSqlDatabase &db, Order order, QList<CurrencyRow> &out);
// Fills `model` with the currencies with a name by name: columns ID, Name, Abbreviation,
// Rate_To_USD, Row_Version, every row fetched.
std::optional<Error> fillModel(const QSqlDatabase &db, QSqlQueryModel &model);
// Whether another currency than `exceptId` has the abbreviation, case ignored.
std::optional<Error> abbreviationTaken(const QSqlDatabase &db, const QString &abbreviation, qint32 exceptId,
                                       bool &taken);
// The currency `id` as stored now; `found` says whether there is one.
std::optional<Error> load(const QSqlDatabase &db, qint32 id, CurrencyRow &out, bool &found);
// Inserts the currency when its id is 0 (the id then receives the new ID), updates it
// otherwise when it is still at currency.version (see WriteCheck); the version then is the new one.
std::optional<Error> save(const QSqlDatabase &db, CurrencyRow &currency, WriteCheck check = WriteCheck::Version);

} // namespace CurrencyRows
} // namespace tarvik
