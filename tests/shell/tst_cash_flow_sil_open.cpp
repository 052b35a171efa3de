#include "ShellFixture.h"
#include "ledger/frm_sil.h"
#include "reports/ReportEngine.h"
#include "shell/Frm_Select_Business_Units.h"
#include "shell/frm_Main.h"
#include "store/Database.h"
#include "store/WorkingFolder.h"
#include "support/Fixture.h"
#include "support/Screenshot.h"
#include "views/frm_Cash_Flow.h"
#include "widgets/FlexGrid.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using namespace tarvik;
using test::Fixture;
using test::Shell;
using test::choose;

namespace {

// Every text of the grid fits its column, in the font it is drawn with.
void verifyNothingClipped(const FlexGrid *g)
{
    for (int r = 0; r < g->rows(); ++r)
        for (int c = 0; c < g->cols(); ++c) {
            const QString text = g->textMatrix(r, c);
            if (text.isEmpty())
                continue;
            QFont font = g->font();
            font.setBold(g->cellFontBold(r, c));
            QVERIFY2(g->columnWidth(c) >= QFontMetrics(font).horizontalAdvance(text) + 6,
                     qPrintable(QStringLiteral("row %1, column %2: %3").arg(r).arg(c).arg(text)));
        }
}

} // namespace

class AnalysisOpenTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void demoUnits_data();
    void demoUnits();
    void failedRunOpensNothing_data();
    void failedRunOpensNothing();
    void currentResultsAreNotRecalculated();
    void ledgerPerUnitAsOnPaper();
};

void AnalysisOpenTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void AnalysisOpenTest::demoUnits_data()
{
    QTest::addColumn<QString>("unit");
    // clang-format off
    QTest::newRow("Nordic Paper Mills") << "Nordic Paper Mills";
    QTest::newRow("Rhein Components") << "Rhein Components";
    QTest::newRow("Atlantic Foods") << "Atlantic Foods";
    // clang-format on
}

// The menu commands open each view as the only, maximized child, after one run.
void AnalysisOpenTest::demoUnits()
{
    QFETCH(QString, unit);
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    s.main.resize(1400, 900);
    s.main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.main));
    choose(f, unit);

    s.run("mnu_Cash_Flow");
    QVERIFY(f.messages.records.isEmpty());
    QCOMPARE(f.g.Menu_State, MenuState::CashFlowReport);
    QCOMPARE(f.g.Recalc_Needed, false);
    QCOMPARE(s.children().size(), 1);
    QVERIFY(s.children().first()->isMaximized());
    auto *report = qobject_cast<frm_Cash_Flow *>(s.children().first()->widget());
    QVERIFY(report);
    QCOMPARE(report->lbl_BU->text(), unit);
    QApplication::processEvents();
    verifyNothingClipped(report->Grid1);
    const int years = f.scalar(QStringLiteral("SELECT count(*) FROM Cash_Flow_Results")).toInt();
    QCOMPARE(report->Grid1->cols(), years + 2);
    test::screenshot(&s.main, QStringLiteral("cash_flow_") + unit.section(QLatin1Char(' '), 0, 0));

    s.run("mnu_SIL");
    QVERIFY(f.messages.records.isEmpty());
    QCOMPARE(s.children().size(), 1);
    auto *ledger = qobject_cast<frm_sil *>(s.children().first()->widget());
    QVERIFY(ledger);
    QVERIFY(s.children().first()->isMaximized());
    QApplication::processEvents();
    verifyNothingClipped(ledger->flexData);
    test::screenshot(&s.main, QStringLiteral("sil_") + unit.section(QLatin1Char(' '), 0, 0));
}

void AnalysisOpenTest::failedRunOpensNothing_data()
{
    QTest::addColumn<QString>("command");
    // clang-format off
    QTest::newRow("Cash Flow Report") << "mnu_Cash_Flow";
    QTest::newRow("Strategic Investment Ledger") << "mnu_SIL";
    // clang-format on
}

