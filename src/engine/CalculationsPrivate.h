#pragma once

// What Calculations keeps behind its interface; for its own source files only.

#include "Calculations.h"
#include "store/RunStore.h"

#include <optional>

namespace tarvik {

struct Calculations::Private
{
    // The run's statements, prepared on the first run and kept for the next ones on the same
    // connection.
    RunStore store;
    // Whether the next Find_Investment_Years keeps its rows for the run's second reading.
    bool keepRunYearRows = false;
    // The current year of the run under way: the clock is read once per run, so that every
    // step and row takes the same year (also a run that spans midnight on 31 December).
    std::optional<int> runYear;
    // The units whose master rows a run copies from the server (a benchmark run's marked
    // ones); unset: the current unit.
    std::optional<QList<int>> sharedUnits;
};

} // namespace tarvik
