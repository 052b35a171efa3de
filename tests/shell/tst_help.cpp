/*
 * Opens the help window in two ways: straight on a collection file, and through a loaded main
 * window by menu command or F1. A test works in its own Fixture folder, where copyHelp puts the
 * help files when they are wanted; init has already emptied the fallback folders, so without
 * copyHelp no help is found. Indexing and the contents tree finish in the background, so the tests
 * wait for signals or retry before they look. Links meant for the system's mail program or browser
 * end in a Launcher, and the static addresses behind them are put back at the end.
 */
#include "ShellFixture.h"
#include "shell/HelpWindow.h"
#include "store/WorkingFolder.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchResult>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextBrowser>

using namespace tarvik;
using test::Fixture;
using test::Shell;

namespace {

// Puts the built help into the working folder, as tarvik-cli init does.
void copyHelp(const Fixture &f)
{
    // A Qt help collection refers to its compressed document file instead of containing it, so the
    // two are copied as a pair.
    for (const QString &name : {HelpWindow::CollectionFile, HelpWindow::DocumentFile}) {
        // QFile::copy refuses to overwrite, so an earlier copy has to go first. The result is not
        // checked, because in a fresh folder there is nothing to remove.
        QFile::remove(f.path(name));
        QVERIFY(QFile::copy(QStringLiteral(TARVIK_HELP_DIR "/") + name, f.path(name)));
        // Gives the owner write access whatever the permissions in the build folder are, because
        // the help engine writes to its collection file.
        QFile::setPermissions(f.path(name), QFile::ReadOwner | QFile::WriteOwner);
    }
}

// Receives the addresses handed to the system, instead of a mail program or a browser.
class Launcher : public QObject
{
    Q_OBJECT
public:
    // Kept in the order of arrival; linksGoToTheSystem compares the whole list, so a missing,
    // extra or swapped address fails.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls the handler by its name as a string, so this must stay a slot named
    // open that takes one QUrl.
    void open(const QUrl &url) { opened << url; }
};

} // namespace

class HelpTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, which also clears the
    // fallback folder that the "missing" row of missingOrBrokenCollection sets.
    void init();
    void searchFindsTheDefiningPage();
    void everyTopicIsAPage();
    void f1OpensThePageOfTheWindow_data();
    void f1OpensThePageOfTheWindow();
    void oneClickOpensAContentsEntry();
    void missingOrBrokenCollection_data();
    void missingOrBrokenCollection();
    void linksGoToTheSystem_data();
    void linksGoToTheSystem();
};

void HelpTest::init()
{
    // Only the working folder's help counts, unless a test says otherwise.
    HelpWindow::setFallbackFolders({});
}

