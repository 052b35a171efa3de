// The calculation run on generated units of growing size, against the fair floor: the same
// rows written into the same tables with the raw SQLite API, batched as the engine batches
// them (64 rows to a statement, then 16, 4 and 1 for the rest), each statement prepared once,
// all in one transaction. Also the bare transaction (one row rewritten), so that the fixed
// cost of a run shows on its own. Prints engine / floor, the fixed cost above the bare
// transaction and the time per investment-year.

#include "../GeneratedUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

using namespace tarvik;
using namespace tarvik::bench;

namespace {

const Size Sizes[] = {{10, 20}, {100, 40}, {1000, 60}, {2000, 60}, {4000, 60}};

// Rows per insert statement, as the engine's table rewrites use them.
constexpr int InsertSizes[] = {64, 16, 4, 1};

// The generated unit with a raw connection to its local file for the floors.
struct Workspace : GeneratedUnit
{
    sqlite3 *raw = nullptr;

    explicit Workspace(Size size)
        : GeneratedUnit(size)
    {
        const QString local = dir.filePath(LocalFileName);
        if (sqlite3_open_v2(local.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            qFatal("cannot open the local file");
        prepareFloor();
    }
    ~Workspace()
    {
        finalizeFloor();
        sqlite3_close(raw);
    }

    void rawExec(const char *sql)
    {
        if (sqlite3_exec(raw, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql, sqlite3_errmsg(raw));
    }

    // A table of the floor: its delete and its insert statements of each batch size,
    // prepared once and kept, as the engine keeps its statements between runs.
    struct FloorTable
    {
        sqlite3_stmt *clear = nullptr;
        std::map<int, sqlite3_stmt *> inserts;
        int columns = 0;
        int rows = 0;
    };
    FloorTable floorTables[3];
    sqlite3_stmt *bareDelete = nullptr;
    sqlite3_stmt *bareInsert = nullptr;

    sqlite3_stmt *prepare(const QByteArray &sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v3(raw, sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql.constData(), sqlite3_errmsg(raw));
        return s;
    }

    void prepareFloor()
    {
        const struct
        {
            const char *table;
            const char *columns;
            int count;
            int rows;
        } tables[] = {
            {"Cash_Flow_Results",
             "Year, Sales, Real_Sales, Costs, OS, WC, WCM, NSI, OCF, OCFD, CVA, CVAI, SI, CF, BU_id, NPV_CFD, NPV_CF, "
             "InPeriod",
             18, resultRows()},
            {"SI_Ledger", "Inom, IReal, Investment_ID, OCFD, YI, Quantity", 6, ledgerRows()},
            {"SI_Graphs", "Year, SI, OCFD, Category_ID, InPeriod", 5, graphRows()},
        };
        for (int t = 0; t < 3; ++t) {
            FloorTable &f = floorTables[t];
            f.columns = tables[t].count;
            f.rows = tables[t].rows;
            f.clear = prepare(QByteArray("DELETE FROM main.") + tables[t].table);
            const QByteArray row = "(" + QByteArray("?,").repeated(f.columns - 1) + "?)";
            for (const int n : InsertSizes) {
                QByteArray sql =
                    QByteArray("INSERT INTO main.") + tables[t].table + " (" + tables[t].columns + ") VALUES " + row;
                for (int k = 1; k < n; ++k)
                    sql += "," + row;
                f.inserts[n] = prepare(sql);
            }
        }
        bareDelete = prepare("DELETE FROM main.Years");
        bareInsert = prepare("INSERT INTO main.Years (Year) VALUES (?)");
    }

    void finalizeFloor()
    {
        for (FloorTable &f : floorTables) {
            sqlite3_finalize(f.clear);
            for (auto &[n, s] : f.inserts)
                sqlite3_finalize(s);
        }
        sqlite3_finalize(bareDelete);
        sqlite3_finalize(bareInsert);
    }

    static void step(sqlite3_stmt *s, sqlite3 *db)
    {
        if (sqlite3_step(s) != SQLITE_DONE)
            qFatal("%s", sqlite3_errmsg(db));
        sqlite3_reset(s);
    }

    void floorTable(FloorTable &f)
    {
        step(f.clear, raw);
        int done = 0;
        for (const int n : InsertSizes) {
            sqlite3_stmt *s = f.inserts[n];
            while (f.rows - done >= n) {
                int p = 1;
                for (int r = done; r < done + n; ++r)
                    for (int c = 1; c <= f.columns; ++c)
                        sqlite3_bind_double(s, p++, r * 0.5 + c);
                step(s, raw);
                done += n;
            }
        }
    }

    void floorRun()
    {
        rawExec("BEGIN");
        for (FloorTable &f : floorTables)
            floorTable(f);
        rawExec("COMMIT");
    }

    // The smallest write transaction a run can be: one row rewritten.
    void bareTransaction()
    {
        rawExec("BEGIN");
        step(bareDelete, raw);
        sqlite3_bind_int(bareInsert, 1, CurrentYear);
        step(bareInsert, raw);
        rawExec("COMMIT");
    }
};

std::map<int, std::unique_ptr<Workspace>> &workspaces()
{
    static std::map<int, std::unique_ptr<Workspace>> w;
    return w;
}

Workspace &workspace(int index)
{
    auto &w = workspaces()[index];
    if (!w)
        w = std::make_unique<Workspace>(Sizes[index]);
    return *w;
}

void BM_Calculate_All(benchmark::State &state)
{
    Workspace &w = workspace(int(state.range(0)));
    for (auto _ : state) {
        w.g.Recalc_Needed = True;
        if (!w.engine->Calculate_All() || w.messages.count) {
            state.SkipWithError(qPrintable(QStringLiteral("the run failed: ") + w.messages.last));
            break;
        }
    }
    const Size s = Sizes[state.range(0)];
    state.counters["rows"] = w.resultRows() + w.ledgerRows() + w.graphRows();
    state.counters["inv_years"] = double(s.investments) * s.years;
    state.SetLabel(QStringLiteral("%1 x %2").arg(s.investments).arg(s.years).toStdString());
}

void BM_Floor(benchmark::State &state)
{
    Workspace &w = workspace(int(state.range(0)));
    for (auto _ : state)
        w.floorRun();
    const Size s = Sizes[state.range(0)];
    state.counters["rows"] = w.resultRows() + w.ledgerRows() + w.graphRows();
    state.SetLabel(QStringLiteral("%1 x %2").arg(s.investments).arg(s.years).toStdString());
}

void BM_Bare_Transaction(benchmark::State &state)
{
    Workspace &w = workspace(int(state.range(0)));
    for (auto _ : state)
        w.bareTransaction();
}

double fastest(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

// Engine and floor alternate size by size, so that both see the same machine load; the
// summary takes the fastest of the repetitions.
void registerBenchmarks()
{
    for (int i = 0; i < int(std::size(Sizes)); ++i) {
        benchmark::RegisterBenchmark("BM_Calculate_All", BM_Calculate_All)
            ->Arg(i)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(5)
            ->MinTime(0.3)
            ->ComputeStatistics("min", fastest);
        benchmark::RegisterBenchmark("BM_Floor", BM_Floor)
            ->Arg(i)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(5)
            ->MinTime(0.3)
            ->ComputeStatistics("min", fastest);
    }
    benchmark::RegisterBenchmark("BM_Bare_Transaction", BM_Bare_Transaction)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5)
        ->MinTime(0.3)
        ->ComputeStatistics("min", fastest);
}

// Keeps the real time of each run so that the summary can set engine against floor.
class Reporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            const bool fastest = r.run_type == Run::RT_Aggregate && r.aggregate_name == "min";
            if ((r.run_type != Run::RT_Iteration && !fastest) || r.error_occurred)
                continue;
            const std::string name = r.benchmark_name();
            const auto slash = name.find('/');
            const int index = std::stoi(name.substr(slash + 1));
            const double seconds =
                fastest ? r.GetAdjustedRealTime() / 1e3 : r.real_accumulated_time / double(r.iterations);
            auto &best = name.rfind("BM_Floor", 0) == 0              ? floor
                         : name.rfind("BM_Bare_Transaction", 0) == 0 ? bare
                                                                     : engine;
            if (!best.count(index) || seconds < best[index])
                best[index] = seconds;
        }
    }
    std::map<int, double> engine, floor, bare;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    std::printf("Workspaces in %s\n", qPrintable(QFileInfo(benchFolder()).absolutePath()));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-12s %10s %12s %12s %8s %18s\n", "size", "rows", "engine ms", "floor ms", "ratio", "us / inv-year");
    for (int i = 0; i < int(std::size(Sizes)); ++i) {
        if (!reporter.engine.count(i) || !reporter.floor.count(i))
            continue;
        const Workspace &w = workspace(i);
        const double e = reporter.engine[i], f = reporter.floor[i];
        const double perInvYear = e / (double(Sizes[i].investments) * Sizes[i].years) * 1e6;
        std::printf("%4d x %-5d %10d %12.3f %12.3f %8.2f %18.3f\n", Sizes[i].investments, Sizes[i].years,
                    w.resultRows() + w.ledgerRows() + w.graphRows(), e * 1e3, f * 1e3, e / f, perInvYear);
    }
    if (reporter.bare.count(0) && reporter.engine.count(0))
        std::printf("\nbare transaction %.3f ms; fixed cost of the %d x %d run above it %.3f ms\n",
                    reporter.bare[0] * 1e3, Sizes[0].investments, Sizes[0].years,
                    (reporter.engine[0] - reporter.bare[0]) * 1e3);
    workspaces().clear();
    benchmark::Shutdown();
    return 0;
}
