/*
 * Drives the report window and the Print command from the outside: opening, paging, scrolling,
 * page setup, printing, PDF export, cancelling and failure. A test builds a ReportFixture, usually
 * fills it with calculate or benchmark, puts a MainWindow around it as the shell, and then calls
 * openReport or Print_Reports::Print_Report. Messages are collected in the fixture and compared
 * instead of being shown. The printer and the dialog answers belong to Print_Reports and outlast a
 * single test, so a test that changes them has to put them back. Functions ending in _data supply
 * the rows for the test of the same name.
 */
#include "ReportFixture.h"
#include "support/SmallDisk.h"
#include "reports/Print_Reports.h"
#include "reports/frm_Report.h"
#include "support/Screenshot.h"
#include "views/VtChart.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QElapsedTimer>
#include <QTimer>
#include <QPushButton>
#include <QProgressDialog>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace tarvik;
using test::ReportFixture;

namespace {

// Stands for the main window: it owns the benchmarking window, hidden while its report is open.
struct MainWindow : ShellServices
{
    // Keeps a reference to the fixture's context, so the fixture must be declared before this
    // object and outlive it.
    explicit MainWindow(ReportFixture &r)
        : ctx(r.f.ctx)
    {
        benchmarking = new QWidget(&main);
        benchmarking->setObjectName(QStringLiteral("Frm_Benchmarking"));
        // From here on code that asks the context for its shell reaches this object, which is why
        // the tests create it before they open a report.
        ctx.shell = this;
        main.show();
        // Showing main shows its children too, so the benchmarking window has to be hidden
        // explicitly to look as it does behind an open report.
        benchmarking->hide();
    }
    // The context lives on in the fixture after this object is gone, so the pointer is cleared
    // rather than left dangling.
    ~MainWindow() override { ctx.shell = nullptr; }
    void Update_Menus() override {}
    void Check_Investments() override {}
    void Open_Analysis_Form() override {}
    void showChild(QObject *) override {}
    QWidget *mainWindow() override { return &main; }
    // Finds only reports that have main as an ancestor. An empty list is how the tests establish
    // that no window was opened or left behind.
    QList<frm_Report *> reports() const { return main.findChildren<frm_Report *>(); }
    Context &ctx;
    QWidget main;
    QWidget *benchmarking;
};

// A ledger long enough for several pages.
void addInvestments(ReportFixture &r, int count)
{
    // The category argument cycles through 1 to 6, so i = 7 gives 2. The outlay is tied to its
    // investment by the id just returned, and its amount grows with i, from 1000 to 1119 when
    // count is 120.
    for (int i = 0; i < count; ++i) {
        const int id = r.f.addInvestment(1, QStringLiteral("Extra %1").arg(i), 1 + i % 6, 10, 2018, 1, 2030, 12);
        r.f.addOutlay(id, 1000 + i, 2017, 6);
    }
}

QScrollBar *verticalBar(frm_Report *w)
{
    // QPrintPreviewWidget does not expose its scroll bar, so the graphics view inside it is looked
    // up by type.
    return w->preview()->findChild<QGraphicsView *>()->verticalScrollBar();
}

// Answers the printer dialog: cancelled, or printing to a PDF file.
struct PrinterAnswer
{
    explicit PrinterAnswer(bool print, QString pdf = {})
    {
        // The stored question captures this in order to count, so it must not outlive the object.
        // The file name is captured by value.
        Print_Reports::setPrinterQuestion([this, print, pdf](QPrinter &p, QWidget *) {
            ++asked;
            // The printer is redirected only when the answer is yes. A cancelled dialog returns
            // false and leaves its settings alone.
            if (print) {
                p.setOutputFormat(QPrinter::PdfFormat);
                p.setOutputFileName(pdf);
            }
            return print;
        });
    }
    ~PrinterAnswer()
    {
        // Replaces the question that points to this object with one that refuses, the same as
        // initTestCase installs. It does not bring back whatever was set before, so these objects
        // should not be nested.
        Print_Reports::setPrinterQuestion([](QPrinter &, QWidget *) { return false; });
    }
    int asked = 0;
};

} // namespace

class ReportWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void opensAsItsOwnWindow_data();
    void opensAsItsOwnWindow();
    void pagingKeys_data();
    void pagingKeys();
    void scrollingKeys_data();
    void scrollingKeys();
    void resizingResizesThePreview();
    void closingABenchmarkReportShowsTheBenchmarkingWindow();
    void failedBenchmarkReportShowsTheBenchmarkingWindow();
    void pageWithoutRoom();
    void pdfExport();
    void cancelWhileTheQueriesRun();
    void opensAtTheTopOfPageOne_data();
    void opensAtTheTopOfPageOne();
    void pageSetupReachesPrintAndPdf_data();
    void pageSetupReachesPrintAndPdf();
    void pdfOnAFullDisk_data();
    void pdfOnAFullDisk();
    void printDoesNothingWithoutItsView_data();
    void printDoesNothingWithoutItsView();
    void printOpensAReportWindowEachTime();
    void printerDialogCancelledPrintsNothing();
    void printsTheViewsImageOrGrid_data();
    void printsTheViewsImageOrGrid();
};

void ReportWindowTest::initTestCase()
{
    // Fixes the default locale, so that text formatted through it does not depend on the machine
    // running the tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A real printer dialog would wait for a user and stall the run, so the standing answer is a
    // refusal until a test installs its own.
    Print_Reports::setPrinterQuestion([](QPrinter &, QWidget *) { return false; });
}

void ReportWindowTest::opensAsItsOwnWindow_data()
{
    // The kind travels through the table as a plain int and is cast back to ReportKind in the
    // test, which spares the enum a metatype registration.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // clang-format off
    QTest::newRow("cash flow")      << int(ReportKind::CashFlow)               << "frm_Cash_Flow_Report"         << "Cash Flow Report";
    QTest::newRow("ledger")         << int(ReportKind::Ledger)                 << "frm_SIL_Report"               << "Strategic Investment Ledger Report";
    QTest::newRow("drivers")        << int(ReportKind::DriversBenchmark)       << "frm_CVA_VD_BM_Report"         << "CVA Value Drivers BM";
    QTest::newRow("value creation") << int(ReportKind::ValueCreationBenchmark) << "frm_Value_Creation_BM_Report" << "Value Creation BM Report";
    // clang-format on
}

void ReportWindowTest::opensAsItsOwnWindow()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    ReportFixture r;
    // The two groups of reports rest on different results: benchmark reports need benchmark() to
    // have run, the others calculate() for a unit.
    QVERIFY(reportInfo(ReportKind(kind)).benchmark ? r.benchmark() : r.calculate(1));
    MainWindow m(r);
    frm_Report *w = openReport(r.f.ctx, ReportKind(kind));
    QVERIFY(w);
    QCOMPARE(w->objectName(), name);
    QCOMPARE(w->windowTitle(), caption);
    // The report has main as its parent and must still be a window of its own, not a widget
    // embedded in it.
    QVERIFY(w->isWindow());
    QVERIFY(w->isMaximized());
    QCOMPARE(w->parentWidget(), &m.main);
    // Polls while events are processed, because the pages need not be laid out when openReport
    // returns.
    QTRY_VERIFY(w->pageCount() >= 1);
    QCOMPARE(w->currentPage(), 1);
    QVERIFY(r.f.messages.records.isEmpty());
    test::screenshot(w, name);
    w->close();
}

void ReportWindowTest::pagingKeys_data()
{
    QTest::addColumn<QList<int>>("keys");   // each pressed with Ctrl
    QTest::addColumn<int>("page");          // 0: the last page
    // clang-format off
    QTest::newRow("Ctrl+End")              << QList<int>{Qt::Key_End}                  << 0;
    QTest::newRow("Ctrl+End, Ctrl+Home")   << QList<int>{Qt::Key_End, Qt::Key_Home}    << 1;
    QTest::newRow("Ctrl+PgDn")             << QList<int>{Qt::Key_PageDown}             << 2;
    // Starting on page 1 this goes 2, 3 and back to 2, which is why the test waits for at least
    // three pages.
    QTest::newRow("Ctrl+PgDn twice, PgUp") << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp} << 2;
    // This row and the next check the two ends: paging stops at the first and the last page and
    // does not wrap around.
    QTest::newRow("Ctrl+PgUp on page one") << QList<int>{Qt::Key_PageUp}               << 1;
    QTest::newRow("Ctrl+PgDn past the end") << QList<int>{Qt::Key_End, Qt::Key_PageDown} << 0;
    // clang-format on
}

