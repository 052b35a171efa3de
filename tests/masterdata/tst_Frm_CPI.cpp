/*
 * Drives the Frm_CPI window through its named controls and compares what comes back: messages
 * raised, CPI rows left in the database, the Recalc_Needed flag, grid text and keyboard focus. A
 * test first seeds rows through CpiWindow and sets Current_Currency_ID in the shared globals, and
 * only then builds the window on the same fixture context, so the window opens on that currency.
 * From there choose() sets the radio buttons, fill() types into the enabled boxes and a click on
 * Cmd_Update runs the action. Messages and the flag are reset just before that click where a test
 * judges them, so that earlier effects do not count.
 */
#include "support/WindowTest.h"
#include "masterdata/Frm_CPI.h"
#include "support/Fixture.h"
#include "widgets/FlexGrid.h"

#include <QPointer>
#include <QRadioButton>
#include <QSqlQuery>

#include <cmath>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// CPI rows of the currency as "year|cpi|locked".
QStringList series(Fixture &f, int currency)
{
    // The fixed order by year lets whole lists be compared. A locked 105 for 1991 comes back as
    // "1991|105|-1", an unlocked one as "1991|105|0".
    return f.rows(QStringLiteral("SELECT Year, CPI, Locked FROM CPI WHERE Currency_id = ? ORDER BY Year"), {currency});
}

// Holds the database with two currencies, so a test can show that work on one leaves the other
// alone. Declare it before the window in a test: the window is built on f.ctx, and locals are
// destroyed in reverse order, so the window goes first.
struct CpiWindow
{
    Fixture f;
    int sek = 0;
    int nok = 0;

    CpiWindow()
    {
        f.exec(QStringLiteral("INSERT INTO Currency (Name, Abbreviation, Rate_To_USD) VALUES ('Sweden', 'SEK', 0.1), "
                              "('Norway', 'NOK', 0.09)"));
        // The IDs are read back by abbreviation, so the tests do not depend on the numbers the
        // database hands out.
        sek = f.scalar(QStringLiteral("SELECT ID FROM Currency WHERE Abbreviation = 'SEK'")).toInt();
        nok = f.scalar(QStringLiteral("SELECT ID FROM Currency WHERE Abbreviation = 'NOK'")).toInt();
    }
    void cpi(int currency, int year, double value, bool locked = false)
    {
        // A locked row is stored as -1, not 1, which is also what series() returns for it. The
        // insert bypasses the window, so values its checks refuse, such as a CPI of 0, can be
        // seeded here.
        f.exec(QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI, Locked) VALUES (?, ?, ?, ?)"),
               {currency, year, value, locked ? -1 : 0});
    }
};

// Chooses the function (1 add/edit, 2 delete) and the period range (1 single, 2 series, 3 all).
void choose(QWidget &w, int function, int period)
{
    // The function has to be clicked before the period: Option_Period_3 is enabled only while
    // function 2 is chosen, so the other order could click a disabled button.
    click(w, qPrintable(QStringLiteral("Option_Function_%1").arg(function)));
    click(w, qPrintable(QStringLiteral("Option_Period_%1").arg(period)));
}

// Types only into boxes that are enabled at this moment and silently drops the other texts. The
// result therefore depends on the preceding choose(): with "delete single" only the start year is
// typed, whatever else is passed.
void fill(QWidget &w, const QString &start, const QString &cpi, const QString &end, const QString &change)
{
    const std::pair<const char *, QString> boxes[] = {
        {"Txt_StartYear", start}, {"Txt_CPI", cpi}, {"Txt_EndYear", end}, {"Txt_Change", change}};
    for (const auto &[name, text] : boxes)
        if (enabled(w, name))
            type(w, name, text);
}

} // namespace

