#pragma once

#include "ChartView.h"

namespace tarvik {

// The unit's strategic investment outlays over the analysis period in money of the current
// year; a year without outlays has no bar.
class frm_Strategic_Investments : public ChartView
{
    Q_OBJECT
public:
    explicit frm_Strategic_Investments(Context &ctx, QWidget *parent = nullptr);
    void Form_Load() override;
    // Fills `chart` from the last run as the window shows it; no window needed.
    static void fillChart(Context &ctx, VtChart &chart);
};

} // namespace tarvik
