// The Monte Carlo run of the value simulation: 10,000 draws over a unit of 60 future years,
// against the floor of the same draws from the same generator valued by the bare formula
// (three discount sums, no index rounding, no checks). Prints draws per second of both and
// whether 10,000 draws take at most 50 ms.

#include "../FloorReporter.h"
#include "engine/ValueUncertainty.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

using namespace tarvik;

namespace {

// Sets both setup().draws and the floor's loop count, and turns the measured times into draws per
// second in main, so the two runs stay comparable when it changes.
constexpr int Draws = 10000;
constexpr int Years = 60;

// Builds the yearly series by formula, so every call gives identical figures: existing rises from
// 1000 to 1767 in the last year, while investments repeat every 11 years between 400 and 470.
SimulationBasis generatedBasis()
{
    SimulationBasis b;
    for (int y = 0; y < Years; ++y) {
        b.existing.push_back(1000.0 + 13.0 * y);
        b.investments.push_back(400.0 + 7.0 * (y % 11));
        b.workingCapital.push_back(-120.0 - 3.0 * (y % 5));
    }
    // The floor reads only the three series above; these four settings reach monteCarlo alone.
    b.debtShare = 0.4;
    b.shares = 1000000;
    b.quantityDivisor = 1000;
    b.pattern = QStringLiteral("#,##0");
    return b;
}

MonteCarloSetup setup()
{
    MonteCarloSetup s;
    s.mean = {0.2, -0.02, -0.03, 0.1, 8.0};
    s.sd = {0.02, 0.01, 0.01, 0.01, 1.0};
    s.draws = Draws;
    s.seed = 1;
    return s;
}

// Basis and setup are built before the clock starts, so only the simulation is timed. The callback
// returns true on each call, and handing p50 to DoNotOptimize keeps the result in use.
void BM_MonteCarlo(benchmark::State &state)
{
    const SimulationBasis basis = generatedBasis();
    const MonteCarloSetup s = setup();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const MonteCarloResult r = monteCarlo(basis, s, [](int) { return true; });
        benchmark::DoNotOptimize(r.p50);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_Floor(benchmark::State &state)
{
    const SimulationBasis basis = generatedBasis();
    const MonteCarloSetup s = setup();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Generator and distribution start afresh in each iteration, so each one repeats the same
        // sequence from the seed.
        std::mt19937_64 generator(s.seed);
        std::normal_distribution<double> z(0.0, 1.0);
        std::vector<double> totals;
        totals.reserve(Draws);
        for (int i = 0; i < Draws; ++i) {
            // Each z(generator) call advances the sequence, so reordering these five statements
            // would give the inputs different random numbers.
            const double osm = s.mean.osm + s.sd.osm * z(generator);
            const double wcm = s.mean.wcm + s.sd.wcm * z(generator);
            const double nsi = s.mean.nsi + s.sd.nsi * z(generator);
            const double ocfd = s.mean.ocfd + s.sd.ocfd * z(generator);
            // wacc is a percentage: 8.0 gives w = 0.08.
            const double w = (s.mean.wacc + s.sd.wacc * z(generator)) / 100.0;
            const double c = (osm + wcm + nsi) / ocfd;
            double e = 0, f = 0, k = 0, factor = 1;
            for (int y = 0; y < Years; ++y) {
                // The running product replaces a power per year. The first year is already
                // discounted once: at w = 0.08 the factor goes 1.08, then 1.1664.
                factor *= 1.0 + w;
                e += basis.existing[std::size_t(y)] / factor;
                f += basis.investments[std::size_t(y)] / factor;
                k += basis.workingCapital[std::size_t(y)] / factor;
            }
            // With c = 1.5 this is 1.5e + 0.5f + k; at c = 1 the investments drop out.
            totals.push_back(c * e + (c - 1.0) * f + k);
        }
        // Sorting stays inside the timed span, so the floor also pays for finding its median.
        std::sort(totals.begin(), totals.end());
        benchmark::DoNotOptimize(totals[Draws / 2]);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

} // namespace

int main(int argc, char **argv)
{
    bench::registerAlternating("BM_MonteCarlo", BM_MonteCarlo, "BM_Floor", BM_Floor, 9);
    benchmark::Initialize(&argc, argv);
    bench::FloorReporter reporter("BM_Floor");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both are seconds for a whole run of Draws, readable only after the benchmarks have run:
    // 0.040 prints as 40.00 ms and 250000 draws/s.
    const double program = reporter.program, floor = reporter.floor;
    std::printf("\n%d draws over %d years (fastest of 9, alternating)\n", Draws, Years);
    std::printf("  Monte Carlo  %8.2f ms  %12.0f draws/s\n", program * 1e3, Draws / program);
    std::printf("  floor        %8.2f ms  %12.0f draws/s\n", floor * 1e3, Draws / floor);
    std::printf("  ratio        %8.2f\n", program / floor);
    std::printf("  10,000 draws within 50 ms: %s\n", program * Draws / 10000.0 <= 0.050 ? "yes" : "NO");
    return 0;
}
