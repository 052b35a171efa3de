/*
 * Drives the investment data window with clicks and key strokes and compares the widgets, the
 * stored rows, the recorded messages and the window's mode. The tests build a Scene, which fills a
 * database and the globals, then open the window on it and find controls by object name. Rows and
 * globals that the window is to show at the start must be in place before it is opened. Answers to
 * questions are queued in messages.script before the click that asks them. A fake shell counts how
 * often the window has the menus re-evaluated after a change.
 */
#include "masterdata/Investment_Outlay_Panel.h"
#include "masterdata/frm_Investment_Data.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "store/StateQueries.h"
#include "support/Fixture.h"
#include "support/WindowTest.h"
#include "widgets/FlexGrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace tarvik;
using test::Fixture;
using test::child;

namespace {

// The main window as the data windows see it: counts the menu re-evaluations.
class FakeShell : public ShellServices
{
public:
    explicit FakeShell(Context &ctx)
        : m_ctx(ctx)
    {
    }
    void Update_Menus() override {}
    void Check_Investments() override
    {
        // The tests read this count to tell a completed change from a refused one: 1 after a save
        // or delete that went through, 0 after an undone, declined or failed one.
        ++checks;
        // Starts as false, so the state becomes NoOutlays unless the query finds an outlay of the
        // current unit.
        bool has = false;
        unitHasOutlays(m_ctx.db.Main_Database, m_ctx.g.Current_BU_ID, has);
        m_ctx.g.Menu_State = has ? MenuState::UnitChosen : MenuState::NoOutlays;
    }
    void Open_Analysis_Form() override {}
    void showChild(QObject *) override {}
    int checks = 0;

private:
    // Borrowed, not owned: the context must outlive the shell. In Scene the fixture that holds the
    // context is declared before the shell for that reason.
    Context &m_ctx;
};

// A unit with two investments: "Alpha" (Machinery) with two outlays, "Beta" (Infrastructure)
// with one, and "Idle" without outlays; a second unit with one investment of its own.
struct Scene
{
    // The order of these members matters. The shell is built from the fixture's context, so the
    // fixture comes first, and members are destroyed in reverse order, so it also goes last.
    Fixture f;
    FakeShell shell{f.ctx};
    int unit = 0;
    int alpha = 0;
    int beta = 0;
    int idle = 0;
    std::unique_ptr<frm_Investment_Data> w;

    Scene()
    {
        unit = f.addUnit(QStringLiteral("Unit A"));
        // The arguments after the name are category ID, required return in percent, in-use year
        // and month, then off-use year and month. Alpha is thus category 2 at 9.5 %, in use from
        // March 2010 to December 2025.
        alpha = f.addInvestment(unit, QStringLiteral("Alpha"), 2, 9.5, 2010, 3, 2025, 12);
        f.addOutlay(alpha, 1000, 2009, 4);
        // The fraction is there on purpose. The grids show 2,500, a save stores the 2500 shown,
        // and an Undo must leave 2500.4 in the table, so the tests can tell the three apart.
        f.addOutlay(alpha, 2500.4, 2010, 1);
        beta = f.addInvestment(unit, QStringLiteral("Beta"), 3, 8, 2012, 1, 2030, 6);
        f.addOutlay(beta, 700, 2011, 5);
        // Without outlays Idle is left out of the summary, although it belongs to the unit and is
        // the only one in its category.
        idle = f.addInvestment(unit, QStringLiteral("Idle"), 1, 10, 2015, 1, 2020, 1);
        const int other = f.addUnit(QStringLiteral("Unit B"));
        // This row would turn up in the summary, or vanish in a delete, if a statement of the
        // window forgot to restrict itself to the unit or the investment.
        f.addOutlay(f.addInvestment(other, QStringLiteral("Elsewhere"), 2, 7, 2010, 1, 2020, 1), 5, 2010, 1);
        // The window takes its unit, heading and currency label from these globals, so they are
        // set before open().
        f.g.Current_BU_ID = qint32(unit);
        f.g.Current_BU_Name = QStringLiteral("Unit A");
        f.g.Currency_Abbreviation = Variant(QStringLiteral("SEK"));
        f.ctx.shell = &shell;
    }
    ~Scene()
    {
        // The window goes first, while the shell it may call is still reachable through the
        // context. Only then is the pointer cleared, so that the context doesn't point at a shell
        // that is destroyed before the fixture.
        w.reset();
        f.ctx.shell = nullptr;
    }

    // Builds the window anew and keeps it in the scene, which owns it; the returned pointer is
    // valid until the scene ends or open() is called again.
    frm_Investment_Data *open()
    {
        w = std::make_unique<frm_Investment_Data>(f.ctx);
        // clickCell() aims at the place where a cell is drawn, so the window has to be large
        // enough to show the rows the tests click.
        w->resize(1300, 900);
        w->show();
        w->activateWindow();
        // Focus and key handling depend on an active window. QVERIFY can't be used in a function
        // that returns a value, so a failure only leaves a warning here, which helps to explain a
        // focus check that fails later.
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("the window did not become active");
        return w.get();
    }

