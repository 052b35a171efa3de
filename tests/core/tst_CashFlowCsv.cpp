/*
 * Checks the reading of yearly figures from CSV in its two stages: read() takes bytes from a
 * device within size limits, and parse() turns text into rows and a list of problems. The parse
 * tests pass the decimal sign and the allowed years 2018 to 2025, then compare rows flattened to
 * text or the exact messages. The limit tests use a buffer for finite input and a device without
 * an end to show that reading stops early.
 */
#include "core/CashFlowCsv.h"

#include <QBuffer>
#include <QTest>

using namespace tarvik;

using Problems = QStringList;

class CashFlowCsvTest : public QObject
{
    Q_OBJECT
private slots:
    void readsRows_data();
    void readsRows();
    void refusesLines_data();
    void refusesLines();
    void readsWithinTheLimits_data();
    void readsWithinTheLimits();
    void endlessLineIsRefusedAtTheLimit();
};

namespace {

// A file that never ends and has no line end: it can only be refused by reading a part of it.
class Endless : public QIODevice
{
public:
    // Opened at once, so the test can hand it straight to the reader.
    Endless() { open(QIODevice::ReadOnly); }
    // A sequential device has no total size to ask for, so the limit has to be applied while
    // reading.
    bool isSequential() const override { return true; }
    // Counts the bytes handed out, including those QIODevice may have buffered ahead of the
    // reader.
    qint64 served = 0;

protected:
    // Fills every request completely and never reports an end or an error, so only the reader can
    // stop.
    qint64 readData(char *data, qint64 size) override
    {
        std::fill(data, data + size, 'x');
        served += size;
        return size;
    }
    // QIODevice requires this override; -1 reports that writing fails.
    qint64 writeData(const char *, qint64) override { return -1; }
};

} // namespace

void CashFlowCsvTest::readsRows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("expected"); // per row: line year sales costs wc nsi volume ("-" no column, "" empty)
    // clang-format off
    QTest::newRow("field names, commas")    << "Year,Sales,Costs,Working_Capital,N_S_I,Production_Volume\n2020,100,80.5,30,2,7\n"
                                            << "." << "2 2020 100 80.5 30 2 7";
    // Headings match in any letter case, and captions work as well as field names. The comma is
    // the decimal sign here, so 1,5 is read as 1.5, and the empty Working Capital field stays
    // without a value instead of becoming 0.
    QTest::newRow("captions, semicolons")   << "year;SALES;Working capital;non-strategic investments\r\n2021;1,5;;3\r\n"
                                            << "," << "2 2021 1.5 - |e| 3 -";
    // The unknown Notes column is passed over, and figures are found by heading, not by position.
    QTest::newRow("any order, extra column") << "Notes,Costs,Year\nfirst,10,2020\nsecond,20,2021\n"
                                            << "." << "2 2020 - 10 - - -;3 2021 - 20 - - -";
    QTest::newRow("quoted and blank lines") << "\xEF\xBB\xBFYear,Sales\n\n\"2020\",\"1e3\"\n,\n2022,-5\n"
                                            << "." << "3 2020 1000 - - - -;5 2022 -5 - - - -";
    // The comma both separates fields and marks decimals here; the quotes keep 12,25 in one field.
    QTest::newRow("decimal comma, quoted")  << "Year,Sales\n2020,\"12,25\"\n" << "," << "2 2020 12.25 - - - -";
    // clang-format on
}

void CashFlowCsvTest::readsRows()
{
    QFETCH(QString, text);
    QFETCH(QString, point);
    QFETCH(QString, expected);
    const CashFlowCsv::File f = CashFlowCsv::parse(QString::fromUtf8(text.toLatin1()), point.at(0), 2018, 2025);
    // Checked first, so a refused line shows its reason instead of just a missing row.
    QCOMPARE(f.problems, QStringList());
    QStringList rows;
    for (const CashFlowCsv::Row &r : f.rows) {
        QStringList cells{QString::number(r.line), QString::number(r.year)};
        // Figures follow the order of the parser's own index. A column the header lacks prints as
        // "-", and a column that is there but empty in this row prints as "|e|".
        for (int k = 0; k < CashFlowCsv::FigureCount; ++k)
            cells << (!f.hasColumn(k)       ? QStringLiteral("-")
                      : r.values[size_t(k)] ? QString::number(*r.values[size_t(k)])
                                            : QStringLiteral("|e|"));
        rows << cells.join(QLatin1Char(' '));
    }
    QCOMPARE(rows.join(QLatin1Char(';')), expected);
}