// The compiled collection is searched in full text once indexed; the page that defines the
// CVA index comes first, and the keyword index leads to its section.
void HelpTest::searchFindsTheDefiningPage()
{
    Fixture f;
    copyHelp(f);
    QString error;
    // The test owns the window. A null result means failure, and the reason is then in error,
    // which becomes the text of the failed check below.
    std::unique_ptr<HelpWindow> w(HelpWindow::open(f.path(HelpWindow::CollectionFile), error));
    QVERIFY2(w, qPrintable(error));
    QHelpSearchEngine *search = w->engine()->searchEngine();
    // The index is built in the background. The spy has to be connected before the signal comes,
    // and wait runs the event loop that delivers it, for 30 seconds at most.
    QSignalSpy indexed(search, &QHelpSearchEngine::indexingFinished);
    QVERIFY(indexed.wait(30000));
    QSignalSpy searched(search, &QHelpSearchEngine::searchingFinished);
    // The inner quotation marks belong to the query and ask for the two words as a phrase. The spy
    // above is made before the search starts, so that its end cannot be missed.
    w->search(QStringLiteral("\"CVA index\""));
    QVERIFY(searched.wait(30000));
    QVERIFY(search->searchResultCount() > 0);
    // The second argument is the end of the range and is not included, so 0 to the count takes in
    // the whole result list.
    const QList<QHelpSearchResult> hits = search->searchResults(0, search->searchResultCount());
    QStringList pages;
    for (const QHelpSearchResult &hit : hits)
        pages << hit.url().fileName();
    // The hits come ranked, so only the first is compared. Taking the first is allowed because the
    // count was found to be above zero.
    QCOMPARE(pages.first(), QStringLiteral("figures.html"));

    // This lookup does not use the full text index. The keyword must lead to exactly one place,
    // and the fragment after # names the section within the page.
    const QList<QHelpLink> links = w->engine()->documentsForKeyword(QStringLiteral("CVA index"));
    QCOMPARE(links.size(), 1);
    QCOMPARE(links.first().url, QUrl(QStringLiteral("qthelp://tarvik.help/doc/figures.html#cva-index")));
    w->showUrl(links.first().url);
    // The plain text is that of the whole page, so this proves which page was loaded and not how
    // far it was scrolled.
    QVERIFY(w->browser()->toPlainText().contains(QStringLiteral("CVA index = OCF / OCFD")));

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    test::screenshot(w.get(), QStringLiteral("help_search"));
}

// Every page a window's F1 leads to is in the collection, with its title.
void HelpTest::everyTopicIsAPage()
{
    Fixture f;
    copyHelp(f);
    QString error;
    std::unique_ptr<HelpWindow> w(HelpWindow::open(f.path(HelpWindow::CollectionFile), error));
    QVERIFY(w);
    // Object names of windows, spelled with the mixed case the windows themselves use. A window
    // added to the program with a help page of its own belongs in this list.
    const QStringList windows = {"frm_Main",
                                 "frm_Cash_Flow",
                                 "frm_OCF_OCFD",
                                 "frm_NPV_Development",
                                 "frm_sil",
                                 "frm_Categorized_OCFD",
                                 "frm_Strategic_Investments",
                                 "frm_Value_Drivers",
                                 "frm_Margins",
                                 "frm_Real_Sales",
                                 "FRM_Value_Creation",
                                 "Frm_Value_Simulation",
                                 "Frm_Benchmarking",
                                 "Frm_Value_Boxes",
                                 "frm_Business_Units",
                                 "Frm_Select_Business_Units",
                                 "frm_Investment_Data",
                                 "frm_Cash_Flow_Data",
                                 "Frm_CPI",
                                 "Frm_Currency",
                                 "Frm_Select_Period",
                                 "Frm_Format_Options",
                                 "WinSeek",
                                 "frm_About",
                                 "frm_System_Info",
                                 "Frm_Export_Chart",
                                 "Benchmark_Progress",
                                 "frm_Cash_Flow_Report",
                                 "frm_SIL_Report",
                                 "frm_CVA_VD_BM_Report",
                                 "frm_Value_Creation_BM_Report"};
    for (const QString &name : windows) {
        // pageFor answers index.html for a name it does not know, as the last check of this test
        // shows. For a name other than frm_Main that answer therefore means that the window has no
        // page assigned.
        const QString page = HelpWindow::pageFor(name);
        QVERIFY2(page != QLatin1String("index.html") || name == QLatin1String("frm_Main"), qPrintable(name));
        // The data are empty when the collection has no such page, so the search for a heading
        // catches a missing file as well as a page without a title.
        const QByteArray html = w->engine()->fileData(HelpWindow::urlOf(page));
        QVERIFY2(html.contains("<h1>"), qPrintable(name + QStringLiteral(" -> ") + page));
    }
    QCOMPARE(HelpWindow::pageFor(QStringLiteral("some_window")), QStringLiteral("index.html"));
}

