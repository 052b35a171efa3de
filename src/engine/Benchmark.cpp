// The benchmark run: the value drivers of every marked unit, in one comparison currency.

#include "CalculationsPrivate.h"

#include "store/Connections.h"
#include "store/StateQueries.h"
#include "store/Transaction.h"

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
    QList<RunStore::CurrencyRate> rates;
    check(d->store.ratesAboveZero(m_ctx.db.Main_Database, g.Current_Currency_ID, currencyId, rates));
    const bool anyRow = !rates.isEmpty();
    std::optional<double> unitRate;
    std::optional<double> comparisonRate;
    for (const RunStore::CurrencyRate &rate : rates) {
        if (rate.id == currencyId && !unitRate)
            unitRate = rate.rate;
        if (rate.id == g.Current_Currency_ID && !comparisonRate)
            comparisonRate = rate.rate;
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
// is one transaction: a failure, a cancel or a run that computed no unit rolls every table
// back to what it held before and puts the state back as well, so that no output ever reads
// part of a run.
bool Calculations::Calculate_Benchmark(const BenchmarkProgress &progress)
{
    Global_Variables &g = m_ctx.g;
    m_benchmarkCancelled = false;
    QList<RunStore::MarkedUnit> marked;
    if (!guarded([&] { check(d->store.markedUnits(m_ctx.db.Main_Database, marked)); })) {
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
    // The marked units' rows are what the run reads from a server.
    struct SharedUnits
    {
        std::optional<QList<int>> &units;
        ~SharedUnits() { units.reset(); }
    } sharedUnits{d->sharedUnits};
    d->sharedUnits = QList<int>();
    for (const RunStore::MarkedUnit &unit : marked)
        d->sharedUnits->append(unit.id);
    int rows = 0;
    bool ok = false;
    {
        Transaction whole(m_ctx.db.Main_Database, &d->store.statements(), Transaction::Mode::Immediate);
        if (auto e = whole.begun()) {
            reportError(*e);
        } else {
            try {
                ok = guarded([&] {
                    Clear_Business_Ratio();
                    for (int k = 0; k < marked.size(); ++k) {
                        const RunStore::MarkedUnit &unit = marked.at(k);
                        if (progress && !progress(k + 1, int(marked.size()), unit.name))
                            throw Cancelled{};
                        g.Current_BU_ID = qint32(unit.id);
                        const RateCheck rate = Set_Exchange_Rate(unit.currencyId);
                        g.Recalc_Needed = true;
                        if (rate == RateCheck::NoCurrency || rate == RateCheck::ComparisonCurrency)
                            break;
                        if (rate != RateCheck::Set)
                            continue;
                        bool hasOutlays = false;
                        check(unitHasOutlays(m_ctx.db.Main_Database, unit.id, hasOutlays));
                        Find_Investment_Years(); // without outlays: its message, and the year range is stale
                        if (!hasOutlays)
                            continue;
                        runInvestmentSteps();
                        Calculate_Cash_Flow();
                        Write_Report_Header();
                        Calculate_Value_Drivers();
                        ++rows;
                    }
                });
            } catch (const Cancelled &) {
                m_benchmarkCancelled = true;
            }
            ok = ok && !m_benchmarkCancelled && rows > 0;
            if (ok) {
                if (auto failure = whole.commit()) {
                    reportError(*failure);
                    ok = false;
                }
            } else {
                whole.rollback();
            }
        }
    }
    if (!ok) {
        g = before;
        g.Recalc_Needed = true;
        g.Benchmark_Mode = 1;
        return false;
    }
    g.Current_BU_ID = before.Current_BU_ID;
    g.Recalc_Needed = true;
    return true;
}

} // namespace tarvik
