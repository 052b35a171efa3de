/*
 * Reads what an item view shows into an ExportTable, and puts that on the clipboard as
 * tab-separated text or writes it to a file. install ties one GridExport to a view and gives the
 * view its Copy and Export actions. Both actions go through table, which gathers the visible rows
 * and columns and has cellOf read each cell: Copy asks for the selection, Export for the whole
 * grid. Only rows directly under the view's root index are read, not rows nested below them.
 */
#include "GridExport.h"

#include "FlexGrid.h"
#include "NumberFormatDelegate.h"
#include "core/Messages.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include <set>

namespace tarvik {

namespace {

// The text is what the delegate displays, so it matches the screen. A cell without a value returns
// early with empty text, which table takes as blank, and keeps only its bold flag.
ExportCell cellOf(const QAbstractItemView *view, const QModelIndex &index, const QLocale &locale)
{
    ExportCell c;
    const QVariant font = index.data(Qt::FontRole);
    c.bold = font.isValid() && qvariant_cast<QFont>(font).bold();
    const QVariant v = index.data(Qt::DisplayRole);
    if (!v.isValid() || v.isNull())
        return c;
    const auto *delegate = qobject_cast<const QStyledItemDelegate *>(view->itemDelegateForIndex(index));
    c.text = delegate ? delegate->displayText(v, locale) : v.toString();
    // The number comes from the model's value, not from the displayed text, so digits the delegate
    // rounds away are kept.
    if (isNumeric(v)) {
        c.number = v.toDouble();
        const auto *numbers = qobject_cast<const NumberFormatDelegate *>(delegate);
        c.numberFormat = numbers ? spreadsheetFormat(numbers->pattern()) : QStringLiteral("General");
        return c;
    }
    // A display grid holds its figures as the text it shows.
    QString format;
    if (const auto n = figureFromText(c.text, locale, format)) {
        c.number = n;
        c.numberFormat = format;
    }
    return c;
}

// Returns model row numbers in ascending order, not positions on screen. With a null table, as for
// a view of another kind, every row counts as visible.
QList<int> visibleRows(const QTableView *t, int count)
{
    QList<int> rows;
    for (int r = 0; r < count; ++r)
        if (!t || !t->isRowHidden(r))
            rows << r;
    return rows;
}

QList<int> visibleCols(const QTableView *t, int count)
{
    QList<int> cols;
    for (int c = 0; c < count; ++c)
        if (!t || !t->isColumnHidden(c))
            cols << c;
    return cols;
}

} // namespace

GridExport::GridExport(QAbstractItemView *view, Messages &messages, const QString &name)
    : QObject(view)
    , m_view(view)
    , m_messages(messages)
    , m_name(name)
{
    setObjectName(QStringLiteral("GridExport"));
    auto *copyAction = new QAction(tr("&Copy"), view);
    copyAction->setObjectName(QStringLiteral("mnu_Grid_Copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    // The shortcut acts only while the view or a child of it has the focus, so several grids in
    // one window can each have their own Copy.
    copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copyAction, &QAction::triggered, this, &GridExport::copy);
    auto *exportAction = new QAction(tr("&Export..."), view);
    exportAction->setObjectName(QStringLiteral("mnu_Grid_Export"));
    connect(exportAction, &QAction::triggered, this, &GridExport::Export_Click);
    view->addAction(copyAction);
    view->addAction(exportAction);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// A view that already has a GridExport keeps it, and the messages and name passed here are then
// ignored.
GridExport *GridExport::install(QAbstractItemView *view, Messages &messages, const QString &name)
{
    if (auto *existing = view->findChild<GridExport *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new GridExport(view, messages, name);
}

// Prefers the grid with the focus, then the first one not hidden within the window, and last the
// first found, even if hidden. Null means the window is null or has no grid.
GridExport *GridExport::find(const QWidget *window)
{
    if (!window)
        return nullptr;
    const QList<GridExport *> all = window->findChildren<GridExport *>();
    for (GridExport *g : all)
        if (g->view() && g->view()->isVisibleTo(window) && g->view()->hasFocus())
            return g;
    for (GridExport *g : all)
        if (g->view() && g->view()->isVisibleTo(window))
            return g;
    return all.isEmpty() ? nullptr : all.constFirst();
}

ExportTable GridExport::table(bool selectionOnly) const
{
    ExportTable t;
    t.name = m_name;
    if (!m_view || !m_view->model())
        return t;
    const QAbstractItemModel *model = m_view->model();
    const QModelIndex root = m_view->rootIndex();
    const auto *tableView = qobject_cast<const QTableView *>(m_view.data());
    const auto *flex = qobject_cast<const FlexGrid *>(m_view.data());
    const QLocale locale;
    QList<int> rows = visibleRows(tableView, model->rowCount(root));
    QList<int> cols = visibleCols(tableView, model->columnCount(root));

    std::set<std::pair<int, int>> selected;
    if (selectionOnly && m_view->selectionModel()) {
        std::set<int> selRows, selCols;
        for (const QModelIndex &i : m_view->selectionModel()->selectedIndexes()) {
            selected.insert({i.row(), i.column()});
            selRows.insert(i.row());
            selCols.insert(i.column());
        }
        // Narrows to the rectangle around the selection; the sets are sorted, so their ends are
        // the lowest and highest index. With (1,2) and (3,4) selected, rows 1 to 3 and columns 2
        // to 4 remain, and the loop below leaves the seven unselected cells empty.
        if (!selected.empty()) {
            rows.removeIf([&](int r) { return r < *selRows.begin() || r > *selRows.rbegin(); });
            cols.removeIf([&](int c) { return c < *selCols.begin() || c > *selCols.rbegin(); });
        }
    }
    // Also true when a selection was asked for but nothing is selected, so Copy then takes the
    // whole grid.
    const bool whole = selected.empty();

    QList<QList<ExportCell>> cells;
    for (int r : rows) {
        QList<ExportCell> line;
        for (int c : cols) {
            if (!whole && !selected.count({r, c}))
                line << ExportCell{};
            else
                line << cellOf(m_view, model->index(r, c, root), locale);
        }
        cells << line;
    }

    // A selection skips this step and keeps its blank rows and columns, so its cells stay in their
    // relative places.
    if (whole) {
        // Separator lines and filler columns carry no text.
        QList<bool> keepCol(cols.size(), false);
        QList<QList<ExportCell>> kept;
        QList<int> keptRows;
        for (int i = 0; i < cells.size(); ++i) {
            bool any = false;
            for (int j = 0; j < cells[i].size(); ++j)
                if (!cells[i][j].text.isEmpty())
                    any = keepCol[j] = true;
            if (any) {
                kept << cells[i];
                keptRows << rows.at(i);
            }
        }
        QList<int> keptCols;
        for (int j = 0; j < cols.size(); ++j)
            if (keepCol[j])
                keptCols << cols.at(j);
        // Columns are narrowed in a second pass because a column is known to be blank only after
        // every row has been looked at.
        for (auto &line : kept) {
            QList<ExportCell> narrowed;
            for (int j = 0; j < cols.size(); ++j)
                if (keepCol[j])
                    narrowed << line.at(j);
            line = narrowed;
        }
        cells = kept;
        // Counted by original index, since dropped lines shift the positions: with two fixed rows
        // of which row 0 is blank, only row 1 is left and headerRows is 1.
        if (flex) {
            t.headerRows =
                int(std::count_if(keptRows.begin(), keptRows.end(), [&](int r) { return r < flex->fixedRows(); }));
            t.headerCols =
                int(std::count_if(keptCols.begin(), keptCols.end(), [&](int c) { return c < flex->fixedCols(); }));
        }
        if (tableView && !tableView->horizontalHeader()->isHidden()) {
            QList<ExportCell> heading;
            for (int c : keptCols)
                heading << ExportCell{model->headerData(c, Qt::Horizontal).toString(), std::nullopt, {}, true};
            cells.prepend(heading);
            t.headerRows = 1;
        }
    }
    t.rows = cells;
    return t;
}

void GridExport::copy()
{
    QApplication::clipboard()->setText(toTabSeparated(table(true)));
}

bool GridExport::exportTo(const QString &path)
{
    // Takes the whole grid whatever is selected. A returned value is the error, which is shown to
    // the user before false is returned.
    if (auto e = writeTable(table(false), path)) {
        m_messages.error(*e, QStringLiteral(": "));
        return false;
    }
    return true;
}

void GridExport::Export_Click()
{
    QString selectedFilter;
    const QString csv = tr("CSV, comma separated (*.csv)");
    const QString xlsx = tr("Excel workbook (*.xlsx)");
    QString path = QFileDialog::getSaveFileName(m_view ? m_view->window() : nullptr, tr("Export"),
                                                m_name + QStringLiteral(".xlsx"), xlsx + QStringLiteral(";;") + csv,
                                                &selectedFilter);
    if (path.isEmpty())
        return;
    // An ending typed by the user wins over the chosen filter. Otherwise the filter supplies it:
    // "costs" becomes "costs.csv" under the CSV filter and "costs.xlsx" under the other.
    if (!path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) &&
        !path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += selectedFilter == csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    exportTo(path);
}

} // namespace tarvik