void HelpTest::f1OpensThePageOfTheWindow_data()
{
    // The menu entries to run, separated by commas and in order; an empty text runs none and
    // leaves the main window as the target.
    QTest::addColumn<QString>("command");
    // The object name by which the test finds the window that gets the key.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("page");
    // clang-format off
    QTest::newRow("main window")       << ""                          << "frm_Main"                  << "index.html";
    QTest::newRow("cash flow report")  << "mnu_Cash_Flow"             << "frm_Cash_Flow"             << "cash_flow_report.html";
    QTest::newRow("ledger")            << "mnu_SIL"                   << "frm_sil"                   << "ledger.html";
    QTest::newRow("investment data")   << "mnu_Investment_Data"       << "frm_Investment_Data"       << "investment_data.html";
    QTest::newRow("cash flow data")    << "mnu_Cash_Flow_Data"        << "frm_Cash_Flow_Data"        << "cash_flow_data.html";
    QTest::newRow("business units")    << "mnu_Edit_Business_Units"   << "frm_Business_Units"        << "business_units.html";
    // Shares its page with the Business Units window, so two different windows lead to
    // business_units.html.
    QTest::newRow("unit selection")    << "mnu_Select_Business_Units" << "Frm_Select_Business_Units" << "business_units.html";
    QTest::newRow("cpi")               << "mnu_CPI"                   << "Frm_CPI"                   << "cpi.html";
    QTest::newRow("currency")          << "mnu_Currency"              << "Frm_Currency"              << "currency.html";
    QTest::newRow("connection")        << "mnu_database"              << "WinSeek"                   << "database_connection.html";
    QTest::newRow("about")             << "mnu_about"                 << "frm_About"                 << "about.html";
    // A report window needs two steps: the first command opens the view, the second prints it.
    // Both report rows expect the one page about report windows.
    QTest::newRow("report window")     << "mnu_Cash_Flow,mnu_Print"   << "frm_Cash_Flow_Report"      << "report_window.html";
    QTest::newRow("ledger report")     << "mnu_SIL,mnu_Print"         << "frm_SIL_Report"            << "report_window.html";
    // clang-format on
}

// F1 in a window, whether a child of the main window or a window of its own, shows its page.
void HelpTest::f1OpensThePageOfTheWindow()
{
    QFETCH(QString, command);
    QFETCH(QString, window);
    QFETCH(QString, page);
    // The demo data are needed because a unit is chosen by its name further down and the views are
    // opened for it.
    Fixture f(Fixture::Data::Demo);
    copyHelp(f);
    // As copy does not overwrite, a template name that occurs in two support folders keeps the
    // file from the folder listed first.
    for (const QString &dir : WorkingFolder::supportDirs()) // the report templates
        for (const QFileInfo &file : QDir(dir).entryInfoList({QStringLiteral("*.rpt"), QStringLiteral("*.RPT")}))
            QFile::copy(file.absoluteFilePath(), f.path(file.fileName()));
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    s.main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.main));
    // The unit comes before the commands, so the views among them open with a current unit.
    test::choose(f, QStringLiteral("Nordic Paper Mills"));
    // "mnu_Cash_Flow,mnu_Print" gives two runs, where the second acts on what the first opened.
    // Skipping empty parts turns the empty command of the main window row into no run at all.
    for (const QString &step : command.split(QLatin1Char(','), Qt::SkipEmptyParts))
        s.run(step.toLatin1().constData());
    // The other windows are looked for among all widgets of the application, because a report
    // window need not be a child of the main window. The visibility check passes over a hidden one
    // of the same name.
    QWidget *target = window == QLatin1String("frm_Main") ? &s.main : nullptr;
    if (!target)
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == window && w->isVisible())
                target = w;
    QVERIFY2(target, qPrintable(window));
    // Keeps the focus where the window itself put it, so F1 starts from the control a user would
    // be in; a window without a focus widget takes the key itself.
    QWidget *inFocus = target->focusWidget() ? target->focusWidget() : target;
    target->activateWindow();
    inFocus->setFocus();
    // Activation arrives later through the event loop, hence the retry. Comparing window() on both
    // sides also works for a child of the main window, where both give the main window.
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == target->window());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    // Null when F1 opened no help, so it is checked before it is used.
    HelpWindow *help = s.main.helpWindow();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QCOMPARE(help->currentUrl(), HelpWindow::urlOf(page));
    // The contents show which page that is, once the tree is built.
    QHelpContentWidget *contents = help->engine()->contentWidget();
    // The tree is filled in the background and has no current entry until then.
    QTRY_VERIFY(contents->currentIndex().isValid());
    QCOMPARE(help->engine()->contentModel()->contentItemAt(contents->currentIndex())->url(), HelpWindow::urlOf(page));
    // Other messages may have come up on the way; only the last one is looked at, and it must not
    // be one about the help.
    QVERIFY(f.messages.records.isEmpty() || !f.messages.records.last().title.contains(QStringLiteral("Help")));
    if (window == QLatin1String("frm_Cash_Flow_Report"))
        test::screenshot(help, QStringLiteral("help_report_window"));
}

