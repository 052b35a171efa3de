// The benchmark run over many units against the fair floor: the same units run one at a time,
// each as a benchmark run of its own, and their times summed. A run over N units must cost
// about N single runs (nothing in it may grow with the units already computed). Between two
// units the run hands control to the event loop, as the benchmarking window does; a timer of
// the loop measures the longest time the loop went without being served.

#include "../FloorReporter.h"
#include "../GeneratedUnit.h"
#include "core/Context.h"
#include "engine/Calculations.h"
#include "store/Connections.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/StateQueries.h"
#include "store/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

using namespace tarvik;
using namespace tarvik::bench;

namespace {

constexpr int Units = 300;
constexpr int Investments = 20;
constexpr int Years = 30;

// A working folder with `Units` generated units in two currencies, each with `Investments`
// investments of two outlays over `Years` years that end five years after the current one,
// CPI and cash flow figures for every year; the benchmarking window's state, comparison
// currency USD, period the ten years before the current one.
struct Workspace
{
    QTemporaryDir dir{benchFolder()};
    Global_Variables g;
    Connections db;
    SilentMessages messages;
    Clock clock;
    Context ctx{g, db, messages, clock};
    std::unique_ptr<Calculations> engine;

    Workspace()
    {
        clock.pinYear(CurrentYear);
        const QString data = dir.filePath(DataFileName), local = dir.filePath(LocalFileName);
        if (Schema::createDataFile(data) || Schema::createLocalFile(local, data))
            qFatal("cannot create the database files");
        if (Database::open(local, db.Main_Database))
            qFatal("cannot open the database");
        fill();
        if (refillBusinessUnitsLocal(db.Main_Database))
            qFatal("cannot fill Business_Units_Local");
        g.Current_BU_ID = 1;
        g.Current_Currency_ID = 1;
        g.Currency_Abbreviation = Variant(QStringLiteral("USD"));
        g.Period_From = CurrentYear - 10;
        g.Period_To = CurrentYear - 1;
        g.Menu_State = MenuState::Benchmarking;
        engine = std::make_unique<Calculations>(ctx);
        ctx.calculations = engine.get();
    }
    ~Workspace()
    {
        engine.reset();
        Database::close(db.Main_Database);
    }

    void run(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(db.Main_Database);
        if (auto e = exec(q, sql, values))
            qFatal("%s: %s", qPrintable(sql), qPrintable(e->description));
    }

    void fill()
    {
        Transaction t(db.Main_Database);
        run(QStringLiteral("INSERT INTO Currency (ID, Name, Abbreviation, Rate_To_USD) VALUES (1, 'USA', 'USD', 1)"));
        run(QStringLiteral(
            "INSERT INTO Currency (ID, Name, Abbreviation, Rate_To_USD) VALUES (2, 'Euro', 'EUR', 1.1)"));
        const int lastYear = CurrentYear + 5;
        const int firstYear = lastYear - Years + 1;
        for (int c = 1; c <= 2; ++c)
            for (int y = firstYear - 1; y <= lastYear + 1; ++y)
                run(QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (?, ?, ?)"),
                    {c, y, 100.0 * std::pow(1.0 + 0.01 * c, y - CurrentYear)});
        const int spread = Years - 8;
        int investment = 0;
        for (int u = 1; u <= Units; ++u) {
            run(QStringLiteral("INSERT INTO Business_Units (ID, Name, Currency_ID, Shares, Debt, Selected) "
                               "VALUES (?, ?, ?, 1000, 30, -1)"),
                {u, QStringLiteral("Unit %1").arg(u), 1 + u % 2});
            for (int i = 0; i < Investments; ++i) {
                ++investment;
                const int inUse = firstYear + 1 + (i + u) % spread;
                const int offUse = qMax(inUse, lastYear - i % 3);
                run(QStringLiteral(
                        "INSERT INTO Investment (ID, BU_ID, Name, Category_ID, IWACC, In_Use_Year, In_Use_Month, "
                        "Of_Use_Year, Of_Use_Month) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 12)"),
                    {investment, u, QStringLiteral("Investment %1").arg(i + 1), 1 + i % 7, 8.0 + i % 5, inUse,
                     1 + i % 12, offUse});
                run(QStringLiteral("INSERT INTO Sub_Investment (Investment_ID, Amount, YI, MI) VALUES (?, ?, ?, ?)"),
                    {investment, 1000.0 + 10 * i + u, inUse - 1, 1 + (i * 5) % 12});
                run(QStringLiteral("INSERT INTO Sub_Investment (Investment_ID, Amount, YI, MI) VALUES (?, ?, ?, ?)"),
                    {investment, 500.0 + i, inUse, 1 + (i * 7) % 12});
            }
            for (int y = firstYear; y <= lastYear; ++y) {
                const double sales = 1000.0 * Investments * std::pow(1.03, y - firstYear) * (1.0 + 0.001 * u);
                run(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, N_S_I) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    {u, y, sales, sales * 0.8, sales * 0.15, sales * 0.02});
            }
        }
        if (t.commit())
            qFatal("cannot store the generated units");
    }

