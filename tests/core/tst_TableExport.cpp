/*
 * Takes one small table through the tab-separated, CSV and workbook writers and compares what each
 * makes of the same cells. A cell carries both a shown text and, for a figure, a value with its
 * format: the tab-separated form uses the text, CSV the value, and the workbook the value with the
 * format. Other cases check how a typed text becomes a figure and how a display pattern becomes a
 * spreadsheet format. The last ones make writes fail and check that nothing is left behind.
 */
#include "core/TableExport.h"
#include "support/Xlsx.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

namespace {

ExportCell text(const QString &t)
{
    // Without a value the cell is text even if it holds digits, so the heading 2020 is a string in
    // the workbook.
    return ExportCell{t, std::nullopt, {}, false};
}

ExportCell figure(double v, const QString &shown, const QString &format)
{
    // The shown text and the value are given apart and need not match; csvNumbersInPlainDigits()
    // relies on that.
    return ExportCell{shown, v, format, false};
}

// A heading row, a label column, figures, and texts that need quoting.
ExportTable sample()
{
    ExportTable t;
    t.name = QStringLiteral("Cash Flow Report");
    t.headerRows = 1;
    t.headerCols = 1;
    t.rows = {
        {text({}), text(QStringLiteral("2020")), text(QStringLiteral("2021"))},
        {text(QStringLiteral("Sales")), figure(1234.5, QStringLiteral("1,234.50"), QStringLiteral("#,##0.00")),
         figure(-0.25, QStringLiteral("-0.25"), QStringLiteral("#,##0.00"))},
        {text(QStringLiteral("Note, \"quoted\"")), text(QStringLiteral("two\nlines")),
         text(QStringLiteral("tab\there"))},
    };
    return t;
}

} // namespace

class TableExportTest : public QObject
{
    Q_OBJECT
private slots:
    void figureFromText_data();
    void figureFromText();
    void spreadsheetFormat_data();
    void spreadsheetFormat();
    void tabSeparated();
    void csvFollowsRfc4180();
    void csvNumbersInPlainDigits_data();
    void csvNumbersInPlainDigits();
    void workbookHoldsNumbers();
    void failedWriteLeavesNoFile_data();
    void failedWriteLeavesNoFile();
    void failedWriteKeepsTheOldFile();
};

void TableExportTest::figureFromText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isFigure");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    // clang-format off
    QTest::newRow("grouped, two decimals")   << "en_US" << "-1,234.50" << true  << -1234.5  << "#,##0.00";
    // 2020 is long enough to need a separator and has none, so its format has none. 12.3 in the
    // next row is too short to tell and gets the grouped form.
    QTest::newRow("year stays ungrouped")    << "en_US" << "2020"      << true  << 2020.0   << "0";
    QTest::newRow("small figure grouped")    << "en_US" << "12.3"      << true  << 12.3     << "#,##0.0";
    QTest::newRow("large ungrouped")         << "en_US" << "1234567"   << true  << 1234567.0 << "0";
    // The value is the fraction, 12.50 / 100 = 0.125, while the format keeps the two decimals that
    // were shown.
    QTest::newRow("percent")                 << "en_US" << "12.50%"    << true  << 0.125    << "0.00%";
    // The locale decides how the text is read: the point groups and the comma starts the decimals.
    // The format keeps the comma for groups and the point for decimals in each locale.
    QTest::newRow("german separators")       << "de_DE" << "1.234,5"   << true  << 1234.5   << "#,##0.0";
    // A group separator needs three digits after it; "12,34" is refused rather than read as 1234.
    QTest::newRow("misplaced separator")     << "en_US" << "12,34"     << false << 0.0      << "";
    QTest::newRow("label")                   << "en_US" << "Sales"     << false << 0.0      << "";
    QTest::newRow("empty")                   << "en_US" << ""          << false << 0.0      << "";
    QTest::newRow("two points")              << "en_US" << "1.2.3"     << false << 0.0      << "";
    // clang-format on
}

void TableExportTest::figureFromText()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, isFigure);
    QFETCH(double, value);
    QFETCH(QString, format);
    QString shownFormat;
    // The qualifier is needed: inside this method the plain name finds the test method itself. The
    // format comes back through the last argument and is compared only where a figure was found.
    const auto n = tarvik::figureFromText(text, QLocale(locale), shownFormat);
    QCOMPARE(n.has_value(), isFigure);
    if (isFigure) {
        QCOMPARE(*n, value);
        QCOMPARE(shownFormat, format);
    }
}

void TableExportTest::spreadsheetFormat_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("format");
    // clang-format off
    QTest::newRow("standard")       << "Standard"       << "#,##0.00";
    QTest::newRow("general number") << "General Number" << "General";
    QTest::newRow("none")           << ""               << "General";
    // "#,#0" asks for groups of thousands with at least one digit, which a spreadsheet writes as
    // "#,##0".
    QTest::newRow("no decimals")    << "#,#0"           << "#,##0";
    QTest::newRow("three decimals") << "#,#0.000"       << "#,##0.000";
    QTest::newRow("index")          << "0.00"           << "0.00";
    QTest::newRow("percent")        << "0.0%"           << "0.0%";
    // clang-format on
}

void TableExportTest::spreadsheetFormat()
{
    QFETCH(QString, pattern);
    QFETCH(QString, format);
    QCOMPARE(tarvik::spreadsheetFormat(pattern), format);
}

