/*
 * Drives the business unit window through its widgets, as a user would, and checks both sides of
 * an action: what the window shows and what the database holds. Each test builds a Fixture, adds
 * its units, opens frm_Business_Units on f.ctx and then types, picks or clicks by control name.
 * The results come back through f.rows, the recorded messages and the buttons text, which
 * condenses the enabled state into one string. Rows are added before the window is built, and
 * f.messages.script is filled before the click or close that raises a question.
 */
#include "support/WindowTest.h"
#include "masterdata/frm_Business_Units.h"
#include "support/Fixture.h"

#include <QPlainTextEdit>
#include <QPointer>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// The expected row texts join these columns with "|" and write a null as NULL, for example
// "Alpha|1|1000|0|NULL". Ordering by ID puts a newly saved unit after the ones the test added
// first.
const QString UnitRows =
    QStringLiteral("SELECT Name, Currency_ID, Shares, Debt, Comments FROM Business_Units ORDER BY ID");

// Compared as a whole with the recorded message, so the leading space and the wording must match
// the window's text character for character.
QString deleteQuestion(const QString &name)
{
    return QStringLiteral(" This operation will delete all stored iformation related to the Business Unit ") + name +
           QStringLiteral(". Do you still want to delete the Business Unit?");
}

// Which of Add, Undo, Save, Delete, Close and the data frame are enabled, as "AUSDC F".
QString buttons(QWidget &w)
{
    // "A--DC F" is a unit shown at rest, "-US-- F" is an entry or edit in progress, and "A---C -"
    // is a window without units. A dash holds the place of a disabled control, so one comparison
    // covers all six.
    QString s;
    // The first pair is spelled out because nested braces alone give the compiler no type to
    // deduce for the list. It also turns the name into a const char *, so names of different
    // lengths fit the same pair type.
    for (const auto &[name, letter] :
         {std::pair{"Cmd_Add", 'A'}, {"Cmd_Undo", 'U'}, {"Cmd_Save", 'S'}, {"Cmd_Delete", 'D'}, {"Cmd_OK", 'C'}})
        s += enabled(w, name) ? QLatin1Char(letter) : QLatin1Char('-');
    s += enabled(w, "Frame1") ? QStringLiteral(" F") : QStringLiteral(" -");
    return s;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. The class keeps no members, so nothing carries over from one test to the
// next through it.
class tst_frm_Business_Units : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. It keeps texts such as "1,234,567.5"
    // independent of the regional settings of the machine.
    void init() { QLocale::setDefault(QLocale::c()); }
    void saveNewUnit_data();
    void saveNewUnit();
    void editSavesEveryField_data();
    void editSavesEveryField();
    void savingSelectedUnitRefreshesState();
    void sharesShowGroupedAndTypePlain();
    void showingRowsNeverStartsEditing();
    void undoAfterAddShowsPreviousUnit();
    void undoDiscardsEdits();
    void deleteSelectedUnitResetsMenusAndCascades();
    void deleteAnsweredNoKeepsUnit();
    void deleteLastUnitDisablesDelete();
    void sameNameShowsFirstInNameOrder();
    void missingCurrencyShowsEmptyText();
    void listsSkipUnnamedRows();
    void closeWithTypedChanges_data();
    void closeWithTypedChanges();
    void opensOnChosenUnit();
};

