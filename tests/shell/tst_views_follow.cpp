/*
 * Drives the main window with child windows open and checks that what it shows keeps up with the
 * data and the chosen unit. A view that can refresh must end with the same grid texts as one
 * opened afresh; a view that cannot, or whose unit is gone, must close and leave a note in the
 * status bar. Each test builds a Fixture, then a Shell on it, and calls Form_Load before it
 * chooses a unit or opens a window. Reactions to a change are awaited with the QTRY macros, which
 * keep events running until the condition holds.
 */
#include "ShellFixture.h"
#include "masterdata/Frm_CPI.h"
#include "masterdata/frm_Business_Units.h"
#include "support/Fixture.h"
#include "support/WindowTest.h"
#include "views/frm_Cash_Flow.h"
#include "widgets/FlexGrid.h"

#include <QDir>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// The report as a run from scratch shows it: the open one closed, the results marked stale.
QStringList freshReport(Fixture &f, Shell &s)
{
    // The order counts. The old report goes first, and its deferred deletion is carried out by
    // hand because no event loop runs here to do it. If no report opens, the empty list fails the
    // comparison with a filled grid.
    s.main.closeActiveChild();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f.g.Recalc_Needed = true;
    frm_Cash_Flow *report = openReport(s);
    return report ? gridTexts(report->Grid1) : QStringList();
}

QString statusNote(Shell &s)
{
    return s.main.statusBar()->currentMessage();
}

} // namespace

class ViewsFollowTest : public QObject
{
    Q_OBJECT

private slots:
    // Number and date texts are compared as strings, so they must not vary with the machine's
    // locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cpiSaveRefreshesOpenReport();
    void anotherUnitRefreshesOpenReport();
    void viewWithoutRefreshCloses();
    void deletedUnitClosesView();
    void titleAndStatusFollowTheUnit();
    void exitKeepsUnsavedChanges_data();
    void exitKeepsUnsavedChanges();
};

void ViewsFollowTest::cpiSaveRefreshesOpenReport()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    // The window is kept small so that the grid is wider than its view; without a scroll range the
    // check of the kept position would prove nothing.
    s.main.resize(900, 700);
    s.main.show();
    choose(f, QStringLiteral("Nordic Paper Mills"));
    frm_Cash_Flow *report = openReport(s);
    QVERIFY(report);
    QPointer<frm_Cash_Flow> alive(report);
    const QStringList before = gridTexts(report->Grid1);
    QScrollBar *bar = report->Grid1->horizontalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // Halfway along, a refresh that jumped back to the left edge or to the end can be told from
    // one that kept its place.
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();

    s.run("mnu_CPI");
    auto *cpi = s.main.findChild<Frm_CPI *>();
    QVERIFY(cpi);
    auto *currency = control<QComboBox>(*cpi, "Cmb_Currency");
    const int sek = currency->findText(QStringLiteral("(SEK)"), Qt::MatchEndsWith);
    QVERIFY(sek >= 0);
    currency->setCurrentIndex(sek);
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the signal is
    // sent by hand.
    emit currency->activated(sek);
    type(*cpi, "Txt_StartYear", QStringLiteral("2025"));
    type(*cpi, "Txt_CPI", QStringLiteral("120"));
    click(*cpi, "Cmd_Update");
    QCOMPARE(f.messages.texts(), QStringList());

    // The same window, refreshed in place where it was scrolled to.
    QTRY_VERIFY(gridTexts(report->Grid1) != before);
    QVERIFY(alive);
    QCOMPARE(f.g.Recalc_Needed, false);
    QCOMPARE(report->Grid1->horizontalScrollBar()->value(), scrolled);
    // Taken before freshReport closes this report, as the grid goes with it. The CPI window is
    // closed first too, because freshReport closes whichever child is active.
    const QStringList refreshed = gridTexts(report->Grid1);
    cpi->close();
    QCOMPARE(freshReport(f, s), refreshed);
}

void ViewsFollowTest::anotherUnitRefreshesOpenReport()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    choose(f, QStringLiteral("Atlantic Foods"));
    frm_Cash_Flow *report = openReport(s);
    QVERIFY(report);
    choose(f, QStringLiteral("Rhein Components"));
    QTRY_COMPARE(report->lbl_BU->text(), QStringLiteral("Rhein Components"));
    const QStringList refreshed = gridTexts(report->Grid1);
    QCOMPARE(freshReport(f, s), refreshed);
}

