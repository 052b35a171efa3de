#pragma once

#include "Error.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace tarvik {

// One cell of an exported table: the text as the grid shows it and, for a figure, its number
// with the spreadsheet number format that shows it the same way ("#,##0.00", "0", "0.00%").
struct ExportCell
{
    QString text;
    std::optional<double> number;
    QString numberFormat;
    bool bold = false;
};

// What a grid, a CLI result or a report hands to the writers: rows of cells, the first
// `headerRows` of them headings (bold, frozen in a workbook), and `headerCols` label columns.
struct ExportTable
{
    QString name; // the sheet name of a workbook
    QList<QList<ExportCell>> rows;
    int headerRows = 0;
    int headerCols = 0;
};

// A figure read back from the text a grid shows in `locale`: "-1,234.50" gives -1234.5 with
// "#,##0.00", "2020" gives 2020 with "0", "12.50%" gives 0.125 with "0.00%". Anything else
// (labels, dates, "n/a") is no figure.
std::optional<double> figureFromText(const QString &text, const QLocale &locale, QString &numberFormat);
// The spreadsheet format of one of the program's display patterns ("Standard", "#,#0.0", "0.00%").
QString spreadsheetFormat(const QString &pattern);
// A cell of a figure: its shown text and format.
ExportCell figureCell(double value, const QString &pattern, const QLocale &locale = QLocale());

// The texts separated by tabs, one line per row: what a spreadsheet pastes into cells. A tab
// or line break inside a text becomes a blank, so that it cannot move the cells after it.
QString toTabSeparated(const ExportTable &table);
// RFC 4180: fields separated by commas, lines ended by CRLF, a field quoted (its quotes
// doubled) when it holds a comma, a quote or a line break. Figures are written as plain
// numbers with "." as the point, without grouping, so that any program reads them back.
QString toCsv(const ExportTable &table);

// The two files are written beside their target and moved into place when complete: a failure
// leaves no file (and an existing file as it was). The error names the path.
std::optional<Error> writeCsv(const ExportTable &table, const QString &path);
std::optional<Error> writeXlsx(const ExportTable &table, const QString &path);
// One sheet per table, in order; their names must differ.
std::optional<Error> writeXlsx(const QList<ExportTable> &sheets, const QString &path);
// By the file's extension: ".xlsx" a workbook, anything else CSV.
std::optional<Error> writeTable(const ExportTable &table, const QString &path);

} // namespace tarvik