// Rows without a message expect a second unit in the table. Rows with a message expect Alpha alone
// and the focus on the control that has to be corrected.
void tst_frm_Business_Units::saveNewUnit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("shares");
    QTest::addColumn<QString>("debt");
    QTest::addColumn<QString>("message"); // "text / title", empty for none
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QByteArray>("focus"); // where a refusal puts the focus

    // The unit that saveNewUnit adds before it opens the window. It appears in every expectation,
    // so a save that damaged an existing row would fail too.
    const QString alpha = QStringLiteral("Alpha|1|1000|0|NULL");
    const QString missing = QStringLiteral("You must enter values in all required fields / Missing data");
    const QString invalidShares = QStringLiteral("You have entered an invalid number!\n\nShares takes the number of shares, such as 1000000. / Invalid data");
    const QString invalidDebt = QStringLiteral("You have entered an invalid number!\n\nDebt takes the debt share in percent, such as 40. / Invalid data");
    const QString sharesRange = QStringLiteral("Shares must be between 0 and 1,000,000,000,000,000. / Invalid data");
    const QString negativeDebt = QStringLiteral("Debt is a share in percent and cannot be negative. / Invalid data");
    const QString longName = QStringLiteral("The name has 51 characters; a business unit's name can have at most 50. / Invalid data");
    // The currency list shows abbreviation and name together, so this is the text to pick; it is
    // stored as Currency_ID 1.
    const QString sek = QStringLiteral("SEK (SEK land)");
    // clang-format off
    QTest::newRow("all fields") << "Beta" << sek << "1500" << "12.5" << "" << QStringList{alpha, "Beta|1|1500|12.5|NULL"} << QByteArray();
    // The name is stored trimmed: two blanks in front and one behind still give "Beta".
    QTest::newRow("blanks around the name") << "  Beta " << sek << "1500" << "0" << "" << QStringList{alpha, "Beta|1|1500|0|NULL"} << QByteArray();
    // Emptied shares are valid and are written as NULL, not as 0, whereas an empty name or
    // currency is refused.
    QTest::newRow("empty shares stay empty") << "Beta" << sek << "" << "3" << "" << QStringList{alpha, "Beta|1|NULL|3|NULL"} << QByteArray();
    QTest::newRow("empty name") << "" << sek << "10" << "0" << missing << QStringList{alpha} << QByteArray("Txt_Name");
    // A name of blanks only counts as empty and gets the same message and focus.
    QTest::newRow("blank name") << "   " << sek << "10" << "0" << missing << QStringList{alpha} << QByteArray("Txt_Name");
    QTest::newRow("no currency") << "Beta" << "" << "10" << "0" << missing << QStringList{alpha} << QByteArray("Cmb_Currency");
    QTest::newRow("letters in shares") << "Beta" << sek << "many" << "0" << invalidShares << QStringList{alpha} << QByteArray("Txt_Shares");
    // A number with a letter behind it is refused as a whole; it is not cut down to 12.
    QTest::newRow("letters after debt") << "Beta" << sek << "10" << "12x" << invalidDebt << QStringList{alpha} << QByteArray("Text1");
    // A typed comma makes the text no number at all, so it is read neither as 1 nor as 1000.
    QTest::newRow("grouped shares") << "Beta" << sek << "1,000" << "0" << invalidShares << QStringList{alpha} << QByteArray("Txt_Shares");
    QTest::newRow("negative shares") << "Beta" << sek << "-1" << "0" << sharesRange << QStringList{alpha} << QByteArray("Txt_Shares");
    // These 23 digits are a valid number, just below 10^23, so the range message is expected here
    // and not the one for invalid numbers.
    QTest::newRow("shares above 10^15") << "Beta" << sek << "99999999999999999999999" << "0" << sharesRange << QStringList{alpha} << QByteArray("Txt_Shares");
    // The limit itself is allowed. The row text gives this value in exponent form, which is why
    // the expectation reads 1e+15.
    QTest::newRow("shares of 10^15") << "Beta" << sek << "1000000000000000" << "0" << "" << QStringList{alpha, "Beta|1|1e+15|0|NULL"} << QByteArray();
    QTest::newRow("negative debt") << "Beta" << sek << "10" << "-50" << negativeDebt << QStringList{alpha} << QByteArray("Text1");
    // 51 and 50 characters lie on either side of the limit: the first is refused, the second is
    // stored in full.
    QTest::newRow("name of 51 characters") << QString(51, 'n') << sek << "10" << "0" << longName << QStringList{alpha} << QByteArray("Txt_Name");
    QTest::newRow("name of 50 characters") << QString(50, 'n') << sek << "10" << "0" << "" << QStringList{alpha, QString(50, 'n') + "|1|10|0|NULL"} << QByteArray();
    // clang-format on
}

