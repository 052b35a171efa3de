#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;
class QPaintDevice;

namespace tarvik {

// A rendered report body laid out page by page by the program itself and painted with
// QPainter: QTextDocument takes seconds for a table of a few thousand rows, most of it in
// laying out cells that all look alike.
//
// What it lays out: blocks of text, then one table whose body rows hold one line of plain
// text per cell, then blocks of text; the ledger and the benchmark reports have this shape.
// Everything but the table's body rows is laid out by QTextDocument on a sample of the body
// (the header rows, the first row of each kind and the rows that make each column widest),
// so fonts, widths, paddings and borders are QTextDocument's own; the body rows are then
// placed as QTextDocument places them: a row whose line does not fit above the page's end
// starts the next page below the repeated header rows.
//
// Anything else gives no pages, and the report is laid out by QTextDocument as a whole:
// several tables (the cash flow report's year blocks, kept whole on a page), a cell with
// markup or a line break, a text that would wrap, a character its font lacks, right-to-left
// text, a table that fits on one page but crosses a page's end, lists, images or rules.
class ReportPages
{
public:
    ~ReportPages();
    // Null when the body is not of that shape; `why` then says what it has.
    static std::unique_ptr<ReportPages> lay(const QString &html, QPaintDevice *device, const QSizeF &body,
                                            QString *why = nullptr);

    int pageCount() const { return m_pages; }
    // Paints page `page` (from 1) in document coordinates: the page's body is the band
    // (page - 1) * height .. page * height; the painter is translated and clipped to it.
    void paint(QPainter &painter, int page) const;

    // Where each body row of the table is: its page (from 1) and the top of its first
    // cell's text in document coordinates (the pages one under the other).
    struct RowPlace
    {
        int page;
        qreal textTop;
    };
    QList<RowPlace> rowPlaces() const;

    struct Data;

private:
    ReportPages() = default;
    std::unique_ptr<Data> d;
    int m_pages = 0;
};

} // namespace tarvik
