// The calculation run on generated units of growing size, against two floors run in the same
// process. The fair floor of the writes: the engine's own rows (read back after one run, each
// value with the type the engine stored it with) written into the same tables with the raw
// SQLite API, batched as the engine batches them (64 rows to a statement, then 16, 4 and 1 for
// the rest), each statement prepared once, all in one transaction. The floor of the whole run
// adds the run's reads to it: every other statement a run executes (captured from one run by
// sqlite3_trace_v2, with its values), replayed on the engine's own connection as raw prepared
// statements reading every column of every row. Also the bare transaction (one row
// rewritten), so that the fixed cost of a run shows on its own. Prints engine / floors, the
// fixed cost above the bare transaction and the time per investment-year.

#include "../GeneratedUnit.h"
#include "store/Connections.h"
#include "store/StatementCache.h"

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
        captureRows();
        prepareFloor();
    }
    ~Workspace()
    {
        finalizeFloor();
        for (auto &table : stored)
            for (sqlite3_value *v : table)
                sqlite3_value_free(v);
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
        const std::vector<sqlite3_value *> *values = nullptr;
    };
    FloorTable floorTables[3];
    // The rows one run of the engine stores in each table, value by value, as stored.
    std::vector<sqlite3_value *> stored[3];
    // The same tables on the engine's connection, and the run's other statements.
    FloorTable runTables[3];
    std::vector<sqlite3_stmt *> runReads;
    sqlite3_stmt *bareDelete = nullptr;
    sqlite3_stmt *bareInsert = nullptr;

    static sqlite3_stmt *prepare(sqlite3 *db, const QByteArray &sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v3(db, sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql.constData(), sqlite3_errmsg(db));
        return s;
    }
    sqlite3_stmt *prepare(const QByteArray &sql) { return prepare(raw, sql); }

    sqlite3 *engineHandle() const { return sqliteHandle(db.Main_Database); }

    // What the floor of the whole run replays: every statement of one run but the transaction's
    // own and the rewrites of the three result tables, which the write floor does.
    static bool replayed(const QByteArray &sql)
    {
        static const char *const skipped[] = {"BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE", "--",
                                              "DELETE FROM main.Cash_Flow_Results", "DELETE FROM main.SI_Ledger",
                                              "DELETE FROM main.SI_Graphs", "INSERT INTO main.Cash_Flow_Results",
                                              "INSERT INTO main.SI_Ledger", "INSERT INTO main.SI_Graphs"};
        for (const char *prefix : skipped)
            if (sql.startsWith(prefix))
                return false;
        return true;
    }

    static int traced(unsigned, void *context, void *statement, void *text)
    {
        if (static_cast<const char *>(text)[0] == '-')   // a trigger's statement
            return 0;
        char *expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
        static_cast<QList<QByteArray> *>(context)->append(QByteArray(expanded));
        sqlite3_free(expanded);
        return 0;
    }

    // Captures the statements of one run and prepares the floor of the whole run from them.
    void prepareRunFloor()
    {
        if (!runReads.empty())
            return;
        sqlite3 *h = engineHandle();
        QList<QByteArray> statements;
        sqlite3_trace_v2(h, SQLITE_TRACE_STMT, traced, &statements);
        g.Recalc_Needed = true;
        const bool ok = engine->Calculate_All();
        sqlite3_trace_v2(h, 0, nullptr, nullptr);
        if (!ok)
            qFatal("the run failed: %s", qPrintable(messages.last));
        for (const QByteArray &sql : statements)
            if (replayed(sql))
                runReads.push_back(prepare(h, sql));
        prepareTables(h, runTables);
    }

    void prepareFloor()
    {
        prepareTables(raw, floorTables);
        bareDelete = prepare("DELETE FROM main.Years");
        bareInsert = prepare("INSERT INTO main.Years (Year) VALUES (?)");
    }

    struct TableColumns
    {
        const char *table;
        const char *columns; // in the order the engine's inserts name them
        int count;
    };
    static constexpr TableColumns Tables[] = {
        {"Cash_Flow_Results",
         "Year, Sales, Real_Sales, Costs, OS, WC, WCM, NSI, OCF, OCFD, CVA, CVAI, SI, CF, BU_id, NPV_CFD, NPV_CF, "
         "InPeriod",
         18},
        {"SI_Ledger", "Inom, IReal, Investment_ID, OCFD, YI, Quantity", 6},
        {"SI_Graphs", "Year, SI, OCFD, Category_ID, InPeriod", 5},
    };

    // One run of the engine, then its rows read back in the order it wrote them.
    void captureRows()
    {
        g.Recalc_Needed = true;
        if (!engine->Calculate_All())
            qFatal("the run failed: %s", qPrintable(messages.last));
        for (int t = 0; t < 3; ++t) {
            sqlite3_stmt *s =
                prepare(QByteArray("SELECT ") + Tables[t].columns + " FROM main." + Tables[t].table + " ORDER BY rowid");
            while (sqlite3_step(s) == SQLITE_ROW)
                for (int c = 0; c < Tables[t].count; ++c)
                    stored[t].push_back(sqlite3_value_dup(sqlite3_column_value(s, c)));
            sqlite3_finalize(s);
        }
    }

    void prepareTables(sqlite3 *handle, FloorTable (&into)[3])
    {
        const auto &tables = Tables;
        for (int t = 0; t < 3; ++t) {
            FloorTable &f = into[t];
            f.columns = tables[t].count;
            f.rows = int(stored[t].size()) / f.columns;
            f.values = &stored[t];
            f.clear = prepare(handle, QByteArray("DELETE FROM main.") + tables[t].table);
            const QByteArray row = "(" + QByteArray("?,").repeated(f.columns - 1) + "?)";
            for (const int n : InsertSizes) {
                QByteArray sql =
                    QByteArray("INSERT INTO main.") + tables[t].table + " (" + tables[t].columns + ") VALUES " + row;
                for (int k = 1; k < n; ++k)
                    sql += "," + row;
                f.inserts[n] = prepare(handle, sql);
            }
        }
    }

    void finalizeFloor()
    {
        for (FloorTable *tables : {floorTables, runTables})
            for (int t = 0; t < 3; ++t) {
                sqlite3_finalize(tables[t].clear);
                for (auto &[n, s] : tables[t].inserts)
                    sqlite3_finalize(s);
            }
        for (sqlite3_stmt *s : runReads)
            sqlite3_finalize(s);
        sqlite3_finalize(bareDelete);
        sqlite3_finalize(bareInsert);
    }

    static void step(sqlite3_stmt *s, sqlite3 *db)
    {
        if (sqlite3_step(s) != SQLITE_DONE)
            qFatal("%s", sqlite3_errmsg(db));
        sqlite3_reset(s);
    }

    void floorTable(FloorTable &f, sqlite3 *handle)
    {
        step(f.clear, handle);
        int done = 0;
        for (const int n : InsertSizes) {
            sqlite3_stmt *s = f.inserts[n];
            while (f.rows - done >= n) {
                int p = 1;
                for (int r = done; r < done + n; ++r)
                    for (int c = 0; c < f.columns; ++c)
                        sqlite3_bind_value(s, p++, (*f.values)[size_t(r) * size_t(f.columns) + size_t(c)]);
                step(s, handle);
                done += n;
            }
        }
    }

    void floorRun()
    {
        rawExec("BEGIN");
        for (FloorTable &f : floorTables)
            floorTable(f, raw);
        rawExec("COMMIT");
    }

    // The run's statements, each read to its end, then the write floor, in one transaction.
    void runFloor()
    {
        sqlite3 *h = engineHandle();
        if (sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(h));
        double sink = 0;
        for (sqlite3_stmt *s : runReads) {
            int rc;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW)
                for (int c = 0, n = sqlite3_column_count(s); c < n; ++c)
                    sink += sqlite3_column_type(s, c) == SQLITE_TEXT ? double(sqlite3_column_bytes(s, c))
                                                                     : sqlite3_column_double(s, c);
            if (rc != SQLITE_DONE)
                qFatal("%s", sqlite3_errmsg(h));
            sqlite3_reset(s);
        }
        benchmark::DoNotOptimize(sink);
        for (FloorTable &f : runTables)
            floorTable(f, h);
        if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(h));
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
        w.g.Recalc_Needed = true;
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