// Adds one unit through the window, then checks the messages, the stored rows and the buttons
// after Save. The window has to be active, because the refusal rows check where the focus lands.
void tst_frm_Business_Units::saveNewUnit()
{
    QFETCH(QString, name);
    QFETCH(QString, currency);
    QFETCH(QString, shares);
    QFETCH(QString, debt);
    QFETCH(QString, message);
    QFETCH(QStringList, rows);
    QFETCH(QByteArray, focus);

    Fixture f;
    QVERIFY(f.ok());
    f.addUnit(QStringLiteral("Alpha"));
    frm_Business_Units w(f.ctx);
    QVERIFY(showActive(w));

    click(w, "Cmd_Add");
    // Close is off as well during an entry, which leaves Undo and Save as the ways out. The list
    // of units is off too, so the entry cannot be abandoned by moving to another unit.
    QCOMPARE(buttons(w), QStringLiteral("-US-- F"));
    QVERIFY(!enabled(w, "Cmb_Business_Units"));
    // A new unit starts with 0 shares. The row with empty shares can still expect NULL, because
    // type replaces the preset text even when the new text is empty.
    QCOMPARE(control<QLineEdit>(w, "Txt_Shares")->text(), QStringLiteral("0"));
    type(w, "Txt_Name", name);
    // Without a currency in the data row the box stays as Add left it. The refusal then proves
    // that Add does not choose a currency by itself.
    if (!currency.isEmpty())
        QVERIFY(pick(w, "Cmb_Currency", currency));
    type(w, "Txt_Shares", shares);
    type(w, "Text1", debt);
    click(w, "Cmd_Save");

    // The whole list of messages is compared, so an unexpected extra message fails the test just
    // like a missing one.
    QStringList shown;
    for (const auto &r : f.messages.records)
        shown << r.text + QStringLiteral(" / ") + r.title;
    QCOMPARE(shown, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(f.rows(UnitRows), rows);
    // After a successful save the window stays on the new unit and lists it under its trimmed
    // name.
    if (message.isEmpty()) {
        QCOMPARE(buttons(w), QStringLiteral("A--DC F"));
        QCOMPARE(control<QComboBox>(w, "Cmb_Business_Units")->currentText(), name.trimmed());
    } else {
        QCOMPARE(buttons(w), QStringLiteral("-US-- F")); // still editing: correct it or undo
        QVERIFY(focused(w, focus.constData()));
    }
}

// Each row changes one box of Alpha and gives the complete record expected afterwards, so a save
// that also altered another column would fail.
void tst_frm_Business_Units::editSavesEveryField_data()
{
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("row");
    // clang-format off
    QTest::newRow("name") << QByteArray("Txt_Name") << "Gamma" << "Gamma|1|1000|0|NULL";
    QTest::newRow("shares") << QByteArray("Txt_Shares") << "2500.5" << "Alpha|1|2500.5|0|NULL";
    QTest::newRow("debt alone") << QByteArray("Text1") << "40" << "Alpha|1|1000|40|NULL";
    QTest::newRow("comments") << QByteArray("Txt_Comments") << "two\nlines" << "Alpha|1|1000|0|two\nlines";
    // USD is added after the fixture's SEK, so the stored Currency_ID goes from 1 to 2.
    QTest::newRow("currency") << QByteArray("Cmb_Currency") << "USD (USD land)" << "Alpha|2|1000|0|NULL";
    // clang-format on
}

// Picks Alpha, changes a single field, and follows the window from rest to editing and back to
// rest after the save. No unit is chosen for analysis here; savingSelectedUnitRefreshesState
// covers that case.
void tst_frm_Business_Units::editSavesEveryField()
{
    QFETCH(QByteArray, box);
    QFETCH(QString, text);
    QFETCH(QString, row);

    Fixture f;
    f.addUnit(QStringLiteral("Alpha"));
    // Added before the window is built, so that the currency list contains it.
    f.exec(QStringLiteral("INSERT INTO Currency (Name, Abbreviation, Rate_To_USD) VALUES ('USD land', 'USD', 1)"));
    frm_Business_Units w(f.ctx);
    w.show();
    QVERIFY(pick(w, "Cmb_Business_Units", QStringLiteral("Alpha")));
    QCOMPARE(buttons(w), QStringLiteral("A--DC F"));

    if (box == "Cmb_Currency") {
        QVERIFY(pick(w, box.constData(), text));
    } else if (box == "Txt_Comments") {
        // The keys are spelled out here instead of taken from text, because the line break has to
        // be entered with Return. The outcome must still equal the "two\nlines" of the data row.
        auto *comments = control<QPlainTextEdit>(w, "Txt_Comments");
        comments->setFocus();
        QTest::keyClicks(comments, QStringLiteral("two"));
        QTest::keyClick(comments, Qt::Key_Return);
        QTest::keyClicks(comments, QStringLiteral("lines"));
    } else {
        type(w, box.constData(), text);
    }
    // A single changed box is enough to switch the window to editing.
    QCOMPARE(buttons(w), QStringLiteral("-US-- F"));
    QVERIFY(!enabled(w, "Cmb_Business_Units"));
    click(w, "Cmd_Save");
    QCOMPARE(f.messages.texts(), QStringList());
    QCOMPARE(f.rows(UnitRows), QStringList{row});
    QCOMPARE(buttons(w), QStringLiteral("A--DC F"));
    // Saving a unit leaves the results as they were.
    QCOMPARE(f.g.Recalc_Needed, true);
    // The flag was already true, so the check above could not tell a save that sets it from one
    // that leaves it alone. Clearing it and saving a second edit does.
    f.g.Recalc_Needed = false;
    type(w, "Txt_Shares", QStringLiteral("7"));
    click(w, "Cmd_Save");
    QCOMPARE(f.g.Recalc_Needed, false);
}

// The box groups the stored shares, shows the plain number while typed in, and a grouped
// text left untouched saves the stored value exactly; a grouped text typed is still refused.
void tst_frm_Business_Units::sharesShowGroupedAndTypePlain()
{
    Fixture f;
    // The number has both groups and a fraction, so commas that reached the stored value or a lost
    // .5 would show.
    f.addUnit(QStringLiteral("Alpha"), QStringLiteral("SEK"), 1234567.5);
    frm_Business_Units w(f.ctx);
    QVERIFY(showActive(w));
    QVERIFY(pick(w, "Cmb_Business_Units", QStringLiteral("Alpha")));
    auto *shares = control<QLineEdit>(w, "Txt_Shares");
    QCOMPARE(shares->text(), QStringLiteral("1,234,567.5"));
    shares->setFocus();
    QCOMPARE(shares->text(), QStringLiteral("1234567.5"));
    QCOMPARE(buttons(w), QStringLiteral("A--DC F")); // the swap is no typed change
    // Moving the focus to another box is what brings the grouping back.
    control<QLineEdit>(w, "Txt_Name")->setFocus();
    QCOMPARE(shares->text(), QStringLiteral("1,234,567.5"));
    // Only the debt is typed, so Save runs while the shares box holds "1,234,567.5". The stored
    // number must come through as 1234567.5.
    type(w, "Text1", QStringLiteral("25"));
    click(w, "Cmd_Save");
    QCOMPARE(f.messages.texts(), QStringList());
    QCOMPARE(f.rows(UnitRows), QStringList{QStringLiteral("Alpha|1|1234567.5|25|NULL")});

    type(w, "Txt_Shares", QStringLiteral("2,000"));
    click(w, "Cmd_Save");
    // The count is 1 because the earlier save raised no message. The row below keeps the debt of
    // 25 from that save.
    QCOMPARE(f.messages.texts().size(), 1);
    QVERIFY(f.messages.texts().at(0).startsWith(QStringLiteral("You have entered an invalid number!")));
    QCOMPARE(f.rows(UnitRows), QStringList{QStringLiteral("Alpha|1|1234567.5|25|NULL")});
}

// The shared state holds copies of the chosen unit's name, currency ID and currency abbreviation.
// Saving that unit must bring all three up to date and ask for a recalculation.
void tst_frm_Business_Units::savingSelectedUnitRefreshesState()
{
    Fixture f;
    const int id = f.addUnit(QStringLiteral("Alpha"));
    f.exec(QStringLiteral("INSERT INTO Currency (Name, Abbreviation, Rate_To_USD) VALUES ('USD land', 'USD', 1)"));
    // Makes Alpha the chosen unit before the window opens. The recalculation flag starts false, so
    // that finding it true at the end means something.
    f.g.Current_BU_ID = qint32(id);
    f.g.Current_BU_Name = QStringLiteral("Alpha");
    f.g.Current_Currency_ID = 1;
    f.g.Currency_Abbreviation = Variant(QStringLiteral("SEK"));
    f.g.Recalc_Needed = false;
    frm_Business_Units w(f.ctx);
    w.show();
    QVERIFY(pick(w, "Cmb_Business_Units", QStringLiteral("Alpha")));
    type(w, "Txt_Name", QStringLiteral("Alpha Two"));
    QVERIFY(pick(w, "Cmb_Currency", QStringLiteral("USD (USD land)")));
    click(w, "Cmd_Save");
    QCOMPARE(f.messages.texts(), QStringList());
    QCOMPARE(f.g.Current_BU_Name, QStringLiteral("Alpha Two"));
    QCOMPARE(f.g.Current_Currency_ID, qint32(2));
    QCOMPARE(f.g.Currency_Abbreviation.toString(), QStringLiteral("USD"));
    QCOMPARE(f.g.Recalc_Needed, true);
}

// Showing a row changes the text of the boxes just as typing does, and the window must tell the
// two apart. The buttons text is therefore checked after each move between units.
void tst_frm_Business_Units::showingRowsNeverStartsEditing()
{
    Fixture f;
    f.addUnit(QStringLiteral("Alpha"));
    // Beta has another currency, so moving between the units also changes the currency box. NOK
    // becomes currency 2.
    f.addUnit(QStringLiteral("Beta"), QStringLiteral("NOK"), 5);
    frm_Business_Units w(f.ctx);
    w.show();
    // No unit chosen for analysis: the first unit shows.
    QCOMPARE(buttons(w), QStringLiteral("A--DC F"));
    QCOMPARE(control<QComboBox>(w, "Cmb_Business_Units")->currentText(), QStringLiteral("Alpha"));

    QVERIFY(pick(w, "Cmb_Business_Units", QStringLiteral("Beta")));
    QCOMPARE(buttons(w), QStringLiteral("A--DC F"));
    QCOMPARE(control<QLineEdit>(w, "Txt_Name")->text(), QStringLiteral("Beta"));
    QCOMPARE(control<QComboBox>(w, "Cmb_Currency")->currentText(), QStringLiteral("NOK (NOK land)"));
    QCOMPARE(control<QLineEdit>(w, "Txt_Currency_ID")->text(), QStringLiteral("2"));
    QCOMPARE(control<QLineEdit>(w, "Txt_Shares")->text(), QStringLiteral("5"));

    QVERIFY(pick(w, "Cmb_Business_Units", QStringLiteral("Alpha")));
    QCOMPARE(buttons(w), QStringLiteral("A--DC F"));
    QCOMPARE(control<QComboBox>(w, "Cmb_Currency")->currentText(), QStringLiteral("SEK (SEK land)"));

    click(w, "Next"); // the record navigator moves like a pick in the list
    QCOMPARE(control<QComboBox>(w, "Cmb_Business_Units")->currentText(), QStringLiteral("Beta"));
    QCOMPARE(buttons(w), QStringLiteral("A--DC F"));
    QCOMPARE(f.messages.texts(), QStringList());
}

// Undo must drop the entry without writing it and return to the unit that was shown before Add.
void tst_frm_Business_Units::undoAfterAddShowsPreviousUnit()
{
    Fixture f;
    f.addUnit(QStringLiteral("Alpha"));
    frm_Business_Units w(f.ctx);
    QVERIFY(showActive(w));
    QVERIFY(pick(w, "Cmb_Business_Units", QStringLiteral("Alpha")));
    click(w, "Cmd_Add");
    QVERIFY(focused(w, "Txt_Name"));
    type(w, "Txt_Name", QStringLiteral("Beta"));
    QVERIFY(pick(w, "Cmb_Currency", QStringLiteral("SEK (SEK land)")));
    click(w, "Cmd_Undo");

    QCOMPARE(f.rows(QStringLiteral("SELECT Name FROM Business_Units")), QStringList{"Alpha"});
    QCOMPARE(control<QComboBox>(w, "Cmb_Business_Units")->currentText(), QStringLiteral("Alpha"));
    QCOMPARE(control<QLineEdit>(w, "Txt_Name")->text(), QStringLiteral("Alpha"));
    QCOMPARE(buttons(w), QStringLiteral("A--DC F"));
    QVERIFY(enabled(w, "Cmb_Business_Units"));
    // Undo is disabled by now and cannot keep the focus, so the focus must have moved on to Add.
    QVERIFY(focused(w, "Cmd_Add"));
}

// Two boxes are changed, so restoring only the last one would not be enough. The stored row must
// not have changed at any point.
void tst_frm_Business_Units::undoDiscardsEdits()
{
    Fixture f;
    f.addUnit(QStringLiteral("Alpha"));
    frm_Business_Units w(f.ctx);
    w.show();
    QVERIFY(pick(w, "Cmb_Business_Units", QStringLiteral("Alpha")));
    type(w, "Txt_Name", QStringLiteral("Changed"));
    type(w, "Text1", QStringLiteral("99"));
    click(w, "Cmd_Undo");
    QCOMPARE(control<QLineEdit>(w, "Txt_Name")->text(), QStringLiteral("Alpha"));
    QCOMPARE(control<QLineEdit>(w, "Text1")->text(), QStringLiteral("0"));
    QCOMPARE(f.rows(UnitRows), QStringList{"Alpha|1|1000|0|NULL"});
    QCOMPARE(buttons(w), QStringLiteral("A--DC F"));
}

// Deletes the unit chosen for analysis and checks three effects: its dependent rows go with it,
// the shared state and menus fall back to no unit, and the window moves on to the unit that
// remains.
void tst_frm_Business_Units::deleteSelectedUnitResetsMenusAndCascades()
{
    Fixture f;
    FakeShell shell(f.g);
    f.ctx.shell = &shell;
    const int keep = f.addUnit(QStringLiteral("Keep"));
    const int gone = f.addUnit(QStringLiteral("Gone"));
    // Both units get the same investment, outlay and cash flow row. The counts below can then tell
    // a delete limited to one unit from one that empties the tables.
    for (int unit : {keep, gone}) {
        const int inv = f.addInvestment(unit, QStringLiteral("Plant"), 2, 10, 1995, 1, 2002, 12);
        f.addOutlay(inv, 100, 1994, 6);
        f.exec(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales) VALUES (?, 1995, 10)"), {unit});
    }
    // The unit chosen for analysis, with its menus on.
    f.g.Current_BU_ID = qint32(gone);
    // The menus are filled for a chosen unit first, so that the checks for switched-off entries
    // further down have a change to detect.
    f.g.Menu_State = MenuState::UnitChosen;
    Fill_Menu_Table(f.g);
    f.g.Recalc_Needed = false;

    frm_Business_Units w(f.ctx);
    w.show();
    QVERIFY(pick(w, "Cmb_Business_Units", QStringLiteral("Gone")));
    // Has to be set before the click, since the question is asked and answered while the click is
    // handled.
    f.messages.script = {Messages::Answer::Yes};
    click(w, "Cmd_Delete");

    QCOMPARE(f.messages.texts(), QStringList{deleteQuestion(QStringLiteral("Gone"))});
    QCOMPARE(f.messages.records.at(0).title, QStringLiteral("Warning"));
    QCOMPARE(f.messages.records.at(0).icon, Messages::Icon::None);
    QCOMPARE(f.messages.records.at(0).buttons, Messages::Buttons::YesNoDefaultNo);
    QCOMPARE(f.rows(QStringLiteral("SELECT Name FROM Business_Units")), QStringList{"Keep"});
    // Each text is the tail of a count query with one placeholder for the unit. Outlays are
    // reached through their investment, and that join cannot see an outlay whose investment is
    // gone. The total count of Sub_Investment closes this gap: it must be 1, the outlay of "Keep".
    for (const char *table : {"Investment WHERE BU_ID = ?", "Cash_Flow_Data WHERE BU_id = ?",
                              "Sub_Investment s JOIN Investment i ON i.ID = s.Investment_ID WHERE i.BU_ID = ?"})
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(table), {gone}).toInt(), 0);
    // Rows that point at a unit that no longer exists are gone as well.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Sub_Investment")).toInt(), 1);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Cash_Flow_Data WHERE BU_id = ?"), {keep}).toInt(), 1);

    QCOMPARE(f.g.Menu_State, MenuState::NoUnit);
    QCOMPARE(f.g.Recalc_Needed, true);
    QCOMPARE(shell.updates, 1);
    // The ID still holds the deleted unit's number. After a delete it is Menu_State that tells
    // that no unit is chosen.
    QCOMPARE(f.g.Current_BU_ID, qint32(gone));
    QVERIFY(!f.g.Menu_Table.isOn(MenuEntry::Investment_Data));
    QVERIFY(!f.g.Menu_Table.isOn(MenuEntry::Cash_Flow_Data));
    QVERIFY(!f.g.Menu_Table.isOn(MenuEntry::Analysis));
    QVERIFY(f.g.Menu_Table.isOn(MenuEntry::Edit_Business_Units)); // stays

    // "Gone" was the first in name order: the next unit shows.
    QCOMPARE(buttons(w), QStringLiteral("A--DC F"));
    QCOMPARE(control<QComboBox>(w, "Cmb_Business_Units")->count(), 1);
    QCOMPARE(control<QComboBox>(w, "Cmb_Business_Units")->currentText(), QStringLiteral("Keep"));
    QCOMPARE(control<QLineEdit>(w, "Txt_Name")->text(), QStringLiteral("Keep"));
}

