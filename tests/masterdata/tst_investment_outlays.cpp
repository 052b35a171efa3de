/*
 * Drives the investment outlay panel through its own grid, text boxes and buttons, and checks what
 * it shows, what it signals and what it leaves alone in the database. Each test function takes its
 * rows from the matching _data function, stores one investment with some outlays in a new fixture,
 * fills a panel from it and compares the grid as "amount|year|month" texts. One test covers
 * loading, one plays short scripts of user actions, and one expects a save to be refused with a
 * message. Stored outlays must exist before the panel is filled, and scripts run only after that.
 */
#include "masterdata/Investment_Outlay_Panel.h"
#include "support/Fixture.h"
#include "widgets/FlexGrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace tarvik;
using test::Fixture;

namespace {

// Clicks the middle of the Amount cell in the given row. visualRect() answers in viewport
// coordinates, so the click goes to the viewport and not to the grid itself. The row has to be on
// screen, which is why the script test sizes and shows the panel first.
void clickRow(FlexGrid *g, int row)
{
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, 1)).center());
}

// The filled rows as "amount|year|month", from row 1 to the last row with any text; an
// empty row in between shows as "||".
QStringList gridRows(const FlexGrid *g)
{
    QStringList out;
    // Stays 0 when no cell has text, so a blank grid gives an empty list, equal to outlayList(0).
    int last = 0;
    for (int r = 1; r < g->rows(); ++r)
        for (int c = 1; c <= 3; ++c)
            if (!g->textMatrix(r, c).isEmpty())
                last = r;
    for (int r = 1; r <= last; ++r)
        out << g->textMatrix(r, 1) + QLatin1Char('|') + g->textMatrix(r, 2) + QLatin1Char('|') + g->textMatrix(r, 3);
    return out;
}

// Makes n distinct rows in the form gridRows() returns: outlayList(2) is "100|2001|1",
// "200|2002|2". Keep n at 9 or less: the tenth amount would read "1000", while the grid shows a
// saved 1000 as "1,000", and from 13 on the month is out of range.
QStringList outlayList(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("%1|%2|%3").arg(i * 100).arg(2000 + i).arg(i);
    return out;
}

} // namespace

class InvestmentOutlaysTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every data row, so the number texts expected below don't depend on the regional
    // settings of the machine.
    void init() { QLocale::setDefault(QLocale::c()); }
    void load_data();
    void load();
    void actions_data();
    void actions();
    void rejected_data();
    void rejected();
};

void InvestmentOutlaysTest::load_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("rows");
    // clang-format off
    QTest::newRow("none") << 0 << 8;
    // The grid has the larger of 8 rows and one header plus the stored outlays: 7 + 1 = 8 leaves
    // no blank row, 9 + 1 = 10 goes past the minimum.
    QTest::newRow("seven fill the grid") << 7 << 8;
    QTest::newRow("nine") << 9 << 10;
    // clang-format on
}

void InvestmentOutlaysTest::load()
{
    QFETCH(int, stored);
    QFETCH(int, rows);
    Fixture f;
    const int unit = f.addUnit(QStringLiteral("U"));
    const int inv = f.addInvestment(unit, QStringLiteral("I"), 2, 10, 2000, 1, 2010, 1);
    for (const QString &o : outlayList(stored))
        f.addOutlay(inv, o.section('|', 0, 0).toDouble(), o.section('|', 1, 1).toInt(), o.section('|', 2, 2).toInt());
    Investment_Outlay_Panel p(f.ctx);
    QVERIFY(!p.Fill_Outlay_Flex(inv));
    FlexGrid *g = p.Outlay_Flexgrid;
    QCOMPARE(g->rows(), rows);
    QCOMPARE(g->cols(), 4);
    // The parentheses around the lists keep their commas from being read as further arguments of
    // the QCOMPARE macro.
    QCOMPARE(QStringList({g->textMatrix(0, 0), g->textMatrix(0, 1), g->textMatrix(0, 2), g->textMatrix(0, 3)}),
             (QStringList{"", "Amount", "Year", "Month"}));
    // Widths are given in twips and converted for this grid, as the pixel count depends on the
    // display.
    QCOMPARE(g->columnWidth(0), twipsToPixels(g, 200));
    QCOMPARE(g->columnWidth(2), twipsToPixels(g, 1000));
    QCOMPARE(gridRows(g), outlayList(stored));
    QCOMPARE(p.hasOutlays(), stored > 0);
}