void BM_Floor_With_Reads(benchmark::State &state)
{
    Workspace &w = workspace(int(state.range(0)));
    w.prepareRunFloor();
    for (auto _ : state)
        w.runFloor();
    const Size s = Sizes[state.range(0)];
    state.counters["statements"] = double(w.runReads.size());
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

// Engine and floors alternate size by size, so that all see the same machine load; the
// summary takes the fastest of the repetitions.
void registerBenchmarks()
{
    const auto add = [](const char *name, void (*run)(benchmark::State &), int size) {
        benchmark::RegisterBenchmark(name, run)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(5)
            ->MinTime(0.3)
            ->ComputeStatistics("min", fastest);
    };
    for (int i = 0; i < int(std::size(Sizes)); ++i) {
        add("BM_Calculate_All", BM_Calculate_All, i);
        add("BM_Floor", BM_Floor, i);
        add("BM_Floor_With_Reads", BM_Floor_With_Reads, i);
    }
    add("BM_Bare_Transaction", BM_Bare_Transaction, 0);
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
            auto &best = name.rfind("BM_Floor_With_Reads", 0) == 0   ? withReads
                         : name.rfind("BM_Floor", 0) == 0            ? floor
                         : name.rfind("BM_Bare_Transaction", 0) == 0 ? bare
                                                                     : engine;
            if (!best.count(index) || seconds < best[index])
                best[index] = seconds;
        }
    }
    std::map<int, double> engine, floor, withReads, bare;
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
    std::printf("\n%-12s %8s %11s %10s %7s %14s %7s %14s\n", "size", "rows", "engine ms", "floor ms", "ratio",
                "+reads ms", "ratio", "us / inv-year");
    for (int i = 0; i < int(std::size(Sizes)); ++i) {
        if (!reporter.engine.count(i) || !reporter.floor.count(i) || !reporter.withReads.count(i))
            continue;
        const Workspace &w = workspace(i);
        const double e = reporter.engine[i], f = reporter.floor[i], r = reporter.withReads[i];
        const double perInvYear = e / (double(Sizes[i].investments) * Sizes[i].years) * 1e6;
        std::printf("%4d x %-5d %8d %11.3f %10.3f %7.2f %14.3f %7.2f %14.3f\n", Sizes[i].investments, Sizes[i].years,
                    w.resultRows() + w.ledgerRows() + w.graphRows(), e * 1e3, f * 1e3, e / f, r * 1e3, e / r,
                    perInvYear);
    }
    if (reporter.bare.count(0) && reporter.engine.count(0) && reporter.withReads.count(0))
        std::printf("\nbare transaction %.3f ms; fixed cost of the %d x %d run above it %.3f ms "
                    "(its floor with the reads: %.3f ms)\n",
                    reporter.bare[0] * 1e3, Sizes[0].investments, Sizes[0].years,
                    (reporter.engine[0] - reporter.bare[0]) * 1e3, (reporter.withReads[0] - reporter.bare[0]) * 1e3);
    workspaces().clear();
    benchmark::Shutdown();
    return 0;
}
