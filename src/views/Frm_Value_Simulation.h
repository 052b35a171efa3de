#pragma once

#include "core/Context.h"

#include <QSet>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvik {

// Simulated value drivers for the future: four typed margins give the CVA index; with a
// future WACC, Calculate values the business today and per share over the future series of
// the last calculation run. The window never runs the engine itself.
class Frm_Value_Simulation : public QWidget
{
    Q_OBJECT
public:
    explicit Frm_Value_Simulation(Context &ctx, QWidget *parent = nullptr);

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
    // After a recalculation: the typed margins and WACC stay, the CVA index follows them and
    // the results are emptied until Calculate runs again.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void recomputeCvaIndex();
    void clearResults();
    void setCaptions();
    bool anyEmpty() const;

    Context &m_ctx;
    // The margin boxes the user went into and has not left yet.
    QSet<QLineEdit *> m_entered;
    bool m_userTab = false; // a Tab key is moving the focus

};

} // namespace tarvik
