#pragma once

#include "core/Context.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace tarvik {

// Chooses how money amounts are shown: the quantity unit and the decimals. OK recomputes
// the results in the new unit and shows the open analysis view again (the value simulation
// is recomputed in place). Modeless.
class Frm_Format_Options : public QDialog
{
    Q_OBJECT
public:
    explicit Frm_Format_Options(Context &ctx, QWidget *parent = nullptr);

    // The quantity entries with their divisors and suffixes.
    struct Quantity
    {
        const char *entry;
        qint32 divisor;
        const char *suffix;
    };
    static const Quantity Quantities[4];

    QLabel *lbl_Heading = nullptr;
    QComboBox *Cmb_Quantity = nullptr;
    QComboBox *Cmb_Decimals = nullptr;
    QPushButton *Cmd_OK = nullptr;
    QPushButton *Cmd_Cancel = nullptr;

public slots:
    void Cmd_OK_Click();
    void Cmd_Cancel_Click();

private:
    void Form_Load();
    void reopenViews();

    Context &m_ctx;
};

} // namespace tarvik
