#pragma once

#include "ChartView.h"

namespace tarvik {

// The sales of the analysis period in money of the current year, as a line with its dotted
// trend line.
class frm_Real_Sales : public ChartView
{
    Q_OBJECT
public:
    explicit frm_Real_Sales(Context &ctx, QWidget *parent = nullptr);
    void Form_Load() override;
    // Fills `chart` from the last run as the window shows it; no window needed.
    static void fillChart(Context &ctx, VtChart &chart);
};

} // namespace tarvik