// Actions: "click:ROW", "add", "type:AMOUNT|YEAR|MONTH", "save", "delete".
void InvestmentOutlaysTest::actions_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("rows");

    // clang-format off
    QTest::newRow("first outlay of a new investment") << 0 << QStringList{"add", "type:1000|2020|5", "save"} << QStringList{"1,000|2020|5"} << 8;
    // Loading leaves rows 0 to 7 all in use. The new outlay goes to row 8, which makes 9 rows, and
    // one blank row is kept below it: 10.
    QTest::newRow("seven stored, one added: the row and one more") << 7 << QStringList{"add", "type:5|2020|5", "save"} << outlayList(7) + QStringList{"5|2020|5"} << 10;
    // Row 6 is the last but one of 8, and filling it already adds a row. Filling row 5, as in the
    // next case, still leaves two blank rows and adds none.
    QTest::newRow("filling row 6 of 8 grows the grid") << 5 << QStringList{"add", "type:5|2020|5", "save"} << outlayList(5) + QStringList{"5|2020|5"} << 9;
    QTest::newRow("filling row 5 of 8 does not") << 4 << QStringList{"add", "type:5|2020|5", "save"} << outlayList(4) + QStringList{"5|2020|5"} << 8;
    QTest::newRow("save overwrites the clicked row") << 3 << QStringList{"click:2", "type:1234567.5|2021|12", "save"} << QStringList{"100|2001|1", "1,234,568|2021|12", "300|2003|3"} << 8;
    QTest::newRow("a grouped amount taken back keeps its value") << 0 << QStringList{"add", "type:1,234,567|2020|1", "save", "click:1", "save"} << QStringList{"1,234,567|2020|1"} << 8;
    // A single comma acts as decimal point, so "12,5" is 12.5 and shows as 13. In the case above,
    // two commas group the thousands.
    QTest::newRow("first comma of a typed amount is its point") << 0 << QStringList{"add", "type:12,5|2020|1", "save"} << QStringList{"13|2020|1"} << 8;
    QTest::newRow("amount rounded half away from zero, zero accepted") << 0 << QStringList{"add", "type:12.4|2020|1", "save", "add", "type:0|1850|12", "save"} << QStringList{"12|2020|1", "0|1850|12"} << 8;
    QTest::newRow("delete the last filled row") << 3 << QStringList{"click:3", "delete"} << outlayList(2) << 8;
    QTest::newRow("delete row 3 of 5 moves 4 and 5 up") << 5 << QStringList{"click:3", "delete"} << QStringList{"100|2001|1", "200|2002|2", "400|2004|4", "500|2005|5"} << 8;
    // The delete button stays usable after a delete and still points at row 3, which by then holds
    // the former row 4.
    QTest::newRow("a second delete removes the row moved up") << 5 << QStringList{"click:3", "delete", "delete"} << QStringList{"100|2001|1", "200|2002|2", "500|2005|5"} << 8;
    QTest::newRow("delete the only outlay") << 1 << QStringList{"click:1", "delete"} << QStringList{} << 8;
    // Clicking a row after "add" copies its values into the boxes but doesn't end adding, so the
    // save writes a new row 3 and leaves row 1 as it was.
    QTest::newRow("after Add, a clicked row's values are appended") << 2 << QStringList{"add", "click:1", "save"} << outlayList(2) + QStringList{"100|2001|1"} << 8;
    QTest::newRow("click on an empty row or the header does nothing") << 2 << QStringList{"click:5", "click:0", "save", "delete"} << outlayList(2) << 8;
    // clang-format on
}

