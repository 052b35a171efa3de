/*
 * Plays two users on one database file within a single process: the Fixture is user A,
 * SecondProgram is user B. In each test B first loads a record, A then changes or deletes it
 * through a window or by SQL, and B's save or delete must notice. That order is essential, as a
 * record loaded after A's write would meet no conflict. B's answers are queued in the message
 * script before the click that raises the question, and the tests then compare the messages, the
 * stored rows and what B's window shows.
 */
#include "masterdata/Investment_Outlay_Panel.h"
#include "masterdata/frm_Business_Units.h"
#include "masterdata/frm_Cash_Flow_Data.h"
#include "masterdata/frm_Investment_Data.h"
#include "store/Connections.h"
#include "store/Database.h"
#include "support/Fixture.h"
#include "support/WindowTest.h"
#include "widgets/FlexGrid.h"

#include <QPushButton>
#include <QSqlTableModel>
#include <QTableView>
#include <QtTest>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// A second program on the same folder, with its own state, connection and messages.
struct SecondProgram
{
    // Needs a fixture whose file exists. The current unit is copied once, so tests that rely on it
    // set it in the fixture first. open returns an error when it fails, so ok is true only if
    // there was none.
    explicit SecondProgram(const Fixture &f)
    {
        g.DB_Path = LocalFileName;
        ok = !Database::open(f.localPath(), db.Main_Database).has_value();
        g.Current_BU_ID = f.g.Current_BU_ID;
        g.Current_BU_Name = f.g.Current_BU_Name;
    }
    // The destructor body runs before the members are destroyed, so db is still whole when its
    // database is closed.
    ~SecondProgram() { Database::close(db.Main_Database); }
    Global_Variables g;
    Connections db;
    RecordingMessages messages;
    Clock clock;
    // Built from the four members above and therefore declared after them, as members are
    // initialised in the order of declaration.
    Context ctx{g, db, messages, clock};
    bool ok = false;
};

const QString ChangedUnit = QStringLiteral("This business unit was changed by another user since you opened it.");

// Gives one line per message, "text / title", and adds the button names only for the three-way
// question. One comparison thus covers the number of messages, the wording, the title and the
// choices offered.
QString recorded(const RecordingMessages &m)
{
    QStringList out;
    for (const auto &r : m.records)
        out << r.text + QStringLiteral(" / ") + r.title +
                   (r.buttons == Messages::Buttons::ReloadOverwriteCancel ? QStringLiteral(" [Reload|Overwrite|Cancel]")
                                                                          : QString());
    return out.join(QLatin1Char('\n'));
}

// Clicks the middle of the cell as laid out on screen, so the grid must be shown and large enough
// for the cell to be visible.
void clickCell(FlexGrid *g, int row, int col)
{
    const QRect r = g->visualRect(g->model()->index(row, col));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
}

// Selecting first makes the keys replace the old text: 9.5 becomes 11, not a mix of the two.
void typeInto(QLineEdit *box, const QString &text)
{
    box->selectAll();
    QTest::keyClicks(box, text);
}

// Cmd_Save_IO only hands the outlay to the window's list. The database gets it with the window's
// own Cmd_Save, which is why a Reload can still leave Sub_Investment with one row.
void addOutlay(QWidget *w, const QString &amount, const QString &year, const QString &month)
{
    auto *p = child<Investment_Outlay_Panel>(w, "Frame4");
    QTest::mouseClick(child<QPushButton>(p, "Cmd_Add_IO"), Qt::LeftButton);
    QTest::keyClicks(child<QLineEdit>(p, "Txt_Amount"), amount);
    QTest::keyClicks(child<QLineEdit>(p, "txt_Year"), year);
    QTest::keyClicks(child<QLineEdit>(p, "Txt_Month"), month);
    QTest::mouseClick(child<QPushButton>(p, "Cmd_Save_IO"), Qt::LeftButton);
}

} // namespace

class tst_two_users : public QObject
{
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale::c()); }
    void unitSaveMeetsAnotherUsersSave_data();
    void unitSaveMeetsAnotherUsersSave();
    void unitDeleteMeetsAnotherUsersChangeOrDelete();
    void investmentOutlayMeetsAnotherUsersWacc();
    void cashFlowCellMeetsAnotherUsersFigure();
};

