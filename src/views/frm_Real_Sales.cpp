/*
 * Restates each year's sales at the price level of the current year and plots them as one line
 * with a dotted regression line. startRealTermsSeries prepares the chart and supplies the years,
 * and the loop then fills one row per year.
 */
#include "frm_Real_Sales.h"

#include "VtChart.h"
#include "engine/Calculations.h"

namespace tarvik {

frm_Real_Sales::frm_Real_Sales(Context &ctx, QWidget *parent)
    : ChartView(ctx, QStringLiteral("frm_Real_Sales"), QStringLiteral("Real Sales"), parent)
{
    VtChart1->setSeriesColor(1, QColor(255, 0, 0));
    Form_Load();
}

void frm_Real_Sales::Form_Load()
{
    const Global_Variables &g = m_ctx.g;
    const Calculations *calc = m_ctx.calculations;
    VtChart *chart = VtChart1;
    const RealTermsSeries series = startRealTermsSeries(VtChart::Lines2d);
    const int from = series.from, n = series.rows, current = series.currentYear;
    const QString &note = series.note;
    for (int r = 1; r <= n; ++r) {
        const int year = from + r - 1;
        chart->setColumn(1);
        chart->setRow(r);
        chart->setRowLabel(yearText(year, true));
        const std::optional<double> sales = cashFlow(year, CashFlowColumn::Sales);
        // Zero stands for no value: a note, missing sales or a year without a CPI leaves it
        // unchanged and ends in a gap.
        double value = 0.0;
        // The note test stands first, so calc is not touched while a note is set.
        if (note.isEmpty() && sales && calc->CPI_Series.contains(year))
            value = calc->CPI_Series(current) * *sales / calc->CPI_Series(year);
        // Zero sales are a gap, not a point on the zero line.
        if (value != 0.0)
            chart->setData(value);
        else
            chart->setDataEmpty();
    }
    chart->setStatLine(1, {VtChart::RegressionFlag, QColor(255, 0, 0), Qt::DotLine, 3});
    chart->setTitleText(g.Current_BU_Name + QStringLiteral(": Sales (real - ") + QString::number(current) +
                        QStringLiteral(")"));
    chart->setValueAxisTitle(valueAxisTitle());
}

} // namespace tarvik