    QStringList stored(const QString &sql) { return f.rows(sql); }
    // The rows of all units, with their IDs. Comparing the list before and after an action
    // therefore also shows an investment that was deleted and inserted again under another ID, or
    // one of the other unit that was touched.
    QStringList investments()
    {
        return stored(QStringLiteral("SELECT ID, BU_ID, Name, Category_ID, IWACC, In_Use_Year, In_Use_Month, "
                                     "Of_Use_Year, Of_Use_Month FROM Investment ORDER BY ID"));
    }
    // The outlays' own IDs order the rows but aren't part of the text. A set that was deleted and
    // written again with the same values in the same order compares as equal.
    QStringList outlays()
    {
        return stored(QStringLiteral("SELECT Investment_ID, Amount, YI, MI FROM Sub_Investment ORDER BY ID"));
    }
};

// visualRect() answers in viewport coordinates, so the click goes to the viewport and not to the
// grid around it.
void clickCell(FlexGrid *g, int row, int col)
{
    const QRect r = g->visualRect(g->model()->index(row, col));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
}

// The grid row whose name column shows `name`, or -1.
int summaryRow(FlexGrid *g, const QString &name)
{
    // Row 0 is the header. If two investments share a name, the upper row is returned.
    for (int r = 1; r < g->rows(); ++r)
        if (g->textMatrix(r, 1) == name)
            return r;
    return -1;
}

// Clicks the investment's row as a user would, so the name must be listed under the current filter
// and have outlays.
void selectInvestment(frm_Investment_Data *w, const QString &name)
{
    const int row = summaryRow(child<FlexGrid>(w, "Flexdata"), name);
    // Rejects the -1 of a missing name. The macro returns from this helper only; the calling test
    // runs on with the failure recorded.
    QVERIFY2(row > 0, qPrintable(name));
    clickCell(child<FlexGrid>(w, "Flexdata"), row, 1);
}

// Replaces the box's text through key strokes, which raise textEdited as real typing does;
// setText() would not.
void typeInto(QLineEdit *box, const QString &text)
{
    box->selectAll();
    // Typing an empty text sends no key and would leave the old content, so the selection is
    // deleted instead. In a box that is already empty this changes nothing.
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::keyClicks(box, text);
}

// Picks an entry of the data panel's category list, as opposed to the filter above the summary.
void chooseCategory(frm_Investment_Data *w, const QString &name)
{
    const int index = child<QComboBox>(w, "Cmb_Category2")->findText(name);
    QVERIFY2(index >= 0, qPrintable(name));
    child<QComboBox>(w, "Cmb_Category2")->setCurrentIndex(index);
    // Setting the index from code doesn't emit activated(), which Qt reserves for a choice by the
    // user, so it is sent by hand.
    emit child<QComboBox>(w, "Cmb_Category2")->activated(index);
}

// The same for the summary's filter. Because activated() is sent by hand, choosing the entry that
// is already current still counts as a choice.
void chooseFilter(frm_Investment_Data *w, const QString &name)
{
    const int index = child<QComboBox>(w, "Cmb_Category")->findText(name);
    QVERIFY2(index >= 0, qPrintable(name));
    child<QComboBox>(w, "Cmb_Category")->setCurrentIndex(index);
    emit child<QComboBox>(w, "Cmb_Category")->activated(index);
}

// Enters one outlay through the panel: Add opens the boxes, Save puts the row into the outlay
// grid. It reaches the database only with the window's own Save.
void addOutlay(frm_Investment_Data *w, const QString &amount, const QString &year, const QString &month)
{
    Investment_Outlay_Panel *p = child<Investment_Outlay_Panel>(w, "Frame4");
    QTest::mouseClick(child<QPushButton>(p, "Cmd_Add_IO"), Qt::LeftButton);
    // The boxes aren't cleared here. The helper relies on Add leaving them empty, also when it is
    // called twice in a row; text left over would be joined to the new one.
    QTest::keyClicks(child<QLineEdit>(p, "Txt_Amount"), amount);
    QTest::keyClicks(child<QLineEdit>(p, "txt_Year"), year);
    QTest::keyClicks(child<QLineEdit>(p, "Txt_Month"), month);
    QTest::mouseClick(child<QPushButton>(p, "Cmd_Save_IO"), Qt::LeftButton);
}

struct Panel
{
    // Held as text, so that a case can also carry input which is no number, such as "abc", "12%"
    // or an empty field.
    QString name, category, wacc, inYear, inMonth, ofYear, ofMonth;
};

void fillPanel(frm_Investment_Data *w, const Panel &p)
{
    typeInto(child<QLineEdit>(w, "Txt_Name"), p.name);
    // The prefix asks for text typed into the combo box without choosing an entry. It is six
    // characters long, so "typed:Buildings" types "Buildings". An empty category leaves the combo
    // box as it is.
    if (p.category.startsWith(QLatin1String("typed:")))
        QTest::keyClicks(child<QComboBox>(w, "Cmb_Category2")->lineEdit(), p.category.mid(6));
    else if (!p.category.isEmpty())
        chooseCategory(w, p.category);
    typeInto(child<QLineEdit>(w, "Txt_WACC"), p.wacc);
    typeInto(child<QLineEdit>(w, "Txt_In_Use_Year"), p.inYear);
    typeInto(child<QLineEdit>(w, "Txt_In_Use_Month"), p.inMonth);
    typeInto(child<QLineEdit>(w, "Txt_Off_Use_Year"), p.ofYear);
    typeInto(child<QLineEdit>(w, "Txt_Off_Use_Month"), p.ofMonth);
}

// The object name of the control holding the window's focus (a combo box's own line edit
// counts as the combo box).
QString focusName(QWidget *w)
{
    // The window's focusWidget() names the child that would receive the focus, even while another
    // window is active. Without one the result is an empty string.
    QWidget *f = w->focusWidget();
    while (f && f->objectName().isEmpty())
        f = f->parentWidget();
    return f ? f->objectName() : QString();
}

// The enabled states the window shows, in the order of the state table: filter, summary
// frame, data panel, outlay panel, Add New, Undo, Save, Delete, then the outlay panel's Add,
// Save, Delete and input boxes (as the panel sets them, whatever its frame shows).
QString enabledStates(frm_Investment_Data *w)
{
    Investment_Outlay_Panel *p = child<Investment_Outlay_Panel>(w, "Frame4");
    // isEnabledTo(w) also reports off when a frame between the control and the window is disabled.
    // The outlay controls are asked relative to their panel instead, so right after loading the
    // panel reads off while its Add button reads on.
    const QList<bool> flags = {
        child<QComboBox>(w, "Cmb_Category")->isEnabledTo(w),  child<QGroupBox>(w, "Frame1")->isEnabledTo(w),
        child<QGroupBox>(w, "Frame3")->isEnabledTo(w),        p->isEnabledTo(w),
        child<QPushButton>(w, "Cmd_Add")->isEnabledTo(w),       child<QPushButton>(w, "Cmd_Undo")->isEnabledTo(w),
        child<QPushButton>(w, "Cmd_Save")->isEnabledTo(w),      child<QPushButton>(w, "Cmd_Delete")->isEnabledTo(w),
        child<QPushButton>(p, "Cmd_Add_IO")->isEnabledTo(p),    child<QPushButton>(p, "Cmd_Save_IO")->isEnabledTo(p),
        child<QPushButton>(p, "Cmd_Delete_IO")->isEnabledTo(p), child<QLineEdit>(p, "Txt_Amount")->isEnabledTo(p),
    };
    QStringList out;
    for (bool b : flags)
        out << (b ? QStringLiteral("on") : QStringLiteral("off"));
    return out.join(QLatin1Char(' '));
}

// Passes the checks of Save: June 2020 to December 2024 is well over the 13 months asked for, and
// "Marketing" is a listed category, stored as ID 4. Outlays must still be added separately.
const Panel ValidPanel{QStringLiteral("Gamma"), QStringLiteral("Marketing"), QStringLiteral("11.25"),
                       QStringLiteral("2020"),  QStringLiteral("6"),         QStringLiteral("2024"),
                       QStringLiteral("12")};

} // namespace

class InvestmentDataTest : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before each test and each data row, so the numbers shown and typed don't
    // depend on the locale of the machine.
    void init() { QLocale::setDefault(QLocale::c()); }

    void load_showsHeadingsFilterAndSummary();
    void load_keepsConnectionWhenReopeningFails();
    void summary_formatsAndOrders_data();
    void summary_formatsAndOrders();
    void summary_growsPastTwelveRows();
    void filter_listsOneCategory();
    void gridClick_showsInvestmentAndOutlays();
    void gridClick_onEmptyRowDoesNothing_data();
    void gridClick_onEmptyRowDoesNothing();

    void states_data();
    void states();

    void check_data();
    void check();

    void save_editedInvestmentReplacesOutlays();
    void save_newInvestmentStoresItWithOutlays();
    void save_failureLeavesStoredRowsUntouched_data();
    void save_failureLeavesStoredRowsUntouched();
    void save_refusedWithoutOutlays_leavesAWayToAddOne();
    void undo_afterAddNewStoresNothing();
    void undo_afterEditingRestoresStoredValues_data();
    void undo_afterEditingRestoresStoredValues();
    void closeWithUnsavedOutlays_data();
    void closeWithUnsavedOutlays();
    void delete_removesInvestmentWithItsOutlays();
    void delete_answeredNoChangesNothing();
    void delete_failureChangesNothing();

    void accessKeys_leaveMenuTitles();
};

void InvestmentDataTest::load_showsHeadingsFilterAndSummary()
{
    Scene s;
    QVERIFY(s.f.ok());
    auto *w = s.open();
    QCOMPARE(w->windowTitle(), QStringLiteral("Investment Data"));
    QCOMPARE(child<QLabel>(w, "lbl_BU")->text(), QStringLiteral("Unit A"));
    QCOMPARE(child<QLabel>(w, "lbl_Currency")->text(), QStringLiteral("Currency: SEK"));
    QStringList filter;
    for (int i = 0; i < child<QComboBox>(w, "Cmb_Category")->count(); ++i)
        filter << child<QComboBox>(w, "Cmb_Category")->itemText(i);
    // Both combo boxes list the categories by name. Only the filter has "All Categories" behind
    // them, which makes eight entries against seven.
    const QStringList names = {"Environment",           "Infrastructure", "Machinery",      "Marketing",
                               "Personnel Investments", "R & D",          "Working Capital"};
    QCOMPARE(filter, names + QStringList{"All Categories"});
    QCOMPARE(child<QComboBox>(w, "Cmb_Category")->currentText(), QStringLiteral("All Categories"));
    QCOMPARE(child<QComboBox>(w, "Cmb_Category2")->count(), names.size());
    // The list is filled but nothing is chosen yet, so an investment can't receive the first
    // category by accident.
    QCOMPARE(child<QComboBox>(w, "Cmb_Category2")->currentText(), QString());
    // isHidden() is true only for a widget that is hidden itself, so this doesn't pass merely
    // because a parent isn't shown.
    QVERIFY(child<QLineEdit>(w, "Txt_Category_ID")->isHidden());

    FlexGrid *g = child<FlexGrid>(w, "Flexdata");
    // The header and eleven rows, though only Alpha and Beta are listed: the grid doesn't shrink
    // below twelve rows.
    QCOMPARE(g->rows(), 12);
    QStringList header;
    for (int c = 0; c < g->cols(); ++c)
        header << g->textMatrix(0, c);
    QCOMPARE(header, (QStringList{"", "Business Unit", "Category", "Amount", "WACC", "In Use", "Off Use", "ID"}));
    // The expected width is converted with the same grid, so the comparison holds at other screen
    // resolutions too.
    QCOMPARE(g->columnWidth(0), twipsToPixels(g, 300));
    QCOMPARE(g->columnWidth(4), twipsToPixels(g, 800));
    // The ID column is as narrow as the other short number columns.
    QCOMPARE(g->columnWidth(7), twipsToPixels(g, 800));
    QVERIFY(s.f.messages.records.isEmpty());
}

void InvestmentDataTest::load_keepsConnectionWhenReopeningFails()
{
    Scene s;
    // Set before open(), so the window is told to reopen a file that doesn't exist. It must report
    // the failure and go on with the connection it already had.
    s.f.g.DB_Path = QStringLiteral("missing.mdb");
    auto *w = s.open();
    // The message names the full path in the platform's notation, so the expected text is built
    // from the working directory of the test run.
    const QString path = QDir::toNativeSeparators(QFileInfo(QStringLiteral("missing.mdb")).absoluteFilePath());
    QCOMPARE(s.f.messages.texts(), QStringList{QStringLiteral("3024 :Could not find file '%1'.").arg(path)});
    QVERIFY(s.f.db.Main_Database.isOpen());
    QCOMPARE(child<QComboBox>(w, "Cmb_Category")->count(), 8);
    // Beta comes first because Infrastructure sorts before Machinery; the row proves that the old
    // connection still delivers data.
    QCOMPARE(child<FlexGrid>(w, "Flexdata")->textMatrix(1, 1), QStringLiteral("Beta"));
}