// Answering No must leave the row, the menu state and the buttons as they were, and the shell must
// not be told to update.
void tst_frm_Business_Units::deleteAnsweredNoKeepsUnit()
{
    Fixture f;
    FakeShell shell(f.g);
    f.ctx.shell = &shell;
    const int unit = f.addUnit(QStringLiteral("Alpha"));
    f.g.Current_BU_ID = qint32(unit);
    f.g.Menu_State = MenuState::UnitChosen;
    frm_Business_Units w(f.ctx);
    w.show();
    QVERIFY(pick(w, "Cmb_Business_Units", QStringLiteral("Alpha")));
    f.messages.script = {Messages::Answer::No};
    click(w, "Cmd_Delete");
    QCOMPARE(f.rows(QStringLiteral("SELECT Name FROM Business_Units")), QStringList{"Alpha"});
    QCOMPARE(f.g.Menu_State, MenuState::UnitChosen);
    QCOMPARE(shell.updates, 0);
    QCOMPARE(buttons(w), QStringLiteral("A--DC F"));
}

// With the table empty, Delete and the data frame go off while Add and Close stay on, so a new
// unit can still be entered.
void tst_frm_Business_Units::deleteLastUnitDisablesDelete()
{
    Fixture f;
    f.addUnit(QStringLiteral("Only"));
    f.g.Current_BU_ID = 0;
    f.g.Menu_State = MenuState::NoUnit;
    frm_Business_Units w(f.ctx); // no shell: the menus are not touched for another unit
    w.show();
    QVERIFY(pick(w, "Cmb_Business_Units", QStringLiteral("Only")));
    f.messages.script = {Messages::Answer::Yes};
    click(w, "Cmd_Delete");
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Business_Units")).toInt(), 0);
    QCOMPARE(control<QComboBox>(w, "Cmb_Business_Units")->count(), 0);
    QCOMPARE(buttons(w), QStringLiteral("A---C -"));
    click(w, "Cmd_Delete"); // disabled: asks nothing
    // The one message is the question from the first click.
    QCOMPARE(f.messages.texts().size(), 1);
}

