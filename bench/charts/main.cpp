// Opening each chart window on a generated unit of 2000 investments over 60 years, after its
// calculation run, against the floor: a bare Qt Charts chart filled with the same points
// (same series kind, year axis and value axis), in a chart view of the same size, painted
// once. Prints the ratio chart window / floor per chart.

#include "core/Context.h"
#include "engine/Calculations.h"
#include "store/Connections.h"
#include "store/Database.h"
#include "store/PeriodLimits.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "views/VtChart.h"
#include "views/frm_Categorized_OCFD.h"
#include "views/frm_Margins.h"
#include "views/frm_NPV_Development.h"
#include "views/frm_OCF_OCFD.h"
#include "views/frm_Real_Sales.h"
#include "views/frm_Strategic_Investments.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QLineSeries>
#include <QPixmap>
#include <QStackedBarSeries>
#include <QTemporaryDir>
#include <QValueAxis>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

using namespace tarvik;

namespace {

constexpr int CurrentYear = 2026;
constexpr int Investments = 2000;
constexpr int Years = 60;
// Used by both the chart window and the floor, so that they paint the same number of pixels.
const QSize WindowSize(1600, 1000);

// Logs a message and answers Ok at once, so that no dialog waits for a user. Unlike a counting
// handler it does not mark the run as failed.
class QuietMessages : public Messages
{
public:
    Answer show(const QString &text, const QString &, Icon, Buttons) override
    {
        qWarning("message: %s", qPrintable(text));
        return Answer::Ok;
    }
};

struct Chart
{
    // Also the part of the benchmark name after the slash and the key of the summary's maps, so it
    // must be unique within the table.
    const char *name;
    MenuState menuState;
    QWidget *(*make)(Context &);
};

// Gives the view constructors one common signature, since the address of a constructor cannot be
// stored in a table. The caller owns the returned widget.
template <typename View> QWidget *make(Context &ctx)
{
    return new View(ctx);
}

// Both the registration and the printed summary loop over this table, so a further chart needs
// only a row here.
const Chart Charts[] = {
    {"ocf-ocfd", MenuState::OcfOcfd, make<frm_OCF_OCFD>},
    {"npv-development", MenuState::NpvDevelopment, make<frm_NPV_Development>},
    {"categorized-ocfd", MenuState::CategorizedOcfd, make<frm_Categorized_OCFD>},
    {"strategic-investments", MenuState::StrategicInvestments, make<frm_Strategic_Investments>},
    {"margins", MenuState::Margins, make<frm_Margins>},
    {"real-sales", MenuState::RealSales, make<frm_Real_Sales>},
};

// One generated unit, calculated once: its investments in all seven categories come into use
// one after the other over the years and stay in use to the end.
struct Unit
{
    QTemporaryDir dir;
    Global_Variables g;
    Connections db;
    QuietMessages messages;
    Clock clock;
    Context ctx{g, db, messages, clock};
    std::unique_ptr<Calculations> engine;