void InvestmentDataTest::summary_formatsAndOrders_data()
{
    QTest::addColumn<double>("wacc");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("cut, not rounded") << 12.3456 << "12.345%";
    // No trailing point or zeros are shown: 7.0 becomes "7%".
    QTest::newRow("whole") << 7.0 << "7%";
    QTest::newRow("one decimal") << 12.5 << "12.5%";
    // The nearest binary number lies just below 8.2. Cutting its digits after the third decimal
    // without care would give 8.199.
    QTest::newRow("binary fraction stays") << 8.2 << "8.2%";
    // Rounding would give 0.002; the third decimal is kept and the rest dropped.
    QTest::newRow("just below a thousandth") << 0.0019999 << "0.001%";
    // clang-format on
}

void InvestmentDataTest::summary_formatsAndOrders()
{
    QFETCH(double, wacc);
    QFETCH(QString, shown);
    Scene s;
    // Shares category and in-use year with Alpha, so only the off-use year decides between them:
    // 2030 comes before 2025.
    const int inv = s.f.addInvestment(s.unit, QStringLiteral("Zeta"), 2, wacc, 2010, 1, 2030, 1);
    // Together with the next outlay the sum is 1234568.5, which must appear as 1,234,569. Rounding
    // halves to the even number would give 1,234,568.
    s.f.addOutlay(inv, 1234567.5, 2009, 1);
    s.f.addOutlay(inv, 1, 2009, 2);
    // Earlier in use than Alpha and Zeta, and out of use before both.
    const int early = s.f.addInvestment(s.unit, QStringLiteral("Early"), 2, 6, 2005, 1, 2020, 1);
    s.f.addOutlay(early, 40, 2004, 1);
    auto *w = s.open();
    FlexGrid *g = child<FlexGrid>(w, "Flexdata");
    // Category name, then in-use year up, then off-use year down; Idle has no outlays.
    QStringList rows;
    for (int r = 1; r <= 4; ++r) {
        QStringList cells;
        for (int c = 1; c <= 7; ++c)
            cells << g->textMatrix(r, c);
        rows << cells.join(QLatin1Char('|'));
    }
    // The percent signs in these texts are followed by a bar and not by a digit, so arg() doesn't
    // take them for placeholders.
    QCOMPARE(rows, (QStringList{QStringLiteral("Beta|Infrastructure|700|8%|2012|2030|%1").arg(s.beta),
                                QStringLiteral("Early|Machinery|40|6%|2005|2020|%1").arg(early),
                                QStringLiteral("Zeta|Machinery|1,234,569|%1|2010|2030|%2").arg(shown).arg(inv),
                                QStringLiteral("Alpha|Machinery|3,500|9.5%|2010|2025|%1").arg(s.alpha)}));
    // The row after the four listed ones is blank, which shows that Idle was left out.
    QCOMPARE(g->textMatrix(5, 1), QString());
}

void InvestmentDataTest::summary_growsPastTwelveRows()
{
    Scene s;
    // Eleven investments would just fill the grid's usual twelve rows with the header. Alpha and
    // Beta bring the count to thirteen and force it to grow.
    for (int i = 0; i < 11; ++i)
        s.f.addOutlay(s.f.addInvestment(s.unit, QStringLiteral("More %1").arg(i), 4, 10, 2000 + i, 1, 2030, 1), 10,
                      2000, 1);
    auto *w = s.open();
    QCOMPARE(child<FlexGrid>(w, "Flexdata")->rows(), 14); // 13 investments with outlays and the header
}

void InvestmentDataTest::filter_listsOneCategory()
{
    Scene s;
    auto *w = s.open();
    chooseFilter(w, QStringLiteral("Machinery"));
    QCOMPARE(child<FlexGrid>(w, "Flexdata")->textMatrix(1, 1), QStringLiteral("Alpha"));
    // Beta stood among the rows before, so this also shows that the rows of the previous filter
    // are cleared.
    QCOMPARE(child<FlexGrid>(w, "Flexdata")->textMatrix(2, 1), QString());
    chooseFilter(w, QStringLiteral("R & D")); // only Idle, which has no outlays
    QCOMPARE(child<FlexGrid>(w, "Flexdata")->rows(), 12);
    for (int r = 1; r < 12; ++r)
        QCOMPARE(child<FlexGrid>(w, "Flexdata")->textMatrix(r, 1), QString());
    chooseFilter(w, QStringLiteral("All Categories"));
    QCOMPARE(child<FlexGrid>(w, "Flexdata")->textMatrix(1, 1), QStringLiteral("Beta"));
    QCOMPARE(child<FlexGrid>(w, "Flexdata")->textMatrix(2, 1), QStringLiteral("Alpha"));
}

void InvestmentDataTest::gridClick_showsInvestmentAndOutlays()
{
    Scene s;
    auto *w = s.open();
    selectInvestment(w, QStringLiteral("Alpha"));
    // The ID decides which investment is current, not the name, which need not be unique.
    QCOMPARE(w->currentInvestmentId(), s.alpha);
    QCOMPARE(child<QLineEdit>(w, "Txt_Name")->text(), QStringLiteral("Alpha"));
    QCOMPARE(child<QComboBox>(w, "Cmb_Category2")->currentText(), QStringLiteral("Machinery"));
    // The hidden box holds the ID that belongs to the category name shown beside it.
    QCOMPARE(child<QLineEdit>(w, "Txt_Category_ID")->text(), QStringLiteral("2"));
    QCOMPARE(child<QLineEdit>(w, "Txt_WACC")->text(), QStringLiteral("9.5"));
    QCOMPARE(child<QLineEdit>(w, "Txt_In_Use_Year")->text(), QStringLiteral("2010"));
    QCOMPARE(child<QLineEdit>(w, "Txt_In_Use_Month")->text(), QStringLiteral("3"));
    QCOMPARE(child<QLineEdit>(w, "Txt_Off_Use_Year")->text(), QStringLiteral("2025"));
    QCOMPARE(child<QLineEdit>(w, "Txt_Off_Use_Month")->text(), QStringLiteral("12"));
    FlexGrid *og = child<FlexGrid>(w, "Outlay_Flexgrid");
    // As in the summary there is a minimum size: the header and seven rows, of which Alpha fills
    // two.
    QCOMPARE(og->rows(), 8);
    QCOMPARE(og->textMatrix(1, 1) + "|" + og->textMatrix(1, 2) + "|" + og->textMatrix(1, 3),
             QStringLiteral("1,000|2009|4"));
    QCOMPARE(og->textMatrix(2, 1) + "|" + og->textMatrix(2, 2) + "|" + og->textMatrix(2, 3),
             QStringLiteral("2,500|2010|1"));
    QCOMPARE(og->textMatrix(3, 1), QString());
    QCOMPARE(w->mode(), frm_Investment_Data::Mode::Browsing); // showing values is no edit
}

void InvestmentDataTest::gridClick_onEmptyRowDoesNothing_data()
{
    QTest::addColumn<bool>("investments");
    // clang-format off
    QTest::newRow("unit with investments") << true;
    QTest::newRow("unit without investments") << false;
    // clang-format on
}

void InvestmentDataTest::gridClick_onEmptyRowDoesNothing()
{
    QFETCH(bool, investments);
    Scene s;
    // Done before the window opens, so that it loads a unit with nothing to list.
    if (!investments)
        s.f.exec(QStringLiteral("DELETE FROM Investment WHERE BU_ID = ?"), {s.unit});
    auto *w = s.open();
    if (!investments) {
        QCOMPARE(child<FlexGrid>(w, "Flexdata")->rows(), 12); // the header and 11 empty rows
        // Name and ID are joined, so one comparison shows that neither column holds anything. A
        // leftover ID would let a click select an investment that doesn't exist.
        for (int r = 1; r < 12; ++r)
            QCOMPARE(child<FlexGrid>(w, "Flexdata")->textMatrix(r, 1) + child<FlexGrid>(w, "Flexdata")->textMatrix(r, 7), QString());
    }
    const QString before = enabledStates(w);
    // With two investments listed, row 5 is one of the blank filler rows, so a click finds no ID
    // there.
    clickCell(child<FlexGrid>(w, "Flexdata"), 5, 1);
    clickCell(child<FlexGrid>(w, "Flexdata"), 0, 1); // the header
    // An ID of 0 stands for no current investment.
    QCOMPARE(w->currentInvestmentId(), 0);
    QCOMPARE(enabledStates(w), before);
    QCOMPARE(child<QLineEdit>(w, "Txt_Name")->text(), QString());
}

