/*
 * Keeps a table of optional numbers with row and column labels, numbered from 1, and turns it into
 * a bar or line chart. The setters change only the table and the settings and mark the view dirty;
 * ensureBuilt() later replaces the whole QChart with a new one from buildChart(), when the view is
 * shown, resized, hovered over or read, or when the queued timer fires. The pointer position is
 * matched to a table cell for the hover label. render() and print() build a separate chart from
 * the same table, so output does not depend on what is on screen.
 */
#include "VtChart.h"

#include "ChartImage.h"

#include "core/NumberPattern.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QStackedBarSeries>
#include <QTimer>
#include <QValueAxis>

#include <cmath>

namespace tarvik {

namespace {

// Colours of the series that a chart's stored layout leaves open.
const QColor DefaultColors[] = {
    QColor(31, 119, 180),  QColor(255, 127, 14), QColor(44, 160, 44),   QColor(214, 39, 40),
    QColor(148, 103, 189), QColor(140, 86, 75),  QColor(227, 119, 194), QColor(127, 127, 127),
};

constexpr int LinePenWidth = 2;

} // namespace

VtChart::VtChart(QWidget *parent)
    : QChartView(parent)
{
    setObjectName(QStringLiteral("VtChart1"));
    setRenderHint(QPainter::Antialiasing);
    // The chart view's own first chart is handed back, not deleted, when another is set.
    QChart *initial = chart();
    setChart(new QChart);
    delete initial;
    // Without tracking, move events arrive only while a button is held, and the hover label would
    // not follow the pointer.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    m_hover = new QLabel(this);
    m_hover->setObjectName(QStringLiteral("lbl_Hover"));
    m_hover->setFrameShape(QFrame::Box);
    m_hover->setMargin(4);
    m_hover->setAutoFillBackground(true);
    m_hover->setForegroundRole(QPalette::ToolTipText);
    m_hover->setBackgroundRole(QPalette::ToolTipBase);
    // Otherwise the label could take the mouse events when the pointer runs over it.
    m_hover->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hover->hide();
}

VtChart::~VtChart() = default;

void VtChart::markDirty()
{
    m_dirty = true;
    // A view that never switches repainting on is still drawn from the whole table, once.
    if (!m_rebuildQueued) {
        // A batch of setter calls queues one timer, which runs once control is back in the event
        // loop. A hidden view stays dirty until showEvent(); with this as the context, the call is
        // dropped if the view is destroyed first.
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildQueued = false;
            if (isVisible())
                ensureBuilt();
        });
    }
}

void VtChart::setChartType(int type)
{
    // Every type other than Lines2d is taken as bars.
    m_type = type == Lines2d ? Lines2d : Bars2d;
    markDirty();
}

void VtChart::setStacked(bool stacked)
{
    m_stacked = stacked;
    markDirty();
}

void VtChart::setColumnCount(int count)
{
    // New columns get rowCount() empty points, because data() and the chart builders index each
    // column up to rowCount(). Values in the remaining columns are kept.
    m_data.resize(size_t(qMax(0, count)), std::vector<std::optional<double>>(size_t(rowCount())));
    while (m_columnLabels.size() < columnCount())
        m_columnLabels.append(QString());
    m_columnLabels.resize(columnCount());
    markDirty();
}

void VtChart::setColumnLabelCount(int count)
{
    // A count of 0 hides the legend; in a line chart, columns above the count get no legend entry.
    m_columnLabelCount = qMax(0, count);
    markDirty();
}

void VtChart::setRowCount(int count)
{
    // Each column is resized along with the labels, so that the table stays rectangular; cutting
    // rows drops their values.
    count = qMax(0, count);
    for (auto &column : m_data)
        column.resize(size_t(count));
    while (m_rowLabels.size() < count)
        m_rowLabels.append(QString());
    m_rowLabels.resize(count);
    markDirty();
}

void VtChart::setColumn(int column)
{
    // The position is not checked here; the setters that use it ignore a cell outside the table.
    m_column = column;
}

