#include "ReportPages.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace tarvik {

namespace {

// The sample is laid out on one page this tall: nothing in it moves for a page's end.
constexpr qreal Unpaged = 1.0e7;

// One body row of the table as the body gives it.
struct Row
{
    qsizetype from = 0, to = 0; // its text in the body
    int kind = 0;
    QStringList texts;          // per cell, as shown
};

struct Parsed
{
    qsizetype rowsFrom = 0, rowsTo = 0; // the body rows' text
    QList<Row> rows;
    QList<QString> kinds;               // the rows' markup without their texts, by kind
    QList<int> firstOfKind;
};

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QLatin1Char('\r')
           || c == QLatin1Char('\f');
}

qsizetype skipSpace(const QString &s, qsizetype at, qsizetype end)
{
    while (at < end && isSpace(s.at(at)))
        ++at;
    return at;
}

// Whether `tag` starts at `at` as a whole tag name.
bool tagAt(const QString &s, qsizetype at, QLatin1String tag)
{
    if (QStringView(s).mid(at, tag.size()).compare(tag, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype after = at + tag.size();
    return after < s.size() && (isSpace(s.at(after)) || s.at(after) == QLatin1Char('>'));
}

// A cell's text as QTextDocument shows it, or nothing when it is more than plain text on one
// line (markup, spaces that HTML would fold, an entity of another kind).
std::optional<QString> cellText(QStringView raw)
{
    if (raw.isEmpty())
        return QString();
    if (isSpace(raw.front()) || isSpace(raw.back()))
        return std::nullopt;
    QString text;
    text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (isSpace(c)) {
            if (c != QLatin1Char(' ') || isSpace(raw.at(i + 1)))
                return std::nullopt;
            text += c;
            continue;
        }
        if (c != QLatin1Char('&')) {
            text += c;
            continue;
        }
        const qsizetype semi = raw.indexOf(QLatin1Char(';'), i);
        if (semi < 0 || semi - i > 10)
            return std::nullopt;
        const QStringView name = raw.mid(i + 1, semi - i - 1);
        if (name == QLatin1String("amp"))
            text += QLatin1Char('&');
        else if (name == QLatin1String("lt"))
            text += QLatin1Char('<');
        else if (name == QLatin1String("gt"))
            text += QLatin1Char('>');
        else if (name == QLatin1String("quot"))
            text += QLatin1Char('"');
        else if (name == QLatin1String("#39") || name == QLatin1String("apos"))
            text += QLatin1Char('\'');
        else if (name == QLatin1String("nbsp"))
            text += QChar(0xa0);
        else if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X"))
                                  ? name.mid(2).toUInt(&ok, 16)
                                  : name.mid(1).toUInt(&ok, 10);
            if (!ok || code < 0x20 || code >= 0x590)
                return std::nullopt;
            text += QChar(char16_t(code));
        } else
            return std::nullopt;
        i = semi;
    }
    return text;
}

// The table's body rows: each a <tr> of <td>/<th> cells that hold plain text.
std::optional<Parsed> parse(const QString &html)
{
    const qsizetype table = html.indexOf(QLatin1String("<table"), 0, Qt::CaseInsensitive);
    if (table < 0 || html.indexOf(QLatin1String("<table"), table + 1, Qt::CaseInsensitive) >= 0)
        return std::nullopt;
    const qsizetype close = html.indexOf(QLatin1String("</table>"), table, Qt::CaseInsensitive);
    const qsizetype open = html.indexOf(QLatin1Char('>'), table);
    if (close < 0 || open < 0 || open > close)
        return std::nullopt;
    Parsed p;
    p.rowsFrom = open + 1;
    const qsizetype head = html.indexOf(QLatin1String("</thead>"), open, Qt::CaseInsensitive);
    if (head >= 0 && head < close)
        p.rowsFrom = head + 8;
    p.rowsTo = close;
    QHash<QString, int> kindOf;
    qsizetype at = skipSpace(html, p.rowsFrom, close);
    while (at < close) {
        if (!tagAt(html, at, QLatin1String("<tr")))
            return std::nullopt;
        Row row;
        row.from = at;
        qsizetype end = html.indexOf(QLatin1Char('>'), at);
        if (end < 0 || end > close)
            return std::nullopt;
        QString kind = html.mid(at, end + 1 - at);
        if (kind.count(QLatin1Char('"')) % 2 || kind.count(QLatin1Char('\'')) % 2)
            return std::nullopt;
        at = skipSpace(html, end + 1, close);
        while (!QStringView(html).mid(at, 5).startsWith(QLatin1String("</tr>"), Qt::CaseInsensitive)) {
            const bool th = tagAt(html, at, QLatin1String("<th"));
            if (!th && !tagAt(html, at, QLatin1String("<td")))
                return std::nullopt;
            end = html.indexOf(QLatin1Char('>'), at);
            const qsizetype textEnd = end < 0 ? -1 : html.indexOf(QLatin1Char('<'), end);
            if (textEnd < 0 || textEnd > close)
                return std::nullopt;
            const QStringView tag = QStringView(html).mid(at, end + 1 - at);
            // A '>' inside a quoted attribute would end the tag here too early.
            if (tag.contains(QLatin1String("rowspan"), Qt::CaseInsensitive) || tag.count(QLatin1Char('"')) % 2
                || tag.count(QLatin1Char('\'')) % 2)
                return std::nullopt;
            if (QStringView(html).mid(textEnd, 5).compare(th ? QLatin1String("</th>") : QLatin1String("</td>"),
                                                         Qt::CaseInsensitive) != 0)
                return std::nullopt;
            auto text = cellText(QStringView(html).mid(end + 1, textEnd - end - 1));
            if (!text)
                return std::nullopt;
            kind += tag;
            row.texts << *text;
            at = skipSpace(html, textEnd + 5, close);
        }
        row.to = at + 5;
        const auto it = kindOf.constFind(kind);
        if (it == kindOf.cend()) {
            row.kind = int(p.kinds.size());
            kindOf.insert(kind, row.kind);
            p.kinds << kind;
            p.firstOfKind << int(p.rows.size());
        } else
            row.kind = *it;
        p.rows << std::move(row);
        at = skipSpace(html, row.to, close);
    }
    if (p.rows.isEmpty())
        return std::nullopt;
    return p;
}

