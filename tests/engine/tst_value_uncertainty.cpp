/*
 * Tests the simulation, sensitivity and tornado functions on one small basis and one point of
 * inputs. The engine's totals are held against independentTotal(), a second writing of the
 * formula, and its percentiles against sortedPercentile(). The Monte Carlo comparison also repeats
 * the random draws, so it holds only while engine and test take the same numbers from the
 * generator in the same order. Other tests cover repeatable seeds, draws without a value,
 * cancelling, and the layout of grids and bars.
 */
#include "engine/ValueUncertainty.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>

using namespace tarvik;

namespace {

// Three future years: existing flows, future investments, working-capital outlays; a debt
// share of 40 % and 1,000,000 shares, amounts in thousands.
SimulationBasis basis()
{
    SimulationBasis b;
    b.existing = {1000, 1500, 1200};
    b.investments = {700, 800, 400};
    // Outlays carry their own minus sign because the formula adds this series; the investments
    // above are positive and their cost comes off through the index less 1.
    b.workingCapital = {-250, -300, -100};
    // Neither this share nor the three settings below enter independentTotal(), which stops at the
    // total.
    b.debtShare = 0.4;
    b.shares = 1000000;
    b.quantityDivisor = 1000;
    b.pattern = QStringLiteral("#,##0");
    return b;
}

// In the order osm, wcm, nsi, ocfd, wacc; WACC is in percent, the others are fractions. The index
// is (0.2 - 0.02 - 0.03) / 0.1 = 1.5.
const SimulationInputs Point{0.2, -0.02, -0.03, 0.1, 8.0};

// The valuation written out again, as a check of the engine's: the index to two decimals,
// each series discounted by (1 + w) per year from the first.
std::optional<double> independentTotal(const SimulationBasis &b, const SimulationInputs &in)
{
    // No index can be formed over a zero margin, and at -100 % or below the yearly factor 1 + w is
    // zero or negative.
    if (in.ocfd == 0.0 || in.wacc <= -100.0)
        return std::nullopt;
    const double c = std::round((in.osm + in.wcm + in.nsi) / in.ocfd * 100.0) / 100.0;
    const double w = in.wacc / 100.0;
    const auto npv = [w](const std::vector<double> &x) {
        double sum = 0.0, factor = 1.0;
        for (double v : x) {
            // The factor grows before it is used, so the first entry is already discounted by one
            // full year.
            factor *= 1.0 + w;
            sum += v / factor;
        }
        return sum;
    };
    // At Point the three present values are about 3164.5, 1651.6 and -568.1, so the total is 1.5 x
    // 3164.5 + 0.5 x 1651.6 - 568.1, about 5004.5. At an index of 1 the investments add nothing;
    // below 1 they take value away.
    const double v = c * npv(b.existing) + (c - 1.0) * npv(b.investments) + npv(b.workingCapital);
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// Interpolates linearly between neighbours in a sorted copy, so the caller's order is kept. For
// 10, 20, 30, 40 and p = 0.5, h is 1.5 and the result 20 + 0.5 x 10 = 25. It needs at least one
// value and p from 0 to 1; at p = 1 there is no upper neighbour and the last value is returned.
double sortedPercentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const double h = p * double(v.size() - 1);
    const auto k = std::size_t(h);
    return k + 1 < v.size() ? v[k] + (h - double(k)) * (v[k + 1] - v[k]) : v[k];
}

} // namespace

// Stands outside the anonymous namespace and names the type in full, as the macro specialises a
// template at global scope.
Q_DECLARE_METATYPE(tarvik::SimulationInputs)

class ValueUncertaintyTest : public QObject
{
    Q_OBJECT
private slots:
    void monteCarloWithoutSpreadIsThePoint();
    void seededRunsRepeat();
    void againstAnIndependentLoop_data();
    void againstAnIndependentLoop();
    void excludedDraws();
    void cancelled();
    void sensitivityCells();
    void tornadoOrder();
};

// Every deviation 0: all N draws are the one-point value, and so is every figure.
void ValueUncertaintyTest::monteCarloWithoutSpreadIsThePoint()
{
    const SimulationBasis b = basis();
    const SimulationResult point = valueOf(b, Point);
    QVERIFY(point.ok());
    MonteCarloSetup setup;
    setup.mean = Point;
    setup.draws = 1000;
    setup.seed = 7;
    const MonteCarloResult r = monteCarlo(b, setup);
    QCOMPARE(r.draws, 1000);
    QCOMPARE(r.used, 1000);
    // Exact equality here, whereas QCOMPARE on two doubles allows a tiny relative difference,
    // which leaves room for rounding in the mean.
    QVERIFY(std::all_of(r.totals.begin(), r.totals.end(), [&](double t) { return t == point.total; }));
    QCOMPARE(*r.mean, point.total);
    QCOMPARE(*r.p10, point.total);
    QCOMPARE(*r.p50, point.total);
    QCOMPARE(*r.p90, point.total);
    QCOMPARE(*r.shareIndexBelow1, 0.0); // index 1.50
    // Equal draws have no range to divide, so they must all land in a single bin.
    QCOMPARE(r.bins.size(), 1);
    QCOMPARE(r.bins.first().count, 1000);
    QCOMPARE(r.bins.first().from, point.total);
}

