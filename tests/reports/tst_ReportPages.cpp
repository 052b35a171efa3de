/*
 * Lays out the same report body twice, with Report::ownPages and with a QTextDocument, and
 * requires equal results. A data row picks the report, the page sizes, the investments to add and
 * whether the own layout has to accept the body. For each page height the test compares page
 * counts and row positions first, then prints both versions to PDF and compares the text page by
 * page. When ownPages declines a body, the comparison for that height is left out, and the row's
 * expectation decides whether that is right.
 */
#include "ReportFixture.h"
#include "reports/Print_Reports.h"
#include "reports/ReportEngine.h"
#include "reports/ReportPages.h"

#include <QAbstractTextDocumentLayout>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

using namespace tarvik;
using test::ReportFixture;

// The program's own page layout against QTextDocument's layout of the same body: the same
// pages, each row at the same place, the same text on every page; and bodies it cannot lay
// out exactly are left to QTextDocument.
class ReportPagesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void samePagesAsTheDocument_data();
    void samePagesAsTheDocument();
};

namespace {
// Never and Always are checked at each height of a row. Sometimes lets ownPages decline some
// heights but needs it to accept at least one.
enum Own { Never, Always, Sometimes }; // laid out by the program itself, of the page heights
}

void ReportPagesTest::samePagesAsTheDocument_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("width");        // of the page, mm
    QTest::addColumn<QList<int>>("heights"); // mm
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("extra");        // investments added to the unit
    QTest::addColumn<QString>("name");     // of more investments, separated by |, when not empty
    QTest::addColumn<QString>("markup");   // a cell of the ledger's rows, when not empty
    QTest::addColumn<int>("own");
    QList<int> many;
    // 23 heights from 36 to 80 mm. The small steps move the page break through the rows, so that
    // it falls at many different places of a short table.
    for (int h = 36; h <= 80; h += 2)
        many << h;
    const int ledger = int(ReportKind::Ledger);
    // clang-format off
    QTest::newRow("ledger, landscape")               << ledger << 297 << QList<int>{210} << 0 << 150 << QString() << QString() << int(Always);
    QTest::newRow("ledger, portrait, 3 decimals")    << ledger << 210 << QList<int>{297} << 3 << 150 << QString() << QString() << int(Always);
    QTest::newRow("ledger, short pages")             << ledger << 297 << QList<int>{50, 55, 60, 66, 71, 77, 90, 120} << 1 << 60 << QString() << QString() << int(Always);
    QTest::newRow("ledger, fits on its page")        << ledger << 297 << QList<int>{210} << 0 << 0 << QString() << QString() << int(Always);
    // Twenty W are wider than forty i in a proportional font, so a column width taken from the
    // name with the most characters would come out too small.
    QTest::newRow("ledger, its widest name not its longest") << ledger << 297 << QList<int>{210, 80} << 0 << 60 << (QString(20, QLatin1Char('W')) + QLatin1Char('|') + QString(40, QLatin1Char('i'))) << QString() << int(Always);
    QTest::newRow("value creation, many heights")    << int(ReportKind::ValueCreationBenchmark) << 297 << many << 1 << 0 << QString() << QString() << int(Sometimes);
    QTest::newRow("drivers benchmark, many heights") << int(ReportKind::DriversBenchmark) << 210 << many << 1 << 0 << QString() << QString() << int(Sometimes);
    QTest::newRow("cash flow: year blocks")          << int(ReportKind::CashFlow) << 297 << QList<int>{210} << 0 << 0 << QString() << QString() << int(Never);
    QTest::newRow("ledger, a name in bold")          << ledger << 297 << QList<int>{210} << 0 << 60 << QString() << "<td><b>{{Name}}</b></td>" << int(Never);
    // A > inside a quoted attribute is valid HTML, but it is not the end of the tag; the own
    // layout has to decline such a body instead of misreading it.
    QTest::newRow("ledger, a '>' in an attribute")   << ledger << 297 << QList<int>{210} << 0 << 60 << QString() << "<td title=\"a>b\">{{Name}}</td>" << int(Never);
    // 300 characters cannot stay on one line of a page 210 mm wide, so the row becomes taller than
    // the others.
    QTest::newRow("ledger, a name that wraps")       << ledger << 210 << QList<int>{297} << 0 << 60 << QString(QStringLiteral("Long name ").repeated(30)) << QString() << int(Never);
    QTest::newRow("ledger, a glyph of another font") << ledger << 297 << QList<int>{210} << 0 << 60 << QStringLiteral("\u6c34\u529b") << QString() << int(Never);
    // clang-format on
}

