#include "ChartView.h"

#include "Frm_Export_Chart.h"
#include "VtChart.h"
#include "engine/Calculations.h"

#include <QVBoxLayout>

namespace tarvik {

ChartView::ChartView(Context &ctx, const QString &name, const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(name);
    setWindowTitle(caption);
    VtChart1 = new VtChart(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(VtChart1);
    connect(VtChart1, &VtChart::exportRequested, this, &ChartView::exportChart);
    VtChart1->setEmptyText(emptyText());
}

QString ChartView::emptyText() const
{
    return m_ctx.g.Current_BU_Name + QStringLiteral(" has no figures for the period");
}

void ChartView::refresh()
{
    VtChart1->clear();
    VtChart1->setEmptyText(emptyText());
    Form_Load();
    VtChart1->setRepaint(true);
}

void ChartView::exportChart()
{
    auto *dialog = new Frm_Export_Chart(m_ctx.messages, VtChart1, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

QString ChartView::yearText(int year, bool leadingBlank)
{
    return (leadingBlank && year >= 0 ? QStringLiteral(" ") : QString()) + QString::number(year);
}

QString ChartView::valueAxisTitle() const
{
    return m_ctx.g.Quantity_Suffix.toString() + m_ctx.g.Currency_Abbreviation.toString();
}

int ChartView::investmentYears() const
{
    const double last = m_ctx.g.Last_Year.toDouble();
    if (!std::isfinite(last))
        return 0;
    return qMax(0, int(last) - m_ctx.g.Start_Year + 1);
}

std::optional<double> ChartView::cashFlow(int year, int column) const
{
    const Calculations *calc = m_ctx.calculations;
    if (!calc || !calc->Cash_Flow_Table.contains(year, column))
        return std::nullopt;
    return calc->Cash_Flow_Table(year, column);
}

QString ChartView::amountPattern() const
{
    const QString pattern = Number_Format(m_ctx.g);
    return pattern.isEmpty() ? QStringLiteral("#,#0") : pattern;
}

ChartView::RealTermsSeries ChartView::startRealTermsSeries(int chartType)
{
    const Global_Variables &g = m_ctx.g;
    RealTermsSeries series;
    series.from = int(g.Period_From.toDouble());
    series.rows = qMax(0, g.Period_To - series.from + 1);
    series.currentYear = m_ctx.clock.currentYear();
    series.note = missingCpiNote(series.currentYear);
    VtChart1->setChartType(chartType);
    VtChart1->setColumnLabelCount(0);
    VtChart1->setColumnCount(1);
    VtChart1->setRowCount(series.rows);
    VtChart1->setValuePattern(amountPattern());
    VtChart1->setNote(series.note);
    return series;
}

QString ChartView::missingCpiNote(int currentYear) const
{
    const Calculations *calc = m_ctx.calculations;
    if (calc && calc->CPI_Series.contains(currentYear) && calc->CPI_Series(currentYear) != 0)
        return {};
    return QStringLiteral("No CPI for %1 in the unit's years %2 - %3: real values cannot be shown")
        .arg(currentYear)
        .arg(m_ctx.g.Start_Year)
        .arg(m_ctx.g.Last_Year.toString());
}

} // namespace tarvik
