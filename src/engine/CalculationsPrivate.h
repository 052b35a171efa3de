#pragma once

// What Calculations keeps behind its interface; for its own source files only.

#include "Calculations.h"
#include "store/RunStore.h"

#include <exception>
#include <optional>

namespace tarvik {

// Where a step stands in its data, for the error report of a failure there: the investment
// (1..IC), the year, the table and the field it reads, a note.
struct RunPlace
{
    int investment = 0;
    int year = 0;
    const char *table = nullptr;
    const char *field = nullptr;
    const char *note = nullptr;
};

// Kept by a step while it works; a failure that leaves the step records the place it had
// reached (the innermost one, when steps nest), for the run's error report.
class Locating
{
public:
    Locating(std::optional<RunPlace> &failedAt, const char *table = nullptr)
        : m_failedAt(failedAt)
        , m_uncaught(std::uncaught_exceptions())
    {
        place.table = table;
    }
    ~Locating()
    {
        if (std::uncaught_exceptions() > m_uncaught && !m_failedAt)
            m_failedAt = place;
    }
    Locating(const Locating &) = delete;
    Locating &operator=(const Locating &) = delete;

    RunPlace place;

private:
    std::optional<RunPlace> &m_failedAt;
    int m_uncaught;
};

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
    // Where the failure under way happened.
    std::optional<RunPlace> failedAt;
    // The units whose master rows a run copies from the server (a benchmark run's marked
    // ones); unset: the current unit.
    std::optional<QList<int>> sharedUnits;
};

} // namespace tarvik
