/*
 * Turns the bytes of a CSV file into yearly rows of figures, or into messages that say which line
 * is wrong. The steps build on each other: read gathers the bytes within the size limits, decode
 * makes text of them, and parse splits that text with records, matches the header against fields
 * and captions, then checks the rows one by one. read and decode stop at the first problem and
 * return nothing, while parse collects its problems in the File it returns. No state is kept
 * between calls.
 */
#include "CashFlowCsv.h"

#include <QLocale>
#include <QSet>
#include <QStringDecoder>

#include <cmath>

namespace tarvik::CashFlowCsv {

// The position in this array is the figure's index, shared with captions, columnOf and values, so
// all four must keep one order. Index 3, for instance, is N_S_I here and Non-strategic Investments
// in captions.
const std::array<const char *, FigureCount> &fields()
{
    static const std::array<const char *, FigureCount> f = {"Sales", "Costs", "Working_Capital", "N_S_I",
                                                            "Production_Volume"};
    return f;
}

const std::array<const char *, FigureCount> &captions()
{
    static const std::array<const char *, FigureCount> c = {"Sales", "Costs", "Working Capital",
                                                            "Non-strategic Investments", "Production Volume"};
    return c;
}

namespace {

// Quoted input in a message: enough to find it in the file, never a screenful.
QString shortened(const QString &text)
{
    constexpr int Longest = 40;
    return text.size() <= Longest ? text : text.left(Longest) + QStringLiteral("\u2026");
}

// Splits CSV text into records of fields: quoted fields may hold delimiters, doubled quotes
// and line breaks. Each record keeps the line it starts on.
struct Record
{
    int line;
    QStringList fields;
    QStringList broken; // why fields of this record are not one whole value
};

// Walks the text once, character by character, with flags for the place within a field. A fault
// inside a field goes to the record's broken list and the walk goes on; only a quote left open
// sets `problem`.
QList<Record> records(const QString &text, QChar delimiter, QString &problem)
{
    QList<Record> out;
    Record current{1, {}, {}};
    QString field;
    bool quoted = false;
    bool wasQuoted = false;   // the field began with a quote
    bool afterQuote = false;  // its closing quote has been read
    QString broken;           // why the field is no whole value
    int line = 1;
    const auto endField = [&] {
        // Both texts go into one arg call, so that a "%2" typed in the field is not taken for a
        // placeholder.
        if (!broken.isEmpty())
            current.broken << QStringLiteral("the field \"%1\" is not one value (%2)").arg(shortened(field), broken);
        broken.clear();
        current.fields << field;
        field.clear();
        wasQuoted = afterQuote = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Within quotes a doubled quote stands for one, so "a""b" gives a"b. The second is
                // skipped, or it would close the field.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                // A quoted line break belongs to the field but still counts, which keeps the
                // numbers of later records in step with the file.
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == delimiter) {
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF is one line end. Without the skip the LF would close a second, empty record
            // and every later line number would be too high.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endField();
            out << current;
            current = Record{++line, {}, {}};
        } else if (afterQuote) {
            // `"100"5` is no value: text after the closing quote other than blanks.
            if (!c.isSpace()) {
                // The rest of the field is now added as plain text: "100"5 ends up as 1005, which
                // the message then quotes.
                broken = QStringLiteral("text after its closing quote");
                afterQuote = false;
                wasQuoted = true;
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !wasQuoted) {
            // Blanks before an opening quote are dropped with the clear, and the quote itself is
            // not stored.
            quoted = wasQuoted = true;
            field.clear();
        } else if (c == QLatin1Char('"') && !wasQuoted) {
            broken = QStringLiteral("a quote inside it");
            wasQuoted = true; // one complaint per field
            field += c;
        } else {
            field += c;
        }
    }
    // Names the line the record starts on, because `line` has by now run on to the end of the
    // text.
    if (quoted)
        problem = QStringLiteral("Line %1: a quoted field is not closed").arg(current.line);
    // A last line without a line end is stored here. After a final line end there is nothing
    // pending, so no empty record is added.
    if (!field.isEmpty() || !current.fields.isEmpty() || !broken.isEmpty()) {
        endField();
        out << current;
    }
    // Lines of bare delimiters such as ";;;" go as well as empty ones. A record with a broken
    // field stays, so that its fault is still reported.
    out.removeIf([](const Record &r) {
        return r.broken.isEmpty()
               && std::all_of(r.fields.cbegin(), r.fields.cend(), [](const QString &f) { return f.trimmed().isEmpty(); });
    });
    return out;
}

// Lets "Working_Capital" and " working  capital " compare equal; N_S_I becomes "n s i".
QString normalized(const QString &header)
{
    QString h = header.trimmed().toLower();
    h.replace(QLatin1Char('_'), QLatin1Char(' '));
    return h.simplified();
}

// A number as typed: optional sign, digits, one decimal point of the chosen kind, an
// exponent; no grouping, nothing else.
std::optional<double> number(const QString &text, QChar decimalPoint)
{
    QString t = text.trimmed();
    const QChar other = decimalPoint == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    // Refusing the other mark keeps grouping from being misread: with a decimal point, "1,234" is
    // no number, neither 1234 nor 1.234.
    if (t.contains(other))
        return std::nullopt;
    t.replace(decimalPoint, QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // Texts such as "inf" and "nan" can convert without an error, so `ok` alone is not enough.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

QByteArray read(QIODevice &device, QString &problem)
{
    problem.clear();
    QByteArray bytes;
    // Carried over from piece to piece, since a line may span several of them.
    qint64 lineLength = 0;
    int line = 1;
    char piece[16 * 1024];
    for (;;) {
        const qint64 n = device.read(piece, sizeof piece);
        if (n < 0) {
            problem = QStringLiteral("The file cannot be read: %1").arg(device.errorString());
            return {};
        }
        if (n == 0)
            return bytes;
        for (qint64 i = 0; i < n; ++i) {
            if (piece[i] == '\n') {
                ++line;
                lineLength = 0;
            } else if (++lineLength > MaxLineBytes) {
                problem = QStringLiteral("Line %1 is longer than %2 characters: the file is not a CSV file of figures")
                              .arg(line)
                              .arg(MaxLineBytes);
                return {};
            }
        }
        // Checked before the append, so that `bytes` never grows past the limit.
        if (bytes.size() + n > MaxFileBytes) {
            problem = QStringLiteral("The file is larger than %1 MB: it is not a CSV file of figures").arg(MaxFileBytes / (1024 * 1024));
            return {};
        }
        bytes.append(piece, n);
    }
}

QString decode(const QByteArray &bytes, QString &problem)
{
    problem.clear();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // One invalid sequence is enough to decode the whole file again in the system's encoding; the
    // two are never mixed within a text.
    if (utf8.hasError())
        text = QString::fromLocal8Bit(bytes);
    int line = 1;
    for (const QChar c : std::as_const(text)) {
        if (c == QLatin1Char('\n')) {
            ++line;
            continue;
        }
        const bool control = c.category() == QChar::Other_Control && c != QLatin1Char('\t') && c != QLatin1Char('\r');
        if (control || c == QChar::ReplacementCharacter) {
            // Never the bytes themselves: they may be anything, terminal controls included.
            problem = QStringLiteral("Line %1 is not text in UTF-8: the file is not a CSV file of figures").arg(line);
            return QString();
        }
    }
    return text;
}

File parse(const QString &text, QChar decimalPoint, int firstYear, int lastYear)
{
    File file;
    QString body = text;
    if (body.startsWith(QChar(0xFEFF))) // a byte order mark some spreadsheets write
        body.remove(0, 1);
    const QString firstLine = body.section(QLatin1Char('\n'), 0, 0);
    // The more frequent mark wins and a tie goes to the comma: "Year;Sales" has one semicolon
    // against no comma, while a header of one column gets the comma.
    file.delimiter =
        firstLine.count(QLatin1Char(';')) > firstLine.count(QLatin1Char(',')) ? QLatin1Char(';') : QLatin1Char(',');
    QString problem;
    const QList<Record> all = records(body, file.delimiter, problem);
    if (!problem.isEmpty())
        file.problems << problem;
    if (all.isEmpty()) {
        file.problems << QStringLiteral("The file holds no header line.");
        return file;
    }
    file.header = all.first().fields;
    for (int c = 0; c < file.header.size(); ++c) {
        const QString h = normalized(file.header.at(c));
        int figure = -1;
        for (int k = 0; k < FigureCount; ++k)
            if (h == normalized(QString::fromLatin1(fields()[size_t(k)])) ||
                h == normalized(QString::fromLatin1(captions()[size_t(k)])))
                figure = k;
        // Points at the member that takes this column's index, so that the year and the figures
        // share the check for duplicates below.
        int *slot = nullptr;
        if (h == QLatin1String("year"))
            slot = &file.yearColumn;
        else if (figure >= 0)
            slot = &file.columnOf[size_t(figure)];
        if (!slot) {
            if (!h.isEmpty())
                file.ignoredColumns << file.header.at(c).trimmed();
            continue;
        }
        if (*slot >= 0)
            file.problems << QStringLiteral("Line 1: the column \"%1\" appears twice").arg(shortened(file.header.at(c).trimmed()));
        *slot = c;
    }
    if (file.yearColumn < 0)
        file.problems << QStringLiteral("Line 1: the file has no Year column");
    if (std::none_of(file.columnOf.cbegin(), file.columnOf.cend(), [](int c) { return c >= 0; }))
        file.problems << QStringLiteral("Line 1: the file has none of the columns Sales, Costs, Working Capital, "
                                        "Non-strategic Investments, Production Volume");
    // Without a sound header no value can be matched to its figure, and an unclosed quote swallows
    // the lines after it, so no row is read in either case.
    if (!file.problems.isEmpty())
        return file;

    // A valid year is entered even when a figure on its line fails, so a second line for that year
    // is still reported.
    QSet<int> years;
    for (qsizetype i = 1; i < all.size(); ++i) {
        const Record &r = all.at(i);
        Row row;
        row.line = r.line;
        if (!r.broken.isEmpty()) {
            file.problems << QStringLiteral("Line %1: %2").arg(r.line).arg(r.broken.join(QStringLiteral("; ")));
            continue;
        }
        QStringList why;
        // A short line (a file cut off, a value forgotten) must not read as empty figures.
        if (r.fields.size() != file.header.size()) {
            file.problems << QStringLiteral("Line %1: %2 where the header has %3")
                                 .arg(r.line)
                                 .arg(r.fields.size() == 1 ? QStringLiteral("1 field") : QStringLiteral("%1 fields").arg(r.fields.size()))
                                 .arg(file.header.size());
            continue;
        }
        const QString yearText = file.yearColumn < r.fields.size() ? r.fields.at(file.yearColumn).trimmed() : QString();
        bool ok = false;
        row.year = yearText.toInt(&ok);
        if (!ok)
            why << QStringLiteral("the year \"%1\" is not a year").arg(shortened(yearText));
        else if (row.year < firstYear || row.year > lastYear)
            why << QStringLiteral("the year %1 lies outside the unit's years %2-%3")
                       .arg(row.year)
                       .arg(firstYear)
                       .arg(lastYear);
        else if (years.contains(row.year))
            why << QStringLiteral("the year %1 is given twice").arg(row.year);
        else
            years.insert(row.year);
        // A missing column and an empty cell both leave the value unset; hasColumn tells them
        // apart.
        for (int k = 0; k < FigureCount; ++k) {
            const int c = file.columnOf[size_t(k)];
            if (c < 0 || c >= r.fields.size() || r.fields.at(c).trimmed().isEmpty())
                continue;
            if (const auto v = number(r.fields.at(c), decimalPoint))
                row.values[size_t(k)] = v;
            else
                why << QStringLiteral("%1 \"%2\" is not a number")
                           .arg(QString::fromLatin1(captions()[size_t(k)]), shortened(r.fields.at(c).trimmed()));
        }
        // A row is kept whole or not at all, and its faults are joined into one message for the
        // line.
        if (!why.isEmpty())
            file.problems << QStringLiteral("Line %1: %2").arg(r.line).arg(why.join(QStringLiteral("; ")));
        else
            file.rows << row;
    }
    // Reached with a header alone; where rows were refused, their own messages already explain the
    // empty result.
    if (file.rows.isEmpty() && file.problems.isEmpty())
        file.problems << QStringLiteral("The file holds no rows of figures.");
    return file;
}

} // namespace tarvik::CashFlowCsv
