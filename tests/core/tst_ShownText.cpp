/*
 * Feeds stored names to shownName and needsEscapes and compares the results with a table.
 * Characters that break a line, control the terminal or change the text direction must come out as
 * visible escapes, and ordinary letters must pass unchanged. The two functions have to agree on
 * each row.
 */
#include "core/ShownText.h"

#include <QTest>

using namespace tarvik;

class ShownTextTest : public QObject
{
    Q_OBJECT
private slots:
    void escapes_data();
    void escapes();
};

void ShownTextTest::escapes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("plain")            << QStringLiteral("Nordic Paper Mills") << QStringLiteral("Nordic Paper Mills");
    // Hebrew letters run right to left by themselves and still stay; it is the invisible direction
    // controls that are escaped.
    QTest::newRow("letters of other scripts") << QStringLiteral("Müller Ålesund שלום") << QStringLiteral("Müller Ålesund שלום");
    QTest::newRow("line feed")        << QStringLiteral("North\nSouth")       << QStringLiteral("North\\nSouth");
    QTest::newRow("carriage return")  << QStringLiteral("A\r\nB")             << QStringLiteral("A\\r\\nB");
    QTest::newRow("tab")              << QStringLiteral("A\tB")               << QStringLiteral("A\\tB");
    QTest::newRow("right-to-left override") << QStringLiteral("Mill \u202Etxt.exe") << QStringLiteral("Mill \\u202Etxt.exe");
    QTest::newRow("isolate")          << QStringLiteral("a\u2067b\u2069")     << QStringLiteral("a\\u2067b\\u2069");
    QTest::newRow("escape and bell")  << QStringLiteral("\x1b[31mred\a")      << QStringLiteral("\\u001B[31mred\\u0007");
    QTest::newRow("line separator")   << QStringLiteral("a\u2028b")           << QStringLiteral("a\\u2028b");
    // clang-format on
}

// What tables, report headers and messages show of a stored name: nothing that breaks a line
// or turns the text around stays as it is.
void ShownTextTest::escapes()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(shownName(stored), shown);
    QCOMPARE(needsEscapes(stored), stored != shown);
}

QTEST_GUILESS_MAIN(ShownTextTest)
#include "tst_ShownText.moc"
