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
};

} // namespace tarvik