// A break or a tab inside a text must not shift the cells a spreadsheet pastes.
void TableExportTest::tabSeparated()
{
    // Figures go out as shown, with their separators, and quotes are not doubled. The empty corner
    // cell still gets its tab, or the years would move one column to the left.
    QCOMPARE(toTabSeparated(sample()), QStringLiteral("\t2020\t2021\n"
                                                      "Sales\t1,234.50\t-0.25\n"
                                                      "Note, \"quoted\"\ttwo lines\ttab here\n"));
}

void TableExportTest::csvFollowsRfc4180()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.csv"));
    QVERIFY(!writeCsv(sample(), path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A field is quoted when it holds a comma, a quote or a line break, and quotes inside are
    // doubled; a tab alone needs none. Records end in CRLF, but the break inside a text stays a
    // single line feed.
    QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral(",2020,2021\r\n"
                                                            "Sales,1234.5,-0.25\r\n"
                                                            "\"Note, \"\"quoted\"\"\",\"two\nlines\",tab\there\r\n"));
}

void TableExportTest::csvNumbersInPlainDigits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("written");
    // clang-format off
    QTest::newRow("round billions")  << 2.4e9      << "2400000000";
    QTest::newRow("negative")        << -1.992e9   << "-1992000000";
    QTest::newRow("round millions")  << 4.08e8     << "408000000";
    QTest::newRow("small ratio")     << -0.0011    << "-0.0011";
    QTest::newRow("tiny")            << 1.5e-7     << "0.00000015";
    // This value has 16 significant digits; a default format with six would lose most of them and
    // turn to an exponent.
    QTest::newRow("all digits")      << 1234567.891234567 << "1234567.891234567";
    QTest::newRow("negative zero")   << -0.0       << "0";
    // clang-format on
}

// Every digit of the value and no exponent: a spreadsheet reads back the number the workbook holds.
void TableExportTest::csvNumbersInPlainDigits()
{
    QFETCH(double, value);
    QFETCH(QString, written);
    ExportTable t;
    // The text "x" must not show up in the CSV, which proves that the digits come from the value.
    t.rows = {{figure(value, QStringLiteral("x"), QStringLiteral("#,##0"))}};
    const QString csv = toCsv(t);
    QCOMPARE(csv, written + QStringLiteral("\r\n"));
    // Checks the expected text itself: read as a number it has to give the value back, with
    // negative zero counted as 0.
    QCOMPARE(written.toDouble(), value == 0 ? 0.0 : value);
}

void TableExportTest::workbookHoldsNumbers()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    QVERIFY(!writeXlsx(sample(), path));
    const QJsonObject book = test::readXlsx(path);
    QCOMPARE(book.value("sheet").toString(), QStringLiteral("Cash Flow Report"));
    // The heading row and the label column stay in view, so the first cell that scrolls is B2.
    QCOMPARE(book.value("freeze").toString(), QStringLiteral("B2"));
    const QJsonObject cells = book.value("cells").toObject();
    const QJsonObject sales = cells.value("B2").toObject();
    // Figures have the type "n" and texts "s"; a figure stored as text could not be summed in a
    // spreadsheet.
    QCOMPARE(sales.value("type").toString(), QStringLiteral("n"));
    QCOMPARE(sales.value("value").toDouble(), 1234.5);
    QCOMPARE(sales.value("format").toString(), QStringLiteral("#,##0.00"));
    QCOMPARE(cells.value("C2").toObject().value("value").toDouble(), -0.25);
    // Headings are bold text; labels stay text.
    QCOMPARE(cells.value("B1").toObject().value("type").toString(), QStringLiteral("s"));
    QVERIFY(cells.value("B1").toObject().value("bold").toBool());
    QVERIFY(!cells.value("A2").toObject().value("bold").toBool());
    QCOMPARE(cells.value("B3").toObject().value("value").toString(), QStringLiteral("two\nlines"));
    // Only the workbook is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.xlsx")});
}

void TableExportTest::failedWriteLeavesNoFile_data()
{
    QTest::addColumn<QString>("name");
    // writeTable gets no format besides the path, so the ending of the name is all that differs
    // between the rows.
    QTest::newRow("csv") << "out.csv";
    QTest::newRow("xlsx") << "out.xlsx";
}

void TableExportTest::failedWriteLeavesNoFile()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    // The folder "missing" is never made, so the file can't be created in it. The last check also
    // shows that the writer did not make the folder.
    const QString path = dir.filePath(QStringLiteral("missing/") + name);
    const auto e = writeTable(sample(), path);
    QVERIFY(e);
    QCOMPARE(e->number, ErrorNumber::FileAccess);
    QVERIFY2(e->description.startsWith(
                 QStringLiteral("The file %1 could not be written: ").arg(QDir::toNativeSeparators(path))),
             qPrintable(e->description));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
}

// A target that cannot be replaced (a folder of that name) stays as it is, with no scratch
// file beside it.
void TableExportTest::failedWriteKeepsTheOldFile()
{
    for (const QString &name : {QStringLiteral("taken.csv"), QStringLiteral("taken.xlsx")}) {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(name));
        QVERIFY(QFile::exists(dir.filePath(name + QStringLiteral("/."))));
        // The result is the error, so a value here means that the write failed as it should.
        QVERIFY(writeTable(sample(), dir.filePath(name)));
        QVERIFY(QFileInfo(dir.filePath(name)).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
    }
}

QTEST_GUILESS_MAIN(TableExportTest)
#include "tst_TableExport.moc"
