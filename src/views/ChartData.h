#pragma once

#include "core/Context.h"

#include <QString>

#include <optional>

namespace tarvik {

class VtChart;

// What the charts read of the state and of the last run, for the chart windows and for
// drawing a chart without one.
class ChartData
{
public:
    explicit ChartData(Context &ctx)
        : m_ctx(ctx)
    {
    }

    Context &context() const { return m_ctx; }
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
    RealTermsSeries startRealTermsSeries(VtChart &chart, int chartType) const;

private:
    Context &m_ctx;
};

} // namespace tarvik