// The two units named "Twin" can be told apart by their shares, 1 and 2. Choosing the second one,
// at index 2, shows the first one instead: shares 1, with the list moved to index 1.
void tst_frm_Business_Units::sameNameShowsFirstInNameOrder()
{
    Fixture f;
    f.addUnit(QStringLiteral("Twin"), QStringLiteral("SEK"), 1);
    f.addUnit(QStringLiteral("Twin"), QStringLiteral("NOK"), 2);
    f.addUnit(QStringLiteral("alpha"), QStringLiteral("SEK"), 3);
    frm_Business_Units w(f.ctx);
    w.show();
    auto *units = control<QComboBox>(w, "Cmb_Business_Units");
    QCOMPARE(units->count(), 3);
    QCOMPARE(units->itemText(0), QStringLiteral("alpha")); // name order ignores case
    units->setCurrentIndex(2);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // has to send it itself.
    emit units->activated(2);
    QCOMPARE(control<QLineEdit>(w, "Txt_Shares")->text(), QStringLiteral("1"));
    QCOMPARE(units->currentIndex(), 1);
}

// Currency 99 matches no row in Currency, so the box stays empty and Save treats it as a missing
// required field. The refused save writes nothing: both the 99 and the 1000 shares stay.
void tst_frm_Business_Units::missingCurrencyShowsEmptyText()
{
    Fixture f;
    const int unit = f.addUnit(QStringLiteral("Alpha"));
    f.exec(QStringLiteral("UPDATE Business_Units SET Currency_ID = 99 WHERE ID = ?"), {unit});
    frm_Business_Units w(f.ctx);
    w.show();
    QVERIFY(pick(w, "Cmb_Business_Units", QStringLiteral("Alpha")));
    QCOMPARE(control<QComboBox>(w, "Cmb_Currency")->currentText(), QString());
    // Saving needs a currency again.
    type(w, "Txt_Shares", QStringLiteral("5"));
    click(w, "Cmd_Save");
    QCOMPARE(f.messages.texts(), QStringList{"You must enter values in all required fields"});
    QCOMPARE(f.rows(UnitRows), QStringList{"Alpha|99|1000|0|NULL"});
}

