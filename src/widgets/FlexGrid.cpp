#include "FlexGrid.h"

#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <cmath>
#include <optional>

namespace tarvik {

QColor colorFromBgr(quint32 bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

int twipsToPixels(const QWidget *w, int twips)
{
    const int dpi = w ? w->logicalDpiX() : 96;
    return int(std::lround(twipsAtDpi(twips, dpi)));
}

int pixelsToTwips(const QWidget *w, int pixels)
{
    const int dpi = w ? w->logicalDpiX() : 96;
    return dpi > 0 ? pixels * 1440 / dpi : pixels * 15;
}

FlexGrid::FlexGrid(QWidget *parent)
    : QTableWidget(parent)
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

FlexGrid::Fill::Fill(FlexGrid &grid)
    : m_grid(grid)
{
    if (m_grid.m_filling++ == 0)
        m_grid.model()->blockSignals(true);
}

FlexGrid::Fill::~Fill()
{
    if (--m_grid.m_filling > 0)
        return;
    QAbstractItemModel *m = m_grid.model();
    m->blockSignals(false);
    if (m_grid.m_frozenStale) {
        m_grid.m_frozenStale = false;
        m_grid.syncFrozen();
    }
    if (m->rowCount() > 0 && m->columnCount() > 0)
        emit m->dataChanged(m->index(0, 0), m->index(m->rowCount() - 1, m->columnCount() - 1));
}

// Row and column changes always reach the headers and views, inside a Fill too.
template<typename F> void FlexGrid::reshape(F &&change)
{
    QAbstractItemModel *m = model();
    const bool blocked = m->blockSignals(false);
    change();
    m->blockSignals(blocked);
}

void FlexGrid::setRows(int rows)
{
    reshape([&] { setRowCount(rows); });
    restyleFixed();
}

void FlexGrid::setCols(int cols)
{
    reshape([&] { setColumnCount(cols); });
    while (m_alignment.size() < cols)
        m_alignment << (Qt::AlignLeft | Qt::AlignVCenter);
    restyleFixed();
}

void FlexGrid::setFixedRows(int n)
{
    m_fixedRows = n;
    restyleFixed();
    syncFrozen();
}

void FlexGrid::setFixedCols(int n)
{
    m_fixedCols = n;
    restyleFixed();
    syncFrozen();
}

void FlexGrid::setFormatString(const QString &format)
{
    const QStringList entries = format.split(QLatin1Char('|'));
    setCols(int(entries.size()));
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

Qt::Alignment FlexGrid::alignmentOf(int col) const
{
    return col < m_alignment.size() ? m_alignment[col] : (Qt::AlignLeft | Qt::AlignVCenter);
}

QTableWidgetItem *FlexGrid::cell(int row, int col)
{
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
        return nullptr;
    QTableWidgetItem *it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        it->setTextAlignment(alignmentOf(col));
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

void FlexGrid::setCell(int row, int col, const QString &text, const CellStyle &style)
{
    writeCell(row, col, &text, style);
}

void FlexGrid::setCellStyle(int row, int col, const CellStyle &style)
{
    writeCell(row, col, nullptr, style);
}

void FlexGrid::writeCell(int row, int col, const QString *text, const CellStyle &style)
{
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
        return;
    if (item(row, col)) {
        if (text)
            setTextMatrix(row, col, *text);
        if (style.fore.isValid())
            setCellForeColor(row, col, style.fore);
        if (style.back.isValid())
            setCellBackColor(row, col, style.back);
        if (style.bold)
            setCellFontBold(row, col, true);
        return;
    }
    // An item that belongs to no grid yet notifies no model as it is set up. Cells of one
    // column and look are copies of one item: they share its values until their text is set.
    const bool fixed = row < m_fixedRows || col < m_fixedCols;
    QTableWidgetItem *it = fixed ? newCell(row, col, style).release() : prototype(col, style).clone();
    if (text)
        it->setText(*text);
    setItem(row, col, it);
}

std::unique_ptr<QTableWidgetItem> FlexGrid::newCell(int row, int col, const CellStyle &style) const
{
    auto it = std::make_unique<QTableWidgetItem>();
    it->setTextAlignment(alignmentOf(col));
    styleFixed(it.get(), row, col);
    if (style.fore.isValid())
        it->setForeground(style.fore);
    if (style.back.isValid())
        it->setBackground(style.back);
    if (style.bold) {
        QFont f = it->font();
        f.setBold(true);
        it->setFont(f);
    }
    return it;
}

const QTableWidgetItem &FlexGrid::prototype(int col, const CellStyle &style)
{
    if (m_prototypes.size() <= std::size_t(col))
        m_prototypes.resize(std::size_t(col) + 1);
    Prototype &p = m_prototypes[std::size_t(col)];
    const Qt::Alignment alignment = alignmentOf(col);
    if (!p.item || p.alignment != alignment || p.style.fore != style.fore || p.style.back != style.back ||
        p.style.bold != style.bold) {
        // A cell of this column below the fixed rows: no fixed look to copy (the column is
        // not a fixed one, or its cells would not come here).
        p.item = newCell(qMax(m_fixedRows, 0), col, style);
        p.alignment = alignment;
        p.style = style;
    }
    return *p.item;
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
    const int needed = widthForColumn(col);
    if (needed > columnWidth(col))
        setColumnWidth(col, needed);
}

int FlexGrid::widthForColumn(int col) const
{
    // QTableView::sizeHintForColumn asks the delegate of every cell; for a grid of a window not
    // shown yet (where it reads all rows, up to the header's precision) each text and font is
    // asked at most once. Anything else is left to Qt.
    const int rows = rowCount();
    if (isVisible() || state() == EditingState || rows > verticalHeader()->resizeContentsPrecision())
        return sizeHintForColumn(col);
    ensurePolished();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The column is only ever widened: a text that fits its width as it is need not be asked.
    // What fits is judged from the advances of its characters, with two pixels per character
    // to spare for kerning and rounding, plus the delegate's margin around a text (taken from
    // the first text of the font that is asked).
    struct Font
    {
        QFontMetrics metrics;
        QHash<char16_t, int> advances;
        std::optional<int> margin;
    };
    QHash<QFont, Font> fonts;
    const int room = columnWidth(col) - (showGrid() ? 1 : 0);
    QHash<std::pair<QString, QFont>, int> measured;
    int hint = 0;
    for (int r = 0; r < rows; ++r) {
        if (isRowHidden(r))
            continue;
        const QModelIndex index = model()->index(r, col);
        const QTableWidgetItem *it = item(r, col);
        const bool plain = !it || (!it->data(Qt::DecorationRole).isValid() && !it->data(Qt::CheckStateRole).isValid() &&
                                   !it->data(Qt::SizeHintRole).isValid());
        if (!plain || indexWidget(index)) {
            hint = qMax(hint, itemDelegateForIndex(index)->sizeHint(option, index).width());
            continue;
        }
        const QString text = it ? it->text() : QString();
        const QVariant fontData = it ? it->data(Qt::FontRole) : QVariant();
        const QFont font = fontData.isValid() ? fontData.value<QFont>() : option.font;
        const std::pair<QString, QFont> key(text, font);
        auto found = measured.constFind(key);
        if (found == measured.constEnd()) {
            auto f = fonts.find(key.second);
            if (f == fonts.end())
                f = fonts.insert(key.second, Font{QFontMetrics(font), {}, std::nullopt});
            bool fits = false;
            if (f->margin) {
                int bound = *f->margin + 2;
                for (const QChar ch : text) {
                    auto a = f->advances.constFind(ch.unicode());
                    if (a == f->advances.constEnd())
                        a = f->advances.insert(ch.unicode(), f->metrics.horizontalAdvance(ch));
                    bound += *a + 2;
                }
                fits = bound <= room && !text.contains(QLatin1Char('\n')) && !text.contains(QChar::LineSeparator);
            }
            int width = 0;
            if (!fits) {
                width = itemDelegateForIndex(index)->sizeHint(option, index).width();
                if (!f->margin)
                    f->margin = qMax(0, width - f->metrics.horizontalAdvance(text));
            }
            found = measured.insert(key, width);
        }
        hint = qMax(hint, *found);
    }
    return showGrid() ? hint + 1 : hint;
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
    reshape([&] { clearContents(); });
    restyleFixed();
}

namespace {

// The grid's header that holds the place of a frozen view: shown (by syncFrozen) at the size of
// the fixed rows or columns, which mouse drags and clicks passing through the view do not change.
void holdPlace(QHeaderView *header, bool on)
{
    header->setSectionResizeMode(on ? QHeaderView::Fixed : QHeaderView::Interactive);
    header->setSectionsClickable(!on);
    if (!on) {
        header->setMinimumSize(0, 0);
        header->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        header->hide();
    }
}

} // namespace

void FlexGrid::setFrozenFixedRows(bool on)
{
    if (on == frozenFixedRows())
        return;
    holdPlace(horizontalHeader(), on);
    if (on) {
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        m_frozenRows = newFrozenView(QStringLiteral("_FixedRows"));
    } else {
        delete m_frozenRows;
        m_frozenRows = nullptr;
        // The fixed rows come back just above the rows in view (the bar counts whole rows).
        const int top = verticalScrollBar()->value();
        resetVerticalScrollMode();
        updateGeometries(); // the scrolling area takes the header's place again
        verticalScrollBar()->setValue(qMax(0, top - m_fixedRows));
    }
    syncFrozen();
}

void FlexGrid::setFrozenFixedCols(bool on)
{
    if (on == frozenFixedCols())
        return;
    holdPlace(verticalHeader(), on);
    if (on) {
        setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
        m_frozenCols = newFrozenView(QStringLiteral("_FixedColumns"));
    } else {
        delete m_frozenCols;
        m_frozenCols = nullptr;
        const int top = horizontalScrollBar()->value();
        resetHorizontalScrollMode();
        updateGeometries(); // the scrolling area takes the header's place again
        horizontalScrollBar()->setValue(qMax(0, top - m_fixedCols));
    }
    syncFrozen();
}

QTableView *FlexGrid::newFrozenView(const QString &suffix)
{
    auto *view = new QTableView(this);
    view->setObjectName(objectName() + suffix);
    view->setModel(model());
    // A click on the fixed rows or columns gives the grid the keys.
    view->setFocusPolicy(Qt::ClickFocus);
    view->setFocusProxy(this);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFrameShape(QFrame::NoFrame);
    for (QHeaderView *header : {view->horizontalHeader(), view->verticalHeader()}) {
        header->hide();
        header->setMinimumSectionSize(0); // its sizes are the grid's, down to none
    }
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wheel turns and clicks reach the grid, which does the scrolling.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Connected after the view took the model, so that its headers know of new sections first.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                        &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(model(), signal, view, [this] {
            // Once at the end of a Fill: each sync walks every row and column.
            if (m_filling > 0)
                m_frozenStale = true;
            else
                syncFrozen();
        });
    connect(horizontalHeader(), &QHeaderView::sectionResized, view, [this, view](int column, int, int width) {
        view->setColumnWidth(column, width);
        if (view == m_frozenCols && column < m_fixedCols)
            syncFrozen();
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, view, [this, view](int row, int, int height) {
        view->setRowHeight(row, height);
        if (view == m_frozenRows && row < m_fixedRows)
            syncFrozen();
    });
    return view;
}

// Each frozen view has the grid's sizes and shows only the fixed rows (columns); the header it
// lies on is as high (wide) as they are.
void FlexGrid::syncFrozen()
{
    if (!m_frozenRows && !m_frozenCols)
        return;
    for (QTableView *view : {m_frozenRows, m_frozenCols}) {
        if (!view)
            continue;
        view->setShowGrid(showGrid());
        view->setGridStyle(gridStyle());
        // Only what differs is set: a long grid has thousands of rows. A hidden row's height
        // shows nowhere; it is set here once the row is shown again. Without updates a header
        // does not work out, section by section, where to repaint (each a walk over all).
        view->setUpdatesEnabled(false);
        for (int r = 0; r < rowCount(); ++r) {
            const bool hide = view == m_frozenRows && r >= m_fixedRows;
            if (view->isRowHidden(r) != hide)
                view->setRowHidden(r, hide);
            if (!hide && view->rowHeight(r) != rowHeight(r))
                view->setRowHeight(r, rowHeight(r));
        }
        for (int c = 0; c < columnCount(); ++c) {
            const bool hide = view == m_frozenCols && c >= m_fixedCols;
            if (view->isColumnHidden(c) != hide)
                view->setColumnHidden(c, hide);
            if (!hide && view->columnWidth(c) != columnWidth(c))
                view->setColumnWidth(c, columnWidth(c));
        }
        view->setUpdatesEnabled(true);
    }
    if (m_frozenRows) {
        int height = 0;
        for (int r = 0; r < qMin(m_fixedRows, rowCount()); ++r)
            height += rowHeight(r);
        const bool shown = m_fixedRows > 0 && rowCount() > 0;
        horizontalHeader()->setFixedHeight(height);
        horizontalHeader()->setVisible(shown);
        m_frozenRows->setVisible(shown);
    }
    if (m_frozenCols) {
        int width = 0;
        for (int c = 0; c < qMin(m_fixedCols, columnCount()); ++c)
            width += columnWidth(c);
        const bool shown = m_fixedCols > 0 && columnCount() > 0;
        verticalHeader()->setFixedWidth(width);
        verticalHeader()->setVisible(shown);
        m_frozenCols->setVisible(shown);
    }
    updateGeometries();
}

void FlexGrid::updateGeometries()
{
    QTableWidget::updateGeometries();
    if (!m_frozenRows && !m_frozenCols)
        return;
    // The fixed rows (columns) show in their frozen view only: the scrolling area starts past them.
    if (m_frozenRows) {
        if (rowCount() > m_fixedRows && m_fixedRows > 0)
            verticalScrollBar()->setRange(m_fixedRows, qMax(m_fixedRows, verticalScrollBar()->maximum()));
        m_frozenRows->setGeometry(horizontalHeader()->geometry());
    }
    if (m_frozenCols) {
        if (columnCount() > m_fixedCols && m_fixedCols > 0)
            horizontalScrollBar()->setRange(m_fixedCols, qMax(m_fixedCols, horizontalScrollBar()->maximum()));
        m_frozenCols->setGeometry(verticalHeader()->geometry());
    }
    alignFrozen(); // sizes may have changed since the grid scrolled
}

void FlexGrid::scrollContentsBy(int dx, int dy)
{
    QTableWidget::scrollContentsBy(dx, dy);
    if (m_frozenRows || m_frozenCols)
        alignFrozen();
}

// Along a frozen axis the row (column) the scroll bar names starts at the top (left) edge, at
// the end too, where the view would otherwise put the last one at the far edge and cut the
// first. The frozen views move with the grid along the header they lie on.
void FlexGrid::alignFrozen()
{
    bool moved = false;
    const auto snap = [&moved](QHeaderView *header, const QScrollBar *bar) {
        const int value = bar->value();
        if (value < header->count() && header->offset() != header->sectionPosition(value)) {
            header->setOffsetToSectionPosition(value);
            moved = true;
        }
    };
    if (m_frozenRows)
        snap(verticalHeader(), verticalScrollBar());
    if (m_frozenCols)
        snap(horizontalHeader(), horizontalScrollBar());
    if (moved)
        viewport()->update();

    const auto follow = [](QTableView *view, QHeaderView *along, const QHeaderView *grid) {
        if (along->offset() != grid->offset()) {
            along->setOffset(grid->offset());
            view->viewport()->update();
        }
    };
    if (m_frozenRows)
        follow(m_frozenRows, m_frozenRows->horizontalHeader(), horizontalHeader());
    if (m_frozenCols)
        follow(m_frozenCols, m_frozenCols->verticalHeader(), verticalHeader());
}

void FlexGrid::styleFixed(int row, int col)
{
    if (QTableWidgetItem *it = item(row, col))
        styleFixed(it, row, col);
}

void FlexGrid::styleFixed(QTableWidgetItem *it, int row, int col) const
{
    if (row < m_fixedRows || col < m_fixedCols) {
        it->setBackground(palette().button());
        it->setFlags(it->flags() & ~Qt::ItemIsSelectable);
    }
}

// Every fixed cell has an item; only the fixed rows and columns are walked, not every cell.
void FlexGrid::restyleFixed()
{
    const int rows = rowCount(), cols = columnCount();
    for (int r = 0; r < qMin(m_fixedRows, rows); ++r)
        for (int c = 0; c < cols; ++c)
            cell(r, c);
    for (int r = qMax(m_fixedRows, 0); r < rows; ++r)
        for (int c = 0; c < qMin(m_fixedCols, cols); ++c)
            cell(r, c);
}

} // namespace tarvik
