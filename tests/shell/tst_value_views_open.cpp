/*
 * Drives the value views, the cash flow report and the format dialog through the main window on
 * demo data, and checks what happens to an open view when the format or the data changes. Each
 * test builds its own Demo, runs menu commands through its Shell and reads the globals, the
 * database and the recorded messages from its Fixture. Expected figures are often read from the
 * result tables after a run and put through formatNumber, so the tests check that screen and
 * tables agree. Views are closed and reopened in some cases and refreshed in place in others,
 * which is why tests compare pointers as well as texts.
 */
#include "ShellFixture.h"
#include "core/NumberPattern.h"
#include "masterdata/frm_Investment_Data.h"
#include "shell/Frm_Format_Options.h"
#include "shell/Frm_Select_Period.h"
#include "support/Screenshot.h"
#include "views/FRM_Value_Creation.h"
#include "views/Frm_Value_Simulation.h"
#include "reports/Print_Reports.h"
#include "store/ScenarioRows.h"
#include "views/UncertaintyChart.h"
#include "views/frm_Cash_Flow.h"
#include "views/frm_Value_Drivers.h"
#include "widgets/FlexGrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QFrame>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>

using namespace tarvik;
using test::choose;
using test::Fixture;
using test::Shell;

namespace {

// The demo folder with the main window shown and a unit chosen.
struct Demo
{
    // Can't use QVERIFY, as a constructor has no test to return from; the outcome is kept in ok
    // for the test to check.
    explicit Demo(const QString &unit = QStringLiteral("Nordic Paper Mills"))
        : s(f)
    {
        ok = s.main.Form_Load();
        s.main.resize(1400, 900);
        s.main.show();
        // The && keeps a failed Form_Load from waiting for a window that may never show.
        ok = ok && QTest::qWaitForWindowExposed(&s.main);
        choose(f, unit);
        f.g.Period_From = 2022;
        f.g.Period_To = 2026;
    }
    // Returns null unless exactly one child window is open and it holds a T. A check on the result
    // therefore also proves that the previous view was closed.
    template <typename T> T *view() const
    {
        const auto children = s.children();
        return children.size() == 1 ? qobject_cast<T *>(children.first()->widget()) : nullptr;
    }
    // The command returns while the dialog is still open, since the dialog is not modal, so it can
    // be looked up right afterwards.
    Frm_Format_Options *formatDialog()
    {
        s.run("mnu_Format_Options");
        return s.main.findChild<Frm_Format_Options *>();
    }
    // Opens the dialog, sets quantity and decimals as typed, presses OK.
    void format(const QString &quantity, const QString &decimals)
    {
        // A failed check here leaves this helper alone and not the calling test, which goes on to
        // its own checks.
        Frm_Format_Options *d = formatDialog();
        QVERIFY(d);
        // Set as free text, not picked from the list, so that values the list does not offer can
        // be tried too.
        d->Cmb_Quantity->setEditText(quantity);
        d->Cmb_Decimals->setEditText(decimals);
        QTest::mouseClick(d->Cmd_OK, Qt::LeftButton);
    }
    // Must stay declared above s: members are built in this order, and s takes a reference to f.
    // They are destroyed in reverse, so the window goes before the data it uses.
    Fixture f{Fixture::Data::Demo, 2026};
    Shell s;
    bool ok = false;
};

} // namespace

class ValueViewsOpenTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void openedThroughTheMenus();
    void dialogLoad();
    void thousandReopensTheReport();
    void decimals_data();
    void decimals();
    void refusedDecimals_data();
    void refusedDecimals();
    void cancelStillRecalculates();
    void simulationRecomputedInPlace();
    void simulationOpensEmpty();
    void uncertaintyOutputs();
    void scenarios();
    void uncertaintyPrinted();
    void failedRunOpensNothing();
    void unsavedDataWindowStays();
    void benchmarkingClosesOnOk();
    void viewsFollowTheirData();
};

