#pragma once

#include "core/Error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

class QSqlQueryModel;

namespace tarvik {

// The statements of the benchmarking window and its value boxes, over the work table
// Business_Units_Local (in the local file) and the master data.

// One row of the benchmarking unit list.
struct BenchmarkUnitRow
{
    int id = 0;
    QString name;
    QString currency; // the abbreviation of the unit's currency
    QVariant inUse;   // the smallest In_Use_Year of its investments
    QVariant offUse;  // the largest Of_Use_Year
    QString cashFlowCheck;
    bool selected = false;
};

// The units of Business_Units_Local that have at least one investment and a currency that
// exists, in ascending ID.
std::optional<Error> benchmarkUnitList(const QSqlDatabase &db, QList<BenchmarkUnitRow> &rows);

// The smallest and largest Year of Cash_Flow_Data over all units; both null without rows.
std::optional<Error> cashFlowYearRange(const QSqlDatabase &db, QVariant &first, QVariant &last);

struct CurrencyChoice
{
    int id = 0;
    QString name;
    QString abbreviation;
};

// The currencies that have a name, ordered by name: the comparison currencies offered.
std::optional<Error> namedCurrencies(const QSqlDatabase &db, QList<CurrencyChoice> &rows);

// Sets CashFlowCheck of every row of Business_Units_Local: "OK" when the unit has a
// Cash_Flow_Data row with at least one figure above 0 for every year from..to, else
// "Data Missing". One transaction.
std::optional<Error> checkCashFlowCompleteness(const QSqlDatabase &db, int from, int to);

// What a change of a unit's mark does.
enum class MarkChange { Toggle, Select, Unselect };
// Changes the Selected mark of the unit in Business_Units_Local; `found` tells whether the
// unit is there (nothing is written when it is not).
std::optional<Error> changeUnitMark(const QSqlDatabase &db, int unitId, MarkChange change, bool &found);

// Points the model at the unit's yearly figures: Year, Sales, Costs, Working Capital and
// Non-strategic Investments, by year.
std::optional<Error> showCashFlowRows(QSqlQueryModel &model, const QSqlDatabase &db, int unitId);

// A row of the value boxes: a unit of Business_Ratio with its name, in ascending unit ID.
struct ValueBoxRow
{
    QString name;
    double ocfd = 0.0;
    double ocf = 0.0;
    // OCF / OCFD, 0 when OCFD is 0.
    double index() const { return ocfd == 0.0 ? 0.0 : ocf / ocfd; }
};

std::optional<Error> valueBoxRows(const QSqlDatabase &db, QList<ValueBoxRow> &rows);

} // namespace tarvik