void VtChart::setRow(int row)
{
    m_row = row;
}

std::vector<std::optional<double>> &VtChart::currentColumnData()
{
    // A shared empty column for a position outside the table; it has no elements, so callers check
    // the position before they index.
    static std::vector<std::optional<double>> outside;
    if (m_column < 1 || m_column > columnCount())
        return outside;
    return m_data[size_t(m_column - 1)];
}

void VtChart::setData(double value)
{
    if (m_row < 1 || m_row > rowCount() || m_column < 1 || m_column > columnCount())
        return;
    // NaN and infinities would break the axis ranges: they are empty points.
    auto &column = currentColumnData();
    if (std::isfinite(value))
        column[size_t(m_row - 1)] = value;
    else
        column[size_t(m_row - 1)].reset();
    markDirty();
}

void VtChart::setDataEmpty()
{
    if (m_row < 1 || m_row > rowCount() || m_column < 1 || m_column > columnCount())
        return;
    currentColumnData()[size_t(m_row - 1)].reset();
    markDirty();
}

void VtChart::setColumnLabel(const QString &label)
{
    if (m_column < 1 || m_column > columnCount())
        return;
    m_columnLabels[m_column - 1] = label;
    markDirty();
}

void VtChart::setRowLabel(const QString &label)
{
    if (m_row < 1 || m_row > rowCount())
        return;
    m_rowLabels[m_row - 1] = label;
    markDirty();
}

void VtChart::setTitleText(const QString &title)
{
    m_title = title;
    markDirty();
}

void VtChart::setNote(const QString &note)
{
    m_note = note;
    markDirty();
}

void VtChart::setValueAxisTitle(const QString &title)
{
    m_valueAxisTitle = title;
    markDirty();
}

// Empties the table and resets the type to lines and the current cell to 1, 1. Series colours, the
// empty text and the value pattern are kept, so a chart filled again afterwards still uses them.
void VtChart::clear()
{
    m_type = Lines2d;
    m_stacked = false;
    m_columnLabelCount = 0;
    m_column = m_row = 1;
    m_data.clear();
    m_columnLabels.clear();
    m_rowLabels.clear();
    m_title.clear();
    m_note.clear();
    m_valueAxisTitle.clear();
    m_statLines.clear();
    m_gridPens.reset();
    markDirty();
}

// Passing false has no effect, since the setters do not redraw at once in either case.
void VtChart::setRepaint(bool on)
{
    // The chart is built from the table when it is next shown, resized, drawn or read, so
    // that it is laid out once, at the window's size.
    if (on)
        markDirty();
}

void VtChart::setSeriesColor(int series, const QColor &color)
{
    m_seriesColors[series] = color;
    markDirty();
}

QColor VtChart::seriesColor(int series) const
{
    return colorOf(series);
}

QColor VtChart::colorOf(int series) const
{
    if (auto it = m_seriesColors.find(series); it != m_seriesColors.end())
        return it->second;
    constexpr int n = int(std::size(DefaultColors));
    // Series count from 1 and the default colours repeat: with eight of them, series 9 gets the
    // first again. Adding n before the second remainder keeps the index valid for 0 and below, so
    // series 0 gets the last colour.
    return DefaultColors[((series - 1) % n + n) % n];
}

void VtChart::setStatLine(int series, const StatLine &line)
{
    // The series number is not checked here; buildChart() skips a line whose series does not
    // exist, because regression() then returns nothing.
    m_statLines[series] = line;
    markDirty();
}

std::optional<VtChart::StatLine> VtChart::statLine(int series) const
{
    if (auto it = m_statLines.find(series); it != m_statLines.end())
        return it->second;
    return std::nullopt;
}

void VtChart::setValueGridPens(const QPen &major, const QPen &minor)
{
    m_gridPens = std::make_pair(major, minor);
    markDirty();
}

