#pragma once

#include "core/Context.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace tarvik {

// The value created (OCF), demanded (OCFD) and added over the analysis period in today's
// money, in total and per share, from the Business_Ratio row the engine wrote before the
// view opened. Read-only.
class FRM_Value_Creation : public QWidget
{
    Q_OBJECT
public:
    explicit FRM_Value_Creation(Context &ctx, QWidget *parent = nullptr);

    QLabel *lbl_Header = nullptr;
    QLabel *lbl_BU = nullptr;
    QLabel *lbl_Currency = nullptr;
    QLabel *lbl_per_share = nullptr;
    QLineEdit *Txt_Value_Created = nullptr;
    QLineEdit *Txt_Value_Demanded = nullptr;
    QLineEdit *Txt_CVA = nullptr;
    QLineEdit *Txt_Value_Created_S = nullptr;
    QLineEdit *Txt_Value_Demanded_S = nullptr;
    QLineEdit *Txt_CVA_S = nullptr;

    void Form_Load();

public slots:
    // After a recalculation and a refill of Business_Ratio for the same period: shown again.
    void refresh();

private:
    Context &m_ctx;
};

} // namespace tarvik