void ReportWindowTest::pagingKeys()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, page);
    ReportFixture r;
    addInvestments(r, 120);
    QVERIFY(r.calculate(1));
    MainWindow m(r);
    frm_Report *w = openReport(r.f.ctx, ReportKind::Ledger);
    QVERIFY(w);
    QTRY_VERIFY(w->pageCount() >= 3);
    // The keys reach the window wherever the focus is inside it.
    QWidget *target = w->preview()->findChild<QGraphicsView *>()->viewport();
    // Sent in order to the innermost widget, the view's viewport, so the window has to catch them
    // before the view uses them for scrolling.
    for (int key : keys)
        QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(w->currentPage(), page == 0 ? w->pageCount() : page);
    w->close();
}

void ReportWindowTest::scrollingKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("scrolls");
    // clang-format off
    QTest::newRow("PgDn")        << int(Qt::Key_PageDown) << int(Qt::NoModifier)      << true;
    QTest::newRow("Down")        << int(Qt::Key_Down)     << int(Qt::NoModifier)      << true;
    QTest::newRow("Ctrl+Down")   << int(Qt::Key_Down)     << int(Qt::ControlModifier) << true;
    QTest::newRow("Space")       << int(Qt::Key_Space)    << int(Qt::NoModifier)      << false;
    QTest::newRow("Home")        << int(Qt::Key_Home)     << int(Qt::NoModifier)      << false;
    // clang-format on
}

