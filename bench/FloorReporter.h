#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

namespace tarvik::bench {

// Keeps the fastest time per iteration (in seconds) of the runs whose name starts with
// `floorPrefix` (the floor) and of every other run (the program), for a summary that sets the
// one against the other.
class FloorReporter : public benchmark::ConsoleReporter
{
public:
    explicit FloorReporter(std::string floorPrefix)
        : m_floorPrefix(std::move(floorPrefix))
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration)
                continue;
            const double s = r.real_accumulated_time / double(r.iterations);
            double &best = r.benchmark_name().rfind(m_floorPrefix, 0) == 0 ? floor : program;
            if (best == 0.0 || s < best)
                best = s;
        }
    }

    double program = 0.0, floor = 0.0;

private:
    std::string m_floorPrefix;
};

// Registers the program and its floor `repetitions` times each, one after the other, so that
// both see the same machine load; each repetition is one iteration timed by the bench itself.
inline void registerAlternating(const char *program, void (*runProgram)(benchmark::State &), const char *floor,
                                void (*runFloor)(benchmark::State &), int repetitions)
{
    for (int rep = 0; rep < repetitions; ++rep)
        for (const auto &[name, run] : {std::pair{program, runProgram}, std::pair{floor, runFloor}})
            benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

} // namespace tarvik::bench
