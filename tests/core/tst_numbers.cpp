/*
 * Pins down, with worked values, how numbers are turned into text and text into numbers. The
 * formatting tests go through formatNumber with a pattern and a locale; the reading tests go
 * through Parse_Number, plainNumber, isWholeNumber and Variant, which differ in what they accept.
 * Two special results tie the cases together: a number that a double or a 32-bit literal cannot
 * hold reads as NaN, and a value that cannot be shown prints as "#NUM!". The general form links
 * both directions, since its text must read back to the value it came from.
 */
#include "core/Global_Variables.h"
#include "core/NumberPattern.h"
#include "core/Variant.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace tarvik;

class NumbersTest : public QObject
{
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void patternTable_data();
    void patternTable();
    void parseNumber_data();
    void parseNumber();
    void parseNumberChangesText();
    void numberFormat_data();
    void numberFormat();
    void variantRules();
    void refusedNumbers_data();
    void refusedNumbers();
    void literalWidths_data();
    void literalWidths();
    void notShowable_data();
    void notShowable();
    void generalFormReadsBack_data();
    void generalFormReadsBack();
    void roundedDecimalRange();
};

void NumbersTest::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    const QString en = QStringLiteral("en_US");
    const QString de = QStringLiteral("de_DE");
    // clang-format off
    QTest::newRow("half away from zero on the decimal value") << 2.675 << "#,#0.00" << en << "2.68";
    // Halves move away from zero on both sides: -0.5 becomes -1 and 0.5 becomes 1, not the even
    // neighbour 0.
    QTest::newRow("negative half, no decimals") << -0.5 << "#,#0" << en << "-1";
    QTest::newRow("positive half") << 0.5 << "#,#0" << en << "1";
    QTest::newRow("grouping") << 1234567.0 << "#,#0" << en << "1,234,567";
    QTest::newRow("grouping with decimals") << -1234567.891 << "#,#0.00" << en << "-1,234,567.89";
    QTest::newRow("grouping, German separators") << 1234567.891 << "#,#0.00" << de << "1.234.567,89";
    QTest::newRow("three decimals") << 1.0005 << "#,#0.000" << en << "1.001";
    // With "#" a value that rounds to zero gives an empty text, while "0" shows the digit.
    QTest::newRow("optional digit shows nothing for zero") << 0.0 << "#" << en << "";
    QTest::newRow("optional digit") << 41.6 << "#" << en << "42";
    QTest::newRow("required digit") << 0.2 << "0" << en << "0";
    QTest::newRow("no grouping") << 12345.678 << "#0.00" << en << "12345.68";
    QTest::newRow("fraction below one") << 0.456 << "0.00" << en << "0.46";
    QTest::newRow("small fraction with #0.00") << 0.004 << "#0.00" << en << "0.00";
    // The sign is decided after rounding: -0.004 becomes 0.00 and loses its minus.
    QTest::newRow("negative rounding to zero shows no sign") << -0.004 << "0.00" << en << "0.00";
    // The value is multiplied by 100 before rounding: 0.1234 is 12.34, shown as 12.3%.
    QTest::newRow("percent") << 0.1234 << "0.0%" << en << "12.3%";
    QTest::newRow("percent negative") << -0.05 << "0.0%" << en << "-5.0%";
    QTest::newRow("Standard") << 1234.5 << "Standard" << en << "1,234.50";
    QTest::newRow("Standard German") << 1234.5 << "Standard" << de << "1.234,50";
    // Takes the decimal point from the locale but adds no group separators, unlike "Grouped
    // Number" below.
    QTest::newRow("General Number") << 1234.5 << "General Number" << en << "1234.5";
    QTest::newRow("General Number German") << 1234.5 << "General Number" << de << "1234,5";
    QTest::newRow("Grouped Number") << 1234567.25 << "Grouped Number" << en << "1,234,567.25";
    QTest::newRow("Grouped Number German") << -1234567.25 << "Grouped Number" << de << "-1.234.567,25";
    QTest::newRow("Grouped Number, three digits") << -999.0 << "Grouped Number" << en << "-999";
    // The general form switches to an exponent here, and there is nothing left to group.
    QTest::newRow("Grouped Number, exponent form") << 1e20 << "Grouped Number" << en << "1e+20";
    QTest::newRow("empty pattern is the general form") << 0.1 << "" << en << "0.1";
    // Rounding adds a fourth digit before the point, so the separator has to be placed after the
    // carry.
    QTest::newRow("carry into a new digit") << 999.995 << "#,#0.00" << en << "1,000.00";
    QTest::newRow("large value") << 1e12 << "#,#0" << en << "1,000,000,000,000";
    QTest::newRow("tiny value") << 1e-9 << "#,#0.000" << en << "0.000";
    // clang-format on
}

