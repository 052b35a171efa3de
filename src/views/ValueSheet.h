#pragma once

#include <QColor>
#include <QString>

class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QVariant;
class QWidget;

namespace tarvik {

struct Global_Variables;

// The pieces the value views share: a pale sheet in the tooltip colours with a centred
// header, figures in read-only right-aligned boxes under their labels.
namespace ValueSheet {

// The sheet of a value view, built and laid out top to bottom in `window`: the header
// (`headerPoints` large), the unit and its currency, and a borderless frame "Frame1" centred
// under them, whose grid takes the lines.
struct Sheet
{
    QLabel *header;
    QLabel *unit;
    QLabel *currency;
    QGridLayout *grid;
};
Sheet build(QWidget *window, double headerPoints);
// The unit's name, and "Currency: " followed by the quantity suffix and the abbreviation.
void showUnit(const Global_Variables &g, QLabel *unit, QLabel *currency);
// The analysis period as the headers show it: "2021 - 2025".
QString period(const Global_Variables &g);

// Gives the window the system's tooltip background.
void paintPale(QWidget *window);
// The centred header in the highlight colour.
QLabel *header(QWidget *parent, const char *name, double pointSize);
QLabel *label(QWidget *parent, const char *name, const QString &text, double pointSize, bool bold = false);
// A read-only, right-aligned figure box, wide enough for a large amount.
QLineEdit *figureBox(QWidget *parent, const char *name);
// One line of the sheet: its label and box in row `row` of `grid`, both in `color`.
QLineEdit *addLine(QGridLayout *grid, int row, const QString &caption, const char *boxName,
                   const QColor &color = QColor(0, 0, 0));
// A horizontal rule across the two columns of `grid` at `row`.
void addRule(QGridLayout *grid, int row);
// A stored field formatted with `pattern`; an empty field gives an empty text.
QString formatted(const QVariant &field, const QString &pattern);

} // namespace ValueSheet
} // namespace tarvik