std::optional<double> VtChart::data(int column, int row) const
{
    if (column < 1 || column > columnCount() || row < 1 || row > rowCount())
        return std::nullopt;
    return m_data[size_t(column - 1)][size_t(row - 1)];
}

QString VtChart::columnLabel(int column) const
{
    return column >= 1 && column <= columnCount() ? m_columnLabels[column - 1] : QString();
}

QString VtChart::rowLabel(int row) const
{
    return row >= 1 && row <= rowCount() ? m_rowLabels[row - 1] : QString();
}

// Least squares line through the filled points of a column, with the row number from 1 as x, not
// the year in the label. Values 2, 4, 6 give the means 2 and 4, varX = 14 - 12 = 2 and a slope of
// (28 - 24) / 2 = 2, with intercept 0. Fewer than two points give no line.
std::optional<VtChart::Fit> VtChart::regression(int series) const
{
    if (series < 1 || series > columnCount())
        return std::nullopt;
    const auto &values = m_data[size_t(series - 1)];
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t r = 0; r < values.size(); ++r) {
        // An empty row is left out of the sums, but the rows after it keep their numbers, so a gap
        // does not pull the points together.
        if (!values[r])
            continue;
        const double x = double(r + 1);
        const double y = *values[r];
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    // Centred sums: the years are large and close together.
    if (n < 2)
        return std::nullopt;
    const double mx = sx / n;
    const double my = sy / n;
    const double varX = sxx - n * mx * mx;
    if (!(varX > 0))
        return std::nullopt;
    const double slope = (sxy - n * mx * my) / varX;
    return Fit{slope, my - slope * mx};
}

QString VtChart::ratioText(double value)
{
    // Comparing with 0 also catches minus zero, which is then written as 0.00; log10 below could
    // take neither zero nor an infinity.
    if (value == 0 || !std::isfinite(value))
        return QLocale().toString(value == 0 ? 0.0 : value, 'f', 2);
    const int magnitude = int(std::floor(std::log10(std::abs(value))));
    // Two significant digits for small values, with at least 2 and at most 12 decimals: 0.00123
    // has magnitude -3 and gets 4 decimals, 0.0012, while 12.3 gets 2, 12.30.
    const int decimals = qBound(2, 1 - magnitude, 12);
    return QLocale().toString(value, 'f', decimals);
}

QString VtChart::tooltipText(int column, int row) const
{
    const std::optional<double> value = data(column, row);
    if (!value)
        return {};
    // A column without a label is named by the chart title instead.
    QString series = columnLabel(column);
    if (series.isEmpty())
        series = m_title;
    return series + QLatin1Char('\n') + rowLabel(row).trimmed() + QStringLiteral(": ") +
           (m_valuePattern == RatioPattern ? ratioText(*value) : formatNumber(*value, m_valuePattern));
}

void VtChart::setEmptyText(const QString &text)
{
    m_emptyText = text;
    markDirty();
}

QString VtChart::emptyNote() const
{
    if (m_emptyText.isEmpty())
        return {};
    // One value anywhere in the table is enough for no note.
    for (const auto &column : m_data)
        for (const auto &value : column)
            if (value)
                return {};
    QString years;
    // The first and last row labels give the span: the text "No values for" with rows 2021 to 2025
    // becomes "No values for 2021-2025."
    if (rowCount() > 0)
        years = QLatin1Char(' ') + m_rowLabels.first().trimmed() +
                (rowCount() > 1 ? QStringLiteral("-") + m_rowLabels.last().trimmed() : QString());
    return m_emptyText + years + QLatin1Char('.');
}