// Page Down and the arrows scroll the preview on the same page; Ctrl with an arrow scrolls
// like the arrow; other keys do nothing.
void ReportWindowTest::scrollingKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, scrolls);
    ReportFixture r;
    addInvestments(r, 120);
    QVERIFY(r.calculate(1));
    MainWindow m(r);
    frm_Report *w = openReport(r.f.ctx, ReportKind::Ledger);
    QVERIFY(w);
    QTRY_VERIFY(w->pageCount() >= 3);
    w->preview()->zoomIn(2.0);   // a page taller than the window
    // Lets the zoom take effect on the scroll range before the bar is read.
    QApplication::processEvents();
    QScrollBar *bar = verticalBar(w);
    QVERIFY(bar->maximum() > 0);
    // Starts from the top so that Page Down and Down have room to move. At the bottom of the range
    // they would change nothing and the row would fail.
    bar->setValue(bar->minimum());
    const int before = bar->value();
    QTest::keyClick(w->preview()->findChild<QGraphicsView *>()->viewport(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Only whether the bar moved is compared, not how far, since the step depends on the size of
    // the view.
    QCOMPARE(bar->value() != before, scrolls);
    w->close();
}

void ReportWindowTest::resizingResizesThePreview()
{
    ReportFixture r;
    QVERIFY(r.calculate(1));
    MainWindow m(r);
    frm_Report *w = openReport(r.f.ctx, ReportKind::CashFlow);
    QVERIFY(w);
    // The report opens maximized. It is brought back to its normal state so that the sizes set
    // below take effect.
    w->showNormal();
    for (const QSize size : {QSize(700, 500), QSize(1100, 800)}) {
        w->resize(size);
        // The preview must span the full width of the window. For the height a lower bound is
        // enough, more than 250 at 700 x 500, which leaves room for other controls.
        QTRY_COMPARE(w->preview()->width(), w->width());
        QVERIFY(w->preview()->height() > size.height() / 2);
    }
    w->close();
}

void ReportWindowTest::closingABenchmarkReportShowsTheBenchmarkingWindow()
{
    ReportFixture r;
    QVERIFY(r.benchmark());
    MainWindow m(r);
    frm_Report *w = openReport(r.f.ctx, ReportKind::ValueCreationBenchmark);
    QVERIFY(w);
    QVERIFY(m.benchmarking->isHidden());
    w->close();
    // Checked without waiting, so the window has to be shown during close() itself. isVisible()
    // also needs main to be visible, which MainWindow sees to.
    QVERIFY(m.benchmarking->isVisible());
}

void ReportWindowTest::failedBenchmarkReportShowsTheBenchmarkingWindow()
{
    ReportFixture r;
    QVERIFY(r.benchmark());
    // Without its template the report cannot be opened, which forces the failure under test.
    QFile::remove(r.f.path(QStringLiteral("Tarvik_VDBM.rpt")));
    MainWindow m(r);
    // Taken after the template is removed, so that the comparison at the end covers only what the
    // failed attempt does to the files.
    const QByteArray before = r.filesHash();
    QVERIFY(!openReport(r.f.ctx, ReportKind::DriversBenchmark));
    QCOMPARE(r.f.messages.records.size(), 1);
    const auto &msg = r.f.messages.records.first();
    QCOMPARE(msg.text, QStringLiteral("Can't find ") + QDir::toNativeSeparators(QStringLiteral("./Tarvik_VDBM.rpt")));
    QCOMPARE(msg.title, QStringLiteral("Tarvik"));
    QCOMPARE(msg.icon, Messages::Icon::None);
    QCOMPARE(msg.buttons, Messages::Buttons::Ok);
    // A refused report must leave no half-built window under main, and the benchmarking window
    // must come back just as it does after a normal close.
    QVERIFY(m.reports().isEmpty());
    QVERIFY(m.benchmarking->isVisible());
    QCOMPARE(r.filesHash(), before);
}

// A page chosen in Print Setup that leaves no room under the footer gives the message of a
// preview that cannot be made.
void ReportWindowTest::pageWithoutRoom()
{
    ReportFixture r;
    QVERIFY(r.calculate(1));
    MainWindow m(r);
    QPrinter &printer = Print_Reports::printer();
    // The printer is shared by the whole program, so its layout is saved here and put back after
    // the attempt. Otherwise later reports would start from the tiny page.
    const QPageLayout before = printer.pageLayout();
    // The margins go first, so that the 5 mm page does not have to hold the old ones.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setPageSize(QPageSize(QSizeF(5, 5), QPageSize::Millimeter));
    QVERIFY(!openReport(r.f.ctx, ReportKind::CashFlow));
    printer.setPageLayout(before);
    QCOMPARE(r.f.messages.texts(),
             QStringList{QStringLiteral("Can't send output to window from ") + QDir::toNativeSeparators(QStringLiteral("./CASH_FR.RPT"))});
    QVERIFY(m.reports().isEmpty());
}

void ReportWindowTest::pdfExport()
{
    ReportFixture r;
    QVERIFY(r.calculate(1));
    MainWindow m(r);
    frm_Report *w = openReport(r.f.ctx, ReportKind::CashFlow);
    QVERIFY(w);
    QTemporaryDir dir;
    // The folder missing does not exist, so the export has to fail, return false and give one
    // message.
    QVERIFY(!w->exportPdf(dir.filePath(QStringLiteral("missing/cash.pdf"))));
    QCOMPARE(r.f.messages.records.size(), 1);
    QVERIFY(r.f.messages.records.first().text.startsWith(QStringLiteral("Cannot write ")));
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed. The export after this uses the same window, which must still work after a failure.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(w->exportPdf(dir.filePath(QStringLiteral("cash.pdf"))));
    const QStringList pages = test::pdfPages(dir.filePath(QStringLiteral("cash.pdf")));
    QVERIFY(!pages.isEmpty());
    QVERIFY(pages.first().contains(QStringLiteral("Nordic Paper Mills")));
    QVERIFY(pages.first().contains(QStringLiteral("Operating Cash Flow Demand")));
    w->close();
}

void ReportWindowTest::opensAtTheTopOfPageOne_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("investments");
    // clang-format off
    QTest::newRow("cash flow") << int(ReportKind::CashFlow) << 0;
    QTest::newRow("ledger")    << int(ReportKind::Ledger)   << 120;
    // clang-format on
}