void ValueUncertaintyTest::seededRunsRepeat()
{
    MonteCarloSetup setup;
    setup.mean = Point;
    setup.sd = {0.02, 0.01, 0.01, 0.01, 1.5};
    setup.draws = 5000;
    setup.seed = 20270102;
    const MonteCarloResult a = monteCarlo(basis(), setup);
    const MonteCarloResult again = monteCarlo(basis(), setup);
    // Compares the draws one by one in the order they were made, not just their distribution.
    QCOMPARE(a.totals, again.totals);
    QCOMPARE(*a.p50, *again.p50);
    setup.seed += 1;
    const MonteCarloResult other = monteCarlo(basis(), setup);
    QVERIFY(other.totals != a.totals);
}

void ValueUncertaintyTest::againstAnIndependentLoop_data()
{
    QTest::addColumn<SimulationInputs>("sd");
    QTest::addColumn<quint64>("seed");
    // clang-format off
    QTest::newRow("every input spread")      << SimulationInputs{0.03, 0.01, 0.01, 0.02, 2.0} << quint64(1);
    QTest::newRow("WACC alone")              << SimulationInputs{0, 0, 0, 0, 3.0}              << quint64(99);
    QTest::newRow("wide: draws left out")    << SimulationInputs{0.05, 0.02, 0.02, 0.08, 60.0} << quint64(12345);
    // clang-format on
}

// The same generator and formula in a loop of the test's own: the same draws left out, the
// same mean, percentiles, share below index 1 and histogram counts.
void ValueUncertaintyTest::againstAnIndependentLoop()
{
    QFETCH(SimulationInputs, sd);
    QFETCH(quint64, seed);
    const SimulationBasis b = basis();
    MonteCarloSetup setup;
    setup.mean = Point;
    setup.sd = sd;
    setup.draws = 10000;
    setup.seed = seed;
    const MonteCarloResult r = monteCarlo(b, setup);

    // One generator and one distribution serve the whole loop, since the distribution may hold
    // back a number for its next call. Each draw takes five numbers in the order below, even for
    // an input with deviation 0; skipping or swapping one would shift every later draw.
    std::mt19937_64 generator(seed);
    std::normal_distribution<double> z(0.0, 1.0);
    std::vector<double> totals;
    int below = 0;
    for (int i = 0; i < setup.draws; ++i) {
        SimulationInputs in;
        in.osm = Point.osm + sd.osm * z(generator);
        in.wcm = Point.wcm + sd.wcm * z(generator);
        in.nsi = Point.nsi + sd.nsi * z(generator);
        in.ocfd = Point.ocfd + sd.ocfd * z(generator);
        in.wacc = Point.wacc + sd.wacc * z(generator);
        // A draw without a value has already used its five numbers, so leaving it out does not
        // disturb the ones after it.
        if (const auto v = independentTotal(b, in)) {
            totals.push_back(*v);
            // Adds 1 when the rounded index is below 1: 0.996 rounds to 1.00 and is not counted.
            below += std::round((in.osm + in.wcm + in.nsi) / in.ocfd * 100.0) / 100.0 < 1.0;
        }
    }
    QCOMPARE(r.draws, setup.draws);
    QCOMPARE(r.used, int(totals.size()));
    // From a mean of 8 with deviation 60, a WACC of -100 lies 1.8 deviations down, so some 3 to 4
    // % of the draws fall out.
    if (sd.wacc > 50)
        QVERIFY(r.used < r.draws);
    QCOMPARE(r.totals, totals);
    QCOMPARE(*r.p10, sortedPercentile(totals, 0.1));
    QCOMPARE(*r.p50, sortedPercentile(totals, 0.5));
    QCOMPARE(*r.p90, sortedPercentile(totals, 0.9));
    double sum = 0;
    for (double t : totals)
        sum += t;
    // The relative tolerance admits a mean whose additions were rounded differently.
    QVERIFY(std::fabs(*r.mean - sum / double(totals.size())) <= 1e-9 * std::fabs(sum / double(totals.size())));
    // The share is of the draws used, not of all draws made.
    QCOMPARE(*r.shareIndexBelow1, double(below) / double(totals.size()));
    // The bins cover the draws from the least to the greatest, end to end.
    int counted = 0;
    for (qsizetype i = 0; i < r.bins.size(); ++i) {
        counted += r.bins[i].count;
        if (i > 0)
            QCOMPARE(r.bins[i].from, r.bins[i - 1].to);
    }
    // The greatest draw sits on the last bin's upper edge and must be counted there, or the sum
    // would be one short.
    QCOMPARE(counted, r.used);
    QCOMPARE(r.bins.first().from, *std::min_element(totals.begin(), totals.end()));
    QCOMPARE(r.bins.last().to, *std::max_element(totals.begin(), totals.end()));
}

