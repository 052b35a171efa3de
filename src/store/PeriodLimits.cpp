/*
 * Derives the years an analysis period may cover from the CPI table and the investment years, and
 * checks a chosen period against them. Find_Period_Limits() writes its results into the shared
 * state, which periodWithinLimits() reads, so it has to run first.
 */
#include "PeriodLimits.h"

#include "Sql.h"

#include <cmath>

namespace tarvik {

std::optional<Error> wholeYear(const Variant &value, qint16 &out)
{
    if (value.isNull())
        return Error::invalidUseOfNull();
    const std::optional<double> n = value.number();
    if (!n)
        return Error::typeMismatch();
    const double r = std::nearbyint(*n);
    // The range is tested after rounding: 32767.4 fits, 32767.5 becomes 32768 and overflows.
    if (!std::isfinite(r) || r < -32768.0 || r > 32767.0)
        return Error::overflow();
    out = qint16(r);
    return std::nullopt;
}

std::optional<Error> Find_Period_Limits(const QSqlDatabase &db, Global_Variables &g, PeriodLimitsResult &result)
{
    result = PeriodLimitsResult::Ok;
    qint16 from = 0;
    if (g.Menu_State == MenuState::StrategicInvestments)
        from = g.Start_Year;
    else if (auto e = wholeYear(g.First_Year, from))
        return e;
    g.Investment_From_Year = from;

    QSqlQuery q(db);
    if (auto e = exec(q,
                      QStringLiteral("SELECT max(Year) AS CPI_MaxYear, min(Year) AS CPI_MinYear FROM CPI "
                                     "WHERE CPI > 0 AND Currency_id = :currency"),
                      {{":currency", g.Current_Currency_ID}}))
        return e;
    // max() and min() yield a row even when no CPI matches, with nulls in it. Investment_From_Year
    // is already updated by then.
    if (!q.next() || q.value(0).isNull() || q.value(1).isNull()) {
        result = PeriodLimitsResult::NoCpi;
        return std::nullopt;
    }
    const int cpiLast = q.value(0).toInt();
    const int cpiFirst = q.value(1).toInt();
    if (cpiLast < -32768 || cpiLast > 32767)
        return Error::overflow();
    g.CPI_First_Year = cpiFirst;
    g.CPI_Last_Year = qint16(cpiLast);
    qint16 last = 0;
    if (auto e = wholeYear(g.Last_Year, last))
        return e;

    // CPI years 1990 to 2020 with investment years 2000 to 2030 give 2000 to 2020.
    int lower = qMax(cpiFirst, int(g.Investment_From_Year));
    int upper = qMin(int(g.CPI_Last_Year), int(last));
    if (lower < 1850)
        lower = 1850;
    if (upper > 2100)
        upper = 2100;
    g.Period_Lower_Limit = lower;
    g.Period_Upper_Limit = qint16(upper);
    // Equal limits, a single year, count as no overlap too; the limits are stored all the same.
    if (lower >= upper)
        result = PeriodLimitsResult::NoOverlap;
    return std::nullopt;
}

bool periodWithinLimits(const Global_Variables &g)
{
    return g.Period_To <= g.Period_Upper_Limit && variantLessOrEqual(g.Period_Lower_Limit, g.Period_From);
}

} // namespace tarvik
