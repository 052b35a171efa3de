// The calculation run on generated units of growing size, against the floor: the same rows
// written into the same tables with the raw SQLite API (one prepared statement and one
// transaction per table). Prints the ratio engine / floor and the time per investment-year.

#include "core/Context.h"
#include "engine/Calculations.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"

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

namespace {

constexpr int CurrentYear = 2026;

struct Size
{
    int investments;
    int years;
};

const Size Sizes[] = {{10, 20}, {100, 40}, {1000, 60}, {2000, 60}};

// Answers every message silently; a run that shows one is reported as failed.
class SilentMessages : public Messages
{
public:
    Answer show(const QString &text, const QString &, Icon, Buttons) override
    {
        last = text;
        ++count;
        return Answer::Ok;
    }
    QString last;
    int count = 0;
};

// Where the workspaces live: TARVIK_BENCH_DIR, else a memory file system when there is one,
// so that the figures measure the engine and not the disk's flush latency.
QString benchFolder()
{
    QString base = qEnvironmentVariable("TARVIK_BENCH_DIR");
    if (base.isEmpty())
        base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("tarvik-bench-XXXXXX"));
}

// A working folder with one generated unit: `investments` investments with two outlays
// each, spread over `years` years that end five years after the current one; CPI and cash
// flow figures for every year.
struct Workspace
{
    QTemporaryDir dir{benchFolder()};
    Global_Variables g;
    SilentMessages messages;
    Clock clock;
    Context ctx{g, messages, clock};
    std::unique_ptr<Calculations> engine;
    int firstYear = 0, lastYear = 0, investments = 0;
    sqlite3 *raw = nullptr;

    explicit Workspace(Size size)
    {
        clock.pinYear(CurrentYear);
        investments = size.investments;
        lastYear = CurrentYear + 5;
        firstYear = lastYear - size.years + 1;
        const QString data = dir.filePath(DataFileName), local = dir.filePath(LocalFileName);
        if (Schema::createDataFile(data) || Schema::createLocalFile(local, data))
            qFatal("cannot create the database files");
        if (Database::open(local, g.Main_Database))
            qFatal("cannot open the database");
        fill(size);
        g.Current_BU_ID = 1;
        g.Current_BU_Name = QStringLiteral("Generated");
        g.Current_Currency_ID = 1;
        g.Currency_Abbreviation = Variant(QStringLiteral("EUR"));
        engine = std::make_unique<Calculations>(ctx);
        ctx.calculations = engine.get();
        if (sqlite3_open_v2(local.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            qFatal("cannot open the local file");
    }
    ~Workspace()
    {
        sqlite3_close(raw);
        engine.reset();
        Database::close(g.Main_Database);
    }

    void run(const QString &sql, const QVariantList &values)
    {
        QSqlQuery q(g.Main_Database);
        if (auto e = exec(q, sql, values))
            qFatal("%s: %s", qPrintable(sql), qPrintable(e->description));
    }

    void fill(Size size)
    {
        Transaction t(g.Main_Database);
        run(QStringLiteral(
                "INSERT INTO Currency (ID, Name, Abbreviation, Rate_To_USD) VALUES (1, 'Euro land', 'EUR', 1.1)"),
            {});
        run(QStringLiteral("INSERT INTO Business_Units (ID, Name, Currency_ID, Shares, Debt) VALUES (1, 'Generated', "
                           "1, 1000, 30)"),
            {});
        for (int y = firstYear - 1; y <= lastYear + 1; ++y)
            run(QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (1, ?, ?)"),
                {y, 100.0 * std::pow(1.02, y - CurrentYear)});
        const int spread = qMax(1, size.years - 8);
        for (int i = 0; i < size.investments; ++i) {
            const int inUse = firstYear + 1 + i % spread;
            const int offUse = qMax(inUse, lastYear - i % 3);
            run(QStringLiteral(
                    "INSERT INTO Investment (ID, BU_ID, Name, Category_ID, IWACC, In_Use_Year, In_Use_Month, "
                    "Of_Use_Year, Of_Use_Month) VALUES (?, 1, ?, ?, ?, ?, ?, ?, 12)"),
                {i + 1, QStringLiteral("Investment %1").arg(i + 1), 1 + i % 7, 8.0 + i % 5, inUse, 1 + i % 12, offUse});
            run(QStringLiteral("INSERT INTO Sub_Investment (Investment_ID, Amount, YI, MI) VALUES (?, ?, ?, ?)"),
                {i + 1, 1000.0 + 10 * i, inUse - 1, 1 + (i * 5) % 12});
            run(QStringLiteral("INSERT INTO Sub_Investment (Investment_ID, Amount, YI, MI) VALUES (?, ?, ?, ?)"),
                {i + 1, 500.0 + i, inUse, 1 + (i * 7) % 12});
        }
        for (int y = firstYear; y <= lastYear; ++y) {
            const double sales = 1000.0 * size.investments * std::pow(1.03, y - firstYear);
            run(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, N_S_I) "
                               "VALUES (1, ?, ?, ?, ?, ?)"),
                {y, sales, sales * 0.8, sales * 0.15, sales * 0.02});
        }
        if (t.commit())
            qFatal("cannot store the generated unit");
    }

    // The rows one run writes: Cash_Flow_Results, SI_Ledger, SI_Graphs.
    int resultRows() const { return (lastYear - firstYear + 1); }
    int ledgerRows() const { return investments; }
    int graphRows() const { return (lastYear - (firstYear + 1) + 1) * investments; }

    void rawExec(const char *sql)
    {
        if (sqlite3_exec(raw, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql, sqlite3_errmsg(raw));
    }

    // One table's rewrite at the floor: delete, one prepared insert, one transaction.
    void floorTable(const char *table, const char *insert, int columns, int rows)
    {
        rawExec("BEGIN");
        rawExec(table);
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(raw, insert, -1, &s, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(raw));
        for (int r = 0; r < rows; ++r) {
            for (int c = 1; c <= columns; ++c)
                sqlite3_bind_double(s, c, r * 0.5 + c);
            if (sqlite3_step(s) != SQLITE_DONE)
                qFatal("%s", sqlite3_errmsg(raw));
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        rawExec("COMMIT");
    }

    void floorRun()
    {
        floorTable(
            "DELETE FROM Cash_Flow_Results",
            "INSERT INTO Cash_Flow_Results (Year, Sales, Real_Sales, Costs, OS, WC, WCM, NSI, OCF, OCFD, CVA, CVAI, "
            "SI, CF, BU_id, NPV_CFD, NPV_CF, InPeriod) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
            "?13, ?14, ?15, ?16, ?17, ?18)",
            18, resultRows());
        floorTable(
            "DELETE FROM SI_Ledger",
            "INSERT INTO SI_Ledger (Inom, IReal, Investment_ID, OCFD, YI, Quantity) VALUES (?1, ?2, ?3, ?4, ?5, ?6)", 6,
            ledgerRows());
        floorTable("DELETE FROM SI_Graphs",
                   "INSERT INTO SI_Graphs (Year, SI, OCFD, Category_ID, InPeriod) VALUES (?1, ?2, ?3, ?4, ?5)", 5,
                   graphRows());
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
            auto &best = (name.rfind("BM_Floor", 0) == 0 ? floor : engine);
            if (!best.count(index) || seconds < best[index])
                best[index] = seconds;
        }
    }
    std::map<int, double> engine, floor;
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
    workspaces().clear();
    benchmark::Shutdown();
    return 0;
}
