/*
 * Follows a unit name with a line break and a direction mark through the windows that show it:
 * they must display escapes while the database, the globals and the edit box keep the real
 * characters. Most of the names are written by SQL, so no input check of a window stands in
 * between. Each test then compares two sides, the text on screen with Shown and the value
 * underneath with Stored. A change that escapes at the wrong place, such as when saving, breaks
 * the second comparison.
 */
#include "ShellFixture.h"
#include "benchmarking/Frm_Benchmarking.h"
#include "engine/Calculations.h"
#include "ledger/frm_sil.h"
#include "masterdata/Frm_Currency.h"
#include "masterdata/frm_Business_Units.h"
#include "store/StateQueries.h"
#include "support/Fixture.h"
#include "support/Screenshot.h"
#include "support/WindowTest.h"
#include "widgets/FlexGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// A name that would break a list row and turn the text after it around.
const QString Stored = QStringLiteral("North\nMill") + QChar(0x202E) + QStringLiteral(" AB");
const QString Shown = QStringLiteral("North\\nMill\\u202E AB");
const QString NameOfUnit = QStringLiteral("SELECT Name FROM Business_Units WHERE ID = ?");

// True when a text still holds one of the two characters raw; their escaped forms do not count.
bool breaks(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QChar(0x202E));
}

// Every cell of the grid that holds `part`.
QStringList cellsWith(const FlexGrid &grid, const QString &part)
{
    QStringList cells;
    for (int r = 0; r < grid.rows(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c)
            if (grid.textMatrix(r, c).contains(part))
                cells << grid.textMatrix(r, c);
    return cells;
}

} // namespace

class tst_name_escapes : public QObject
{
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale::c()); }
    void shownEscapedWhereTheUnitIsNamed();
    void editingAnotherFieldKeepsTheStoredName();
    void currencyGridShowsEscapesOverTheStoredText();
};

// The selection list, the title, the status bar, the benchmarking list and the ledger show the
// escapes; choosing from the list takes the stored name.
void tst_name_escapes::shownEscapedWhereTheUnitIsNamed()
{
    Fixture f(Fixture::Data::Demo, 2026);
    const int unit = 1;
    f.exec(QStringLiteral("UPDATE Business_Units SET Name = ? WHERE ID = ?"), {Stored, unit});
    f.exec(QStringLiteral("UPDATE Investment SET Name = ? WHERE ID = (SELECT min(ID) FROM Investment WHERE BU_ID = ?)"),
           {QStringLiteral("Press\tline") + QChar(0x2066), unit});
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    {
        // Made for its list only and never shown; the block ends its life before the unit is
        // chosen.
        Frm_Select_Business_Units d(f.ctx);
        QStringList items;
        for (int i = 0; i < d.Cmb_Business_Units->count(); ++i)
            items << d.Cmb_Business_Units->itemText(i);
        QVERIFY(items.contains(Shown));
        for (const QString &item : items)
            QVERIFY(!breaks(item));
    }
    // The choice is made by the escaped text, yet the globals must receive the unit's ID and its
    // real name, so the displayed text may not be used as the name.
    choose(f, Shown);
    QCOMPARE(f.g.Current_BU_ID, qint32(unit));
    QCOMPARE(f.g.Current_BU_Name, Stored);
    s.main.refreshTitleAndStatus();
    QVERIFY2(s.main.windowTitle().startsWith(QStringLiteral("Tarvik - ") + Shown + QStringLiteral(" (") +
                                             f.g.Currency_Abbreviation.toString() + QLatin1Char(')')),
             qPrintable(s.main.windowTitle()));
    auto *status = child<QLabel>(&s.main, "status_Unit");
    QCOMPARE(status->text(),
             QStringLiteral("Unit: ") + Shown + QStringLiteral("  Currency: ") + f.g.Currency_Abbreviation.toString());

    // A true result would be an error. The refill comes after the renaming and before the
    // benchmarking window opens, so the local list has the new name.
    QVERIFY(!refillBusinessUnitsLocal(f.db.Main_Database));
    Frm_Benchmarking bench(f.ctx);
    bench.show();
    screenshot(&bench, QStringLiteral("name_escapes_benchmarking"));
    QCOMPARE(cellsWith(*bench.Flexdata, QStringLiteral("North")), QStringList{Shown});

    // The context holds only a pointer to calc. The ledger window is declared after it and so is
    // destroyed first.
    Calculations calc(f.ctx);
    f.ctx.calculations = &calc;
    QVERIFY(calc.Calculate_All());
    frm_sil ledger(f.ctx);
    QCOMPARE(child<QLabel>(&ledger, "lbl_BU")->text(), Shown);
    QCOMPARE(cellsWith(*ledger.flexData, QStringLiteral("Press")), QStringList{QStringLiteral("Press\\tline\\u2066")});
    for (const FlexGrid *grid : {bench.Flexdata, ledger.flexData})
        QVERIFY(cellsWith(*grid, QStringLiteral("\n")).isEmpty());
    // Showing the name in all these places must not have written the escaped form back.
    QCOMPARE(f.scalar(NameOfUnit, {unit}).toString(), Stored);
}

