#include "NumberPattern.h"

#include "Variant.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace tarvik {

namespace {

// |value| rounded half away from zero to `decimals` places on its 15 significant digits:
// the digits without a point, and how many of them stand before it (at least one).
struct Rounded
{
    std::array<char, 16 + 310 + MaxRoundedDecimals> digits;
    int size = 0;
    int point = 0;
};

Rounded roundDecimal(double value, int decimals)
{
    // 15 significant digits is the precision a double holds, so the text is the value the
    // user typed or a computation meant (2.675, not 2.67499999...).
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 14).ptr;
    // d.dddddddddddddde±xx
    char significant[15];
    significant[0] = text[0];
    for (int k = 1; k < 15; ++k)
        significant[k] = text[k + 1];
    int exponent = 0;
    std::from_chars(text[17] == '+' ? text + 18 : text + 17, end, exponent);
    // The digit string is `zeros` zeros, the 15 significant digits, then zeros without end.
    int point = exponent + 1;
    const int zeros = point < 0 ? -point : 0;
    point = qMax(point, 0);
    auto digitAt = [&](int k) {
        const int s = k - zeros;
        return s >= 0 && s < 15 ? significant[s] : '0';
    };
    Rounded r;
    const int keep = point + decimals;
    for (int k = 0; k < keep; ++k)
        r.digits[std::size_t(k) + 1] = digitAt(k);
    r.size = keep;
    r.point = point;
    if (digitAt(keep) >= '5') {
        int i = keep;
        for (; i >= 1; --i) {
            char &d = r.digits[std::size_t(i)];
            if (d == '9') {
                d = '0';
            } else {
                ++d;
                break;
            }
        }
        if (i < 1) {
            r.digits[0] = '1';
            ++r.size;
            ++r.point;
            return r;
        }
    }
    // The first slot is kept free for a carry; shift the view past it.
    std::copy(r.digits.begin() + 1, r.digits.begin() + 1 + keep, r.digits.begin());
    return r;
}

// Where a pattern's parts are; the pattern of the last call is kept, since callers format
// whole grids and reports in one pattern.
struct Pattern
{
    QString text;
    bool general = false;
    bool percent = false;
    bool grouping = false;
    int minIntDigits = 0;
    int decimals = 0;
};

const Pattern &parsed(const QString &pattern)
{
    thread_local Pattern last{QStringLiteral("\x01"), false};
    if (pattern == last.text)
        return last;
    Pattern p;
    p.text = pattern;
    QString t = pattern;
    if (t.isEmpty() || t.compare(QLatin1String("General Number"), Qt::CaseInsensitive) == 0) {
        p.general = true;
    } else if (t.compare(QLatin1String("Grouped Number"), Qt::CaseInsensitive) == 0) {
        p.general = true;
        p.grouping = true;
    } else {
        if (t.compare(QLatin1String("Standard"), Qt::CaseInsensitive) == 0)
            t = QStringLiteral("#,##0.00");
        if (t.endsWith(QLatin1Char('%'))) {
            p.percent = true;
            t.chop(1);
        }
        const qsizetype point = t.indexOf(QLatin1Char('.'));
        const QStringView intPattern = point < 0 ? QStringView(t) : QStringView(t).left(point);
        p.grouping = intPattern.contains(QLatin1Char(','));
        p.minIntDigits = int(intPattern.count(QLatin1Char('0')));
        p.decimals = point < 0 ? 0 : int(t.size() - point - 1);
    }
    last = std::move(p);
    return last;
}

// The locale's signs, looked up once per locale.
struct Signs
{
    QLocale locale;
    QString point;
    QString group;
    QString minus;
};

const Signs &signsOf(const QLocale &locale)
{
    thread_local Signs last{QLocale::c(), QStringLiteral("."), QStringLiteral(","), QStringLiteral("-")};
    if (!(locale == last.locale))
        last = {locale, locale.decimalPoint(), locale.groupSeparator(), locale.negativeSign()};
    return last;
}

} // namespace

QString roundedDecimal(double value, int decimals)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > MaxRoundedDecimals)
        return {};
    const Rounded r = roundDecimal(value, decimals);
    int first = 0;
    while (first < r.point - 1 && r.digits[std::size_t(first)] == '0')
        ++first;
    QString text;
    if (r.point == 0)
        text = QStringLiteral("0");
    text += QLatin1StringView(r.digits.data() + first, r.point - first);
    if (decimals > 0)
        text += QLatin1Char('.') + QLatin1StringView(r.digits.data() + r.point, r.size - r.point);
    return text;
}

