#pragma once

#include "ChartView.h"

namespace tarvik {

// The NPV developments of the cash flow demand and of the cash flow over the whole investment
// life, as lines; years without a value are gaps.
class frm_NPV_Development : public ChartView
{
    Q_OBJECT
public:
    explicit frm_NPV_Development(Context &ctx, QWidget *parent = nullptr);
    void Form_Load() override;
    // Fills `chart` from the last run as the window shows it; no window needed.
    static void fillChart(Context &ctx, VtChart &chart);
};

} // namespace tarvik
