#pragma once

#include "OffsetArray.h"
#include "core/Context.h"
#include "core/Error.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvik {

// A cell of Cash_Flow_Table: a number, or empty (column 15, NPV_CF, may be empty).
using CashFlowCell = std::optional<double>;

// Attributes of Investment_Table (second index).
namespace InvestmentAttribute {
inline constexpr int ID = 1;
inline constexpr int Category = 2;
inline constexpr int IWACC = 3; // as a fraction
inline constexpr int First_Outlay_Year = 4;
inline constexpr int In_Use_Year = 5;
inline constexpr int In_Use_Month = 6;
inline constexpr int Of_Use_Year = 7;
inline constexpr int Of_Use_Month = 8;
} // namespace InvestmentAttribute

// Kinds of Investment_Flows (first index).
namespace FlowKind {
inline constexpr int Outlay = 1; // outlays negative, working-capital releases positive
inline constexpr int Demand = 2; // OCFD
inline constexpr int Net = 3;    // Outlay + Demand
} // namespace FlowKind

// Columns of Cash_Flow_Table, named after the Cash_Flow_Results fields that receive them.
namespace CashFlowColumn {
inline constexpr int Unit_ID = 1;
inline constexpr int Sales = 2;
inline constexpr int Costs = 3; // negative
inline constexpr int OS = 4;
inline constexpr int WC = 5;
inline constexpr int WCM = 6;
inline constexpr int NSI = 7; // negative
inline constexpr int OCF = 8;
inline constexpr int OCFD = 9;
inline constexpr int CVA = 10;
inline constexpr int CVAI = 11;
inline constexpr int SI = 12;
inline constexpr int CF = 13;
inline constexpr int NPV_CFD = 14;
inline constexpr int NPV_CF = 15; // may be empty
inline constexpr int Count = 15;
} // namespace CashFlowColumn

// The working-capital category: its outlays come back in the off-use year.
inline constexpr int WorkingCapitalCategory = 7;

// One year of the cross-tab of SI_Graphs: the summed OCFD of each investment category 1..7
// ("R & D" .. "WCM"); a category without a value in that year has no sum.
struct CategoryYear
{
    int year = 0;
    std::array<std::optional<double>, 7> sums;
};

// The calculation engine of one business unit. It reads the unit's master data, computes
// every investment's flows and demand, the unit's cash flow, CVA and NPV developments, and
// rewrites the result tables. The arrays are kept between runs under their own names; the
// views read them directly (Cash_Flow_Table, CPI_Series, Nominal_Outlays, ...). The year
// range itself (First_Year, Start_Year, Last_Year, Investment_Count) lives in the state.
//
// Every step throws EngineError on a failure that has no report of its own; the drivers
// catch it and show the error report (number, one blank, description).
class Calculations
{
public:
    explicit Calculations(Context &ctx);
    ~Calculations();
    Calculations(const Calculations &) = delete;
    Calculations &operator=(const Calculations &) = delete;

    Context &context() const { return m_ctx; }

    // The run for Current_BU_ID: the eighteen steps in order. true on success (then
    // Recalc_Needed is false); false after the error report was shown, Recalc_Needed true.
    bool Calculate_All();

    // The steps of the run, in the order Calculate_All takes them.
    void Find_Investment_Years();
    void Size_Engine_Arrays();
    void Load_CPI_Series();
    void Load_Investments();
    void Load_Outlays();
    void Compound_Outlays();
    void Release_Working_Capital();
    void Solve_Investment_Demand();
    void Total_Investment_Flows();
    // Unit_Rate = IRR(Work_Series), the total net flow over Start_Year..Last_Year.
    void Find_Unit_Rate();
    void Build_NPV_Development();
    void Calculate_Cash_Flow();
    // Each rewrites its table all or nothing (its own transaction, or a savepoint of the run's):
    // a failure leaves the previous run's rows.
    void Write_Cash_Flow_Results();
    void Write_SI_Ledger();
    void Write_SI_Graphs();
    // The OCFD that Write_SI_Graphs stores for investment i in year y: its demand in prices
    // of the current year y0. Throws like a step.
    double siGraphsOcfd(int investment, int year, int y0) const;
    // The cross-tab of the rows the last Write_SI_Graphs stored, as SQL's
    // SUM(CASE WHEN Category_ID = n THEN OCFD END) ... GROUP BY Year gives it: each year
    // from..to that the table holds, in ascending order. Read from the arrays, which hold
    // those rows' values as long as no later run overwrote them.
    std::optional<Error> categorizedOcfd(int from, int to, std::vector<CategoryYear> &years) const;
    // Updates the single row of Report_Header.
    void Write_Report_Header();

    // Makes sure Cash_Flow_Data has a row of the current unit for every year First_Year..
    // Last_Year (refreshing the year range first). Throws like a step.
    void Check_Cash_Flow_Years();
    void Build_Years_Table();
    void Add_Missing_Cash_Flow_Years();

