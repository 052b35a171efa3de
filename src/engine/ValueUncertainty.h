#pragma once

#include "ValueAnalysis.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace tarvik {

// The inputs of the value simulation by name, in the order the command line lists them.
enum class SimulationInput { Wacc, Osm, Wcm, Nsi, Ocfd };
inline constexpr std::array<SimulationInput, 5> AllSimulationInputs{
    SimulationInput::Wacc, SimulationInput::Osm, SimulationInput::Wcm, SimulationInput::Nsi, SimulationInput::Ocfd};

// "wacc", "osm", "wcm", "nsi", "ocfd"; a name that is none of them gives no input.
QString inputName(SimulationInput input);
std::optional<SimulationInput> inputNamed(const QString &name);
// The caption of the window's box ("Future WACC (%)", "Operating Surplus margin", ...).
QString inputCaption(SimulationInput input);
double inputValue(const SimulationInputs &inputs, SimulationInput input);
void setInput(SimulationInputs &inputs, SimulationInput input, double value);

// The step an input moves by when none is given: 0.01 for a margin, 1 point for the WACC; and
// how many steps each way a sensitivity axis takes by default: 3 for the WACC, 2 for a margin.
double defaultStep(SimulationInput input);
int defaultCount(SimulationInput input);

// One axis of the sensitivity table: the typed value of `input` moved by k * step for
// k = -count..count.
struct SensitivityAxis
{
    SimulationInput input = SimulationInput::Wacc;
    double step = 1.0;
    int count = 3;
    double valueAt(double typed, int k) const { return typed + double(k) * step; }
};

// The total value (and value per share) over one or two inputs around the typed point; every
// cell is valueOf() of the point with those inputs. Rows are the first axis, columns the
// second (one column when there is none). The typed point is row rows.count, column
// columns.count.
struct SensitivityCell
{
    SimulationInputs inputs;
    SimulationResult result;
};
struct SensitivityGrid
{
    SensitivityAxis rows;
    std::optional<SensitivityAxis> columns;
    QList<QList<SensitivityCell>> cells; // [row][column]
    int rowCount() const { return int(cells.size()); }
    int columnCount() const { return cells.isEmpty() ? 0 : int(cells.first().size()); }
};
SensitivityGrid sensitivity(const SimulationBasis &basis, const SimulationInputs &point, const SensitivityAxis &rows,
                            const std::optional<SensitivityAxis> &columns = std::nullopt);

// One bar of the tornado chart: the input moved down and up by its step.
struct TornadoBar
{
    SimulationInput input = SimulationInput::Wacc;
    double step = 0.0;
    SensitivityCell low;
    SensitivityCell high;
    // |high - low| of the total value; 0 when either end cannot be valued.
    double width() const;
};
// Every input with its step (defaultStep where none is given), widest bar first; inputs of
// equal width keep the command line's order.
QList<TornadoBar> tornado(const SimulationBasis &basis, const SimulationInputs &point,
                          const std::array<std::optional<double>, 5> &steps = {});

// A Monte Carlo run: each input drawn from a normal distribution around the typed value with
// its standard deviation (0 keeps it fixed), `draws` draws from std::mt19937_64 seeded with
// `seed`. Each draw takes five standard normal numbers, in the order OSM, WCM, NSI, OCFD,
// WACC, whatever the deviations are, and values the drawn point with valueOf().
struct MonteCarloSetup
{
    SimulationInputs mean;
    SimulationInputs sd;
    int draws = 10000;
    std::uint64_t seed = 0;
    int bins = 30;
};
struct HistogramBin
{
    double from = 0.0;
    double to = 0.0;
    int count = 0;
};
struct MonteCarloResult
{
    int draws = 0;   // made
    int used = 0;    // valued; the others drew an OCFD margin of 0, a WACC at or below -100 %
                     // or a value beyond a number and are left out
    std::uint64_t seed = 0;
    std::vector<double> totals; // the used draws' total values, in the order drawn
    // Over the used draws; empty when none was used.
    std::optional<double> mean, p10, p50, p90, shareIndexBelow1;
    QList<HistogramBin> bins; // equal widths from the least to the greatest total
    bool cancelled = false;   // stopped by the progress callback; the figures are not made
};
// `progress`, when given, is called with the draws made so far every few thousand draws and
// at the end; returning false stops the run. Runs on any thread: it reads only its arguments.
MonteCarloResult monteCarlo(const SimulationBasis &basis, const MonteCarloSetup &setup,
                            const std::function<bool(int done)> &progress = {});

// The p-quantile (0..1) of sorted values by linear interpolation between the order
// statistics at p * (n - 1), as a spreadsheet's PERCENTILE.INC; the values must not be empty.
double percentile(const std::vector<double> &sorted, double p);

} // namespace tarvik