void NumbersTest::format()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QCOMPARE(formatNumber(value, pattern, QLocale(locale)), expected);
}

// Each value in every pattern the program uses; the texts are those the formatter gave
// before it was rewritten for speed, so the rewrite changed no output.
void NumbersTest::patternTable_data()
{
    QTest::addColumn<double>("value");
    // Holds eight texts per value, matched by position with the pattern list in patternTable; a
    // pattern added there needs a text in each row here.
    QTest::addColumn<QStringList>("expected"); // in the patterns below, in order
    // clang-format off
    QTest::newRow("zero") << 0.0 << QStringList{"0", "0.00", "0.000", "0.00", "", "0.0%", "0.0%", "0.00"};
    // Gives the same texts as plain zero, so the sign bit never reaches the output.
    QTest::newRow("minus zero") << -0.0 << QStringList{"0", "0.00", "0.000", "0.00", "", "0.0%", "0.0%", "0.00"};
    QTest::newRow("half") << 0.5 << QStringList{"1", "0.50", "0.500", "0.50", "1", "50.0%", "50.0%", "0.50"};
    QTest::newRow("minus half") << -0.5 << QStringList{"-1", "-0.50", "-0.500", "-0.50", "-1", "-50.0%", "-50.0%", "-0.50"};
    QTest::newRow("1.005") << 1.005 << QStringList{"1", "1.01", "1.005", "1.01", "1", "100.5%", "100.5%", "1.01"};
    QTest::newRow("2.675") << 2.675 << QStringList{"3", "2.68", "2.675", "2.68", "3", "267.5%", "267.5%", "2.68"};
    QTest::newRow("-2.675") << -2.675 << QStringList{"-3", "-2.68", "-2.675", "-2.68", "-3", "-267.5%", "-267.5%", "-2.68"};
    // The plain patterns carry to 1000, but the percentage is 99999.5 and keeps its one decimal
    // without a carry.
    QTest::newRow("carry") << 999.995 << QStringList{"1,000", "1,000.00", "999.995", "1000.00", "1000", "99999.5%", "99,999.5%", "1,000.00"};
    QTest::newRow("negative carry") << -999.995 << QStringList{"-1,000", "-1,000.00", "-999.995", "-1000.00", "-1000", "-99999.5%", "-99,999.5%", "-1,000.00"};
    QTest::newRow("grouped") << 1234567.891 << QStringList{"1,234,568", "1,234,567.89", "1,234,567.891", "1234567.89", "1234568", "123456789.1%", "123,456,789.1%", "1,234,567.89"};
    QTest::newRow("grouped negative") << -1234567.891 << QStringList{"-1,234,568", "-1,234,567.89", "-1,234,567.891", "-1234567.89", "-1234568", "-123456789.1%", "-123,456,789.1%", "-1,234,567.89"};
    QTest::newRow("tiny") << 0.0004 << QStringList{"0", "0.00", "0.000", "0.00", "", "0.0%", "0.0%", "0.00"};
    QTest::newRow("tiny negative") << -0.0004 << QStringList{"0", "0.00", "0.000", "0.00", "", "0.0%", "0.0%", "0.00"};
    // The same value gives "0" for "#,#0" but an empty text for "#", since 0.125 rounds to zero
    // without decimals.
    QTest::newRow("eighth") << 0.125 << QStringList{"0", "0.13", "0.125", "0.13", "", "12.5%", "12.5%", "0.13"};
    QTest::newRow("1e15") << 1e+15 << QStringList{"1,000,000,000,000,000", "1,000,000,000,000,000.00", "1,000,000,000,000,000.000", "1000000000000000.00", "1000000000000000", "100000000000000000.0%", "100,000,000,000,000,000.0%", "1,000,000,000,000,000.00"};
    // Only the 15 significant digits are shown; the places after them are filled with zeros.
    QTest::newRow("beyond 15 digits") << 1.23456789012346e+17 << QStringList{"123,456,789,012,346,000", "123,456,789,012,346,000.00", "123,456,789,012,346,000.000", "123456789012346000.00", "123456789012346000", "12345678901234600000.0%", "12,345,678,901,234,600,000.0%", "123,456,789,012,346,000.00"};
    // Fixed patterns write out all the digits, where the general form would use an exponent.
    QTest::newRow("huge") << 1e+20 << QStringList{"100,000,000,000,000,000,000", "100,000,000,000,000,000,000.00", "100,000,000,000,000,000,000.000", "100000000000000000000.00", "100000000000000000000", "10000000000000000000000.0%", "10,000,000,000,000,000,000,000.0%", "100,000,000,000,000,000,000.00"};
    QTest::newRow("huge negative") << -1e+20 << QStringList{"-100,000,000,000,000,000,000", "-100,000,000,000,000,000,000.00", "-100,000,000,000,000,000,000.000", "-100000000000000000000.00", "-100000000000000000000", "-10000000000000000000000.0%", "-10,000,000,000,000,000,000,000.0%", "-100,000,000,000,000,000,000.00"};
    QTest::newRow("smallest") << 4.94065645841247e-324 << QStringList{"0", "0.00", "0.000", "0.00", "", "0.0%", "0.0%", "0.00"};
    QTest::newRow("percent rounding") << 0.045 << QStringList{"0", "0.05", "0.045", "0.05", "", "4.5%", "4.5%", "0.05"};
    // clang-format on
}

