#pragma once

#include <QLocale>
#include <QString>

namespace tarvik {

// Formats a number by one of the display patterns: "#" an optional digit, "0" a required
// digit, "," between digit places groups thousands, "." fixes the decimals, a trailing "%"
// multiplies by 100; also the named patterns "General Number", "Grouped Number" (the general
// form with thousands grouped) and "Standard" (grouped, two decimals). An empty pattern gives the general form. Rounding is half away from zero on
// the number's decimal value, so 2.675 with two decimals gives 2.68. Separators come from
// the locale. A value the pattern cannot show (NaN, an infinity, a percentage beyond the
// range of a double, more than MaxRoundedDecimals decimals) shows NotANumberText.
QString formatNumber(double value, const QString &pattern, const QLocale &locale = QLocale());

inline constexpr int MaxRoundedDecimals = 30;
inline const QString NotANumberText = QStringLiteral("#NUM!");

// The decimal digits of |value| rounded half away from zero to `decimals` places, as
// "123.46" (no sign, no grouping, "." as point; no point when decimals is 0). Takes a finite
// value and 0 to MaxRoundedDecimals decimals; gives an empty text for anything else.
QString roundedDecimal(double value, int decimals);

// The plain number reader: blanks ignored, optional sign, "." as the only point, ASCII digits,
// exponent with E or D, "&H" and "&O" prefixes; stops at the first character that cannot
// continue the number; a text without a leading number reads as 0. A leading number that
// cannot be held (beyond a double's range, so small that it would read as 0, a hexadecimal
// or octal literal beyond 32 bits) reads as NaN, never as 0.
double plainNumber(const QString &text);
// Whether the whole text (blanks aside) is one number the plain reader takes entirely and
// can hold; where it is not, a typed value is a type mismatch.
bool isWholeNumber(const QString &text);
} // namespace tarvik
