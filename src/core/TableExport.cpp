/*
 * Turns tables of cells into tab-separated text, CSV or an Excel workbook, and converts between
 * shown figures, numbers and spreadsheet formats. A cell's number, where it has one, goes into CSV
 * and workbooks, while tab-separated output takes its text. Both file writers follow the same
 * order on an OutputFile: open, write, commit. A return before the commit leaves the target
 * untouched, and failures come back as one kind of error that names the path.
 */
#include "TableExport.h"

#include "NumberPattern.h"
#include "OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tarvik {

namespace {

Error writeFailure(const QString &path, const QString &reason)
{
    // Both values go into a single arg() call, so a "%2" inside the path is not taken for the
    // placeholder of the reason.
    return {ErrorNumber::FileAccess,
            QStringLiteral("The file %1 could not be written: %2").arg(QDir::toNativeSeparators(path), reason)};
}

QString plainNumber(double v)
{
    // Negative zero also compares equal to 0, so it is written as "0" and not "-0".
    if (v == 0)
        return QStringLiteral("0");
    // Fixed notation with the fewest digits that read back the same double: "2400000000", not
    // "2.4e+09", which a spreadsheet may read as text or round.
    return QLocale::c().toString(v, 'f', QLocale::FloatingPointShortest);
}

QString csvQuoted(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    // Inner quotes are doubled before the outer ones are added, or the outer ones would be doubled
    // too: 5" pipe becomes "5"" pipe".
    QString q = text;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Sheet names: at most 31 characters, none of []:*?/\ .
QString sheetName(const QString &name)
{
    QString s = name;
    s.replace(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")), QStringLiteral(" "));
    // Trimming follows the replacement because forbidden characters have become blanks by then:
    // "///" turns into three blanks, then into nothing, and ends up as "Sheet1".
    s = s.trimmed().left(31);
    return s.isEmpty() ? QStringLiteral("Sheet1") : s;
}

} // namespace

// Strips the percent sign and the minus, matches the rest against the locale's separators and
// rebuilds it as a plain number. numberFormat is set only when a value is returned; otherwise the
// caller's string stays as it was.
std::optional<double> figureFromText(const QString &text, const QLocale &locale, QString &numberFormat)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const bool percent = t.endsWith(QLatin1Char('%'));
    if (percent)
        t.chop(1);
    bool negative = false;
    // The locale's minus may differ from the ASCII hyphen and may be longer than one character, so
    // both are accepted and the length to remove is looked up.
    if (t.startsWith(locale.negativeSign()) || t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t.remove(0, t.startsWith(locale.negativeSign()) ? locale.negativeSign().size() : 1);
    }
    const QString group = QRegularExpression::escape(locale.groupSeparator());
    const QString point = QRegularExpression::escape(locale.decimalPoint());
    // Either grouped in threes throughout, or no separators at all.
    static QHash<QString, QRegularExpression> cache;
    // The pattern depends on both separators, so together they form the key and each pair is
    // compiled once.
    const QString key = group + QLatin1Char('|') + point;
    if (!cache.contains(key))
        cache.insert(key, QRegularExpression(
                              QStringLiteral("^(?:(\\d{1,3}(?:%1\\d{3})+)|(\\d+))(?:%2(\\d+))?$").arg(group, point)));
    const QRegularExpressionMatch m = cache.value(key).match(t);
    if (!m.hasMatch())
        return std::nullopt;
    // Capture 1 holds a whole part grouped in threes, capture 2 one without separators, capture 3
    // the decimals. With "," as separator "1,234" fills capture 1 and "1234" capture 2, while
    // "12,34" matches neither and is no figure.
    const bool grouped = !m.captured(1).isEmpty();
    QString digits = grouped ? m.captured(1) : m.captured(2);
    digits.remove(locale.groupSeparator());
    const QString decimals = m.captured(3);
    bool ok = false;
    double value = (digits + (decimals.isEmpty() ? QString() : QLatin1Char('.') + decimals)).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    if (negative)
        value = -value;
    // Grouping shows only from 1,000 on: a smaller figure without separators may be grouped too,
    // while 2020 without them is a year.
    const bool groups = grouped || std::fabs(value) < 1000;
    // The format repeats the number of decimals shown: "999.5" gives "#,##0.0", "2020" gives "0"
    // and "2,020" gives "#,##0".
    numberFormat = (groups ? QStringLiteral("#,##0") : QStringLiteral("0")) +
                   (decimals.isEmpty() ? QString() : QLatin1Char('.') + QString(decimals.size(), QLatin1Char('0')));
    // Spreadsheets multiply by 100 when they show a percent format, so the stored value is the
    // fraction. This format replaces the one set above and never groups.
    if (percent) {
        value /= 100.0;
        numberFormat =
            QStringLiteral("0") +
            (decimals.isEmpty() ? QString() : QLatin1Char('.') + QString(decimals.size(), QLatin1Char('0'))) +
            QLatin1Char('%');
    }
    return value;
}

QString spreadsheetFormat(const QString &pattern)
{
    if (pattern.isEmpty() || pattern.compare(QLatin1String("General Number"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("General");
    if (pattern.compare(QLatin1String("Standard"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("#,##0.00");
    QString p = pattern;
    // The percent sign has to go before the decimals are counted, or it would count as one:
    // "0.00%" is cut to "0.00", which has 2.
    const bool percent = p.endsWith(QLatin1Char('%'));
    if (percent)
        p.chop(1);
    const qsizetype dot = p.indexOf(QLatin1Char('.'));
    // Only the number of places after the point and the presence of a comma are kept, so "#,#0.0"
    // becomes "#,##0.0".
    const int decimals = dot < 0 ? 0 : int(p.size() - dot - 1);
    const bool grouped = p.contains(QLatin1Char(','));
    QString f = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        f += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return percent ? f + QLatin1Char('%') : f;
}

ExportCell figureCell(double value, const QString &pattern, const QLocale &locale)
{
    ExportCell c;
    c.text = formatNumber(value, pattern, locale);
    // The number keeps the value as passed in; the pattern shapes only the text and the format.
    c.number = value;
    c.numberFormat = spreadsheetFormat(pattern);
    return c;
}

QString toTabSeparated(const ExportTable &table)
{
    static const QRegularExpression breaks(QStringLiteral("[\\t\\r\\n]+"));
    QString out;
    for (const auto &row : table.rows) {
        QStringList fields;
        // A run of tabs and breaks becomes a single blank, so "a\r\nb" gives "a b". The
        // replacement works on a copy because the table is const.
        for (const ExportCell &c : row)
            fields << QString(c.text).replace(breaks, QStringLiteral(" "));
        out += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return out;
}

QString toCsv(const ExportTable &table)
{
    QString out;
    for (const auto &row : table.rows) {
        QStringList fields;
        // plainNumber() writes no separators, so a figure needs no quoting.
        for (const ExportCell &c : row)
            fields << (c.number ? plainNumber(*c.number) : csvQuoted(c.text));
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out;
}

std::optional<Error> writeCsv(const ExportTable &table, const QString &path)
{
    OutputFile file(path);
    if (auto e = file.open())
        return writeFailure(path, *e);
    // The result of the write is not looked at here: the device keeps the first failure and
    // commit() reports it.
    file.device()->write(toCsv(table).toUtf8());
    if (auto e = file.commit())
        return writeFailure(path, *e);
    return std::nullopt;
}

std::optional<Error> writeXlsx(const QList<ExportTable> &sheets, const QString &path)
{
    // The workbook writer opens the part file by its name and reports its own write errors.
    OutputFile file(path);
    if (auto e = file.open())
        return writeFailure(path, *e);
    const QByteArray partName = QFile::encodeName(file.partPath());

    lxw_workbook *book = workbook_new(partName.constData());
    if (!book)
        return writeFailure(path, QStringLiteral("the workbook could not be created"));
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    QHash<QString, lxw_format *> formats; // by number format and weight
    // Returns one shared format for each pair of number format and weight, since a workbook needs
    // no second copy of the same format. A null result means the default format. The formats
    // belong to the workbook, so these pointers end with workbook_close().
    auto formatOf = [&](const ExportCell &c) -> lxw_format * {
        if (c.numberFormat.isEmpty() || c.numberFormat == QLatin1String("General"))
            return c.bold ? bold : nullptr;
        const QString key = c.numberFormat + (c.bold ? QStringLiteral("|b") : QString());
        // value() gives a null pointer for a key not yet stored, which leads on to creating the
        // format.
        if (lxw_format *f = formats.value(key))
            return f;
        lxw_format *f = workbook_add_format(book);
        format_set_num_format(f, c.numberFormat.toUtf8().constData());
        if (c.bold)
            format_set_bold(f);
        formats.insert(key, f);
        return f;
    };

    lxw_error failure = LXW_NO_ERROR;
    for (const ExportTable &table : sheets) {
        if (failure != LXW_NO_ERROR)
            break;
        lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName(table.name).toUtf8().constData());
        if (!sheet) {
            failure = LXW_ERROR_MEMORY_MALLOC_FAILED;
            break;
        }
        QList<int> widths;
        // The first cell or column call that fails stops these loops, and the check at the top of
        // the sheet loop then skips the remaining sheets.
        for (int r = 0; r < table.rows.size() && failure == LXW_NO_ERROR; ++r) {
            const auto &row = table.rows.at(r);
            for (int c = 0; c < row.size() && failure == LXW_NO_ERROR; ++c) {
                // The cell is copied so that heading rows can be made bold without changing the
                // caller's table.
                ExportCell cell = row.at(c);
                cell.bold = cell.bold || r < table.headerRows;
                // Rows may differ in length, so the list grows to the widest one seen, with new
                // columns starting at 0.
                if (widths.size() <= c)
                    widths.resize(c + 1);
                widths[c] = qMax(widths[c], int(cell.text.size()));
                // A figure is stored as a number and its text serves only for the column width. A
                // cell with neither number nor text is not written.
                if (cell.number)
                    failure = worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), *cell.number, formatOf(cell));
                else if (!cell.text.isEmpty())
                    failure = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), cell.text.toUtf8().constData(),
                                                     formatOf(cell));
            }
        }
        // Two characters of margin, kept between 8 and 60: a longest text of 3 gives 8, 20 gives
        // 22 and 70 gives 60.
        for (int c = 0; c < widths.size() && failure == LXW_NO_ERROR; ++c)
            failure = worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qBound(8, widths.at(c) + 2, 60), nullptr);
        if (table.headerRows > 0 || table.headerCols > 0)
            worksheet_freeze_panes(sheet, lxw_row_t(table.headerRows), lxw_col_t(table.headerCols));
    }
    // Closing writes the file and must happen after a failure too, or the workbook would leak. It
    // comes before commit(), which moves the finished file into place.
    const lxw_error closed = workbook_close(book); // also frees the workbook
    // An earlier failure is the cause, so the result of closing counts only when there was none.
    if (failure == LXW_NO_ERROR)
        failure = closed;
    if (failure != LXW_NO_ERROR)
        return writeFailure(path, QString::fromUtf8(lxw_strerror(failure)));
    if (auto e = file.commit())
        return writeFailure(path, *e);
    return std::nullopt;
}

std::optional<Error> writeXlsx(const ExportTable &table, const QString &path)
{
    return writeXlsx(QList<ExportTable>{table}, path);
}

std::optional<Error> writeTable(const ExportTable &table, const QString &path)
{
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return writeXlsx(table, path);
    return writeCsv(table, path);
}

} // namespace tarvik