void InvestmentOutlaysTest::actions()
{
    QFETCH(int, stored);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, after);
    QFETCH(int, rows);
    Fixture f;
    const int unit = f.addUnit(QStringLiteral("U"));
    const int inv = f.addInvestment(unit, QStringLiteral("I"), 2, 10, 2000, 1, 2010, 1);
    for (const QString &o : outlayList(stored))
        f.addOutlay(inv, o.section('|', 0, 0).toDouble(), o.section('|', 1, 1).toInt(), o.section('|', 2, 2).toInt());
    Investment_Outlay_Panel p(f.ctx);
    p.resize(700, 500);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QVERIFY(!p.Fill_Outlay_Flex(inv));
    // Attached after the grid is filled, so that only signals from the scripted actions are
    // counted.
    QSignalSpy edited(&p, &Investment_Outlay_Panel::outlaysEdited);

    int edits = 0;
    bool lastEdited = false; // the last action saved or deleted a row
    for (const QString &a : actions) {
        const int before = edits;
        if (a.startsWith(QLatin1String("click:"))) {
            clickRow(p.Outlay_Flexgrid, a.mid(6).toInt());
        } else if (a == QLatin1String("add")) {
            QTest::mouseClick(p.Cmd_Add_IO, Qt::LeftButton);
        } else if (a.startsWith(QLatin1String("type:"))) {
            const QStringList v = a.mid(5).split(QLatin1Char('|'));
            // A click on a filled row puts its values in the boxes, and typed keys would be added
            // to them. The boxes are off after a save or delete, so a script needs "add" or such a
            // click before it types.
            for (QLineEdit *box : {p.Txt_Amount, p.txt_Year, p.Txt_Month})
                box->clear();
            QTest::keyClicks(p.Txt_Amount, v[0]);
            QTest::keyClicks(p.txt_Year, v[1]);
            QTest::keyClicks(p.Txt_Month, v[2]);
        } else if (a == QLatin1String("save")) {
            // Looked at before the click, because a successful save turns the button off. A click
            // on a disabled button does nothing and must not count as an edit.
            if (p.Cmd_Save_IO->isEnabled())
                ++edits;
            QTest::mouseClick(p.Cmd_Save_IO, Qt::LeftButton);
        } else if (a == QLatin1String("delete")) {
            if (p.Cmd_Delete_IO->isEnabled())
                ++edits;
            QTest::mouseClick(p.Cmd_Delete_IO, Qt::LeftButton);
        } else {
            // A misspelt action in the data stops the test instead of being skipped.
            QFAIL(qPrintable(a));
        }
        // Set anew for each action: a click or "add" after a save clears it, as the boxes may then
        // rightly be filled or on.
        lastEdited = edits > before;
    }
    QCOMPARE(f.messages.texts(), QStringList());
    QCOMPARE(gridRows(p.Outlay_Flexgrid), after);
    QCOMPARE(p.Outlay_Flexgrid->rows(), rows);
    // One signal per save or delete that took effect, and none for clicks, typing or "add".
    QCOMPARE(edited.count(), edits);
    // Nothing reaches the database before the investment is saved.
    QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM Sub_Investment")), QStringList{QString::number(stored)});
    // After a row is saved or deleted the boxes are empty and off, "Add" is on and focused.
    if (lastEdited) {
        QVERIFY(p.Txt_Amount->text().isEmpty());
        QVERIFY(!p.Txt_Amount->isEnabled());
        QVERIFY(p.Cmd_Add_IO->isEnabled());
        QVERIFY(!p.Cmd_Save_IO->isEnabled());
        QCOMPARE(p.focusWidget(), p.Cmd_Add_IO);
    }
}

