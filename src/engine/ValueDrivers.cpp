// The value drivers of the current unit over the analysis period: one Business_Ratio row
// from the arrays of the last run.

#include "CalculationsPrivate.h"

#include "Finance.h"
#include "store/Connections.h"
#include "store/PeriodLimits.h"

#include <cmath>
#include <vector>

namespace tarvik {

namespace {

void check(const std::optional<Error> &e)
{
    if (e)
        throw EngineError(*e);
}

double divided(double numerator, double denominator)
{
    if (denominator == 0.0)
        throw EngineError(Error::divisionByZero());
    return numerator / denominator;
}

} // namespace

void Calculations::Clear_Business_Ratio()
{
    check(d->store.clearBusinessRatio(m_ctx.db.Main_Database));
}

// With P1..P2 the period, Y0 the current year, R = Unit_Rate and f(y, c) the cash flow table
// (years outside Start_Year..Last_Year counting as 0):
//   Sales  = sum CPI(Y0) * f(y, Sales) / CPI(y) over the period / years with sales
//   margin = NPV(R, series) / NPV(R, sales), for OS, WCM, NSI and OCFD
//   CVAI   = (OSM + WCM + NSIM) / OCFDM
//   OCF    = NPV(R, OCF) * (1 + R)^(Y0 - P1), the period's OCF at the start of this year; OCFD alike
// Every value is computed before the row is added, so a failure leaves no row.
void Calculations::Calculate_Value_Drivers()
{
    Global_Variables &g = m_ctx.g;
    qint16 p1 = 0;
    check(wholeYear(g.Period_From, p1));
    const int p2 = g.Period_To;
    const int y0 = currentYear();
    const double r = Unit_Rate;
    if (p2 < p1)
        throw EngineError(Error::indexOutOfRange());

    const std::size_t n = std::size_t(p2 - p1 + 1);
    std::vector<double> sales(n), os(n), wcm(n), nsi(n), ocfd(n), ocf(n);
    double realSales = 0.0;
    qint16 salesYears = 0;
    const int first = startYear();
    const int last = lastYear();
    for (int y = p1; y <= p2; ++y) {
        if (y < first || y > last)
            continue;
        const double s = cashFlowValue(y, CashFlowColumn::Sales);
        realSales += divided(CPI_Series(y0) * s, CPI_Series(y));
        if (s != 0.0)
            ++salesYears;
        const std::size_t k = std::size_t(y - p1);
        sales[k] = s;
        os[k] = cashFlowValue(y, CashFlowColumn::OS);
        wcm[k] = cashFlowValue(y, CashFlowColumn::WCM);
        nsi[k] = cashFlowValue(y, CashFlowColumn::NSI);
        ocfd[k] = cashFlowValue(y, CashFlowColumn::OCFD);
        ocf[k] = cashFlowValue(y, CashFlowColumn::OCF);
    }

    const double averageSales = salesYears < 1 ? 0.0 : realSales / salesYears;
    QVariant npvSales; // left empty when the period has no sales
    double osm = 0.0, wcmMargin = 0.0, nsim = 0.0, ocfdm = 0.0, cvai = 0.0;
    if (realSales != 0.0) {
        npvSales = NPV(r, sales);
        auto margin = [&](const std::vector<double> &series) { return divided(NPV(r, series), NPV(r, sales)); };
        osm = margin(os);
        wcmMargin = margin(wcm);
        nsim = margin(nsi);
        ocfdm = margin(ocfd);
        cvai = divided(osm + wcmMargin + nsim, ocfdm);
    }
    const double toToday = std::pow(1.0 + r, double(y0 - p1));
    const double ocfToday = NPV(r, ocf) * toToday;
    const double ocfdToday = NPV(r, ocfd) * toToday;
    const qint32 shares = Get_Shares();

    check(d->store.addBusinessRatio(m_ctx.db.Main_Database,
                                    {g.Current_BU_ID, averageSales, npvSales, osm, wcmMargin, nsim, ocfdm, cvai,
                                     ocfToday, ocfdToday, g.Quantity_Divisor, int(p1), p2, shares}));

    if (salesYears < p2 - p1 + 1 && g.Menu_State == MenuState::ValueDrivers)
        m_ctx.messages.show(QStringLiteral("There is not a complete set of sales figures for the selected period!"),
                            QStringLiteral("Warning"), Messages::Icon::Critical, Messages::Buttons::Ok);
}

qint32 Calculations::Get_Shares()
{
    QVariant shares;
    check(d->store.shares(m_ctx.db.Main_Database, m_ctx.g.Current_BU_ID, shares));
    if (shares.isNull())
        throw EngineError(Error::invalidUseOfNull());
    bool ok = false;
    const double value = std::nearbyint(shares.toDouble(&ok));
    if (!ok)
        throw EngineError(Error::typeMismatch());
    if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0)
        throw EngineError(Error::overflow());
    return qint32(value);
}

} // namespace tarvik
