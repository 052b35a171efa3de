#pragma once

#include "core/Error.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace tarvik {

class Calculations;

// Empties Business_Ratio and writes the current unit's row for the analysis period
// (Clear_Business_Ratio, Calculate_Value_Drivers); false after the error report.
bool refillBusinessRatio(Calculations &engine);

// A stored figure as a number; NULL, or a value that is no number, is a missing figure.
std::optional<double> storedFigure(const QVariant &field);

// What the value creation view and `tarvik-cli drivers` show of a Business_Ratio row: the
// created value (OCF), the demanded value (OCFD) and the cash value added, CVA = OCF - OCFD,
// in the display quantity; and the three per share, amount * Quantity / Shares (whole currency
// units shared out). A figure whose inputs are missing is missing; per share needs Shares
// above 0 and a Quantity.
struct ValueCreation
{
    std::optional<double> created, demanded, cva;
    bool perShare = false; // whether the unit's shares give per-share figures
    std::optional<double> createdPerShare, demandedPerShare, cvaPerShare;
};
ValueCreation valueCreation(const QVariant &ocf, const QVariant &ocfd, const QVariant &quantity,
                            const QVariant &shares);

// The CVA index the four simulated margins imply: (OSM + WCM + NSI) / OCFD; empty when the
// OCFD margin is 0.
std::optional<double> simulationCvaIndex(double osm, double wcm, double nsi, double ocfd);

// A number as a display pattern shows it: rounded half away from zero to the pattern's
// decimals; the general form (an empty pattern) keeps it whole.
double shownNumber(double value, const QString &pattern);

// The five inputs of the value simulation: the four margins and the future WACC in percent.
struct SimulationInputs
{
    double osm = 0.0;
    double wcm = 0.0;
    double nsi = 0.0;
    double ocfd = 0.0;
    double wacc = 0.0;
};

// The CVA index the margins give as the window shows it and values with it: to two decimals;
// empty when the OCFD margin is 0 or the index is no finite number.
std::optional<double> shownCvaIndex(double osm, double wcm, double nsi, double ocfd);

// What every valuation of one unit reads: the future series of the engine's last run over
// Y0 + 1..Last_Year, the unit's debt share and shares, and how its figures are shown.
struct SimulationBasis
{
    std::vector<double> existing;       // Future_Existing_Flows
    std::vector<double> investments;    // Future_Investments
    std::vector<double> workingCapital; // Future_WC_Outlays
    double debtShare = 0.0;             // Debt / 100
    double shares = 0.0;
    double quantityDivisor = 1.0;
    QString pattern; // Number_Format()
};

// Builds the series (Build_Simulation_Series) and reads the unit's row; empty after the "no
// future investment data" message. An empty Debt or Shares, a failed read or series of
// another run throw EngineError.
std::optional<SimulationBasis> simulationBasis(Calculations &engine);

// Why a point cannot be valued; Ok when it can.
enum class Valuation {
    Ok,
    NoIndex,   // the OCFD margin is 0: the margins give no CVA index
    WaccTooLow, // at or below -100 %: no discount factor
    NotFinite, // the value overflows
};

// Whether a future WACC in percent can discount: above -100 %.
bool discountable(double waccPercent);

// One valued point.
struct SimulationResult
{
    Valuation status = Valuation::Ok;
    double cvaIndex = 0.0;          // c, as shown (two decimals)
    double total = 0.0;             // V, in the display quantity
    double shownTotal = 0.0;        // V as the number format shows it
    std::optional<double> perShare; // empty: the unit's debt share or shares are not above 0
    bool ok() const { return status == Valuation::Ok; }
};

// The valuation, the one every figure of the simulation comes from, with c the CVA index and
// the future WACC in percent, w = wacc / 100:
//   V = c * NPV(w, Future_Existing_Flows) + (c - 1) * NPV(w, Future_Investments)
//       + NPV(w, Future_WC_Outlays)
//   value per share = (V as shown - d * NPV(w, Future_Existing_Flows)) * Quantity_Divisor / s
// with d the unit's Debt / 100 and s its Shares. Never throws: a point that cannot be valued
// has its status set and no figures.
SimulationResult valueAt(const SimulationBasis &basis, double cvaIndex, double waccPercent) noexcept;
// V alone, by the same formula (what many draws need): status and total only.
SimulationResult totalAt(const SimulationBasis &basis, double cvaIndex, double waccPercent) noexcept;
// The same from the five inputs, with the index they give as shown.
SimulationResult valueOf(const SimulationBasis &basis, const SimulationInputs &inputs) noexcept;

// The report of a point that cannot be valued, in the error report's form; empty for Ok.
std::optional<Error> valuationError(Valuation status);

// What Calculate of the value simulation shows: the basis built and the point valued. Empty
// after the "no future investment data" message; a point that cannot be valued throws its
// valuationError as EngineError, as do the basis's failures.
std::optional<SimulationResult> simulateValue(Calculations &engine, double cvaIndex, double waccPercent);

// V alone, over the series as they stand (the number format's recomputation, after it
// rebuilt them); throws as simulateValue does.
double simulationTotalValue(const Calculations &engine, double cvaIndex, double waccPercent);

} // namespace tarvik