// Qt Test runs the private slots as tests and feeds each one from the slot of the same name ending
// in _data, if there is one. A new test must be declared here to run. As the Q_OBJECT class lives
// in a .cpp, the .moc include at the end of the file is required.
class tst_Frm_CPI : public QObject
{
    Q_OBJECT
private slots:
    void updateShowsTheChangedYear();
    void keysLeaveTheGridAndTheWindow();
    // Runs before every test and every data row. The C locale fixes the decimal point, on which
    // expected texts such as "103.46" could otherwise depend.
    void init() { QLocale::setDefault(QLocale::c()); }
    void enablingTable_data();
    void enablingTable();
    void allYearsOnlyForDelete();
    void checks_data();
    void checks();
    void yearSeriesCarriesSingleFactor();
    void yearSeriesOverwritesUnlockedYears();
    void yearSeriesWithLockedYearWritesNothing();
    void yearSeriesFailingMidwayWritesNothing();
    void lockedRowsAreNeverChanged_data();
    void lockedRowsAreNeverChanged();
    void deletes_data();
    void deletes();
    void gridShowsSeries();
    void gridClickFillsBoxes_data();
    void gridClickFillsBoxes();
    void currencyWithoutSeries();
};

// Lists the allowed pairs of function and period. Add/edit with all years is absent because that
// period is disabled for function 1.
void tst_Frm_CPI::enablingTable_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("inputs"); // start, CPI, end, change: 1 on, 0 off
    QTest::addColumn<QString>("caption");
    // clang-format off
    QTest::newRow("add single") << 1 << 1 << "1100" << "&Update";
    // The one combination with all four boxes on; checks() uses it to get text into every box.
    QTest::newRow("add series") << 1 << 2 << "1111" << "&Update";
    QTest::newRow("delete single") << 2 << 1 << "1000" << "&Delete";
    // Deleting a range needs both of its ends but no value, hence "1010".
    QTest::newRow("delete series") << 2 << 2 << "1010" << "&Delete";
    QTest::newRow("delete all") << 2 << 3 << "0000" << "&Delete";
    // clang-format on
}

// Builds a string of 1s and 0s from the enabled state of the four boxes, in the same order as the
// inputs column, so a mismatch shows at once which box is wrong.
void tst_Frm_CPI::enablingTable()
{
    QFETCH(int, function);
    QFETCH(int, period);
    QFETCH(QString, inputs);
    QFETCH(QString, caption);
    CpiWindow c;
    Frm_CPI w(c.f.ctx);
    w.show();
    // The window opens with add/edit and a single year.
    QVERIFY(control<QRadioButton>(w, "Option_Function_1")->isChecked());
    QVERIFY(control<QRadioButton>(w, "Option_Period_1")->isChecked());
    choose(w, function, period);
    QString shown;
    for (const char *name : {"Txt_StartYear", "Txt_CPI", "Txt_EndYear", "Txt_Change"})
        shown += enabled(w, name) ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(shown, inputs);
    QCOMPARE(control<QAbstractButton>(w, "Cmd_Update")->text(), caption);
    // "All years" depends on the function alone, not on the period that is chosen.
    QCOMPARE(enabled(w, "Option_Period_3"), function == 2);
}

// Covers the switch back to add/edit while "all years" is selected. That period does not exist for
// add/edit, so the window must fall back to a single year instead of keeping a disabled choice.
void tst_Frm_CPI::allYearsOnlyForDelete()
{
    CpiWindow c;
    Frm_CPI w(c.f.ctx);
    w.show();
    QVERIFY(!enabled(w, "Option_Period_3"));
    choose(w, 2, 3);
    QVERIFY(control<QRadioButton>(w, "Option_Period_3")->isChecked());
    // Only the function is clicked here, not a period: the change of period and of the boxes has
    // to come from the window itself.
    click(w, "Option_Function_1");
    QVERIFY(control<QRadioButton>(w, "Option_Period_1")->isChecked());
    QVERIFY(!enabled(w, "Option_Period_3"));
    QVERIFY(enabled(w, "Txt_CPI"));
    QVERIFY(!enabled(w, "Txt_EndYear"));
}