std::unique_ptr<QTextDocument> laidOut(const QString &html, QPaintDevice *device, qreal width)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->documentLayout()->setPaintDevice(device);
    doc->setDocumentMargin(0);
    doc->setHtml(html);
    doc->setPageSize(QSizeF(width, Unpaged));
    doc->documentLayout()->documentSize();
    return doc;
}

QString sampleHtml(const QString &html, const Parsed &p, const std::vector<int> &rows)
{
    QString s = html.left(p.rowsFrom);
    for (int r : rows) {
        s.append(QStringView(html).mid(p.rows.at(r).from, p.rows.at(r).to - p.rows.at(r).from));
        s.append(QLatin1Char('\n'));
    }
    s.append(QStringView(html).mid(p.rowsTo));
    return s;
}

QTextTable *onlyTable(const QTextDocument &doc)
{
    const QList<QTextFrame *> frames = doc.rootFrame()->childFrames();
    return frames.size() == 1 ? qobject_cast<QTextTable *>(frames.first()) : nullptr;
}

} // namespace

// A cell of a row kind: where its text goes and how it looks.
struct CellLook
{
    QTextBlock block;             // in the sample
    qreal left = 0, width = 0;    // the text's box
    qreal boxLeft = 0, boxWidth = 0; // the cell with its padding
    qreal top = 0;                // text top below the row's top (border and padding)
    qreal ascent = 0, line = 0, bottom = 0; // the line, and what lies below it in the cell
    Qt::Alignment align = Qt::AlignLeft;
    QFont font;
    QColor color = Qt::black;
    int style = 0; // the font and colour, numbered over the body's cells
    QBrush background;
    struct Border
    {
        qreal width = 0;
        QBrush brush;
    } borders[4]; // top, bottom, left, right
};

struct RowLook
{
    QList<CellLook> cells;
    qreal height = 0;
    qreal top = 0; // in the sample
};

struct ReportPages::Data
{
    std::unique_ptr<QTextDocument> sample;
    Parsed parsed;
    QList<RowLook> kinds;
    QList<RowLook> header;
    QList<QTextBlock> prefix;
    struct Line
    {
        QTextBlock block;
        int line = 0;
        QPointF shift; // from the sample's place
        int page = 1;
    };
    QList<Line> suffix;
    std::vector<qreal> widths;   // per row and cell, flat
    std::vector<qsizetype> firstWidth;
    std::vector<qreal> tops;     // per row
    std::vector<qreal> heights;  // per row as painted (the last of a page reaches its end)
    std::vector<int> pages;      // per row, from 1
    qreal pageHeight = 0;
    int tablePage = 1;
    int styles = 0;
};

ReportPages::~ReportPages() = default;

