#pragma once

#include "core/Context.h"
#include "engine/ValueUncertainty.h"
#include "store/ScenarioRows.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <memory>
#include <optional>
#include <QWidget>

class QAbstractItemView;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QThread;

namespace tarvik {

class UncertaintyChart;

// Simulated value drivers for the future: four typed margins give the CVA index; with a
// future WACC, Calculate values the business today and per share over the future series of
// the last calculation run. The window never runs the engine itself.
class Frm_Value_Simulation : public QWidget
{
    Q_OBJECT
public:
    explicit Frm_Value_Simulation(Context &ctx, QWidget *parent = nullptr);
    ~Frm_Value_Simulation() override;

    QLabel *lbl_Header = nullptr;
    QLabel *lbl_Business_Unit = nullptr;
    QLineEdit *Txt_OSM = nullptr;
    QLineEdit *Txt_WCM = nullptr;
    QLineEdit *Txt_NSI = nullptr;
    QLineEdit *Txt_OCFD = nullptr;
    QLineEdit *Txt_CVAI = nullptr;
    QLineEdit *Txt_WACC = nullptr;
    QPushButton *Cmd_Calculate = nullptr;
    QLabel *lbl_TOB = nullptr;
    QLineEdit *Txt_VOB = nullptr;
    QLabel *lblValuePerShare = nullptr;
    QLineEdit *Txt_VPS = nullptr;

    // Saved sets of the inputs and deviations of this unit (in the local file).
    QComboBox *Cmb_Scenario = nullptr;
    QLineEdit *Txt_Scenario_Name = nullptr;
    QPushButton *Cmd_Save_Scenario = nullptr;
    QPushButton *Cmd_Rename_Scenario = nullptr;
    QPushButton *Cmd_Delete_Scenario = nullptr;
    QPushButton *Cmd_Compare_Scenarios = nullptr;
    // The compare view: the saved scenarios side by side; null until opened.
    QDialog *compareView() const { return m_compare; }

    // How sure the value is, beside the inputs: three tabs over the same valuation.
    QTabWidget *Tab_Uncertainty = nullptr;
    // The sensitivity table: the WACC down, one margin across.
    QLineEdit *Txt_Sens_WACC_Step = nullptr;
    QLineEdit *Txt_Sens_WACC_Count = nullptr;
    QComboBox *Cmb_Sens_Margin = nullptr;
    QLineEdit *Txt_Sens_Margin_Step = nullptr;
    QLineEdit *Txt_Sens_Margin_Count = nullptr;
    QComboBox *Cmb_Sens_Figure = nullptr; // total value or value per share
    QPushButton *Cmd_Sensitivity = nullptr;
    QTableWidget *Grid_Sensitivity = nullptr;
    // The tornado: a step per input, in the order of AllSimulationInputs.
    QList<QLineEdit *> Txt_Tornado_Step;
    QPushButton *Cmd_Tornado = nullptr;
    QPushButton *Cmd_Export_Tornado = nullptr;
    UncertaintyChart *Chart_Tornado = nullptr;
    // Monte Carlo: a standard deviation per input, the draws, the seed.
    QList<QLineEdit *> Txt_SD;
    QLineEdit *Txt_Draws = nullptr;
    QLineEdit *Txt_Seed = nullptr;
    QPushButton *Cmd_New_Seed = nullptr;
    QPushButton *Cmd_Monte_Carlo = nullptr;
    QPushButton *Cmd_Export_Histogram = nullptr;
    QLabel *lbl_MC_Figures = nullptr;
    UncertaintyChart *Chart_Histogram = nullptr;

    // What File > Print prints of the window: the sensitivity grid or the chart of the tab on
    // top when it shows one; else none, and the window is printed as it looks.
    QAbstractItemView *printedGrid() const;
    UncertaintyChart *printedChart() const;
    // A Monte Carlo run is under way (off the user-interface thread).
    bool monteCarloRunning() const;
    // The progress dialog of a run that has taken longer than ProgressAfterMs; null before.
    QProgressDialog *monteCarloProgress() const { return m_progress; }
    static constexpr int ProgressAfterMs = 300;

    void Form_Load();
    // Leaving one of the four margin boxes: its text becomes the plain number it reads as
    // (0 for an empty or non-numeric text), then the CVA index follows.
    void marginLeft(QLineEdit *box);
    // After the number format changed and the engine ran again: the series are rebuilt, the
    // total value recomputed in the new format when a WACC is given, the label re-captioned.
    // Results that could not be recomputed (no WACC, a failure, which is reported as
    // Calculate reports one) are emptied.
    void recomputeForNumberFormat();

public slots:
    void Cmd_Calculate_Click();
    void Cmd_Sensitivity_Click();
    void Cmd_Tornado_Click();
    void Cmd_Monte_Carlo_Click();
    void Cmd_New_Seed_Click();
    void Cmd_Save_Scenario_Click();
    void Cmd_Rename_Scenario_Click();
    void Cmd_Delete_Scenario_Click();
    void Cmd_Compare_Scenarios_Click();
    // Fills the boxes from the scenario chosen in Cmb_Scenario.
    void openScenario(int index);
    // After a recalculation: the typed margins and WACC stay, the CVA index follows them and
    // the results are emptied until Calculate runs again.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A Monte Carlo run ended: shown, cancelled or discarded.
    void monteCarloFinished();

private:
    QWidget *buildSensitivityTab();
    QWidget *buildTornadoTab();
    QWidget *buildMonteCarloTab();
    // The five inputs as typed, and the basis of the last run; false after the message
    // that says what is missing or wrong.
    bool readPoint(SimulationInputs &point);
    bool ensureBasis();
    void fillSensitivity(const SimulationInputs &point);
    void fillTornado(const SimulationInputs &point);
    void showMonteCarlo(const MonteCarloResult &result);
    void clearUncertainty();
    QWidget *buildScenarios(QWidget *parent);
    // Re-reads the unit's scenarios into the list, choosing `select` where it is one.
    void loadScenarios(const QString &select = {});
    void stopMonteCarlo();
    void exportChart(UncertaintyChart *chart);
    void recomputeCvaIndex();
    void clearResults();
    void setCaptions();
    bool anyEmpty() const;

    Context &m_ctx;
    // The margin boxes the user went into and has not left yet.
    QSet<QLineEdit *> m_entered;
    bool m_userTab = false; // a Tab key is moving the focus
    std::optional<SimulationBasis> m_basis; // of the last run, once a figure needed it
    // The Monte Carlo run under way: its thread and what it shares with it.
    struct MonteCarloRun;
    std::shared_ptr<MonteCarloRun> m_run;
    QThread *m_worker = nullptr;
    QProgressDialog *m_progress = nullptr;
    QList<ScenarioRow> m_scenarios;
    QPointer<QDialog> m_compare;

};

} // namespace tarvik
