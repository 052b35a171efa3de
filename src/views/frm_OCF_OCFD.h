#pragma once

#include "ChartView.h"

namespace tarvik {

// OCF against OCFD, as bars year by year over the whole investment life.
class frm_OCF_OCFD : public ChartView
{
    Q_OBJECT
public:
    explicit frm_OCF_OCFD(Context &ctx, QWidget *parent = nullptr);
    void Form_Load() override;
    // Fills `chart` from the last run as the window shows it; no window needed.
    static void fillChart(Context &ctx, VtChart &chart);
};

} // namespace tarvik