// The window opens with the top of page 1 (the report's title) in view, and Ctrl+Home goes
// back there from anywhere, page 1 included.
void ReportWindowTest::opensAtTheTopOfPageOne()
{
    QFETCH(int, kind);
    QFETCH(int, investments);
    ReportFixture r;
    addInvestments(r, investments);
    QVERIFY(r.calculate(1));
    MainWindow m(r);
    frm_Report *w = openReport(r.f.ctx, ReportKind(kind));
    QVERIFY(w);
    QTRY_VERIFY(w->pageCount() >= 1);
    auto *view = w->preview()->findChild<QGraphicsView *>();
    // The top of the first page: the topmost page in the scene.
    auto pageTop = [view] {
        // Starts at the largest value so that the first page found replaces it. Items with a
        // parent are left out, because they are the contents of a page and not pages themselves.
        qreal top = std::numeric_limits<qreal>::max();
        for (QGraphicsItem *item : view->scene()->items())
            if (!item->parentItem())
                top = qMin(top, item->sceneBoundingRect().top());
        // Converts to the view's own coordinates: 0 is its upper edge and a negative value means
        // the top of the page is scrolled out of sight.
        return view->mapFromScene(QPointF(0, top)).y();
    };
    QScrollBar *bar = verticalBar(w);
    QTRY_VERIFY(bar->maximum() > 0); // the page is taller than the window at the page's width
    // Up to 20 pixels are allowed for the gap above the page. Polled, because the layout may still
    // be settling after the window opens.
    QTRY_VERIFY(pageTop() >= 0 && pageTop() <= 20);
    QCOMPARE(w->currentPage(), 1);
    // A window manager maximizes the window after it showed: the top stays in view.
    w->showNormal();
    w->resize(900, 650);
    QTRY_VERIFY(pageTop() >= 0 && pageTop() <= 20);
    w->showMaximized();
    QTRY_VERIFY(pageTop() >= 0 && pageTop() <= 20);
    test::screenshot(w, QStringLiteral("report_opened_%1").arg(kind));
    // Both positions are worked out before the first scroll: with a maximum of 900 the runs start
    // at 300 and 900. In a long report the first may already be on another page, while in a short
    // one it can still be on page 1.
    for (int scrolled : {bar->maximum() / 3, bar->maximum()}) {
        bar->setValue(scrolled);
        // Lets the preview take in the new scroll position before the key arrives, so that
        // Ctrl+Home starts from there.
        QApplication::processEvents();
        QTest::keyClick(view->viewport(), Qt::Key_Home, Qt::ControlModifier);
        QVERIFY2(pageTop() >= 0 && pageTop() <= 20, qPrintable(QString::number(pageTop())));
        QCOMPARE(w->currentPage(), 1);
    }
    w->close();
}

void ReportWindowTest::pageSetupReachesPrintAndPdf_data()
{
    QTest::addColumn<bool>("inTheWindow"); // else File > Print Setup before the window opens
    QTest::newRow("the window's Page Setup") << true;
    QTest::newRow("File > Print Setup") << false;
}