QString formatNumber(double value, const QString &pattern, const QLocale &locale)
{
    const Pattern &p = parsed(pattern);
    if (p.percent)
        value *= 100.0;
    if (!std::isfinite(value))
        return NotANumberText;
    const Signs &signs = signsOf(locale);
    if (p.general) {
        QString text = generalNumber(value);
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        if (point >= 0 && signs.point != QLatin1String("."))
            text.replace(point, 1, signs.point);
        // An exponent form has one integer digit, so only plain forms get groups.
        if (p.grouping && !text.contains(QLatin1Char('e'))) {
            const qsizetype first = text.startsWith(QLatin1Char('-')) ? 1 : 0;
            for (qsizetype k = (point < 0 ? text.size() : point) - 3; k > first; k -= 3)
                text.insert(k, signs.group);
        }
        return text;
    }
    if (p.decimals > MaxRoundedDecimals)
        return NotANumberText;

    const Rounded r = roundDecimal(value, p.decimals);
    int first = 0; // the integer digits shown: none for a zero integer part
    while (first < r.point && r.digits[std::size_t(first)] == '0')
        ++first;
    bool isZero = first == r.point;
    for (int k = r.point; isZero && k < r.size; ++k)
        isZero = r.digits[std::size_t(k)] == '0';
    const int intDigits = qMax(r.point - first, p.minIntDigits);

    QString out;
    out.reserve(intDigits + intDigits / 3 + p.decimals + 4);
    if (value < 0 && !isZero)
        out += signs.minus;
    for (int k = 0; k < intDigits; ++k) {
        const int left = intDigits - k; // digits from here to the point
        if (p.grouping && k > 0 && left % 3 == 0)
            out += signs.group;
        const int d = r.point - left;
        out += QLatin1Char(d >= first ? r.digits[std::size_t(d)] : '0');
    }
    if (p.decimals > 0) {
        out += signs.point;
        out += QLatin1StringView(r.digits.data() + r.point, r.size - r.point);
    }
    if (p.percent)
        out += QLatin1Char('%');
    return out;
}

namespace {

struct PlainRead
{
    double value = 0.0;
    qsizetype consumed = 0; // characters of the stripped text that belong to the number
    qsizetype length = 0;   // length of the stripped text
    bool refused = false;   // a leading number that no double or 32-bit literal holds
};

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The text without its blanks, and its characters upper-cased (none past the end).
struct Stripped
{
    QString s;
    QChar at(qsizetype k) const { return k < s.size() ? s.at(k).toUpper() : QChar(); }
};

// "&H" or "&O" and its digits, at the start of `t`.
PlainRead readRadixLiteral(const Stripped &t)
{
    const QString &s = t.s;
    auto at = [&](qsizetype k) { return t.at(k); };
    PlainRead r;
    r.length = s.size();
    const int base = at(1) == QLatin1Char('H') ? 16 : 8;
    qsizetype i = 2;
    quint64 v = 0;
    qsizetype digits = 0;
    while (i < s.size()) {
        const qsizetype d = QStringLiteral("0123456789ABCDEF").indexOf(at(i));
        if (d < 0 || d >= base)
            break;
        // Past 32 bits the literal is refused; v stays small enough not to wrap.
        if (v <= 0xFFFFFFFFu)
            v = v * quint64(base) + quint64(d);
        ++i;
        ++digits;
    }
    if (digits == 0)
        return r;
    r.consumed = i;
    if (v > 0xFFFFFFFFu) {
        r.refused = true;
        r.value = std::numeric_limits<double>::quiet_NaN();
        return r;
    }
    // Hexadecimal and octal literals of up to 16 bits read as signed 16-bit values,
    // longer ones as signed 32-bit values.
    if (v <= 0xFFFF && (base == 16 ? digits <= 4 : true))
        r.value = static_cast<qint16>(static_cast<quint16>(v));
    else
        r.value = static_cast<qint32>(static_cast<quint32>(v));
    return r;
}

// An optional sign, digits with an optional "." and an optional exponent (E or D).
PlainRead readDecimal(const Stripped &t)
{
    const QString &s = t.s;
    auto at = [&](qsizetype k) { return t.at(k); };
    PlainRead r;
    r.length = s.size();
    qsizetype i = 0;
    QString number;
    if (at(i) == QLatin1Char('+') || at(i) == QLatin1Char('-'))
        number.append(s.at(i++));
    qsizetype mantissaDigits = 0;
    bool nonZero = false;
    // Only ASCII digits: other scripts' digits are letters to this reader.
    while (isAsciiDigit(at(i))) {
        nonZero = nonZero || at(i) != QLatin1Char('0');
        number.append(s.at(i++));
        ++mantissaDigits;
    }
    if (at(i) == QLatin1Char('.')) {
        number.append(QLatin1Char('.'));
        ++i;
        while (isAsciiDigit(at(i))) {
            nonZero = nonZero || at(i) != QLatin1Char('0');
            number.append(s.at(i++));
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return r;
    r.consumed = i;
    if (at(i) == QLatin1Char('E') || at(i) == QLatin1Char('D')) {
        qsizetype j = i + 1;
        QString exp = QStringLiteral("e");
        if (at(j) == QLatin1Char('+') || at(j) == QLatin1Char('-'))
            exp.append(s.at(j++));
        qsizetype expDigits = 0;
        while (isAsciiDigit(at(j))) {
            exp.append(s.at(j++));
            ++expDigits;
        }
        if (expDigits > 0) {
            number.append(exp);
            r.consumed = j;
        }
    }
    bool ok = false;
    r.value = number.toDouble(&ok);
    // Beyond the range of a double, or so small that a number other than 0 would read as 0.
    if (!ok || !std::isfinite(r.value) || (nonZero && r.value == 0.0)) {
        r.refused = true;
        r.value = std::numeric_limits<double>::quiet_NaN();
    }
    return r;
}

PlainRead readPlain(const QString &input)
{
    Stripped t;
    t.s.reserve(input.size());
    for (const QChar c : input)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            t.s.append(c);
    if (t.at(0) == QLatin1Char('&') && (t.at(1) == QLatin1Char('H') || t.at(1) == QLatin1Char('O')))
        return readRadixLiteral(t);
    return readDecimal(t);
}

} // namespace

double plainNumber(const QString &text)
{
    return readPlain(text).value;
}

bool isWholeNumber(const QString &text)
{
    const PlainRead r = readPlain(text);
    return !r.refused && r.consumed > 0 && r.consumed == r.length;
}

} // namespace tarvik
