/*
 * Plots one line of yearly sales, restated with the CPI series in money of the current year, and
 * adds a dotted regression line. The constructor runs Form_Load, which passes the view's chart to
 * the static fillChart. The first year, row count, current year and note all come from
 * startRealTermsSeries, so that call has to precede the loop.
 */
#include "frm_Real_Sales.h"

#include "core/ShownText.h"

#include "VtChart.h"
#include "engine/Calculations.h"

namespace tarvik {

frm_Real_Sales::frm_Real_Sales(Context &ctx, QWidget *parent)
    : ChartView(ctx, QStringLiteral("frm_Real_Sales"), QStringLiteral("Real Sales"), parent)
{
    Form_Load();
}

void frm_Real_Sales::Form_Load()
{
    fillChart(m_ctx, *VtChart1);
}

void frm_Real_Sales::fillChart(Context &ctx, VtChart &chart)
{
    chart.setSeriesColor(1, QColor(255, 0, 0));
    const ChartData d(ctx);
    const Global_Variables &g = ctx.g;
    const Calculations *calc = ctx.calculations;
    const ChartData::RealTermsSeries series = d.startRealTermsSeries(chart, VtChart::Lines2d);
    const int from = series.from, n = series.rows, current = series.currentYear;
    const QString &note = series.note;
    for (int r = 1; r <= n; ++r) {
        const int year = from + r - 1;
        chart.setColumn(1);
        chart.setRow(r);
        chart.setRowLabel(ChartData::yearText(year, true));
        const std::optional<double> sales = d.cashFlow(year, CashFlowColumn::Sales);
        double value = 0.0;
        // With a CPI of 120 in the current year and 100 in the row's year, sales of 50 become 60.
        // If a note is set, or sales or the year's CPI are missing, value stays 0 and the row is
        // left empty.
        if (note.isEmpty() && sales && calc->CPI_Series.contains(year))
            value = calc->CPI_Series(current) * *sales / calc->CPI_Series(year);
        // Zero sales are a gap, not a point on the zero line.
        if (value != 0.0)
            chart.setData(value);
        else
            chart.setDataEmpty();
    }
    chart.setStatLine(1, {VtChart::RegressionFlag, QColor(255, 0, 0), Qt::DotLine, 3});
    chart.setTitleText(shownName(g.Current_BU_Name) + QStringLiteral(": Sales (real - ") + QString::number(current) +
                        QStringLiteral(")"));
    chart.setValueAxisTitle(d.valueAxisTitle());
}

} // namespace tarvik