std::pair<int, int> VtChart::pointAt(const QPoint &pos)
{
    // A rebuild resets the hovered bar, so it has to happen before that pair is read.
    ensureBuilt();
    // Bars report the pointer through their hover signal, so the position is needed only for
    // lines. The pair 0, 0 means no point, as columns and rows start at 1.
    if (m_type == Bars2d)
        return m_hoveredBar;
    QChart *c = chart();
    const QList<QAbstractSeries *> all = c->series();
    if (all.isEmpty())
        return {0, 0};
    std::pair<int, int> best{0, 0};
    // Only a point closer than this distance counts; of two equally near points the earlier column
    // wins, because the comparison below is strict.
    double nearest = HitRadius + 0.5;
    for (int col = 1; col <= columnCount(); ++col)
        for (int r = 1; r <= rowCount(); ++r) {
            const std::optional<double> v = m_data[size_t(col - 1)][size_t(r - 1)];
            if (!v)
                continue;
            // Row r is drawn at x = r - 1. All series share the same two axes, so the first one
            // serves to map the points of every column into the viewport, where pos is measured.
            const QPointF at = mapFromScene(c->mapToScene(c->mapToPosition(QPointF(r - 1, *v), all.first())));
            const double d = std::hypot(at.x() - pos.x(), at.y() - pos.y());
            if (d < nearest) {
                nearest = d;
                best = {col, r};
            }
        }
    return best;
}

void VtChart::updateHover(const QPoint &pos)
{
    const auto [column, row] = pointAt(pos);
    const QString text = column > 0 ? tooltipText(column, row) : QString();
    if (text.isEmpty()) {
        m_hover->hide();
        return;
    }
    m_hover->setText(text);
    m_hover->adjustSize();
    // Beside the pointer, inside the chart.
    QPoint at = viewport()->mapTo(this, pos) + QPoint(14, 16);
    at.setX(qMin(at.x(), width() - m_hover->width() - 2));
    at.setY(qMin(at.y(), height() - m_hover->height() - 2));
    // The lower limit is applied last: a label larger than the view starts at the left or top
    // edge, so its beginning can be read.
    m_hover->move(qMax(0, at.x()), qMax(0, at.y()));
    m_hover->raise();
    m_hover->show();
}

void VtChart::mouseMoveEvent(QMouseEvent *event)
{
    // The bars learn of the pointer first (their hover signals), then the value follows.
    QChartView::mouseMoveEvent(event);
    updateHover(event->position().toPoint());
}

void VtChart::leaveEvent(QEvent *event)
{
    // Forgets the bar as well, so that pointAt() does not go on reporting one the pointer has
    // left.
    m_hoveredBar = {0, 0};
    m_hover->hide();
    QChartView::leaveEvent(event);
}

// The chart stays owned by the view, and the pointer is good only until the next rebuild, which
// deletes it.
QChart *VtChart::builtChart()
{
    ensureBuilt();
    return chart();
}

void VtChart::ensureBuilt()
{
    if (!m_dirty)
        return;
    // Cleared before the work starts, so that a nested call made during the rebuild returns at
    // once.
    m_dirty = false;
    // The remembered cell and the shown text refer to the old table and may no longer exist in the
    // new one.
    m_hoveredBar = {0, 0};
    m_hover->hide();
    QChart *old = chart();
    // setChart() gives the previous chart back to the caller, so it is deleted here, after the new
    // one has taken its place.
    setChart(buildChart(true));
    delete old;
    // Until the plot area has a width, the view's width less 120 serves as an estimate.
    fitCategoryLabels(chart(), chart()->plotArea().width() > 0 ? chart()->plotArea().width() : width() - 120);
}

// The value range over every drawn value, zero included for bars.
struct VtChart::ValueRange
{
    // Starts inverted, so low above high means that no value was included; addBars() and
    // buildChart() test for that.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void include(double v)
    {
        low = qMin(low, v);
        high = qMax(high, v);
    }
};

