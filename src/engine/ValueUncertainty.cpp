// How sure the simulated value is: the same valuation (valueOf) over a grid of inputs, each
// input moved alone, and many drawn points.

#include "ValueUncertainty.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace tarvik {

// inputNamed searches by these names, so changing one changes what it accepts.
QString inputName(SimulationInput input)
{
    switch (input) {
    case SimulationInput::Wacc:
        return QStringLiteral("wacc");
    case SimulationInput::Osm:
        return QStringLiteral("osm");
    case SimulationInput::Wcm:
        return QStringLiteral("wcm");
    case SimulationInput::Nsi:
        return QStringLiteral("nsi");
    case SimulationInput::Ocfd:
        return QStringLiteral("ocfd");
    }
    return {};
}

// The comparison is exact and case-sensitive: "wacc" is found, "WACC" is not.
std::optional<SimulationInput> inputNamed(const QString &name)
{
    for (SimulationInput input : AllSimulationInputs)
        if (inputName(input) == name)
            return input;
    return std::nullopt;
}

// A further input needs a case here as well as in inputName, inputValue and setInput.
QString inputCaption(SimulationInput input)
{
    switch (input) {
    case SimulationInput::Wacc:
        return QStringLiteral("Future WACC (%)");
    case SimulationInput::Osm:
        return QStringLiteral("Operating Surplus margin");
    case SimulationInput::Wcm:
        return QStringLiteral("Working Capital Movement margin");
    case SimulationInput::Nsi:
        return QStringLiteral("Non-strategic Investment margin");
    case SimulationInput::Ocfd:
        return QStringLiteral("OCFD Margin");
    }
    return {};
}

double inputValue(const SimulationInputs &inputs, SimulationInput input)
{
    switch (input) {
    case SimulationInput::Wacc:
        return inputs.wacc;
    case SimulationInput::Osm:
        return inputs.osm;
    case SimulationInput::Wcm:
        return inputs.wcm;
    case SimulationInput::Nsi:
        return inputs.nsi;
    case SimulationInput::Ocfd:
        return inputs.ocfd;
    }
    return 0.0;
}

// A value outside the enumerators leaves the inputs unchanged.
void setInput(SimulationInputs &inputs, SimulationInput input, double value)
{
    switch (input) {
    case SimulationInput::Wacc:
        inputs.wacc = value;
        break;
    case SimulationInput::Osm:
        inputs.osm = value;
        break;
    case SimulationInput::Wcm:
        inputs.wcm = value;
        break;
    case SimulationInput::Nsi:
        inputs.nsi = value;
        break;
    case SimulationInput::Ocfd:
        inputs.ocfd = value;
        break;
    }
}

// The WACC is in percent and the margins are fractions, so both steps amount to one percentage
// point.
double defaultStep(SimulationInput input)
{
    return input == SimulationInput::Wacc ? 1.0 : 0.01;
}

// Steps to each side of the point: 3 gives seven values, 2 gives five.
int defaultCount(SimulationInput input)
{
    return input == SimulationInput::Wacc ? 3 : 2;
}

namespace {

// The inputs are kept beside the result, so a cell that could not be valued still tells which
// point it stands for.
SensitivityCell cellAt(const SimulationBasis &basis, SimulationInputs inputs)
{
    return {inputs, valueOf(basis, inputs)};
}

} // namespace

// Lines and cells run from -count to +count. With 3 row steps and 2 column steps there are 7 lines
// of 5 cells, and step 0 of both axes is cells[3][2].
SensitivityGrid sensitivity(const SimulationBasis &basis, const SimulationInputs &point, const SensitivityAxis &rows,
                            const std::optional<SensitivityAxis> &columns)
{
    SensitivityGrid grid;
    grid.rows = rows;
    grid.columns = columns;
    // Without a column axis the inner loop runs once, for c = 0, and each line has a single cell.
    const int columnCount = columns ? columns->count : 0;
    for (int r = -rows.count; r <= rows.count; ++r) {
        QList<SensitivityCell> line;
        for (int c = -columnCount; c <= columnCount; ++c) {
            // Each cell starts again from the point, so steps do not accumulate. If both axes name
            // the same input, the column's value overwrites the row's.
            SimulationInputs inputs = point;
            setInput(inputs, rows.input, rows.valueAt(inputValue(point, rows.input), r));
            if (columns)
                setInput(inputs, columns->input, columns->valueAt(inputValue(point, columns->input), c));
            line << cellAt(basis, inputs);
        }
        grid.cells << line;
    }
    return grid;
}

// The absolute difference is taken because raising an input can lower the value. A bar with an end
// that could not be valued has width 0 and sorts behind the wider ones.
double TornadoBar::width() const
{
    if (!low.result.ok() || !high.result.ok())
        return 0.0;
    return std::fabs(high.result.total - low.result.total);
}

