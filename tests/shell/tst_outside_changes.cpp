#include "ShellFixture.h"
#include "masterdata/frm_Business_Units.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "support/Fixture.h"
#include "support/WindowTest.h"
#include "views/frm_Cash_Flow.h"
#include "widgets/FlexGrid.h"

#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTest>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Another program on the folder (an import, another instance): its own connection.
void otherProgram(Fixture &f, const QString &sql, const QVariantList &values = {})
{
    QSqlDatabase db;
    QVERIFY(!Database::openPlain(f.dataPath(), false, db));
    QSqlQuery q(db);
    const auto e = exec(q, sql, values);
    q = QSqlQuery();
    Database::close(db);
    QVERIFY2(!e, e ? qPrintable(e->description) : "");
}

const QString Changed = QStringLiteral("The shared data were changed by another user or program.");

} // namespace

class OutsideChangesTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale::c()); }
    void openReportFollowsAnotherProgramsCommit();
    void reportOpenedAgainShowsTheOtherProgramsFigures();
    void windowWithTypedEditsKeepsThem();
};

// The open Cash Flow Report shows another program's committed figures within the timer's
// beat, without the unit being chosen again.
void OutsideChangesTest::openReportFollowsAnotherProgramsCommit()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    choose(f, QStringLiteral("Atlantic Foods"));
    frm_Cash_Flow *report = openReport(s);
    QVERIFY(report);
    const QStringList before = gridTexts(report->Grid1);
    QVERIFY(!s.main.checkOutsideChanges()); // nothing yet

    otherProgram(f, QStringLiteral("UPDATE Cash_Flow_Data SET Sales = Sales * 2 WHERE BU_id = ?"), {f.g.Current_BU_ID});
    QTRY_VERIFY_WITH_TIMEOUT(gridTexts(report->Grid1) != before, 2000);
    QVERIFY(s.main.statusBar()->currentMessage().startsWith(Changed));
    QCOMPARE(s.children().size(), 1);
    QCOMPARE(f.messages.texts(), QStringList());
    // Seen once: the next look finds nothing new.
    QVERIFY(!s.main.checkOutsideChanges());
}

// Chosen again from the menu, the report is calculated from what the other program wrote,
// even before the timer has looked.
void OutsideChangesTest::reportOpenedAgainShowsTheOtherProgramsFigures()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    choose(f, QStringLiteral("Atlantic Foods"));
    frm_Cash_Flow *report = openReport(s);
    QVERIFY(report);
    const QStringList before = gridTexts(report->Grid1);
    otherProgram(f, QStringLiteral("UPDATE Cash_Flow_Data SET Costs = Costs / 2 WHERE BU_id = ?"), {f.g.Current_BU_ID});
    report = openReport(s);
    QVERIFY(report);
    const QStringList after = gridTexts(report->Grid1);
    QVERIFY(after != before);

    // The same figures as a run from scratch gives.
    s.main.closeActiveChild();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f.g.Recalc_Needed = true;
    report = openReport(s);
    QVERIFY(report);
    QCOMPARE(gridTexts(report->Grid1), after);
}

// A data window holding typed changes is not reloaded under the user: the status bar says
// what happened, the typed text stays.
void OutsideChangesTest::windowWithTypedEditsKeepsThem()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    s.run("mnu_Edit_Business_Units");
    auto *units = s.main.findChild<frm_Business_Units *>();
    QVERIFY(units);
    type(*units, "Txt_Name", QStringLiteral("Typed Name"));
    QVERIFY(units->hasUnsavedChanges());
    otherProgram(f, QStringLiteral("UPDATE Business_Units SET Debt = Debt + 1"));

    QVERIFY(s.main.checkOutsideChanges());
    QTRY_COMPARE(s.main.statusBar()->currentMessage(),
                 Changed + QStringLiteral(" Business Units keeps your unsaved changes; Save checks them against the "
                                          "other user's."));
    // Cut in a narrow window, the whole message is the status bar's tooltip.
    QCOMPARE(s.main.statusBar()->toolTip(), s.main.statusBar()->currentMessage());
    QCOMPARE(control<QLineEdit>(*units, "Txt_Name")->text(), QStringLiteral("Typed Name"));
    QVERIFY(units->hasUnsavedChanges());
}

QTEST_MAIN(OutsideChangesTest)
#include "tst_outside_changes.moc"