void ValueViewsOpenTest::initTestCase()
{
    // The tests compare formatted numbers and read some back from boxes, so separators must not
    // depend on the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Each command runs the engine, fills Business_Ratio where the view needs it and shows the
// view maximized, as the only child.
void ValueViewsOpenTest::openedThroughTheMenus()
{
    Demo d;
    QVERIFY(d.ok);
    d.s.run("mnu_CVA_Value_Drivers");
    auto *drivers = d.view<frm_Value_Drivers>();
    QVERIFY(drivers);
    QVERIFY(d.s.children().first()->isMaximized());
    QVERIFY(!(d.s.children().first()->windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(drivers->lbl_Header->text(), QStringLiteral("CVA Value Drivers for the period 2022 - 2026"));
    // The index is expected with two decimals whatever the chosen format is; other figures follow
    // the Decimals setting.
    QCOMPARE(drivers->Txt_CVAI->text(),
             formatNumber(d.f.scalar(QStringLiteral("SELECT CVAI FROM Business_Ratio")).toDouble(), "0.00"));
    QVERIFY(!drivers->Txt_Sales->text().isEmpty());
    QVERIFY(d.f.messages.records.isEmpty());
    test::screenshot(&d.s.main, QStringLiteral("value_drivers_demo"));

    d.s.run("mnu_Value_Creation");
    auto *creation = d.view<FRM_Value_Creation>();
    QVERIFY(creation);
    // Two views have filled the table by now and it still holds one row, so a run replaces the
    // row. The queries on Business_Ratio that have no WHERE rely on this.
    QCOMPARE(d.f.scalar(QStringLiteral("SELECT count(*) FROM Business_Ratio")).toInt(), 1);
    QVERIFY(!creation->Txt_CVA_S->text().isEmpty());
    test::screenshot(&d.s.main, QStringLiteral("value_creation_demo"));

    d.s.run("mnu_Value_Simulation");
    auto *simulation = d.view<Frm_Value_Simulation>();
    QVERIFY(simulation);
    QCOMPARE(simulation->lbl_Business_Unit->text(), QStringLiteral("Nordic Paper Mills"));
    QVERIFY(d.f.messages.records.isEmpty());
}

// The globals are set before the dialog opens, to show that it starts from the current format:
// 1000000 comes up as Million.
void ValueViewsOpenTest::dialogLoad()
{
    Demo d;
    d.f.g.Quantity_Divisor = 1000000;
    d.f.g.Decimals = 2;
    // Cleared first, so that the true found below can come from nothing but opening the dialog.
    d.f.g.Recalc_Needed = false;
    Frm_Format_Options *dialog = d.formatDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Format Options"));
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->Cmb_Quantity->currentText(), QStringLiteral("Million"));
    QCOMPARE(dialog->Cmb_Decimals->currentText(), QStringLiteral("2"));
    QCOMPARE(dialog->Cmb_Quantity->count(), 4);
    QCOMPARE(dialog->Cmb_Decimals->count(), 3);
    QCOMPARE(d.f.g.Recalc_Needed, true);
    test::screenshot(dialog, QStringLiteral("format_options"));
}

// The report is closed and opened again, computed in thousands.
void ValueViewsOpenTest::thousandReopensTheReport()
{
    Demo d;
    d.s.run("mnu_Cash_Flow");
    auto *before = d.view<frm_Cash_Flow>();
    QVERIFY(before);
    // Read before the format changes, because the new run rewrites the result table in thousands.
    const double sales = d.f.scalar(QStringLiteral("SELECT Sales FROM Cash_Flow_Results WHERE Year = 2025")).toDouble();
    d.format(QStringLiteral("Thousand"), QStringLiteral("0"));
    QVERIFY(d.f.messages.records.isEmpty());
    // Fetched again after the reopening; the old pointer is not to be used from here on.
    auto *after = d.view<frm_Cash_Flow>();
    QVERIFY(after);
    QCOMPARE(after->lbl_Currency->text(), QStringLiteral("Currency: KSEK"));
    QCOMPARE(d.s.main.findChild<QLabel *>(QStringLiteral("status_Format"))->text(),
             QStringLiteral("Format: 0 decimals, in KSEK"));
    QCOMPARE(d.f.g.Quantity_Divisor, 1000);
    QCOMPARE(d.f.g.Quantity_Suffix.toString(), QStringLiteral("K"));
    // The stored results are themselves divided by the quantity, not just their display: sales of
    // 5000 would now be stored as 5.
    QCOMPARE(d.f.scalar(QStringLiteral("SELECT Sales FROM Cash_Flow_Results WHERE Year = 2025")).toDouble(),
             sales / 1000);
    // The years start in column 1, beside the row labels. If Start_Year were 2022, 2025 would be
    // in column 4.
    const int column = 2025 - d.f.g.Start_Year + 1;
    QCOMPARE(after->Grid1->textMatrix(3, column), formatNumber(sales / 1000, QStringLiteral("#,#0")));
    // After OK the dialog is hidden but still exists, so it can be found and asked.
    QVERIFY(!d.s.main.findChild<Frm_Format_Options *>()->isVisible());
}

// Each row gives the text typed, the decimals it should set and the pattern that follows. Up to 3,
// the pattern has as many zeros after the point as there are decimals; from 4 on it is empty,
// which means the general form.
void ValueViewsOpenTest::decimals_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("pattern");
    // clang-format off
    QTest::newRow("3, typed")        << "3"   << 3 << "#,#0.000";
    QTest::newRow("2.6 rounds to 3") << "2.6" << 3 << "#,#0.000";
    QTest::newRow("7: general form") << "7"   << 7 << "";
    QTest::newRow("4: general form") << "4"   << 4 << "";
    QTest::newRow("empty: 0")        << ""    << 0 << "#,#0";
    QTest::newRow("1 with blanks")   << " 1 " << 1 << "#,#0.0";
    // clang-format on
}

// The decimals reach the reopened view: its average real sales follow them.
void ValueViewsOpenTest::decimals()
{
    // The view is opened before the format is set, so what is checked at the end is the view shown
    // after OK.
    QFETCH(QString, typed);
    QFETCH(int, decimals);
    QFETCH(QString, pattern);
    Demo d;
    d.s.run("mnu_CVA_Value_Drivers");
    d.format(QStringLiteral("Single"), typed);
    // Converted to int because QCOMPARE needs the same type on both sides.
    QCOMPARE(int(d.f.g.Decimals), decimals);
    QCOMPARE(Number_Format(d.f.g), pattern);
    auto *drivers = d.view<frm_Value_Drivers>();
    QVERIFY(drivers);
    QCOMPARE(drivers->Txt_Sales->text(),
             formatNumber(d.f.scalar(QStringLiteral("SELECT Sales FROM Business_Ratio")).toDouble(), pattern));
}

// Two texts that are not numbers as a whole, and two that are numbers but too large: 40000 is
// above 32767, the top of a signed 16-bit integer.
void ValueViewsOpenTest::refusedDecimals_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("letters") << "two";
    QTest::newRow("number and text") << "2 places";
    QTest::newRow("beyond 16 bits") << "40000";
    QTest::newRow("far beyond") << "1e12";
}