// An OCFD margin of 0 gives no index; every draw is left out and no figure is made.
void ValueUncertaintyTest::excludedDraws()
{
    MonteCarloSetup setup;
    setup.mean = Point;
    // The deviations are left at their defaults, so the margin stays exactly 0 in all 100 draws.
    setup.mean.ocfd = 0;
    setup.draws = 100;
    const MonteCarloResult r = monteCarlo(basis(), setup);
    QCOMPARE(r.draws, 100);
    QCOMPARE(r.used, 0);
    QVERIFY(!r.mean && !r.p50 && !r.shareIndexBelow1);
    QVERIFY(r.bins.isEmpty());
}

void ValueUncertaintyTest::cancelled()
{
    MonteCarloSetup setup;
    setup.mean = Point;
    setup.sd.wacc = 1;
    setup.draws = 100000;
    int calls = 0, last = 0;
    // The callback receives the number of draws done so far and stops the run by returning false.
    const MonteCarloResult r = monteCarlo(basis(), setup, [&](int done) {
        ++calls;
        last = done;
        return done < 10000;
    });
    QVERIFY(r.cancelled);
    // The first report at 10000 or more ends the run, so this also requires reports to come often
    // enough that it arrives before 20000.
    QVERIFY(last >= 10000 && last < 20000);
    QVERIFY(r.draws < setup.draws);
    QVERIFY(!r.mean);
}

// Each cell is the point with its row's and column's inputs; the middle one is the point.
void ValueUncertaintyTest::sensitivityCells()
{
    const SimulationBasis b = basis();
    const SensitivityGrid g = sensitivity(b, Point, {SimulationInput::Wacc, 1.0, 3}, SensitivityAxis{SimulationInput::Osm, 0.01, 2});
    // An axis of n steps runs to both sides of the point: 2 x 3 + 1 rows for WACC and 2 x 2 + 1
    // columns for OSM.
    QCOMPARE(g.rowCount(), 7);
    QCOMPARE(g.columnCount(), 5);
    QCOMPARE(g.cells[3][2].result.total, valueOf(b, Point).total);
    // Rows rise from 8 - 3 x 1 = 5 to 8 + 3 x 1 = 11, and columns start at 0.2 - 2 x 0.01.
    QCOMPARE(g.cells[0][0].inputs.wacc, 5.0);
    QCOMPARE(g.cells[6][4].inputs.wacc, 11.0);
    QCOMPARE(g.cells[0][0].inputs.osm, 0.2 - 0.02);
    QCOMPARE(g.cells[0][0].inputs.wcm, Point.wcm);
    for (const auto &row : g.cells)
        for (const SensitivityCell &c : row)
            QCOMPARE(c.result.total, *independentTotal(b, c.inputs));
    // A WACC axis through -100 %: that cell has no value, the others do.
    const SensitivityGrid low = sensitivity(b, {0.2, -0.02, -0.03, 0.1, -98.0}, {SimulationInput::Wacc, 1.0, 3});
    // Without a second axis the grid has one column. Its rows run from -101 to -95, so row 1 is
    // exactly -100, which is already too low, and row 2 at -99 is the first with a value.
    QCOMPARE(low.columnCount(), 1);
    QCOMPARE(low.cells[1][0].result.status, Valuation::WaccTooLow);
    QCOMPARE(low.cells[0][0].result.status, Valuation::WaccTooLow);
    QVERIFY(low.cells[2][0].result.ok());
}

void ValueUncertaintyTest::tornadoOrder()
{
    const SimulationBasis b = basis();
    // The second step is OSM's; an empty entry, or none at all, falls back to defaultStep() for
    // that input.
    const QList<TornadoBar> bars = tornado(b, Point, {std::nullopt, 0.05});
    QCOMPARE(bars.size(), 5);
    // Bars of equal width may stand in either order.
    for (qsizetype i = 1; i < bars.size(); ++i)
        QVERIFY(bars[i - 1].width() >= bars[i].width());
    for (const TornadoBar &bar : bars) {
        const double typed = inputValue(Point, bar.input);
        QCOMPARE(bar.step, bar.input == SimulationInput::Osm ? 0.05 : defaultStep(bar.input));
        // The ends lie one step below and above the typed value: for OSM 0.15 and 0.25, which give
        // an index of 1.0 and 2.0.
        QCOMPARE(inputValue(bar.low.inputs, bar.input), typed - bar.step);
        QCOMPARE(inputValue(bar.high.inputs, bar.input), typed + bar.step);
        QCOMPARE(bar.low.result.total, *independentTotal(b, bar.low.inputs));
    }
    // OSM moved by 0.05 moves the index by 0.5: the widest bar.
    QCOMPARE(bars.first().input, SimulationInput::Osm);
}

QTEST_APPLESS_MAIN(ValueUncertaintyTest)
#include "tst_value_uncertainty.moc"
