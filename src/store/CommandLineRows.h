#pragma once

#include "core/Error.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tarvik {

// The statements of tarvik-cli: what it prints of the master data and the result tables,
// and the benchmarking work table as the benchmarking window leaves it.
namespace CommandLineRows {

// Rows as read: the field names and each row's values as stored.
struct Table
{
    QStringList fields;
    QList<QVariantList> rows;

    // The value of `field` in row `row`; null for a field the table does not have.
    QVariant value(qsizetype row, const QString &field) const;
};

// The result tables the commands print, every field, in stored order (Cash_Flow_Results by
// year). BenchmarkRatios is Business_Ratio with each unit's name, its currency's abbreviation
// and its cash flow check, by unit ID.
enum class Result { CashFlowResults, SILedger, SIGraphs, ReportHeader, BusinessRatio, BenchmarkRatios };
std::optional<Error> read(const QSqlDatabase &db, Result which, Table &out);

// Each unit by name with its currency, shares, investments (and how many have outlays) and
// the first and last year of its cash flow rows.
std::optional<Error> unitOverview(const QSqlDatabase &db, Table &out);
// Each currency by abbreviation with its name, rate, number of units and CPI years.
std::optional<Error> currencyOverview(const QSqlDatabase &db, Table &out);

// Business_Units_Local refilled from Business_Units, exactly `units` marked, and each unit's
// cash flow check for from..to ("OK" when every year has a figure above 0). One
// transaction after the refill.
std::optional<Error> markBenchmarkUnits(const QSqlDatabase &db, const QList<int> &units, int from, int to);

} // namespace CommandLineRows

} // namespace tarvik