// Refused with a message; the format, the view and the dialog stay as they were.
void ValueViewsOpenTest::refusedDecimals()
{
    QFETCH(QString, typed);
    Demo d;
    d.s.run("mnu_Cash_Flow");
    auto *report = d.view<frm_Cash_Flow>();
    d.f.messages.clear();
    // The quantity is valid and only the decimals are wrong, so the checks below also show that
    // the quantity is not applied alone.
    d.format(QStringLiteral("Thousand"), typed);
    QCOMPARE(d.f.messages.texts(),
             QStringList{QStringLiteral("The number of decimals must be a whole number (0 to 3, or 4 and above for "
                                        "numbers in their general form).")});
    QCOMPARE(d.f.messages.records.first().title, QStringLiteral("Invalid data"));
    QCOMPARE(int(d.f.g.Decimals), 0);
    QCOMPARE(d.f.g.Quantity_Divisor, 1);
    // The same pointer as before: the report was not closed and reopened.
    QCOMPARE(d.view<frm_Cash_Flow>(), report);
    QVERIFY(d.s.main.findChild<Frm_Format_Options *>()->isVisible());
}

// Opening the dialog counts as a change: the next view recalculates although Cancel kept
// the format.
void ValueViewsOpenTest::cancelStillRecalculates()
{
    Demo d;
    d.s.run("mnu_Cash_Flow");
    // Running a view clears the flag, so the true seen after Cancel was set by the dialog.
    QCOMPARE(d.f.g.Recalc_Needed, false);
    Frm_Format_Options *dialog = d.formatDialog();
    dialog->Cmb_Quantity->setEditText(QStringLiteral("Billion"));
    QTest::mouseClick(dialog->Cmd_Cancel, Qt::LeftButton);
    QCOMPARE(d.f.g.Quantity_Divisor, 1);
    QCOMPARE(d.f.g.Recalc_Needed, true);
    // Written straight to the database with no event raised. The 7 can reach the results only if
    // the next command recalculates on account of the flag left by the dialog.
    d.f.exec(QStringLiteral("UPDATE Cash_Flow_Data SET Sales = 7 WHERE BU_id = ? AND Year = 2025"),
             {d.f.g.Current_BU_ID});
    d.s.run("mnu_Cash_Flow");
    QCOMPARE(d.f.scalar(QStringLiteral("SELECT Sales FROM Cash_Flow_Results WHERE Year = 2025")).toDouble(), 7.0);
}

// The open simulation stays, its total recomputed in the new quantity, its label with the
// new suffix; the value per share is the same in any quantity.
// Opening the window, again and again, and the menu bar taking the focus write nothing into
// a box; leaving a box the user was in still writes 0 into it.
void ValueViewsOpenTest::simulationOpensEmpty()
{
    Demo d;
    QVERIFY(d.ok);
    d.s.main.activateWindow();
    // Keyboard focus goes to a box only in an active window; the checks on focusWidget below
    // depend on it.
    QVERIFY(QTest::qWaitForWindowActive(&d.s.main));
    for (int open = 0; open < 3; ++open) {
        d.s.run("mnu_Value_Simulation");
        auto *sim = d.view<Frm_Value_Simulation>();
        QVERIFY(sim);
        // Gives queued events and short timers time to run, so that a late change of focus would
        // show up in the boxes.
        QTest::qWait(50);
        // The simulation's own boxes (the tabs beside them start with their steps).
        for (QLineEdit *box : sim->findChild<QFrame *>(QStringLiteral("Frame1"))->findChildren<QLineEdit *>())
            QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName() + QStringLiteral(": ") + box->text()));
        // Focus to the menu bar and back, without typing.
        QLineEdit *focused = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        // Focus may be on something other than a line edit after opening; Txt_OSM then receives
        // the events instead.
        QLineEdit *box = focused ? focused : sim->Txt_OSM;
        // The events are sent by hand, with the reasons Qt gives for menus, so the test needs no
        // real menu and behaves alike on different platforms.
        QFocusEvent toMenu(QEvent::FocusOut, Qt::MenuBarFocusReason);
        QCoreApplication::sendEvent(box, &toMenu);
        QFocusEvent back(QEvent::FocusIn, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(box, &back);
        QVERIFY(box->text().isEmpty());
        // Boxes the user went into, by a click and by Tab, and left by Tab: 0.
        QTest::mouseClick(sim->Txt_WCM, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), sim->Txt_WCM);
        // One key does two things here: it leaves Txt_WCM, which gets its 0, and it enters
        // Txt_NSI, the next in the tab order.
        QTest::keyClick(sim->Txt_WCM, Qt::Key_Tab);
        QCOMPARE(sim->Txt_WCM->text(), QStringLiteral("0"));
        QCOMPARE(QApplication::focusWidget(), sim->Txt_NSI);
        // The same trip to the menu bar, now from a box the user has entered. The box still stays
        // empty, as the focus reason counts and not just the loss of focus.
        QFocusEvent toMenuAgain(QEvent::FocusOut, Qt::MenuBarFocusReason);
        QCoreApplication::sendEvent(sim->Txt_NSI, &toMenuAgain);
        QVERIFY(sim->Txt_NSI->text().isEmpty());
        QTest::keyClick(sim->Txt_NSI, Qt::Key_Tab);
        QCOMPARE(sim->Txt_NSI->text(), QStringLiteral("0"));
        // Neither box was left by the user: a 0 here would mean that opening the window or passing
        // focus had written it.
        QVERIFY(sim->Txt_OSM->text().isEmpty());
        QVERIFY(sim->Txt_OCFD->text().isEmpty());
        d.s.children().first()->close();
        // Lets the close finish before the next round, as view() returns null when two children
        // are open.
        QTest::qWait(20);
    }
}

