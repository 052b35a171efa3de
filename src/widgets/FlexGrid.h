#pragma once

#include <QTableWidget>

#include <memory>
#include <vector>

class QTableView;

namespace tarvik {

// A 24-bit colour value with red in the low byte and blue in the high byte.
QColor colorFromBgr(quint32 bgr);
// Twips (1/1440 inch) to pixels at `dpi`, unrounded: the one conversion, which a picture laid
// out at a fixed DPI and then scaled uses as it is.
constexpr double twipsAtDpi(double twips, double dpi)
{
    return twips * dpi / 1440.0;
}
// Twips to whole pixels at the widget's logical DPI (96 without a widget).
int twipsToPixels(const QWidget *w, int twips);
int pixelsToTwips(const QWidget *w, int pixels);

// The display grid: text cells addressed by row and column from 0, the first FixedRows rows
// and FixedCols columns drawn as headings; a format string ("|<Year|<CPI") sets the heading
// row and the column alignments; widths in twips.
class FlexGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit FlexGrid(QWidget *parent = nullptr);

    // While one lives, cell writes (texts, colours, fonts) raise no per-cell model signals and
    // repaints; at its end the grid repaints once. Row and column counts may change inside.
    class Fill
    {
    public:
        explicit Fill(FlexGrid &grid);
        ~Fill();
        Fill(const Fill &) = delete;
        Fill &operator=(const Fill &) = delete;

    private:
        FlexGrid &m_grid;
    };

    void setRows(int rows);
    int rows() const { return rowCount(); }
    void setCols(int cols);
    int cols() const { return columnCount(); }
    void setFixedRows(int n);
    int fixedRows() const { return m_fixedRows; }
    void setFixedCols(int n);
    int fixedCols() const { return m_fixedCols; }

    // Entries separated by "|"; a leading "<", ">" or "^" aligns the column left, right or
    // centred. Sets as many columns as there are entries and writes them into row 0.
    void setFormatString(const QString &format);

    void setTextMatrix(int row, int col, const QString &text);
    QString textMatrix(int row, int col) const;
    void setColWidthTwips(int col, int twips);
    int colWidthTwips(int col) const;
    // Widens a column to its widest text where the set width would clip it; never narrows.
    void fitColWidthToContents(int col);
    void setRowHeightTwips(int row, int twips);
    void setColAlignment(int col, Qt::Alignment alignment);
    void setCellBackColor(int row, int col, const QColor &color);
    void setCellForeColor(int row, int col, const QColor &color);
    void setCellFontBold(int row, int col, bool bold);
    // How a cell looks: its text and background colours (invalid: left as they are) and
    // bold type (false: left as it is).
    struct CellStyle
    {
        QColor fore;
        QColor back;
        bool bold = false;
    };
    // The text and the look of a cell in one write, as setTextMatrix and the setters above
    // give them. A cell not written before is made whole before the grid takes it: one model
    // signal, where each setter raises its own. For fills of thousands of cells.
    void setCell(int row, int col, const QString &text, const CellStyle &style);
    // The look alone, for a cell that shows no text.
    void setCellStyle(int row, int col, const CellStyle &style);
    QColor cellBackColor(int row, int col) const;
    QColor cellForeColor(int row, int col) const;
    bool cellFontBold(int row, int col) const;
    // Removes every row after the fixed ones' contents: all text and formats cleared.
    void clearAll();

    // Keeps the fixed rows in view above the scrolling area, which then starts below them and
    // scrolls by whole rows, so that no row shows cut off under them. A second view over the
    // same cells, named after the grid with "_FixedRows", lies in the place of the column
    // header. Off by default; off again, the fixed rows come back just above the rows in view.
    void setFrozenFixedRows(bool on);
    bool frozenFixedRows() const { return m_frozenRows != nullptr; }
    // The same for the fixed columns beside the scrolling area ("_FixedColumns"), scrolling by
    // whole columns. Without fixed columns the grid only scrolls by whole columns. The corner
    // where frozen fixed rows and columns would meet is not covered: where a grid has both,
    // freeze only one of the two.
    void setFrozenFixedCols(bool on);
    bool frozenFixedCols() const { return m_frozenCols != nullptr; }

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QTableWidgetItem *cell(int row, int col);
    Qt::Alignment alignmentOf(int col) const;
    // The width fitColWidthToContents widens to: what sizeHintForColumn gives wherever that is
    // more than the column's width now.
    int widthForColumn(int col) const;
    void writeCell(int row, int col, const QString *text, const CellStyle &style);
    std::unique_ptr<QTableWidgetItem> newCell(int row, int col, const CellStyle &style) const;
    // The item that new cells of this column and look copy.
    const QTableWidgetItem &prototype(int col, const CellStyle &style);
    void styleFixed(QTableWidgetItem *it, int row, int col) const;
    template<typename F> void reshape(F &&change);
    void styleFixed(int row, int col);
    void restyleFixed();
    QTableView *newFrozenView(const QString &suffix);
    void syncFrozen();
    void alignFrozen();

    int m_fixedRows = 1;
    int m_fixedCols = 1;
    int m_filling = 0; // open Fill scopes
    bool m_frozenStale = false; // rows or columns changed during a Fill
    QList<Qt::Alignment> m_alignment;
    struct Prototype
    {
        Qt::Alignment alignment;
        CellStyle style;
        std::unique_ptr<QTableWidgetItem> item;
    };
    std::vector<Prototype> m_prototypes; // by column
    QTableView *m_frozenRows = nullptr; // shows the fixed rows while they are frozen
    QTableView *m_frozenCols = nullptr; // shows the fixed columns while they are frozen
};

} // namespace tarvik