// One click on a contents entry opens its page.
void HelpTest::oneClickOpensAContentsEntry()
{
    Fixture f;
    copyHelp(f);
    QString error;
    std::unique_ptr<HelpWindow> w(HelpWindow::open(f.path(HelpWindow::CollectionFile), error));
    QVERIFY2(w, qPrintable(error));
    // Starts on a page that is not among those clicked below, so the first click has to change the
    // page.
    w->showPage(QStringLiteral("index.html"));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QHelpContentWidget *contents = w->engine()->contentWidget();
    QHelpContentModel *model = w->engine()->contentModel();
    // The pages lie below the first top entry, so waiting for top rows alone would be too early:
    // that entry needs children before indexOf can find them.
    QTRY_VERIFY(model->rowCount() > 0 && model->rowCount(model->index(0, 0)) > 0);
    for (const QString &page : {QStringLiteral("benchmarking.html"), QStringLiteral("report_window.html")}) {
        const QModelIndex entry = contents->indexOf(HelpWindow::urlOf(page));
        QVERIFY2(entry.isValid(), qPrintable(page));
        // visualRect gives a place inside the viewport only for an entry that is scrolled into
        // view; without this the click could miss.
        contents->scrollTo(entry);
        // Item views take mouse events on their viewport, not on the widget itself, and visualRect
        // uses the viewport's coordinates.
        QTest::mouseClick(contents->viewport(), Qt::LeftButton, {}, contents->visualRect(entry).center());
        QCOMPARE(w->currentUrl(), HelpWindow::urlOf(page));
        QCOMPARE(contents->currentIndex(), entry); // and the entry shows as the page's
    }
    // The loop ends with report_window.html, so this text is looked for on that page.
    QVERIFY(w->browser()->toPlainText().contains(QStringLiteral("Ctrl+Home")));
    test::screenshot(w.get(), QStringLiteral("help_contents_click"));
}

void HelpTest::missingOrBrokenCollection_data()
{
    // False leaves the folder without help files, true puts unusable ones there.
    QTest::addColumn<bool>("broken");
    // %1 stands for the full path of the collection file. The "missing" text is compared whole,
    // the "broken" text only as a beginning, because the reason follows after the colon.
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("missing") << false << "The help file %1 was not found. Run tarvik-cli init to create a working folder with its help files (Tarvik.qhc and Tarvik.qch), and copy them into this folder.";
    QTest::newRow("broken")  << true  << "The help file %1 could not be opened: ";
    // clang-format on
}

