/*
 * Drives the Benchmarking window through its list, boxes and buttons, and checks the grid, the
 * global settings, the messages and the database tables after each step. Bench supplies the units,
 * currencies and figures and opens the window; the tests then choose a period, currency and
 * quantity, mark units and start an output. Changes to Business_Units have to be made before
 * open(), since that copies the units and their marks into the work table Business_Units_Local
 * which the window works on. Further tests cover refused and cancelled runs, which must leave the
 * tables as they were, and a run over 200 units.
 */
#include "benchmarking/Frm_Benchmarking.h"
#include "benchmarking/Frm_Value_Boxes.h"
#include "engine/Calculations.h"
#include "store/StateQueries.h"
#include "support/Fixture.h"
#include "support/Screenshot.h"
#include "support/WindowTest.h"
#include "widgets/FlexGrid.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Grid columns by index. Column 0 has no name here, so the seven named ones make up the 8 columns
// that unitList expects.
enum Col { ColId = 1, ColName, ColCurrency, ColInUse, ColOffUse, ColCheck, ColSelected };

// Units with one machine each (outlay 1995, in use 1996..2003) and figures 1995..2003, valued
// in 2000; currencies with their own rate and a CPI series.
struct Bench
{
    Bench()
        : f(Fixture::Data::Empty, 2000)
    {
        // The context must point to the calculations before a window is built on it, as the
        // outputs need them to compute the units.
        f.ctx.calculations = &calc;
    }

    // Adds a currency named after its abbreviation, such as "USD land", with a CPI series growing
    // 2 % a year from 100 in 1990, so 102 in 1991. Returns the new row's id, taken as the highest
    // one in the table.
    int currency(const QString &abbreviation, double rate)
    {
        f.exec(QStringLiteral("INSERT INTO Currency (Name, Abbreviation, Rate_To_USD) VALUES (?, ?, ?)"),
               {abbreviation + QStringLiteral(" land"), abbreviation, rate});
        const int id = f.scalar(QStringLiteral("SELECT max(ID) FROM Currency")).toInt();
        for (int y = 1990; y <= 2010; ++y)
            f.exec(QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (?, ?, ?)"),
                   {id, y, 100.0 * std::pow(1.02, y - 1990)});
        return id;
    }
    // The currency is given by its abbreviation, and the tests add it beforehand. Sales grow by 20
    // a year from 1000 in 1995, so 1997 has 1040; the other figures stay constant.
    int unit(const QString &name, const QString &currency, double outlay = 1000.0)
    {
        const int id = f.addUnit(name, currency, 500);
        const int machine = f.addInvestment(id, QStringLiteral("Machine"), 2, 10.0, 1996, 1, 2003, 12);
        f.addOutlay(machine, outlay, 1995, 12);
        for (int y = 1995; y <= 2003; ++y)
            figures(id, y, 1000.0 + 20.0 * (y - 1995), 600.0, 100.0, 10.0);
        return id;
    }
    void figures(int unit, int year, double sales, double costs, double wc, double nsi)
    {
        f.exec(QStringLiteral("INSERT OR REPLACE INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, "
                              "N_S_I) VALUES (?, ?, ?, ?, ?, ?)"),
               {unit, year, sales, costs, wc, nsi});
    }
    // The window as the Benchmarking command opens it.
    Frm_Benchmarking *open()
    {
        // Fills the work table from Business_Units, marks included. A unit or mark changed in
        // Business_Units after this does not reach the window.
        if (refillBusinessUnitsLocal(f.db.Main_Database))
            return nullptr;
        // What the fixture's setup may have reported is dropped, so the tests see just the
        // messages from the window's construction onwards.
        f.messages.clear();
        window = std::make_unique<Frm_Benchmarking>(f.ctx);
        return window.get();
    }
    // The grid row of the unit with this name; -1 when it is not listed.
    int row(const QString &name) const
    {
        // Row 0 holds the headings. Unused rows below the units have empty cells and match no
        // name.
        for (int r = 1; r < window->Flexdata->rows(); ++r)
            if (window->Flexdata->textMatrix(r, ColName) == name)
                return r;
        return -1;
    }
    // The name must be listed: for an unknown one row() gives -1, which is passed on as it is.
    QString cell(const QString &name, int col) const { return window->Flexdata->textMatrix(row(name), col); }
    void clickRow(const QString &name, bool twice = false)
    {
        FlexGrid *grid = window->Flexdata;
        const int r = row(name);
        // In a helper a failed QVERIFY records the failure and leaves the helper, but the calling
        // test goes on.
        QVERIFY(r > 0);
        grid->setCurrentCell(r, ColName);
        // Moving the current cell does not count as a click, so the signals are emitted by hand,
        // with the click ahead of the double click as the mouse would send them.
        emit grid->cellClicked(r, ColName);
        if (twice)
            emit grid->cellDoubleClicked(r, ColName);
    }
    void choosePeriod(int from, int to)
    {
        // The "from" year comes first, because the "to" box is disabled and empty until one is
        // chosen.
        QVERIFY(pick(*window, "Cmb_Period_From", QString::number(from)));
        QVERIFY(pick(*window, "Cmb_Period_TO", QString::number(to)));
    }
    // Every field of the output check filled: period, currency (by abbreviation) and quantity.
    void chooseAll(const QString &currency)
    {
        choosePeriod(1996, 2000);
        QComboBox *box = window->Cmb_Currency;
        // The box shows name and abbreviation together, for USD "USD land (USD)".
        const int i = box->findText(currency + QStringLiteral(" land (") + currency + QStringLiteral(")"));
        QVERIFY(i >= 0);
        box->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
        // window would not hear of the new currency without this.
        emit box->activated(i);
        QVERIFY(pick(*window, "Cmb_Quantity", QStringLiteral("Single")));
    }

