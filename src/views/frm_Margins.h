#pragma once

#include "ChartView.h"

namespace tarvik {

// The four margins of the analysis period (operating surplus, working capital movement,
// non-strategic investments and OCFD per sales) as lines with dotted trend lines.
class frm_Margins : public ChartView
{
    Q_OBJECT
public:
    explicit frm_Margins(Context &ctx, QWidget *parent = nullptr);
    void Form_Load() override;
    // Fills `chart` from the last run as the window shows it; no window needed.
    static void fillChart(Context &ctx, VtChart &chart);
};

} // namespace tarvik