    // ---- Value drivers and the benchmark run (ValueDrivers.cpp, Benchmark.cpp) ----
    void Clear_Business_Ratio();
    void Calculate_Value_Drivers();
    qint32 Get_Shares();
    // Told before each marked unit's turn: its place (from 1), the number of marked units and
    // the unit's name. Returning false cancels the run.
    using BenchmarkProgress = std::function<bool(int unit, int units, const QString &name)>;
    // Whether the benchmark run computed at least one unit; false after a refusal, a failure
    // or a cancel (then Benchmark_Mode is 1, so that no output opens). The run is all or
    // nothing: a failed or cancelled one leaves every table and the state as they were, save
    // Recalc_Needed, which stays true because the engine arrays were overwritten.
    bool Calculate_Benchmark(const BenchmarkProgress &progress = {});
    // Whether the last benchmark run ended because its progress callback said so.
    bool benchmarkCancelled() const { return m_benchmarkCancelled; }
    // What Set_Exchange_Rate found: the rate set, or which currency lacks a rate above 0.
    enum class RateCheck { Set, NoCurrency, UnitCurrency, ComparisonCurrency };
    RateCheck Set_Exchange_Rate(int currencyId);

    // ---- Value simulation (ValueAnalysis.cpp) ----
    // Fills Future_Existing_Flows (net flows of the investments in use before Y0 + 1) and
    // Future_WC_Outlays over Y0 + 1..Last_Year from the last run's arrays. With no year after
    // the next one it shows "There are no future investment data ..." and gives false, the
    // series as they were. Throws like a step.
    bool Build_Simulation_Series();

    // Runs `steps` inside one transaction over both files (each rewrite a savepoint of it);
    // a failure undoes everything the steps wrote, shows the error report ("number
    // description", application title) and gives false. Inside a transaction already open
    // the steps are a savepoint of it. For the drivers of this and later runs (value
    // drivers, benchmark run).
    bool guarded(const std::function<void()> &steps);
    void reportError(const Error &e);
    // Adds to a failure's description where in the unit's data it happened.
    void locate(Error &e);

    // The calendar year of the clock, read afresh.
    int currentYear() const;
    // Year range of the state as whole numbers; an empty value counts as 0, a null one
    // fails with the invalid use of null.
    int startYear() const;
    int firstYear() const;
    int lastYear() const;
    int investmentCount() const;

    // ---- Engine arrays (kept between runs; see the step that fills each) ----

    // Investment 1..IC, attribute 1..8 (InvestmentAttribute).
    OffsetArray<double, 2> Investment_Table;
    // Year Start_Year..Last_Year: CPI of the unit's own currency.
    OffsetArray<double, 1> CPI_Series;
    // Kind 1..3 (FlowKind), investment 1..IC + 1 (IC + 1: totals), year Start_Year..Last_Year.
    OffsetArray<double, 3> Investment_Flows;
    // Investment 1..IC, year: nominal outlays (positive) less working-capital releases.
    OffsetArray<double, 2> Nominal_Outlays;
    // Investment 1..IC, row 1..2 (1 level, 2 its NPV), pass 1..3.
    OffsetArray<double, 3> Demand_Trials;
    // Scratch series for the NPV and IRR helpers; re-sized by each step that uses it.
    OffsetArray<double, 1> Work_Series;
    // Year: NPV development of the unit's total net investment flows.
    OffsetArray<double, 1> NPV_Demand_Series;
    // Year: the outlay flows of the working-capital investments, before any release.
    OffsetArray<double, 1> WC_Outlay_Series;
    // IRR of the total net investment flow; the discount rate of every unit-level NPV.
    double Unit_Rate = 0.0;
    // Year current + 1..Last_Year: future outlays of all investments, positive. Rebuilt
    // only when Last_Year > current year + 1; otherwise it keeps what it held.
    OffsetArray<double, 1> Future_Investments;
    // Year Y0 + 1..Last_Year, built for the value simulation (Build_Simulation_Series).
    OffsetArray<double, 1> Future_Existing_Flows;
    OffsetArray<double, 1> Future_WC_Outlays;
    // Year Start_Year..Last_Year, column 1..15 (CashFlowColumn).
    OffsetArray<CashFlowCell, 2> Cash_Flow_Table;
    // Year: column 13 (CF) of Cash_Flow_Table.
    OffsetArray<double, 1> Cash_Flow_Series;
    // Investment 1..IC, 1 nominal total, 2 real total (prices of the previous year).
    OffsetArray<double, 2> Ledger_Totals;

    // What the last Write_SI_Graphs stored: a row per year first..last and investment
    // 1..investments, in prices of the year of its run (kept after the run ended). Nothing
    // after a write that failed, or once Size_Engine_Arrays made the arrays over.
    struct SIGraphsRows
    {
        int first = 0;
        int last = -1;
        int investments = 0;
        int currentYear = 0;
    };
    SIGraphsRows siGraphsRows;

    // The number in a Cash_Flow_Table cell, an empty cell counting as 0.
    double cashFlowValue(int year, int column) const { return Cash_Flow_Table(year, column).value_or(0.0); }

private:
    // The steps from Size_Engine_Arrays to Find_Unit_Rate, which both the single-unit run and
    // each unit of the benchmark run take in this order before their cash flow table.
    void runInvestmentSteps();

    bool m_benchmarkCancelled = false;
    struct Private;
    Context &m_ctx;
    std::unique_ptr<Private> d;
};

// The state's helper of the same name, for callers outside a run (the cash flow data window):
// a failure is shown as the engine's error report; false then.
bool Check_Cash_Flow_Years(Context &ctx);

} // namespace tarvik
