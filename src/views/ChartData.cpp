/*
 * Turns the shared context and the arrays of the last run into the texts, counts and cell values
 * that a chart needs. Nothing is kept between calls: each method reads the context again, so its
 * answer follows the state of that moment. startRealTermsSeries goes further and prepares a chart
 * with these answers, leaving the values to its caller.
 */
#include "ChartData.h"

#include "core/ShownText.h"

#include "VtChart.h"
#include "engine/Calculations.h"

#include <cmath>

namespace tarvik {

QString ChartData::emptyText() const
{
    return shownName(m_ctx.g.Current_BU_Name) + QStringLiteral(" has no figures for the period");
}

QString ChartData::yearText(int year, bool leadingBlank)
{
    // A negative year gets no blank, since its minus sign takes that place: 2024 gives " 2024", -1
    // gives "-1".
    return (leadingBlank && year >= 0 ? QStringLiteral(" ") : QString()) + QString::number(year);
}

QString ChartData::valueAxisTitle() const
{
    return m_ctx.g.Quantity_Suffix.toString() + m_ctx.g.Currency_Abbreviation.toString();
}

int ChartData::investmentYears() const
{
    const double last = m_ctx.g.Last_Year.toDouble();
    // Converting an infinite or NaN double to int is undefined, so such a last year counts as no
    // years.
    if (!std::isfinite(last))
        return 0;
    // Both ends count: 2020 to 2024 gives 5.
    return qMax(0, int(last) - m_ctx.g.Start_Year + 1);
}

std::optional<double> ChartData::cashFlow(int year, int column) const
{
    const Calculations *calc = m_ctx.calculations;
    if (!calc || !calc->Cash_Flow_Table.contains(year, column))
        return std::nullopt;
    return calc->Cash_Flow_Table(year, column);
}

QString ChartData::amountPattern() const
{
    const QString pattern = Number_Format(m_ctx.g);
    return pattern.isEmpty() ? QStringLiteral("#,#0") : pattern;
}

ChartData::ChartData::RealTermsSeries ChartData::startRealTermsSeries(VtChart &chart, int chartType) const
{
    const Global_Variables &g = m_ctx.g;
    RealTermsSeries series;
    series.from = int(g.Period_From.toDouble());
    // Both ends count here too; a reversed period gives 0 rows, not a negative count.
    series.rows = qMax(0, g.Period_To - series.from + 1);
    series.currentYear = m_ctx.clock.currentYear();
    series.note = missingCpiNote(series.currentYear);
    chart.setChartType(chartType);
    chart.setColumnLabelCount(0);
    chart.setColumnCount(1);
    chart.setRowCount(series.rows);
    chart.setValuePattern(amountPattern());
    chart.setNote(series.note);
    return series;
}

QString ChartData::missingCpiNote(int currentYear) const
{
    const Calculations *calc = m_ctx.calculations;
    // A CPI of 0 counts as missing, like a year outside the series.
    if (calc && calc->CPI_Series.contains(currentYear) && calc->CPI_Series(currentYear) != 0)
        return {};
    return QStringLiteral("No CPI for %1 in the unit's years %2 - %3: real values cannot be shown")
        .arg(currentYear)
        .arg(m_ctx.g.Start_Year)
        .arg(m_ctx.g.Last_Year.toString());
}

} // namespace tarvik