// Calculate fills the sensitivity table and the tornado from the same valuation; Run draws
// off the user-interface thread and shows the histogram.
void ValueViewsOpenTest::uncertaintyOutputs()
{
    Demo d;
    QVERIFY(d.ok);
    d.format(QStringLiteral("Thousand"), QStringLiteral("0"));
    d.s.run("mnu_Value_Simulation");
    auto *sim = d.view<Frm_Value_Simulation>();
    QVERIFY(sim);
    // setText moves no focus, so marginLeft is called by hand for what leaving the box would do.
    for (auto [box, text] :
         {std::pair{sim->Txt_OSM, "0.2"}, {sim->Txt_WCM, "-0.02"}, {sim->Txt_NSI, "-0.03"}, {sim->Txt_OCFD, "0.1"}}) {
        box->setText(QString::fromLatin1(text));
        sim->marginLeft(box);
    }
    sim->Txt_WACC->setText(QStringLiteral("8"));
    sim->Cmd_Calculate_Click();
    QVERIFY2(d.f.messages.records.isEmpty(), qPrintable(d.f.messages.texts().join('|')));
    QTableWidget *grid = sim->Grid_Sensitivity;
    // Column 0 holds the WACC of each row and the other five hold OSM values. Steps of 0.01 from
    // 0.18 put the typed 0.2 in column 3, and steps of one point from 5 % put the typed 8 in row
    // 3. That makes item(3, 3) the typed point.
    QCOMPARE(grid->rowCount(), 7);
    QCOMPARE(grid->columnCount(), 6);
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("WACC \\ OSM"));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("0.18"));
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("5 %"));
    // The typed point is marked and shows the value Calculate shows.
    QCOMPARE(grid->item(3, 3)->text(), sim->Txt_VOB->text());
    QVERIFY(grid->item(3, 3)->font().bold());
    sim->Cmb_Sens_Figure->setCurrentIndex(1);
    // Qt sends activated for a choice by the user, not for setCurrentIndex, so the signal is
    // emitted by hand.
    emit sim->Cmb_Sens_Figure->activated(1);
    QCOMPARE(grid->item(3, 3)->text(), sim->Txt_VPS->text());
    sim->Cmb_Sens_Figure->setCurrentIndex(0);
    emit sim->Cmb_Sens_Figure->activated(0);
    sim->Tab_Uncertainty->setCurrentIndex(0);
    // What gets printed depends on the tab on top, so the tab is set before each of these checks.
    QCOMPARE(sim->printedGrid(), grid);
    test::screenshot(&d.s.main, QStringLiteral("value_simulation_sensitivity"));

    QCOMPARE(sim->Chart_Tornado->tornadoBars().size(), 5);
    sim->Tab_Uncertainty->setCurrentIndex(1);
    QCOMPARE(sim->printedChart(), sim->Chart_Tornado);
    test::screenshot(&d.s.main, QStringLiteral("value_simulation_tornado"));

    sim->Tab_Uncertainty->setCurrentIndex(2);
    QVERIFY(!sim->printedChart()); // nothing drawn yet
    sim->Txt_SD[0]->setText(QStringLiteral("1.5")); // the WACC
    sim->Txt_SD[1]->setText(QStringLiteral("0.02"));
    sim->Txt_SD[4]->setText(QStringLiteral("0.01"));
    sim->Txt_Seed->setText(QStringLiteral("42"));
    // Serves two runs: each wait() counts just the signals that arrive during that wait, so the
    // first run's signal can't satisfy the second.
    QSignalSpy finished(sim, &Frm_Value_Simulation::monteCarloFinished);
    sim->Cmd_Monte_Carlo_Click();
    QVERIFY(finished.wait(10000));
    QVERIFY(!sim->monteCarloRunning());
    // No number of draws was typed, so 10000 is what the window starts with, and none of the draws
    // was left out.
    QCOMPARE(sim->Chart_Histogram->histogram().used, 10000);
    QCOMPARE(sim->Chart_Histogram->histogram().seed, 42u);
    QVERIFY(sim->lbl_MC_Figures->text().contains(QStringLiteral("P50")));
    QCOMPARE(sim->printedChart(), sim->Chart_Histogram);
    test::screenshot(&d.s.main, QStringLiteral("value_simulation_monte_carlo"));

    // A long run shows its progress and stops on Cancel, with no figures.
    sim->Txt_Draws->setText(QStringLiteral("10000000"));
    sim->Cmd_Monte_Carlo_Click();
    // The pointer is tested first because there may be no progress dialog yet while the condition
    // is being retried.
    QTRY_VERIFY_WITH_TIMEOUT(sim->monteCarloProgress() && sim->monteCarloProgress()->isVisible(), 5000);
    QVERIFY(!sim->Cmd_Monte_Carlo->isEnabled());
    sim->monteCarloProgress()->cancel();
    // A cancelled run sends the signal as well, so code that waits for it is not left hanging.
    QVERIFY(finished.wait(5000));
    QVERIFY(sim->lbl_MC_Figures->text().startsWith(QStringLiteral("Cancelled")));
    QVERIFY(sim->Cmd_Monte_Carlo->isEnabled());

    // A typed change empties every output and stops a run under way; the next run is whole.
    sim->Cmd_Monte_Carlo_Click();
    QVERIFY(sim->monteCarloRunning());
    // Sent as a real key press: setText would not count as typing, since it sends no textEdited.
    QTest::keyClick(sim->Txt_WACC, Qt::Key_5);
    // Checked without waiting: the run must be stopped by the time the key press has been handled,
    // or its figures could appear beside changed inputs.
    QVERIFY(!sim->monteCarloRunning());
    QCOMPARE(grid->rowCount(), 0);
    QVERIFY(sim->Chart_Tornado->isEmpty() && sim->Chart_Histogram->isEmpty());
    // The key added a 5 to the 8 in the box, so the WACC is put back before the next run.
    sim->Txt_WACC->setText(QStringLiteral("8"));
    sim->Txt_Draws->setText(QStringLiteral("5000"));
    sim->Cmd_Monte_Carlo_Click();
    // Asking for 5000 draws as well makes sure that the histogram belongs to this run and not to
    // the stopped one of ten million. Calculate was not pressed again, so Run works from the boxes
    // alone.
    QTRY_VERIFY_WITH_TIMEOUT(!sim->monteCarloRunning() && sim->Chart_Histogram->histogram().draws == 5000, 10000);
    QVERIFY(sim->Cmd_Monte_Carlo->isEnabled());
}

