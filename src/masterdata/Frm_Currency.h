#pragma once

#include "core/Context.h"
#include "widgets/EditState.h"

#include <QWidget>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QSqlRecord;
class QTableView;

namespace tarvik {

class RecordNavigator;

// Maintains the currencies: country name, three-letter abbreviation and the rate to the US
// dollar, with a grid of all currencies below the boxes.
class Frm_Currency : public QWidget
{
    Q_OBJECT
public:
    explicit Frm_Currency(Context &ctx, QWidget *parent = nullptr);

    QGroupBox *Frame1 = nullptr;
    QLineEdit *Txt_Name = nullptr;
    QLineEdit *Txt_Abbreviation = nullptr;
    QLineEdit *Txt_Rate = nullptr;
    QLineEdit *Txt_Rate_From_USD = nullptr; // "1 ABC = 0.5 USD "
    QLineEdit *Txt_Rate_to_USD = nullptr;   // "1 USD = 2 ABC"
    QPushButton *Cmd_Add = nullptr;
    QPushButton *Cmd_Undo = nullptr;
    QPushButton *Cmd_Save = nullptr;
    QPushButton *Cmd_OK = nullptr;
    QTableView *DBGrid1 = nullptr;
    RecordNavigator *Data1 = nullptr;

    bool hasUnsavedChanges() const { return !m_edit.browsing(); }

public slots:
    void DBGrid1_Click();
    void Txt_Name_Change();
    void Txt_Abbreviation_Change();
    void Txt_Rate_Change();
    void Cmd_Add_Click();
    void Cmd_Save_Click();
    void Cmd_Undo_Click();
    void Cmd_OK_Click();
    void Data1_Reposition();
    void Data1_Validate();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum Column { ColId, ColName, ColAbbreviation, ColRate, ColVersion };

    void Form_Load();
    // The enabled states of every control, from the mode and whether the boxes were opened.
    void applyState();
    bool refresh();
    // Makes `row` of the grid current and shows it in the boxes (-1: empty boxes).
    void showRow(int row);
    void showConversion();
    void editCheck();
    // The grid row of the currency `id`, else `fallback` (within the rows).
    int rowOf(int id, int fallback) const;
    // After a save that met another user's change: that version shows, with the boxes the
    // user changed holding what was typed, still editing.
    void reloadKeepingEdits(const QSqlRecord &opened);

    Context &m_ctx;
    QSqlQueryModel *m_model = nullptr;
    int m_current = -1;
    EditState m_edit;
    bool m_boxesOpen = false; // a grid click on a named row enables the boxes
};

} // namespace tarvik