// Names that are empty and names that are NULL must both stay out of the two lists. One of each
// kind is added to both tables, yet each list counts one entry.
void tst_frm_Business_Units::listsSkipUnnamedRows()
{
    Fixture f;
    f.addUnit(QStringLiteral("Alpha"));
    f.exec(QStringLiteral("INSERT INTO Business_Units (Name, Currency_ID) VALUES ('', 1), (NULL, 1)"));
    f.exec(QStringLiteral(
        "INSERT INTO Currency (Name, Abbreviation, Rate_To_USD) VALUES ('', 'XXX', 1), (NULL, 'YYY', 1)"));
    // The window is never shown here; its lists are already filled once it is built.
    frm_Business_Units w(f.ctx);
    QCOMPARE(control<QComboBox>(w, "Cmb_Business_Units")->count(), 1);
    auto *currencies = control<QComboBox>(w, "Cmb_Currency");
    QCOMPARE(currencies->count(), 1);
    QCOMPARE(currencies->itemText(0), QStringLiteral("SEK (SEK land)"));
}

// Supplies main with an application object and runs the class. It needs only the class definition,
// so it can stand before the remaining test bodies. The .moc include at the end is required
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(tst_frm_Business_Units)
void tst_frm_Business_Units::closeWithTypedChanges_data()
{
    QTest::addColumn<bool>("escape"); // Escape instead of the title bar's X
    QTest::addColumn<QString>("debt");
    QTest::addColumn<Messages::Answer>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("texts"); // after the question
    const QString refused = QStringLiteral("Debt is a share in percent and cannot be negative.");
    // clang-format off
    QTest::newRow("save")              << false << "40"  << Messages::Answer::Save    << true  << "Alpha|1|1000|40|NULL" << QStringList();
    // A refused save must also stop the close, or the typed value would be lost. The refusal is
    // the second message, after the question.
    QTest::newRow("save refused")      << false << "-50" << Messages::Answer::Save    << false << "Alpha|1|1000|0|NULL"  << QStringList{refused};
    QTest::newRow("discard")           << false << "40"  << Messages::Answer::Discard << true  << "Alpha|1|1000|0|NULL"  << QStringList();
    QTest::newRow("cancel")            << false << "40"  << Messages::Answer::Cancel  << false << "Alpha|1|1000|0|NULL"  << QStringList();
    // Escape has to ask the same question as closing the window does.
    QTest::newRow("escape, save")      << true  << "40"  << Messages::Answer::Save    << true  << "Alpha|1|1000|40|NULL" << QStringList();
    QTest::newRow("escape, cancel")    << true  << "40"  << Messages::Answer::Cancel  << false << "Alpha|1|1000|0|NULL"  << QStringList();
    // clang-format on
}

