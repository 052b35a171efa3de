#include "core/Global_Variables.h"
#include "core/NumberPattern.h"
#include "core/Variant.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <cstring>

using namespace tarvik;

// Random inputs, always the same ones (fixed seed and count), against what the number readers
// and the formatter promise for every input. It runs in the sanitizer build too.
class NumberInvariantsTest : public QObject
{
    Q_OBJECT
private slots:
    void readers();
    void formatter_data();
    void formatter();
    void generalForm();
};

namespace {

constexpr int Inputs = 100000;

// A double of any bit pattern: NaNs, infinities, subnormals and both zeros included; half of
// them of a size that amounts have.
double randomDouble(QRandomGenerator &random)
{
    if (random.bounded(2) == 0) {
        const quint64 bits = random.generate64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    const double magnitude = std::pow(10.0, random.bounded(-6, 16));
    return (random.generateDouble() * 2.0 - 1.0) * magnitude;
}

QString randomText(QRandomGenerator &random)
{
    static const QString alphabet = QStringLiteral("0123456789000111999+-.,eEdD&HhOo x\t%") + QChar(0x0663) +
                                    QChar(0xFF12) + QChar(0x00B2) + QStringLiteral("FfAa");
    const int length = int(random.bounded(1, random.bounded(8) == 0 ? 420 : 24));
    QString text;
    for (int i = 0; i < length; ++i)
        text += alphabet.at(int(random.bounded(int(alphabet.size()))));
    if (random.bounded(6) == 0)
        text.prepend(random.bounded(2) ? QStringLiteral("&H") : QStringLiteral("&O"));
    return text;
}

// Whether the leading number of `text` has a digit other than 0 in its mantissa (the digits
// before an exponent), or in a literal's digits.
bool hasNonZeroDigit(const QString &text)
{
    QString s = text;
    s.remove(QRegularExpression(QStringLiteral("[ \\t\\n\\r]")));
    if (s.size() >= 2 && s.at(0) == QLatin1Char('&')) {
        const bool hex = s.at(1).toUpper() == QLatin1Char('H');
        for (const QChar c : s.mid(2)) {
            const qsizetype d = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
            if (d < 0 || d >= (hex ? 16 : 8))
                break;
            if (d > 0)
                return true;
        }
        return false;
    }
    for (const QChar c : s) {
        if (c.toUpper() == QLatin1Char('E') || c.toUpper() == QLatin1Char('D'))
            break;
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            return true;
    }
    return false;
}

// The number a fixed-pattern text shows, read back in the C locale: separators removed.
double shownValue(QString text, const QLocale &locale)
{
    text.remove(locale.groupSeparator());
    text.replace(locale.decimalPoint(), QStringLiteral("."));
    text.replace(locale.negativeSign(), QStringLiteral("-"));
    if (text.endsWith(QLatin1Char('%')))
        text.chop(1);
    if (text.isEmpty() || text == QLatin1String("-"))
        return 0.0;
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

void NumberInvariantsTest::readers()
{
    QRandomGenerator random(20261222);
    for (int n = 0; n < Inputs; ++n) {
        QString text = randomText(random);
        const double value = plainNumber(text);
        const bool whole = isWholeNumber(text);
        const QString context = QStringLiteral("input %1: '%2'").arg(n).arg(text);
        // A number taken whole is one the reader holds, and it is 0 only where its digits are.
        if (whole) {
            QVERIFY2(std::isfinite(value), qPrintable(context));
            QVERIFY2(value != 0.0 || !hasNonZeroDigit(text), qPrintable(context));
        }
        // Only a leading number that cannot be held reads as NaN; other texts read as numbers.
        QVERIFY2(!std::isinf(value), qPrintable(context));
        QVERIFY2(!std::isnan(value) || !whole, qPrintable(context));
        QString typed = text;
        const double parsed = Parse_Number(typed);
        QVERIFY2(!std::isinf(parsed), qPrintable(context));
        const std::optional<double> stored = Variant(text).number();
        QVERIFY2(!stored || std::isfinite(*stored), qPrintable(context));
    }
}

void NumberInvariantsTest::formatter_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << "C";
    QTest::newRow("de_DE") << "de_DE";
}

void NumberInvariantsTest::formatter()
{
    QFETCH(QString, locale);
    const QLocale loc(locale);
    const QStringList patterns = {QStringLiteral("#,#0"),  QStringLiteral("#,#0.00"), QStringLiteral("0.000"),
                                  QStringLiteral("#"),     QStringLiteral("0%"),      QStringLiteral("#,##0.0%"),
                                  QStringLiteral("0.00%"), QStringLiteral("Standard")};
    const QString allowed =
        QStringLiteral("0123456789%") + loc.groupSeparator() + loc.decimalPoint() + loc.negativeSign();
    QRandomGenerator random(20261223);
    for (int n = 0; n < Inputs; ++n) {
        const double value = randomDouble(random);
        const QString &pattern = patterns.at(int(random.bounded(int(patterns.size()))));
        const QString text = formatNumber(value, pattern, loc);
        const QString context =
            QStringLiteral("input %1: %2 in '%3' gave '%4'").arg(n).arg(QString::number(value, 'g', 17), pattern, text);
        const bool percent = pattern.endsWith(QLatin1Char('%'));
        const double shown = percent ? value * 100.0 : value;
        if (!std::isfinite(shown)) {
            QVERIFY2(text == NotANumberText, qPrintable(context));
            continue;
        }
        // Digits and the locale's signs, nothing else.
        for (const QChar c : text)
            QVERIFY2(allowed.contains(c), qPrintable(context));
        // The text is the value rounded to the pattern's decimals.
        const QString p = pattern == QLatin1String("Standard") ? QStringLiteral("0.00") : pattern;
        const qsizetype point = p.indexOf(QLatin1Char('.'));
        const int decimals = point < 0 ? 0 : int(p.size() - point - 1 - (percent ? 1 : 0));
        const double read = shownValue(text, loc);
        const double tolerance = 0.5 * std::pow(10.0, -decimals) * (1.0 + 1e-9) + std::fabs(shown) * 1e-14;
        QVERIFY2(std::fabs(read - shown) <= tolerance, qPrintable(context));
        // Rounding goes by the sign: no "-0".
        QVERIFY2(!(read == 0.0 && text.startsWith(loc.negativeSign())), qPrintable(context));
    }
}

void NumberInvariantsTest::generalForm()
{
    QRandomGenerator random(20261224);
    for (int n = 0; n < Inputs; ++n) {
        const double value = randomDouble(random);
        const QString text = generalNumber(value);
        const QString context =
            QStringLiteral("input %1: %2 gave '%3'").arg(n).arg(QString::number(value, 'g', 17), text);
        if (!std::isfinite(value)) {
            QVERIFY2(text == NotANumberText, qPrintable(context));
            continue;
        }
        // Read back by the program's own reader, the general form is the same double.
        QVERIFY2(isWholeNumber(text), qPrintable(context));
        QVERIFY2(plainNumber(text) == value, qPrintable(context));
        const int roundedDecimals = int(random.bounded(-3, MaxRoundedDecimals + 4));
        const QString rounded = roundedDecimal(value, roundedDecimals);
        QVERIFY2(rounded.isEmpty() == (roundedDecimals < 0 || roundedDecimals > MaxRoundedDecimals),
                 qPrintable(context));
    }
}

QTEST_APPLESS_MAIN(NumberInvariantsTest)
#include "tst_number_invariants.moc"