// A run that ends with its error report opens no view; the view that was open is gone too,
// and the next command runs the engine again.
void AnalysisOpenTest::failedRunOpensNothing()
{
    QFETCH(QString, command);
    Fixture f(Fixture::Data::Demo, 2026);
    // Its investments all ended years ago: the run fails at the current year's CPI.
    const int old = f.addUnit(QStringLiteral("Closed Plant"), QStringLiteral("SEK"));
    f.addOutlay(f.addInvestment(old, QStringLiteral("Kiln"), 2, 10, 2010, 1, 2015, 12), 500, 2009, 6);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    choose(f, QStringLiteral("Atlantic Foods"));
    s.run("mnu_Cash_Flow");
    QCOMPARE(s.children().size(), 1);

    choose(f, QStringLiteral("Closed Plant"));
    // The open view answers the change of unit before the next command, as in the event loop:
    // its run fails too and it closes.
    QCoreApplication::sendPostedEvents(&s.main, QEvent::MetaCall);
    QCOMPARE(s.children().size(), 0);
    f.messages.clear();
    s.run(command.toLatin1().constData());
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("9 Subscript out of range")});
    QCOMPARE(s.children().size(), 0);
    QCOMPARE(f.g.Recalc_Needed, true);

    f.messages.clear();
    s.run(command.toLatin1().constData());
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("9 Subscript out of range")});
    QCOMPARE(s.children().size(), 0);
}

// With Recalc_Needed False the report opens on the last run's figures, without a new run;
// a change that sets Recalc_Needed shows at the next opening.
void AnalysisOpenTest::currentResultsAreNotRecalculated()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    choose(f, QStringLiteral("Rhein Components"));
    s.run("mnu_Cash_Flow");
    auto salesOf2025 = [&] {
        auto *report = qobject_cast<frm_Cash_Flow *>(s.children().first()->widget());
        const int column = 2025 - f.g.Start_Year + 1;
        return report->Grid1->textMatrix(3, column);
    };
    const QString before = salesOf2025();
    QVERIFY(!before.isEmpty());
    f.exec(QStringLiteral("UPDATE Cash_Flow_Data SET Sales = 1 WHERE BU_id = ? AND Year = 2025"), {f.g.Current_BU_ID});
    s.run("mnu_SIL");
    s.run("mnu_Cash_Flow");
    QCOMPARE(salesOf2025(), before);
    f.g.Recalc_Needed = true;
    s.run("mnu_Cash_Flow");
    QCOMPARE(salesOf2025(), QStringLiteral("1"));
}


// The ledger's OCFD/P.U. shows on screen with the decimals its report prints, row by row and in
// the totals: one figure, one form (the report prints 3.44 where the window showed 3).
void AnalysisOpenTest::ledgerPerUnitAsOnPaper()
{
    Fixture f(Fixture::Data::Demo, 2026);
    for (const QString &dir : WorkingFolder::supportDirs())
        for (const QFileInfo &file : QDir(dir).entryInfoList({QStringLiteral("*.rpt"), QStringLiteral("*.RPT")}))
            QFile::copy(file.absoluteFilePath(), f.path(file.fileName()));
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    choose(f, QStringLiteral("Nordic Paper Mills"));
    s.run("mnu_SIL");
    QCOMPARE(s.children().size(), 1);
    auto *ledger = qobject_cast<frm_sil *>(s.children().first()->widget());
    QVERIFY(ledger);
    auto opened = Report::open(f.ctx, ReportKind::Ledger);
    QVERIFY(std::holds_alternative<std::shared_ptr<Report>>(opened));
    const QString html = std::get<std::shared_ptr<Report>>(opened)->html();
    // The report's rows in order: first cell and last.
    QList<QPair<QString, QString>> printed;
    static const QRegularExpression row(QStringLiteral("<tr[^>]*>(.*?)</tr>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cell(QStringLiteral("<td[^>]*>(.*?)</td>"));
    for (auto r = row.globalMatch(html); r.hasNext();) {
        QStringList cells;
        for (auto c = cell.globalMatch(r.next().captured(1)); c.hasNext();)
            cells << c.next().captured(1).trimmed();
        if (cells.size() == 10 && !cells.last().isEmpty())
            printed.append({cells.first(), cells.last()});
    }
    const FlexGrid *g = ledger->flexData;
    QList<QPair<QString, QString>> shown;
    for (int r = 0; r < g->rows(); ++r)
        if (!g->textMatrix(r, frm_sil::PerUnit).isEmpty() && r >= g->fixedRows())
            shown.append({g->textMatrix(r, frm_sil::Name), g->textMatrix(r, frm_sil::PerUnit)});
    QVERIFY(shown.size() >= 3); // investments and totals
    QCOMPARE(shown, printed);
    test::screenshot(ledger, QStringLiteral("ledger_per_unit"));
}

QTEST_MAIN(AnalysisOpenTest)
#include "tst_cash_flow_sil_open.moc"