// Steps: "grid:NAME", "filter:NAME", "type:BOX=TEXT", "category:NAME", "add", "save", "undo",
// "delete", "valid" (fills the data panel with valid values), "outlay" (adds one outlay
// row), "outlayClick:ROW", "outlayAdd", "outlayDelete".
void InvestmentDataTest::states_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    // filter frame1 frame3 frame4 add undo save delete | ioAdd ioSave ioDelete ioInputs
    // clang-format off
    QTest::newRow("window load") << QStringList{} << "on on off off on off off off on off off off";
    QTest::newRow("filter click") << QStringList{"filter:Machinery"} << "on on off off on off off off on off off off";
    // In contrast to the row above, an investment is already shown. It stays open under the new
    // filter, but the outlay row chosen before is let go, so its Save, Delete and boxes are off
    // again.
    QTest::newRow("filter click after a selection") << QStringList{"grid:Alpha", "outlayClick:1", "filter:Machinery"} << "on on on on on off off off on off off off";
    QTest::newRow("grid click") << QStringList{"grid:Alpha"} << "on on on on on off off on on off off off";
    // Filling the boxes from the database changes their text too. The state must remain that of
    // browsing, or each selection would lock the summary.
    QTest::newRow("showing another investment is no edit") << QStringList{"grid:Alpha", "grid:Beta"} << "on on on on on off off on on off off off";
    // The first edit locks the filter and the summary, so the user can't move to another
    // investment with changes pending, and turns Undo and Save on.
    QTest::newRow("typing starts editing") << QStringList{"grid:Alpha", "type:Txt_WACC=7"} << "off off on on off on on on on off off off";
    QTest::newRow("choosing a category starts editing") << QStringList{"grid:Alpha", "category:Marketing"} << "off off on on off on on on on off off off";
    // Save stays off until something has been typed, and Delete is off because the new investment
    // has no stored row yet.
    QTest::newRow("add new") << QStringList{"grid:Alpha", "add"} << "off off on on off on on off on off off off";
    QTest::newRow("typing while adding") << QStringList{"add", "type:Txt_Name=X"} << "off off on on off on on off on off off off";
    QTest::newRow("save after editing") << QStringList{"grid:Alpha", "type:Txt_WACC=7", "save"} << "on on on on on off off on on off off off";
    QTest::newRow("save after add new") << QStringList{"add", "valid", "outlay", "save"} << "on on on on on off off off on off off off";
    QTest::newRow("undo after editing") << QStringList{"grid:Alpha", "type:Txt_WACC=7", "undo"} << "on on off on on off off on on off off off";
    QTest::newRow("undo after add new") << QStringList{"grid:Alpha", "add", "undo"} << "on on off off on off off off on off off off";
    QTest::newRow("confirmed delete") << QStringList{"grid:Alpha", "delete"} << "on on on on on off off off on off off off";
    QTest::newRow("confirmed delete while editing") << QStringList{"grid:Alpha", "type:Txt_WACC=7", "delete"} << "on on on on on off off off on off off off";
    QTest::newRow("outlay row clicked") << QStringList{"grid:Alpha", "outlayClick:2"} << "on on on on on off off on on on on on";
    // Opening a row for entry changes only the outlay panel. The window's own buttons still read
    // as browsing until the row is saved into the grid.
    QTest::newRow("outlay add") << QStringList{"grid:Alpha", "outlayAdd"} << "on on on on on off off on off on off on";
    // A row put into the grid counts as an edit of the investment, as does a row removed in the
    // next case.
    QTest::newRow("outlay row saved") << QStringList{"grid:Alpha", "outlay"} << "off off on on off on on on on off off off";
    QTest::newRow("outlay row deleted") << QStringList{"grid:Alpha", "outlayClick:1", "outlayDelete"} << "off off on on off on on on on off on off";
    // Beta has a single outlay, so deleting it leaves the investment without any and the window's
    // Save is refused.
    QTest::newRow("save refused without outlays") << QStringList{"grid:Beta", "outlayClick:1", "outlayDelete", "save"} << "off off on on off on on on on off on off";
    QTest::newRow("save refused without outlays, row entry stays open") << QStringList{"grid:Beta", "outlayClick:1", "outlayDelete", "outlayAdd", "save"} << "off off on on off on on on off on off on";
    // Undo also closes an outlay row that was being entered, so that no half-typed row is carried
    // over to the next investment.
    QTest::newRow("undo after add new with a row entry") << QStringList{"grid:Alpha", "add", "outlayAdd", "undo"} << "on on off off on off off off on off off off";
    QTest::newRow("undo after editing with a row chosen") << QStringList{"grid:Alpha", "type:Txt_WACC=7", "outlayClick:2", "undo"} << "on on off on on off off on on off off off";
    QTest::newRow("confirmed delete with a row entry") << QStringList{"grid:Alpha", "outlayAdd", "delete"} << "on on on on on off off off on off off off";
    // clang-format on
}

void InvestmentDataTest::states()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    Scene s;
    auto *w = s.open();
    Investment_Outlay_Panel *p = child<Investment_Outlay_Panel>(w, "Frame4");
    for (const QString &step : steps) {
        // Takes what follows the first colon: "type:Txt_WACC=7" gives "Txt_WACC=7", which is split
        // at the equals sign below. A step without a colon gives an empty text.
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (step.startsWith(QLatin1String("grid:"))) {
            selectInvestment(w, arg);
        } else if (step.startsWith(QLatin1String("filter:"))) {
            chooseFilter(w, arg);
        } else if (step.startsWith(QLatin1String("type:"))) {
            auto *box = w->findChild<QLineEdit *>(arg.section(QLatin1Char('='), 0, 0));
            QVERIFY(box);
            typeInto(box, arg.section(QLatin1Char('='), 1));
        } else if (step.startsWith(QLatin1String("category:"))) {
            chooseCategory(w, arg);
        } else if (step == QLatin1String("add")) {
            QTest::mouseClick(child<QPushButton>(w, "Cmd_Add"), Qt::LeftButton);
        } else if (step == QLatin1String("save")) {
            QTest::mouseClick(child<QPushButton>(w, "Cmd_Save"), Qt::LeftButton);
        } else if (step == QLatin1String("undo")) {
            QTest::mouseClick(child<QPushButton>(w, "Cmd_Undo"), Qt::LeftButton);
        } else if (step == QLatin1String("delete")) {
            // Queued first, because the question is asked and answered while the click is being
            // handled.
            s.f.messages.script = {Messages::Answer::Yes};
            QTest::mouseClick(child<QPushButton>(w, "Cmd_Delete"), Qt::LeftButton);
        } else if (step == QLatin1String("valid")) {
            fillPanel(w, ValidPanel);
        } else if (step == QLatin1String("outlay")) {
            addOutlay(w, QStringLiteral("100"), QStringLiteral("2019"), QStringLiteral("3"));
        } else if (step.startsWith(QLatin1String("outlayClick:"))) {
            clickCell(child<FlexGrid>(p, "Outlay_Flexgrid"), arg.toInt(), 1);
        } else if (step == QLatin1String("outlayAdd")) {
            QTest::mouseClick(child<QPushButton>(p, "Cmd_Add_IO"), Qt::LeftButton);
        } else if (step == QLatin1String("outlayDelete")) {
            QTest::mouseClick(child<QPushButton>(p, "Cmd_Delete_IO"), Qt::LeftButton);
        } else {
            // A misspelled step fails the row instead of being skipped, which would compare the
            // wrong state.
            QFAIL(qPrintable(step));
        }
    }
    QCOMPARE(enabledStates(w), expected);
}