void CashFlowCsvTest::refusesLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Problems>("problems");
    // clang-format off
    QTest::newRow("year outside the range") << "Year,Sales\n2020,1\n2030,2\n"
                                            << Problems{"Line 3: the year 2030 lies outside the unit's years 2018-2025"};
    QTest::newRow("text in a number")       << "Year,Sales,Costs\n2020,1,2\n2021,abc,1.2.3\n"
                                            << Problems{"Line 3: Sales \"abc\" is not a number; Costs \"1.2.3\" is not a number"};
    // With a point as decimal sign, the comma in 1,000 could only group digits. It is refused
    // rather than read as 1 or 1000.
    QTest::newRow("grouping refused")       << "Year;Sales\n2020;1,000\n"
                                            << Problems{"Line 2: Sales \"1,000\" is not a number"};
    QTest::newRow("year twice")             << "Year,Sales\n2020,1\n2020,2\n"
                                            << Problems{"Line 3: the year 2020 is given twice"};
    // A line with a figure but no year is an error, unlike a line holding nothing but separators,
    // which is skipped.
    QTest::newRow("no year")                << "Year,Sales\n,5\nnext,6\n"
                                            << Problems{"Line 2: the year \"\" is not a year", "Line 3: the year \"next\" is not a year"};
    QTest::newRow("no year column")         << "Jahr,Sales\n2020,1\n"
                                            << Problems{"Line 1: the file has no Year column"};
    QTest::newRow("no figure column")       << "Year,Notes\n2020,x\n"
                                            << Problems{"Line 1: the file has none of the columns Sales, Costs, Working Capital, Non-strategic Investments, Production Volume"};
    // Headings that differ only in letter case count as the same column; the message quotes the
    // second as it was written.
    QTest::newRow("column twice")           << "Year,Sales,sales\n2020,1,2\n"
                                            << Problems{"Line 1: the column \"sales\" appears twice"};
    QTest::newRow("open quote")             << "Year,Sales\n2020,\"12\n"
                                            << Problems{"Line 2: a quoted field is not closed"};
    QTest::newRow("short line")             << "Year,Sales\n2020\n"
                                            << Problems{"Line 2: 1 field where the header has 2"};
    // The last line needs no line end to be checked, and its field count gives the cut away.
    QTest::newRow("cut off mid-line")       << "Year,Sales,Costs\n2020,1,2\n2021,5"
                                            << Problems{"Line 3: 2 fields where the header has 3"};
    QTest::newRow("long line")              << "Year,Sales\n2020,1,7\n"
                                            << Problems{"Line 2: 3 fields where the header has 2"};
    // The message shows the field with its enclosing quotes taken off, so "100"5 appears as 1005.
    QTest::newRow("text after the quote")   << "Year,Sales\n2020,\"100\"5\n"
                                            << Problems{"Line 2: the field \"1005\" is not one value (text after its closing quote)"};
    QTest::newRow("quote inside a field")   << "Year,Sales\n2020,10\"0\n"
                                            << Problems{"Line 2: the field \"10\"0\" is not one value (a quote inside it)"};
    // A quoted field may run over a line end. The problem is named by the line where the record
    // starts, and the row after it is read normally.
    QTest::newRow("quoted line break")      << "Year,Sales\n2020,\"1\n2\"x\n2021,3\n"
                                            << Problems{"Line 2: the field \"1\n2x\" is not one value (text after its closing quote)"};
    // Quoted input is cut to 40 characters and an ellipsis, so a huge field cannot swell the
    // message.
    QTest::newRow("long input cut")         << "Year,Sales\n2020," + QString(5000, QLatin1Char('z')) + "\n"
                                            << Problems{"Line 2: Sales \"" + QString(40, QLatin1Char('z')) + "\u2026\" is not a number"};
    // Problems that concern the whole file carry no line number.
    QTest::newRow("empty file")             << "" << Problems{"The file holds no header line."};
    QTest::newRow("header only")            << "Year,Sales\n" << Problems{"The file holds no rows of figures."};
    // clang-format on
}

// Each line that cannot be taken is named with its number and every reason; the good rows
// are still read (for the preview), but a file with problems is never written.
void CashFlowCsvTest::refusesLines()
{
    QFETCH(QString, text);
    QFETCH(Problems, problems);
    // The whole list is compared, so an extra, missing or reordered message fails too.
    QCOMPARE(CashFlowCsv::parse(text, QLatin1Char('.'), 2018, 2025).problems, problems);
}

void CashFlowCsvTest::readsWithinTheLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    // The limit counts the line without its line end: 65536 digits followed by a line feed still
    // pass, and one digit more is refused.
    const QByteArray longest(CashFlowCsv::MaxLineBytes, '1');
    QTest::newRow("a line at the limit") << QByteArray("Year,Sales\n" + longest + "\n") << QString();
    QTest::newRow("a line past the limit")
        << QByteArray("Year,Sales\n2020,1\n" + longest + "1\n")
        << QStringLiteral("Line 3 is longer than 65536 characters: the file is not a CSV file of figures");
    // Lines of 1024 bytes stay well below the line limit, so only the file limit can be met. The
    // loop ends at most one such line past it.
    QByteArray big;
    while (big.size() <= CashFlowCsv::MaxFileBytes)
        big += QByteArray(1023, '1') + '\n';
    QTest::newRow("a file past the limit") << big << QStringLiteral("The file is larger than 16 MB: it is not a CSV file of figures");
}

void CashFlowCsvTest::readsWithinTheLimits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QString why;
    const QByteArray read = CashFlowCsv::read(buffer, why);
    QCOMPARE(why, problem);
    // A refusal returns no bytes at all, not the part read so far. Accepted input comes back
    // unchanged, even digits that parse() would not take as a row.
    QCOMPARE(read, problem.isEmpty() ? bytes : QByteArray());
}

void CashFlowCsvTest::endlessLineIsRefusedAtTheLimit()
{
    Endless file;
    QString why;
    QVERIFY(CashFlowCsv::read(file, why).isEmpty());
    QCOMPARE(why, QStringLiteral("Line 1 is longer than 65536 characters: the file is not a CSV file of figures"));
    // Some reading ahead is allowed, but less than two full lines' worth, 131072 bytes.
    QVERIFY(file.served < 2 * CashFlowCsv::MaxLineBytes);
}

// Needs only a core application, as no widgets are involved, so the test runs without a display.
QTEST_GUILESS_MAIN(CashFlowCsvTest)
#include "tst_CashFlowCsv.moc"