    // The order of these members matters: calc is built from f's context, and the window, declared
    // last, is destroyed first while both still exist.
    Fixture f;
    Calculations calc{f.ctx};
    std::unique_ptr<Frm_Benchmarking> window;
};

} // namespace

class FrmBenchmarkingTest : public QObject
{
    Q_OBJECT
private slots:
    void unitList();
    void completenessCheck_data();
    void completenessCheck();
    void newFromYearEmptiesTheToBox();
    void clickShowsTheUnitsFigures();
    void marks_data();
    void marks();
    void refusals_data();
    void refusals();
    void choicesOfQuantityAndDecimals();
    void valueBoxesOutput();
    void cancelledRunOpensNothing();
    void manyUnits();
    void closingGivesBackTheUnitsCurrency();
};

void FrmBenchmarkingTest::unitList()
{
    Bench b;
    b.currency(QStringLiteral("USD"), 1.0);
    const int sek = b.currency(QStringLiteral("SEK"), 0.1);
    const int listed = b.unit(QStringLiteral("Listed"), QStringLiteral("SEK"));
    // Widens the unit's span at one end only: the earliest start stays 1996, while the latest end
    // moves from 2003 to 2012.
    b.f.addInvestment(listed, QStringLiteral("Later hall"), 3, 8.0, 1999, 1, 2012, 6);
    b.f.addUnit(QStringLiteral("No investments"), QStringLiteral("USD"));
    const int gone = b.unit(QStringLiteral("Currency gone"), QStringLiteral("USD"));
    // No currency has id 99, so this unit refers to one that does not exist, whereas the next has
    // none at all. Both must be left out of the list.
    b.f.exec(QStringLiteral("UPDATE Business_Units SET Currency_ID = 99 WHERE ID = ?"), {gone});
    const int none = b.unit(QStringLiteral("No currency"), QStringLiteral("USD"));
    b.f.exec(QStringLiteral("UPDATE Business_Units SET Currency_ID = NULL WHERE ID = ?"), {none});
    const int marked = b.unit(QStringLiteral("Marked"), QStringLiteral("USD"));
    // A mark is stored as -1. The unlisted unit is marked too, to show that the copy keeps marks
    // the grid cannot show.
    b.f.exec(QStringLiteral("UPDATE Business_Units SET Selected = -1 WHERE ID IN (?, ?)"), {marked, gone});
    Q_UNUSED(sek);

    Frm_Benchmarking *w = b.open();
    QVERIFY(w);
    FlexGrid *grid = w->Flexdata;
    QCOMPARE(grid->cols(), 8);
    // One heading row and 14 more, although just two units are listed. The rest are blank, which
    // is why the loop below skips rows without an id.
    QCOMPARE(grid->rows(), 15);
    QCOMPARE(grid->textMatrix(0, ColName), QStringLiteral("Business Unit"));
    QCOMPARE(grid->textMatrix(0, ColSelected), QStringLiteral("Selected"));
    QVERIFY(grid->isColumnHidden(ColId));
    QStringList shown;
    for (int r = 1; r < grid->rows(); ++r)
        if (!grid->textMatrix(r, ColId).isEmpty())
            shown << QStringList{grid->textMatrix(r, ColId),       grid->textMatrix(r, ColName),
                                 grid->textMatrix(r, ColCurrency), grid->textMatrix(r, ColInUse),
                                 grid->textMatrix(r, ColOffUse),   grid->textMatrix(r, ColCheck),
                                 grid->textMatrix(r, ColSelected)}
                         .join(QLatin1Char('|'));
    // Units without investments or without an existing currency are not offered; the earliest
    // in-use and the latest off-use year of the unit's investments.
    QCOMPARE(shown, (QStringList{QStringLiteral("%1|Listed|SEK|1996|2012|Not Checked|").arg(listed),
                                 QStringLiteral("%1|Marked|USD|1996|2003|Not Checked|X").arg(marked)}));
    // The unlisted unit keeps the mark copied from Business_Units.
    QCOMPARE(b.f.scalar(QStringLiteral("SELECT Selected FROM Business_Units_Local WHERE ID = ?"), {gone}).toInt(), -1);
    QVERIFY(b.f.messages.texts().isEmpty());
}

