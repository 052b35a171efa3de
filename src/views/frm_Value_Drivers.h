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
    // After a recalculation and a refill of Business_Ratio for the same period: shown again.
    void refresh();

protected:
    // The child window that holds the view offers no minimize button.
    bool event(QEvent *e) override;

private:
    Context &m_ctx;
};

} // namespace tarvik