void InvestmentDataTest::check_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("wacc");
    QTest::addColumn<QString>("inYear");
    QTest::addColumn<QString>("inMonth");
    QTest::addColumn<QString>("ofYear");
    QTest::addColumn<QString>("ofMonth");
    QTest::addColumn<bool>("outlay");
    QTest::addColumn<QString>("message"); // empty: the investment is stored
    QTest::addColumn<QString>("title");
    // Where a check has a field to point at, the focus has to move there; the empty-field and
    // missing-outlay messages leave it where it was.
    QTest::addColumn<QString>("focus"); // the starting focus Txt_WACC when unchanged

    const QString all = QStringLiteral("You must enter values in all fields!");
    const QString years = QStringLiteral("Valid Years are between 1850 and 2100");
    const QString months = QStringLiteral("Valid Month data is between 1 and 12");
    // Two texts for two situations: this one answers an off-use year that isn't later than the
    // in-use year, the next one a later year that still leaves too short a life. They are compared
    // letter by letter, so the cases also show which check spoke.
    const QString mest = QStringLiteral("Economic life mest be at least 13 months!");
    const QString must = QStringLiteral("Economic life must be at least 13 months!");
    const QString inv = QStringLiteral("Invalid Data");
    // Takes the values in the order of the columns above. The stream operator matches values to
    // columns by position, so a new column needs a place in both.
    auto row = [](const char *tag, QString n, QString c, QString wacc, QString iy, QString im, QString oy, QString om,
                  bool outlay, QString msg, QString title, QString focus) {
        // clang-format off
        QTest::newRow(tag) << n << c << wacc << iy << im << oy << om << outlay << msg << title << focus;
        // clang-format on
    };
    row("empty name", "", "Machinery", "10", "2000", "6", "2005", "6", true, all, inv, "Txt_WACC");
    row("blank name", "   ", "Machinery", "10", "2000", "6", "2005", "6", true, all, inv, "Txt_WACC");
    row("no category chosen", "N", "", "10", "2000", "6", "2005", "6", true, all, inv, "Txt_WACC");
    row("empty WACC", "N", "Machinery", "", "2000", "6", "2005", "6", true, all, inv, "Txt_WACC");
    row("empty off-use month", "N", "Machinery", "10", "2000", "6", "2005", "", true, all, inv, "Txt_WACC");
    row("empty in-use year", "N", "Machinery", "10", "", "6", "2005", "6", true, all, inv, "Txt_WACC");
    row("typed category not in the list", "N", "typed:Buildings", "10", "2000", "6", "2005", "6", true,
        "Select an investment category!", inv, "Cmb_Category2");
    row("in-use year 1849", "N", "Machinery", "10", "1849", "6", "2005", "6", true, years, inv, "Txt_In_Use_Year");
    // The off-use year 2105 is out of range as well; the focus shows that the in-use year is
    // examined first.
    row("in-use year 2101", "N", "Machinery", "10", "2101", "6", "2105", "6", true, years, inv, "Txt_In_Use_Year");
    // Letters in a year are answered by the range message, not by the conversion error that
    // "2001.5" meets further down.
    row("in-use year letters", "N", "Machinery", "10", "abc", "6", "2005", "6", true, years, inv, "Txt_In_Use_Year");
    row("in-use month 0", "N", "Machinery", "10", "2000", "0", "2005", "6", true, months, inv, "Txt_In_Use_Month");
    row("in-use month 13", "N", "Machinery", "10", "2000", "13", "2005", "6", true, months, inv, "Txt_In_Use_Month");
    row("off-use year 1849", "N", "Machinery", "10", "2000", "6", "1849", "6", true, years, inv, "Txt_Off_Use_Year");
    row("off-use year 2101", "N", "Machinery", "10", "2000", "6", "2101", "6", true, years, inv, "Txt_Off_Use_Year");
    row("off-use month 0", "N", "Machinery", "10", "2000", "6", "2005", "0", true, months, inv, "Txt_Off_Use_Month");
    row("off-use month 13", "N", "Machinery", "10", "2000", "6", "2005", "13", true, months, inv, "Txt_Off_Use_Month");
    row("same year", "N", "Machinery", "10", "2000", "1", "2000", "12", true, mest, inv, "Txt_Off_Use_Year");
    row("off-use before in-use", "N", "Machinery", "10", "2001", "1", "2000", "12", true, mest, inv,
        "Txt_Off_Use_Year");
    // For a start in June 2000, July 2001 is still refused. The case "13 months" below has August
    // 2001, which is the first end month accepted for this start, so the two rows hold the limit
    // from both sides.
    row("12 months", "N", "Machinery", "10", "2000", "6", "2001", "7", true, must, inv, "Txt_Off_Use_Year");
    row("11 months", "N", "Machinery", "10", "2000", "6", "2001", "5", true, must, inv, "Txt_Off_Use_Year");
    // Here the value fails on conversion. That is reported under the application's title, with the
    // error number and a hint on what the field takes.
    row("WACC with percent sign", "N", "Machinery", "12%", "2000", "6", "2005", "6", true, "13 :Type mismatch\n\nWACC takes the required return in percent, such as 9.5.", "Tarvik", "Txt_WACC");
    // 2001.5 lies between 1850 and 2100, so the range check lets it through and it fails only
    // where a whole year is needed.
    row("year with decimals", "N", "Machinery", "10", "2000", "6", "2001.5", "6", true, "13 :Type mismatch\n\nThe end year takes a whole year, such as 2030.", "Tarvik", "Txt_Off_Use_Year");
    row("no outlays", "N", "Machinery", "10", "2000", "6", "2005", "6", false, "You must enter investment outlays!",
        "Data Missing", "Txt_WACC");
    // Where several checks fail, the first in order speaks.
    row("no category, in-use year 1849", "N", "typed:Buildings", "10", "1849", "6", "2005", "6", true,
        "Select an investment category!", inv, "Cmb_Category2");
    // Together with the neighbouring rows this fixes the order of the checks: category, in-use
    // fields, off-use fields, economic life, conversion of the numbers, and the outlays last.
    row("in-use month 13, off-use year 1849", "N", "Machinery", "10", "2000", "13", "1849", "6", true, months, inv,
        "Txt_In_Use_Month");
    row("off-use month 0, same year", "N", "Machinery", "10", "2000", "6", "2000", "0", true, months, inv,
        "Txt_Off_Use_Month");
    row("same year, WACC with percent sign", "N", "Machinery", "12%", "2000", "1", "2000", "12", true, mest, inv,
        "Txt_Off_Use_Year");
    row("12 months, no outlays", "N", "Machinery", "10", "2000", "6", "2001", "7", false, must, inv,
        "Txt_Off_Use_Year");
    row("WACC with percent sign, no outlays", "N", "Machinery", "12%", "2000", "6", "2005", "6", false, "13 :Type mismatch\n\nWACC takes the required return in percent, such as 9.5.", "Tarvik", "Txt_WACC");
    row("13 months", "N", "Machinery", "10", "2000", "6", "2001", "8", true, "", "", "");
    row("December to January", "N", "Machinery", "10", "2000", "12", "2002", "1", true, "", "", "");
    // Both limits of the years and of the months belong to the valid range.
    row("bounds 1850 and 2100, months 1 and 12", "N", "Machinery", "10", "1850", "1", "2100", "12", true, "", "", "");
    // A comma is accepted as the decimal sign, and a required return below zero is no error.
    row("negative WACC with comma", "N", "Machinery", "-1,5", "2000", "6", "2005", "6", true, "", "", "");
}

void InvestmentDataTest::check()
{
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(QString, wacc);
    QFETCH(QString, inYear);
    QFETCH(QString, inMonth);
    QFETCH(QString, ofYear);
    QFETCH(QString, ofMonth);
    QFETCH(bool, outlay);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(QString, focus);

    Scene s;
    auto *w = s.open();
    // Taken before Add is pressed, so the comparison covers the whole path from the new investment
    // to the refused save.
    const QStringList investmentsBefore = s.investments();
    const QStringList outlaysBefore = s.outlays();
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Add"), Qt::LeftButton);
    fillPanel(w, {name, category, wacc, inYear, inMonth, ofYear, ofMonth});
    if (outlay)
        addOutlay(w, QStringLiteral("100"), QStringLiteral("2000"), QStringLiteral("1"));
    // Filling the panel and adding the outlay must stay silent. A message recorded later can then
    // only come from Save.
    QCOMPARE(s.f.messages.records.size(), 0);
    // A known starting point, so that a check which moves the focus can be told from one that
    // doesn't.
    child<QLineEdit>(w, "Txt_WACC")->setFocus();
    // click() leaves the focus where it is. A simulated mouse click could move it to the button
    // and hide where the check put it.
    child<QPushButton>(w, "Cmd_Save")->click();

    if (message.isEmpty()) {
        QCOMPARE(s.f.messages.texts(), QStringList());
        QCOMPARE(s.investments().size(), investmentsBefore.size() + 1);
        QCOMPARE(w->mode(), frm_Investment_Data::Mode::Browsing);
        return;
    }
    QCOMPARE(s.f.messages.texts(), QStringList{message});
    QCOMPARE(s.f.messages.records.first().title, title);
    // The checks' own messages carry the information icon; a failed conversion is reported
    // as a failure, with none.
    QCOMPARE(s.f.messages.records.first().icon,
             title == Messages::applicationTitle() ? Messages::Icon::None : Messages::Icon::Information);
    QCOMPARE(s.f.messages.records.first().buttons, Messages::Buttons::Ok);
    QCOMPARE(focusName(w), focus);
    // Nothing written, everything kept as typed, still adding.
    QCOMPARE(s.investments(), investmentsBefore);
    QCOMPARE(s.outlays(), outlaysBefore);
    QCOMPARE(w->mode(), frm_Investment_Data::Mode::Adding);
    QCOMPARE(child<QLineEdit>(w, "Txt_Name")->text(), name);
    QCOMPARE(child<QLineEdit>(w, "Txt_WACC")->text(), wacc);
    QCOMPARE(child<QLineEdit>(w, "Txt_In_Use_Year")->text(), inYear);
    QCOMPARE(child<QLineEdit>(w, "Txt_Off_Use_Month")->text(), ofMonth);
    QCOMPARE(child<QComboBox>(w, "Cmb_Category2")->currentText(),
             category.startsWith(QLatin1String("typed:")) ? category.mid(6) : category);
    // A refusal for missing outlays doesn't open the input boxes by itself; the user has to press
    // Add in the panel.
    if (!outlay)
        QVERIFY(!child<QLineEdit>(w, "Txt_Amount")->isEnabledTo(child<Investment_Outlay_Panel>(w, "Frame4")));
}