// One row per input rule. An empty message means the update must succeed; otherwise the message is
// the exact text expected, focus names the box to correct, and the rows stay as seeded.
void tst_Frm_CPI::checks_data()
{
    QTest::addColumn<bool>("currency");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("cpi");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("focus");
    QTest::addColumn<QStringList>("rows"); // the SEK series afterwards

    // Matches the single row that checks() seeds, 2000 with 50. Refused input must leave exactly
    // this.
    const QStringList before{"2000|50|0"};
    const QString startRange = QStringLiteral("Start Year must be between 1850 and 2100");
    const QString numeric = QStringLiteral("You must enter a numerical value!");
    const QString lastRange = QStringLiteral("Last Year must be between 1850 and 2100");
    const QString positive = QStringLiteral("CPI must be greater than 0!");
    // The longer text is for input that cannot be read as a number and quotes it in place of %1.
    // Numbers that are merely too small, such as 0 and -1, get the short text.
    const QString notNumber = QStringLiteral("CPI must be greater than 0!\n\n\"%1\" is not a number: CPI takes a number such as 104.5.");
    const QString change = QStringLiteral("Change can not exceed 100%(+/-1.0)");
    const QByteArray none;
    // clang-format off
    QTest::newRow("no currency") << false << 1 << 1 << "1990" << "100" << "" << "" << "You must select a currency!" << none << before;
    QTest::newRow("start 1849") << true << 1 << 1 << "1849" << "100" << "" << "" << startRange << QByteArray("Txt_StartYear") << before;
    // The limits themselves are valid: 1850 is stored while 1849 is refused, and further down 2100
    // passes while 2101 does not.
    QTest::newRow("start 1850") << true << 1 << 1 << "1850" << "100" << "" << "" << "" << none << QStringList{"1850|100|0", "2000|50|0"};
    QTest::newRow("start of letters") << true << 1 << 1 << "nineteen" << "100" << "" << "" << startRange << QByteArray("Txt_StartYear") << before;
    QTest::newRow("start not whole") << true << 1 << 1 << "1990.5" << "100" << "" << "" << "Start Year must be a whole number" << QByteArray("Txt_StartYear") << before;
    // A year is taken from the leading digits, so "1990 A.D." counts as 1990. The CPI box is
    // stricter and refuses "104xy".
    QTest::newRow("start with trailing text") << true << 1 << 1 << "1990 A.D." << "100" << "" << "" << "" << none << QStringList{"1990|100|0", "2000|50|0"};
    QTest::newRow("end 2101") << true << 1 << 2 << "2099" << "100" << "2101" << "0" << lastRange << QByteArray("Txt_EndYear") << before;
    QTest::newRow("end 2100") << true << 1 << 2 << "2099" << "100" << "2100" << "0" << "" << none << QStringList{"2000|50|0", "2099|100|0", "2100|100|0"};
    QTest::newRow("end of letters") << true << 1 << 2 << "1990" << "100" << "then" << "0" << numeric << QByteArray("Txt_EndYear") << before;
    QTest::newRow("end empty") << true << 2 << 2 << "1990" << "" << "" << "" << numeric << QByteArray("Txt_EndYear") << before;
    // 40000 is above 32767, the largest signed 16-bit value, and gets the "numerical value"
    // message. 2101 fits and gets the range message instead.
    QTest::newRow("end beyond 16 bits") << true << 1 << 2 << "1990" << "100" << "40000" << "0" << numeric << QByteArray("Txt_EndYear") << before;
    QTest::newRow("end before start") << true << 1 << 2 << "1995" << "100" << "1994" << "0" << "End Year must be greater or equal than Start Year" << QByteArray("Txt_EndYear") << before;
    QTest::newRow("cpi 0") << true << 1 << 1 << "1990" << "0" << "" << "" << positive << QByteArray("Txt_CPI") << before;
    QTest::newRow("cpi -1") << true << 1 << 1 << "1990" << "-1" << "" << "" << positive << QByteArray("Txt_CPI") << before;
    QTest::newRow("cpi of letters") << true << 1 << 1 << "1990" << "high" << "" << "" << notNumber.arg("high") << QByteArray("Txt_CPI") << before;
    QTest::newRow("cpi with trailing letters") << true << 1 << 1 << "1990" << "104xy" << "" << "" << notNumber.arg("104xy") << QByteArray("Txt_CPI") << before;
    // The comma is read as a decimal sign, so this is the number 0 and gets the short message, not
    // the one for unreadable text.
    QTest::newRow("cpi with a comma") << true << 1 << 1 << "1990" << "0,0" << "" << "" << positive << QByteArray("Txt_CPI") << before;
    QTest::newRow("cpi with a decimal comma") << true << 1 << 1 << "1990" << "1,5" << "" << "" << "" << none << QStringList{"1990|1.5|0", "2000|50|0"};
    QTest::newRow("change 1.01") << true << 1 << 2 << "1990" << "100" << "1991" << "1.01" << change << QByteArray("Txt_Change") << before;
    QTest::newRow("change -1.01") << true << 1 << 2 << "1990" << "100" << "1991" << "-1.01" << change << QByteArray("Txt_Change") << before;
    // A change of 1.0 is the upper limit and doubles the value: 100 * (1 + 1.0) = 200 for 1991.
    QTest::newRow("change 1.0") << true << 1 << 2 << "1990" << "100" << "1991" << "1.0" << "" << none << QStringList{"1990|100|0", "1991|200|0", "2000|50|0"};
    // A change of -1 gives the factor 0, so 1991 and 1992 are stored as 0. The rule that a CPI
    // exceeds 0 applies to the entered value, not to the computed ones.
    QTest::newRow("change -1.0") << true << 1 << 2 << "1990" << "100" << "1992" << "-1" << "" << none << QStringList{"1990|100|0", "1991|0|0", "1992|0|0", "2000|50|0"};
    // Inputs that are switched off are not checked.
    QTest::newRow("delete ignores cpi") << true << 2 << 1 << "2000" << "0" << "" << "" << "" << none << QStringList{};
    // clang-format on
}