namespace {

// The look of row `r` of the sample's table, or nothing when one of its cells is more than a
// line of text.
std::optional<RowLook> rowLook(const QTextDocument &doc, QTextTable *table, int r, qreal scale, bool oneLine)
{
    RowLook row;
    const qreal padding = table->format().cellPadding() * scale;
    qreal rowTop = -1;
    for (int c = 0; c < table->columns();) {
        const QTextTableCell cell = table->cellAt(r, c);
        if (!cell.isValid() || cell.row() != r || cell.rowSpan() != 1)
            return std::nullopt;
        c += cell.columnSpan();
        const QTextBlock block = cell.firstCursorPosition().block();
        if (block != cell.lastCursorPosition().block() || !block.layout() || block.layout()->lineCount() < 1)
            return std::nullopt;
        if (oneLine && (block.layout()->lineCount() != 1 || block.text().contains(QChar::LineSeparator)))
            return std::nullopt;
        const QTextTableCellFormat f = cell.format().toTableCellFormat();
        auto pad = [&](QTextFormat::Property p) { return f.hasProperty(p) ? f.doubleProperty(p) * scale : padding; };
        CellLook look;
        look.block = block;
        const QTextLine line = block.layout()->lineAt(0);
        const QRectF box = doc.documentLayout()->blockBoundingRect(block);
        look.left = box.left() + line.x();
        look.width = line.width();
        static const QTextFormat::Property widths[4] = {QTextFormat::TableCellTopBorder, QTextFormat::TableCellBottomBorder,
                                                        QTextFormat::TableCellLeftBorder, QTextFormat::TableCellRightBorder};
        static const QTextFormat::Property brushes[4] = {QTextFormat::TableCellTopBorderBrush, QTextFormat::TableCellBottomBorderBrush,
                                                         QTextFormat::TableCellLeftBorderBrush, QTextFormat::TableCellRightBorderBrush};
        static const QTextFormat::Property styles[4] = {QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellBottomBorderStyle,
                                                        QTextFormat::TableCellLeftBorderStyle, QTextFormat::TableCellRightBorderStyle};
        for (int e = 0; e < 4; ++e) {
            const qreal w = f.doubleProperty(widths[e]);
            if (w <= 0)
                continue;
            const auto style = f.hasProperty(styles[e]) ? QTextFrameFormat::BorderStyle(f.intProperty(styles[e]))
                                                        : QTextFrameFormat::BorderStyle_Solid;
            // Only solid lines are painted as QTextDocument paints them here.
            if (style != QTextFrameFormat::BorderStyle_Solid)
                return std::nullopt;
            look.borders[e] = {w * scale, f.brushProperty(brushes[e])};
        }
        look.boxLeft = look.left - line.x() - pad(QTextFormat::TableCellLeftPadding) - look.borders[2].width;
        look.boxWidth = line.width() + pad(QTextFormat::TableCellLeftPadding) + pad(QTextFormat::TableCellRightPadding)
                        + look.borders[2].width + look.borders[3].width;
        look.top = look.borders[0].width + pad(QTextFormat::TableCellTopPadding);
        look.ascent = line.ascent();
        look.line = line.height();
        look.bottom = look.borders[1].width + pad(QTextFormat::TableCellBottomPadding);
        const Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        look.align = align & Qt::AlignRight ? Qt::AlignRight : align & Qt::AlignHCenter ? Qt::AlignHCenter : Qt::AlignLeft;
        const QTextCharFormat chars = block.begin().atEnd() ? block.charFormat() : block.begin().fragment().charFormat();
        // A body cell's text is painted in one font and colour.
        if (oneLine && !block.begin().atEnd() && !(++block.begin()).atEnd())
            return std::nullopt;
        look.font = chars.font();
        if (chars.foreground().style() != Qt::NoBrush)
            look.color = chars.foreground().color();
        look.background = f.background();
        // Every cell of a body row starts at the row's top; a header row's cells (painted where
        // the sample has them) may be centred in it.
        const qreal top = box.top() + line.y() - look.top;
        if (oneLine && rowTop >= 0 && std::abs(top - rowTop) > 0.01)
            return std::nullopt;
        rowTop = rowTop < 0 ? top : qMin(rowTop, top);
        row.cells << look;
    }
    row.top = rowTop;
    return row;
}

bool plainBlock(const QTextBlock &b)
{
    const QTextBlockFormat f = b.blockFormat();
    return !b.textList() && f.background().style() == Qt::NoBrush
           && !f.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)
           && !b.text().contains(QChar::ObjectReplacementCharacter);
}