void InvestmentDataTest::save_editedInvestmentReplacesOutlays()
{
    Scene s;
    auto *w = s.open();
    // Reset after loading, so that a true at the end can only come from the actions of the test.
    s.f.g.Recalc_Needed = false;
    selectInvestment(w, QStringLiteral("Alpha"));
    typeInto(child<QLineEdit>(w, "Txt_Name"), QStringLiteral("Alpha 2"));
    chooseCategory(w, QStringLiteral("Environment"));
    typeInto(child<QLineEdit>(w, "Txt_WACC"), QStringLiteral("12,25"));
    // Delete the first outlay, add one with decimals.
    clickCell(child<FlexGrid>(w, "Outlay_Flexgrid"), 1, 1);
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Delete_IO"), Qt::LeftButton);
    // Shown and stored as 13. With Alpha's remaining 2500.4, shown as 2,500, the new total in the
    // summary is 2,513.
    addOutlay(w, QStringLiteral("12.6"), QStringLiteral("2011"), QStringLiteral("2"));
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Save"), Qt::LeftButton);

    QCOMPARE(s.f.messages.texts(), QStringList());
    QCOMPARE(s.f.rows(QStringLiteral("SELECT Name, Category_ID, IWACC FROM Investment WHERE ID = ?"), {s.alpha}),
             QStringList{"Alpha 2|6|12.25"});
    // Stored as the grid shows them: whole amounts, in grid order.
    QCOMPARE(
        s.f.rows(QStringLiteral("SELECT Amount, YI, MI, Tmp FROM Sub_Investment WHERE Investment_ID = ? ORDER BY ID"),
                 {s.alpha}),
        (QStringList{"2500|2010|1|0", "13|2011|2|0"}));
    // Beta's outlay and the one of the other unit must survive, since saving replaces the outlays
    // of this investment only.
    QCOMPARE(s.f.rows(QStringLiteral("SELECT count(*) FROM Sub_Investment WHERE Investment_ID <> ?"), {s.alpha}),
             QStringList{"2"});
    QCOMPARE(s.f.g.Recalc_Needed, true);
    QCOMPARE(s.shell.checks, 1);
    QCOMPARE(w->mode(), frm_Investment_Data::Mode::Browsing);
    QCOMPARE(focusName(w), QStringLiteral("Cmd_Add"));
    // Looked up by name, as the new category moves the investment to another place in the sorted
    // list.
    const int row = summaryRow(child<FlexGrid>(w, "Flexdata"), QStringLiteral("Alpha 2"));
    QVERIFY(row > 0);
    QCOMPARE(child<FlexGrid>(w, "Flexdata")->textMatrix(row, 3), QStringLiteral("2,513"));
    QCOMPARE(child<QLineEdit>(w, "Txt_WACC")->text(), QStringLiteral("12.25"));
}

void InvestmentDataTest::save_newInvestmentStoresItWithOutlays()
{
    Scene s;
    // No unit has outlays left, so the menu state must rise from NoOutlays to UnitChosen through
    // this save.
    s.f.exec(QStringLiteral("DELETE FROM Sub_Investment"));
    auto *w = s.open();
    s.f.g.Menu_State = MenuState::NoOutlays;
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Add"), Qt::LeftButton);
    QCOMPARE(focusName(w), QStringLiteral("Txt_Name"));
    fillPanel(w, ValidPanel);
    // The thousands separators typed here are accepted and dropped: 1234567 is stored.
    addOutlay(w, QStringLiteral("1,234,567"), QStringLiteral("2019"), QStringLiteral("11"));
    // An amount of zero is a valid outlay and is stored like the others.
    addOutlay(w, QStringLiteral("0"), QStringLiteral("2020"), QStringLiteral("1"));
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Save"), Qt::LeftButton);

    QCOMPARE(s.f.messages.texts(), QStringList());
    const int id = s.f.scalar(QStringLiteral("SELECT max(ID) FROM Investment")).toInt();
    QVERIFY(id > s.idle);
    QCOMPARE(w->currentInvestmentId(), id);
    QCOMPARE(s.f.rows(QStringLiteral("SELECT BU_ID, Name, Category_ID, IWACC, In_Use_Year, In_Use_Month, Of_Use_Year, "
                                     "Of_Use_Month FROM Investment WHERE ID = ?"),
                      {id}),
             QStringList{QStringLiteral("%1|Gamma|4|11.25|2020|6|2024|12").arg(s.unit)});
    QCOMPARE(s.outlays(),
             (QStringList{QStringLiteral("%1|1234567|2019|11").arg(id), QStringLiteral("%1|0|2020|1").arg(id)}));
    QCOMPARE(s.shell.checks, 1);
    QCOMPARE(s.f.g.Menu_State, MenuState::UnitChosen);
    // The only investment with outlays now, hence the first row. Its ID in the last column is what
    // a later click will select.
    QCOMPARE(child<FlexGrid>(w, "Flexdata")->textMatrix(1, 1), QStringLiteral("Gamma"));
    QCOMPARE(child<FlexGrid>(w, "Flexdata")->textMatrix(1, 7), QString::number(id));
}

void InvestmentDataTest::save_failureLeavesStoredRowsUntouched_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("trigger");
    // clang-format off
    QTest::newRow("edit, outlay refused") << false << "CREATE TRIGGER refuse BEFORE INSERT ON Sub_Investment WHEN NEW.Amount = " "666 BEGIN SELECT RAISE(ABORT, 'disk is full'); END";
    QTest::newRow("edit, investment refused") << false << "CREATE TRIGGER refuse BEFORE UPDATE ON Investment BEGIN SELECT RAISE(ABORT, 'disk is full'); END";
    QTest::newRow("new, outlay refused") << true << "CREATE TRIGGER refuse BEFORE INSERT ON Sub_Investment WHEN NEW.Amount = " "666 BEGIN SELECT RAISE(ABORT, 'disk is full'); END";
    // clang-format on
}

void InvestmentDataTest::save_failureLeavesStoredRowsUntouched()
{
    QFETCH(bool, adding);
    QFETCH(QString, trigger);
    Scene s;
    {
        // The trigger is put into the data file through a connection of its own, which is closed
        // again before the window opens. The functions return an error that reads as false on
        // success.
        QSqlDatabase data;
        QVERIFY(!Database::openPlain(s.f.dataPath(), false, data));
        QVERIFY(!execute(data, trigger));
        Database::close(data);
    }
    auto *w = s.open();
    const QStringList investmentsBefore = s.investments();
    const QStringList outlaysBefore = s.outlays();
    if (adding) {
        QTest::mouseClick(child<QPushButton>(w, "Cmd_Add"), Qt::LeftButton);
        fillPanel(w, ValidPanel);
    } else {
        selectInvestment(w, QStringLiteral("Alpha"));
        typeInto(child<QLineEdit>(w, "Txt_Name"), QStringLiteral("Renamed"));
    }
    // The order matters: the outlay of 5 is accepted first, then 666 makes the save fail half-way.
    addOutlay(w, QStringLiteral("5"), QStringLiteral("2011"), QStringLiteral("1"));
    addOutlay(w, QStringLiteral("666"), QStringLiteral("2012"), QStringLiteral("1"));
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Save"), Qt::LeftButton);

    QCOMPARE(s.f.messages.texts(), QStringList{"3000 :disk is full"});
    QCOMPARE(s.f.messages.records.first().title, QStringLiteral("Tarvik"));
    QCOMPARE(s.investments(), investmentsBefore);
    QCOMPARE(s.outlays(), outlaysBefore);
    // The menus are re-evaluated only after a save that was stored.
    QCOMPARE(s.shell.checks, 0);
    // The window stays in the mode it was in, with the typed values and Save still available, so
    // the user can try again once the cause is gone.
    QCOMPARE(w->mode(), adding ? frm_Investment_Data::Mode::Adding : frm_Investment_Data::Mode::Editing);
    QCOMPARE(child<QPushButton>(w, "Cmd_Save")->isEnabled(), true);
    QCOMPARE(child<QLineEdit>(w, "Txt_Name")->text(), adding ? ValidPanel.name : QStringLiteral("Renamed"));
}

