// What the value views need of the engine beyond a run: the Business_Ratio row refilled, the
// value simulation over the future series of the last run.

#include "ValueAnalysis.h"

#include "Calculations.h"
#include "Finance.h"
#include "core/NumberPattern.h"
#include "store/ValueRows.h"

#include <cmath>

namespace tarvik {

namespace {

// A series of the last run over Y0 + 1..Last_Year; a series built for another range (an
// earlier run, another unit) is refused rather than valued.
std::span<const double> futureSeries(const OffsetArray<double, 1> &series, int from, int to)
{
    if (!series.isDimensioned() || series.lower() != from || series.upper() != to)
        throw EngineError(Error::indexOutOfRange());
    return series.values();
}

double storedNumber(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        throw EngineError(Error::invalidUseOfNull());
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw EngineError(Error::typeMismatch());
    return d;
}

} // namespace

bool refillBusinessRatio(Calculations &engine)
{
    return engine.guarded([&engine] {
        engine.Clear_Business_Ratio();
        engine.Calculate_Value_Drivers();
    });
}

bool Calculations::Build_Simulation_Series()
{
    const int y0 = currentYear();
    const int last = lastYear();
    // Checked before the series are made: with no year after the next one there is no range
    // to make them over.
    if (y0 + 1 >= last) {
        m_ctx.messages.inform(QStringLiteral("There are no future investment data for the selected Business Unit"),
                              QStringLiteral("Missing information"));
        return false;
    }
    OffsetArray<double, 1> existing, wc;
    existing.redim(IndexRange{y0 + 1, last});
    wc.redim(IndexRange{y0 + 1, last});
    const int ic = investmentCount();
    for (int i = 1; i <= ic; ++i) {
        if (Investment_Table(i, InvestmentAttribute::In_Use_Year) >= y0 + 1)
            continue;
        for (int y = y0 + 1; y <= last; ++y)
            existing(y) += Investment_Flows(FlowKind::Net, i, y);
    }
    for (int y = y0 + 1; y <= last; ++y)
        wc(y) = WC_Outlay_Series(y);
    // Replaced together, once both are complete.
    Future_Existing_Flows = std::move(existing);
    Future_WC_Outlays = std::move(wc);
    return true;
}

std::optional<double> simulationCvaIndex(double osm, double wcm, double nsi, double ocfd)
{
    if (ocfd == 0.0)
        return std::nullopt;
    return (osm + wcm + nsi) / ocfd;
}

double shownNumber(double value, const QString &pattern)
{
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    if (pattern.isEmpty())
        return value;
    const int decimals = point < 0 ? 0 : int(pattern.size() - point - 1);
    const double magnitude = roundedDecimal(value, decimals).toDouble();
    return value < 0 ? -magnitude : magnitude;
}

double simulationTotalValue(const Calculations &engine, double cvaIndex, double waccPercent)
{
    const int from = engine.currentYear() + 1;
    const int to = engine.lastYear();
    const double w = waccPercent / 100.0;
    return cvaIndex * NPV(w, futureSeries(engine.Future_Existing_Flows, from, to)) +
           (cvaIndex - 1.0) * NPV(w, futureSeries(engine.Future_Investments, from, to)) +
           NPV(w, futureSeries(engine.Future_WC_Outlays, from, to));
}

std::optional<SimulationResult> simulateValue(Calculations &engine, double cvaIndex, double waccPercent)
{
    if (!engine.Build_Simulation_Series())
        return std::nullopt;
    const Global_Variables &g = engine.context().g;
    DebtAndShares stored;
    if (auto e = readDebtAndShares(g.Main_Database, g.Current_BU_ID, stored))
        throw EngineError(*e);
    const double d = storedNumber(stored.debt) / 100.0;
    const double s = storedNumber(stored.shares);

    SimulationResult result;
    result.total = simulationTotalValue(engine, cvaIndex, waccPercent);
    result.shownTotal = shownNumber(result.total, Number_Format(g));
    if (d > 0.0 && s > 0.0) {
        const int from = engine.currentYear() + 1;
        const double existing =
            NPV(waccPercent / 100.0, futureSeries(engine.Future_Existing_Flows, from, engine.lastYear()));
        result.perShare = (result.shownTotal - d * existing) * double(g.Quantity_Divisor) / s;
    }
    return result;
}

} // namespace tarvik
