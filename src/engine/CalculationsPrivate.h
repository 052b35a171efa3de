#pragma once

// What Calculations keeps behind its interface; for its own source files only.

#include "Calculations.h"
#include "store/RunStore.h"

namespace tarvik {

struct Calculations::Private
{
    // The run's statements, prepared on the first run and kept for the next ones on the same
    // connection.
    RunStore store;
    // Whether the next Find_Investment_Years keeps its rows for the run's second reading.
    bool keepRunYearRows = false;
};

} // namespace tarvik