void tst_two_users::unitSaveMeetsAnotherUsersSave_data()
{
    QTest::addColumn<Messages::Answer>("answer");
    // Written as Shares|Debt. The unit starts with 1000 shares and no debt; A sets the debt to 45
    // and B types 2000 shares.
    QTest::addColumn<QString>("stored");      // after B's answer
    QTest::addColumn<bool>("editing");        // B's window still holds an edit
    QTest::addColumn<QString>("sharesShown"); // B's boxes after the answer
    QTest::addColumn<QString>("debtShown");
    QTest::addColumn<QString>("afterSave"); // B presses Save once more (when still editing)
    // clang-format off
    QTest::newRow("reload shows the other debt, keeps the typed shares") << Messages::Answer::Reload    << "1000|45" << true  << "2000" << "45" << "2000|45";
    // B's whole row wins, so A's 45 goes back to the 0 that B's window held. The shares now read
    // "2,000" because a saved row is shown formatted, while an edit still open keeps the text as
    // typed.
    QTest::newRow("overwrite writes the typed row")                      << Messages::Answer::Overwrite << "2000|0"  << false << "2,000" << "0" << "2000|0";
    // The second save is answered with Cancel again, so A's row stays to the end.
    QTest::newRow("cancel writes nothing, keeps editing")                << Messages::Answer::Cancel    << "1000|45" << true  << "2000" << "0"  << "1000|45";
    // clang-format on
}

// Two programs on one folder edit one unit: A's Debt, then B's Shares. B's save is not
// written over A's change without a question.
void tst_two_users::unitSaveMeetsAnotherUsersSave()
{
    QFETCH(Messages::Answer, answer);
    QFETCH(QString, stored);
    QFETCH(bool, editing);
    QFETCH(QString, sharesShown);
    QFETCH(QString, debtShown);
    QFETCH(QString, afterSave);
    Fixture f;
    f.addUnit(QStringLiteral("Alpha"));
    SecondProgram b(f);
    QVERIFY(b.ok);
    frm_Business_Units wa(f.ctx);
    frm_Business_Units wb(b.ctx);
    wa.show();
    wb.show();
    // Both windows load Alpha before either saves, which leaves B with an outdated row once A has
    // written.
    QVERIFY(pick(wa, "Cmb_Business_Units", QStringLiteral("Alpha")));
    QVERIFY(pick(wb, "Cmb_Business_Units", QStringLiteral("Alpha")));
    const QString unitRow = QStringLiteral("SELECT Shares, Debt FROM Business_Units");

    // Text1 is the box for the debt, as the stored "1000|45" shows.
    type(wa, "Text1", QStringLiteral("45"));
    click(wa, "Cmd_Save");
    QCOMPARE(f.rows(unitRow), QStringList{QStringLiteral("1000|45")});

    type(wb, "Txt_Shares", QStringLiteral("2000"));
    b.messages.script = {answer};
    click(wb, "Cmd_Save");
    QCOMPARE(recorded(b.messages), ChangedUnit + QStringLiteral(" / Tarvik [Reload|Overwrite|Cancel]"));
    QCOMPARE(f.rows(unitRow), QStringList{stored});
    QCOMPARE(wb.hasUnsavedChanges(), editing);
    QCOMPARE(control<QLineEdit>(wb, "Txt_Shares")->text(), sharesShown);
    QCOMPARE(control<QLineEdit>(wb, "Text1")->text(), debtShown);

    if (editing) {
        b.messages.clear();
        // After a Cancel this answers the question that comes up again. After a Reload it must
        // stay unused, which the record count below checks.
        b.messages.script = {Messages::Answer::Cancel};
        click(wb, "Cmd_Save");
        QCOMPARE(f.rows(unitRow), QStringList{afterSave});
        // After Reload the save names the version shown: no second question.
        QCOMPARE(b.messages.records.size(), answer == Messages::Answer::Reload ? 0 : 1);
    }
}