// Every text's width in its cell's font, and the rows whose text or word is widest in a
// column chosen for the sample where it lacks them. Null, or why such texts are not laid out here.
const char *measureTexts(ReportPages::Data &d, const Parsed &p, const QList<QList<QFontMetricsF>> &metrics,
                         const std::vector<int> &sample, const std::function<void(int)> &choose)
{
    const int kinds = int(p.kinds.size());
    const int lastRow = int(p.rows.size()) - 1;
    // Every text measured once, in its cell's font.
    std::vector<std::vector<int>> widest(kinds), widestWord(kinds);
    std::vector<std::vector<qreal>> most(kinds), mostWord(kinds);
    for (int k = 0; k < kinds; ++k) {
        const auto cells = size_t(metrics.at(k).size());
        widest[k].assign(cells, -1);
        widestWord[k].assign(cells, -1);
        most[k].assign(cells, -1);
        mostWord[k].assign(cells, -1);
    }
    d.firstWidth.reserve(p.rows.size());
    d.widths.reserve(size_t(p.rows.size()) * size_t(metrics.first().size()));
    // Texts repeat (years, empty sums): one measure per text in each kind's cell.
    std::vector<std::vector<QHash<QString, qreal>>> measured(static_cast<size_t>(kinds));
    // Whether each cell's font has a character (-1: not asked yet).
    std::vector<std::vector<std::vector<signed char>>> glyphs(static_cast<size_t>(kinds));
    for (int k = 0; k < kinds; ++k) {
        measured[size_t(k)].resize(size_t(metrics.at(k).size()));
        glyphs[size_t(k)].assign(size_t(metrics.at(k).size()), std::vector<signed char>(0x590, -1));
    }
    // The widest word of a text; words repeat even more than texts.
    auto wordWidth = [&measured, &metrics](int kind, int cell, const QString &t) {
        QHash<QString, qreal> &known = measured[size_t(kind)][size_t(cell)];
        qreal word = 0;
        for (const QString &part : t.split(QLatin1Char(' '))) {
            auto it = known.constFind(part);
            word = qMax(word, it != known.cend() ? *it : *known.insert(part, metrics.at(kind).at(cell).horizontalAdvance(part)));
        }
        return word;
    };
    for (int r = 0; r <= lastRow; ++r) {
        const Row &row = p.rows.at(r);
        const QList<QFontMetricsF> &m = metrics.at(row.kind);
        d.firstWidth.push_back(qsizetype(d.widths.size()));
        for (int c = 0; c < int(row.texts.size()); ++c) {
            const QString &t = row.texts.at(c);
            std::vector<signed char> &inFont = glyphs[size_t(row.kind)][size_t(c)];
            for (QChar ch : t) {
                const char16_t u = ch.unicode();
                if (u < 0x20 || u >= 0x590 || u == 0xad)
                    return "a character outside the font";
                if (inFont[u] < 0)
                    inFont[u] = m.at(c).inFont(ch) ? 1 : 0;
                if (!inFont[u])
                    return "a character outside the font";
            }
            QHash<QString, qreal> &known = measured[size_t(row.kind)][size_t(c)];
            auto it = known.constFind(t);
            const qreal w = t.isEmpty() ? 0 : it != known.cend() ? *it : *known.insert(t, m.at(c).horizontalAdvance(t));
            d.widths.push_back(w);
            if (w > most[row.kind][c]) {
                most[row.kind][c] = w;
                widest[row.kind][c] = r;
            }
            // A word wider than the widest so far can only be in a text wider than that word.
            if (t.contains(QLatin1Char(' ')) && w > mostWord[row.kind][c]) {
                const qreal word = wordWidth(row.kind, c, t);
                if (word > mostWord[row.kind][c]) {
                    mostWord[row.kind][c] = word;
                    widestWord[row.kind][c] = r;
                }
            }
        }
    }
    // The widest texts and words must be in the sample; a guess that missed one lays it out again.
    for (int k = 0; k < kinds; ++k)
        for (size_t c = 0; c < widest[size_t(k)].size(); ++c) {
            qreal inSample = -1, wordInSample = -1;
            for (int r : sample)
                if (p.rows.at(r).kind == k) {
                    inSample = qMax(inSample, d.widths[size_t(d.firstWidth[size_t(r)]) + c]);
                    const QString &t = p.rows.at(r).texts.at(qsizetype(c));
                    if (t.contains(QLatin1Char(' ')))
                        wordInSample = qMax(wordInSample, wordWidth(k, int(c), t));
                }
            if (most[size_t(k)][c] > inSample)
                choose(widest[size_t(k)][c]);
            if (mostWord[size_t(k)][c] > wordInSample)
                choose(widestWord[size_t(k)][c]);
        }
    return nullptr;
}