// No help in the folder: Help and F1 say which file is missing and how to get it; no window.
void HelpTest::missingOrBrokenCollection()
{
    QFETCH(bool, broken);
    QFETCH(QString, expected);
    Fixture f;
    // Both files exist in this case, so the message has to be about a collection that cannot be
    // opened and not about one that is absent.
    if (broken) {
        QFile bad(f.path(HelpWindow::CollectionFile));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a help collection");
        bad.close();
        QFile doc(f.path(HelpWindow::DocumentFile));
        QVERIFY(doc.open(QIODevice::WriteOnly));
        doc.close();
    }
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    s.run("mnu_Tarvik_Help");
    QCOMPARE(s.main.helpWindow(), nullptr);
    QCOMPARE(f.messages.records.size(), 1);
    QCOMPARE(f.messages.records[0].title, QStringLiteral("Tarvik Help"));
    // The message shows the path with the separators of the platform, so the expected text needs
    // the same conversion.
    const QString text = expected.arg(QDir::toNativeSeparators(f.path(HelpWindow::CollectionFile)));
    QVERIFY2(broken ? f.messages.records[0].text.startsWith(text) : f.messages.records[0].text == text,
             qPrintable(f.messages.records[0].text));

    // The help that came with the program serves where the folder has none.
    if (!broken) {
        // The same main window tries again, which shows that the earlier failure does not keep the
        // help from opening once a folder has it.
        HelpWindow::setFallbackFolders({QStringLiteral(TARVIK_HELP_DIR)});
        s.run("mnu_Tarvik_Help");
        QVERIFY(s.main.helpWindow());
        QCOMPARE(s.main.helpWindow()->currentUrl(), HelpWindow::urlOf(QStringLiteral("index.html")));
    }
}

void HelpTest::linksGoToTheSystem_data()
{
    QTest::addColumn<bool>("set");
    QTest::newRow("addresses set by the build") << true;
    QTest::newRow("no addresses") << false;
}

// The three links go to the system's handlers; a failure is reported as number and text. An
// address the build did not set leaves its entry out, and with none the separator goes too.
void HelpTest::linksGoToTheSystem()
{
    QFETCH(bool, set);
    // addresses() gives access to state shared by all main windows, so the old value is kept here
    // and restored on the last line for the tests that follow.
    const frm_Main::Addresses before = frm_Main::addresses();
    // Assigned before the main window is built and loaded, because the visibility of the entries
    // is checked right after the load.
    frm_Main::addresses() = set ? frm_Main::Addresses{QStringLiteral("mailto:help@tarvik.test?subject=Tarvik"),
                                                      QStringLiteral("https://tarvik.test/slides"),
                                                      QStringLiteral("https://tarvik.test/")}
                                : frm_Main::Addresses{};
    Launcher launcher;
    // Without these handlers the commands below would start the real mail program and browser of
    // the machine.
    for (const char *scheme : {"mailto", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &launcher, "open");
    Fixture f;
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    for (const char *entry : {"mnu_support", "mnu_Powerpoint", "mnu_General_Information", "Line2"})
        QCOMPARE(s.main.findChild<QAction *>(QString::fromLatin1(entry))->isVisible(), set);
    if (set) {
        s.run("mnu_support");
        s.run("mnu_Powerpoint");
        s.run("mnu_General_Information");
        QCOMPARE(launcher.opened, (QList<QUrl>{QUrl(QStringLiteral("mailto:help@tarvik.test?subject=Tarvik")),
                                               QUrl(QStringLiteral("https://tarvik.test/slides")),
                                               QUrl(QStringLiteral("https://tarvik.test/"))}));
    }
    // These two entries do not depend on the addresses and stay visible in both rows.
    for (const char *entry : {"mnu_Tarvik_Help", "mnu_about"})
        QVERIFY(s.main.findChild<QAction *>(QString::fromLatin1(entry))->isVisible());
    QCOMPARE(f.messages.records.size(), 0);
    // launcher is local to this function, so the handlers that point to it are taken out before it
    // is destroyed.
    for (const char *scheme : {"mailto", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    frm_Main::addresses() = before;
}

QTEST_MAIN(HelpTest)
#include "tst_help.moc"
