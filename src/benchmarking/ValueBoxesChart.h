#pragma once

#include "store/BenchmarkingRows.h"

#include <QColor>
#include <QList>
#include <QPalette>
#include <QRect>
#include <QSize>

class QPainter;

namespace tarvik {

// The value boxes picture in its own pixels, laid out for 96 DPI: the window scales the
// whole canvas to its size, and the exports render through the same code.
namespace ValueBoxesChart {

// The canvas that holds every fixed element of the window, with a margin like the left one.
inline constexpr QSize Canvas{776, 588};
// Where the chain of boxes starts, and how many pixels stand for the larger total.
inline constexpr QPoint Origin{23, 539};
inline constexpr double Side = 350.0;

struct Box
{
    int number = 0; // the unit's row in the legend, from 1
    QRect rect;     // corners included, as the box is drawn
    QColor fill;
    QPoint labelAt; // top left of the number: the corner the box grows up to
};

struct Layout
{
    QList<Box> boxes;
    // Both totals negative: a chain drawn at a negative scale would be mirrored through the
    // origin, so no box is drawn and the picture says why.
    bool bothTotalsNegative = false;
};

// The fill by the unit's CVA index: red below 0.95, blue from 0.95 to 1.05, green above.
QColor boxColour(double index);

// The boxes chained corner to corner from the origin: each as wide as the unit's OCFD and
// as high as its OCF, at 350 pixels for the larger of the two totals, corners rounded to
// the nearest pixel, halves to even. No boxes when the larger total is 0.
Layout layout(const QList<ValueBoxRow> &rows);

// The message drawn instead of mirrored boxes.
QString negativeTotalsText();

// Draws the axes, the dotted square with its diagonal and labels, and the boxes with their
// numbers, in canvas pixels (the painter's transform does any scaling). Colours of the
// system come from `palette`.
void paint(QPainter &p, const Layout &layout, const QPalette &palette);

} // namespace ValueBoxesChart

} // namespace tarvik