// One bar set per column; stacked bars count the sums of a row's positive and negative parts.
void VtChart::addBars(QChart *chart, QCategoryAxis *categories, QValueAxis *values, bool interactive,
                      ValueRange &range)
{
    const int rows = rowCount();
    const bool legend = m_columnLabelCount > 0;
    QAbstractBarSeries *bars = m_stacked ? static_cast<QAbstractBarSeries *>(new QStackedBarSeries)
                                         : static_cast<QAbstractBarSeries *>(new QBarSeries);
    std::vector<double> positive(size_t(rows), 0.0), negative(size_t(rows), 0.0);
    for (int c = 1; c <= columnCount(); ++c) {
        auto *set = new QBarSet(columnLabel(c));
        const QColor color = colorOf(c);
        set->setColor(color);
        set->setBorderColor(color.darker(130));
        QList<qreal> points;
        points.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            const auto &v = m_data[size_t(c - 1)][size_t(r)];
            // A bar set needs an entry for every row to keep the later bars in place, so an empty
            // point becomes a bar of height 0. It does not count towards the value range.
            points.append(v.value_or(0.0));
            if (!v)
                continue;
            // Stacked bars grow up and down from zero separately: 5, -2 and 3 in one row make the
            // range -2 to 8, not a single sum of 6.
            if (m_stacked)
                (*v >= 0 ? positive : negative)[size_t(r)] += *v;
            else
                range.include(*v);
        }
        set->append(points);
        if (interactive)
            connect(set, &QBarSet::hovered, this, [this, c](bool status, int index) {
                // The signal counts rows from 0, the table from 1. Leaving a bar clears the pair
                // only while it still names that bar, so a late leave signal does not wipe out the
                // bar just entered.
                if (status)
                    m_hoveredBar = {c, index + 1};
                else if (m_hoveredBar == std::pair<int, int>{c, index + 1})
                    m_hoveredBar = {0, 0};
            });
        bars->append(set);
    }
    for (int r = 0; r < rows && m_stacked; ++r) {
        range.include(positive[size_t(r)]);
        range.include(negative[size_t(r)]);
    }
    if (range.low <= range.high)
        range.include(0.0);
    // The chart takes ownership of the series. It must be in the chart before its axes can be
    // attached.
    chart->addSeries(bars);
    bars->attachAxis(categories);
    bars->attachAxis(values);
    if (!legend)
        for (QLegendMarker *m : chart->legend()->markers(bars))
            m->setVisible(false);
}

void VtChart::addLines(QChart *chart, QCategoryAxis *categories, QValueAxis *values, ValueRange &range) const
{
    const int rows = rowCount();
    const bool legend = m_columnLabelCount > 0;
    for (int c = 1; c <= columnCount(); ++c) {
        QPen pen(colorOf(c), LinePenWidth);
        // One series per unbroken run of points, so that an empty point is a gap.
        QList<QLineSeries *> runs;
        QLineSeries *run = nullptr;
        for (int r = 0; r < rows; ++r) {
            const auto &v = m_data[size_t(c - 1)][size_t(r)];
            if (!v) {
                // Ends the run, so that the next value starts a new series. Values 3, empty, 4, 5
                // give one run at position 0 and one from 2 to 3.
                run = nullptr;
                continue;
            }
            if (!run) {
                run = new QLineSeries;
                runs.append(run);
            }
            run->append(r, *v);
            range.include(*v);
        }
        if (runs.isEmpty())
            runs.append(new QLineSeries); // keeps the series in the legend
        for (QLineSeries *s : runs) {
            s->setName(columnLabel(c));
            s->setPen(pen);
            s->setColor(pen.color());
            // Shows a run of a single point, which has no line of its own to draw.
            s->setPointsVisible(true);
            s->setMarkerSize(LinePenWidth * 3);
            chart->addSeries(s);
            s->attachAxis(categories);
            s->attachAxis(values);
            const auto markers = chart->legend()->markers(s);
            // Only the first run of a column may stand in the legend; otherwise a column with gaps
            // would be listed several times.
            for (QLegendMarker *m : markers)
                m->setVisible(legend && s == runs.first() && c <= m_columnLabelCount);
        }
    }
}

