// libFuzzer target for the number readers and the formatter: any bytes as a typed text, and as
// a double shown in each pattern and locale. It stops on a broken promise (see the invariants
// in tests/core/tst_number_invariants.cpp) as well as on a sanitizer report.

#include "core/Global_Variables.h"
#include "core/NumberPattern.h"
#include "core/Variant.h"

#include <QLocale>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace tarvik;

namespace {

// Aborts rather than using assert, so a broken promise still ends the process in a build that
// defines NDEBUG, and libFuzzer keeps the input.
void require(bool promise)
{
    if (!promise)
        std::abort();
}

void readers(const QString &text)
{
    const double value = plainNumber(text);
    require(!std::isinf(value));
    // NaN is a permitted answer for text in general, infinity is not; text accepted as a whole
    // number must give a finite value.
    if (isWholeNumber(text))
        require(std::isfinite(value));
    QString typed = text;
    require(!std::isinf(Parse_Number(typed)));
    const std::optional<double> stored = Variant(text).number();
    require(!stored || std::isfinite(*stored));
}

void formatter(double value, int patternIndex, bool german, int decimals)
{
    static const QString patterns[] = {QStringLiteral("#,#0"), QStringLiteral("#,#0.00"), QStringLiteral("0.000"),
                                       QStringLiteral("#"),    QStringLiteral("0%"),      QStringLiteral("#,##0.0%"),
                                       QStringLiteral(""),     QStringLiteral("Standard")};
    static const QLocale c = QLocale::c();
    static const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale &locale = german ? de : c;
    // The index comes from one unsigned byte, so the remainder stays in 0 to 7: 255 picks
    // "Standard".
    const QString &pattern = patterns[patternIndex % int(std::size(patterns))];
    const QString text = formatNumber(value, pattern, locale);
    const bool percent = pattern.endsWith(QLatin1Char('%'));
    // A percent pattern scales by 100, so even a finite 1e307 overflows to infinity and must show
    // as NotANumberText.
    if (!std::isfinite(percent ? value * 100.0 : value)) {
        require(text == NotANumberText);
    } else if (pattern.isEmpty()) {
        // With an empty pattern the text must read back as exactly the same double, once the
        // locale's decimal point is a dot.
        QString back = text;
        back.replace(locale.decimalPoint(), QStringLiteral("."));
        require(plainNumber(back) == value);
    } else {
        for (const QChar ch : text)
            require(ch.isDigit() || ch == QLatin1Char('%') || locale.groupSeparator().contains(ch) ||
                    locale.decimalPoint().contains(ch) || locale.negativeSign().contains(ch));
    }
    const QString rounded = roundedDecimal(value, decimals);
    require(rounded.isEmpty() == (!std::isfinite(value) || decimals < 0 || decimals > MaxRoundedDecimals));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    readers(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (size >= 10) {
        double value;
        // Copied because the bytes may not be aligned for a double. In byte 9 the low bit picks
        // the locale and the signed half the decimals: 7 gives German and 3, 0xFE gives C and -1.
        std::memcpy(&value, data, sizeof value);
        formatter(value, data[8], data[9] & 1, int(std::int8_t(data[9])) / 2);
    }
    return 0;
}