// The body rows placed on the pages as QTextDocument places them, the first at `top`: a row
// none of whose lines fits starts the next page below the repeated header. Null, or why not.
const char *placeRows(ReportPages::Data &d, const Parsed &p, qreal top, qreal headerHeight)
{
    const qreal pageHeight = d.pageHeight;
    // Pages that hardly hold the header and a row are left to QTextDocument.
    for (const RowLook &kind : std::as_const(d.kinds))
        if (headerHeight + kind.height > pageHeight / 2)
            return "pages too small for the table's rows";
    const qsizetype n = p.rows.size();
    d.tops.resize(size_t(n));
    d.heights.resize(size_t(n));
    d.pages.resize(size_t(n));
    for (qsizetype r = 0; r < n; ++r) {
        const RowLook &kind = d.kinds.at(p.rows.at(r).kind);
        if (r > 0)
            top = d.tops[size_t(r - 1)] + d.heights[size_t(r - 1)];
        // A cell's line fits when it ends above the end of the page its row starts on; a row
        // none of whose lines fits starts the next page.
        const qreal rowEnd = (std::floor(top / pageHeight) + 1) * pageHeight;
        bool fits = false;
        for (const CellLook &c : kind.cells)
            fits = fits || top + c.top + c.line <= rowEnd - c.bottom;
        if (!fits || (r == 0 && int(std::floor(top / pageHeight)) + 1 != d.tablePage)) {
            // The first body row never moves alone: QTextDocument would move the whole table.
            if (r == 0)
                return "the first row on the next page";
            const qreal end = (std::floor(top / pageHeight) + 1) * pageHeight;
            d.heights[size_t(r - 1)] = end - d.tops[size_t(r - 1)];
            top = end + headerHeight;
        }
        d.tops[size_t(r)] = top;
        d.heights[size_t(r)] = kind.height;
        d.pages[size_t(r)] = int(std::floor(top / pageHeight)) + 1;
    }
    return nullptr;
}

// The sample's first guess: the first row of each kind, and the rows whose text, or word, is
// longest in a column.
void guessSample(const Parsed &p, const std::vector<int> &reps, const std::function<void(int)> &choose)
{
    const int kinds = int(p.kinds.size());
    const int lastRow = int(p.rows.size()) - 1;
    for (int r : reps)
        choose(r);
    auto longestWord = [](const QString &t) {
        qsizetype most = 0, from = 0;
        for (qsizetype i = 0; i <= t.size(); ++i)
            if (i == t.size() || t.at(i) == QLatin1Char(' ')) {
                most = qMax(most, i - from);
                from = i + 1;
            }
        return most;
    };
    {
        std::vector<std::vector<int>> longest(static_cast<size_t>(kinds)), longestWords(static_cast<size_t>(kinds));
        std::vector<std::vector<qsizetype>> length(static_cast<size_t>(kinds)), wordLength(static_cast<size_t>(kinds));
        for (int k = 0; k < kinds; ++k) {
            const auto cells = size_t(p.rows.at(reps[size_t(k)]).texts.size());
            longest[size_t(k)].assign(cells, -1);
            longestWords[size_t(k)].assign(cells, -1);
            length[size_t(k)].assign(cells, -1);
            wordLength[size_t(k)].assign(cells, -1);
        }
        for (int r = 0; r <= lastRow; ++r) {
            const Row &row = p.rows.at(r);
            const auto k = size_t(row.kind);
            for (size_t c = 0; c < size_t(row.texts.size()); ++c) {
                const QString &t = row.texts.at(qsizetype(c));
                if (t.size() > length[k][c]) {
                    length[k][c] = t.size();
                    longest[k][c] = r;
                }
                if (t.contains(QLatin1Char(' ')) && longestWord(t) > wordLength[k][c]) {
                    wordLength[k][c] = longestWord(t);
                    longestWords[k][c] = r;
                }
            }
        }
        for (int k = 0; k < kinds; ++k)
            for (size_t c = 0; c < longest[size_t(k)].size(); ++c) {
                choose(longest[size_t(k)][c]);
                choose(longestWords[size_t(k)][c]);
            }
    }
}

// The text after the table placed below its end, as QTextDocument lays it out, and where the
// document ends. Null, or why not.
const char *placeAfter(ReportPages::Data &d, const QTextDocument &doc, const QList<QTextBlock> &after, qreal tableEnd,
                       qreal sampleTableEnd, qreal &docEnd)
{
    const qreal pageHeight = d.pageHeight;
    // The text after the table follows it.
    const qreal shift = tableEnd - sampleTableEnd;
    qreal lastBottom = tableEnd;
    for (const QTextBlock &b : std::as_const(after)) {
        const QRectF box = doc.documentLayout()->blockBoundingRect(b);
        const QTextLayout *layout = b.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            qreal y = box.top() + line.y() + shift;
            const qreal end = (std::floor(y / pageHeight) + 1) * pageHeight;
            // Where QTextDocument puts a line that crosses a page's end below a table of
            // several pages is its own affair (it may leave it there): it lays that out.
            if (y + line.height() > end)
                return "text below the table across a page's end";
            d.suffix << ReportPages::Data::Line{b, i, QPointF(0, shift), int(std::floor(y / pageHeight)) + 1};
            lastBottom = y + line.height();
        }
    }
    // The rest of the document below its last line (margins), as in the sample.
    const qreal sampleLast = after.isEmpty() ? sampleTableEnd
                                             : [&] {
                                                   const QTextBlock &b = after.last();
                                                   const QRectF box = doc.documentLayout()->blockBoundingRect(b);
                                                   const QTextLine line = b.layout()->lineAt(b.layout()->lineCount() - 1);
                                                   return box.top() + line.y() + line.height();
                                               }();
    docEnd = lastBottom + (doc.size().height() - sampleLast);
    return nullptr;
}

