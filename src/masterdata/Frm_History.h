#pragma once

#include "core/Context.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QTableWidget;

namespace tarvik {

// Data > History...: who changed the chosen unit's master data when, newest first, with the
// old and new value of each changed field; filtered by table and by user, and exported like
// every grid. It reads only.
class Frm_History : public QWidget
{
    Q_OBJECT
public:
    explicit Frm_History(Context &ctx, QWidget *parent = nullptr);

    QLabel *lbl_BU = nullptr;
    QComboBox *Cmb_Table = nullptr;
    QComboBox *Cmb_User = nullptr;
    QTableWidget *Grid_History = nullptr;

public slots:
    // Reads the choices and the lines again (the filters kept where they still exist).
    void refresh();
    void Cmb_Filter_Click();

private:
    void fillGrid();

    Context &m_ctx;
};

} // namespace tarvik
