#pragma once

#include "core/Context.h"
#include "store/BusinessUnitRows.h"

#include <QDialog>

class QComboBox;
class QPushButton;

namespace tarvik {

// Chooses the business unit that every data window and analysis works on.
class Frm_Select_Business_Units : public QDialog
{
    Q_OBJECT
public:
    explicit Frm_Select_Business_Units(Context &ctx, QWidget *parent = nullptr);

    // Makes `unit` the one every window works on: the state, the menus and the open view
    // follow, and the local file keeps it for the next start.
    static void chooseUnit(Context &ctx, const BusinessUnitRow &unit);

    QComboBox *Cmb_Business_Units = nullptr;
    QPushButton *Cmd_OK = nullptr;
    QPushButton *Cmd_Cancel = nullptr;

public slots:
    void Cmb_Business_Units_Click();
    void Cmd_OK_Click();
    void Cmd_Cancel_Click();

private:
    void Form_Load();

    Context &m_ctx;
    QList<BusinessUnitRow> m_units;   // all units in name order; the n-th entry of the list is the n-th unit
};

} // namespace tarvik
