#include "core/Global_Variables.h"
#include "core/NumberPattern.h"

#include <QTest>

using namespace tarvik;

class NumbersTest : public QObject
{
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void parseNumber_data();
    void parseNumber();
    void parseNumberChangesText();
    void numberFormat_data();
    void numberFormat();
    void variantRules();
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
    QTest::newRow("negative half, no decimals") << -0.5 << "#,#0" << en << "-1";
    QTest::newRow("positive half") << 0.5 << "#,#0" << en << "1";
    QTest::newRow("grouping") << 1234567.0 << "#,#0" << en << "1,234,567";
    QTest::newRow("grouping with decimals") << -1234567.891 << "#,#0.00" << en << "-1,234,567.89";
    QTest::newRow("grouping, German separators") << 1234567.891 << "#,#0.00" << de << "1.234.567,89";
    QTest::newRow("three decimals") << 1.0005 << "#,#0.000" << en << "1.001";
    QTest::newRow("optional digit shows nothing for zero") << 0.0 << "#" << en << "";
    QTest::newRow("optional digit") << 41.6 << "#" << en << "42";
    QTest::newRow("required digit") << 0.2 << "0" << en << "0";
    QTest::newRow("no grouping") << 12345.678 << "#0.00" << en << "12345.68";
    QTest::newRow("fraction below one") << 0.456 << "0.00" << en << "0.46";
    QTest::newRow("small fraction with #0.00") << 0.004 << "#0.00" << en << "0.00";
    QTest::newRow("negative rounding to zero shows no sign") << -0.004 << "0.00" << en << "0.00";
    QTest::newRow("percent") << 0.1234 << "0.0%" << en << "12.3%";
    QTest::newRow("percent negative") << -0.05 << "0.0%" << en << "-5.0%";
    QTest::newRow("Standard") << 1234.5 << "Standard" << en << "1,234.50";
    QTest::newRow("Standard German") << 1234.5 << "Standard" << de << "1.234,50";
    QTest::newRow("General Number") << 1234.5 << "General Number" << en << "1234.5";
    QTest::newRow("General Number German") << 1234.5 << "General Number" << de << "1234,5";
    QTest::newRow("empty pattern is the general form") << 0.1 << "" << en << "0.1";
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

void NumbersTest::parseNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    // clang-format off
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("comma as point") << "7,25" << 7.25;
    QTest::newRow("12,5") << "12,5" << 12.5;
    QTest::newRow("only the first comma turns") << "1,234.5" << 1.234;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("blanks ignored") << " 1 2 3 " << 123.0;
    QTest::newRow("tab and line feed ignored") << "4\t5\n6" << 456.0;
    QTest::newRow("sign") << "-42" << -42.0;
    QTest::newRow("plus sign") << "+3.5" << 3.5;
    QTest::newRow("exponent E") << "1.5E3" << 1500.0;
    QTest::newRow("exponent D") << "2D-2" << 0.02;
    QTest::newRow("exponent without digits stops") << "7E" << 7.0;
    QTest::newRow("stops at first stranger") << "12x5" << 12.0;
    QTest::newRow("percent stops") << "12%" << 12.0;
    QTest::newRow("hex") << "&H1F" << 31.0;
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
    QCOMPARE(Parse_Number(text), expected);
}

void NumbersTest::parseNumberChangesText()
{
    QString text = QStringLiteral("1,5,7");
    Parse_Number(text);
    QCOMPARE(text, QStringLiteral("1.5,7"));
    QVERIFY(isWholeNumber(QStringLiteral(" 1e3 ")));
    QVERIFY(!isWholeNumber(QStringLiteral("1e3x")));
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
    QCOMPARE(Variant().toDouble(), 0.0);
    QVERIFY(!Variant::null().number().has_value());
    QVERIFY(!variantLess(Variant::null(), Variant(5)));
    QVERIFY(!variantLess(Variant(5), Variant::null()));
    QVERIFY(!variantEqual(Variant::null(), Variant::null()));
    QVERIFY(variantLess(Variant(), Variant(1)));       // empty counts as 0
    QVERIFY(variantEqual(Variant(), Variant(0)));
    QVERIFY(variantLessOrEqual(Variant(1990), Variant(QStringLiteral("1990"))));
}

QTEST_APPLESS_MAIN(NumbersTest)
#include "tst_numbers.moc"
