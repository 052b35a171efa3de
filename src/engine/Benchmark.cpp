// The benchmark run: the value drivers of every marked unit, in one comparison currency.

#include "Calculations.h"
#include "TableRewrite.h"

#include "store/Sql.h"
#include "store/StateQueries.h"

namespace tarvik {

namespace {

const QString MissingData = QStringLiteral("Missing Data");

void check(const std::optional<Error> &e)
{
    if (e)
        throw EngineError(*e);
}

} // namespace

// Exchange_Rate = Rate_To_USD of the unit's currency / Rate_To_USD of the comparison currency
// (Current_Currency_ID); only rates above 0 count. Otherwise a message, and the rate stays.
Calculations::RateCheck Calculations::Set_Exchange_Rate(int currencyId)
{
    Global_Variables &g = m_ctx.g;
    QSqlQuery q(g.Main_Database);
    check(exec(q,
               QStringLiteral("SELECT ID, Rate_To_USD, Abbreviation FROM Currency "
                              "WHERE Rate_To_USD > 0 AND (ID = :comparison OR ID = :unit) ORDER BY ID"),
               {{":comparison", g.Current_Currency_ID}, {":unit", currencyId}}));
    bool anyRow = false;
    std::optional<double> unitRate;
    std::optional<double> comparisonRate;
    while (q.next()) {
        anyRow = true;
        const int id = q.value(0).toInt();
        if (id == currencyId && !unitRate)
            unitRate = q.value(1).toDouble();
        if (id == g.Current_Currency_ID && !comparisonRate)
            comparisonRate = q.value(1).toDouble();
    }
    if (!anyRow) {
        m_ctx.messages.inform(QStringLiteral("The Selected Currency does not exist!"), MissingData);
        return RateCheck::NoCurrency;
    }
    if (!unitRate) {
        m_ctx.messages.inform(QStringLiteral("Missing/bad data for one of the selected Business Units!"), MissingData);
        return RateCheck::UnitCurrency;
    }
    if (!comparisonRate) {
        m_ctx.messages.inform(QStringLiteral("Missing/bad data for the selected currency!"), MissingData);
        return RateCheck::ComparisonCurrency;
    }
    g.Exchange_Rate = *unitRate / *comparisonRate;
    return RateCheck::Set;
}

// For each marked unit in ascending ID: its rate, the steps of a run that the value drivers
// need, and its Business_Ratio row. A unit whose currency has no usable rate, or that has no
// outlays, is skipped after its message (a row from a wrong rate or a stale year range would
// mislead); a comparison currency without a rate ends the run at its first message, since it
// fails every unit alike. Any other failure ends the run with the error report. The whole run
// is one transaction: a failure or a cancel rolls every table back to what it held before and
// puts the state back as well, so that no output ever reads part of a run.
bool Calculations::Calculate_Benchmark(const BenchmarkProgress &progress)
{
    Global_Variables &g = m_ctx.g;
    m_benchmarkCancelled = false;
    struct Marked
    {
        qint16 id;
        int currencyId; // 0 when the unit has none
        QString name;
    };
    QList<Marked> marked;
    if (!guarded([&] {
            QSqlQuery q(g.Main_Database);
            check(exec(q, QStringLiteral("SELECT ID, Currency_id, Name FROM main.Business_Units_Local "
                                         "WHERE Selected <> 0 ORDER BY ID")));
            while (q.next())
                marked.append(
                    {qint16(q.value(0).toInt()), q.value(1).isNull() ? 0 : q.value(1).toInt(), q.value(2).toString()});
        })) {
        g.Benchmark_Mode = 1;
        return false;
    }
    if (marked.isEmpty()) {
        m_ctx.messages.inform(QStringLiteral("There are no Business Units selected!"), QStringLiteral("Data Missing"));
        g.Benchmark_Mode = 1;
        return false;
    }

    // Raised between two units when the progress callback cancels; it leaves the run's
    // transaction without committing it.
    struct Cancelled
    {
    };
    const Global_Variables before = g;
    int rows = 0;
    bool ok = false;
    try {
        RunScope whole(g.Main_Database, &m_statements);
        ok = guarded([&] {
            Clear_Business_Ratio();
            for (int k = 0; k < marked.size(); ++k) {
                const Marked &unit = marked.at(k);
                if (progress && !progress(k + 1, int(marked.size()), unit.name))
                    throw Cancelled{};
                g.Current_BU_ID = unit.id;
                const RateCheck rate = Set_Exchange_Rate(unit.currencyId);
                g.Recalc_Needed = True;
                if (rate == RateCheck::NoCurrency || rate == RateCheck::ComparisonCurrency)
                    break;
                if (rate != RateCheck::Set)
                    continue;
                bool hasOutlays = false;
                check(unitHasOutlays(g.Main_Database, unit.id, hasOutlays));
                Find_Investment_Years(); // without outlays: its message, and the year range is stale
                if (!hasOutlays)
                    continue;
                Size_Engine_Arrays();
                Load_CPI_Series();
                Load_Investments();
                Load_Outlays();
                Compound_Outlays();
                Release_Working_Capital();
                Solve_Investment_Demand();
                Total_Investment_Flows();
                Find_Unit_Rate();
                Calculate_Cash_Flow();
                Write_Report_Header();
                Calculate_Value_Drivers();
                ++rows;
            }
        });
        // A run that computed no unit (every one skipped after its message) is refused as a
        // whole, like a failed one.
        ok = ok && rows > 0;
        if (ok)
            whole.finish();
    } catch (const Cancelled &) {
        m_benchmarkCancelled = true;
    } catch (const EngineError &e) {
        // The transaction could not begin or commit: nothing of the run was kept.
        reportError(e);
        ok = false;
    }
    if (!ok || m_benchmarkCancelled) {
        g = before;
        g.Recalc_Needed = True;
        g.Benchmark_Mode = 1;
        return false;
    }
    g.Current_BU_ID = before.Current_BU_ID;
    g.Recalc_Needed = True;
    return true;
}

} // namespace tarvik