QChart *VtChart::buildChart(bool interactive)
{
    auto *chart = new QChart;
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::NoAnimation);
    QFont titleFont = chart->titleFont();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    // The title is shown as rich text because of the markup added for the note, so its own special
    // characters are escaped.
    QString title = m_title.toHtmlEscaped();
    const QString empty = emptyNote();
    // A note that was set replaces the one made for an empty table.
    const QString note = m_note.isEmpty() ? empty : m_note;
    if (!note.isEmpty())
        title += QStringLiteral("<br><span style=\"font-weight:normal; font-size:small\">") + note.toHtmlEscaped() +
                 QStringLiteral("</span>");
    chart->setTitle(title);

    const int rows = rowCount();
    // The years as labels on the row positions 0 .. rows - 1, so that any of them may be left
    // unnamed when they do not all fit.
    auto *categories = new QCategoryAxis;
    categories->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Half a slot is left free at either end: 5 rows span -0.5 to 4.5. An empty table still gets a
    // range of width 1.
    categories->setRange(-0.5, qMax(rows, 1) - 0.5);
    categories->setGridLineVisible(false);
    setYearLabels(categories, 1);
    chart->addAxis(categories, Qt::AlignBottom);

    auto *values = new QValueAxis;
    values->setTitleText(m_valueAxisTitle);
    if (m_gridPens) {
        values->setGridLinePen(m_gridPens->first);
        values->setMinorGridLinePen(m_gridPens->second);
        values->setMinorTickCount(1);
        values->setMinorGridLineVisible(true);
    }
    chart->addAxis(values, Qt::AlignLeft);

    const bool legend = m_columnLabelCount > 0;
    ValueRange range;
    if (m_type == Bars2d)
        addBars(chart, categories, values, interactive, range);
    else
        addLines(chart, categories, values, range);

    for (const auto &[series, line] : m_statLines) {
        if (!(line.flags & RegressionFlag) || rows < 1)
            continue;
        const std::optional<Fit> fit = regression(series);
        if (!fit)
            continue; // one point fits no line
        auto *trend = new QLineSeries;
        trend->setName(columnLabel(series));
        QPen pen(line.color, line.width);
        pen.setStyle(line.style);
        trend->setPen(pen);
        // The fit counts rows from 1 while the axis counts from 0, so the value for row 1 is
        // placed at position 0 and the one for the last row at rows - 1.
        const double first = fit->slope * 1 + fit->intercept;
        const double last = fit->slope * rows + fit->intercept;
        trend->append(0, first);
        trend->append(rows - 1, last);
        // The ends of the line count towards the range, since they may lie beyond the values
        // themselves.
        range.include(first);
        range.include(last);
        chart->addSeries(trend);
        trend->attachAxis(categories);
        trend->attachAxis(values);
        for (QLegendMarker *m : chart->legend()->markers(trend))
            m->setVisible(false);
    }

    double low = range.low;
    double high = range.high;
    // An empty range becomes 0 to 1, and a single value is widened by a tenth, at least by 1, on
    // either side: 50 gives 45 to 55, and 0 gives -1 to 1.
    if (low > high) {
        low = 0;
        high = 1;
    } else if (low == high) {
        low -= qMax(1.0, std::abs(low) * 0.1);
        high += qMax(1.0, std::abs(high) * 0.1);
    }
    values->setRange(low, high);
    // May change both the range and the number of ticks, so the step below is read from the axis
    // afterwards.
    values->applyNiceNumbers();
    // As many decimals as the tick step needs; the locale groups the thousands.
    const double step = (values->max() - values->min()) / qMax(1, values->tickCount() - 1);
    // A step of 0.05 gives 2 decimals and one of 500 gives none. The small amount subtracted stops
    // rounding noise from turning the exact 1 for a step of 0.1 into 2.
    const int decimals = step > 0 ? qBound(0, int(std::ceil(-std::log10(step) - 1e-9)), 6) : 0;
    values->setLabelFormat(QStringLiteral("%.") + QString::number(decimals) + QStringLiteral("f"));
    chart->setLocale(QLocale());
    chart->setLocalizeNumbers(true);
    // No value at all: no made-up 0 to 1 scale beside the note that says so.
    if (!empty.isEmpty())
        values->setVisible(false);

    chart->legend()->setVisible(legend);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