void FrmBenchmarkingTest::completenessCheck_data()
{
    // The figures for 2001 in the order sales, costs, working capital, N_S_I; an empty string
    // means that the year has no row.
    QTest::addColumn<QString>("year2001");
    QTest::addColumn<QString>("check");
    // clang-format off
    QTest::newRow("all figures above 0")    << "1000,600,100,10" << "OK";
    QTest::newRow("only costs above 0")     << "0,600,0,0"       << "OK";
    QTest::newRow("only investments")       << "0,0,0,5"         << "OK";
    QTest::newRow("all four 0")             << "0,0,0,0"         << "Data Missing";
    QTest::newRow("all four negative")      << "-5,-1,-2,-3"     << "Data Missing";
    // A year counts as complete when at least one of its four figures is above 0, so zeros mixed
    // with negative figures are as good as no data.
    QTest::newRow("zero and negative")      << "0,-1,0,-3"       << "Data Missing";
    QTest::newRow("row missing")            << ""                << "Data Missing";
    // clang-format on
}

void FrmBenchmarkingTest::completenessCheck()
{
    QFETCH(QString, year2001);
    QFETCH(QString, check);
    Bench b;
    b.currency(QStringLiteral("USD"), 1.0);
    const int unit = b.unit(QStringLiteral("Checked"), QStringLiteral("USD"));
    const int other = b.unit(QStringLiteral("Complete"), QStringLiteral("USD"));
    // The row made by unit() goes first, so that the empty case really leaves 2001 without one.
    b.f.exec(QStringLiteral("DELETE FROM Cash_Flow_Data WHERE BU_id = ? AND Year = 2001"), {unit});
    if (!year2001.isEmpty()) {
        const QStringList v = year2001.split(QLatin1Char(','));
        b.figures(unit, 2001, v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble());
    }
    // A missing year outside the period does not count.
    b.f.exec(QStringLiteral("DELETE FROM Cash_Flow_Data WHERE Year = 1995 AND BU_id = ?"), {other});
    QVERIFY(b.open());
    QCOMPARE(b.cell(QStringLiteral("Checked"), ColCheck), QStringLiteral("Not Checked"));
    // The check runs when the period is chosen; until then the column reads "Not Checked". The
    // year under test, 2001, lies in the middle of the period.
    b.choosePeriod(2000, 2002);
    QCOMPARE(b.cell(QStringLiteral("Checked"), ColCheck), check);
    QCOMPARE(b.cell(QStringLiteral("Complete"), ColCheck), QStringLiteral("OK"));
    QCOMPARE(b.f.g.Period_From.toDouble(), 2000.0);
    QCOMPARE(b.f.g.Period_To, qint16(2002));
}