// Runs one row of checks_data() in full: seed, open, type, click, then compare messages, rows,
// flag and focus.
void tst_Frm_CPI::checks()
{
    QFETCH(bool, currency);
    QFETCH(int, function);
    QFETCH(int, period);
    QFETCH(QString, start);
    QFETCH(QString, cpi);
    QFETCH(QString, end);
    QFETCH(QString, change);
    QFETCH(QString, message);
    QFETCH(QByteArray, focus);
    QFETCH(QStringList, rows);

    CpiWindow c;
    c.cpi(c.sek, 2000, 50);
    // An ID of 0 stands for no selected currency.
    c.f.g.Current_Currency_ID = currency ? qint32(c.sek) : 0;
    c.f.g.Recalc_Needed = false;
    Frm_CPI w(c.f.ctx);
    // The window has to be active, not just visible, because the last step asks where the keyboard
    // focus is.
    QVERIFY(showActive(w));
    // Every box is typed while all are on; the chosen function then switches some off.
    choose(w, 1, 2);
    fill(w, start, cpi, end, change);
    choose(w, function, period);
    c.f.messages.clear();
    click(w, "Cmd_Update");

    QStringList expected = message.isEmpty() ? QStringList() : QStringList{message};
    // Success with no rows left means the last year was deleted. The window then reports the empty
    // series, so one message is expected even though the update went through.
    if (message.isEmpty() && rows.isEmpty())
        expected << QStringLiteral("There are no CPI Data for the selected currency!");
    QCOMPARE(c.f.messages.texts(), expected);
    if (!message.isEmpty()) {
        QCOMPARE(c.f.messages.records.at(0).title, QStringLiteral("Tarvik"));
        QCOMPARE(c.f.messages.records.at(0).icon, Messages::Icon::None);
    }
    QCOMPARE(series(c.f, c.sek), rows);
    // The flag must rise on success and stay down after a refusal. It was set to false above, so a
    // true here comes from the window.
    QCOMPARE(c.f.g.Recalc_Needed, message.isEmpty());
    if (!focus.isEmpty())
        QVERIFY(focused(w, focus.constData()));
}