// Scenarios are saved per unit, reopened into the boxes, renamed, deleted, and compared side
// by side with the figures Calculate gives for them.
void ValueViewsOpenTest::scenarios()
{
    Demo d;
    QVERIFY(d.ok);
    d.s.run("mnu_Value_Simulation");
    auto *sim = d.view<Frm_Value_Simulation>();
    QVERIFY(sim);
    // Expects five texts in the order OSM, WCM, NSI, OCFD, WACC. The WACC is set without
    // marginLeft, which is for the four margin boxes.
    const auto type = [&](const QStringList &inputs) {
        const QList<QLineEdit *> boxes{sim->Txt_OSM, sim->Txt_WCM, sim->Txt_NSI, sim->Txt_OCFD};
        for (int i = 0; i < 4; ++i) {
            boxes[i]->setText(inputs[i]);
            sim->marginLeft(boxes[i]);
        }
        sim->Txt_WACC->setText(inputs[4]);
    };
    QCOMPARE(sim->Cmb_Scenario->count(), 0);
    QVERIFY(!sim->Cmd_Compare_Scenarios->isEnabled());
    type({"0.2", "-0.02", "-0.03", "0.1", "8"});
    sim->Txt_SD[0]->setText(QStringLiteral("1.5"));
    sim->Txt_Scenario_Name->setText(QStringLiteral("Base"));
    sim->Cmd_Save_Scenario_Click();
    type({"0.25", "-0.02", "-0.03", "0.1", "11"});
    // Changed from 1.5 so that reopening Base has something to restore.
    sim->Txt_SD[0]->setText(QStringLiteral("0"));
    sim->Txt_Scenario_Name->setText(QStringLiteral("High rate"));
    sim->Cmd_Save_Scenario_Click();
    QVERIFY2(d.f.messages.records.isEmpty(), qPrintable(d.f.messages.texts().join('|')));
    QCOMPARE(sim->Cmb_Scenario->count(), 2);
    QCOMPARE(d.f.scalar(QStringLiteral("SELECT count(*) FROM Simulation_Scenarios")).toInt(), 2);

    // Opened again: the boxes as saved, the index follows, no stale result.
    sim->openScenario(sim->Cmb_Scenario->findText(QStringLiteral("Base")));
    QCOMPARE(sim->Txt_OSM->text(), QStringLiteral("0.2"));
    QCOMPARE(sim->Txt_WACC->text(), QStringLiteral("8"));
    QCOMPARE(sim->Txt_SD[0]->text(), QStringLiteral("1.5"));
    // The index follows from the four margins: (0.2 - 0.02 - 0.03) / 0.1 = 1.5.
    QCOMPARE(sim->Txt_CVAI->text(), QStringLiteral("1.50"));
    QVERIFY(sim->Txt_VOB->text().isEmpty());
    sim->Cmd_Calculate_Click();
    // Kept to be compared with the column for the same inputs in the comparison window.
    const QString baseValue = sim->Txt_VOB->text();

    // Saving under a name taken asks first; No keeps the saved one.
    sim->Txt_WACC->setText(QStringLiteral("9"));
    sim->Txt_Scenario_Name->setText(QStringLiteral("High rate"));
    d.f.messages.script = {Messages::Answer::No};
    sim->Cmd_Save_Scenario_Click();
    QCOMPARE(d.f.messages.texts(), QStringList{"Replace the saved scenario 'High rate'?"});
    // Still the 11 saved earlier and not the 9 now in the box.
    QCOMPARE(d.f.scalar(QStringLiteral("SELECT WACC FROM Simulation_Scenarios WHERE Name = 'High rate'")).toDouble(), 11.0);
    d.f.messages.clear();

    // Renamed onto a taken name: refused, nothing changes.
    sim->Cmb_Scenario->setCurrentIndex(sim->Cmb_Scenario->findText(QStringLiteral("Base")));
    sim->Txt_Scenario_Name->setText(QStringLiteral("High rate"));
    sim->Cmd_Rename_Scenario_Click();
    QCOMPARE(d.f.messages.texts(), QStringList{"5 There is a scenario 'High rate' already; choose another name"});
    d.f.messages.clear();
    // The refused rename left Base selected, so a free name is enough for the second try.
    sim->Txt_Scenario_Name->setText(QStringLiteral("Base case"));
    sim->Cmd_Rename_Scenario_Click();
    QCOMPARE(sim->Cmb_Scenario->currentText(), QStringLiteral("Base case"));

    sim->Cmd_Compare_Scenarios_Click();
    QVERIFY(sim->compareView() && sim->compareView()->isVisible());
    auto *grid = sim->compareView()->findChild<QTableWidget *>(QStringLiteral("Grid_Scenarios"));
    QVERIFY(grid);
    // One column of labels and one for each of the two scenarios. Row 4 is the WACC, row 5 the
    // index and row 6 the value of the business.
    QCOMPARE(grid->columnCount(), 3);
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Base case"));
    QCOMPARE(grid->item(4, 1)->text(), QStringLiteral("8"));
    QCOMPARE(grid->item(5, 1)->text(), QStringLiteral("1.50"));
    QCOMPARE(grid->item(6, 1)->text(), baseValue);
    // High rate has a higher OSM: (0.25 - 0.02 - 0.03) / 0.1 = 2.
    QCOMPARE(grid->item(5, 2)->text(), QStringLiteral("2.00"));
    test::screenshot(sim->compareView(), QStringLiteral("value_simulation_scenarios"));
    sim->compareView()->close();

    // Deleted after Yes; the other unit never saw either.
    d.f.messages.script = {Messages::Answer::Yes};
    // Base case is still selected in the list after the rename, so it is the one that goes and
    // High rate remains.
    sim->Cmd_Delete_Scenario_Click();
    QCOMPARE(sim->Cmb_Scenario->count(), 1);
    QCOMPARE(sim->Cmb_Scenario->itemText(0), QStringLiteral("High rate"));
    QList<ScenarioRow> other;
    // Asks under a different unit ID, to show that scenarios are kept by unit. The call tests
    // false on success, so an empty list here is not the result of a failed read.
    QVERIFY(!ScenarioRows::ofUnit(d.f.db.Main_Database, int(d.f.g.Current_BU_ID) + 1, other));
    QVERIFY(other.isEmpty());
}