void tst_frm_Business_Units::closeWithTypedChanges()
{
    QFETCH(bool, escape);
    QFETCH(QString, debt);
    QFETCH(Messages::Answer, answer);
    QFETCH(bool, closed);
    QFETCH(QString, stored);
    QFETCH(QStringList, texts);

    Fixture f;
    f.addUnit(QStringLiteral("Alpha"));
    auto *w = new frm_Business_Units(f.ctx);
    // Turns null when the window is destroyed, which is how the test tells a window that closed
    // from one that stayed.
    QPointer<frm_Business_Units> alive(w);
    QVERIFY(showActive(*w));
    type(*w, "Text1", debt);
    QVERIFY(enabled(*w, "Cmd_Save"));
    f.messages.script = {answer};
    if (escape)
        QTest::keyClick(w, Qt::Key_Escape);
    else
        w->close();
    // Deletion on close is posted as an event and would wait for the event loop. Sending those
    // events here carries it out before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The 1 is the question itself; anything beyond it comes from a refused save.
    QCOMPARE(f.messages.records.size(), 1 + texts.size());
    QCOMPARE(f.messages.records.at(0).buttons, Messages::Buttons::SaveDiscardCancel);
    QCOMPARE(f.messages.texts().mid(1), texts);
    QCOMPARE(alive.isNull(), closed);
    QCOMPARE(f.rows(UnitRows), QStringList{stored});
    // A window that stayed open has not deleted itself, so the test has to do it.
    if (!closed) {
        QVERIFY(w->isVisible());
        QCOMPARE(control<QLineEdit>(*w, "Text1")->text(), debt); // the typed value stays
        delete w;
    }
}

void tst_frm_Business_Units::opensOnChosenUnit()
{
    Fixture f;
    f.addUnit(QStringLiteral("Alpha"));
    // Beta comes second in the list, so showing it cannot be the fallback to the first unit.
    f.g.Current_BU_ID = qint16(f.addUnit(QStringLiteral("Beta")));
    auto *w = new frm_Business_Units(f.ctx); // deletes itself on close
    QPointer<frm_Business_Units> alive(w);
    w->show();
    QCOMPARE(control<QComboBox>(*w, "Cmb_Business_Units")->currentText(), QStringLiteral("Beta"));
    QCOMPARE(control<QLineEdit>(*w, "Txt_Name")->text(), QStringLiteral("Beta"));
    QCOMPARE(buttons(*w), QStringLiteral("A--DC F"));
    // Closing without changes asks nothing.
    QVERIFY(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);
    QCOMPARE(f.messages.texts(), QStringList());
}

#include "tst_frm_Business_Units.moc"