// Checks that a series is computed by repeated multiplication with a factor of single precision:
// the first year takes the entered CPI, and each later year takes the previous one times 1 +
// change.
void tst_Frm_CPI::yearSeriesCarriesSingleFactor()
{
    CpiWindow c;
    c.f.g.Current_Currency_ID = qint32(c.sek);
    Frm_CPI w(c.f.ctx);
    w.show();
    choose(w, 1, 2);
    fill(w, QStringLiteral("1990"), QStringLiteral("100"), QStringLiteral("1992"), QStringLiteral("0.1"));
    c.f.messages.clear();
    c.f.g.Recalc_Needed = false;
    click(w, "Cmd_Update");
    QCOMPARE(c.f.messages.texts(), QStringList());
    QCOMPARE(c.f.g.Recalc_Needed, true);

    QSqlQuery q(c.f.db.Main_Database);
    QVERIFY(q.exec(QStringLiteral("SELECT Year, CPI FROM CPI ORDER BY Year")));
    // The sum is made in float and widened afterwards. Writing 1.1 here would give a different
    // double, and the exact comparisons below would fail.
    const double factor = double(1.0f + 0.1f); // 1.10000002384185791015625
    QList<double> values;
    while (q.next())
        values << q.value(1).toDouble();
    QCOMPARE(values.size(), 3);
    QCOMPARE(values.at(0), 100.0); // exactly the entered CPI
    QCOMPARE(values.at(1), 100.0 * factor);
    // Multiplied year by year from the left, as 100 * factor * factor. Grouping it differently
    // could change the last bits and break the exact comparison.
    QCOMPARE(values.at(2), 100.0 * factor * factor);
    QVERIFY(values.at(2) != 121.0); // the single-precision factor shows
    // The float factor gives about 121.000005, so the deviation is real but stays far below what
    // the grid shows.
    QVERIFY(std::abs(values.at(2) - 121.0) < 1e-4);

    auto *grid = control<FlexGrid>(w, "Flexdata");
    // Grid row 0 holds the captions, so rows 1 to 3 are 1990 to 1992. Column 2 is the CPI and
    // column 3 the change from the year before.
    QCOMPARE(grid->textMatrix(2, 2), QStringLiteral("110.00"));
    QCOMPARE(grid->textMatrix(3, 2), QStringLiteral("121.00"));
    QCOMPARE(grid->textMatrix(3, 3), QStringLiteral("10.0%"));
}

// A change of 0 gives the factor 1, so both years become 100. The 7 stored for 1991 is replaced
// rather than kept or doubled, while the other currency's row for the same year stays.
void tst_Frm_CPI::yearSeriesOverwritesUnlockedYears()
{
    CpiWindow c;
    c.cpi(c.sek, 1991, 7);
    c.cpi(c.nok, 1991, 9);
    c.f.g.Current_Currency_ID = qint32(c.sek);
    Frm_CPI w(c.f.ctx);
    w.show();
    choose(w, 1, 2);
    fill(w, QStringLiteral("1990"), QStringLiteral("100"), QStringLiteral("1991"), QStringLiteral("0"));
    click(w, "Cmd_Update");
    QCOMPARE(series(c.f, c.sek), (QStringList{"1990|100|0", "1991|100|0"}));
    QCOMPARE(series(c.f, c.nok), QStringList{"1991|9|0"}); // other currencies untouched
}

// One locked year inside the range refuses the whole update. 1989 comes before the locked 1991 and
// would be written first, so finding it still at 90, with no row for 1990, shows that nothing was
// written.
void tst_Frm_CPI::yearSeriesWithLockedYearWritesNothing()
{
    CpiWindow c;
    c.cpi(c.sek, 1989, 90);
    c.cpi(c.sek, 1991, 105, true);
    c.f.g.Current_Currency_ID = qint32(c.sek);
    Frm_CPI w(c.f.ctx);
    w.show();
    choose(w, 1, 2);
    fill(w, QStringLiteral("1989"), QStringLiteral("100"), QStringLiteral("1992"), QStringLiteral("0.1"));
    c.f.messages.clear();
    c.f.g.Recalc_Needed = false;
    click(w, "Cmd_Update");
    QCOMPARE(c.f.messages.texts(),
             QStringList{"There are locked CPI values in the selected period! The changes could not be done"});
    QCOMPARE(series(c.f, c.sek), (QStringList{"1989|90|0", "1991|105|-1"}));
    QCOMPARE(c.f.g.Recalc_Needed, false);
}

