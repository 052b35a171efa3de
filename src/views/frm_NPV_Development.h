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
};

} // namespace tarvik