void FrmBenchmarkingTest::newFromYearEmptiesTheToBox()
{
    Bench b;
    b.currency(QStringLiteral("USD"), 1.0);
    b.unit(QStringLiteral("One"), QStringLiteral("USD"));
    Frm_Benchmarking *w = b.open();
    QVERIFY(!w->Cmb_Period_TO->isEnabled());
    QCOMPARE(w->Cmb_Period_From->count(), 9); // 1995..2003, all units' years
    b.choosePeriod(1996, 1998);
    // The "to" year in force, 1998, lies before the new "from" year and is not among the years now
    // offered, so the user has to choose again.
    QVERIFY(pick(*w, "Cmb_Period_From", QStringLiteral("2001")));
    QVERIFY(w->Cmb_Period_TO->isEnabled());
    QCOMPARE(w->Cmb_Period_TO->currentText(), QString());
    QCOMPARE(w->Cmb_Period_TO->count(), 3); // 2001..2003
    // The period in force and the check column keep the last "to" choice.
    QCOMPARE(b.f.g.Period_From.toDouble(), 1996.0);
    QCOMPARE(b.f.g.Period_To, qint16(1998));
    QCOMPARE(b.cell(QStringLiteral("One"), ColCheck), QStringLiteral("OK"));
}

void FrmBenchmarkingTest::clickShowsTheUnitsFigures()
{
    Bench b;
    b.currency(QStringLiteral("USD"), 1.0);
    b.unit(QStringLiteral("One"), QStringLiteral("USD"));
    const int two = b.unit(QStringLiteral("Two"), QStringLiteral("USD"));
    // Leaves the years 1995 to 1997 for this unit, the three rows expected below, while the other
    // unit keeps all nine.
    b.f.exec(QStringLiteral("DELETE FROM Cash_Flow_Data WHERE BU_id = ? AND Year > 1997"), {two});
    Frm_Benchmarking *w = b.open();
    b.clickRow(QStringLiteral("Two"));
    QCOMPARE(w->chosenUnit(), two);
    QCOMPARE(w->lbl_Cash_Flow->text(), QStringLiteral(" Cash Flow Data: Two"));
    QAbstractItemModel *m = w->DBGrid_Cash_Flow->model();
    QCOMPARE(m->rowCount(), 3);
    QStringList headings;
    // The headings are broken over lines to fit the columns, so the line breaks become spaces
    // before the comparison.
    for (int c = 0; c < m->columnCount(); ++c)
        headings << m->headerData(c, Qt::Horizontal).toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
    QCOMPARE(headings, (QStringList{"Year", "Sales", "Costs", "Working Capital", "Non-strategic Investments"}));
    QCOMPARE(m->index(2, 0).data().toInt(), 1997);
    // The sales of 1997: 1000 + 20 * 2.
    QCOMPARE(m->index(2, 1).data().toDouble(), 1040.0);
    // An empty row of the list changes nothing.
    w->Flexdata->setCurrentCell(10, ColName);
    emit w->Flexdata->cellClicked(10, ColName);
    QCOMPARE(w->chosenUnit(), two);
}

void FrmBenchmarkingTest::marks_data()
{
    // Starting mark, action and expected cell. A double click toggles the mark, whereas each
    // button sets one state and changes nothing if the unit is already in it.
    QTest::addColumn<bool>("markedBefore");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("double click marks")          << false << "double" << "X";
    QTest::newRow("double click unmarks")        << true  << "double" << "";
    QTest::newRow("select marks")                << false << "Cmd_Select_BU"   << "X";
    QTest::newRow("select keeps a mark")         << true  << "Cmd_Select_BU"   << "X";
    QTest::newRow("unselect unmarks")            << true  << "Cmd_Unselect_BU" << "";
    QTest::newRow("unselect on an unmarked one") << false << "Cmd_Unselect_BU" << "";
    // clang-format on
}