// Covers a database error in the middle of a series. The years before the failing one must go back
// to their old state: 1990 returns to 80 and 1991 has no row.
void tst_Frm_CPI::yearSeriesFailingMidwayWritesNothing()
{
    CpiWindow c;
    c.cpi(c.sek, 1990, 80);
    c.f.g.Current_Currency_ID = qint32(c.sek);
    // A temporary trigger exists only on the connection that created it, so this works because the
    // window writes through the same one. ABORT undoes just the failing statement; the earlier
    // years are restored only if the window rolls back a surrounding transaction.
    c.f.exec(QStringLiteral("CREATE TEMP TRIGGER refuse_1992 BEFORE INSERT ON CPI WHEN NEW.Year = 1992 "
                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    Frm_CPI w(c.f.ctx);
    w.show();
    choose(w, 1, 2);
    fill(w, QStringLiteral("1990"), QStringLiteral("100"), QStringLiteral("1993"), QStringLiteral("0.1"));
    c.f.messages.clear();
    c.f.g.Recalc_Needed = false;
    click(w, "Cmd_Update");
    // The text given to RAISE reaches the user behind a number and a colon.
    QCOMPARE(c.f.messages.texts(), QStringList{"3000: disk full"});
    QCOMPARE(series(c.f, c.sek), QStringList{"1990|80|0"}); // 1990 and 1991 rolled back
    QCOMPARE(c.f.g.Recalc_Needed, false);
}

// Four ways to touch the locked year 1991. Editing has its own wording, while deleting one year
// and deleting all years share theirs.
void tst_Frm_CPI::lockedRowsAreNeverChanged_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("edit a locked year") << 1 << 1 << "1991" << "" << "The CPI for this Year is locked and can not be changed!";
    QTest::newRow("delete a locked year") << 2 << 1 << "1991" << "" << "The CPI value for this year is locked! The change could not be done";
    QTest::newRow("delete a series over it") << 2 << 2 << "1990" << "1992" << "There are locked CPI values in the selected period! The changes could not be done";
    QTest::newRow("delete all years") << 2 << 3 << "" << "" << "The CPI value for this year is locked! The change could not be done";
    // clang-format on
}

// The locked year lies between two unlocked ones. For the wider deletes this shows that the
// neighbours survive too: the action is refused as a whole, not applied to the unlocked rows.
void tst_Frm_CPI::lockedRowsAreNeverChanged()
{
    QFETCH(int, function);
    QFETCH(int, period);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, message);
    CpiWindow c;
    c.cpi(c.sek, 1990, 100);
    c.cpi(c.sek, 1991, 105, true);
    c.cpi(c.sek, 1992, 110);
    c.f.g.Current_Currency_ID = qint32(c.sek);
    Frm_CPI w(c.f.ctx);
    w.show();
    choose(w, function, period);
    // 999 is typed only for the edit; for the deletes the CPI box is off and fill() drops it. If
    // it ever turned up in the rows, the lock would have been ignored.
    fill(w, start, QStringLiteral("999"), end, QString());
    c.f.messages.clear();
    c.f.g.Recalc_Needed = false;
    click(w, "Cmd_Update");
    QCOMPARE(c.f.messages.texts(), QStringList{message});
    QCOMPARE(series(c.f, c.sek), (QStringList{"1990|100|0", "1991|105|-1", "1992|110|0"}));
    QCOMPARE(c.f.g.Recalc_Needed, false);
}

void tst_Frm_CPI::deletes_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("messages");
    // clang-format off
    QTest::newRow("single year") << 1 << "1991" << "" << QStringList{"1990|100|0", "1992|110|0"} << QStringList{};
    // Deleting a year that has no row is no error: no message, no change, and the test still
    // expects Recalc_Needed to be set.
    QTest::newRow("single year without a row") << 1 << "1980" << "" << QStringList{"1990|100|0", "1991|105|0", "1992|110|0"} << QStringList{};
    // The range may reach past the stored years: 1991 to 1995 removes 1991 and 1992.
    QTest::newRow("series") << 2 << "1991" << "1995" << QStringList{"1990|100|0"} << QStringList{};
    QTest::newRow("all years") << 3 << "" << "" << QStringList{} << QStringList{"There are no CPI Data for the selected currency!"};
    // clang-format on
}

void tst_Frm_CPI::deletes()
{
    QFETCH(int, period);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, messages);
    CpiWindow c;
    c.cpi(c.sek, 1990, 100);
    c.cpi(c.sek, 1991, 105);
    c.cpi(c.sek, 1992, 110);
    // A locked row for the same year in another currency. It must neither be deleted nor block the
    // delete, so both queries, the lock check and the delete, have to filter by currency.
    c.cpi(c.nok, 1991, 9, true);
    c.f.g.Current_Currency_ID = qint32(c.sek);
    Frm_CPI w(c.f.ctx);
    w.show();
    choose(w, 2, period);
    fill(w, start, QString(), end, QString());
    c.f.messages.clear();
    c.f.g.Recalc_Needed = false;
    click(w, "Cmd_Update");
    QCOMPARE(c.f.messages.texts(), messages);
    QCOMPARE(series(c.f, c.sek), rows);
    QCOMPARE(series(c.f, c.nok), QStringList{"1991|9|-1"});
    QCOMPARE(c.f.g.Recalc_Needed, true);
    // With the series gone, the first data row has to be blank instead of still showing the
    // deleted years.
    if (rows.isEmpty())
        QCOMPARE(control<FlexGrid>(w, "Flexdata")->textMatrix(1, 1), QString());
}

