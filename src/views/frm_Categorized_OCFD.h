#pragma once

#include "ChartView.h"

namespace tarvik {

// The OCFD of the unit's investments over the analysis period, stacked by investment category
// (the cross-tab of SI_Graphs).
class frm_Categorized_OCFD : public ChartView
{
    Q_OBJECT
public:
    explicit frm_Categorized_OCFD(Context &ctx, QWidget *parent = nullptr);
    void Form_Load() override;
    // Fills `chart` from the last run as the window shows it; no window needed.
    static void fillChart(Context &ctx, VtChart &chart);
};

} // namespace tarvik