// What the preview shows is what is printed and saved: a portrait page chosen for the
// landscape cash flow report reaches the printer and the PDF file.
void ReportWindowTest::pageSetupReachesPrintAndPdf()
{
    QFETCH(bool, inTheWindow);
    ReportFixture r;
    QVERIFY(r.calculate(1));
    MainWindow m(r);
    QVERIFY(reportInfo(ReportKind::CashFlow).fileName.size() > 0);
    // Stands for a user who accepts the dialog with a portrait page and wider margins. It stays
    // installed until it is replaced at the end of the test.
    Print_Reports::setPageSetupQuestion([](QPrinter &p, QWidget *) {
        p.setPageOrientation(QPageLayout::Portrait);
        p.setPageMargins(QMarginsF(25, 20, 25, 20), QPageLayout::Millimeter);
        return true;
    });
    // On this path the choice is made before any report exists, so openReport has to prefer it to
    // the orientation in the template.
    if (!inTheWindow)
        Print_Reports::Print_Setup(r.f.ctx, &m.main);
    frm_Report *w = openReport(r.f.ctx, ReportKind::CashFlow);
    QVERIFY(w);
    if (inTheWindow) {
        QCOMPARE(w->printer().pageLayout().orientation(), QPageLayout::Landscape); // the template's
        w->pageSetup();
    }
    // Both paths meet here: from now on the window's printer must hold the chosen page, whichever
    // dialog set it.
    QCOMPARE(w->printer().pageLayout().orientation(), QPageLayout::Portrait);
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    QVERIFY(w->exportPdf(saved));
    {
        // The braces limit the answer to this one print. When it goes out of scope the refusing
        // question is back in place.
        PrinterAnswer answer(true, printed);
        w->printReport();
        QCOMPARE(answer.asked, 1);
    }
    for (const QString &pdf : {saved, printed}) {
        const QList<QSizeF> sizes = test::pdfPageSizes(pdf);
        QVERIFY2(!sizes.isEmpty(), qPrintable(pdf));
        for (const QSizeF &size : sizes)
            QVERIFY2(size.width() < size.height(), qPrintable(pdf)); // portrait A4: 595 x 842
        const QStringList pages = test::pdfPages(pdf);
        // Text and sizes are read separately from the same file, so equal counts confirm that they
        // describe the same pages.
        QCOMPARE(pages.size(), sizes.size());
        QVERIFY(pages.first().contains(QStringLiteral("Nordic Paper Mills")));
    }
    QCOMPARE(test::pdfPages(saved), test::pdfPages(printed));
    // The program's printer keeps its own page for what else it prints.
    w->close();
    // Undoes the three things that outlast this test: the accepting answer, the remembered
    // orientation and the page of the shared printer. Left in place, they could turn the reports
    // of later tests to portrait.
    Print_Reports::setPageSetupQuestion([](QPrinter &, QWidget *) { return false; });
    Print_Reports::forgetChosenOrientation();
    Print_Reports::printer().setPageOrientation(QPageLayout::Portrait);
}

// A report whose query does not end shows its progress; Cancel stops the query at once and
// opens no window, with no message.
void ReportWindowTest::cancelWhileTheQueriesRun()
{
    ReportFixture r;
    MainWindow m(r);
    {
        // Overwrites the fixture's copy of the template. The file is closed at the end of this
        // block, so the text is on disk before openReport reads it.
        QFile t(r.f.path(QStringLiteral("CASH_FR.RPT")));
        QVERIFY(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The recursive part has no condition to end it, so count(*) never gets its result and
        // only an interruption can stop the query.
        t.write("[report]\ntitle = Endless\n[query rows]\nSELECT count(*) AS n FROM (WITH RECURSIVE k(i) AS "
                "(SELECT 1 UNION ALL SELECT i + 1 FROM k) SELECT i FROM k)\n[body]\n<p>{{rows.count}}</p>\n");
    }
    bool seen = false;
    QTimer cancel;
    cancel.setInterval(100);
    QElapsedTimer took;
    took.start();
    // openReport does not return while the query runs, so the button has to be pressed from a
    // timer. That works only if events are still processed during the query, which seen confirms.
    connect(&cancel, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->objectName() == QLatin1String("Report_Progress") && p->isVisible()) {
                seen = true;
                QTest::mouseClick(p->findChild<QPushButton *>(), Qt::LeftButton);
            }
    });
    // Must be running before the call below, which comes back only after the cancel.
    cancel.start();
    QVERIFY(!openReport(r.f.ctx, ReportKind::CashFlow));
    cancel.stop();
    QVERIFY(seen);
    // The limit of 5 seconds covers the whole opening, including the wait for the dialog, so a
    // cancel that is noticed late fails here.
    QVERIFY(took.elapsed() < 5000);
    QCOMPARE(r.f.messages.texts(), QStringList());
    QVERIFY(m.reports().isEmpty());
}

void ReportWindowTest::pdfOnAFullDisk_data()
{
    QTest::addColumn<bool>("print");
    QTest::addColumn<qint64>("free");
    // 12288 is 12 x 1024 bytes: writing can begin and then breaks off partway. With 0 there is no
    // room from the start.
    QTest::newRow("Save as PDF, 12 kB free")   << false << qint64(12288);
    QTest::newRow("Save as PDF, nothing free") << false << qint64(0);
    QTest::newRow("Print to File, 12 kB free") << true  << qint64(12288);
    QTest::newRow("Print to File, nothing free") << true << qint64(0);
}

