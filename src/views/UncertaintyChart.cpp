/*
 * Paints one of three states with QPainter: a centred text, a tornado of bars around a point
 * value, or a histogram of simulated draws. The setters store the data, choose the state and ask
 * for a repaint; nothing is drawn until render() runs. render() fills the target, writes the title
 * and hands the remaining area to the drawing method of the current state, which first lets
 * valueAxis() fix the scale and then places bars and marks through it. Painting the widget and
 * printing it both go through render(), so they share one layout, sized from the target given.
 */
#include "UncertaintyChart.h"

#include "ChartImage.h"

#include "core/NumberPattern.h"
#include "widgets/Fonts.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

const QColor LowColor(70, 110, 170);   // the value at the low setting
const QColor HighColor(220, 130, 40);  // the value at the high setting
const QColor BinColor(90, 140, 190);
const QColor MarkColor(40, 40, 40);

// A step of 1, 2 or 5 times a power of ten that cuts `range` into about `parts`.
double niceStep(double range, int parts)
{
    // The negated test also catches NaN; log10 below needs a positive, finite number.
    if (!(range > 0.0) || !std::isfinite(range))
        return 1.0;
    const double raw = range / parts;
    // A range of 740 in 5 parts gives raw 148, magnitude 100 and r 1.48, so the step becomes 200.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / magnitude;
    return (r <= 1.0 ? 1.0 : r <= 2.0 ? 2.0 : r <= 5.0 ? 5.0 : 10.0) * magnitude;
}

struct Scale
{
    // low must lie below high, since x() divides by their difference; valueAxis() widens an empty
    // range before it fills these in.
    double low, high;
    QRectF plot;
    double x(double v) const { return plot.left() + (v - low) / (high - low) * plot.width(); }
};

// The value axis under `plot`: ticks at whole steps, their amounts, grid lines up the plot.
Scale valueAxis(QPainter &p, const QRectF &plot, double low, double high, const QString &pattern)
{
    // Equal ends are moved apart by 5 percent of the amount, but at least by 1: 1000 becomes 950
    // to 1050, and 0 becomes -1 to 1.
    if (!(high > low)) {
        const double pad = std::max(std::fabs(low) * 0.05, 1.0);
        low -= pad;
        high += pad;
    }
    // As many ticks as their amounts fit side by side.
    const QFontMetricsF fm(p.font());
    const double label = std::max(fm.horizontalAdvance(formatNumber(low, pattern)),
                                  fm.horizontalAdvance(formatNumber(high, pattern))) + 24;
    const double step = niceStep(high - low, std::clamp(int(plot.width() / label), 2, 8));
    // Rounded outward to whole steps, so that the data lies inside the axis: 130 to 870 with a
    // step of 200 becomes 0 to 1000.
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;
    Scale s{low, high, plot};
    // Repeated adding drifts a little; the extra half step keeps the last tick from being lost to
    // it.
    for (double v = low; v <= high + step * 0.5; v += step) {
        const double x = s.x(v);
        p.setPen(QPen(QColor(220, 220, 220), 0));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(Qt::black);
        // The same drift can leave a tiny remainder where zero is meant, so that tick is written
        // as a plain 0.
        const QString text = formatNumber(std::fabs(v) < step * 1e-9 ? 0.0 : v, pattern);
        p.drawText(QRectF(x - 80, plot.bottom() + 4, 160, fm.height()), Qt::AlignHCenter | Qt::AlignTop, text);
    }
    p.setPen(Qt::black);
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    return s;
}

} // namespace

UncertaintyChart::UncertaintyChart(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(360, 260);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void UncertaintyChart::setTitle(const QString &title)
{
    m_title = title;
    update();
}

void UncertaintyChart::setTornado(const QList<TornadoBar> &bars, double pointValue)
{
    // With an empty list the state is still Tornado: isEmpty() is false, and the axis and the
    // point value are drawn without bars.
    m_kind = Kind::Tornado;
    m_bars = bars;
    m_point = pointValue;
    update();
}

void UncertaintyChart::setHistogram(const MonteCarloResult &result)
{
    // drawHistogram() reads the first and the last bin, so a result without bins must become the
    // empty state here.
    m_kind = result.bins.isEmpty() ? Kind::Empty : Kind::Histogram;
    m_histogram = result;
    if (m_kind == Kind::Empty)
        m_emptyText = QStringLiteral("No draw could be valued");
    update();
}

void UncertaintyChart::clear(const QString &text)
{
    // Both data sets are dropped, so that tornadoBars() and histogram() hand out nothing old; the
    // title and the number pattern stay.
    m_kind = Kind::Empty;
    m_emptyText = text;
    m_bars.clear();
    m_histogram = {};
    update();
}

void UncertaintyChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    render(&p, QRectF(rect()));
}

