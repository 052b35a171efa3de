/*
 * Shows OCF and OCFD side by side as bars, one row per investment year. The constructor runs
 * Form_Load, which passes the view's chart to the static fillChart; that sizes the chart, then
 * writes one series after the other. Years count from Start_Year, not from the start of the
 * analysis period.
 */
#include "frm_OCF_OCFD.h"

#include "core/ShownText.h"

#include "VtChart.h"
#include "engine/Calculations.h"

namespace tarvik {

frm_OCF_OCFD::frm_OCF_OCFD(Context &ctx, QWidget *parent)
    : ChartView(ctx, QStringLiteral("frm_OCF_OCFD"), QStringLiteral("OCF/OCFD_Graph"), parent)
{
    Form_Load();
}

void frm_OCF_OCFD::Form_Load()
{
    fillChart(m_ctx, *VtChart1);
}

void frm_OCF_OCFD::fillChart(Context &ctx, VtChart &chart)
{
    // The stored layout.
    chart.setSeriesColor(1, QColor(0, 192, 0));
    chart.setSeriesColor(2, QColor(255, 0, 0));
    const ChartData d(ctx);
    const Global_Variables &g = ctx.g;
    const int n = d.investmentYears();
    chart.setChartType(VtChart::Bars2d);
    chart.setColumnLabelCount(2);
    chart.setColumnCount(2);
    chart.setRowCount(n);
    chart.setValuePattern(d.amountPattern());
    // Entry 0 feeds column 1, the green bars, and entry 1 column 2, the red bars; the labels set
    // after the loop rely on this order.
    const int columns[2] = {CashFlowColumn::OCF, CashFlowColumn::OCFD};
    for (int i = 1; i <= 2; ++i) {
        for (int r = 1; r <= n; ++r) {
            const int year = g.Start_Year + r - 1;
            chart.setColumn(i);
            chart.setRow(r);
            chart.setRowLabel(ChartData::yearText(year, true));
            // A year without a value becomes an empty point, which keeps it apart from a real
            // zero.
            if (const auto value = d.cashFlow(year, columns[i - 1]))
                chart.setData(*value);
            else
                chart.setDataEmpty();
        }
    }
    chart.setColumn(1);
    chart.setColumnLabel(QStringLiteral("Operating Cash Flow"));
    chart.setColumn(2);
    chart.setColumnLabel(QStringLiteral("Operating Cash Flow Demand"));
    chart.setTitleText(shownName(g.Current_BU_Name) + QStringLiteral(": OCF / OCFD"));
    chart.setValueAxisTitle(d.valueAxisTitle());
    chart.setRepaint(true);
}

} // namespace tarvik