// steps is matched by position to AllSimulationInputs, so the two orders must agree; an empty
// entry takes the default step.
QList<TornadoBar> tornado(const SimulationBasis &basis, const SimulationInputs &point,
                          const std::array<std::optional<double>, 5> &steps)
{
    QList<TornadoBar> bars;
    for (std::size_t i = 0; i < AllSimulationInputs.size(); ++i) {
        const SimulationInput input = AllSimulationInputs[i];
        TornadoBar bar;
        bar.input = input;
        bar.step = steps[i].value_or(defaultStep(input));
        const SensitivityAxis axis{input, bar.step, 1};
        SimulationInputs low = point, high = point;
        setInput(low, input, axis.valueAt(inputValue(point, input), -1));
        setInput(high, input, axis.valueAt(inputValue(point, input), 1));
        bar.low = cellAt(basis, low);
        bar.high = cellAt(basis, high);
        bars << bar;
    }
    // The stable sort keeps bars of equal width in the order of AllSimulationInputs.
    std::stable_sort(bars.begin(), bars.end(), [](const TornadoBar &a, const TornadoBar &b) { return a.width() > b.width(); });
    return bars;
}

// Interpolates between neighbours. The values must be ascending and not empty, since size() - 1
// would wrap around. For 10, 20, 30, 40, 50 and p = 0.10 the position is 0.4 and the result 14.
double percentile(const std::vector<double> &sorted, double p)
{
    const double position = p * double(sorted.size() - 1);
    const auto below = std::size_t(std::floor(position));
    // With p = 1 or a single value there is no upper neighbour to read.
    if (below + 1 >= sorted.size())
        return sorted.back();
    const double fraction = position - double(below);
    return sorted[below] + fraction * (sorted[below + 1] - sorted[below]);
}

MonteCarloResult monteCarlo(const SimulationBasis &basis, const MonteCarloSetup &setup,
                            const std::function<bool(int done)> &progress)
{
    MonteCarloResult result;
    result.seed = setup.seed;
    result.draws = 0;
    // One seed repeats the same draws with the same standard library; the algorithm of
    // normal_distribution is left to the implementation.
    std::mt19937_64 generator(setup.seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    // Every few thousand draws: often enough for a progress bar, rarely enough to cost nothing.
    constexpr int ReportEvery = 2048;
    result.totals.reserve(std::size_t(std::max(setup.draws, 0)));
    int belowOne = 0;
    for (int i = 0; i < setup.draws; ++i) {
        // A cancelled run returns the totals so far, but used, the mean, the percentiles and the
        // bins are not filled in.
        if (progress && i > 0 && i % ReportEvery == 0 && !progress(i)) {
            result.cancelled = true;
            return result;
        }
        SimulationInputs drawn;
        // The order of these five lines decides which random number each input gets, so reordering
        // them changes the results of a given seed. An input with deviation 0 still takes its
        // number.
        drawn.osm = setup.mean.osm + setup.sd.osm * normal(generator);
        drawn.wcm = setup.mean.wcm + setup.sd.wcm * normal(generator);
        drawn.nsi = setup.mean.nsi + setup.sd.nsi * normal(generator);
        drawn.ocfd = setup.mean.ocfd + setup.sd.ocfd * normal(generator);
        drawn.wacc = setup.mean.wacc + setup.sd.wacc * normal(generator);
        // Counted before the valuation, so draws minus used is the number of points that could not
        // be valued.
        ++result.draws;
        const SimulationResult r = valueOf(basis, drawn);
        if (!r.ok())
            continue;
        result.totals.push_back(r.total);
        // The index is already rounded: 0.996 counts as 1.00 and is not below 1.
        if (r.cvaIndex < 1.0)
            ++belowOne;
    }
    // The closing report can still cancel, and then no statistics are computed although the draws
    // are complete.
    if (progress && !progress(result.draws)) {
        result.cancelled = true;
        return result;
    }
    result.used = int(result.totals.size());
    // Without a usable draw, front() below would read an empty vector and the mean would divide by
    // 0.
    if (result.used == 0)
        return result;

    // Around the first draw, so that equal draws give exactly their value as the mean.
    const double first = result.totals.front();
    double offsets = 0.0;
    for (double t : result.totals)
        offsets += t - first;
    result.mean = first + offsets / double(result.used);
    // A share of the draws valued, not of those made: 190 of 950 usable draws give 0.2 even if
    // 1000 were drawn.
    result.shareIndexBelow1 = double(belowOne) / double(result.used);

    // A copy is sorted, so result.totals stays in the order drawn.
    std::vector<double> sorted = result.totals;
    std::sort(sorted.begin(), sorted.end());
    result.p10 = percentile(sorted, 0.10);
    result.p50 = percentile(sorted, 0.50);
    result.p90 = percentile(sorted, 0.90);

    const double least = sorted.front(), greatest = sorted.back();
    // Equal totals have no spread to divide, so they share one bin.
    const int binCount = least == greatest ? 1 : std::max(setup.bins, 1);
    const double width = (greatest - least) / double(binCount);
    // The last bin ends at greatest itself, since rounding in the multiplication could miss it.
    for (int b = 0; b < binCount; ++b)
        result.bins << HistogramBin{least + double(b) * width, b + 1 == binCount ? greatest : least + double(b + 1) * width, 0};
    for (double t : sorted) {
        // Over 0 to 100 in ten bins, 30 falls in bin 3, which starts there, while 100 gives 10 and
        // is clamped into bin 9.
        int b = width > 0.0 ? int((t - least) / width) : 0;
        b = std::clamp(b, 0, binCount - 1);
        ++result.bins[b].count;
    }
    return result;
}

} // namespace tarvik
