#pragma once

#include <QString>

#include <optional>

namespace tarvik {

class Calculations;

// Empties Business_Ratio and writes the current unit's row for the analysis period
// (Clear_Business_Ratio, Calculate_Value_Drivers); false after the error report.
bool refillBusinessRatio(Calculations &engine);

// The CVA index the four simulated margins imply: (OSM + WCM + NSI) / OCFD; empty when the
// OCFD margin is 0.
std::optional<double> simulationCvaIndex(double osm, double wcm, double nsi, double ocfd);

// A number as a display pattern shows it: rounded half away from zero to the pattern's
// decimals; the general form (an empty pattern) keeps it whole.
double shownNumber(double value, const QString &pattern);

// What Calculate of the value simulation shows.
struct SimulationResult
{
    double total = 0.0;             // V, in the display quantity
    double shownTotal = 0.0;        // V as the number format shows it
    std::optional<double> perShare; // empty: the unit's debt share or shares are not above 0
};

// The value simulation over the future series of the engine's last run, with c the CVA
// index (as shown, two decimals) and the future WACC in percent, w = wacc / 100:
//   V = c * NPV(w, Future_Existing_Flows) + (c - 1) * NPV(w, Future_Investments)
//       + NPV(w, Future_WC_Outlays)
//   value per share = (V as shown - d * NPV(w, Future_Existing_Flows)) * Quantity_Divisor / s
// with d the unit's Debt / 100 and s its Shares. Builds the series first; empty after the
// "no future investment data" message, when the unit has no year after the next one. An
// empty Debt or Shares, a rate of -1 or series of another run throw EngineError.
std::optional<SimulationResult> simulateValue(Calculations &engine, double cvaIndex, double waccPercent);

// V alone, over the series as they stand (the number format's recomputation, after it
// rebuilt them).
double simulationTotalValue(const Calculations &engine, double cvaIndex, double waccPercent);

} // namespace tarvik
