#include "Global_Variables.h"

#include <cmath>
#include <limits>

namespace tarvik {

double Parse_Number(QString &text)
{
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    return plainNumber(text);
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

PlainRead readPlain(const QString &input)
{
    QString s;
    s.reserve(input.size());
    for (const QChar c : input)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s.append(c);
    PlainRead r;
    r.length = s.size();
    qsizetype i = 0;
    auto at = [&](qsizetype k) { return k < s.size() ? s.at(k).toUpper() : QChar(); };

    if (at(0) == QLatin1Char('&') && (at(1) == QLatin1Char('H') || at(1) == QLatin1Char('O'))) {
        const int base = at(1) == QLatin1Char('H') ? 16 : 8;
        i = 2;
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

QString Number_Format(int decimals)
{
    switch (decimals) {
    case 0:
        return QStringLiteral("#,#0");
    case 1:
        return QStringLiteral("#,#0.0");
    case 2:
        return QStringLiteral("#,#0.00");
    case 3:
        return QStringLiteral("#,#0.000");
    default:
        return {};
    }
}

QString Number_Format(const Global_Variables &g)
{
    return Number_Format(g.Decimals);
}

void Fill_Menu_Table(Global_Variables &g)
{
    fillMenuTable(g.Menu_Table, g.Menu_State);
}

} // namespace tarvik