    Unit()
    {
        clock.pinYear(CurrentYear);
        const int last = CurrentYear + 10;
        // With 60 years the unit spans 1977 to 2036.
        const int first = last - Years + 1;
        const QString data = dir.filePath(DataFileName), local = dir.filePath(LocalFileName);
        if (Schema::createDataFile(data) || Schema::createLocalFile(local, data) ||
            Database::open(local, db.Main_Database))
            qFatal("cannot make the database files");
        Transaction t(db.Main_Database);
        auto run = [&](const char *sql, const QVariantList &values) {
            QSqlQuery q(db.Main_Database);
            if (auto e = exec(q, QString::fromLatin1(sql), values))
                qFatal("%s: %s", sql, qPrintable(e->description));
        };
        run("INSERT INTO Currency (ID, Name, Abbreviation, Rate_To_USD) VALUES (1, 'Krona', 'SEK', 0.1)", {});
        run("INSERT INTO Business_Units (ID, Name, Currency_ID, Shares, Debt) VALUES (1, 'Large', 1, 1000, 0)", {});
        for (int y = first - 1; y <= last; ++y) {
            // A straight line rather than a growth rate: 78.5 in 1976, 80 in 1977 and 168.5 in
            // 2036.
            run("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (1, ?, ?)", {y, 80.0 + 1.5 * (y - first)});
            // The sine of the year adds a swing of up to 300000 to the rising trend, which makes
            // an uneven curve that is the same on each run.
            const double sales = 5.0e6 + 4.0e4 * (y - first) + 3.0e5 * std::sin(y);
            run("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, N_S_I) VALUES (1, ?, ?, ?, "
                "?, ?)",
                {y, sales, 0.78 * sales, 0.12 * sales, 0.03 * sales});
        }
        for (int i = 1; i <= Investments; ++i) {
            // For i = 1 this is 1977 + 1 + 7 = 1985, for i = 8 the remainder is 0 and the year
            // 1978. As 56 is a multiple of 7, the starts fall on eight years, 1978 to 2027 in
            // steps of seven, with 250 investments each.
            const int inUse = first + 1 + (i * 7) % (Years - 4);
            run("INSERT INTO Investment (ID, BU_ID, Name, Category_ID, IWACC, In_Use_Year, In_Use_Month, "
                "Of_Use_Year, Of_Use_Month) VALUES (?, 1, ?, ?, 9, ?, 6, ?, 12)",
                {i, QStringLiteral("Item %1").arg(i), 1 + i % 7, inUse, last});
            // One outlay in March of the year before use and one in September of the year of use.
            // The earliest falls in 1977, still inside the span.
            for (int k = 0; k < 2; ++k)
                run("INSERT INTO Sub_Investment (Investment_ID, Amount, YI, MI) VALUES (?, ?, ?, ?)",
                    {i, 2000.0 + i % 97, inUse - 1 + k, 3 + 6 * k});
        }
        // Committed before the engine is made, so that the calculation below starts from stored
        // rows.
        if (t.commit())
            qFatal("cannot store the unit");
        g.Current_BU_ID = 1;
        g.Current_BU_Name = QStringLiteral("Large");
        g.Current_Currency_ID = 1;
        g.Currency_Abbreviation = Variant(QStringLiteral("SEK"));
        g.Quantity_Divisor = 1000;
        g.Quantity_Suffix = Variant(QStringLiteral("K"));
        engine = std::make_unique<Calculations>(ctx);
        ctx.calculations = engine.get();
        // Calculated once here, outside the timed loops: the benchmarks measure opening a chart on
        // finished results, not the calculation.
        if (!engine->Calculate_All())
            qFatal("the run failed");
    }
    ~Unit()
    {
        engine.reset();
        Database::close(db.Main_Database);
    }