void FrmBenchmarkingTest::marks()
{
    QFETCH(bool, markedBefore);
    QFETCH(QString, action);
    QFETCH(QString, shown);
    Bench b;
    b.currency(QStringLiteral("USD"), 1.0);
    const int unit = b.unit(QStringLiteral("One"), QStringLiteral("USD"));
    b.unit(QStringLiteral("Other"), QStringLiteral("USD"));
    // The starting mark is set before open(), which carries it into the work table.
    b.f.exec(QStringLiteral("UPDATE Business_Units SET Selected = ? WHERE ID = ?"), {markedBefore ? -1 : 0, unit});
    Frm_Benchmarking *w = b.open();
    if (action == QLatin1String("double")) {
        b.clickRow(QStringLiteral("One"), true);
    } else {
        // The buttons act on the unit last clicked, so the row is clicked first; without that they
        // answer with a message, as refusals() shows.
        b.clickRow(QStringLiteral("One"));
        click(*w, action.toLatin1().constData());
    }
    QCOMPARE(b.cell(QStringLiteral("One"), ColSelected), shown);
    // A second unit is there to show that the action touches just the chosen row.
    QCOMPARE(b.cell(QStringLiteral("Other"), ColSelected), QString());
    QCOMPARE(b.f.scalar(QStringLiteral("SELECT Selected FROM Business_Units_Local WHERE ID = ?"), {unit}).toInt(),
             shown.isEmpty() ? 0 : -1);
    // Marks live in the work table only.
    QCOMPARE(b.f.scalar(QStringLiteral("SELECT Selected FROM Business_Units WHERE ID = ?"), {unit}).toInt(),
             markedBefore ? -1 : 0);
    QVERIFY(b.f.messages.texts().isEmpty());
}

void FrmBenchmarkingTest::refusals_data()
{
    // The setup column holds keywords which may be combined: "all,from" fills every field and then
    // chooses a new "from" year.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    // clang-format off
    QTest::newRow("select before a click")  << ""              << "Cmd_Select_BU"   << "Select a Business unit!"               << "Information";
    QTest::newRow("unselect before a click") << ""             << "Cmd_Unselect_BU" << "Select a Business unit!"               << "Information";
    QTest::newRow("no period")              << "currency"      << "Cmd_VB"          << "You must enter values in all fields!"  << "Missing Data";
    QTest::newRow("no currency")            << "period"        << "Cmd_VD"          << "You must enter values in all fields!"  << "Missing Data";
    QTest::newRow("from changed, no to")    << "all,from"      << "Cmd_VC"          << "You must enter values in all fields!"  << "Missing Data";
    QTest::newRow("no unit marked")         << "all"           << "Cmd_VB"          << "There are no Business Units selected!" << "Data Missing";
    // clang-format on
}

void FrmBenchmarkingTest::refusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, press);
    QFETCH(QString, text);
    QFETCH(QString, title);
    Bench b;
    b.currency(QStringLiteral("USD"), 1.0);
    const int unit = b.unit(QStringLiteral("One"), QStringLiteral("USD"));
    // A ratio row from an earlier run. If a refused command cleared or recomputed the table, the
    // last comparison would show it.
    b.f.exec(QStringLiteral("INSERT INTO Business_Ratio (BU_id, OCF, OCFD) VALUES (?, 1, 2)"), {unit});
    Frm_Benchmarking *w = b.open();
    if (setup.contains(QLatin1String("all"))) {
        b.chooseAll(QStringLiteral("USD"));
    } else if (setup == QLatin1String("currency")) {
        QVERIFY(pick(*w, "Cmb_Currency", QStringLiteral("USD land (USD)")));
    } else if (setup == QLatin1String("period")) {
        b.choosePeriod(1996, 2000);
    }
    // This empties the "to" box while the globals still hold 1996 to 2000, so the refusal shows
    // that the boxes count and not the period in force.
    if (setup.contains(QLatin1String("from")))
        QVERIFY(pick(*w, "Cmb_Period_From", QStringLiteral("1997")));
    // Taken after the setup and just before the press, so that any difference found later comes
    // from the refused command.
    const QStringList local = b.f.rows(QStringLiteral("SELECT * FROM Business_Units_Local ORDER BY ID"));
    b.f.messages.clear();
    click(*w, press.toLatin1().constData());
    QCOMPARE(b.f.messages.texts(), QStringList{text});
    QCOMPARE(b.f.messages.records.first().title, title);
    QCOMPARE(b.f.messages.records.first().icon, Messages::Icon::Information);
    QVERIFY(!w->output());
    // A refused command must not leave the mode set, or later calculations would run as if a
    // benchmark were under way.
    QCOMPARE(b.f.g.Benchmark_Mode, quint8(0));
    QCOMPARE(b.f.rows(QStringLiteral("SELECT * FROM Business_Units_Local ORDER BY ID")), local);
    QCOMPARE(b.f.rows(QStringLiteral("SELECT BU_id, OCF, OCFD FROM Business_Ratio")),
             QStringList{QStringLiteral("%1|1|2").arg(unit)});
}