void NumbersTest::patternTable()
{
    QFETCH(double, value);
    QFETCH(QStringList, expected);
    const QStringList patterns{"#,#0", "#,#0.00", "#,#0.000", "0.00", "#", "0.0%", "#,##0.0%", "Standard"};
    QStringList shown;
    // Collects all the texts first, so one comparison covers every pattern for the value.
    for (const QString &pattern : patterns)
        shown << formatNumber(value, pattern, QLocale(QStringLiteral("en_US")));
    QCOMPARE(shown, expected);
}

void NumbersTest::parseNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    // clang-format off
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("comma as point") << "7,25" << 7.25;
    QTest::newRow("12,5") << "12,5" << 12.5;
    // The first comma turns into a point, giving "1.234.5"; reading then stops at the second point
    // and yields 1.234.
    QTest::newRow("only the first comma turns") << "1,234.5" << 1.234;
    QTest::newRow("letters") << "abc" << 0.0;
    // Blanks are dropped even between digits, so the three digits join into 123.
    QTest::newRow("blanks ignored") << " 1 2 3 " << 123.0;
    QTest::newRow("tab and line feed ignored") << "4\t5\n6" << 456.0;
    QTest::newRow("sign") << "-42" << -42.0;
    QTest::newRow("plus sign") << "+3.5" << 3.5;
    QTest::newRow("exponent E") << "1.5E3" << 1500.0;
    // D marks an exponent just as E does: 2 times 10 to the power -2 is 0.02.
    QTest::newRow("exponent D") << "2D-2" << 0.02;
    // An exponent letter with no digits after it ends the number, leaving 7.
    QTest::newRow("exponent without digits stops") << "7E" << 7.0;
    QTest::newRow("stops at first stranger") << "12x5" << 12.0;
    QTest::newRow("percent stops") << "12%" << 12.0;
    QTest::newRow("hex") << "&H1F" << 31.0;
    // A literal that fits 16 bits is read as a signed 16-bit number: 65535 - 65536 = -1.
    QTest::newRow("hex 16-bit is signed") << "&HFFFF" << -1.0;
    QTest::newRow("octal") << "&O17" << 15.0;
    QTest::newRow("hex without digits") << "&H" << 0.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("second point stops") << "1.2.3" << 1.2;
    // clang-format on
}

void NumbersTest::parseNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    // Parse_Number rewrites the text it is given, so it works on the local variable made by
    // QFETCH. QCOMPARE allows doubles a tiny relative difference.
    QCOMPARE(Parse_Number(text), expected);
}

void NumbersTest::parseNumberChangesText()
{
    QString text = QStringLiteral("1,5,7");
    Parse_Number(text);
    // Only the first comma is replaced in the caller's text; the second stays and ends the number.
    QCOMPARE(text, QStringLiteral("1.5,7"));
    QVERIFY(isWholeNumber(QStringLiteral(" 1e3 ")));
    QVERIFY(!isWholeNumber(QStringLiteral("1e3x")));
    // An empty text is no whole number, although Parse_Number reads it as 0.
    QVERIFY(!isWholeNumber(QString()));
}

void NumbersTest::numberFormat_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("0") << 0 << "#,#0";
    QTest::newRow("1") << 1 << "#,#0.0";
    QTest::newRow("2") << 2 << "#,#0.00";
    QTest::newRow("3, typed") << 3 << "#,#0.000";
    // The empty pattern is the one formatNumber treats as the general form.
    QTest::newRow("5 gives the general form") << 5 << "";
    QTest::newRow("negative") << -1 << "";
    // clang-format on
}

void NumbersTest::numberFormat()
{
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    Global_Variables g;
    g.Decimals = qint16(decimals);
    QCOMPARE(Number_Format(g), expected);
}

