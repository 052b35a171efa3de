/*
 * Feeds faulty template texts to ReportTemplate::parse and checks the message it gives back, down
 * to the line number. refusals_data builds the texts from a few shared pieces, and Qt Test runs
 * refusals once for each row. A run starts with a title and a body already in the result, so it
 * also shows whether a refused text has left traces there.
 */
#include "reports/ReportTemplate.h"

#include <QTest>

using namespace tarvik;

class ReportTemplateTest : public QObject
{
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
};

// Every refusal of the template reader, with the line it names.
void ReportTemplateTest::refusals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    const QString q = QStringLiteral("[query a]\nSELECT 1\n");
    const QString body = QStringLiteral("[body]\n{{x}}\n");
    const QString formatLine = QStringLiteral("expected FIELD ... = text|year|amount|index|pershare");
    const QString grouped = QStringLiteral("the query a cannot be grouped and pivoted");
    const QString pivotNeeds = QStringLiteral("line 3: [pivot a] needs across = FIELD and at least one line");
    const QString lineForm = QStringLiteral("line 4: expected line = FIELD | label | style");
    const QString columns = QStringLiteral("line 4: columns must be a whole number above 0");
    // clang-format off
    QTest::newRow("empty text")               << QString()                                   << "the template has no [body] section";
    QTest::newRow("no body")                  << q                                           << "the template has no [body] section";
    QTest::newRow("body with a name")         << q + "[body x]\n"                            << "line 3: [body] takes no name";
    QTest::newRow("report with a name")       << "[report x]\n" + body                       << "line 1: [report] takes no name";
    // An unknown section is quoted in its own case, while two rows down [GROUP] comes back as
    // [group]: known section names are matched whatever their case.
    QTest::newRow("unknown section")          << q + "[Chart a]\n" + body                    << "line 3: unknown section [Chart]";
    QTest::newRow("query without a name")     << "[query]\nSELECT 1\n" + body                << "line 1: [query] needs the name of a query";
    QTest::newRow("step without a name")      << q + "[GROUP]\n" + body                      << "line 3: [group] needs the name of a query";
    // With 1a as its name the header is not taken for a section at all, so it counts as text
    // before the first section.
    QTest::newRow("query name not a name")    << "[query 1a]\nSELECT 1\n" + body             << "line 1: text before the first section";
    QTest::newRow("query defined twice")      << q + "[query a]\nSELECT 2\n" + body          << "line 3: the query a is defined twice";
    QTest::newRow("query named report")       << "[query report]\nSELECT 1\n" + body         << "line 1: the name report is kept for the report's own values";
    QTest::newRow("step given twice")         << q + "[format a]\nx = text\n[format a]\n" + body << "line 5: [format a] is given twice";
    QTest::newRow("text before any section")  << "# a comment\n\ntitle = x\n" + q + body     << "line 3: text before the first section";
    QTest::newRow("report line without =")    << "[report]\ntitle\n" + body                  << "line 2: expected key = value";
    QTest::newRow("report line without key")  << "[report]\n= x\n" + body                   << "line 2: expected key = value";
    QTest::newRow("report line without value") << "[report]\ntitle =\n" + body               << "line 2: expected key = value";
    QTest::newRow("report, CRLF lines")       << "[report]\r\ntitle\r\n" + body              << "line 2: expected key = value";
    // [report] quotes the whole line as written, while [group] and [pivot] name only the key, in
    // lower case: Colour = red gives colour further down.
    QTest::newRow("unknown report setting")   << "[report]\nColour = red\n" + body           << "line 2: unknown setting Colour = red";
    QTest::newRow("unknown orientation")      << "[report]\norientation = sideways\n" + body << "line 2: unknown setting orientation = sideways";
    QTest::newRow("query with only comments") << "[query a]\n# later\n\n" + body             << "line 1: the query a has no text";
    QTest::newRow("step of an unknown query") << q + "[format b]\nx = text\n" + body         << "line 3: unknown query b";
    QTest::newRow("unknown format")           << q + "[format a]\nx = money\n" + body        << "line 4: " + formatLine;
    QTest::newRow("format without =")         << q + "[format a]\nx text\n" + body           << "line 4: " + formatLine;
    QTest::newRow("format without fields")    << q + "[format a]\n , = text\n" + body        << "line 4: " + formatLine;
    QTest::newRow("pivot, then group")        << q + "[pivot a]\nacross = Y\nline = S\n[group a]\nby = X\n" + body << "line 6: " + grouped;
    QTest::newRow("group, then pivot")        << q + "[group a]\nby = X\n[pivot a]\nacross = Y\nline = S\n" + body << "line 5: " + grouped;
    QTest::newRow("group line without =")     << q + "[group a]\nby\n" + body                << "line 4: expected key = value";
    QTest::newRow("unknown group setting")    << q + "[group a]\nby = X\nColour = red\n" + body << "line 5: unknown setting colour";
    QTest::newRow("group without by")         << q + "[group a]\nheading = H\n" + body       << "line 3: [group a] needs by = FIELD";
    QTest::newRow("pivot line without value") << q + "[pivot a]\nacross =\n" + body          << "line 4: expected key = value";
    // These texts also lack across and line, yet the columns value is what gets reported: a faulty
    // line is refused before the section is checked for completeness.
    QTest::newRow("no columns")               << q + "[pivot a]\ncolumns = 0\n" + body       << columns;
    QTest::newRow("columns not a number")     << q + "[pivot a]\ncolumns = many\n" + body    << columns;
    QTest::newRow("columns with a fraction")  << q + "[pivot a]\ncolumns = 1.5\n" + body     << columns;
    QTest::newRow("pivot line without field") << q + "[pivot a]\nline = | Sales\n" + body    << lineForm;
    QTest::newRow("pivot line of four parts") << q + "[pivot a]\nline = S | Sales | bold | x\n" + body << lineForm;
    QTest::newRow("unknown pivot setting")    << q + "[pivot a]\nDown = Y\n" + body          << "line 4: unknown setting down";
    QTest::newRow("pivot without across")     << q + "[pivot a]\nline = S\n" + body          << pivotNeeds;
    QTest::newRow("pivot without a line")     << q + "[pivot a]\nacross = Y\n" + body        << pivotNeeds;
    // clang-format on
}

// A refused template leaves what it was to be read into as it was.
void ReportTemplateTest::refusals()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    ReportTemplate out;
    out.title = QStringLiteral("kept");
    out.body = QStringLiteral("kept body");
    // parse gives no value when it accepts a text. That becomes an empty string here, which
    // differs from the message of every row and so fails the test.
    QCOMPARE(ReportTemplate::parse(text, out).value_or(QString()), message);
    QCOMPARE(out.title, QStringLiteral("kept"));
    QCOMPARE(out.body, QStringLiteral("kept body"));
    // In rows such as the unknown section a complete [query a] precedes the fault, and it must not
    // reach out either.
    QVERIFY(out.queries.isEmpty());
}

QTEST_GUILESS_MAIN(ReportTemplateTest)
#include "tst_ReportTemplate.moc"