void FrmBenchmarkingTest::choicesOfQuantityAndDecimals()
{
    Bench b;
    b.currency(QStringLiteral("USD"), 1.0);
    b.unit(QStringLiteral("One"), QStringLiteral("USD"));
    // Settings that differ from what the boxes show at first, so that a window applying its own
    // defaults on opening would be noticed.
    b.f.g.Quantity_Divisor = 1000000;
    b.f.g.Quantity_Suffix = Variant(QStringLiteral("M"));
    b.f.g.Decimals = 2;
    Frm_Benchmarking *w = b.open();
    // Shown, not applied.
    QCOMPARE(w->Cmb_Quantity->currentText(), QStringLiteral("Single"));
    QCOMPARE(w->Cmb_Decimals->currentText(), QStringLiteral("0"));
    QCOMPARE(b.f.g.Quantity_Divisor, 1000000);
    QCOMPARE(b.f.g.Decimals, qint16(2));
    QVERIFY(pick(*w, "Cmb_Quantity", QStringLiteral("Billion")));
    QCOMPARE(b.f.g.Quantity_Divisor, 1000000000);
    QCOMPARE(b.f.g.Quantity_Suffix.toString(), QStringLiteral("B"));
    QVERIFY(pick(*w, "Cmb_Quantity", QStringLiteral("Single")));
    QCOMPARE(b.f.g.Quantity_Divisor, 1);
    // Single has no suffix, so the "B" of the choice before must be cleared along with the
    // divisor.
    QCOMPARE(b.f.g.Quantity_Suffix.toString(), QString());
    QVERIFY(pick(*w, "Cmb_Decimals", QStringLiteral("1")));
    QCOMPARE(b.f.g.Decimals, qint16(1));
}

void FrmBenchmarkingTest::valueBoxesOutput()
{
    Bench b;
    b.currency(QStringLiteral("USD"), 1.0);
    b.currency(QStringLiteral("SEK"), 0.125);
    const int one = b.unit(QStringLiteral("One"), QStringLiteral("SEK"));
    const int two = b.unit(QStringLiteral("Two"), QStringLiteral("USD"), 1500);
    // Not offered in the list, but marked by the copy: still computed.
    const int hidden = b.unit(QStringLiteral("Hidden"), QStringLiteral("USD"), 800);
    // The mark reaches the work table, but the missing currency keeps the unit out of the list.
    // The run still takes it up, reports the missing rate and leaves it out of the result.
    b.f.exec(QStringLiteral("UPDATE Business_Units SET Selected = -1, Currency_ID = 99 WHERE ID = ?"), {hidden});
    // Figures missing for a year: "Data Missing", and computed all the same.
    b.f.exec(QStringLiteral("DELETE FROM Cash_Flow_Data WHERE BU_id = ? AND Year = 1998"), {two});
    Frm_Benchmarking *w = b.open();
    w->show();
    b.clickRow(QStringLiteral("One"), true);
    b.clickRow(QStringLiteral("Two"), true);
    b.chooseAll(QStringLiteral("USD"));
    QCOMPARE(b.cell(QStringLiteral("Two"), ColCheck), QStringLiteral("Data Missing"));
    b.f.messages.clear();
    click(*w, "Cmd_VB");
    const QString rateMessage = QStringLiteral("Missing/bad data for one of the selected Business Units!");
    // Exactly one message for three marked units: the gap in the second unit's figures does not
    // raise one.
    QCOMPARE(b.f.messages.texts(), QStringList{rateMessage}); // the hidden unit's currency is gone
    auto *boxes = qobject_cast<Frm_Value_Boxes *>(w->output());
    QVERIFY(boxes);
    // The output takes the window's place on the screen; the window is hidden, not destroyed, and
    // returns when the output closes.
    QVERIFY(!w->isVisible());
    QVERIFY(boxes->isVisible());
    QCOMPARE(boxes->rows().size(), 2);
    QCOMPARE(boxes->rows().at(0).name, QStringLiteral("One"));
    QCOMPARE(boxes->lbl_Currency->text(), QStringLiteral("Currency: USD"));
    QCOMPARE(boxes->lbl_Period->text(), QStringLiteral("Period: 1996 - 2000"));
    // The ratio table gets a row for each computed unit and none for the hidden one.
    QCOMPARE(b.f.rows(QStringLiteral("SELECT BU_id FROM Business_Ratio ORDER BY BU_id")),
             (QStringList{QString::number(one), QString::number(two)}));
    QCOMPARE(b.f.g.Benchmark_Mode, quint8(0));
    screenshot(boxes, QStringLiteral("benchmarking-value-boxes"));

    // Closing the output brings the window back with its marks.
    click(*boxes, "OKButton");
    // The output goes away through the event loop some time after the click, so the test waits for
    // it.
    QTRY_VERIFY(!w->output());
    QVERIFY(w->isVisible());
    QCOMPARE(b.cell(QStringLiteral("One"), ColSelected), QStringLiteral("X"));
}