void InvestmentOutlaysTest::rejected_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("focus"); // "Txt_Month" as the starting focus when unchanged

    // Texts are compared exactly, including the leading space here and in the message for negative
    // amounts.
    const QString all = QStringLiteral(" You must enter values in all fields!");
    const QString years = QStringLiteral("Year must be between 1850 and 2100");
    const QString months = QStringLiteral("Month must be between 1 and 12");
    const QString check = QStringLiteral("Check the data and try again");
    // clang-format off
    QTest::newRow("empty amount") << "" << "2020" << "1" << all << "Data missing" << "Txt_Month";
    QTest::newRow("blank month") << "5" << "2020" << " " << all << "Data missing" << "Txt_Month";
    QTest::newRow("negative amount") << "-5" << "2020" << "1" << " Negative values are not accepted" << "Invalid data" << "Txt_Amount";
    QTest::newRow("year 1849") << "5" << "1849" << "1" << years << "Invalid data" << "txt_Year";
    QTest::newRow("year 2101") << "5" << "2101" << "1" << years << "Invalid data" << "txt_Year";
    QTest::newRow("month 0") << "5" << "2020" << "0" << months << "Invalid data" << "Txt_Month";
    QTest::newRow("month 13") << "5" << "2020" << "13" << months << "Invalid data" << "Txt_Month";
    // The title has a capital D here, unlike the range errors, and the focus isn't moved.
    QTest::newRow("amount 1e3x") << "1e3x" << "2020" << "1" << check << "Invalid Data" << "Txt_Month";
    // Where several checks fail, the first in order speaks.
    QTest::newRow("negative amount, year 1849") << "-5" << "1849" << "13" << " Negative values are not accepted" << "Invalid data" << "Txt_Amount";
    QTest::newRow("year 2101, month 13") << "5" << "2101" << "13" << years << "Invalid data" << "txt_Year";
    // The month's range is checked before the amount is found unreadable, so the order is: missing
    // fields, negative amount, year, month, then text that isn't a clean number.
    QTest::newRow("amount 1e3x, month 13") << "1e3x" << "2020" << "13" << months << "Invalid data" << "Txt_Month";
    // "2020a" passes the year's range check and is refused only by the last one, hence the general
    // message.
    QTest::newRow("year with letters after it") << "5" << "2020a" << "1" << check << "Invalid Data" << "Txt_Month";
    // clang-format on
}

void InvestmentOutlaysTest::rejected()
{
    QFETCH(QString, amount);
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(QString, focus);
    Fixture f;
    const int unit = f.addUnit(QStringLiteral("U"));
    const int inv = f.addInvestment(unit, QStringLiteral("I"), 2, 10, 2000, 1, 2010, 1);
    f.addOutlay(inv, 100, 2001, 1);
    Investment_Outlay_Panel p(f.ctx);
    p.show();
    p.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&p));
    QVERIFY(!p.Fill_Outlay_Flex(inv));
    QSignalSpy edited(&p, &Investment_Outlay_Panel::outlaysEdited);
    QTest::mouseClick(p.Cmd_Add_IO, Qt::LeftButton);
    // No clearing is needed: "Add" leaves the boxes empty, and the comparison with the typed texts
    // at the end relies on it. An empty string sends no keys.
    QTest::keyClicks(p.Txt_Amount, amount);
    QTest::keyClicks(p.txt_Year, year);
    QTest::keyClicks(p.Txt_Month, month);
    // Gives a known starting focus, so that a refusal which moves it can be told from one which
    // doesn't. click() is used for the save since a simulated mouse click could itself move the
    // focus to the button.
    p.Txt_Month->setFocus();
    p.Cmd_Save_IO->click();

    // Exactly one message is expected. A mismatch ends the test here, so first() below is never
    // called on an empty list.
    QCOMPARE(f.messages.texts(), QStringList{message});
    QCOMPARE(f.messages.records.first().title, title);
    QCOMPARE(f.messages.records.first().icon, Messages::Icon::Information);
    QCOMPARE(p.focusWidget()->objectName(), focus);
    QCOMPARE(gridRows(p.Outlay_Flexgrid), QStringList{"100|2001|1"});
    QCOMPARE(p.Outlay_Flexgrid->rows(), 8);
    QCOMPARE(edited.count(), 0);
    // The boxes keep what was typed, ready to be corrected.
    QCOMPARE(p.Txt_Amount->text(), amount);
    QCOMPARE(p.txt_Year->text(), year);
    QCOMPARE(p.Txt_Month->text(), month);
    QVERIFY(p.Cmd_Save_IO->isEnabled());
}

// The test class is declared in a .cpp file, so its moc output has to be included below for the
// slots to be found.
QTEST_MAIN(InvestmentOutlaysTest)
#include "tst_investment_outlays.moc"