// "Add" pressed in the outlay panel, then "&Save" of the window before the row was saved: the
// refusal disables the input boxes, and the panel offers "Add" again rather than a "Save" of
// boxes that cannot be filled.
void InvestmentDataTest::save_refusedWithoutOutlays_leavesAWayToAddOne()
{
    Scene s;
    auto *w = s.open();
    Investment_Outlay_Panel *p = child<Investment_Outlay_Panel>(w, "Frame4");
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Add"), Qt::LeftButton);
    fillPanel(w, ValidPanel);
    QTest::mouseClick(child<QPushButton>(p, "Cmd_Add_IO"), Qt::LeftButton);
    // Only the amount is typed before the window's Save, so the row isn't in the grid yet and
    // counts as missing.
    QTest::keyClicks(child<QLineEdit>(p, "Txt_Amount"), QStringLiteral("250"));
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Save"), Qt::LeftButton);
    QCOMPARE(s.f.messages.texts(), QStringList{"You must enter investment outlays!"});
    // The row being entered stays open with what was typed, so it can be finished.
    QCOMPARE(enabledStates(w), QStringLiteral("off off on on off on on off off on off on"));
    QCOMPARE(child<QLineEdit>(p, "Txt_Amount")->text(), QStringLiteral("250"));

    // Continues in the same row without typing the amount again; the 250 stored below is the one
    // entered before the refusal.
    QTest::keyClicks(child<QLineEdit>(p, "txt_Year"), QStringLiteral("2019"));
    QTest::keyClicks(child<QLineEdit>(p, "Txt_Month"), QStringLiteral("4"));
    QTest::mouseClick(child<QPushButton>(p, "Cmd_Save_IO"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Save"), Qt::LeftButton);
    // Still the single message from the first attempt, so the second save raised none.
    QCOMPARE(s.f.messages.texts(), QStringList{"You must enter investment outlays!"});
    QCOMPARE(w->mode(), frm_Investment_Data::Mode::Browsing);
    QCOMPARE(s.f.rows(QStringLiteral("SELECT Amount, YI, MI FROM Sub_Investment WHERE Investment_ID = ?"),
                      {w->currentInvestmentId()}),
             QStringList{"250|2019|4"});
}

void InvestmentDataTest::undo_afterAddNewStoresNothing()
{
    Scene s;
    auto *w = s.open();
    const QStringList investmentsBefore = s.investments();
    const QStringList outlaysBefore = s.outlays();
    // An investment is current before Add New. Undo doesn't return to it: afterwards no investment
    // is current and the boxes are empty.
    selectInvestment(w, QStringLiteral("Alpha"));
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Add"), Qt::LeftButton);
    fillPanel(w, ValidPanel);
    addOutlay(w, QStringLiteral("100"), QStringLiteral("2019"), QStringLiteral("3"));
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Undo"), Qt::LeftButton);

    QCOMPARE(s.investments(), investmentsBefore);
    QCOMPARE(s.outlays(), outlaysBefore);
    QCOMPARE(w->currentInvestmentId(), 0);
    FlexGrid *og = child<FlexGrid>(w, "Outlay_Flexgrid");
    QCOMPARE(og->rows(), 8);
    QCOMPARE(og->textMatrix(1, 1), QString());
    QCOMPARE(child<QLineEdit>(w, "Txt_Name")->text(), QString());
    QCOMPARE(focusName(w), QStringLiteral("Cmd_Add"));
    QCOMPARE(s.shell.checks, 0);
    QVERIFY(s.f.messages.records.isEmpty());
}

void InvestmentDataTest::undo_afterEditingRestoresStoredValues_data()
{
    QTest::addColumn<bool>("marked");
    // clang-format off
    QTest::newRow("no marked outlay") << false;
    QTest::newRow("a marked outlay") << true;
    // clang-format on
}

void InvestmentDataTest::undo_afterEditingRestoresStoredValues()
{
    QFETCH(bool, marked);
    Scene s;
    if (marked) {
        // Added and marked before the window opens, so the summary counts it at first: 1000 +
        // 2500.4 + 99 is shown as 3,599, and as 3,500 once Undo has removed it.
        s.f.addOutlay(s.alpha, 99, 2012, 1);
        s.f.exec(QStringLiteral("UPDATE Sub_Investment SET Tmp = -1 WHERE Amount = 99"));
    }
    auto *w = s.open();
    s.f.g.Recalc_Needed = false;
    QCOMPARE(child<FlexGrid>(w, "Flexdata")->textMatrix(summaryRow(child<FlexGrid>(w, "Flexdata"), QStringLiteral("Alpha")), 3),
             marked ? QStringLiteral("3,599") : QStringLiteral("3,500"));
    selectInvestment(w, QStringLiteral("Alpha"));
    typeInto(child<QLineEdit>(w, "Txt_Name"), QStringLiteral("Changed"));
    clickCell(child<FlexGrid>(w, "Outlay_Flexgrid"), 1, 1);
    // Takes the row out of the grid only. The stored 1000 must be back on screen after Undo.
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Delete_IO"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Undo"), Qt::LeftButton);

    QVERIFY(s.f.messages.records.isEmpty());
    QCOMPARE(child<QLineEdit>(w, "Txt_Name")->text(), QStringLiteral("Alpha"));
    QCOMPARE(w->mode(), frm_Investment_Data::Mode::Browsing);
    // The marked row is removed by Undo; the others come back from the database.
    QCOMPARE(
        s.f.rows(QStringLiteral("SELECT Amount FROM Sub_Investment WHERE Investment_ID = ? ORDER BY ID"), {s.alpha}),
        (QStringList{"1000", "2500.4"}));
    FlexGrid *og = child<FlexGrid>(w, "Outlay_Flexgrid");
    QCOMPARE(og->textMatrix(1, 1), QStringLiteral("1,000"));
    QCOMPARE(og->textMatrix(2, 1), QStringLiteral("2,500"));
    QCOMPARE(og->textMatrix(3, 1), QString());
    QCOMPARE(s.f.rows(QStringLiteral("SELECT Name FROM Investment WHERE ID = ?"), {s.alpha}), QStringList{"Alpha"});
    // Removing a marked outlay changes what the results were computed from; an Undo that
    // removes nothing leaves them current.
    QCOMPARE(s.f.g.Recalc_Needed, marked);
    QCOMPARE(s.shell.checks, marked ? 1 : 0);
    QCOMPARE(child<FlexGrid>(w, "Flexdata")->textMatrix(summaryRow(child<FlexGrid>(w, "Flexdata"), QStringLiteral("Alpha")), 3), QStringLiteral("3,500"));
}

void InvestmentDataTest::closeWithUnsavedOutlays_data()
{
    QTest::addColumn<bool>("adding");      // a new investment, else an outlay added to Alpha
    QTest::addColumn<bool>("inPanelOnly"); // the outlay typed into the panel, not saved into the grid
    QTest::addColumn<QString>("name");
    QTest::addColumn<Messages::Answer>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("storedOutlays"); // of the investment named, after the answer
    // clang-format off
    QTest::newRow("new, save")           << true  << false << "Gamma" << Messages::Answer::Save    << true  << 1;
    // The empty name makes the checks refuse the save, so closing has to stop even though the user
    // asked to save.
    QTest::newRow("new, save refused")   << true  << false << ""      << Messages::Answer::Save    << false << 0;
    QTest::newRow("new, discard")        << true  << false << "Gamma" << Messages::Answer::Discard << true  << 0;
    QTest::newRow("new, cancel")         << true  << false << "Gamma" << Messages::Answer::Cancel  << false << 0;
    // Alpha's two stored outlays and the new one.
    QTest::newRow("outlay, save")        << false << false << "Alpha" << Messages::Answer::Save    << true  << 3;
    QTest::newRow("outlay, discard")     << false << false << "Alpha" << Messages::Answer::Discard << true  << 2;
    QTest::newRow("outlay, cancel")      << false << false << "Alpha" << Messages::Answer::Cancel  << false << 2;
    // Saving on close must also take in the row that is still in the input boxes.
    QTest::newRow("panel only, save")    << false << true  << "Alpha" << Messages::Answer::Save    << true  << 3;
    QTest::newRow("panel only, discard") << false << true  << "Alpha" << Messages::Answer::Discard << true  << 2;
    // clang-format on
}

