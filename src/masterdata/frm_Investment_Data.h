#pragma once

#include "core/Context.h"
#include "core/Error.h"
#include "store/InvestmentRows.h"
#include "widgets/EditState.h"

#include <QList>
#include <QWidget>

#include <optional>

class QComboBox;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvik {

// What the investment boxes hold, as typed.
struct InvestmentInput
{
    QString name, category, categoryId, wacc, inUseYear, inUseMonth, offUseYear, offUseMonth;
};

// Why a typed investment is refused: an "Invalid Data" message, or a type mismatch with what
// the box expects; and the box the user is taken to.
struct InvestmentRefusal
{
    enum class Kind { Inform, TypeMismatch };
    enum class Box { None, Category, WACC, InUseYear, InUseMonth, OffUseYear, OffUseMonth };
    Kind kind;
    QString text;  // the message, or what the box expects
    QString title; // of an Inform
    Box box;
};

// The checks of Check_Inserted_Data on the boxes alone (the outlays are the window's), in its
// order: the first that fails, or none.
std::optional<InvestmentRefusal> checkInvestmentInput(const InvestmentInput &input);

class FlexGrid;
class Investment_Outlay_Panel;

// "Investment Data": the strategic investments of the current business unit, one Investment
// row at a time in the data panel, its outlays in the outlay panel, and a summary grid of the
// unit's investments that have outlays. A maximized child of the main window.
//
// The window is browsing, editing (a stored investment or its outlays changed) or adding (a
// new investment, not stored until it is saved). A new investment gets its ID from the
// database inside the save's transaction, so that nothing of it is stored before the save
// succeeds and Undo or closing the window leaves nothing behind.
class frm_Investment_Data : public QWidget
{
    Q_OBJECT
public:
    using Mode = EditState::Mode;

    explicit frm_Investment_Data(Context &ctx, QWidget *parent = nullptr);

    Mode mode() const { return m_edit.mode(); }
    // Whether typed changes or outlays wait for Save.
    bool hasUnsavedChanges() const;
    // The current investment's ID; 0 while none is stored (none chosen, or a new one).
    int currentInvestmentId() const { return m_currentId; }
    bool editTracking() const { return m_tracking; }

    QLabel *lbl_BU;
    QLabel *lbl_Currency;
    QLabel *lbl_Category;
    QComboBox *Cmb_Category;
    QGroupBox *Frame1;
    FlexGrid *Flexdata;
    QGroupBox *Frame3;
    QLineEdit *Txt_Name;
    QComboBox *Cmb_Category2;
    QLineEdit *Txt_WACC;
    QLineEdit *Txt_In_Use_Year;
    QLineEdit *Txt_In_Use_Month;
    QLineEdit *Txt_Off_Use_Year;
    QLineEdit *Txt_Off_Use_Month;
    QLineEdit *Txt_Category_ID; // hidden: the chosen category's ID
    Investment_Outlay_Panel *Frame4;
    QGroupBox *Frame2;
    QPushButton *Cmd_Add;
    QPushButton *Cmd_Undo;
    QPushButton *Cmd_Save;
    QPushButton *Cmd_Delete;

public slots:
    void Cmb_Category_Click(int index);
    void Flexdata_Click(int row, int col);
    void Cmb_Category2_Click(int index);
    void Cmb_Category2_Change(const QString &text);
    void Txt_Name_Change();
    void Txt_WACC_Change();
    void Txt_In_Use_Year_Change();
    void Txt_In_Use_Month_Change();
    void Txt_Off_Use_Year_Change();
    void Txt_Off_Use_Month_Change();
    void Cmd_Add_Click();
    void Cmd_Save_Click();
    void Cmd_Undo_Click();
    void Cmd_Delete_Click();
    void Frame4_Outlays_Edited();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void Form_Load();
    // The enabled states of the whole window, from its state: the filter, the summary frame
    // and "Add New" follow browsing; "Undo" and "Save" follow editing or adding; the data
    // panel, the outlay panel and "Delete" follow their own flags.
    void applyState();

    void Get_Categories();
    void fillMSFlex();
    void Set_Data_Controls();
    void Update_Investment_Data();
    void Update_category();
    void Buttons_Normalize();
    void Investment_Data_Edit();
    bool Check_Inserted_Data();
    void Clear_Textboxes();

    // Writes the investment and replaces its outlays in one transaction; `id` receives the
    // stored investment's ID (a new one's only once the transaction has committed).
    std::optional<Error> saveInvestment(int &id, WriteCheck check);
    // After a save that met another user's change: that version shows (fields and outlays),
    // with what the user changed typed in again, still editing.
    void reloadKeepingEdits();
    void loadOutlays();
    // The enabled button of the window whose access key the key press is, or none.
    QPushButton *accessKeyButton(const QKeyEvent &key) const;
    void report(const std::optional<Error> &e);
    int categoryIdOf(const QString &name) const;

    Context &m_ctx;
    QList<CategoryRow> m_categories;
    int m_unitId = 0; // the unit the window was opened for
    EditState m_edit;
    int m_currentId = 0;
    // The investment and its outlays as shown when read: the version a save names, and what
    // tells the user's changes from the other user's on Reload.
    InvestmentRow m_opened;
    QList<OutlayRow> m_openedOutlays;
    bool m_tracking = false;  // typed changes count as edits only while on
    bool m_bound = false;     // the data panel has been bound to the unit's investments
    bool m_panelOn = false;   // Frame3
    bool m_outlaysOn = false; // Frame4
    bool m_deleteOn = false;  // "&Delete": a stored record chosen in the summary grid
};

} // namespace tarvik