// A delete of a unit another user changed since is asked again; one already deleted says so.
void tst_two_users::unitDeleteMeetsAnotherUsersChangeOrDelete()
{
    Fixture f;
    f.addUnit(QStringLiteral("Alpha"));
    f.addUnit(QStringLiteral("Beta"));
    SecondProgram b(f);
    QVERIFY(b.ok);
    frm_Business_Units wb(b.ctx);
    wb.show();
    QVERIFY(pick(wb, "Cmb_Business_Units", QStringLiteral("Alpha")));
    // Acts as user A's save by raising Row_Version along with the debt, so that the version B's
    // window read no longer matches.
    f.exec(QStringLiteral("UPDATE Business_Units SET Debt = 30, Row_Version = Row_Version + 1 WHERE Name = 'Alpha'"));

    // Yes to the delete question, then Reload: nothing deleted, the other debt shows.
    b.messages.script = {Messages::Answer::Yes, Messages::Answer::Reload};
    click(wb, "Cmd_Delete");
    // The first record is the ordinary delete question, the second the one about the change.
    QCOMPARE(b.messages.records.size(), 2);
    QCOMPARE(b.messages.records.at(1).text, ChangedUnit);
    QCOMPARE(f.rows(QStringLiteral("SELECT Name FROM Business_Units ORDER BY ID")),
             (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    QCOMPARE(control<QLineEdit>(wb, "Text1")->text(), QStringLiteral("30"));

    // Now deleted by the other user: the delete says so and the list follows.
    f.exec(QStringLiteral("DELETE FROM Business_Units WHERE Name = 'Alpha'"));
    b.messages.clear();
    b.messages.script = {Messages::Answer::Yes};
    click(wb, "Cmd_Delete");
    // value(1) skips the delete question and gives an empty string if there is no second message,
    // so the comparison fails plainly instead of reading past the end.
    QCOMPARE(b.messages.texts().value(1), QStringLiteral("This business unit was already deleted by another user."));
    // Only Beta is left in the list, and the window moves on to it by itself.
    QCOMPARE(control<QComboBox>(wb, "Cmb_Business_Units")->count(), 1);
    QCOMPARE(control<QLineEdit>(wb, "Txt_Name")->text(), QStringLiteral("Beta"));
}

// A changes the WACC, B adds an outlay to the same investment: B's Reload shows A's WACC
// with B's outlays, and B's save then keeps both.
void tst_two_users::investmentOutlayMeetsAnotherUsersWacc()
{
    Fixture f;
    const int unit = f.addUnit(QStringLiteral("Unit A"));
    const int inv = f.addInvestment(unit, QStringLiteral("Plant"), 2, 9.5, 2010, 3, 2025, 12);
    f.addOutlay(inv, 1000, 2009, 4);
    // Set before SecondProgram is built, as it copies these two values.
    f.g.Current_BU_ID = qint32(unit);
    f.g.Current_BU_Name = QStringLiteral("Unit A");
    FakeShell shellA(f.g);
    f.ctx.shell = &shellA;
    SecondProgram b(f);
    QVERIFY(b.ok);
    FakeShell shellB(b.g);
    b.ctx.shell = &shellB;
    frm_Investment_Data wa(f.ctx);
    frm_Investment_Data wb(b.ctx);
    // Both windows open the investment before either changes it. The fixed size keeps the clicked
    // cells in view, and the name check proves that the click loaded Plant.
    for (frm_Investment_Data *w : {&wa, &wb}) {
        w->resize(1300, 900);
        w->show();
        clickCell(child<FlexGrid>(w, "Flexdata"), 1, 1);
        QCOMPARE(child<QLineEdit>(w, "Txt_Name")->text(), QStringLiteral("Plant"));
    }
    // From here on B's window holds the outdated WACC of 9.5.
    typeInto(child<QLineEdit>(&wa, "Txt_WACC"), QStringLiteral("11"));
    QTest::mouseClick(child<QPushButton>(&wa, "Cmd_Save"), Qt::LeftButton);
    QCOMPARE(f.messages.texts(), QStringList());

    addOutlay(&wb, QStringLiteral("500"), QStringLiteral("2010"), QStringLiteral("2"));
    b.messages.script = {Messages::Answer::Reload};
    QTest::mouseClick(child<QPushButton>(&wb, "Cmd_Save"), Qt::LeftButton);
    QCOMPARE(b.messages.texts(),
             QStringList{QStringLiteral("This investment was changed by another user since you opened it.")});
    QCOMPARE(child<QLineEdit>(&wb, "Txt_WACC")->text(), QStringLiteral("11"));
    // The stored outlay of 1000 is in row 1, so B's unsaved 500 must have survived the reload in
    // row 2.
    QCOMPARE(child<FlexGrid>(&wb, "Outlay_Flexgrid")->textMatrix(2, 1), QStringLiteral("500"));
    QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM Sub_Investment")), QStringList{QStringLiteral("1")});

    QTest::mouseClick(child<QPushButton>(&wb, "Cmd_Save"), Qt::LeftButton);
    // Still the single message from before: the second save goes through without a question.
    QCOMPARE(b.messages.records.size(), 1);
    // B's save writes the reloaded 11 and not the 9.5 that its window first showed.
    QCOMPARE(f.rows(QStringLiteral("SELECT IWACC FROM Investment")), QStringList{QStringLiteral("11")});
    QCOMPARE(f.rows(QStringLiteral("SELECT Amount FROM Sub_Investment ORDER BY ID")),
             (QStringList{QStringLiteral("1000"), QStringLiteral("500")}));
    // The shells are destroyed before the contexts that point to them, so the pointers are cleared
    // first.
    f.ctx.shell = nullptr;
    b.ctx.shell = nullptr;
}

// A cell typed in B's grid meets A's figure of the same year: Reload shows A's Sales with
// B's typed Costs, which are written as the row is left (the view writes a row it leaves).
void tst_two_users::cashFlowCellMeetsAnotherUsersFigure()
{
    Fixture f;
    const int unit = f.addUnit(QStringLiteral("Unit A"));
    f.exec(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs) VALUES (?, 2020, 10, 5), "
                          "(?, 2021, 20, 6)"),
           {unit, unit});
    f.g.Current_BU_ID = qint32(unit);
    SecondProgram b(f);
    QVERIFY(b.ok);
    frm_Cash_Flow_Data wb(b.ctx);
    wb.show();
    QSqlTableModel *model = wb.Data1;
    QVERIFY(model);
    QCOMPARE(model->rowCount(), 2);
    b.messages.clear(); // what opening says of a unit without investments
    f.exec(QStringLiteral("UPDATE Cash_Flow_Data SET Sales = 11, Row_Version = Row_Version + 1 WHERE Year = 2020"));

    const int costs = model->fieldIndex(QStringLiteral("Costs"));
    b.messages.script = {Messages::Answer::Reload};
    // The typed costs go into row 0, the year 2020, which the model read before A's update.
    QVERIFY(model->setData(model->index(0, costs), 7.0));
    // The write is turned down because of the newer row; the false return comes before the user
    // has been asked anything.
    QVERIFY(!model->submit());
    // The question is raised from the event loop after submit() has returned, so the test waits
    // for it instead of checking at once.
    QTRY_COMPARE(b.messages.records.size(), 1);
    QCOMPARE(b.messages.texts(),
             QStringList{QStringLiteral("This cash flow year was changed by another user since you opened it.")});
    QCOMPARE(model->data(model->index(0, model->fieldIndex(QStringLiteral("Sales")))).toDouble(), 11.0);
    QCOMPARE(model->data(model->index(0, costs)).toDouble(), 7.0);

    // After the Reload the typed costs are still pending on top of A's row, so this submit stores
    // A's 11 with B's 7.
    QVERIFY(model->submit());
    QCOMPARE(f.rows(QStringLiteral("SELECT Sales, Costs FROM Cash_Flow_Data WHERE Year = 2020")),
             QStringList{QStringLiteral("11|7")});
    QCOMPARE(b.messages.records.size(), 1);
}

QTEST_MAIN(tst_two_users)
#include "tst_two_users.moc"
