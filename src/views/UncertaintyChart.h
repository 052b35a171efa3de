#pragma once

#include "engine/ValueUncertainty.h"

#include <QWidget>

class QPrinter;

namespace tarvik {

// The two charts of how sure the simulated value is, drawn by hand (neither fits the chart
// control's bars and lines): the tornado, one horizontal bar per input from its value at the
// low to its value at the high setting around the one-point value, widest first; and the
// histogram of the Monte Carlo draws with P10, P50, P90 and the mean marked.
//
// Exported and printed as the chart control is: render() draws for any target, print() prints
// one landscape page with margins of 1 cm, the chart stretched over it.
class UncertaintyChart : public QWidget
{
    Q_OBJECT
public:
    explicit UncertaintyChart(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return m_title; }
    // The number pattern of the amounts on the axis and at the marks.
    void setPattern(const QString &pattern) { m_pattern = pattern; update(); }
    void setTornado(const QList<TornadoBar> &bars, double pointValue);
    void setHistogram(const MonteCarloResult &result);
    // Back to the empty chart with `text` in its middle.
    void clear(const QString &text);
    bool isEmpty() const { return m_kind == Kind::Empty; }
    QString emptyText() const { return m_emptyText; }

    // The bars as drawn, for the tests: input caption, value at low, value at high.
    const QList<TornadoBar> &tornadoBars() const { return m_bars; }
    const MonteCarloResult &histogram() const { return m_histogram; }

    void render(QPainter *painter, const QRectF &target) const;
    void print(QPrinter &printer) const;

signals:
    void exportRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    enum class Kind { Empty, Tornado, Histogram };
    void drawTornado(QPainter &p, const QRectF &area) const;
    void drawHistogram(QPainter &p, const QRectF &area) const;

    Kind m_kind = Kind::Empty;
    QString m_title;
    QString m_emptyText;
    QString m_pattern = QStringLiteral("#,##0");
    QList<TornadoBar> m_bars;
    double m_point = 0.0;
    MonteCarloResult m_histogram;
};

} // namespace tarvik