void FrmBenchmarkingTest::cancelledRunOpensNothing()
{
    Bench b;
    b.currency(QStringLiteral("USD"), 1.0);
    QStringList names;
    // The number of units follows the window's constant, but the text expected below is fixed at
    // "of 6", so the test holds for a QuietRun of 3 and needs adjusting if that changes.
    for (int k = 1; k <= Frm_Benchmarking::QuietRun + 3; ++k) {
        names << QStringLiteral("Unit %1").arg(k);
        b.unit(names.last(), QStringLiteral("USD"), 1000.0 + k);
    }
    Frm_Benchmarking *w = b.open();
    w->show();
    for (const QString &name : names)
        b.clickRow(name, true);
    b.chooseAll(QStringLiteral("USD"));
    // A row for a unit that is not in the run. It has to survive, and no row for a unit computed
    // before the cancel may join it.
    b.f.exec(QStringLiteral("INSERT INTO Business_Ratio (BU_id, OCF, OCFD) VALUES (77, 1, 2)"));
    b.f.g.Current_BU_ID = 0;
    QFile local(b.f.localPath());
    QVERIFY(local.open(QIODevice::ReadOnly));
    // The whole database file is compared byte by byte, so even a write that was undone in content
    // would show.
    const QByteArray bytes = local.readAll();
    local.close();

    // Cancel pressed while the second unit is computed: seen at the next unit.
    QString seen;
    int turns = 0;
    // Looks for the progress dialog each time the run lets events through, and posts itself again
    // until it has cancelled. The limit of 1000 turns ends the search if the dialog does not
    // appear.
    std::function<void()> watch = [&] {
        auto *dialog = w->findChild<QProgressDialog *>(QStringLiteral("Benchmark_Progress"));
        if (dialog && dialog->isVisible() && dialog->labelText().startsWith(QLatin1String("Unit 2 of"))) {
            seen = dialog->labelText();
            dialog->cancel();
            return;
        }
        if (++turns < 1000)
            QTimer::singleShot(0, w, watch);
    };
    // Must be posted before the click, because the run happens inside click(), and by the time
    // that returns there is nothing left to cancel.
    QTimer::singleShot(0, w, watch);
    click(*w, "Cmd_VB");
    // An empty text here means that the dialog was not caught, in which case the checks below
    // would say nothing about cancelling.
    QCOMPARE(seen, QStringLiteral("Unit 2 of 6: Unit 2"));
    QVERIFY(!w->output());
    QVERIFY(b.f.messages.texts().isEmpty());
    QCOMPARE(b.f.g.Benchmark_Mode, quint8(0));
    // The run makes each unit current in turn, so the value from before has to be put back on
    // cancelling too.
    QCOMPARE(b.f.g.Current_BU_ID, qint32(0));
    QVERIFY(local.open(QIODevice::ReadOnly));
    QCOMPARE(local.readAll(), bytes);
    QCOMPARE(b.f.rows(QStringLiteral("SELECT BU_id FROM Business_Ratio")), QStringList{QStringLiteral("77")});
    // The dialog is deleted through the event loop, hence the wait.
    QTRY_VERIFY(!w->findChild<QProgressDialog *>(QStringLiteral("Benchmark_Progress")));
}

