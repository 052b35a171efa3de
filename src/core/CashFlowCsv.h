#pragma once

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace tarvik {

// The yearly figures of a unit as a CSV file gives them, before anything is written.
namespace CashFlowCsv {

// The figures a file may carry besides the year, in the grid's order.
inline constexpr int FigureCount = 5;
// Table field names ("Sales", "Working_Capital", "N_S_I", ...) and grid captions.
const std::array<const char *, FigureCount> &fields();
const std::array<const char *, FigureCount> &captions();

struct Row
{
    int line = 0; // in the file, from 1 (the header is line 1)
    int year = 0;
    // Per figure: whether the file has its column, and its value (empty: no value).
    std::array<std::optional<double>, FigureCount> values;
};

struct File
{
    QChar delimiter;
    // Per figure, the file's column holding it, or -1.
    std::array<int, FigureCount> columnOf{-1, -1, -1, -1, -1};
    int yearColumn = -1;
    QStringList header;
    QStringList ignoredColumns; // headers that name none of the fields
    QList<Row> rows;
    // Lines that cannot be read, each "Line N: why"; a file-level problem has no line.
    QStringList problems;

    bool hasColumn(int figure) const { return columnOf[size_t(figure)] >= 0; }
};

// The longest line and the largest file read: far beyond a unit's yearly figures, far below
// what would tie up the program's memory.
inline constexpr qint64 MaxLineBytes = 64 * 1024;
inline constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;
// The bytes of a CSV file, read piece by piece: a line longer than MaxLineBytes or a file larger
// than MaxFileBytes is refused where it is seen (`problem` says which), holding no more of it.
QByteArray read(QIODevice &device, QString &problem);

// The text of a file's bytes: UTF-8 as the program writes it, else (an older spreadsheet's save)
// the system's encoding. Bytes that are no text in either, or control characters other than
// tab and line ends, give an empty text and `problem` ("Line 3 is not text in UTF-8: ...").
QString decode(const QByteArray &bytes, QString &problem);

// Reads `text`: the first line names the columns (field names or captions, any case, in any
// order), the delimiter is a comma or a semicolon as that line shows, fields may be quoted as
// in RFC 4180, numbers use `decimalPoint` and no grouping. Empty lines are skipped. Every row
// with a year outside firstYear..lastYear, a year given twice, or a number column holding
// text is listed in `problems`.
File parse(const QString &text, QChar decimalPoint, int firstYear, int lastYear);

} // namespace CashFlowCsv
} // namespace tarvik