// The text before the table (kept with the pages) and after it, as QTextDocument laid them
// out. Null, or why not.
const char *splitAroundTable(ReportPages::Data &d, const QTextDocument &doc, QList<QTextBlock> &after)
{
    bool seenTable = false;
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (it.currentFrame()) {
            seenTable = true;
            continue;
        }
        const QTextBlock b = it.currentBlock();
        if (!plainBlock(b))
            return "a block of another kind";
        if (b.text().isEmpty())
            continue;
        (seenTable ? after : d.prefix) << b;
    }
    for (const QTextBlock &b : std::as_const(d.prefix))
        if (doc.documentLayout()->blockBoundingRect(b).bottom() > d.pageHeight)
            return "text above the table beyond the first page";

    return nullptr;
}

// Each kind's cells numbered by their font and colour, so that texts are painted one style
// at a time.
void numberStyles(ReportPages::Data &d)
{
    QList<QPair<QFont, QColor>> styles;
    for (RowLook &kind : d.kinds)
        for (CellLook &c : kind.cells) {
            const QPair<QFont, QColor> style(c.font, c.color);
            c.style = int(styles.indexOf(style));
            if (c.style < 0) {
                c.style = int(styles.size());
                styles << style;
            }
        }
    d.styles = int(styles.size());
}

// The sample's rows as laid out: the header's and each kind's look, checked to be what every
// row of its kind shows. Null, or why not.
const char *readSample(ReportPages::Data &d, const Parsed &p, QTextTable *table, int headerRows,
                       const std::vector<int> &sample, const QList<QList<QFont>> &fonts, qreal scale,
                       QList<RowLook> &looks)
{
    const int kinds = int(p.kinds.size());
    const QTextTableFormat tf = table->format();
    if (tf.border() > 0 || tf.cellSpacing() > 0 || tf.padding() > 0 || tf.topMargin() > 0 || tf.bottomMargin() > 0)
        return "table borders, spacing or margins";
    for (int r = 0; r < table->rows(); ++r) {
        auto look = rowLook(*d.sample, table, r, scale, r >= headerRows);
        if (!look)
            return "a cell of more than one line";
        looks << *look;
    }
    for (int r = 0; r + 1 < int(looks.size()); ++r)
        looks[r].height = looks.at(r + 1).top - looks.at(r).top;
    for (int r = 0; r < headerRows; ++r)
        d.header << looks.at(r);
    for (int k = 0; k < kinds; ++k) {
        RowLook kind = looks.at(headerRows + k);
        d.kinds << kind;
    }
    numberStyles(d);
    // The font a text was measured in must be the one its cell shows.
    for (int i = 0; i < int(sample.size()); ++i) {
        const Row &row = p.rows.at(sample[i]);
        const RowLook &look = looks.at(headerRows + i);
        for (int c = 0; c < int(look.cells.size()); ++c)
            if (!row.texts.at(c).isEmpty() && look.cells.at(c).font != fonts.at(row.kind).at(c))
                return "a cell's font";
    }
    // Heights that depend on a row's texts (a taller glyph, a wrapped line) are not laid out here.
    for (int i = 0; i + 1 < int(sample.size()); ++i) {
        const RowLook &look = looks.at(headerRows + i);
        if (std::abs(look.height - d.kinds.at(p.rows.at(sample[i]).kind).height) > 0.01)
            return "a row's height depends on its text";
    }
    return nullptr;
}

// Each kind's cell fonts in the sample, and their metrics on the device. Null, or why not.
const char *kindFonts(const QTextDocument &sample, QTextTable *table, int headerRows, const Parsed &p,
                      const std::vector<int> &reps, qreal scale, QPaintDevice *device,
                      QList<QList<QFontMetricsF>> &metrics, QList<QList<QFont>> &fonts)
{
    const int kinds = int(p.kinds.size());
    for (int k = 0; k < kinds; ++k) {
        auto look = rowLook(sample, table, headerRows + k, scale, true);
        if (!look || look->cells.size() != p.rows.at(reps[size_t(k)]).texts.size())
            return "a row of more than one line";
        QList<QFontMetricsF> m;
        QList<QFont> f;
        for (const CellLook &c : std::as_const(look->cells)) {
            m << QFontMetricsF(c.font, device);
            f << c.font;
        }
        metrics << m;
        fonts << f;
    }
    return nullptr;
}