void UncertaintyChart::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *exportEntry = menu.addAction(QStringLiteral("Export..."));
    exportEntry->setEnabled(!isEmpty());
    // exec() waits until the menu closes and returns null when it is dismissed, which matches no
    // entry.
    if (menu.exec(event->globalPos()) == exportEntry)
        emit exportRequested();
}

void UncertaintyChart::render(QPainter *painter, const QRectF &target) const
{
    QPainter &p = *painter;
    // The painter belongs to the caller, so its font, pen and hints are put back at the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(target, Qt::white);
    QFont font(sheetFontFamily());
    // The text grows with the target within limits: a height of 600 gives 15 pixels and a title of
    // 18, while a small widget stays at 11.
    font.setPixelSize(std::clamp(int(target.height() / 40), 11, 28));
    QFont titleFont = font;
    titleFont.setBold(true);
    titleFont.setPixelSize(font.pixelSize() * 5 / 4);
    p.setFont(titleFont);
    const double titleHeight = QFontMetricsF(titleFont).height() * 1.6;
    p.setPen(Qt::black);
    p.drawText(QRectF(target.left(), target.top() + 4, target.width(), titleHeight), Qt::AlignCenter, m_title);
    p.setFont(font);
    const QRectF area(target.left() + 12, target.top() + titleHeight + 8, target.width() - 24,
                      target.height() - titleHeight - 20);
    switch (m_kind) {
    case Kind::Empty:
        p.setPen(QColor(90, 90, 90));
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
        break;
    case Kind::Tornado:
        drawTornado(p, area);
        break;
    case Kind::Histogram:
        drawHistogram(p, area);
        break;
    }
    p.restore();
}

void UncertaintyChart::drawTornado(QPainter &p, const QRectF &area) const
{
    const QFontMetricsF fm(p.font());
    // The range starts at the point value, so its line is on the axis even when no bar has a
    // value. Settings that failed are left out of the range.
    double labelWidth = 0, low = m_point, high = m_point;
    QStringList labels;
    for (const TornadoBar &bar : m_bars) {
        const QString step = bar.input == SimulationInput::Wacc
                                 ? QLocale().toString(bar.step, 'g', 12) + QStringLiteral(" points")
                                 : QLocale().toString(bar.step, 'g', 12);
        labels << inputCaption(bar.input) + QStringLiteral(" \u00b1") + step;
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(labels.last()));
        for (const SensitivityCell *c : {&bar.low, &bar.high})
            if (c->result.ok()) {
                low = std::min(low, c->result.total);
                high = std::max(high, c->result.total);
            }
    }
    const double legendHeight = fm.height() * 1.8;
    // The labels take the left side, the legend the top, and 2.2 text lines stay free below for
    // the axis amounts and the caption of the point value.
    const QRectF plot(area.left() + labelWidth + 16, area.top() + legendHeight, area.width() - labelWidth - 40,
                      area.height() - legendHeight - fm.height() * 2.2);
    const Scale s = valueAxis(p, plot, low, high, m_pattern);

    // Legend: which colour is which setting.
    double lx = area.left() + 8;
    for (const auto &[color, text] : {std::pair{LowColor, QStringLiteral("Value at the low setting")},
                                      std::pair{HighColor, QStringLiteral("Value at the high setting")}}) {
        p.fillRect(QRectF(lx, area.top() + 4, fm.height(), fm.height() * 0.8), color);
        p.setPen(Qt::black);
        p.drawText(QPointF(lx + fm.height() * 1.4, area.top() + 4 + fm.ascent() * 0.85), text);
        lx += fm.height() * 2 + fm.horizontalAdvance(text) + 24;
    }

    // At least one row is assumed, which avoids a division by zero for an empty list.
    const double rowHeight = plot.height() / double(std::max<qsizetype>(m_bars.size(), 1));
    for (qsizetype i = 0; i < m_bars.size(); ++i) {
        const TornadoBar &bar = m_bars[i];
        const double top = plot.top() + double(i) * rowHeight;
        const QRectF row(plot.left(), top + rowHeight * 0.18, plot.width(), rowHeight * 0.64);
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), top, labelWidth, rowHeight), Qt::AlignRight | Qt::AlignVCenter, labels[i]);
        // Both bars start at the point value. When both settings move the value the same way they
        // overlap, and the high one, drawn second, covers the low one.
        for (const auto &[cell, color] : {std::pair{&bar.low, LowColor}, std::pair{&bar.high, HighColor}}) {
            if (!cell->result.ok()) {
                p.setPen(QColor(150, 40, 40));
                p.drawText(QRectF(s.x(m_point) + 4, top, plot.width() / 2, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                           QStringLiteral("no value"));
                continue;
            }
            const double a = s.x(m_point), b = s.x(cell->result.total);
            // The value may lie on either side of the point value, so the left edge is the smaller
            // of the two and the width is their distance.
            p.fillRect(QRectF(std::min(a, b), row.top(), std::fabs(b - a), row.height()), color);
        }
    }
    // The one-point value.
    const double x = s.x(m_point);
    // Drawn after the bars, so that the line stays visible on top of them.
    p.setPen(QPen(MarkColor, 2));
    p.drawLine(QPointF(x, plot.top() - 2), QPointF(x, plot.bottom()));
    p.drawText(QRectF(x - 150, plot.bottom() + fm.height() * 1.1, 300, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("Value at the given inputs: ") + formatNumber(m_point, m_pattern));
}

