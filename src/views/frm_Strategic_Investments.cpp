/*
 * Adds up the nominal outlays of all investments per year and shows them as bars in money of the
 * current year. The constructor runs Form_Load, which passes the view's chart to the static
 * fillChart. That works in two passes: the first collects, per investment, the working capital
 * that comes back in its off-use year, the second sums each year and cancels that return.
 */
#include "frm_Strategic_Investments.h"

#include "core/ShownText.h"

#include "VtChart.h"
#include "engine/Calculations.h"

namespace tarvik {

frm_Strategic_Investments::frm_Strategic_Investments(Context &ctx, QWidget *parent)
    : ChartView(ctx, QStringLiteral("frm_Strategic_Investments"), QStringLiteral("Strategic Investments"), parent)
{
    Form_Load();
}

void frm_Strategic_Investments::Form_Load()
{
    fillChart(m_ctx, *VtChart1);
}

void frm_Strategic_Investments::fillChart(Context &ctx, VtChart &chart)
{
    chart.setSeriesColor(1, QColor(0, 255, 255));
    const ChartData d(ctx);
    const Global_Variables &g = ctx.g;
    const Calculations *calc = ctx.calculations;
    const ChartData::RealTermsSeries series = d.startRealTermsSeries(chart, VtChart::Bars2d);
    const int from = series.from, n = series.rows, current = series.currentYear;
    const QString &note = series.note;

    // A working-capital investment's release in its off-use year gives money back; it is no
    // investment, and the ledger leaves it out as well. The outlays of that year stay.
    const int count = calc ? g.Investment_Count : 0;
    // Indexed by investment number from 1, with slot 0 unused. An entry left at 0 in offUseYear
    // matches no charted year, so nothing is added back for that investment.
    std::vector<double> released(size_t(count + 1), 0.0);
    std::vector<int> offUseYear(size_t(count + 1), 0);
    for (int i = 1; i <= count; ++i) {
        if (!calc->Investment_Table.contains(i, InvestmentAttribute::Of_Use_Year) ||
            int(calc->Investment_Table(i, InvestmentAttribute::Category)) != WorkingCapitalCategory)
            continue;
        const int o = int(calc->Investment_Table(i, InvestmentAttribute::Of_Use_Year));
        offUseYear[size_t(i)] = o;
        // The off-use year itself is excluded: outlays of 100 in 2001 and 50 in 2002 with off-use
        // year 2004 collect 150.
        for (int y = g.Start_Year; y < o; ++y)
            if (calc->Nominal_Outlays.contains(i, y))
                released[size_t(i)] += calc->Nominal_Outlays(i, y);
    }

    for (int j = 1; j <= n; ++j) {
        const int year = from + j - 1;
        chart.setColumn(1);
        chart.setRow(j);
        chart.setRowLabel(ChartData::yearText(year, false));
        double sum = 0.0;
        if (note.isEmpty() && calc->CPI_Series.contains(year)) {
            // Both amounts below are nominal, so one ratio per year restates them; in the current
            // year it is 1.
            const double ratio = calc->CPI_Series(current) / calc->CPI_Series(year);
            for (int i = 1; i <= count; ++i) {
                if (!calc->Nominal_Outlays.contains(i, year))
                    continue;
                double outlays = calc->Nominal_Outlays(i, year);
                // Continuing that example, an outlay of -130 stored for 2004 holds the return of
                // 150 and a new outlay of 20; adding 150 leaves the 20.
                if (year == offUseYear[size_t(i)])
                    outlays += released[size_t(i)];
                sum += ratio * outlays;
            }
        }
        // Exactly zero means no outlay: no bar. A zero CPI gives no finite value: no bar.
        if (sum != 0.0)
            chart.setData(sum);
        else
            chart.setDataEmpty();
    }
    chart.setTitleText(shownName(g.Current_BU_Name) + QStringLiteral(": Strategic Investments (real - ") +
                        QString::number(current) + QStringLiteral(")"));
    chart.setValueAxisTitle(d.valueAxisTitle());
}

} // namespace tarvik
