#include "FlexGrid.h"

#include <QHeaderView>

namespace tarvik {

QColor colorFromBgr(quint32 bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

int twipsToPixels(const QWidget *w, int twips)
{
    const int dpi = w ? w->logicalDpiX() : 96;
    return (twips * dpi + 720) / 1440;
}

int pixelsToTwips(const QWidget *w, int pixels)
{
    const int dpi = w ? w->logicalDpiX() : 96;
    return dpi > 0 ? pixels * 1440 / dpi : pixels * 15;
}

FlexGrid::FlexGrid(QWidget *parent) : QTableWidget(parent)
{
    horizontalHeader()->hide();
    // Widths are set in twips, down to narrow fixed columns of a few pixels.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setRowCount(2);
    setColumnCount(2);
    restyleFixed();
}

void FlexGrid::setRows(int rows)
{
    setRowCount(rows);
    restyleFixed();
}

void FlexGrid::setCols(int cols)
{
    setColumnCount(cols);
    while (m_alignment.size() < cols)
        m_alignment << (Qt::AlignLeft | Qt::AlignVCenter);
    restyleFixed();
}

void FlexGrid::setFixedRows(int n)
{
    m_fixedRows = n;
    restyleFixed();
}

void FlexGrid::setFixedCols(int n)
{
    m_fixedCols = n;
    restyleFixed();
}

void FlexGrid::setFormatString(const QString &format)
{
    const QStringList entries = format.split(QLatin1Char('|'));
    setCols(entries.size());
    if (rowCount() < 1)
        setRows(1);
    for (int c = 0; c < entries.size(); ++c) {
        QString text = entries.at(c);
        Qt::Alignment a = Qt::AlignLeft;
        if (text.startsWith(QLatin1Char('<'))) {
            text.remove(0, 1);
        } else if (text.startsWith(QLatin1Char('>'))) {
            a = Qt::AlignRight;
            text.remove(0, 1);
        } else if (text.startsWith(QLatin1Char('^'))) {
            a = Qt::AlignHCenter;
            text.remove(0, 1);
        }
        m_alignment[c] = a | Qt::AlignVCenter;
        setTextMatrix(0, c, text);
        for (int r = 0; r < rowCount(); ++r)
            if (auto *it = item(r, c))
                it->setTextAlignment(m_alignment[c]);
    }
}

QTableWidgetItem *FlexGrid::cell(int row, int col)
{
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
        return nullptr;
    QTableWidgetItem *it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        it->setTextAlignment(col < m_alignment.size() ? m_alignment[col] : (Qt::AlignLeft | Qt::AlignVCenter));
        setItem(row, col, it);
        styleFixed(row, col);
    }
    return it;
}

void FlexGrid::setTextMatrix(int row, int col, const QString &text)
{
    if (auto *it = cell(row, col))
        it->setText(text);
}

QString FlexGrid::textMatrix(int row, int col) const
{
    const QTableWidgetItem *it = item(row, col);
    return it ? it->text() : QString();
}

void FlexGrid::setColWidthTwips(int col, int twips)
{
    setColumnWidth(col, twipsToPixels(this, twips));
}

int FlexGrid::colWidthTwips(int col) const
{
    return pixelsToTwips(this, columnWidth(col));
}

void FlexGrid::fitColWidthToContents(int col)
{
    if (col < 0 || col >= columnCount())
        return;
    const int needed = sizeHintForColumn(col);
    if (needed > columnWidth(col))
        setColumnWidth(col, needed);
}

void FlexGrid::setRowHeightTwips(int row, int twips)
{
    setRowHeight(row, twipsToPixels(this, twips));
}

void FlexGrid::setColAlignment(int col, Qt::Alignment alignment)
{
    if (col < 0 || col >= m_alignment.size())
        return;
    m_alignment[col] = alignment | Qt::AlignVCenter;
    for (int r = m_fixedRows; r < rowCount(); ++r)
        if (auto *it = item(r, col))
            it->setTextAlignment(m_alignment[col]);
}

void FlexGrid::setCellBackColor(int row, int col, const QColor &color)
{
    if (auto *it = cell(row, col))
        it->setBackground(color);
}

void FlexGrid::setCellForeColor(int row, int col, const QColor &color)
{
    if (auto *it = cell(row, col))
        it->setForeground(color);
}

void FlexGrid::setCellFontBold(int row, int col, bool bold)
{
    if (auto *it = cell(row, col)) {
        QFont f = it->font();
        f.setBold(bold);
        it->setFont(f);
    }
}

QColor FlexGrid::cellBackColor(int row, int col) const
{
    const QTableWidgetItem *it = item(row, col);
    return it ? it->background().color() : QColor();
}

QColor FlexGrid::cellForeColor(int row, int col) const
{
    const QTableWidgetItem *it = item(row, col);
    return it ? it->foreground().color() : QColor();
}

bool FlexGrid::cellFontBold(int row, int col) const
{
    const QTableWidgetItem *it = item(row, col);
    return it && it->font().bold();
}

void FlexGrid::clearAll()
{
    clearContents();
    restyleFixed();
}

void FlexGrid::styleFixed(int row, int col)
{
    QTableWidgetItem *it = item(row, col);
    if (!it)
        return;
    if (row < m_fixedRows || col < m_fixedCols) {
        it->setBackground(palette().button());
        it->setFlags(it->flags() & ~Qt::ItemIsSelectable);
    }
}

void FlexGrid::restyleFixed()
{
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (r < m_fixedRows || c < m_fixedCols)
                cell(r, c);
}

} // namespace tarvik
