#pragma once

#include "core/TableExport.h"

#include <QAbstractItemView>
#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

namespace tarvik {

class Messages;

// Copy and Export… for every grid of the program, installed with one call in the window that
// builds the grid (a new grid, such as a benchmarking list, gets them the same way):
//
//     GridExport::install(Grid1, m_ctx.messages, QStringLiteral("Cash Flow Report"));
//
// The grid's context menu then holds "Copy" (Ctrl+C: the selected cells, or the whole grid
// when nothing is selected, as tab-separated text a spreadsheet pastes into cells) and
// "Export..." (the whole grid to CSV or XLSX). File > Export... of the main window reaches the
// active child's grid through find().
class GridExport : public QObject
{
    Q_OBJECT
public:
    static GridExport *install(QAbstractItemView *view, Messages &messages, const QString &name);
    // The grid of `window` to export: the one that has the focus, else the first installed.
    static GridExport *find(const QWidget *window);

    QAbstractItemView *view() const { return m_view; }
    QString name() const { return m_name; }

    // The grid as shown: visible rows and columns; headings (a data grid's column captions, a
    // display grid's fixed rows) first. The whole grid leaves out rows and columns without any
    // text (separator lines, filler columns); a selection keeps its rectangle as it is.
    ExportTable table(bool selectionOnly) const;

    // Writes the whole grid to `path` (".xlsx" a workbook, else CSV); a failure is shown and
    // leaves no file. true when written.
    bool exportTo(const QString &path);

public slots:
    void copy();
    // Asks for the file, then exportTo().
    void Export_Click();

private:
    GridExport(QAbstractItemView *view, Messages &messages, const QString &name);

    QPointer<QAbstractItemView> m_view;
    Messages &m_messages;
    QString m_name;
};

} // namespace tarvik