void InvestmentDataTest::closeWithUnsavedOutlays()
{
    QFETCH(bool, adding);
    QFETCH(bool, inPanelOnly);
    QFETCH(QString, name);
    QFETCH(Messages::Answer, answer);
    QFETCH(bool, closed);
    QFETCH(int, storedOutlays);
    Scene s;
    auto *w = s.open();
    const QStringList investmentsBefore = s.investments();
    if (adding) {
        QTest::mouseClick(child<QPushButton>(w, "Cmd_Add"), Qt::LeftButton);
        fillPanel(w, ValidPanel);
        // Replaces the valid name with the one of the data row, which is empty where the save is
        // to be refused.
        typeInto(child<QLineEdit>(w, "Txt_Name"), name);
    } else {
        selectInvestment(w, QStringLiteral("Alpha"));
    }
    if (inPanelOnly) {
        QTest::mouseClick(child<QPushButton>(w, "Cmd_Add_IO"), Qt::LeftButton);
        typeInto(child<QLineEdit>(w, "Txt_Amount"), QStringLiteral("100"));
        typeInto(child<QLineEdit>(w, "txt_Year"), QStringLiteral("2019"));
        typeInto(child<QLineEdit>(w, "Txt_Month"), QStringLiteral("3"));
        // An open row entry doesn't switch the window to editing, so hasUnsavedChanges() can't go
        // by the mode alone.
        QCOMPARE(w->mode(), frm_Investment_Data::Mode::Browsing);
    } else {
        addOutlay(w, QStringLiteral("100"), QStringLiteral("2019"), QStringLiteral("3"));
    }
    QVERIFY(w->hasUnsavedChanges());
    // Clears earlier records, so the first one afterwards is the question asked by close(). A
    // refused save adds its own message behind it.
    s.f.messages.clear();
    s.f.messages.script = {answer};
    // close() returns false when the window declines to close, as after Cancel or a refused save.
    QCOMPARE(w->close(), closed);
    QCOMPARE(s.f.messages.records.first().buttons, Messages::Buttons::SaveDiscardCancel);
    // A new investment that was discarded, cancelled or refused has no row and so no ID. The count
    // below then finds no outlays and gives 0.
    const QVariant id = s.f.scalar(QStringLiteral("SELECT ID FROM Investment WHERE Name = ?"), {name});
    QCOMPARE(s.f.scalar(QStringLiteral("SELECT count(*) FROM Sub_Investment WHERE Investment_ID = ?"), {id}).toInt(),
             storedOutlays);
    if (adding && storedOutlays == 0)
        QCOMPARE(s.investments(), investmentsBefore);
    if (!closed)
        QVERIFY(w->hasUnsavedChanges()); // what was typed is still there
}

void InvestmentDataTest::delete_removesInvestmentWithItsOutlays()
{
    Scene s;
    auto *w = s.open();
    s.f.g.Recalc_Needed = false;
    selectInvestment(w, QStringLiteral("Alpha"));
    s.f.messages.script = {Messages::Answer::Yes};
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Delete"), Qt::LeftButton);

    QCOMPARE(s.f.messages.records.size(), 1);
    const auto &question = s.f.messages.records.first();
    QCOMPARE(question.text, QStringLiteral("All data for the selected investment will be permanently deleted. "
                                           "Do you still want to delete the investment?"));
    QCOMPARE(question.title, QStringLiteral("Delete Investment Data"));
    QCOMPARE(question.buttons, Messages::Buttons::YesNoDefaultNo); // Enter never deletes
    QCOMPARE(question.icon, Messages::Icon::None);

    QCOMPARE(s.f.rows(QStringLiteral("SELECT count(*) FROM Investment WHERE ID = ?"), {s.alpha}), QStringList{"0"});
    QCOMPARE(s.f.rows(QStringLiteral("SELECT count(*) FROM Sub_Investment WHERE Investment_ID = ?"), {s.alpha}),
             QStringList{"0"});
    QCOMPARE(s.outlays().size(), 2); // Beta's and the other unit's
    QCOMPARE(s.f.g.Recalc_Needed, true);
    QCOMPARE(s.shell.checks, 1);
    // The summary is listed anew after the delete, so the name is no longer found.
    QCOMPARE(summaryRow(child<FlexGrid>(w, "Flexdata"), QStringLiteral("Alpha")), -1);
    QCOMPARE(focusName(w), QStringLiteral("Cmd_Add"));
    // The first remaining investment is current, with its own outlays.
    QCOMPARE(w->currentInvestmentId(), s.beta);
    QCOMPARE(child<QLineEdit>(w, "Txt_Name")->text(), QStringLiteral("Beta"));
    QCOMPARE(child<FlexGrid>(w, "Outlay_Flexgrid")->textMatrix(1, 1), QStringLiteral("700"));
}

void InvestmentDataTest::delete_answeredNoChangesNothing()
{
    Scene s;
    auto *w = s.open();
    const QStringList investmentsBefore = s.investments();
    const QStringList outlaysBefore = s.outlays();
    selectInvestment(w, QStringLiteral("Alpha"));
    const QString before = enabledStates(w);
    // Declining must leave the investment selected and the buttons as they were, which is why the
    // states are taken after the selection.
    s.f.messages.script = {Messages::Answer::No};
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Delete"), Qt::LeftButton);
    QCOMPARE(s.investments(), investmentsBefore);
    QCOMPARE(s.outlays(), outlaysBefore);
    QCOMPARE(enabledStates(w), before);
    QCOMPARE(s.shell.checks, 0);
}

void InvestmentDataTest::delete_failureChangesNothing()
{
    Scene s;
    {
        QSqlDatabase data;
        QVERIFY(!Database::openPlain(s.f.dataPath(), false, data));
        // Only the delete in Investment is refused. The outlays go first and without resistance,
        // so the test shows whether both steps are one transaction.
        QVERIFY(!execute(data, QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Investment BEGIN "
                                              "SELECT RAISE(ABORT, 'locked'); END")));
        Database::close(data);
    }
    auto *w = s.open();
    const QStringList investmentsBefore = s.investments();
    const QStringList outlaysBefore = s.outlays();
    selectInvestment(w, QStringLiteral("Alpha"));
    s.f.messages.script = {Messages::Answer::Yes};
    QTest::mouseClick(child<QPushButton>(w, "Cmd_Delete"), Qt::LeftButton);
    // The last text, since the question about deleting is recorded before the error.
    QCOMPARE(s.f.messages.texts().last(), QStringLiteral("3000 :locked"));
    QCOMPARE(s.investments(), investmentsBefore);
    QCOMPARE(s.outlays(), outlaysBefore); // the outlays deleted first came back
    QCOMPARE(w->currentInvestmentId(), s.alpha);
    QCOMPARE(s.shell.checks, 0);
}

// Inside the main window the menu titles keep their letters: the buttons' access keys take
// other letters of their captions, so Alt+D and Alt+A reach the menus and never a button.
void InvestmentDataTest::accessKeys_leaveMenuTitles()
{
    Scene s;
    // Declared after the scene, so it is destroyed first and takes the window with it while the
    // database and context still exist.
    QMainWindow main;
    QMenu *data = main.menuBar()->addMenu(QStringLiteral("&Data"));
    data->addAction(QStringLiteral("Investment Data"));
    QMenu *analysis = main.menuBar()->addMenu(QStringLiteral("&Analysis"));
    analysis->addAction(QStringLiteral("Cash Flow Report"));
    auto *w = new frm_Investment_Data(s.f.ctx);
    // Hands the window over to the main window, which deletes it; the scene's own pointer stays
    // empty in this test.
    main.setCentralWidget(w);
    main.resize(1300, 900);
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // Sends the key to whichever widget has the focus, as a keyboard would, so the main window
    // must be active before the first press.
    auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier); };

    child<FlexGrid>(w, "Flexdata")->setFocus();
    press(Qt::Key_N);
    // Qt answers an access key with an animated click, which presses the button a moment later.
    // The mode is therefore polled and not read at once.
    QTRY_COMPARE(w->mode(), frm_Investment_Data::Mode::Adding);
    QCOMPARE(focusName(w), QStringLiteral("Txt_Name"));
    press(Qt::Key_U);
    QTRY_COMPARE(w->mode(), frm_Investment_Data::Mode::Browsing);

    selectInvestment(w, QStringLiteral("Alpha"));
    // Answered with No, so that Alpha is still there for the Save key that follows.
    s.f.messages.script = {Messages::Answer::No};
    press(Qt::Key_L);
    QTRY_COMPARE(s.f.messages.records.size(), 1);
    QCOMPARE(s.f.messages.records.first().title, QStringLiteral("Delete Investment Data"));

    // Starts an edit, because Save is disabled while browsing and its key would do nothing.
    typeInto(child<QLineEdit>(w, "Txt_Name"), QStringLiteral("Alpha 2"));
    press(Qt::Key_S);
    QTRY_COMPARE(w->mode(), frm_Investment_Data::Mode::Browsing);
    QCOMPARE(s.f.rows(QStringLiteral("SELECT Name FROM Investment WHERE ID = ?"), {s.alpha}), QStringList{"Alpha 2"});

    // The menus' letters press no button, whichever control has the focus.
    s.f.messages.clear();
    // Tried from the grid and from a text box, since the two handle keys differently.
    for (const char *focus : {"Flexdata", "Txt_Name"}) {
        child<QWidget>(w, focus)->setFocus();
        press(Qt::Key_D);
        // Closes the menu the letter may have opened, so that the next key isn't swallowed by it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        child<QWidget>(w, focus)->setFocus();
        press(Qt::Key_A);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    // A Delete button reached by Alt+D would have recorded its question here, and an Add button
    // reached by Alt+A would have changed the mode checked next.
    QCOMPARE(s.f.messages.records.size(), 0);
    QCOMPARE(w->mode(), frm_Investment_Data::Mode::Browsing);
}

// Supplies main() with a QApplication. The moc file is included below because the test class with
// its Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(InvestmentDataTest)
#include "tst_investment_data.moc"