void NumbersTest::variantRules()
{
    Global_Variables g;
    // Before a unit is chosen the currency heading has nothing after it.
    QCOMPARE(QStringLiteral("Currency: ") + g.Quantity_Suffix.toString() + g.Currency_Abbreviation.toString(),
             QStringLiteral("Currency: "));
    QCOMPARE(g.Current_BU_ID, qint32(0));
    // An empty Variant counts as 0, whereas a null one has no number.
    QCOMPARE(Variant().toDouble(), 0.0);
    QVERIFY(!Variant::null().number().has_value());
    // A comparison with null is false in either order, and null does not even equal itself, so the
    // negation of "less" must not be read as "greater or equal".
    QVERIFY(!variantLess(Variant::null(), Variant(5)));
    QVERIFY(!variantLess(Variant(5), Variant::null()));
    QVERIFY(!variantEqual(Variant::null(), Variant::null()));
    QVERIFY(variantLess(Variant(), Variant(1))); // empty counts as 0
    QVERIFY(variantEqual(Variant(), Variant(0)));
    // A number and a text holding the same number compare by value.
    QVERIFY(variantLessOrEqual(Variant(1990), Variant(QStringLiteral("1990"))));
}

void NumbersTest::refusedNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("leadingNumber"); // NaN where true: a number the reader cannot hold
    // clang-format off
    QTest::newRow("beyond a double")          << "1e309" << true;
    QTest::newRow("beyond, negative")         << "-1D309" << true;
    // Too small for a double; it must give NaN because rounding it to 0 would hide a digit that is
    // not zero.
    QTest::newRow("below the smallest")       << "1e-400" << true;
    QTest::newRow("400 digits")               << QString(400, QLatin1Char('7')) << true;
    // The same size as 1e-400 written without an exponent: 399 zeros after the point, then a 1.
    QTest::newRow("400 digits after a point") << QStringLiteral("0.") + QString(399, QLatin1Char('0')) + QLatin1Char('1') << true;
    QTest::newRow("hex of 64 bits")           << "&HFFFFFFFFFFFFFFFF" << true;
    QTest::newRow("hex of 33 bits")           << "&H100000000" << true;
    // Keeping only the low 32 bits would leave hex 615, which is 6 * 256 + 1 * 16 + 5 = 1557, a
    // plausible but wrong number.
    QTest::newRow("hex that wrapped to 1557") << "&H100000615" << true;
    // Octal 4 followed by ten zeros is 4 * 8^10 = 2^32, one more than 32 bits can hold.
    QTest::newRow("octal of 33 bits")         << "&O40000000000" << true;
    QTest::newRow("Arabic-Indic digits")      << "\u0663\u0664" << false;
    QTest::newRow("full-width digits")        << "\uFF11\uFF12" << false;
    // The text starts with an ordinary digit, so plainNumber gives no NaN, but the full-width
    // digit keeps the whole from counting as a number.
    QTest::newRow("ASCII then full-width")    << "1\uFF12" << false;
    QTest::newRow("nan")                      << "nan" << false;
    QTest::newRow("inf")                      << "-inf" << false;
    // clang-format on
}

// A text that is not a number the reader can hold is never taken as one, and never read as 0
// where it starts with a number.
void NumbersTest::refusedNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, leadingNumber);
    QVERIFY(!isWholeNumber(text));
    if (leadingNumber) {
        QVERIFY(std::isnan(plainNumber(text)));
        // Parse_Number may change its argument, so it gets a copy and the later check still sees
        // the original text.
        QString typed = text;
        QVERIFY(std::isnan(Parse_Number(typed)));
    } else {
        QVERIFY(!std::isnan(plainNumber(text)));
    }
    // Variant is strict: it yields no number both for values out of range and for texts that
    // merely begin with one.
    QVERIFY(!Variant(text).number().has_value());
}

void NumbersTest::literalWidths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    // clang-format off
    QTest::newRow("hex 32-bit is signed")   << "&HFFFFFFFF" << -1.0;
    QTest::newRow("hex largest positive")   << "&H7FFFFFFF" << 2147483647.0;
    // Width is judged by the value, not by the count of digits, so 13 digits are accepted here.
    QTest::newRow("hex leading zeros")      << "&H0000000000001" << 1.0;
    QTest::newRow("octal 32-bit is signed") << "&O37777777777" << -1.0;
    QTest::newRow("octal 16-bit is signed") << "&O177777" << -1.0;
    QTest::newRow("largest double")         << "1.7976931348623157e308" << 1.7976931348623157e308;
    // Length alone is no reason to refuse: 400 sevens overflow, but 400 zeros are simply 0.
    QTest::newRow("400 zeros are 0")        << QString(400, QLatin1Char('0')) << 0.0;
    // A zero mantissa makes the value 0 however large the exponent, so it must not count as an
    // overflow.
    QTest::newRow("zero with an exponent")  << "0e999" << 0.0;
    QTest::newRow("smallest normal")        << "2.2250738585072014e-308" << 2.2250738585072014e-308;
    // clang-format on
}

