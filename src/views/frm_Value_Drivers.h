#pragma once

#include "core/Context.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace tarvik {

// The value drivers of the current unit over the analysis period: average real sales, the
// four margins and the CVA index of the Business_Ratio row the engine wrote before the
// view opened. Read-only.
class frm_Value_Drivers : public QWidget
{
    Q_OBJECT
public:
    explicit frm_Value_Drivers(Context &ctx, QWidget *parent = nullptr);

    QLabel *lbl_Header = nullptr;
    QLabel *lbl_BU = nullptr;
    QLabel *lbl_Currency = nullptr;
    QLineEdit *Txt_Sales = nullptr;
    QLineEdit *Txt_OSM = nullptr;
    QLineEdit *Txt_WCM = nullptr;
    QLineEdit *Txt_NSI = nullptr;
    QLineEdit *Txt_OCFD = nullptr;
    QLineEdit *Txt_CVAI = nullptr;

    void Form_Load();

public slots:
    // After a recalculation: the row is written afresh for the same period and shown again.
    void refresh();

private:
    Context &m_ctx;
};

} // namespace tarvik
