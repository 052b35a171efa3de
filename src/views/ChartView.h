#pragma once

#include "core/Context.h"

#include <QWidget>

#include <optional>

namespace tarvik {

class VtChart;

// A chart window: one unit's results in the chart control VtChart1, filling the window.
// Each window fills the control in its Form_Load, once when it opens and again on refresh().
class ChartView : public QWidget
{
    Q_OBJECT
public:
    VtChart *VtChart1 = nullptr;

    // Fills the chart from the engine's arrays or the result tables.
    virtual void Form_Load() = 0;

public slots:
    // Re-reads the data in place, for open views that follow their data.
    void refresh();
    // Asks for a file and a picture size and writes the chart as PNG or SVG.
    void exportChart();

protected:
    ChartView(Context &ctx, const QString &name, const QString &caption, QWidget *parent);

    // Year text as the row labels show it: with the blank a non-negative number carries
    // where asked, else plain digits.
    static QString yearText(int year, bool leadingBlank);
    // What the chart says when it has no value: "<unit> has no figures for the period".
    QString emptyText() const;
    // Quantity_Suffix followed by Currency_Abbreviation.
    QString valueAxisTitle() const;
    // Last_Year − Start_Year + 1, never below 0.
    int investmentYears() const;
    // A Cash_Flow_Table cell of the last run; none where it is empty or the run did not
    // reach that year.
    std::optional<double> cashFlow(int year, int column) const;
    // The number pattern of amounts (Decimals).
    QString amountPattern() const;
    // The note of a real-terms chart whose current year has no CPI in the engine, or empty.
    QString missingCpiNote(int currentYear) const;

    // The start of a chart of one series over the analysis period in money of the current
    // year: its type, one column without a legend, one row per year, the value pattern, and
    // the note when the engine has no CPI for the current year.
    struct RealTermsSeries
    {
        int from;
        int rows;
        int currentYear;
        QString note;
    };
    RealTermsSeries startRealTermsSeries(int chartType);

    Context &m_ctx;
};

} // namespace tarvik
