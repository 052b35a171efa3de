#pragma once

#include "core/Error.h"

#include <QList>
#include <QSqlDatabase>
#include <QVariant>

#include <optional>

namespace tarvik {

// One line of the strategic investment ledger (Q_SIL).
struct LedgerRow
{
    QVariant categoryId, category, name, real, nom, yi, inUse, ofUse, yip, ocfd, margin, perUnit;
};

namespace LedgerRows {

// The ledger's lines for the ledger year.
std::optional<Error> rows(const QSqlDatabase &db, int ledgerYear, QList<LedgerRow> &out);
// The sums of real, OCFD, OCFDMarg and OCFDPU over one category's lines, or over all lines
// when `category` is not valid; null sums when there are no lines.
std::optional<Error> sums(const QSqlDatabase &db, const QVariant &category, QVariantList &out);

} // namespace LedgerRows
} // namespace tarvik