// The Business Units window lists the escapes but edits the real name: saving another field,
// or the name box untouched, writes the stored name back as it was.
void tst_name_escapes::editingAnotherFieldKeepsTheStoredName()
{
    Fixture f;
    const int unit = f.addUnit(Stored);
    frm_Business_Units w(f.ctx);
    w.show();
    auto *list = control<QComboBox>(w, "Cmb_Business_Units");
    QCOMPARE(list->itemText(0), Shown);
    QVERIFY(!breaks(control<QComboBox>(w, "Cmb_Currency")->itemText(0)));
    QVERIFY(pick(w, "Cmb_Business_Units", Shown));
    // The edit box is the exception among the controls: it holds the real name, because its
    // content is what gets saved.
    QCOMPARE(control<QLineEdit>(w, "Txt_Name")->text(), Stored);
    // A change to another field makes the save write the row while the name box stays untouched.
    type(w, "Txt_Shares", QStringLiteral("2500"));
    click(w, "Cmd_Save");
    QCOMPARE(f.messages.texts(), QStringList());
    // rows joins the columns with a bar, so the expected text is the stored name followed by
    // |2500.
    QCOMPARE(f.rows(QStringLiteral("SELECT Name, Shares FROM Business_Units WHERE ID = ?"), {unit}),
             QStringList{Stored + QStringLiteral("|2500")});
    QCOMPARE(list->itemText(0), Shown);
    screenshot(&w, QStringLiteral("name_escapes_business_units"));
    w.close();
    // Asked again after closing, in case closing the window writes something.
    QCOMPARE(f.scalar(NameOfUnit, {unit}).toString(), Stored);
}

// The currency grid escapes the name it shows; the model under it keeps the stored text.
void tst_name_escapes::currencyGridShowsEscapesOverTheStoredText()
{
    Fixture f;
    f.exec(QStringLiteral("INSERT INTO Currency (Name, Abbreviation, Rate_To_USD) VALUES (?, 'NMA', 1)"), {Stored});
    Frm_Currency w(f.ctx);
    auto *grid = control<QTableView>(w, "DBGrid1");
    QStringList shown, stored;
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        const QModelIndex name = grid->model()->index(r, 1);
        // The escapes are made by the delegate when the cell is painted. Its displayText gives
        // what the user sees, while data() on the same index gives what the model holds.
        auto *delegate = qobject_cast<QStyledItemDelegate *>(grid->itemDelegateForIndex(name));
        QVERIFY(delegate);
        shown << delegate->displayText(name.data(), QLocale());
        stored << name.data().toString();
    }
    QVERIFY2(shown.contains(Shown), qPrintable(shown.join(QLatin1Char('|'))));
    QVERIFY(stored.contains(Stored));
    // The row is still found by the real name, so opening the grid changed nothing in the table.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Currency WHERE Name = ?"), {Stored}).toInt(), 1);
}

QTEST_MAIN(tst_name_escapes)
#include "tst_name_escapes.moc"
