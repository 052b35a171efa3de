#pragma once

#include "ChartData.h"
#include "core/Context.h"

#include <QWidget>

#include <optional>

namespace tarvik {

class VtChart;

// A chart window: one unit's results in the chart control VtChart1, filling the window.
// Each window fills the control in its Form_Load, once when it opens and again on refresh().
class ChartView : public QWidget
{
    Q_OBJECT
public:
    VtChart *VtChart1 = nullptr;

    // Fills the chart from the engine's arrays or the result tables.
    virtual void Form_Load() = 0;

public slots:
    // Re-reads the data in place, for open views that follow their data.
    void refresh();
    // Asks for a file and a picture size and writes the chart as PNG or SVG.
    void exportChart();

protected:
    ChartView(Context &ctx, const QString &name, const QString &caption, QWidget *parent);

    Context &m_ctx;
};

} // namespace tarvik
