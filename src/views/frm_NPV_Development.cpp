/*
 * Plots the two NPV columns of the cash flow table against each other, one row per investment
 * year. The constructor runs Form_Load, which passes the view's chart to the static fillChart.
 * Rows count from Start_Year over the whole investment life, so the chosen analysis period has no
 * effect here.
 */
#include "frm_NPV_Development.h"

#include "core/ShownText.h"

#include "VtChart.h"
#include "engine/Calculations.h"

namespace tarvik {

frm_NPV_Development::frm_NPV_Development(Context &ctx, QWidget *parent)
    : ChartView(ctx, QStringLiteral("frm_NPV_Development"), QStringLiteral("NPV Development"), parent)
{
    Form_Load();
}

void frm_NPV_Development::Form_Load()
{
    fillChart(m_ctx, *VtChart1);
}

void frm_NPV_Development::fillChart(Context &ctx, VtChart &chart)
{
    chart.setSeriesColor(1, QColor(255, 0, 0));
    chart.setSeriesColor(2, QColor(0, 255, 0));
    const ChartData d(ctx);
    const Global_Variables &g = ctx.g;
    const int n = d.investmentYears();
    // No chart type: the control's own (lines).
    chart.setColumnLabelCount(2);
    chart.setColumnCount(2);
    chart.setRowCount(n);
    chart.setValuePattern(d.amountPattern());
    // The order fixes the series: entry 0 is column 1, red and labelled Cash Flow Demand, entry 1
    // is column 2, green and labelled Cash Flow. Change all three together.
    const int columns[2] = {CashFlowColumn::NPV_CFD, CashFlowColumn::NPV_CF};
    for (int i = 1; i <= 2; ++i) {
        for (int r = 1; r <= n; ++r) {
            chart.setColumn(i);
            chart.setRow(r);
            // With Start_Year 2000, row 3 reads the year 2002; the row labels below use the same
            // sum.
            if (const auto value = d.cashFlow(g.Start_Year + r - 1, columns[i - 1]))
                chart.setData(*value);
            else
                chart.setDataEmpty();
        }
    }
    chart.setColumn(1);
    chart.setColumnLabel(QStringLiteral("Cash Flow Demand"));
    chart.setColumn(2);
    chart.setColumnLabel(QStringLiteral("Cash Flow"));
    for (int r = 1; r <= n; ++r) {
        chart.setRow(r);
        chart.setRowLabel(ChartData::yearText(g.Start_Year + r - 1, false));
    }
    chart.setTitleText(shownName(g.Current_BU_Name) + QStringLiteral(": NPV Development"));
    chart.setValueAxisTitle(d.valueAxisTitle());
}

} // namespace tarvik