// A PDF that does not fit on the disk is said so, and the file there before stays as it was.
void ReportWindowTest::pdfOnAFullDisk()
{
    QFETCH(bool, print);
    QFETCH(qint64, free);
    ReportFixture r;
    QVERIFY(r.calculate(1));
    MainWindow m(r);
    frm_Report *w = openReport(r.f.ctx, ReportKind::CashFlow);
    QVERIFY(w);
    const QByteArray old = "the report of last week";
    test::SmallDisk disk(128 * 1024, free, {{QStringLiteral("cash.pdf"), old}});
    // Where the small disk cannot be mounted, a limit on file size makes writes fail instead. The
    // system then gives a different reason, which is why the expected text is chosen below.
    if (!disk.mounted()) {
        qInfo("%s; a file-size limit stands in for it", qPrintable(disk.why()));
        disk.limitThisProcess();
    }
    const QString target = disk.path(QStringLiteral("cash.pdf"));
    // Saving reports failure through its result, printing only through the message, so the checks
    // that both share come after the branch.
    if (print) {
        PrinterAnswer answer(true, target);
        w->printReport();
    } else {
        QVERIFY(!w->exportPdf(target));
    }
    const QString reason = disk.mounted() ? QStringLiteral("No space left on device") : QStringLiteral("File too large");
    QCOMPARE(r.f.messages.texts(), QStringList{QStringLiteral("Cannot write %1: %2.").arg(QDir::toNativeSeparators(target), reason)});
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The earlier report must survive byte for byte, so the target may not be opened for
    // truncation before the new file is known to be complete.
    QCOMPARE(kept.readAll(), old);
    // Looks for temporary files beside the target. Their names begin with a dot, so they are
    // listed only with QDir::Hidden.
    QCOMPARE(QDir(disk.path(QString())).entryList({QStringLiteral(".cash.pdf.*")}, QDir::Files | QDir::Hidden), QStringList());
    w->close();
}

void ReportWindowTest::printDoesNothingWithoutItsView_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("view");   // objectName of the active view; empty: none
    // clang-format off
    QTest::newRow("no unit")                  << -1 << "frm_Cash_Flow";
    QTest::newRow("unit chosen, no view")     << 0  << "";
    QTest::newRow("investment data")          << 1  << "frm_Investment_Data";
    QTest::newRow("benchmarking")             << 14 << "Frm_Benchmarking";
    QTest::newRow("cash flow report closed")  << 3  << "";
    // Both values are in use on their own, but they do not belong together, and that alone must
    // stop the print.
    QTest::newRow("ledger state, other view") << 6  << "frm_Cash_Flow";
    QTest::newRow("chart closed")             << 4  << "";
    QTest::newRow("drivers refused")          << 9  << "frm_sil";
    // clang-format on
}

// Print follows Menu_State only while the view it names is the one open: nothing is asked
// and nothing opens otherwise.
void ReportWindowTest::printDoesNothingWithoutItsView()
{
    QFETCH(int, state);
    QFETCH(QString, view);
    ReportFixture r;
    QVERIFY(r.calculate(1));
    MainWindow m(r);
    PrinterAnswer answer(false);
    QWidget active;
    active.setObjectName(view);
    // Sets the state directly, without going through the menus, so that pairs of state and view
    // can be tried that do not match.
    r.f.g.Menu_State = MenuState(state);
    // An empty name means that no view is active and is passed as a null pointer, not as a widget
    // without a name.
    Print_Reports::Print_Report(r.f.ctx, view.isEmpty() ? nullptr : &active);
    QCOMPARE(answer.asked, 0);
    QVERIFY(m.reports().isEmpty());
    QVERIFY(r.f.messages.records.isEmpty());
}