void ViewsFollowTest::viewWithoutRefreshCloses()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    choose(f, QStringLiteral("Atlantic Foods"));
    // A plain QWidget has no way to refresh itself, so a data change must close it. The QPointer
    // turns null once the widget is deleted, which a merely hidden window would not cause.
    auto *output = new QWidget;
    output->setWindowTitle(QStringLiteral("Value Boxes"));
    QPointer<QWidget> alive(output);
    s.main.showChild(output);
    f.g.dataEvents.raise();
    QTRY_VERIFY(!alive);
    QCOMPARE(statusNote(s), QStringLiteral("Value Boxes was closed: it belongs to a benchmark run, and its data changed."));
    QCOMPARE(f.messages.texts(), QStringList());
}

void ViewsFollowTest::deletedUnitClosesView()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    choose(f, QStringLiteral("Atlantic Foods"));
    QPointer<frm_Cash_Flow> report(openReport(s));
    QVERIFY(report);
    frm_Business_Units units(f.ctx);
    // Makes sure the form stands on the unit the report shows; otherwise the deletion below would
    // hit another unit and the report could rightly stay open.
    QCOMPARE(control<QComboBox>(units, "Cmb_Business_Units")->currentText(), QStringLiteral("Atlantic Foods"));
    f.messages.script = {Messages::Answer::Yes};
    click(units, "Cmd_Delete");
    QTRY_VERIFY(!report);
    QCOMPARE(statusNote(s), QStringLiteral("Cash Flow Report was closed: no business unit is chosen."));
    QCOMPARE(s.main.windowTitle(), QStringLiteral("Tarvik - ") + QDir::toNativeSeparators(QDir::currentPath()));
}

void ViewsFollowTest::titleAndStatusFollowTheUnit()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    QCOMPARE(s.main.windowTitle(), QStringLiteral("Tarvik - ") + folder);
    choose(f, QStringLiteral("Nordic Paper Mills"));
    QCOMPARE(s.main.windowTitle(), QStringLiteral("Tarvik - Nordic Paper Mills (SEK) - ") + folder);
    QCOMPARE(control<QLabel>(s.main, "status_Unit")->text(), QStringLiteral("Unit: Nordic Paper Mills  Currency: SEK"));
    QCOMPARE(control<QLabel>(s.main, "status_Period")->text(), QStringLiteral("Period: not chosen"));
    QCOMPARE(control<QLabel>(s.main, "status_Format")->text(), QStringLiteral("Format: 0 decimals"));
    // These values are set directly, so the labels are brought up to date by the explicit call
    // below. The start year is a double, yet must read 2014 without decimals; the suffix T and the
    // unit's SEK join to TSEK.
    f.g.Period_From = Variant(2014.0);
    f.g.Period_To = 2020;
    f.g.Decimals = 1;
    f.g.Quantity_Suffix = Variant(QStringLiteral("T"));
    s.main.refreshTitleAndStatus();
    QCOMPARE(control<QLabel>(s.main, "status_Period")->text(), QStringLiteral("Period: 2014-2020"));
    QCOMPARE(control<QLabel>(s.main, "status_Format")->text(), QStringLiteral("Format: 1 decimal, in TSEK"));
}

void ViewsFollowTest::exitKeepsUnsavedChanges_data()
{
    // Nordic Paper Mills starts with a debt of 35 and the test types 40. Cancel keeps the window
    // and 35, Discard closes with 35, and Save closes with 40.
    QTest::addColumn<Messages::Answer>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("debt");
    // clang-format off
    QTest::newRow("cancel")  << Messages::Answer::Cancel  << false << "35";
    QTest::newRow("discard") << Messages::Answer::Discard << true  << "35";
    QTest::newRow("save")    << Messages::Answer::Save    << true  << "40";
    // clang-format on
}

void ViewsFollowTest::exitKeepsUnsavedChanges()
{
    QFETCH(Messages::Answer, answer);
    QFETCH(bool, closed);
    QFETCH(QString, debt);
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    s.main.show();
    choose(f, QStringLiteral("Nordic Paper Mills"));
    s.run("mnu_Edit_Business_Units");
    auto *units = s.main.findChild<frm_Business_Units *>();
    QVERIFY(units);
    type(*units, "Text1", QStringLiteral("40"));
    f.messages.script = {answer};
    // QWidget::close returns false when the window refuses to close, so Cancel is seen here as
    // well as in isVisible below.
    QCOMPARE(s.main.close(), closed);
    QCOMPARE(f.messages.records.size(), 1);
    QCOMPARE(f.messages.records.first().buttons, Messages::Buttons::SaveDiscardCancel);
    // The value is read from the database, not from the form, so it shows what was really stored.
    QCOMPARE(f.rows(QStringLiteral("SELECT Debt FROM Business_Units WHERE Name = ?"), {QStringLiteral("Nordic Paper Mills")}), QStringList{debt});
    QCOMPARE(s.main.isVisible(), !closed);
}

QTEST_MAIN(ViewsFollowTest)
#include "tst_views_follow.moc"