namespace {

// What a command-line tool of poppler says of a PDF.
QString poppler(const QString &tool, const QString &pdf)
{
    // pdftotext needs the final "-" to write to standard output instead of a file, and -layout
    // keeps table columns side by side. The other tool used, pdfinfo, takes the file alone. A tool
    // that can't start or runs out of time gives an empty string, which makes the caller's check
    // fail.
    QProcess p;
    p.start(tool, tool == QLatin1String("pdftotext") ? QStringList{QStringLiteral("-layout"), pdf, QStringLiteral("-")}
                                                       : QStringList{pdf});
    return p.waitForFinished(30000) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

} // namespace

// File > Print prints the tab on top: the sensitivity table as a data grid, the tornado and
// the histogram on one landscape page as the charts.
void ValueViewsOpenTest::uncertaintyPrinted()
{
    Demo d;
    QVERIFY(d.ok);
    d.s.run("mnu_Value_Simulation");
    auto *sim = d.view<Frm_Value_Simulation>();
    QVERIFY(sim);
    for (auto [box, text] :
         {std::pair{sim->Txt_OSM, "0.2"}, {sim->Txt_WCM, "-0.02"}, {sim->Txt_NSI, "-0.03"}, {sim->Txt_OCFD, "0.1"}}) {
        box->setText(QString::fromLatin1(text));
        sim->marginLeft(box);
    }
    sim->Txt_WACC->setText(QStringLiteral("8"));
    sim->Cmd_Calculate_Click();
    QTemporaryDir tmp;
    // Prints the given tab to a PDF without showing a printer dialog and returns the path. The tab
    // must be set before Print_Report, which picks its content by the tab on top.
    const auto print = [&](int tab, const QString &name) {
        sim->Tab_Uncertainty->setCurrentIndex(tab);
        const QString pdf = tmp.filePath(name);
        // Stands in for the printer dialog: it points the printer at the file, and returning true
        // lets the print go ahead.
        Print_Reports::setPrinterQuestion([pdf](QPrinter &p, QWidget *) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
        Print_Reports::Print_Report(d.f.ctx, sim);
        // The question is shared by whatever prints later in this program, so it is replaced by
        // one that declines; a later print can't overwrite the file.
        Print_Reports::setPrinterQuestion([](QPrinter &, QWidget *) { return false; });
        return pdf;
    };
    const QString grid = poppler(QStringLiteral("pdftotext"), print(0, QStringLiteral("grid.pdf")));
    QVERIFY2(grid.contains(QStringLiteral("WACC \\ OSM")), qPrintable(grid));
    QVERIFY(grid.contains(sim->Txt_VOB->text()));
    // A cell away from the typed point, to show that the table itself was printed and not just the
    // main result.
    QVERIFY(grid.contains(sim->Grid_Sensitivity->item(0, 1)->text()));
    const QString tornadoPdf = print(1, QStringLiteral("tornado.pdf"));
    QVERIFY(poppler(QStringLiteral("pdftotext"), tornadoPdf).contains(QStringLiteral("Value at the low setting")));
    // A4 across: wider than high.
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"));
    // pdfinfo gives width and then height in points; a landscape A4 page comes out near 842 x 595.
    const auto m = size.match(poppler(QStringLiteral("pdfinfo"), tornadoPdf));
    QVERIFY(m.hasMatch());
    QVERIFY(m.captured(1).toDouble() > m.captured(2).toDouble());
    QVERIFY(d.f.messages.records.isEmpty());
}

// The inputs and results are noted first and the format is changed afterwards, so the two states
// of one window can be compared.
void ValueViewsOpenTest::simulationRecomputedInPlace()
{
    Demo d;
    d.s.run("mnu_Value_Simulation");
    auto *sim = d.view<Frm_Value_Simulation>();
    QVERIFY(sim);
    for (auto [box, text] :
         {std::pair{sim->Txt_OSM, "0.2"}, {sim->Txt_WCM, "-0.02"}, {sim->Txt_NSI, "-0.03"}, {sim->Txt_OCFD, "0.1"}}) {
        box->setText(QString::fromLatin1(text));
        sim->marginLeft(box);
    }
    sim->Txt_WACC->setText(QStringLiteral("8"));
    sim->Cmd_Calculate_Click();
    QVERIFY(d.f.messages.records.isEmpty());
    // Read back from the box with the default locale, which understands the grouping commas. A
    // shown 1,234,567 becomes 1234.567 in thousands and is then expected as 1,234.6.
    const double total = QLocale().toDouble(sim->Txt_VOB->text());
    const QString perShare = sim->Txt_VPS->text();
    // A zero total would look the same in any quantity and prove nothing.
    QVERIFY(total != 0.0 && !perShare.isEmpty());

    d.format(QStringLiteral("Thousand"), QStringLiteral("1"));
    QVERIFY(d.f.messages.records.isEmpty());
    // The same window object, unlike the cash flow report, which is closed and opened again on a
    // change of format.
    QCOMPARE(d.view<Frm_Value_Simulation>(), sim);
    QCOMPARE(sim->lbl_TOB->text(), QStringLiteral("Total Value of Business today (KSEK):"));
    QCOMPARE(sim->Txt_VOB->text(), formatNumber(total / 1000, QStringLiteral("#,#0.0")));
    QCOMPARE(sim->Txt_VPS->text(), perShare);
    QCOMPARE(sim->Txt_OSM->text(), QStringLiteral("0.2"));
    test::screenshot(&d.s.main, QStringLiteral("value_simulation_demo"));
}

// A run that fails behind the dialog shows its report and no view: neither the report nor
// the simulation are left showing figures of a failed run.
void ValueViewsOpenTest::failedRunOpensNothing()
{
    for (const char *command : {"mnu_Cash_Flow", "mnu_Value_Simulation"}) {
        // Built anew for each command, because the test deletes a row that every run needs.
        Demo d;
        d.s.run(command);
        // Confirms that the first run worked and a view was open, so the zero children found later
        // are the effect of the failed run.
        QCOMPARE(d.s.children().size(), 1);
        // The current year's CPI is gone: the run fails there.
        d.f.exec(QStringLiteral("DELETE FROM CPI WHERE Year = 2026"));
        d.f.messages.clear();
        d.format(QStringLiteral("Thousand"), QStringLiteral("0"));
        QVERIFY2(!d.f.messages.records.isEmpty(), command);
        QCOMPARE(d.s.children().size(), 0);
        // The flag stays set after a failure, so the next command calculates again instead of
        // showing old results.
        QCOMPARE(d.f.g.Recalc_Needed, true);
    }
}

// The investment data window with a new investment being typed is neither closed nor reopened.
void ValueViewsOpenTest::unsavedDataWindowStays()
{
    Demo d;
    d.s.run("mnu_Investment_Data");
    auto *data = d.view<frm_Investment_Data>();
    QVERIFY(data);
    QTest::mouseClick(data->Cmd_Add, Qt::LeftButton);
    QTest::keyClicks(data->Txt_Name, QStringLiteral("New kiln"));
    // Guards the precondition: the window has to be in the middle of an entry when the format
    // changes, or there would be nothing to lose.
    QCOMPARE(data->mode(), frm_Investment_Data::Mode::Adding);
    d.format(QStringLiteral("Thousand"), QStringLiteral("0"));
    // The same object in the same mode with its text kept: a reopened window would have lost the
    // unsaved name.
    QCOMPARE(d.view<frm_Investment_Data>(), data);
    QCOMPARE(data->Txt_Name->text(), QStringLiteral("New kiln"));
    QCOMPARE(data->mode(), frm_Investment_Data::Mode::Adding);
}

// The benchmarking window has no view of the unit to show again: OK closes it.
void ValueViewsOpenTest::benchmarkingClosesOnOk()
{
    Demo d;
    d.s.run("mnu_Benchmarking");
    QCOMPARE(d.s.children().size(), 1);
    d.format(QStringLiteral("Million"), QStringLiteral("1"));
    QCOMPARE(d.s.children().size(), 0);
    // The format is applied even though no view is left to show it.
    QCOMPARE(d.f.g.Quantity_Divisor, 1000000);
}

// A data change: each view is recalculated and refreshed in place, the same window; the
// simulation keeps what was typed and drops its results.
void ValueViewsOpenTest::viewsFollowTheirData()
{
    Demo d;
    // Writes past the program's own save, so the two things a save would bring are done by hand:
    // the flag that forces a recalculation and the event that tells open views. The event comes
    // last, as a view that responds to it needs the new data and the flag in place.
    auto changeSales = [&](double sales) {
        d.f.exec(QStringLiteral("UPDATE Cash_Flow_Data SET Sales = ? WHERE BU_id = ?"), {sales, d.f.g.Current_BU_ID});
        d.f.g.Recalc_Needed = true;
        d.f.g.dataEvents.raise();
    };
    d.s.run("mnu_CVA_Value_Drivers");
    // A QPointer turns null if the window is destroyed, so the later comparison fails cleanly
    // should the view be replaced instead of refreshed.
    QPointer<frm_Value_Drivers> drivers(d.view<frm_Value_Drivers>());
    QVERIFY(drivers);
    const QString sales = drivers->Txt_Sales->text();
    changeSales(1000);
    // Retried because the refresh may come after changeSales returns. Each call uses a different
    // amount, so the figures differ from those of the call before.
    QTRY_VERIFY(drivers->Txt_Sales->text() != sales);
    QCOMPARE(drivers->Txt_Sales->text(),
             formatNumber(d.f.scalar(QStringLiteral("SELECT Sales FROM Business_Ratio")).toDouble(), "#,#0"));
    QCOMPARE(d.view<frm_Value_Drivers>(), drivers.data());
    QCOMPARE(d.f.messages.texts(), QStringList());

    d.s.run("mnu_Value_Creation");
    QPointer<FRM_Value_Creation> creation(d.view<FRM_Value_Creation>());
    const QString created = creation->Txt_Value_Created->text();
    changeSales(2000);
    QTRY_VERIFY(creation->Txt_Value_Created->text() != created);
    // The value created is the OCF column of the single row in Business_Ratio.
    QCOMPARE(creation->Txt_Value_Created->text(),
             formatNumber(d.f.scalar(QStringLiteral("SELECT OCF FROM Business_Ratio")).toDouble(), "#,#0"));

    d.s.run("mnu_Value_Simulation");
    QPointer<Frm_Value_Simulation> sim(d.view<Frm_Value_Simulation>());
    for (QLineEdit *box : {sim->Txt_OSM, sim->Txt_WCM, sim->Txt_NSI, sim->Txt_OCFD}) {
        box->setText(QStringLiteral("0.1"));
        sim->marginLeft(box);
    }
    sim->Txt_WACC->setText(QStringLiteral("8"));
    sim->Cmd_Calculate_Click();
    // There must be a result on screen before the change; otherwise the wait for an empty box
    // would succeed at once.
    QVERIFY(!sim->Txt_VOB->text().isEmpty());
    changeSales(3000);
    QTRY_VERIFY(sim->Txt_VOB->text().isEmpty());
    QCOMPARE(d.view<Frm_Value_Simulation>(), sim.data());
    QCOMPARE(sim->Txt_OSM->text(), QStringLiteral("0.1"));
    QCOMPARE(sim->Txt_WACC->text(), QStringLiteral("8"));
    // The index depends on the typed margins alone, (0.1 + 0.1 + 0.1) / 0.1 = 3, so it survives
    // the change while the values based on the unit's data are emptied.
    QCOMPARE(sim->Txt_CVAI->text(), QStringLiteral("3.00"));
    QVERIFY(sim->Txt_VPS->text().isEmpty());
}

// Creates the QApplication that the windows need and runs the private slots as tests. The moc
// output has to follow in this same source, as the Q_OBJECT class is declared here.
QTEST_MAIN(ValueViewsOpenTest)
#include "tst_value_views_open.moc"