void ReportWindowTest::printOpensAReportWindowEachTime()
{
    ReportFixture r;
    QVERIFY(r.calculate(1));
    MainWindow m(r);
    QWidget ledger;
    ledger.setObjectName(QStringLiteral("frm_sil"));
    r.f.g.Menu_State = MenuState::Ledger;
    Print_Reports::Print_Report(r.f.ctx, &ledger);
    // Repeated while the first window is still open: the second call must open another window and
    // not reuse or raise the first.
    Print_Reports::Print_Report(r.f.ctx, &ledger);
    QCOMPARE(m.reports().size(), 2);
    for (frm_Report *w : m.reports())
        QCOMPARE(w->objectName(), QStringLiteral("frm_SIL_Report"));
    QWidget cashFlow;
    cashFlow.setObjectName(QStringLiteral("frm_Cash_Flow"));
    r.f.g.Menu_State = MenuState::CashFlowReport;
    Print_Reports::Print_Report(r.f.ctx, &cashFlow);
    // Two ledger windows and one cash flow window: a different report adds to the open ones and
    // closes none of them.
    QCOMPARE(m.reports().size(), 3);
    for (frm_Report *w : m.reports())
        w->close();
}

void ReportWindowTest::printerDialogCancelledPrintsNothing()
{
    ReportFixture r;
    MainWindow m(r);
    PrinterAnswer answer(false);
    QWidget chart;
    chart.setObjectName(QStringLiteral("frm_OCF_OCFD"));
    new VtChart(&chart);
    r.f.g.Menu_State = MenuState::OcfOcfd;
    Print_Reports::Print_Report(r.f.ctx, &chart);
    // The dialog was reached exactly once, so the command did run. Refusing it counts as a choice
    // and not as an error, hence no message.
    QCOMPARE(answer.asked, 1);
    QVERIFY(r.f.messages.records.isEmpty());
}

void ReportWindowTest::printsTheViewsImageOrGrid_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("text");   // on the printed page; empty for an image
    // clang-format off
    QTest::newRow("value drivers")   << int(MenuState::ValueDrivers)    << "frm_Value_Drivers"    << "";
    QTest::newRow("value creation")  << int(MenuState::ValueCreation)   << "FRM_Value_Creation"   << "";
    QTest::newRow("simulation")      << int(MenuState::ValueSimulation) << "Frm_Value_Simulation" << "";
    QTest::newRow("chart")           << int(MenuState::Margins)         << "frm_Margins"          << "";
    QTest::newRow("cash flow data")  << int(MenuState::CashFlowData)    << "frm_Cash_Flow_Data"   << "1,234.50";
    // clang-format on
}

void ReportWindowTest::printsTheViewsImageOrGrid()
{
    QFETCH(int, state);
    QFETCH(QString, view);
    QFETCH(QString, text);
    ReportFixture r;
    MainWindow m(r);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    PrinterAnswer answer(true, pdf);
    QWidget window;
    window.setObjectName(view);
    auto *layout = new QVBoxLayout(&window);
    // The window holds a chart and a grid in all rows. Only the state and the window's name
    // change, so they decide what is printed.
    auto *chart = new VtChart(&window);
    chart->setObjectName(QStringLiteral("VtChart1"));
    layout->addWidget(chart);
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Year"), QStringLiteral("Sales")});
    model.setData(model.index(0, 0), 2020);
    // Stored as text, so the printed cell must show it exactly as it stands, with no number
    // formatting in between.
    model.setData(model.index(0, 1), QStringLiteral("1,234.50"));
    auto *grid = new QTableView(&window);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    // The view does not take ownership of the model, which therefore has to stay alive until
    // printing is done.
    grid->setModel(&model);
    layout->addWidget(grid);
    window.resize(600, 400);
    // Showing the window runs its layout, so the chart and the grid have real sizes when they are
    // printed.
    window.show();
    r.f.g.Menu_State = MenuState(state);
    Print_Reports::Print_Report(r.f.ctx, &window);
    QCOMPARE(answer.asked, 1);
    QVERIFY2(r.f.messages.records.isEmpty(), qPrintable(r.f.messages.texts().join(QLatin1Char('\n'))));
    QVERIFY(QFileInfo(pdf).size() > 0);
    if (!text.isEmpty()) {
        const QStringList pages = test::pdfPages(pdf);
        // Two columns and two rows fit on one page, and the column heading has to be printed along
        // with the cell.
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages.first().contains(text));
        QVERIFY(pages.first().contains(QStringLiteral("Sales")));
    }
}

// Creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(ReportWindowTest)
#include "tst_frm_Report.moc"
