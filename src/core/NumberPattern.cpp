#include "NumberPattern.h"

#include "Variant.h"

#include <QRegularExpression>
#include <cmath>

namespace tarvik {

QString roundedDecimal(double value, int decimals)
{
    value = std::fabs(value);
    // 15 significant digits is the precision a double holds, so the text is the value the
    // user typed or a computation meant (2.675, not 2.67499999...).
    QString text = QString::number(value, 'e', 14);          // d.dddddddddddddde±xx
    const qsizetype ePos = text.indexOf(QLatin1Char('e'));
    const int exponent = text.mid(ePos + 1).toInt();
    QString digits = text.left(ePos);
    digits.remove(QLatin1Char('.'));                          // 15 digits, point after the first
    int pointPos = exponent + 1;                              // digits before the decimal point
    if (pointPos < 0) {
        digits.prepend(QString(-pointPos, QLatin1Char('0')));
        pointPos = 0;
    }
    const int keep = pointPos + decimals;                     // digits that stay
    if (digits.size() < keep)
        digits.append(QString(keep - digits.size(), QLatin1Char('0')));
    bool roundUp = keep < digits.size() && digits.at(keep) >= QLatin1Char('5');
    digits.truncate(qMax(keep, 0));
    if (keep < 0)
        digits.clear();
    if (roundUp) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            digits.prepend(QLatin1Char('1'));
            ++pointPos;
        }
    }
    QString intPart = digits.left(pointPos);
    QString fracPart = digits.mid(pointPos);
    // strip leading zeros of the integer part
    while (intPart.size() > 1 && intPart.at(0) == QLatin1Char('0'))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    if (decimals <= 0)
        return intPart;
    return intPart + QLatin1Char('.') + fracPart;
}

static QString generalForm(double value, const QLocale &locale)
{
    QString text = generalNumber(value);
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

QString formatNumber(double value, const QString &pattern, const QLocale &locale)
{
    if (pattern.isEmpty() || pattern.compare(QLatin1String("General Number"), Qt::CaseInsensitive) == 0)
        return generalForm(value, locale);
    if (std::isnan(value) || std::isinf(value))
        return generalForm(value, locale);

    QString p = pattern;
    if (p.compare(QLatin1String("Standard"), Qt::CaseInsensitive) == 0)
        p = QStringLiteral("#,##0.00");
    bool percent = false;
    if (p.endsWith(QLatin1Char('%'))) {
        percent = true;
        p.chop(1);
        value *= 100.0;
    }
    const qsizetype point = p.indexOf(QLatin1Char('.'));
    const QString intPattern = point < 0 ? p : p.left(point);
    const QString fracPattern = point < 0 ? QString() : p.mid(point + 1);
    const bool grouping = intPattern.contains(QLatin1Char(','));
    const qsizetype minIntDigits = intPattern.count(QLatin1Char('0'));
    const int decimals = int(fracPattern.size());

    const QString rounded = roundedDecimal(value, decimals);
    const qsizetype dot = rounded.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? rounded : rounded.left(dot);
    const QString fracPart = dot < 0 ? QString() : rounded.mid(dot + 1);
    const bool isZero = !rounded.contains(QRegularExpression(QStringLiteral("[1-9]")));

    if (intPart == QLatin1String("0"))
        intPart.clear();
    if (intPart.size() < minIntDigits)
        intPart.prepend(QString(minIntDigits - intPart.size(), QLatin1Char('0')));
    if (grouping && intPart.size() > 3) {
        const QString sep = locale.groupSeparator();
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, sep);
    }
    QString out = intPart;
    if (decimals > 0)
        out += locale.decimalPoint() + fracPart;
    if (value < 0 && !isZero)
        out.prepend(locale.negativeSign());
    if (percent)
        out += QLatin1Char('%');
    return out;
}

} // namespace tarvik
