// formatNumber against QLocale::toString on the same 20,000 values, side by side in one run:
// the amounts of a big grid in the patterns the program shows them in. Prints the ratio of
// each pattern against QLocale's nearest conversion.

#include "core/NumberPattern.h"

#include <QLocale>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

using namespace tarvik;

namespace {

// Times two ways of turning one list of doubles into text, paired by an index into Cases that each
// benchmark receives as its argument. main registers both functions for every index with five
// repetitions. Reporter then picks the fastest repetition out of the library's results and files
// it under that index, and main divides the two for the closing table. The default locale must be
// set before the run, because both benchmarks construct their QLocale from it.
const std::vector<double> &values()
{
    static const std::vector<double> v = [] {
        std::vector<double> out;
        QRandomGenerator random(19);
        for (int i = 0; i < 20000; ++i) {
            // The exponent runs from 0 to 9, so small and very large amounts are equally likely.
            // With exponent 3 a draw of 0.75 gives 500. The fixed seed repeats the same list in
            // every run.
            const double magnitude = std::pow(10.0, random.bounded(0, 10));
            out.push_back((random.generateDouble() * 2.0 - 1.0) * magnitude);
        }
        return out;
    }();
    return v;
}

struct Case
{
    const char *pattern;
    int decimals; // of QLocale's 'f' conversion with grouping
};

const Case Cases[] = {{"#,#0", 0}, {"#,#0.00", 2}, {"0.00", 2}, {"#,##0.0%", 1}};

void BM_formatNumber(benchmark::State &state)
{
    const QString pattern = QString::fromLatin1(Cases[state.range(0)].pattern);
    const QLocale locale;
    for (auto _ : state)
        for (const double v : values())
            benchmark::DoNotOptimize(formatNumber(v, pattern, locale));
    state.SetLabel(Cases[state.range(0)].pattern);
}

void BM_QLocale(benchmark::State &state)
{
    const int decimals = Cases[state.range(0)].decimals;
    const QLocale locale;
    for (auto _ : state)
        for (const double v : values())
            benchmark::DoNotOptimize(locale.toString(v, 'f', decimals));
    state.SetLabel(Cases[state.range(0)].pattern);
}

double fastest(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

class Reporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            // The library also reports the single repetitions and its own mean, median and
            // deviation; only the "min" statistic added in main gets through.
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "min" || r.error_occurred)
                continue;
            const std::string name = r.benchmark_name();
            // For a name beginning "BM_QLocale/2/" the text after the first slash starts with 2,
            // and stoi stops at the next non-digit, so the index is 2.
            const int index = std::stoi(name.substr(name.find('/') + 1));
            (name.rfind("BM_QLocale", 0) == 0 ? floor : ours)[index] = r.GetAdjustedRealTime();
        }
    }
    std::map<int, double> ours, floor;
};

} // namespace

int main(int argc, char **argv)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (int i = 0; i < int(std::size(Cases)); ++i)
        for (const auto &[name, fn] : {std::pair<const char *, void (*)(benchmark::State &)>{"BM_formatNumber",
                                                                                           BM_formatNumber},
                                       std::pair<const char *, void (*)(benchmark::State &)>{"BM_QLocale", BM_QLocale}})
            benchmark::RegisterBenchmark(name, fn)
                ->Arg(i)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(5)
                ->ComputeStatistics("min", fastest);
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-10s %16s %16s %8s\n", "pattern", "formatNumber ms", "QLocale ms", "ratio");
    // A benchmark filter can leave one side unmeasured. The count tests skip that pattern before
    // operator[] would insert a zero for it. A ratio above 1 means formatNumber was slower.
    for (int i = 0; i < int(std::size(Cases)); ++i)
        if (reporter.ours.count(i) && reporter.floor.count(i))
            std::printf("%-10s %16.3f %16.3f %8.2f\n", Cases[i].pattern, reporter.ours[i], reporter.floor[i],
                        reporter.ours[i] / reporter.floor[i]);
    benchmark::Shutdown();
    return 0;
}
