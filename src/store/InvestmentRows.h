#pragma once

#include "core/Error.h"
#include "store/VersionedWrite.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>
#include <span>

namespace tarvik {

// One Investment row; the fields hold what is stored (null where nothing is).
struct InvestmentRow
{
    int id = 0; // 0 for an investment not stored yet
    int unitId = 0;
    QVariant name, categoryId, wacc, inUseYear, inUseMonth, ofUseYear, ofUseMonth;
    qint64 version = 0; // the Row_Version read (it counts the outlays' writes too); a save names it
};

// One Sub_Investment row of an investment.
struct OutlayRow
{
    QVariant amount, year, month;
};

struct CategoryRow
{
    int id = 0;
    QString name;
};

// A line of a unit's investment summary: the investments with outlays, with their sum.
struct InvestmentSummaryRow
{
    QVariant name, category, amount, wacc, inUse, offUse, id;
};

namespace InvestmentRows {

// The categories by name.
std::optional<Error> categories(const QSqlDatabase &db, QList<CategoryRow> &out);
// The unit's investments that have outlays, of one category or of all when `category` is empty,
// ordered by category, in-use year, off-use year (latest first) and ID.
std::optional<Error> summary(const QSqlDatabase &db, int unitId, std::optional<int> category,
                             QList<InvestmentSummaryRow> &out);
// The investment `id` of the unit; `found` says whether there is one.
std::optional<Error> load(const QSqlDatabase &db, int id, int unitId, InvestmentRow &out, bool &found);
std::optional<Error> outlays(const QSqlDatabase &db, int investmentId, QList<OutlayRow> &out);
// Writes the investment (inserted when its id is 0) and replaces its outlays, in one
// transaction: all or nothing. `investment.id` and its version receive the new ones only once
// it committed. A stored investment must still be at investment.version (see WriteCheck).
std::optional<Error> save(const QSqlDatabase &db, InvestmentRow &investment, std::span<const OutlayRow> outlays,
                          WriteCheck check = WriteCheck::Version);
// Deletes the outlays marked temporary; `removed` says whether there were any.
std::optional<Error> removeTemporaryOutlays(const QSqlDatabase &db, int investmentId, bool &removed);
// Deletes the unit's investment read at `version` with its outlays, in one transaction.
std::optional<Error> remove(const QSqlDatabase &db, int id, int unitId, qint64 version,
                            WriteCheck check = WriteCheck::Version);
// The unit's investment with the lowest ID, or 0 when it has none.
std::optional<Error> first(const QSqlDatabase &db, int unitId, int &id);

} // namespace InvestmentRows
} // namespace tarvik
