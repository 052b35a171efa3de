#pragma once

#include "core/Error.h"
#include "core/Global_Variables.h"

#include <QSqlDatabase>

#include <optional>

namespace tarvik {

// The messages of the period limits, word for word (the first begins with a blank).
inline const QString NoCpiForCurrencyMessage = QStringLiteral(" CPI data for the selected currency is missing!");
inline const QString NoCpiForInvestmentPeriodMessage = QStringLiteral("There is no CPI data for the Investment Period");

enum class PeriodLimitsResult {
    Ok,        // the limits span at least two years
    NoCpi,     // the currency has no CPI above 0
    NoOverlap, // CPI years and investment years overlap in fewer than two years
};

// Works out which years an analysis period may cover for the current unit and currency,
// from the year range of the last run: sets Investment_From_Year (Start_Year for the
// strategic investments chart, First_Year otherwise), CPI_First_Year, CPI_Last_Year,
// Period_Lower_Limit = max(first CPI year, Investment_From_Year) and Period_Upper_Limit =
// min(last CPI year, Last_Year), held within 1850..2100. The CPI years count only where the
// CPI is above 0. Without CPI the limits keep their previous values. An error for a
// database failure or a year range that is null.
std::optional<Error> Find_Period_Limits(const QSqlDatabase &db, Global_Variables &g, PeriodLimitsResult &result);

// Whether the kept period lies within the limits: Period_To not above the upper limit and
// Period_From not below the lower one (an empty Period_From counts as 0, so before the
// first choice it does not).
bool periodWithinLimits(const Global_Variables &g);

// A year value of the state as a 16-bit whole number, rounded half to even; an empty value
// is 0, a null one the invalid use of null, a text that is no number a type mismatch.
std::optional<Error> wholeYear(const Variant &value, qint16 &out);

} // namespace tarvik
