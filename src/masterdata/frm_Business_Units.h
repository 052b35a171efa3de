#pragma once

#include "core/Context.h"
#include "store/BusinessUnitRows.h"
#include "store/CurrencyRows.h"
#include "widgets/EditState.h"

#include <QList>
#include <QVariant>
#include <QWidget>

#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarvik {

class RecordNavigator;

// Adds, edits and deletes business units: name, currency, shares, debt and comments.
// Edits are held in the boxes until Save; Undo discards them.
class frm_Business_Units : public QWidget
{
    Q_OBJECT
public:
    explicit frm_Business_Units(Context &ctx, QWidget *parent = nullptr);

    QLabel *lbl_Select = nullptr;
    QComboBox *Cmb_Business_Units = nullptr;
    QGroupBox *Frame1 = nullptr;
    QLineEdit *Txt_Name = nullptr;
    QComboBox *Cmb_Currency = nullptr;
    QLineEdit *Txt_Currency_ID = nullptr; // hidden; the currency ID the row is saved with
    QLineEdit *Txt_Shares = nullptr;
    QLineEdit *Text1 = nullptr; // debt, in percent
    QPlainTextEdit *Txt_Comments = nullptr;
    RecordNavigator *Data1 = nullptr;
    QPushButton *Cmd_Add = nullptr;
    QPushButton *Cmd_Undo = nullptr;
    QPushButton *Cmd_Save = nullptr;
    QPushButton *Cmd_Delete = nullptr;
    QPushButton *Cmd_OK = nullptr;

    // Whether typed changes wait for Save.
    bool hasUnsavedChanges() const { return !m_edit.browsing(); }

public slots:
    void Cmb_Business_Units_Click();
    void Cmb_Currency_Click();
    void Txt_Name_Change();
    void Txt_Shares_Change();
    void Text1_Change();
    void Txt_Comments_Change();
    void Cmd_Add_Click();
    void Cmd_Save_Click();
    void Cmd_Undo_Click();
    void Cmd_Delete_Click();
    void Cmd_OK_Click();
    void Data1_Reposition();
    void Data1_Validate();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // "ABC (Country)"
    static QString currencyEntry(const CurrencyRow &c);

    void Form_Load();
    // The enabled states of every control, from the mode and the row shown.
    void applyState();
    bool loadUnits();
    bool loadCurrencies();
    void fillUnitCombo();
    // Shows the unit at `row` of the list in the boxes, or empty boxes for -1; never starts
    // editing.
    void showRow(int row);
    void showCurrency(const QVariant &currencyId);
    void editCheck();
    void Data1_Error(const QString &text);
    // A value the unit cannot have: the message, and the focus on the box.
    void refuse(const QString &text, QWidget *box);
    std::optional<BusinessUnitRow> typedUnit();
    // Rereads the units and shows the one with `id` as stored now (another row when it is gone).
    void showStored(qint32 id);
    // After a save that met another user's change: that version shows, with the boxes the
    // user changed holding what was typed, still editing.
    void reloadKeepingEdits(const BusinessUnitRow &typed);

    static inline const QString What = QStringLiteral("business unit");

    Context &m_ctx;
    QList<BusinessUnitRow> m_units;          // units with a name, in name order: the rows of Data1
    QList<CurrencyRow> m_currencies; // currencies with a name, in table order
    int m_current = -1;           // row of m_units shown, -1 for none
    // The shown row's shares and their grouped text: that text, left as it is, reads back as
    // the stored value; a typed text follows the plain number rules.
    QVariant m_shares;
    QString m_sharesShown;
    EditState m_edit;
};

} // namespace tarvik