// Fixes the grid's layout and number formats, and how inflation is worked out from the previous
// stored row.
void tst_Frm_CPI::gridShowsSeries()
{
    CpiWindow c;
    c.cpi(c.sek, 1990, 100);
    // Rounded only for display: 103.456 shows as 103.46, and its rise over 100 as 3.5%.
    c.cpi(c.sek, 1991, 103.456);
    // A zero in the series gives -100.0% for its own year. The year after it has no percentage,
    // since there is nothing to divide by.
    c.cpi(c.sek, 1992, 0);
    c.cpi(c.sek, 1993, 50, true);
    c.cpi(c.sek, 1995, 55); // a gap: compared with 1993
    c.f.g.Current_Currency_ID = qint32(c.sek);
    // The window is not shown in this test, so the grid must already be filled by the constructor.
    Frm_CPI w(c.f.ctx);
    auto *grid = control<FlexGrid>(w, "Flexdata");
    // Captions and blank rows included: a short series still leaves the grid at 15 rows.
    QCOMPARE(grid->rows(), 15);
    QCOMPARE(grid->cols(), 5);
    QStringList lines;
    for (int r = 0; r <= 6; ++r) {
        QStringList cells;
        for (int col = 1; col < 5; ++col)
            cells << grid->textMatrix(r, col);
        lines << cells.join(QLatin1Char('|'));
    }
    QCOMPARE(lines, (QStringList{"Year|CPI|Inflation|Locked", "1990|100.00||False", "1991|103.46|3.5%|False",
                                 "1992|0.00|-100.0%|False", "1993|50.00||True", "1995|55.00|10.0%|False", "|||"}));
    QCOMPARE(grid->columnWidth(2), twipsToPixels(grid, 1000));
    QCOMPARE(c.f.messages.texts(), QStringList());

    // Adds the 19 years 1996 to 2014. With the five above that makes 24 rows, plus one for the
    // captions.
    for (int y = 1996; y < 2015; ++y)
        c.cpi(c.sek, y, 60);
    // The rows were added behind the window's back, so the series must be loaded again. Index 1 is
    // Sweden, because the list is in name order and Norway comes first.
    emit control<QComboBox>(w, "Cmb_Currency")->activated(1);
    QCOMPARE(grid->rows(), 25); // n + 1 rows once the series is longer than the grid
}

// The focus moves to the box to fill in next. Where no box is enabled, as with "delete all", it
// goes to the button.
void tst_Frm_CPI::gridClickFillsBoxes_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("period");
    QTest::addColumn<QByteArray>("focus");
    // clang-format off
    QTest::newRow("add single") << 1 << 1 << QByteArray("Txt_CPI");
    QTest::newRow("add series") << 1 << 2 << QByteArray("Txt_EndYear");
    QTest::newRow("delete single") << 2 << 1 << QByteArray("Txt_StartYear");
    QTest::newRow("delete series") << 2 << 2 << QByteArray("Txt_EndYear");
    QTest::newRow("delete all") << 2 << 3 << QByteArray("Cmd_Update");
    // clang-format on
}

