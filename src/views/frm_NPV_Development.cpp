/*
 * Plots two yearly series, NPV_CFD and NPV_CF, as lines from Start_Year onwards. The constructor
 * fixes the two colours and calls Form_Load, which sizes the chart first, then fills it cell by
 * cell, and names series, rows and axis last. Values come from cashFlow, and the chart's current
 * row and column decide where each one lands.
 */
#include "frm_NPV_Development.h"

#include "VtChart.h"
#include "engine/Calculations.h"

namespace tarvik {

frm_NPV_Development::frm_NPV_Development(Context &ctx, QWidget *parent)
    : ChartView(ctx, QStringLiteral("frm_NPV_Development"), QStringLiteral("NPV Development"), parent)
{
    VtChart1->setSeriesColor(1, QColor(255, 0, 0));
    VtChart1->setSeriesColor(2, QColor(0, 255, 0));
    Form_Load();
}

void frm_NPV_Development::Form_Load()
{
    const Global_Variables &g = m_ctx.g;
    VtChart *chart = VtChart1;
    const int n = investmentYears();
    // No chart type: the control's own (lines).
    chart->setColumnLabelCount(2);
    chart->setColumnCount(2);
    chart->setRowCount(n);
    chart->setValuePattern(amountPattern());
    // The order is shared with the colours in the constructor and the labels below: entry 0 is
    // series 1.
    const int columns[2] = {CashFlowColumn::NPV_CFD, CashFlowColumn::NPV_CF};
    for (int i = 1; i <= 2; ++i) {
        for (int r = 1; r <= n; ++r) {
            chart->setColumn(i);
            chart->setRow(r);
            // Row 1 is Start_Year, so with a start of 2000 row 4 reads 2003.
            if (const auto value = cashFlow(g.Start_Year + r - 1, columns[i - 1]))
                chart->setData(*value);
            else
                chart->setDataEmpty();
        }
    }
    chart->setColumn(1);
    chart->setColumnLabel(QStringLiteral("Cash Flow Demand"));
    chart->setColumn(2);
    chart->setColumnLabel(QStringLiteral("Cash Flow"));
    // A row label belongs to the year and not to a series, so one pass after the fill is enough.
    for (int r = 1; r <= n; ++r) {
        chart->setRow(r);
        chart->setRowLabel(yearText(g.Start_Year + r - 1, false));
    }
    chart->setTitleText(g.Current_BU_Name + QStringLiteral(": NPV Development"));
    chart->setValueAxisTitle(valueAxisTitle());
}

} // namespace tarvik