void UncertaintyChart::drawHistogram(QPainter &p, const QRectF &area) const
{
    const MonteCarloResult &r = m_histogram;
    const QFontMetricsF fm(p.font());
    // Starts at 1 because the heights below are divided by it; the fullest bin then reaches the
    // top of the plot.
    int most = 1;
    for (const HistogramBin &b : r.bins)
        most = std::max(most, b.count);
    const double countWidth = fm.horizontalAdvance(QString::number(most)) + 12;
    // The 3.4 text lines above the plot hold the line of amounts and the two rows of mark names.
    const QRectF plot(area.left() + countWidth, area.top() + fm.height() * 3.4, area.width() - countWidth - 24,
                      area.height() - fm.height() * 5.6);
    const Scale s = valueAxis(p, plot, r.bins.first().from, r.bins.last().to, m_pattern);
    // Draw counts up the left.
    const double countStep = std::max(1.0, niceStep(most, 5));
    for (double c = 0; c <= most; c += countStep) {
        const double y = plot.bottom() - c / most * plot.height();
        p.setPen(QPen(QColor(230, 230, 230), 0));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), y - fm.height() / 2, countWidth - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(int(c)));
    }
    for (const HistogramBin &b : r.bins) {
        // A very narrow bin is still drawn one unit wide, so that it does not vanish.
        const double x0 = s.x(b.from), x1 = std::max(s.x(b.to), x0 + 1.0);
        const double h = double(b.count) / most * plot.height();
        p.fillRect(QRectF(x0, plot.bottom() - h, x1 - x0, h), BinColor);
        p.setPen(QPen(Qt::white, 0));
        p.drawRect(QRectF(x0, plot.bottom() - h, x1 - x0, h));
    }
    p.setPen(Qt::black);
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    // The marks, named at the top, in two rows so that near neighbours do not overlap; their
    // amounts stand in the line above the plot.
    const QList<std::tuple<QString, std::optional<double>, QColor, Qt::PenStyle>> marks{
        {QStringLiteral("P10"), r.p10, MarkColor, Qt::DashLine},
        {QStringLiteral("P50"), r.p50, MarkColor, Qt::DashLine},
        {QStringLiteral("Mean"), r.mean, QColor(180, 40, 40), Qt::SolidLine},
        {QStringLiteral("P90"), r.p90, MarkColor, Qt::DashLine},
    };
    QStringList legend;
    int k = 0;
    for (const auto &[name, value, color, style] : marks) {
        if (!value)
            continue;
        const double x = s.x(*value);
        p.setPen(QPen(color, 2, style));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        // k counts only the marks that are drawn, so the two rows keep alternating when one has no
        // value: the first name stands in the upper row, the next just above the plot.
        const double y = plot.top() - fm.height() * (k % 2 == 0 ? 1.0 : 0.0) - 2;
        p.drawText(QRectF(x - 60, y - fm.height(), 120, fm.height()), Qt::AlignHCenter | Qt::AlignBottom, name);
        legend << name + QStringLiteral(" ") + formatNumber(*value, m_pattern);
        ++k;
    }
    p.setPen(Qt::black);
    p.drawText(QRectF(area.left(), area.top(), area.width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop,
               legend.join(QStringLiteral("     ")));
}

void UncertaintyChart::print(QPrinter &printer) const
{
    // printChartPage() supplies the painter and the rectangle of the page; the drawing is the one
    // used on screen.
    printChartPage(printer, [this](QPainter *p, const QRectF &r) { render(p, r); });
}

} // namespace tarvik
