#include "ValueBoxesChart.h"
#include "widgets/Fonts.h"

#include <QPainter>

#include <cmath>

namespace tarvik::ValueBoxesChart {

namespace {

// To the nearest pixel, halves to even (the default rounding mode).
int px(double v)
{
    return int(std::nearbyint(v));
}

QFont canvasFont(double points, bool bold = false)
{
    QFont f(sheetFontFamily());
    // Canvas pixels at 96 DPI, so that the text scales with the rest of the picture.
    f.setPixelSize(qMax(1, int(std::lround(points * 96.0 / 72.0))));
    f.setBold(bold);
    return f;
}

// Text placed by its top left corner.
void textAt(QPainter &p, QPointF at, const QString &text)
{
    const QFontMetricsF m(p.font());
    p.drawText(QPointF(at.x(), at.y() + m.ascent()), text);
}

} // namespace

QColor boxColour(double index)
{
    if (index < 0.95)
        return QColor(255, 0, 0);
    if (index <= 1.05)
        return QColor(0, 0, 255);
    return QColor(48, 128, 16);
}

QString negativeTotalsText()
{
    return QStringLiteral("Both totals are negative: the boxes would be drawn mirrored, so none are drawn.");
}

Layout layout(const QList<ValueBoxRow> &rows)
{
    Layout out;
    double ocfd = 0.0;
    double ocf = 0.0;
    for (const ValueBoxRow &r : rows) {
        ocfd += r.ocfd;
        ocf += r.ocf;
    }
    if (ocfd < 0.0 && ocf < 0.0) {
        out.bothTotalsNegative = true;
        return out;
    }
    const double s = std::max(ocfd, ocf) / Side;
    if (s == 0.0)
        return out;
    double x = Origin.x();
    double y = Origin.y();
    for (int k = 0; k < rows.size(); ++k) {
        const ValueBoxRow &r = rows.at(k);
        const double x2 = x + r.ocfd / s;
        const double y2 = y - r.ocf / s;
        Box b;
        b.number = k + 1;
        const int left = px(x), bottom = px(y), right = px(x2), top = px(y2);
        b.rect = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                       QPoint(std::max(left, right), std::max(top, bottom)));
        b.fill = boxColour(r.index());
        b.labelAt = QPoint(px(x), px(y2));
        out.boxes.append(b);
        x = x2;
        y = y2;
    }
    return out;
}

void paint(QPainter &p, const Layout &layout, const QPalette &palette)
{
    p.save();
    const QColor caption = palette.color(QPalette::Active, QPalette::Highlight);
    const QPen solid(Qt::black, 1);
    QPen dotted(Qt::black, 1, Qt::DotLine);
    p.setFont(canvasFont(8));

    if (layout.bothTotalsNegative) {
        p.setPen(Qt::black);
        p.drawText(QRectF(40, 300, 320, 120), Qt::AlignCenter | Qt::TextWordWrap, negativeTotalsText());
    }
    for (const Box &b : layout.boxes) {
        p.setPen(solid);
        p.setBrush(b.fill);
        // A rectangle from corner to corner, both included, as the layout keeps it.
        p.drawRect(QRectF(b.rect.x(), b.rect.y(), b.rect.width() - 1, b.rect.height() - 1));
        p.setPen(Qt::black);
        textAt(p, b.labelAt, QStringLiteral(" %1 ").arg(b.number));
    }
    // The fixed elements lie over the boxes, as the window's lines over its drawing.
    p.setBrush(Qt::NoBrush);
    p.setPen(solid);
    // The value axis (OCF) upwards and the demand axis (OCFD) to the right, with arrow heads.
    p.drawLine(23, 167, 23, 539);
    p.drawLine(21, 175, 23, 163);
    p.drawLine(25, 175, 23, 163);
    p.drawLine(23, 539, 395, 539);
    p.drawLine(393, 541, 405, 539);
    p.drawLine(393, 537, 405, 539);
    p.drawLine(198, 534, 198, 544);
    p.drawLine(19, 367, 29, 367);
    textAt(p, QPointF(28, 167), QStringLiteral("OCF"));
    textAt(p, QPointF(349, 545), QStringLiteral("OCFD"));

    // The square of a CVA index of 1.
    p.setPen(dotted);
    p.drawLine(23, 189, 375, 189);
    p.drawLine(373, 539, 373, 189);
    dotted.setColor(caption);
    p.setPen(dotted);
    p.drawLine(23, 539, 373, 189);
    p.setPen(caption);
    textAt(p, QPointF(306, 167), QStringLiteral("CVA Index = 1"));

    p.restore();
}

} // namespace tarvik::ValueBoxesChart