void tst_Frm_CPI::gridClickFillsBoxes()
{
    QFETCH(int, function);
    QFETCH(int, period);
    QFETCH(QByteArray, focus);
    CpiWindow c;
    c.cpi(c.sek, 1990, 100);
    c.cpi(c.sek, 1991, 104.5);
    c.f.g.Current_Currency_ID = qint32(c.sek);
    Frm_CPI w(c.f.ctx);
    QVERIFY(showActive(w));
    choose(w, function, period);
    auto *grid = control<FlexGrid>(w, "Flexdata");
    // Row 2 is 1991, the second year. One click puts that year into both the start and the end
    // box.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 2)).center());
    QCOMPARE(control<QLineEdit>(w, "Txt_StartYear")->text(), QStringLiteral("1991"));
    QCOMPARE(control<QLineEdit>(w, "Txt_EndYear")->text(), QStringLiteral("1991"));
    // The box takes the grid's formatted text, "104.50", not the stored 104.5.
    QCOMPARE(control<QLineEdit>(w, "Txt_CPI")->text(), QStringLiteral("104.50"));
    QVERIFY(focused(w, focus.constData()));

    // An empty cell does nothing.
    type(w, "Txt_StartYear", QStringLiteral("2000"));
    // The first year has no inflation figure, so this cell is blank even though its row holds
    // data.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 3)).center());
    // For "all years" the start box is off, so the 2000 above was never typed and the 1991 from
    // the first click is still there.
    QCOMPARE(control<QLineEdit>(w, "Txt_StartYear")->text(),
             period == 3 ? QStringLiteral("1991") : QStringLiteral("2000"));
}

// Sweden has a series, so opening raises no message. The single message expected here comes from
// picking Norway.
void tst_Frm_CPI::currencyWithoutSeries()
{
    CpiWindow c;
    c.cpi(c.sek, 1990, 100);
    c.f.g.Current_Currency_ID = qint32(c.sek);
    Frm_CPI w(c.f.ctx);
    auto *currencies = control<QComboBox>(w, "Cmb_Currency");
    QCOMPARE(currencies->currentText(), QStringLiteral("Sweden  (SEK)"));
    QCOMPARE(currencies->itemText(0), QStringLiteral("Norway  (NOK)"));
    QVERIFY(pick(w, "Cmb_Currency", QStringLiteral("Norway  (NOK)")));
    QCOMPARE(c.f.messages.texts(), QStringList{"There are no CPI Data for the selected currency!"});
    QCOMPARE(c.f.messages.records.at(0).title, QStringLiteral("Data Missing"));
    QCOMPARE(control<FlexGrid>(w, "Flexdata")->textMatrix(1, 1), QString());
}

QTEST_MAIN(tst_Frm_CPI)
// After Update the grid scrolls to the year that changed and selects it.
void tst_Frm_CPI::updateShowsTheChangedYear()
{
    CpiWindow c;
    // Fills 41 years, rising by 1 from 100 in 1980. 2018 thus holds 138 at first, and the 150
    // typed below is a real change.
    for (int y = 1980; y <= 2020; ++y)
        c.cpi(c.sek, y, 100 + y - 1980);
    c.f.g.Current_Currency_ID = qint16(c.sek);
    Frm_CPI w(c.f.ctx);
    QVERIFY(showActive(w));
    choose(w, 1, 1);
    fill(w, QStringLiteral("2018"), QStringLiteral("150"), QString(), QString());
    click(w, "Cmd_Update");
    QCOMPARE(c.f.messages.texts(), QStringList());
    auto *grid = control<FlexGrid>(w, "Flexdata");
    QCOMPARE(grid->textMatrix(grid->currentRow(), 1), QStringLiteral("2018"));
    QCOMPARE(grid->textMatrix(grid->currentRow(), 2), QStringLiteral("150.00"));
    // The row must be in view and not merely current: the centre of its cell has to lie inside the
    // visible part of the grid.
    QVERIFY(grid->viewport()->rect().contains(grid->visualItemRect(grid->item(grid->currentRow(), 1)).center()));
}

void tst_Frm_CPI::keysLeaveTheGridAndTheWindow()
{
    CpiWindow c;
    c.cpi(c.sek, 2000, 100);
    // Created on the heap because the window deletes itself when closed. The QPointer turns null
    // at that moment, which is how the test detects it.
    auto *w = new Frm_CPI(c.f.ctx);
    QPointer<Frm_CPI> alive(w);
    QVERIFY(showActive(*w));
    auto *grid = control<FlexGrid>(*w, "Flexdata");
    grid->setFocus();
    // Tab has to move on to another control, not from cell to cell inside the grid.
    QTest::keyClick(grid, Qt::Key_Tab);
    QVERIFY(!grid->hasFocus());
    QTest::keyClick(w, Qt::Key_Escape);
    // Deferred deletes normally wait for the event loop, which does not run here, so they are
    // delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);
}

#include "tst_Frm_CPI.moc"
