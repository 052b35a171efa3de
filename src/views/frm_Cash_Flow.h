#pragma once

#include "core/Context.h"

#include <QColor>
#include <QFontMetrics>
#include <QHash>
#include <QWidget>

#include <optional>

class QLabel;

namespace tarvik {

class FlexGrid;

// The cash flow report: the current unit's yearly results from Cash_Flow_Table, one column
// per year Start_Year..Last_Year, one line per result. Built once when it opens; read-only.
class frm_Cash_Flow : public QWidget
{
    Q_OBJECT
public:
    // One result line of the report.
    struct Line
    {
        int row; // grid row
        const char *label;
        QColor color;
        int column; // Cash_Flow_Table column
        bool bold;
    };
    static const Line Lines[11];
    static constexpr int SeparatorRows[4] = {5, 10, 14, 20};
    static constexpr int GridRows = 35;
    static constexpr int LabelColumnTwips = 2700;
    static constexpr int GridWidthTwips = 11800;
    // Width of the filler column before it is widened to the grid's edge.
    static constexpr int FillerTwips = 200;

    explicit frm_Cash_Flow(Context &ctx, QWidget *parent = nullptr);

    QLabel *lbl_BU = nullptr;
    QLabel *lbl_Currency = nullptr;
    FlexGrid *Grid1 = nullptr;

    void Form_Load();
    void FormatGrids();
    void PrintValues();

public slots:
    // Re-reads the engine arrays in place after a recalculation, keeping the scroll position.
    void refresh();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    // Widens the last, empty column so that the columns end at the grid's right edge.
    void fitFiller();
    // The text of one cell: the Cash_Flow_Table value formatted, empty for an empty cell or a
    // year the arrays do not hold.
    QString cellText(int year, const Line &line, const QString &format) const;
    int textTwips(const QString &text, bool bold) const;

    Context &m_ctx;
    // Text widths measured so far, by text and boldness: a year's column repeats the shapes of
    // the others (one fill measures thousands of texts).
    mutable QHash<std::pair<QString, bool>, int> m_textTwips;
    // Whether `text` in the grid's font could be wider than `twips`, judged without shaping it.
    bool mayBeWider(const QString &text, int twips) const;
    struct Advances
    {
        explicit Advances(const QFont &font)
            : metrics(font)
        {
        }
        QFontMetrics metrics;
        QHash<char16_t, int> advance;
    };
    mutable std::optional<Advances> m_advances;
};

} // namespace tarvik