// No pages of ours, and why.
std::unique_ptr<ReportPages> refused(QString *reason, const char *text)
{
    if (reason)
        *reason = QString::fromLatin1(text);
    return {};
}

} // namespace

std::unique_ptr<ReportPages> ReportPages::lay(const QString &html, QPaintDevice *device, const QSizeF &body, QString *why)
{
    if (!device || body.isEmpty())
        return refused(why, "no page");
    auto parsedOr = parse(html);
    if (!parsedOr)
        return refused(why, "not one table of plain rows");
    auto data = std::make_unique<Data>();
    data->parsed = std::move(*parsedOr);
    const Parsed &p = data->parsed;
    const qreal scale = device->logicalDpiY() / 96.0;
    // QTextDocument keeps its positions in 1/64 of a pixel.
    const qreal pageHeight = std::trunc(body.height() * 64) / 64;
    data->pageHeight = pageHeight;

    // The sample: the first row of each kind (its height is the next row's top less its own),
    // the rows that make each column widest, and the table's last row (what follows the table
    // depends on it). The widest rows are guessed by their number of characters, then checked
    // against every text measured in the sample's fonts; a wrong guess lays it out again.
    const std::vector<int> reps(p.firstOfKind.cbegin(), p.firstOfKind.cend());
    const int lastRow = int(p.rows.size()) - 1;
    std::vector<bool> taken(size_t(p.rows.size()));
    std::vector<int> chosen;
    auto choose = [&](int r) {
        if (r >= 0 && !taken[size_t(r)]) {
            taken[size_t(r)] = true;
            chosen.push_back(r);
        }
    };
    guessSample(p, reps, choose);
    auto sampleRows = [&] {
        std::vector<int> rows = chosen;
        if (rows.back() != lastRow || rows.size() == reps.size())
            rows.push_back(lastRow);
        return rows;
    };
    std::vector<int> sample = sampleRows();
    data->sample = laidOut(sampleHtml(html, p, sample), device, body.width());
    QTextTable *table = onlyTable(*data->sample);
    if (!table)
        return refused(why, "no table");
    const int headerRows = table->rows() - int(sample.size());
    if (headerRows < 0 || table->format().headerRowCount() != headerRows)
        return refused(why, "header rows");
    QList<QList<QFontMetricsF>> metrics;
    QList<QList<QFont>> fonts;
    if (const char *no = kindFonts(*data->sample, table, headerRows, p, reps, scale, device, metrics, fonts))
        return refused(why, no);

    const size_t guessed = chosen.size();
    if (const char *no = measureTexts(*data, p, metrics, sample, choose))
        return refused(why, no);
    if (chosen.size() != guessed) {
        sample = sampleRows();
        data->sample = laidOut(sampleHtml(html, p, sample), device, body.width());
        table = onlyTable(*data->sample);
    }
    const QTextDocument &doc = *data->sample;
    if (!table || table->rows() != headerRows + int(sample.size()) || doc.size().width() > body.width() + 1)
        return refused(why, "the sample's table");
    QList<RowLook> looks;
    if (const char *no = readSample(*data, p, table, headerRows, sample, fonts, scale, looks))
        return refused(why, no);
    const RowLook &lastSample = looks.last();
    const qreal sampleTableEnd = lastSample.top + data->kinds.at(p.rows.at(sample.back()).kind).height;

    // What comes before and after the table, as QTextDocument laid it out.
    QList<QTextBlock> after;
    if (const char *no = splitAroundTable(*data, doc, after))
        return refused(why, no);

    // The body rows placed on the pages as QTextDocument places them.
    const qreal headerHeight = data->header.isEmpty() ? 0 : looks.at(headerRows).top - looks.first().top;
    qreal top = looks.at(headerRows).top;
    data->tablePage = int(std::floor((data->header.isEmpty() ? top : looks.first().top) / pageHeight)) + 1;
    if (const char *no = placeRows(*data, p, top, headerHeight))
        return refused(why, no);
    const qreal tableEnd = data->tops.back() + data->heights.back();
    // A table that fits on a page but crosses a page's end starts the next page instead; such a
    // small table is QTextDocument's to lay out.
    qreal tall = headerHeight;
    for (const Row &row : p.rows)
        tall += data->kinds.at(row.kind).height;
    const QRectF frame = doc.documentLayout()->frameBoundingRect(table);
    const qreal frameEnd = tableEnd + (frame.bottom() - sampleTableEnd);
    if (std::floor(frame.top() / pageHeight) != std::floor((frameEnd - 0.5) / pageHeight)
        && tall + (frame.height() - (sampleTableEnd - looks.first().top)) <= pageHeight * 1.1)
        return refused(why, "a small table across a page's end");

    qreal docEnd = 0;
    if (const char *no = placeAfter(*data, doc, after, tableEnd, sampleTableEnd, docEnd))
        return refused(why, no);
    auto pages = std::unique_ptr<ReportPages>(new ReportPages);
    pages->m_pages = qMax(1, int(std::ceil(docEnd / pageHeight - 1e-9)));
    pages->d = std::move(data);
    return pages;
}