    // Marks exactly one unit, or all of them with 0.
    void mark(int unit)
    {
        if (unit == 0)
            run(QStringLiteral("UPDATE main.Business_Units_Local SET Selected = -1"));
        else
            run(QStringLiteral("UPDATE main.Business_Units_Local SET Selected = CASE WHEN ID = ? THEN -1 ELSE 0 END"),
                {unit});
    }

    bool benchmark(const Calculations::BenchmarkProgress &progress = {})
    {
        g.Benchmark_Mode = 0;
        return engine->Calculate_Benchmark(progress) && messages.count == 0;
    }
};

Workspace &workspace()
{
    static Workspace w;
    return w;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The longest time the event loop went unserved during the last whole run, in milliseconds.
double longestGapMs = 0.0;

// All units in one run, the event loop served between units as the window serves it.
void BM_Benchmark_All(benchmark::State &state)
{
    Workspace &w = workspace();
    w.mark(0);
    for (auto _ : state) {
        QElapsedTimer sinceServed;
        qint64 longest = 0;
        // A timer of the loop that notes each time it is served.
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceServed.nsecsElapsed());
            sinceServed.restart();
        });
        tick.start();
        sinceServed.start();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = w.benchmark([&](int, int, const QString &) {
            QCoreApplication::processEvents();
            return true;
        });
        const auto end = std::chrono::steady_clock::now();
        longest = std::max(longest, sinceServed.nsecsElapsed());
        tick.stop();
        QVariant rows;
        if (!ok || scalar(w.db.Main_Database, QStringLiteral("SELECT count(*) FROM Business_Ratio"), rows) ||
            rows.toInt() != Units) {
            state.SkipWithError(qPrintable(QStringLiteral("the run failed: ") + w.messages.last));
            break;
        }
        state.SetIterationTime(seconds(end - start));
        longestGapMs = std::max(longestGapMs, double(longest) / 1e6);
    }
    state.counters["units"] = Units;
    state.counters["gap_ms"] = longestGapMs;
}

// The floor: each unit alone, as a benchmark run of its own; the sum of their times.
void BM_Single_Runs(benchmark::State &state)
{
    Workspace &w = workspace();
    for (auto _ : state) {
        std::chrono::steady_clock::duration total{};
        for (int u = 1; u <= Units; ++u) {
            w.mark(u);
            const auto start = std::chrono::steady_clock::now();
            const bool ok = w.benchmark();
            total += std::chrono::steady_clock::now() - start;
            if (!ok) {
                state.SkipWithError(qPrintable(QStringLiteral("the run failed: ") + w.messages.last));
                return;
            }
        }
        state.SetIterationTime(seconds(total));
    }
    w.mark(0);
    state.counters["units"] = Units;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The summary takes the fastest of each.
    bench::registerAlternating("BM_Benchmark_All", BM_Benchmark_All, "BM_Single_Runs", BM_Single_Runs, 3);
    benchmark::Initialize(&argc, argv);
    bench::FloorReporter reporter("BM_Single_Runs");
    workspace();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.program > 0.0 && reporter.floor > 0.0)
        std::printf("\n%d units x %d investments x %d years: one run %.1f ms, sum of single runs %.1f ms, "
                    "ratio %.3f (at most 1.2); longest time without events %.1f ms (at most 50)\n",
                    Units, Investments, Years, reporter.program * 1e3, reporter.floor * 1e3,
                    reporter.program / reporter.floor, longestGapMs);
    benchmark::Shutdown();
    return 0;
}