void FrmBenchmarkingTest::manyUnits()
{
    Bench b;
    b.currency(QStringLiteral("USD"), 1.0);
    const int count = 200;
    b.f.exec(QStringLiteral("BEGIN")); // one write of the fixture instead of thousands
    // The number is padded to three digits, as in "Unit 007", so that the order by name is also
    // the order by number.
    for (int k = 1; k <= count; ++k)
        b.unit(QStringLiteral("Unit %1").arg(k, 3, 10, QLatin1Char('0')), QStringLiteral("USD"), 900.0 + k);
    // Marks all units with one statement instead of 200 double clicks; it has to come before
    // open() to be copied.
    b.f.exec(QStringLiteral("UPDATE Business_Units SET Selected = -1"));
    b.f.exec(QStringLiteral("COMMIT"));

    Frm_Benchmarking *w = b.open();
    w->show();
    // With more units than the minimum number of rows there are no blank ones: 200 units and the
    // heading make 201.
    QCOMPARE(w->Flexdata->rows(), count + 1);
    QCOMPARE(b.cell(QStringLiteral("Unit 200"), ColSelected), QStringLiteral("X"));
    b.chooseAll(QStringLiteral("USD"));
    click(*w, "Cmd_VB");
    auto *boxes = qobject_cast<Frm_Value_Boxes *>(w->output());
    QVERIFY(boxes);
    QCOMPARE(boxes->rows().size(), count);
    // The output's grid has two rows besides those of the units, so 202 in all.
    QCOMPARE(boxes->flexData->rows(), count + 2);
    QCOMPARE(boxes->chart().boxes.size(), count);
    QVERIFY(b.f.messages.texts().isEmpty());
    boxes->close();
}

void FrmBenchmarkingTest::closingGivesBackTheUnitsCurrency()
{
    Bench b;
    const int usd = b.currency(QStringLiteral("USD"), 1.0);
    const int sek = b.currency(QStringLiteral("SEK"), 0.125);
    const int unit = b.unit(QStringLiteral("Swedish"), QStringLiteral("SEK"));
    // The state the program is in with the Swedish unit chosen, which the window must restore at
    // its end.
    b.f.g.Current_BU_ID = qint32(unit);
    b.f.g.Current_Currency_ID = qint32(sek);
    b.f.g.Currency_Abbreviation = Variant(QStringLiteral("SEK"));
    Frm_Benchmarking *w = b.open();
    b.clickRow(QStringLiteral("Swedish"), true);
    b.chooseAll(QStringLiteral("USD"));
    // Choosing a comparison currency overwrites the global one at once, before an output is
    // started.
    QCOMPARE(b.f.g.Current_Currency_ID, qint32(usd));
    QCOMPARE(b.f.g.Currency_Abbreviation.toString(), QStringLiteral("USD"));
    w->show();
    click(*w, "Cmd_VB");
    // A QPointer turns null when the widget is deleted, so the test can wait for its end without
    // touching a dead pointer.
    QPointer<QWidget> boxes = w->output();
    QVERIFY(boxes);
    // The output read the comparison currency; the window's end gives back the unit's own.
    QCOMPARE(qobject_cast<Frm_Value_Boxes *>(boxes.data())->lbl_Currency->text(), QStringLiteral("Currency: USD"));
    boxes->close();
    QTRY_VERIFY(!boxes);
    // Destroys the window itself; closing the output merely brought it back. The checks below look
    // at the globals after its destructor has run.
    b.window.reset();
    QCOMPARE(b.f.g.Current_Currency_ID, qint32(sek));
    QCOMPARE(b.f.g.Currency_Abbreviation.toString(), QStringLiteral("SEK"));
    // The period and the format chosen there stay in force.
    QCOMPARE(b.f.g.Period_To, qint16(2000));
}

// The tests build and show widgets, so this main creates a full QApplication.
QTEST_MAIN(FrmBenchmarkingTest)
#include "tst_Frm_Benchmarking.moc"