// On every page height: the program's pages are QTextDocument's, row for row and page for
// page; the text of each PDF page is the same (the printed time aside).
void ReportPagesTest::samePagesAsTheDocument()
{
    QFETCH(int, kind);
    QFETCH(int, width);
    QFETCH(QList<int>, heights);
    QFETCH(int, decimals);
    QFETCH(int, extra);
    QFETCH(QString, name);
    QFETCH(QString, markup);
    QFETCH(int, own);
    ReportFixture r;
    // Splitting an empty text would give a list with one empty name, and so one investment too
    // many; hence the separate case.
    const QStringList names = name.isEmpty() ? QStringList() : name.split(QLatin1Char('|'));
    // The numbered investments come first, then the given names: with extra = 60 and two names, i
    // = 60 takes the first name and i = 61 the second.
    for (int i = 0; i < extra + int(names.size()); ++i) {
        const int id = r.f.addInvestment(1, i < extra ? QStringLiteral("Extra %1").arg(i, 3, 10, QLatin1Char('0')) : names.at(i - extra),
                                         1 + i % 6, 10, 2018, 1, 2030, 12);
        r.f.addOutlay(id, 1000 + 37 * i, 2017, 6);
    }
    if (!markup.isEmpty()) {
        QFile file(r.f.path(QStringLiteral("Sil.rpt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The replacement needs the exact text of the name's cell. If that cell changes in the
        // template, it has to change here too, or the row would run on the unaltered template.
        const QString text = QString::fromUtf8(file.readAll()).replace(QStringLiteral("<td>{{Name}}</td>"), markup);
        // Closed before writeTemplate opens the same file again and truncates it.
        file.close();
        r.writeTemplate(QStringLiteral("Sil.rpt"), text);
    }
    // The decimals of the data row reach calculate() alone; benchmark() sets one decimal itself.
    if (reportInfo(ReportKind(kind)).benchmark)
        QVERIFY(r.benchmark());
    else
        QVERIFY(r.calculate(1, 1000, QStringLiteral("K"), qint16(decimals)));
    auto opened = Report::open(r.f.ctx, ReportKind(kind));
    QVERIFY(std::holds_alternative<std::shared_ptr<Report>>(opened));
    const auto report = std::get<std::shared_ptr<Report>>(opened);

    QTemporaryDir dir;
    int laidOut = 0;
    for (int height : std::as_const(heights)) {
        const QString at = QStringLiteral("%1 x %2 mm").arg(width).arg(height);
        // Makes a new printer for each file. The orientation stays portrait because the size
        // already says which side is longer: 297 x 210 mm is a landscape page as it stands, and
        // turning it would swap the sides.
        auto printer = [&](const QString &file) {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setPageSize(QPageSize(QSizeF(width, height), QPageSize::Millimeter));
            p->setPageOrientation(QPageLayout::Portrait);
            p->setOutputFileName(dir.filePath(file));
            return p;
        };
        const auto ownPrinter = printer(QStringLiteral("own.pdf"));
        const QSizeF body = Print_Reports::bodySize(*ownPrinter);
        QString why;
        // The result is null when the body cannot be laid out exactly, and the reason is then put
        // in `why`, which the message for Always shows.
        const auto pages = report->ownPages(ownPrinter.get(), body, &why);
        if (own == Always)
            QVERIFY2(pages, qPrintable(at + QStringLiteral(": ") + why));
        if (own == Never)
            QVERIFY2(!pages, qPrintable(at));
        if (!pages)
            continue;
        ++laidOut;
        // The same printer and body size as for the own pages, so that both layouts measure their
        // text with the same resolution.
        const auto doc = report->layout(ownPrinter.get(), body);
        QCOMPARE(pages->pageCount(), doc->pageCount());
        // The body has to begin with its table, as the rows are compared with those of the first
        // frame in the document.
        QTextTable *table = qobject_cast<QTextTable *>(doc->rootFrame()->childFrames().first());
        QVERIFY(table);
        const int header = table->format().headerRowCount();
        const auto places = pages->rowPlaces();
        // rowPlaces leaves out the header rows, so place i belongs to table row header + i.
        QCOMPARE(int(places.size()), table->rows() - header);
        for (int i = 0; i < int(places.size()); ++i) {
            const QTextBlock b = table->cellAt(header + i, 0).firstCursorPosition().block();
            // The document measures from the top of its first page on through all pages, so the
            // page follows from the division: y = 2300 with pages 1000 high gives int(2.3) + 1 =
            // page 3.
            const qreal y = doc->documentLayout()->blockBoundingRect(b).top();
            QVERIFY2(std::abs(places.at(i).textTop - y) < 0.05 && places.at(i).page == int(y / doc->pageSize().height()) + 1,
                     qPrintable(QStringLiteral("%1, row %2 (%3): at %4 on page %5, QTextDocument has %6")
                                    .arg(at).arg(i).arg(b.text()).arg(places.at(i).textTop).arg(places.at(i).page).arg(y)));
        }
        // The PDFs: as the report prints, and as QTextDocument prints the same body.
        QVERIFY(report->print(*ownPrinter));
        const auto docPrinter = printer(QStringLiteral("document.pdf"));
        // The title carries a fixed time in the same form as the report's own heading, so that the
        // pattern below matches in both PDFs.
        QVERIFY(Print_Reports::printDocument(*doc, *docPrinter, report->title() + QStringLiteral(" \u2013 printed 2000-01-01 00:00")));
        static const QRegularExpression printed(QStringLiteral("printed \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d"));
        QStringList ownText = test::pdfPages(dir.filePath(QStringLiteral("own.pdf")));
        QStringList docText = test::pdfPages(dir.filePath(QStringLiteral("document.pdf")));
        if (docText.isEmpty())
            QFAIL("pdftotext (poppler-utils) is needed to read the PDF");
        // The two times differ, so both are cut down to the bare word before the texts are
        // compared.
        ownText.replaceInStrings(printed, QStringLiteral("printed"));
        docText.replaceInStrings(printed, QStringLiteral("printed"));
        QCOMPARE(ownText.size(), docText.size());
        for (int i = 0; i < ownText.size(); ++i)
            QVERIFY2(ownText.at(i) == docText.at(i), qPrintable(QStringLiteral("%1, page %2:\n%3\n---- QTextDocument:\n%4")
                                                                   .arg(at).arg(i + 1).arg(ownText.at(i), docText.at(i))));
        // With 60 or more added investments the ledger has to run over a page break; on a single
        // page the comparison would say little.
        if (extra >= 60)
            QVERIFY(ownText.size() >= 2);
    }
    if (own == Sometimes)
        QVERIFY(laidOut > 0);
}

QTEST_MAIN(ReportPagesTest)
#include "tst_ReportPages.moc"
