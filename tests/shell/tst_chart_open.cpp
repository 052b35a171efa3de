/*
 * Runs the chart commands of the main window over demo data and examines the child window that
 * results. A command goes through the menu action, in some cases through a period dialog that must
 * be confirmed, and then an engine run whose figures fill a VtChart. Each test loads the main
 * window and chooses a unit before its first command, since the run works on the current unit.
 * Errors are read from the fixture's recorded messages.
 */
#include "ShellFixture.h"
#include "shell/Frm_Select_Period.h"
#include "support/Screenshot.h"
#include "views/VtChart.h"

#include <QApplication>

using namespace tarvik;
using test::choose;
using test::Fixture;
using test::Shell;

class ChartOpenTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void commands_data();
    void commands();
    void failedRunOpensNothing();
    void followsItsData();
};

void ChartOpenTest::initTestCase()
{
    // Texts made with the default locale then do not depend on the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void ChartOpenTest::commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("window");
    // True when the command puts up Frm_Select_Period before it opens the chart.
    QTest::addColumn<bool>("asksPeriod");
    // clang-format off
    QTest::newRow("OCF/OCFD")              << "mnu_OCF_OCFD"         << "frm_OCF_OCFD"              << false;
    QTest::newRow("NPV Development")       << "mnu_NPV_Development"  << "frm_NPV_Development"       << false;
    QTest::newRow("Categorized OCFD")      << "mnu_Categorized_OCFD" << "frm_Categorized_OCFD"      << true;
    QTest::newRow("Strategic Investments") << "mnu_SI"               << "frm_Strategic_Investments" << true;
    QTest::newRow("Margins")               << "mnu_Margins"          << "frm_Margins"               << true;
    QTest::newRow("Real Sales")            << "mnu_Real_Sales"       << "frm_Real_Sales"            << true;
    // clang-format on
}

// Each chart command opens its window as the only, maximized child, with a chart that has
// points; File > Export Chart... follows the active child.
void ChartOpenTest::commands()
{
    QFETCH(QString, command);
    QFETCH(QString, window);
    QFETCH(bool, asksPeriod);
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    s.main.resize(1600, 1000);
    s.main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.main));
    choose(f, QStringLiteral("Nordic Paper Mills"));
    auto *exportEntry = s.main.findChild<QAction *>(QStringLiteral("mnu_Export_Chart"));
    QVERIFY(exportEntry);
    // No child window is open yet, so there is no chart to export.
    QVERIFY(!exportEntry->isEnabled());

    s.run(command.toLatin1().constData());
    // run() has returned although the dialog still waits for an answer, so it can be found and
    // clicked here. The comparison works both ways: a missing dialog fails, and so does one that
    // was not expected.
    auto *dialog = s.main.findChild<Frm_Select_Period *>();
    QCOMPARE(dialog != nullptr, asksPeriod);
    // OK takes the period as the dialog offers it.
    if (dialog)
        QTest::mouseClick(dialog->Cmd_OK, Qt::LeftButton);
    QVERIFY2(f.messages.records.isEmpty(), qPrintable(f.messages.texts().join(QLatin1Char('\n'))));
    QCOMPARE(s.children().size(), 1);
    QVERIFY(s.children().first()->isMaximized());
    QWidget *view = s.children().first()->widget();
    QCOMPARE(view->objectName(), window);
    auto *chart = view->findChild<VtChart *>(QStringLiteral("VtChart1"));
    QVERIFY(chart);
    QVERIFY(chart->rowCount() > 0);
    QVERIFY(chart->titleText().startsWith(QStringLiteral("Nordic Paper Mills: ")));
    QVERIFY(chart->note().isEmpty());
    // Rows alone prove little, as a cell may hold no value. Columns and rows count from 1, and one
    // filled cell is enough.
    bool anyPoint = false;
    for (int c = 1; c <= chart->columnCount(); ++c)
        for (int r = 1; r <= chart->rowCount(); ++r)
            anyPoint = anyPoint || chart->data(c, r).has_value();
    QVERIFY(anyPoint);
    QApplication::processEvents();
    QVERIFY(exportEntry->isEnabled());
    test::screenshot(&s.main, QStringLiteral("open_") + window);

    // The report takes the chart's place as active child, which must switch the export entry off
    // again.
    s.run("mnu_Cash_Flow");
    QApplication::processEvents();
    QVERIFY(!exportEntry->isEnabled());
}

// A run that fails opens no chart and shows the run's error report.
void ChartOpenTest::failedRunOpensNothing()
{
    Fixture f(Fixture::Data::Demo, 2026);
    // The unit's one investment ended in 2015, long before the fixture's year 2026, and its run
    // stops with error 9.
    const int old = f.addUnit(QStringLiteral("Closed Plant"), QStringLiteral("SEK"));
    f.addOutlay(f.addInvestment(old, QStringLiteral("Kiln"), 2, 10, 2010, 1, 2015, 12), 500, 2009, 6);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    choose(f, QStringLiteral("Closed Plant"));
    // Choosing the unit may leave messages of its own; only those of the command are to count.
    f.messages.clear();
    s.run("mnu_OCF_OCFD");
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("9 Subscript out of range")});
    QCOMPARE(s.children().size(), 0);
}

// A change of the unit's figures recalculates and redraws the open chart in place.
void ChartOpenTest::followsItsData()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    choose(f, QStringLiteral("Nordic Paper Mills"));
    s.run("mnu_OCF_OCFD");
    QCOMPARE(s.children().size(), 1);
    QWidget *view = s.children().first()->widget();
    auto *chart = view->findChild<VtChart *>(QStringLiteral("VtChart1"));
    // Chart rows count from 1 at Start_Year: with a start in 2020, the year 2030 is row 2030 -
    // 2020 + 1 = 11.
    const int row = 2030 - f.g.Start_Year + 1;
    const double before = chart->data(1, row).value_or(0);
    f.exec(QStringLiteral("UPDATE Cash_Flow_Data SET Sales = Sales + 1000000 WHERE BU_id = ? AND Year = 2030"),
           {f.g.Current_BU_ID});
    // The SQL above writes straight to the table, so the test itself marks the results as out of
    // date. The flag comes before the event, so that the chart's answer to the event finds it set.
    f.g.Recalc_Needed = true;
    f.g.dataEvents.raise();
    // The redraw may come later from the event loop, so the value is polled. It is read through
    // the chart pointer taken before the change, which holds only if the window was not replaced.
    QTRY_VERIFY(chart->data(1, row).value_or(0) != before);
    QCOMPARE(s.children().size(), 1);
    QCOMPARE(s.children().first()->widget(), view); // the same window, redrawn
    QVERIFY(f.messages.records.isEmpty());
}

QTEST_MAIN(ChartOpenTest)
#include "tst_chart_open.moc"