    // The state as the menu command of `chart` leaves it, the period the dialog offers.
    void open(const Chart &chart)
    {
        // Set before the limits are looked up, because the lookup is handed g and the views later
        // get the same state through the context.
        g.Menu_State = chart.menuState;
        PeriodLimitsResult limits;
        // The call reports an error through its return value and the outcome through limits, so
        // limits is looked at only once the call has succeeded.
        if (Find_Period_Limits(db.Main_Database, g, limits) || limits != PeriodLimitsResult::Ok)
            qFatal("no period");
        // Taking both limits gives the longest period on offer.
        g.Period_From = g.Period_Lower_Limit;
        g.Period_To = g.Period_Upper_Limit;
    }
};

Unit &unit()
{
    // Built on the first call and shared by all the benchmarks. They call it ahead of their timed
    // loops, so the set-up does not count in any figure.
    static Unit u;
    return u;
}

// The chart window, as the menu opens it: made, laid out at the window's size, painted.
void BM_Chart(benchmark::State &state, const Chart &chart)
{
    Unit &u = unit();
    // The unit is shared, so each benchmark has to set its own menu state and period before it
    // makes a view.
    u.open(chart);
    int points = 0;
    for (auto _ : state) {
        // Made and destroyed inside the loop, so the time covers construction, layout, painting
        // and destruction.
        std::unique_ptr<QWidget> view(chart.make(u.ctx));
        view->resize(WindowSize);
        // Renders the widget into a pixmap without showing it, which also forces the pending
        // layout.
        const QPixmap picture = view->grab();
        benchmark::DoNotOptimize(picture.cacheKey());
        points = 0;
        // Counts cells, columns times rows, whether or not they hold a value; it stays 0 if the
        // view has no VtChart.
        if (auto *c = view->findChild<VtChart *>())
            points = c->columnCount() * c->rowCount();
    }
    state.counters["points"] = points;
}

// The floor: the same points in a bare chart of the same kind, painted at the same size.
void BM_Floor(benchmark::State &state, const Chart &chart)
{
    Unit &u = unit();
    u.open(chart);
    // Made once outside the loop, as the source of the points only, so its cost is not in the
    // floor. It owns the chart that c points to and must outlive the loop.
    std::unique_ptr<QWidget> source(chart.make(u.ctx));
    const VtChart *c = source->findChild<VtChart *>();
    for (auto _ : state) {
        // Nothing here is deleted by hand: the chart takes over the axes and series added to it, a
        // bar series its sets, and the view below the chart, so each iteration frees its own
        // objects.
        auto *qchart = new QChart;
        qchart->setTitle(c->titleText());
        auto *years = new QBarCategoryAxis;
        years->setCategories(c->rowLabels());
        qchart->addAxis(years, Qt::AlignBottom);
        auto *values = new QValueAxis;
        values->setTitleText(c->valueAxisTitle());
        qchart->addAxis(values, Qt::AlignLeft);
        if (c->chartType() == VtChart::Bars2d) {
            QAbstractBarSeries *bars = c->stacked() ? static_cast<QAbstractBarSeries *>(new QStackedBarSeries)
                                                    : static_cast<QAbstractBarSeries *>(new QBarSeries);
            for (int col = 1; col <= c->columnCount(); ++col) {
                auto *set = new QBarSet(c->columnLabel(col));
                // Columns and rows of VtChart count from 1. A missing value becomes 0 because a
                // bar set places values by position: leaving one out would move all later years
                // one category to the left.
                for (int r = 1; r <= c->rowCount(); ++r)
                    set->append(c->data(col, r).value_or(0.0));
                bars->append(set);
            }
            qchart->addSeries(bars);
            // An axis can be attached only after both it and the series have been added to the
            // chart.
            bars->attachAxis(years);
            bars->attachAxis(values);
        } else {
            for (int col = 1; col <= c->columnCount(); ++col) {
                auto *line = new QLineSeries;
                line->setName(c->columnLabel(col));
                // A line point carries its own x, so a missing value can be left out. The category
                // axis counts from 0, hence r - 1: if row 3 is empty, the line runs from x = 1 to
                // x = 3.
                for (int r = 1; r <= c->rowCount(); ++r)
                    if (const auto v = c->data(col, r))
                        line->append(r - 1, *v);
                qchart->addSeries(line);
                line->attachAxis(years);
                line->attachAxis(values);
            }
        }
        QChartView view(qchart);
        view.setRenderHint(QPainter::Antialiasing);
        view.resize(WindowSize);
        const QPixmap picture = view.grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }
}

// Handed to the library as the "min" statistic over the repetitions; v must not be empty, as the
// result of min_element is dereferenced.
double fastest(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

// Chart and floor alternate chart by chart, so that both see the same machine load; the
// summary takes the fastest of the repetitions.
void registerBenchmarks()
{
    for (const Chart &chart : Charts) {
        for (const bool floor : {false, true}) {
            const std::string name = std::string(floor ? "BM_Floor/" : "BM_Chart/") + chart.name;
            auto *b = floor ? benchmark::RegisterBenchmark(name.c_str(), BM_Floor, chart)
                            : benchmark::RegisterBenchmark(name.c_str(), BM_Chart, chart);
            // The reporter below turns the "min" aggregate into seconds by dividing by 1e3, which
            // holds only while the unit is milliseconds.
            b->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(5)
                ->MinTime(0.2)
                ->ComputeStatistics("min", fastest);
        }
    }
}

// Prints the usual console output and also keeps, for each chart, the fastest time per iteration
// in seconds of the window and of the floor, for the table in main.
class Reporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            // Single repetitions and the "min" aggregate both count, so the table can still be
            // filled when only aggregates are reported. Mean, median and the like are passed over.
            const bool min = r.run_type == Run::RT_Aggregate && r.aggregate_name == "min";
            if ((r.run_type != Run::RT_Iteration && !min) || r.error_occurred)
                continue;
            // The name as registered, such as BM_Chart/margins, without the suffixes for
            // repetitions or minimum time that the full benchmark name carries.
            const std::string name = r.run_name.function_name;
            const auto slash = name.find('/');
            const std::string chart = name.substr(slash + 1);
            // An aggregate comes in the benchmark's unit, a single run as total seconds over its
            // iterations: 1.2 s over 8 iterations is 0.15 s.
            const double seconds = min ? r.GetAdjustedRealTime() / 1e3 : r.real_accumulated_time / double(r.iterations);
            auto &best = name.rfind("BM_Floor", 0) == 0 ? floor : window;
            // The count test comes first because best[chart] would insert 0 for a new chart, and
            // no time could be below that.
            if (!best.count(chart) || seconds < best[chart])
                best[chart] = seconds;
        }
    }
    std::map<std::string, double> window, floor;
};

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which picks the platform plugin; with
    // offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%d investments x %d years, window %dx%d\n", Investments, Years, WindowSize.width(),
                WindowSize.height());
    std::printf("%-24s %12s %12s %8s\n", "chart", "window ms", "floor ms", "ratio");
    for (const Chart &chart : Charts) {
        const std::string name = chart.name;
        // A chart left out by a benchmark filter, or one whose runs failed, has no time on one
        // side or both and so no ratio.
        if (!reporter.window.count(name) || !reporter.floor.count(name))
            continue;
        // Times are kept in seconds and printed in milliseconds: 0.150 against 0.060 shows as
        // 150.000, 60.000 and a ratio of 2.50.
        const double w = reporter.window[name], f = reporter.floor[name];
        std::printf("%-24s %12.3f %12.3f %8.2f\n", chart.name, w * 1e3, f * 1e3, w / f);
    }
    benchmark::Shutdown();
    return 0;
}
