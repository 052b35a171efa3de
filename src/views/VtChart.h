#pragma once

#include <QChartView>
#include <QColor>
#include <QPen>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

class QCategoryAxis;
class QValueAxis;
class QLabel;
class QPainter;
class QPrinter;

namespace tarvik {

// The chart control of the chart windows: a table of columns (series) by rows (points along
// the horizontal axis) that the views fill point by point through a current column and row,
// drawn with Qt Charts. Columns and rows are 1-based.
//
// The control keeps its own table and builds the Qt chart from it when it is shown, resized,
// drawn or read after a change; every drawing (window, export, print) comes from the same
// build code.
//
// Printing, for the Print command of the main window: print(QPrinter&) sets the print
// settings (landscape, margins of 1 cm, the chart stretched over the page and so centred)
// and prints; render(QPainter*, QRectF) draws the chart laid out for any target.
class VtChart : public QChartView
{
    Q_OBJECT
public:
    enum Type { Bars2d = 1, Lines2d = 3 };
    // The statistic flag that asks for a series' least-squares line.
    static constexpr int RegressionFlag = 16;

    explicit VtChart(QWidget *parent = nullptr);
    ~VtChart() override;

    // ---- The operations the views fill the control with ----
    void setChartType(int type);
    int chartType() const { return m_type; }
    // The further property of the category chart: the series of a row stack in one bar.
    void setStacked(bool stacked);
    bool stacked() const { return m_stacked; }
    void setColumnCount(int count);
    int columnCount() const { return int(m_data.size()); }
    // Columns whose label shows in the legend (the first `count`); 0 hides the legend.
    void setColumnLabelCount(int count);
    int columnLabelCount() const { return m_columnLabelCount; }
    void setRowCount(int count);
    int rowCount() const { return int(m_rowLabels.size()); }
    void setColumn(int column);
    void setRow(int row);
    int column() const { return m_column; }
    int row() const { return m_row; }
    // The data of the current point; a value that is not finite leaves it empty.
    void setData(double value);
    // The empty text: the point stays empty (no bar, a gap in a line).
    void setDataEmpty();
    void setColumnLabel(const QString &label);
    void setRowLabel(const QString &label);
    void setTitleText(const QString &title);
    QString titleText() const { return m_title; }
    // A second line under the title, for a chart that cannot show its values.
    void setNote(const QString &note);
    QString note() const { return m_note; }
    void setValueAxisTitle(const QString &title);
    QString valueAxisTitle() const { return m_valueAxisTitle; }
    // Empties the table, its labels, titles, statistic lines and grid pens, back to a new
    // control's type; the series colours of the stored layout stay.
    void clear();
    // The repaint switch: on, the chart follows the table from its next drawing on.
    void setRepaint(bool on);

    // The stored layout of a chart window: the colour of series n.
    void setSeriesColor(int series, const QColor &color);
    QColor seriesColor(int series) const;

    struct StatLine
    {
        int flags = 0;
        QColor color;
        Qt::PenStyle style = Qt::SolidLine;
        int width = 1;
    };
    void setStatLine(int series, const StatLine &line);
    std::optional<StatLine> statLine(int series) const;
    // The value axis' major and minor grid lines.
    void setValueGridPens(const QPen &major, const QPen &minor);

    // The number pattern of the values in the hover tooltips; RatioPattern for ratios.
    void setValuePattern(const QString &pattern) { m_valuePattern = pattern; }
    // Ratios keep their sign and size: at least two decimals and two significant digits
    // (-0.0011 stays "-0.0011", 0.1234 shows "0.12").
    static inline const QString RatioPattern = QStringLiteral("ratio");
    static QString ratioText(double value);
    // What the chart says, under its title and instead of a value axis, when it has no value
    // at all: "Mill has no figures for the period" (the years of the rows follow).
    void setEmptyText(const QString &text);
    // The text that a chart without values shows; empty while it has a value.
    QString emptyNote() const;

    // ---- Reading back ----
    std::optional<double> data(int column, int row) const;
    QString columnLabel(int column) const;
    QString rowLabel(int row) const;
    QStringList rowLabels() const { return m_rowLabels; }

    // The least-squares line of a series over its non-empty points, x being the row number:
    // value = slope × row + intercept. None with fewer than two distinct rows.
    struct Fit
    {
        double slope;
        double intercept;
    };
    std::optional<Fit> regression(int series) const;

    // The Qt chart as drawn now (built from the table first when needed).
    QChart *builtChart();
    // The tooltip text of a point: series, year, formatted value; empty for an empty point.
    QString tooltipText(int column, int row) const;
    // The point under `pos` (viewport pixels): the bar it is on, or the nearest point of a
    // line within HitRadius pixels; {0, 0} for none.
    static constexpr int HitRadius = 8;
    std::pair<int, int> pointAt(const QPoint &pos);

    // ---- Drawing elsewhere ----
    // Draws the chart into `target`, laid out as for a window of `target`'s size in pixels.
    void render(QPainter *painter, const QRectF &target);
    // Prints one page with the print settings (see the class comment).
    void print(QPrinter &printer);

signals:
    // The context menu's export entry; the window that holds the chart answers it.
    void exportRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void ensureBuilt();
    void markDirty();
    // A new chart from the table; `interactive` connects the hover tooltips.
    QChart *buildChart(bool interactive);
    struct ValueRange;
    void addBars(QChart *chart, QCategoryAxis *categories, QValueAxis *values, bool interactive, ValueRange &range);
    void addLines(QChart *chart, QCategoryAxis *categories, QValueAxis *values, ValueRange &range) const;
    void fitCategoryLabels(QChart *chart, qreal width) const;
    // Names every `every`-th row on the year axis, from the first.
    void setYearLabels(QCategoryAxis *axis, int every) const;
    QColor colorOf(int series) const;
    std::vector<std::optional<double>> &currentColumnData();
    // Shows the hover value of the point under `pos`, or hides it.
    void updateHover(const QPoint &pos);

    int m_type = Lines2d; // what a view that sets no type shows
    bool m_stacked = false;
    int m_columnLabelCount = 0;
    int m_column = 1;
    int m_row = 1;
    std::vector<std::vector<std::optional<double>>> m_data; // [column][row]
    QStringList m_columnLabels;
    QStringList m_rowLabels;
    QString m_title;
    QString m_note;
    QString m_valueAxisTitle;
    QString m_emptyText;
    // The bar the pointer is on, as the bars report it ({0, 0}: none).
    std::pair<int, int> m_hoveredBar{0, 0};
    // The hover value: a label of its own, shown for as long as the pointer is on the point
    // (a tooltip times out and needs the pointer exactly on a line's marker).
    QLabel *m_hover = nullptr;
    QString m_valuePattern = QStringLiteral("#,#0.00");
    std::map<int, QColor> m_seriesColors;
    std::map<int, StatLine> m_statLines;
    std::optional<std::pair<QPen, QPen>> m_gridPens;
    bool m_dirty = true;
    bool m_rebuildQueued = false;
};

} // namespace tarvik
