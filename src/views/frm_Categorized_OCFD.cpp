#include "frm_Categorized_OCFD.h"

#include "core/ShownText.h"

#include "VtChart.h"
#include "engine/Calculations.h"

namespace tarvik {

namespace {

const char *const CategoryLabels[7] = {
    "R & D",
    "Machinery",
    "Infrastructure",
    "Marketing",
    "Personnel Investments",
    "Environment",
    "Working Capital Movement",
};

} // namespace

frm_Categorized_OCFD::frm_Categorized_OCFD(Context &ctx, QWidget *parent)
    : ChartView(ctx, QStringLiteral("frm_Categorized_OCFD"), QStringLiteral("Categorized_OCFD"), parent)
{
    Form_Load();
}

void frm_Categorized_OCFD::Form_Load()
{
    fillChart(m_ctx, *VtChart1);
}

void frm_Categorized_OCFD::fillChart(Context &ctx, VtChart &chart)
{
    chart.setSeriesColor(1, QColor(255, 0, 0));
    chart.setSeriesColor(2, QColor(0, 255, 0));
    chart.setSeriesColor(3, QColor(0, 0, 255));
    chart.setSeriesColor(4, QColor(255, 255, 0));
    const ChartData d(ctx);
    const Global_Variables &g = ctx.g;
    const int from = int(g.Period_From.toDouble());
    const int to = g.Period_To;
    // From the arrays of the run that wrote SI_Graphs: the window opens only after a run
    // of the current unit that succeeded, and a refresh recalculates first.
    std::vector<CategoryYear> years;
    if (const Calculations *calc = ctx.calculations) {
        if (auto e = calc->categorizedOcfd(from, to, years))
            ctx.messages.error(*e, QStringLiteral(" "));
    }
    chart.setValuePattern(d.amountPattern());
    // A period without rows still names its chart: empty axes under the title.
    if (!years.empty()) {
        const int n = qMax(0, to - from + 1);
        chart.setColumnLabelCount(7);
        chart.setColumnCount(7);
        chart.setRowCount(n);
        // Every year of the period is labelled, also one that SI_Graphs does not hold.
        for (int r = 1; r <= n; ++r) {
            chart.setRow(r);
            chart.setRowLabel(ChartData::yearText(from + r - 1, false));
            for (int i = 1; i <= 7; ++i) {
                chart.setColumn(i);
                chart.setDataEmpty();
            }
        }
        for (const CategoryYear &row : years) {
            for (int i = 1; i <= 7; ++i) {
                chart.setRow(row.year - from + 1);
                chart.setColumn(i);
                // A category without investments that year has no sum: an empty point.
                if (const auto &sum = row.sums[size_t(i - 1)])
                    chart.setData(*sum);
                else
                    chart.setDataEmpty();
            }
        }
        for (int i = 1; i <= 7; ++i) {
            chart.setColumn(i);
            chart.setColumnLabel(QString::fromLatin1(CategoryLabels[i - 1]));
        }
    }
    chart.setTitleText(shownName(g.Current_BU_Name) + QStringLiteral(": Categorized OCFD"));
    chart.setValueAxisTitle(d.valueAxisTitle());
    chart.setChartType(VtChart::Bars2d);
    chart.setStacked(true);
    chart.setRepaint(true);
}

} // namespace tarvik
