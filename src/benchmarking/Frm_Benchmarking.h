#pragma once

#include "core/Context.h"
#include "store/BenchmarkingRows.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressDialog;
class QPushButton;
class QSqlQueryModel;
class QTableView;

namespace tarvik {

class FlexGrid;

// The three outputs of the benchmarking window.
enum class BenchmarkOutput { ValueDrivers, ValueCreation, ValueBoxes };

// Marks the units to compare on the work table Business_Units_Local, chooses the common
// period, currency, quantity and decimals, shows whether each unit's figures are complete
// for the period, and starts the outputs, each computed over all marked units at once.
// Closing the window gives the state back the currency of the unit chosen for single-unit
// analysis, which the comparison currency replaced while it was open.
class Frm_Benchmarking : public QWidget
{
    Q_OBJECT
public:
    explicit Frm_Benchmarking(Context &ctx, QWidget *parent = nullptr);
    ~Frm_Benchmarking() override;

    // Makes the window of an output (not shown yet); null when that output cannot open.
    // The value boxes are built in; the reports come from whoever offers them.
    using OutputFactory = std::function<QWidget *(Context &ctx, BenchmarkOutput output)>;
    static void setReportFactory(OutputFactory factory);

    // Runs over more than this many units show their progress.
    static constexpr int QuietRun = 3;

    int chosenUnit() const { return m_chosenUnit; }
    // The output window open now, if any.
    QWidget *output() const { return m_output; }

    QLabel *lbl_Title = nullptr;
    FlexGrid *Flexdata = nullptr;
    QLabel *lbl_Cash_Flow = nullptr;
    QTableView *DBGrid_Cash_Flow = nullptr;
    QGroupBox *Frame_Data = nullptr;
    QComboBox *Cmb_Period_From = nullptr;
    QComboBox *Cmb_Period_TO = nullptr;
    QComboBox *Cmb_Currency = nullptr;
    QComboBox *Cmb_Quantity = nullptr;
    QComboBox *Cmb_Decimals = nullptr;
    QPushButton *Cmd_Select_BU = nullptr;
    QPushButton *Cmd_Unselect_BU = nullptr;
    QGroupBox *Frame_Output = nullptr;
    QPushButton *Cmd_VD = nullptr;
    QPushButton *Cmd_VC = nullptr;
    QPushButton *Cmd_VB = nullptr;
    QPushButton *Cmd_Close = nullptr;

private slots:
    void Cmb_Period_From_Click();
    void Cmb_Period_TO_Click();
    void Cmb_Currency_Click();
    void Cmb_Quantity_Click();
    void Cmb_Decimals_Click();
    void Flexdata_Click();
    void Flexdata_DblClick();
    void Cmd_Select_BU_Click();
    void Cmd_Unselect_BU_Click();
    void Cmd_VD_Click();
    void Cmd_VC_Click();
    void Cmd_VB_Click();
    void Cmd_Close_Click();

private:
    void build();
    void Form_Load();
    void Enable_Controls();
    void Fill_Periods();
    void Fill_Currency();
    void Fill_Quantity();
    void Fill_Decimals();
    void fillMSFlex();
    void Change_Selection();
    void Check_Controls();
    void Update_Cash_Flow_Data();
    void Format_Cash_Flow_Grid();
    // The steps of the three output buttons.
    void openOutput(BenchmarkOutput output);
    bool runBenchmark();
    // The window, or the child frame around it inside the main window.
    QWidget *frame();
    // The ID in the grid's current row; 0 when the row holds no unit.
    int currentRowUnit() const;

    Context &m_ctx;
    int m_chosenUnit = 0;
    MarkChange m_pendingAction = MarkChange::Toggle;
    QVariant m_firstYear;
    QVariant m_lastYear;
    QList<CurrencyChoice> m_currencies;
    QSqlQueryModel *m_cashFlow = nullptr;
    QPointer<QWidget> m_output;
    QPointer<QProgressDialog> m_progress;
    // The currency in force when the window opened, given back when it closes.
    qint32 m_unitCurrencyId = 0;
    Variant m_unitCurrencyAbbreviation;
};

} // namespace tarvik
