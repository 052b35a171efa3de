/*
 * Hosts one chart control in a window, refills it on request and opens its export dialog. The
 * constructor cannot call the pure virtual Form_Load, because the derived part does not exist yet;
 * the first fill has to come from elsewhere.
 */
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
    VtChart1->setEmptyText(ChartData(m_ctx).emptyText());
}

void ChartView::refresh()
{
    VtChart1->clear();
    // Set again before the fill, since the current unit may have changed.
    VtChart1->setEmptyText(ChartData(m_ctx).emptyText());
    Form_Load();
    VtChart1->setRepaint(true);
}

void ChartView::exportChart()
{
    auto *dialog = new Frm_Export_Chart(m_ctx.messages, VtChart1, this);
    // The dialog is modeless and outlives this call, so closing it is what deletes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace tarvik