QList<ReportPages::RowPlace> ReportPages::rowPlaces() const
{
    QList<RowPlace> places;
    for (size_t r = 0; r < d->tops.size(); ++r)
        places.append({d->pages[r], d->tops[r] + d->kinds.at(d->parsed.rows.at(qsizetype(r)).kind).cells.first().top});
    return places;
}

namespace {

void paintCellBox(QPainter &painter, const CellLook &c, qreal top, qreal height)
{
    const QRectF box(c.boxLeft, top, c.boxWidth, height);
    if (c.background.style() != Qt::NoBrush)
        painter.fillRect(box, c.background);
    if (c.borders[0].width > 0)
        painter.fillRect(QRectF(box.left(), box.top(), box.width(), c.borders[0].width), c.borders[0].brush);
    if (c.borders[1].width > 0)
        painter.fillRect(QRectF(box.left(), box.bottom() - c.borders[1].width, box.width(), c.borders[1].width),
                         c.borders[1].brush);
    if (c.borders[2].width > 0)
        painter.fillRect(QRectF(box.left(), box.top(), c.borders[2].width, box.height()), c.borders[2].brush);
    if (c.borders[3].width > 0)
        painter.fillRect(QRectF(box.right() - c.borders[3].width, box.top(), c.borders[3].width, box.height()),
                         c.borders[3].brush);
}

// A block of the sample painted as QTextDocument paints it, moved by `shift`.
void paintBlock(QPainter &painter, const QTextDocument &doc, const QTextBlock &b, const QPointF &shift)
{
    const QRectF box = doc.documentLayout()->blockBoundingRect(b);
    painter.setPen(Qt::black);
    b.layout()->draw(&painter, box.topLeft() - b.layout()->position() + shift);
}

} // namespace

void ReportPages::paint(QPainter &painter, int page) const
{
    const Data &data = *d;
    const QTextDocument &doc = *data.sample;
    if (page == 1)
        for (const QTextBlock &b : data.prefix)
            paintBlock(painter, doc, b, QPointF());
    // The header rows: at the table's place on its first page, at the top of every page after.
    if (!data.header.isEmpty() && page >= data.tablePage && page <= data.pages.back()) {
        const qreal shift = page == data.tablePage ? 0 : (page - 1) * data.pageHeight - data.header.first().top;
        for (const RowLook &row : data.header)
            for (const CellLook &c : row.cells) {
                paintCellBox(painter, c, row.top + shift, row.height);
                paintBlock(painter, doc, c.block, QPointF(0, shift));
            }
    }
    const auto first = std::lower_bound(data.pages.cbegin(), data.pages.cend(), page);
    const auto last = std::upper_bound(first, data.pages.cend(), page);
    const size_t from = size_t(first - data.pages.cbegin()), to = size_t(last - data.pages.cbegin());
    for (size_t r = from; r < to; ++r)
        for (const CellLook &c : data.kinds.at(data.parsed.rows.at(qsizetype(r)).kind).cells)
            paintCellBox(painter, c, data.tops[r], data.heights[r]);
    // The texts of one font and colour together: a preview records every change of them.
    for (int style = 0; style < data.styles; ++style) {
        bool set = false;
        for (size_t r = from; r < to; ++r) {
            const Row &row = data.parsed.rows.at(qsizetype(r));
            const RowLook &kind = data.kinds.at(row.kind);
            for (int c = 0; c < int(kind.cells.size()); ++c) {
                const CellLook &look = kind.cells.at(c);
                const QString &text = row.texts.at(c);
                if (look.style != style || text.isEmpty())
                    continue;
                if (!set) {
                    painter.setFont(look.font);
                    painter.setPen(look.color);
                    set = true;
                }
                const qreal w = data.widths[size_t(data.firstWidth[r] + c)];
                qreal x = look.left;
                if (look.align == Qt::AlignRight)
                    x += look.width - w;
                else if (look.align == Qt::AlignHCenter)
                    x += (look.width - w) / 2;
                painter.drawText(QPointF(x, data.tops[r] + look.top + look.ascent), text);
            }
        }
    }
    for (const Data::Line &line : data.suffix)
        if (line.page == page) {
            painter.setPen(Qt::black);
            line.block.layout()->lineAt(line.line).draw(&painter, doc.documentLayout()->blockBoundingRect(line.block).topLeft()
                                                                      + line.shift);
        }
}

} // namespace tarvik
