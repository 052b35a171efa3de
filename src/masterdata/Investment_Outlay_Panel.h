#pragma once

#include "core/Context.h"
#include "core/Error.h"
#include "store/InvestmentRows.h"

#include <QGroupBox>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvik {

class FlexGrid;

// The frame "Investment Outlays" of the investment data window: the outlays of the current
// investment as a working copy in a grid. Row edits stay in the grid until the investment is
// saved; the save then replaces the investment's Sub_Investment rows by the filled rows.
//
// Grid invariants: row 0 is the header, column 0 a fixed empty column; a row is filled when
// its amount cell is not empty; filled rows run from row 1 without gaps.
class Investment_Outlay_Panel : public QGroupBox
{
    Q_OBJECT
public:
    explicit Investment_Outlay_Panel(Context &ctx, QWidget *parent = nullptr);

    // Loads the outlays of an investment (none for an ID of 0, a new investment not stored
    // yet) and returns the panel to its resting state: "Add" on, the rest off.
    std::optional<Error> Fill_Outlay_Flex(int investmentId);
    // The same with the outlays given (those typed before the other user's version was read).
    void showOutlays(const QList<OutlayRow> &rows);
    // Whether the grid holds at least one outlay (row 1 has an amount).
    bool hasOutlays() const;
    // Whether an outlay row is being typed (Add or a row chosen) and not saved into the grid.
    bool hasPendingEntry() const;
    // The filled grid rows, to be stored as the investment's outlays; a row whose amount, year
    // or month is not a whole reading is a type mismatch.
    std::optional<Error> outlays(QList<OutlayRow> &out) const;

    // The resting state: "Add" on; "Save", "Delete" and the three input boxes off.
    void normalize();
    void disableDelete();
    // After a save refused for want of outlays: the input boxes go off, unless a new row is
    // being entered ("Add" pressed), whose boxes stay on so that it can still be saved.
    void outlaysMissing();
    int selectedRow() const { return m_selectedRow; }

    FlexGrid *Outlay_Flexgrid;
    QLabel *lbl_Amount;
    QLabel *lbl_Year;
    QLabel *lbl_Month;
    QLineEdit *Txt_Amount;
    QLineEdit *txt_Year;
    QLineEdit *Txt_Month;
    QPushButton *Cmd_Add_IO;
    QPushButton *Cmd_Save_IO;
    QPushButton *Cmd_Delete_IO;

signals:
    // An outlay row was saved or deleted in the grid: the window enters its editing state.
    void outlaysEdited();

public slots:
    void Outlay_Flexgrid_Click(int row, int col);
    void Cmd_Add_IO_Click();
    void Cmd_Save_IO_Click();
    void Cmd_Delete_IO_Click();

private:
    struct State
    {
        bool add = true;
        bool save = false;
        bool remove = false;
        bool inputs = false;
    };

    // The enabled states of the three buttons and the three input boxes, from m_state.
    void applyState();
    bool Check_Outlays_Data();
    std::optional<Error> Insert_Outlay_Data();
    void No_Outlays();
    void setupGrid(int rows);
    void fitGrid();
    void clearInputs();

    Context &m_ctx;
    State m_state;
    int m_selectedRow = 0;
};

} // namespace tarvik
