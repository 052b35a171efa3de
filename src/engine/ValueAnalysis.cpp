// What the value views need of the engine beyond a run: the Business_Ratio row refilled, the
// value simulation over the future series of the last run.

#include "ValueAnalysis.h"

#include "Calculations.h"
#include "Finance.h"
#include "core/NumberPattern.h"
#include "store/Connections.h"
#include "store/ValueRows.h"

#include <cmath>

namespace tarvik {

namespace {

// A series of the last run over Y0 + 1..Last_Year; a series built for another range (an
// earlier run, another unit) is refused rather than valued.
std::span<const double> futureSeries(const OffsetArray<double, 1> &series, int from, int to)
{
    // A series must cover exactly the years asked for. With current year 2020 and last year 2025
    // that is 2021..2025; one that starts at 2020 would have each flow discounted by a wrong
    // number of years.
    if (!series.isDimensioned() || series.lower() != from || series.upper() != to)
        throw EngineError(Error::indexOutOfRange());
    // The span does not own its numbers, so callers copy them before the series can be rebuilt.
    return series.values();
}

// The strict counterpart of storedFigure: a missing or non-numeric value throws here, so it is
// never valued as 0.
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

std::optional<double> storedFigure(const QVariant &field)
{
    if (field.isNull() || !field.isValid())
        return std::nullopt;
    bool ok = false;
    const double v = field.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// With OCF 120, OCFD 100, Quantity 1000 and Shares 500, cva is 20 and the per-share figures are
// 240, 200 and 40.
ValueCreation valueCreation(const QVariant &ocf, const QVariant &ocfd, const QVariant &quantity,
                            const QVariant &shares)
{
    ValueCreation v;
    v.created = storedFigure(ocf);
    v.demanded = storedFigure(ocfd);
    if (v.created && v.demanded)
        v.cva = *v.created - *v.demanded;
    const std::optional<double> s = storedFigure(shares), q = storedFigure(quantity);
    // The flag covers Shares and Quantity alone. It can be true while a per-share figure is still
    // empty because its own amount is missing.
    v.perShare = s && *s > 0.0 && q;
    if (!v.perShare)
        return v;
    auto perShare = [&](std::optional<double> amount) {
        return amount ? std::optional<double>(*amount * *q / *s) : std::nullopt;
    };
    v.createdPerShare = perShare(v.created);
    v.demandedPerShare = perShare(v.demanded);
    v.cvaPerShare = perShare(v.cva);
    return v;
}

// Clearing comes first because Calculate_Value_Drivers adds a row and removes none.
bool refillBusinessRatio(Calculations &engine)
{
    return engine.guarded([&engine] {
        engine.Clear_Business_Ratio();
        engine.Calculate_Value_Drivers();
    });
}

// Makes two of the three series a valuation needs. Future_Investments is not touched here and has
// to come from the run itself, which is why simulationBasis checks its range as well.
bool Calculations::Build_Simulation_Series()
{
    const int y0 = currentYear();
    const int last = lastYear();
    // Checked before the series are made: with no year after the next one there is no range
    // to make them over.
    if (y0 + 1 >= last) {
        // With current year 2020, a last year of 2021 is refused too, so a series built here spans
        // at least two years.
        m_ctx.messages.inform(QStringLiteral("There are no future investment data for the selected Business Unit"),
                              QStringLiteral("Missing information"));
        return false;
    }
    // The loop below adds into existing without setting it first, so it relies on redim leaving
    // zeros.
    OffsetArray<double, 1> existing, wc;
    existing.redim(IndexRange{y0 + 1, last});
    wc.redim(IndexRange{y0 + 1, last});
    const int ic = investmentCount();
    for (int i = 1; i <= ic; ++i) {
        // Investments in use by the current year count as existing; with current year 2020, one in
        // use from 2021 is left out.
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

// Margins 0.12, -0.01 and -0.03 over an OCFD of 0.10 give 0.8. Just an exact 0 is refused here; a
// tiny divisor can still give an infinite index, which shownCvaIndex filters out.
std::optional<double> simulationCvaIndex(double osm, double wcm, double nsi, double ocfd)
{
    if (ocfd == 0.0)
        return std::nullopt;
    return (osm + wcm + nsi) / ocfd;
}

// Rounding happens before the valuation, so the value agrees with the index on display: 0.847 is
// valued as 0.85.
std::optional<double> shownCvaIndex(double osm, double wcm, double nsi, double ocfd)
{
    const std::optional<double> index = simulationCvaIndex(osm, wcm, nsi, ocfd);
    if (!index || !std::isfinite(*index))
        return std::nullopt;
    return shownNumber(*index, QStringLiteral("#0.00"));
}

// Each character after the first point counts as a decimal, so a pattern has to end with its
// decimals: "#0.00" has length 5 and its point at 2, giving 5 - 2 - 1 = 2. Without a point the
// number is rounded to a whole one.
double shownNumber(double value, const QString &pattern)
{
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    if (pattern.isEmpty())
        return value;
    const int decimals = point < 0 ? 0 : int(pattern.size() - point - 1);
    const double magnitude = roundedDecimal(value, decimals).toDouble();
    // The sign is put back from value, so roundedDecimal has to supply the digits without it; -2.5
    // with no decimals becomes -3.
    return value < 0 ? -magnitude : magnitude;
}

// The series are rebuilt before anything is read, so a unit without future years ends with the
// message and not with an error about its stored row.
std::optional<SimulationBasis> simulationBasis(Calculations &engine)
{
    if (!engine.Build_Simulation_Series())
        return std::nullopt;
    const Global_Variables &g = engine.context().g;
    DebtAndShares stored;
    if (auto e = readDebtAndShares(engine.context().db.Main_Database, g.Current_BU_ID, stored))
        throw EngineError(*e);
    SimulationBasis basis;
    const int from = engine.currentYear() + 1;
    const int to = engine.lastYear();
    // Copies make the basis independent of the engine: many points can be valued from it even if
    // the engine's series change meanwhile.
    const auto copy = [](std::span<const double> s) { return std::vector<double>(s.begin(), s.end()); };
    // All three use the same range, which gives them equal lengths with element 0 as the year
    // after the current one; totalAt depends on both.
    basis.existing = copy(futureSeries(engine.Future_Existing_Flows, from, to));
    basis.investments = copy(futureSeries(engine.Future_Investments, from, to));
    basis.workingCapital = copy(futureSeries(engine.Future_WC_Outlays, from, to));
    basis.debtShare = storedNumber(stored.debt) / 100.0;
    // Shares of 0 or less are accepted here; valueAt then leaves the per-share value empty.
    basis.shares = storedNumber(stored.shares);
    basis.quantityDivisor = double(g.Quantity_Divisor);
    basis.pattern = Number_Format(g);
    return basis;
}

bool discountable(double waccPercent)
{
    // NPV itself refuses only -1; below it the discount factors change sign, which values
    // nothing. A NaN fails the comparison and is refused too.
    return waccPercent / 100.0 > -1.0;
}

// With index 1.2 and present values of 1000, 500 and -100, the total is 1200 + 100 - 100 = 1200.
// At index 1 the investments drop out, and below 1 they count with the opposite sign.
SimulationResult totalAt(const SimulationBasis &basis, double cvaIndex, double waccPercent) noexcept
{
    SimulationResult r;
    r.cvaIndex = cvaIndex;
    const double w = waccPercent / 100.0;
    // The rate is tested before NPV is called, because an exception leaving a noexcept function
    // ends the program.
    if (!discountable(waccPercent)) {
        r.status = Valuation::WaccTooLow;
        return r;
    }
    // Empty or unequal series, such as those of a basis never filled, share the status NotFinite
    // with an overflow.
    if (basis.existing.empty() || basis.investments.size() != basis.existing.size() ||
        basis.workingCapital.size() != basis.existing.size()) {
        r.status = Valuation::NotFinite;
        return r;
    }
    r.total = cvaIndex * NPV(w, basis.existing) + (cvaIndex - 1.0) * NPV(w, basis.investments) +
              NPV(w, basis.workingCapital);
    if (!std::isfinite(r.total)) {
        r.status = Valuation::NotFinite;
        r.total = 0.0;
    }
    return r;
}

SimulationResult valueAt(const SimulationBasis &basis, double cvaIndex, double waccPercent) noexcept
{
    SimulationResult r = totalAt(basis, cvaIndex, waccPercent);
    if (!r.ok())
        return r;
    // The per-share value starts from the rounded total, so it can be recomputed from the figure
    // on display. With 1200 shown, a debt share of 0.3, existing flows worth 1000, divisor 1000
    // and 4500 shares it is (1200 - 300) * 1000 / 4500 = 200.
    r.shownTotal = shownNumber(r.total, basis.pattern);
    if (basis.debtShare > 0.0 && basis.shares > 0.0) {
        const double existing = NPV(waccPercent / 100.0, basis.existing);
        const double perShare = (r.shownTotal - basis.debtShare * existing) * basis.quantityDivisor / basis.shares;
        if (!std::isfinite(perShare)) {
            // A fresh result drops the totals already computed, so a failed point carries no
            // figures but its index.
            SimulationResult failed;
            failed.status = Valuation::NotFinite;
            failed.cvaIndex = cvaIndex;
            return failed;
        }
        r.perShare = perShare;
    }
    return r;
}

// The index is settled first: when both the margins and the WACC are unusable, the status is
// NoIndex.
SimulationResult valueOf(const SimulationBasis &basis, const SimulationInputs &inputs) noexcept
{
    const std::optional<double> index = shownCvaIndex(inputs.osm, inputs.wcm, inputs.nsi, inputs.ocfd);
    if (!index) {
        SimulationResult r;
        r.status = Valuation::NoIndex;
        return r;
    }
    return valueAt(basis, *index, inputs.wacc);
}

std::optional<Error> valuationError(Valuation status)
{
    // There is no default case, so a compiler can warn when a new status lacks its message.
    switch (status) {
    case Valuation::Ok:
        return std::nullopt;
    case Valuation::NoIndex:
        return Error{ErrorNumber::DivisionByZero, QStringLiteral("The OCFD margin must not be 0")};
    case Valuation::WaccTooLow:
        return Error{ErrorNumber::InvalidArgument, QStringLiteral("The future WACC must be above \u2212100 %")};
    case Valuation::NotFinite:
        return Error{ErrorNumber::Overflow, QStringLiteral("The value is too large for a number with these inputs")};
    }
    return std::nullopt;
}

// Reads the series without building them, so Build_Simulation_Series must have run for the current
// unit and years.
double simulationTotalValue(const Calculations &engine, double cvaIndex, double waccPercent)
{
    const int from = engine.currentYear() + 1;
    const int to = engine.lastYear();
    const auto copy = [](std::span<const double> s) { return std::vector<double>(s.begin(), s.end()); };
    // Debt share, shares and pattern keep their defaults, since totalAt reads none of them.
    SimulationBasis basis;
    basis.existing = copy(futureSeries(engine.Future_Existing_Flows, from, to));
    basis.investments = copy(futureSeries(engine.Future_Investments, from, to));
    basis.workingCapital = copy(futureSeries(engine.Future_WC_Outlays, from, to));
    const SimulationResult r = totalAt(basis, cvaIndex, waccPercent);
    if (auto e = valuationError(r.status))
        throw EngineError(*e);
    return r.total;
}

// The index is valued as given; unlike valueOf, nothing here rounds it to two decimals.
std::optional<SimulationResult> simulateValue(Calculations &engine, double cvaIndex, double waccPercent)
{
    std::optional<SimulationBasis> basis = simulationBasis(engine);
    if (!basis)
        return std::nullopt;
    const SimulationResult r = valueAt(*basis, cvaIndex, waccPercent);
    if (auto e = valuationError(r.status))
        throw EngineError(*e);
    return r;
}

} // namespace tarvik