void NumbersTest::literalWidths()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QVERIFY(isWholeNumber(text));
    QCOMPARE(plainNumber(text), expected);
}

void NumbersTest::notShowable_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // clang-format off
    QTest::newRow("percent overflow, grouped") << -2.7588e306 << "#,##0.0%";
    QTest::newRow("percent overflow")          << -3.7686e306 << "0.00%";
    QTest::newRow("percent overflow, whole")   << 9.96e307 << "0%";
    QTest::newRow("NaN")                       << nan << "#,#0";
    QTest::newRow("infinity")                  << inf << "0.00";
    QTest::newRow("minus infinity, general")   << -inf << "";
    QTest::newRow("NaN, General Number")       << nan << "General Number";
    QTest::newRow("NaN, Standard")             << nan << "Standard";
    // The value is an ordinary 1.5; here the pattern asks for more decimals than the formatter
    // supports.
    QTest::newRow("more decimals than held")   << 1.5 << "0.0000000000000000000000000000000";
    // clang-format on
}

void NumbersTest::notShowable()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    // The text is the same in both locales, so callers can compare against one fixed string.
    for (const char *locale : {"C", "de_DE"})
        QCOMPARE(formatNumber(value, pattern, QLocale(QLatin1String(locale))), QStringLiteral("#NUM!"));
}

void NumbersTest::generalFormReadsBack_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("15 digits suffice")   << 0.1 << "0.1";
    // Fifteen digits would read back as a different double, so a sixteenth is added; 0.1 above
    // needs no more than its short form.
    QTest::newRow("a third, 16 digits")  << 1.0 / 3.0 << "0.3333333333333333";
    QTest::newRow("largest double")      << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
    QTest::newRow("lowest double")       << std::numeric_limits<double>::lowest() << "-1.7976931348623157e+308";
    // Rounded to 15 digits this would become 1210, a neighbouring double, so 17 digits are needed
    // to tell the two apart.
    QTest::newRow("just below 1210")     << std::nextafter(1210.0, 0.0) << "1209.9999999999998";
    QTest::newRow("whole")               << 1234.0 << "1234";
    // Values below the normal range still read back as long as a double can hold them, unlike
    // 1e-400.
    QTest::newRow("smallest subnormal")  << std::numeric_limits<double>::denorm_min() << "4.94065645841247e-324";
    // clang-format on
}

void NumbersTest::generalFormReadsBack()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(formatNumber(value, QString(), QLocale::c()), expected);
    QCOMPARE(plainNumber(expected), value);
}

void NumbersTest::roundedDecimalRange()
{
    QCOMPARE(roundedDecimal(2.675, 2), QStringLiteral("2.68"));
    // Returns the rounded digits without the sign, so a caller has to add the minus itself.
    QCOMPARE(roundedDecimal(-0.5, 0), QStringLiteral("1"));
    QCOMPARE(roundedDecimal(1.0, MaxRoundedDecimals),
             QStringLiteral("1.") + QString(MaxRoundedDecimals, QLatin1Char('0')));
    // The largest double is about 1.8e308, which written in full has 309 digits before the point.
    QCOMPARE(roundedDecimal(std::numeric_limits<double>::max(), 0).size(), 309);
    QCOMPARE(roundedDecimal(std::numeric_limits<double>::denorm_min(), 3), QStringLiteral("0.000"));
    // Decimals below 0 or above MaxRoundedDecimals give an empty text, even at the extreme of int;
    // the limit itself is still accepted.
    for (const int decimals : {-1, -1000, MaxRoundedDecimals + 1, std::numeric_limits<int>::max()})
        QCOMPARE(roundedDecimal(1.5, decimals), QString());
    // NaN and infinity have no digits to round and also give an empty text, not the "#NUM!" of
    // formatNumber.
    QCOMPARE(roundedDecimal(std::numeric_limits<double>::quiet_NaN(), 2), QString());
    QCOMPARE(roundedDecimal(std::numeric_limits<double>::infinity(), 2), QString());
}

QTEST_APPLESS_MAIN(NumbersTest)
#include "tst_numbers.moc"