void VtChart::setYearLabels(QCategoryAxis *axis, int every) const
{
    QStringList names;
    QList<qreal> positions;
    // every must be at least 1, or the loop would not advance. With 5 rows and every = 2, rows 1,
    // 3 and 5 are named at the positions 0, 2 and 4.
    for (int r = 0; r < rowCount(); r += every) {
        QString label = m_rowLabels[r];
        // The axis keeps one label per text.
        while (names.contains(label))
            label += QChar(0x200B);
        names.append(label);
        positions.append(r);
    }
    if (axis->categoriesLabels() == names)
        return;
    // The old labels go first, because the axis ignores an added label that it already has.
    for (const QString &old : axis->categoriesLabels())
        axis->remove(old);
    for (int i = 0; i < names.size(); ++i)
        axis->append(names[i], positions[i]);
}

void VtChart::fitCategoryLabels(QChart *chart, qreal width) const
{
    const auto axes = chart->axes(Qt::Horizontal);
    auto *axis = axes.isEmpty() ? nullptr : qobject_cast<QCategoryAxis *>(axes.first());
    if (!axis || rowCount() == 0 || width <= 0)
        return;
    const QFontMetricsF metrics(axis->labelsFont());
    const qreal slot = width / rowCount();
    qreal widest = 0;
    for (const QString &label : m_rowLabels)
        widest = qMax(widest, metrics.horizontalAdvance(label.trimmed()));
    // Upright while the years fit side by side; else turned, and where even turned ones
    // would touch, only every second (third, ...) year is named, so that none overlaps.
    int angle = 0;
    int every = 1;
    if (widest + 6 > slot) {
        angle = -90;
        // With 20 rows on a width of 300 a slot is 15 wide; turned labels 16 high then need 1.6 *
        // 16 / 15, about 1.7, so every second year is named.
        every = qMax(1, int(std::ceil(1.6 * metrics.height() / slot)));
    }
    axis->setLabelsAngle(angle);
    setYearLabels(axis, every);
}

void VtChart::showEvent(QShowEvent *event)
{
    // Built before the base class handles the event, so that the view does not first appear with
    // an outdated chart.
    ensureBuilt();
    QChartView::showEvent(event);
}

void VtChart::resizeEvent(QResizeEvent *event)
{
    ensureBuilt();
    QChartView::resizeEvent(event);
    // The plot area follows the new size; the labels follow the plot area.
    fitCategoryLabels(chart(), qMax<qreal>(chart()->plotArea().width(), width() - 120));
}

void VtChart::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *exportChart = menu.addAction(QStringLiteral("&Export Chart..."));
    exportChart->setObjectName(QStringLiteral("mnu_Export_Chart_Context"));
    if (menu.exec(event->globalPos()) == exportChart)
        emit exportRequested();
}

void VtChart::render(QPainter *painter, const QRectF &target)
{
    QGraphicsScene scene;
    // Read straight from the table, so it works while the view is still dirty. Without interaction
    // the bars are not connected to the hover state of the view.
    QChart *chart = buildChart(false);
    scene.addItem(chart); // the scene owns and deletes it
    chart->resize(target.size());
    // The first layout pass gives the plot width that the labels are fitted to; the second one,
    // after they were turned or thinned out, places everything for the page.
    chart->layout()->activate();
    fitCategoryLabels(chart, chart->plotArea().width());
    chart->layout()->activate();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // Source and target have the same size, so the chart is drawn unscaled and its text keeps its
    // proportions.
    scene.render(painter, target, QRectF(QPointF(0, 0), target.size()), Qt::IgnoreAspectRatio);
    painter->restore();
}

void VtChart::print(QPrinter &printer)
{
    printChartPage(printer, [this](QPainter *p, const QRectF &r) { render(p, r); });
}

} // namespace tarvik
