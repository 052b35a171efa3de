#pragma once

#include "core/Context.h"
#include "widgets/SlotGuard.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tarvik {

// Chooses the analysis period within the limits that Select_Period worked out, then opens
// the view that asked for it. Modeless.
class Frm_Select_Period : public QDialog
{
    Q_OBJECT
public:
    explicit Frm_Select_Period(Context &ctx, QWidget *parent = nullptr);

    QLabel *lbl_Heading = nullptr;
    QLabel *lbl_CPI = nullptr;
    QLabel *lbl_Investment = nullptr;
    QGroupBox *Frame1 = nullptr;
    QComboBox *Cmb_Period_From = nullptr;
    QComboBox *Cmb_Period_To = nullptr;
    QPushButton *Cmd_OK = nullptr;
    QPushButton *Cmd_Cancel = nullptr;

public slots:
    void Cmb_Period_From_Click();
    void Cmb_Period_To_Click();
    void Cmd_OK_Click();
    void Cmd_Cancel_Click();

private:
    // A From year typed rather than picked counts as picked once the box is left, when it is
    // one of the list's years: the To list follows it.
    void fromTyped();
    void Form_Load();

    // The enabled states of the controls, set only through applyState().
    struct State
    {
        bool from = false;
        bool to = false;
        bool ok = false;
        bool cancel = false;
    };
    void applyState();
    // Shows the refusal of a typed year and puts the focus into its box.
    void refuse(QComboBox *box, const QString &text);

    Context &m_ctx;
    State m_state;
    // The request the dialog was opened for; OK opens nothing when another command has
    // changed it meanwhile (the dialog does not block the main window).
    MenuState m_menuState = MenuState::UnitChosen;
    qint32 m_unit = 0;
    bool m_recalc = false;
    // The From year the To list was last filled for.
    QString m_toListFrom;
    // Last member: gone first, so that fromTyped never runs while ~QDialog tears down the box.
    SlotGuard m_slotGuard{this};
};

} // namespace tarvik
