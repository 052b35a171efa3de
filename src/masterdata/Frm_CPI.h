#pragma once

#include "core/Context.h"
#include "store/CpiRows.h"

#include <QList>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarvik {

class FlexGrid;

// Maintains the consumer price index series of the currencies: adds or overwrites one year
// or a series of years growing by a yearly change, and deletes one year, a series or all
// years. Locked years are never changed.
class Frm_CPI : public QWidget
{
    Q_OBJECT
public:
    explicit Frm_CPI(Context &ctx, QWidget *parent = nullptr);

    QComboBox *Cmb_Currency = nullptr;
    FlexGrid *Flexdata = nullptr;
    QGroupBox *Frame_Function = nullptr;
    QGroupBox *Frame_Period = nullptr;
    // Control arrays, indexed from 1 as their option numbers: function 1 add/edit, 2 delete;
    // period range 1 single year, 2 year series, 3 all years.
    std::array<QRadioButton *, 3> Option_Function{};
    std::array<QRadioButton *, 4> Option_Period{};
    QLineEdit *Txt_StartYear = nullptr;
    QLineEdit *Txt_CPI = nullptr;
    QLineEdit *Txt_EndYear = nullptr;
    QLineEdit *Txt_Change = nullptr;
    QPushButton *Cmd_Update = nullptr;
    QPushButton *Cmd_Close = nullptr;

public slots:
    void Cmb_Currency_Click();
    void Flexdata_Click(int row, int col);
    void Option_Function_Click(int index);
    void Option_Period_Click(int index);
    void Cmd_Update_Click();
    void Cmd_Close_Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Currency
    {
        qint32 id = 0;
        QString entry; // "Name  (ABC)"
    };

    void Form_Load();
    void Get_Currencies();
    void fillMSFlex();
    void Optionbuttons();
    // The enabled inputs for the chosen function and period range.
    void applyState();
    bool readSeries();
    // Validates the enabled inputs in their fixed order; the first failure is shown.
    bool Check_Field_Values();
    void fail(const QString &message, QWidget *focus);

    // The updates; each returns false when it refused or failed (after its message).
    bool addSingleYear();
    bool addYearSeries();
    bool deleteSingleYear();
    bool deleteYearSeries();
    bool deleteAllYears();
    // Writes or deletes years through the store; a locked year refuses with `lockedMessage`.
    // A write that failed: another user's change asks Reload / Overwrite / Cancel; true when
    // the write is to be made again with `check` (Overwrite).
    bool otherUsersChange(const std::optional<Error> &e, WriteCheck &check);
    bool writeYears(const QList<CpiYear> &years, const QString &lockedMessage);
    bool removeYears(std::optional<std::pair<int, int>> range, const QString &lockedMessage);

    Context &m_ctx;
    QButtonGroup *m_functions = nullptr;
    QButtonGroup *m_periods = nullptr;
    QList<Currency> m_currencies;
    QList<CpiYear> m_series; // the chosen currency's rows in year order
    qint32 m_currencyId = 0;
    int m_function = 1;
    int m_period = 1;
    // The validated inputs.
    double m_startYear = 0;
    qint16 m_endYear = 0;
    double m_cpi = 0;
    float m_change = 0;
};

} // namespace tarvik
