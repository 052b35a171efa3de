/*
 * Plots four cash flow figures of the analysis period as shares of the same year's sales, one line
 * per figure and one row per year. The constructor runs Form_Load, which hands the view's own
 * chart to the static fillChart, so the same filling serves a chart without a view. The chart gets
 * its size before any cell is written; column labels, title and trend lines follow the data.
 */
#include "frm_Margins.h"

#include "core/ShownText.h"

#include "VtChart.h"
#include "engine/Calculations.h"

namespace tarvik {

namespace {

// One series of the chart: its label, the cash flow column it reads, and separate colours for the
// line and its trend line.
struct Margin
{
    const char *label;
    int column;
    QColor color;
    QColor trend;
};

// Series i reads entry i - 1 for data, label and both colours, so reordering entries moves a
// series as a whole.
const Margin Margins[4] = {
    {"Operating Surplus", CashFlowColumn::OS, QColor(255, 0, 0), QColor(255, 0, 0)},
    {"Working Capital Movement", CashFlowColumn::WCM, QColor(0, 0, 202), QColor(0, 0, 255)},
    {"Non-strategic Investments", CashFlowColumn::NSI, QColor(0, 192, 0), QColor(0, 255, 0)},
    {"Operating Cash Flow Demand", CashFlowColumn::OCFD, QColor(255, 255, 0), QColor(255, 255, 0)},
};

} // namespace

frm_Margins::frm_Margins(Context &ctx, QWidget *parent)
    : ChartView(ctx, QStringLiteral("frm_Margins"), QStringLiteral("Margins"), parent)
{
    Form_Load();
}

void frm_Margins::Form_Load()
{
    fillChart(m_ctx, *VtChart1);
}

void frm_Margins::fillChart(Context &ctx, VtChart &chart)
{
    for (int i = 1; i <= 4; ++i)
        chart.setSeriesColor(i, Margins[i - 1].color);
    const ChartData d(ctx);
    const Global_Variables &g = ctx.g;
    const int from = int(g.Period_From.toDouble());
    // Both end years count: 2001 to 2005 gives 5 rows. An end before the start gives 0 rows, not a
    // negative count.
    const int n = qMax(0, g.Period_To - from + 1);
    chart.setChartType(VtChart::Lines2d);
    chart.setColumnLabelCount(4);
    chart.setColumnCount(4);
    chart.setRowCount(n);
    chart.setValuePattern(VtChart::RatioPattern);
    for (int r = 1; r <= n; ++r) {
        const int year = from + r - 1;
        chart.setRow(r);
        chart.setRowLabel(ChartData::yearText(year, true));
        const std::optional<double> sales = d.cashFlow(year, CashFlowColumn::Sales);
        for (int i = 1; i <= 4; ++i) {
            chart.setColumn(i);
            // No sales: a gap in all four lines rather than a division by zero.
            const std::optional<double> value = d.cashFlow(year, Margins[i - 1].column);
            // Sales of 200 and a figure of 30 plot as 0.15. A figure that is missing leaves a gap
            // in its own line only.
            if (sales && *sales != 0 && value)
                chart.setData(*value / *sales);
            else
                chart.setDataEmpty();
        }
    }
    for (int i = 1; i <= 4; ++i) {
        chart.setColumn(i);
        chart.setColumnLabel(QString::fromLatin1(Margins[i - 1].label));
    }
    chart.setTitleText(shownName(g.Current_BU_Name) + QStringLiteral(": Margins"));
    for (int i = 1; i <= 4; ++i)
        chart.setStatLine(i, {VtChart::RegressionFlag, Margins[i - 1].trend, Qt::DotLine, 3});
    chart.setValueGridPens(QPen(Qt::black, 1), QPen(Qt::black, 1));
}

} // namespace tarvik
