/*
 * Tests the step between a view command and its window: finding the years that both CPI and
 * investments cover, then either using the kept period or asking for one. A Period object sets up
 * the unit, the CPI rows and the globals of a finished run, so Select_Period can be called without
 * the calculation before it. The answer is read from the globals, the recorded messages and the
 * dialog found under the main window. The dialog is not modal and goes away through the event
 * loop, so tests change the state while it is open and wait for it to vanish.
 */
#include "shell/Frm_Select_Period.h"
#include "shell/Period_Selection.h"
#include "shell/frm_Main.h"
#include "store/Database.h"
#include "support/Fixture.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tarvik;
using test::Fixture;

namespace {

// A unit in SEK with CPI from `cpiFirst` to `cpiLast` (none when cpiFirst is 0), the main
// window loaded on the fixture, and the year range of a run already in the state.
struct Period
{
    // Order matters: unit and CPI rows are written through the fixture's connection, then that
    // connection is closed for Form_Load, and the globals are set last so that they hold what the
    // selection is meant to see.
    explicit Period(int cpiFirst, int cpiLast, int startYear, int firstYear, int lastYear)
        : main(f.ctx)
    {
        f.ctx.shell = &main;
        const int unit = f.addUnit(QStringLiteral("Mill"));
        // Read back from the unit's row, so that the CPI rows below get the same currency as the
        // unit.
        currency = f.scalar(QStringLiteral("SELECT Currency_ID FROM Business_Units WHERE ID = ?"), {unit}).toInt();
        if (cpiFirst > 0)
            addCpi(currency, cpiFirst, cpiLast, 100.0);
        Database::close(f.db.Main_Database); // the window's load opens it
        // A constructor has no result to return, so the outcome is kept and each test checks ok
        // first.
        ok = main.Form_Load();
        Global_Variables &g = f.g;
        g.Current_BU_ID = qint32(unit);
        g.Current_Currency_ID = qint32(currency);
        g.Start_Year = qint16(startYear);
        g.First_Year = firstYear;
        g.Last_Year = lastYear;
        // Marks the figures as up to date.
        g.Recalc_Needed = false;
        // A default for tests that do not care about the view; limits and
        // newRequestReplacesOpenDialog set their own.
        g.Menu_State = MenuState::CategorizedOcfd;
    }
    // The usual case: CPI 1990-2005, investments 1993-2010.
    Period() : Period(1990, 2005, 1993, 1993, 2010) {}
    // The context outlives main, since f is destroyed after it, so the pointer is cleared before
    // main goes.
    ~Period() { f.ctx.shell = nullptr; }

    // Runs the period selection of a view command with `from`-`to` kept (none when from is 0);
    // `requested` as Options > Select Period leaves it. Returns the dialog, if one opened.
    Frm_Select_Period *select(bool requested, int from = 0, int to = 0)
    {
        // With from at 0 both globals keep what they had, which for a new Period means no kept
        // period.
        if (from != 0) {
            f.g.Period_From = from;
            f.g.Period_To = qint16(to);
        }
        // Only sets the flag; passing false does not clear one that is already set.
        if (requested)
            f.g.Period_Dialog_Requested = true;
        Period_Selection::Select_Period(f.ctx, main);
        return dialog();
    }

    // Both end years are included: 1990 to 2005 gives 16 rows, all with the same value.
    void addCpi(int currencyId, int from, int to, double value)
    {
        for (int y = from; y <= to; ++y)
            f.exec(QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (?, ?, ?)"), {currencyId, y, value});
    }
    // The dialog is a child of the main window. Null means that none is open.
    Frm_Select_Period *dialog() const { return main.findChild<Frm_Select_Period *>(); }

    // Must stand before main, which is constructed from f.ctx and has to be destroyed while the
    // fixture still exists.
    Fixture f;
    frm_Main main;
    int currency = 0;
    bool ok = false;
};

QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Both ends are included, so 1993 to 2005 gives 13 texts.
QStringList years(int from, int to)
{
    QStringList out;
    for (int y = from; y <= to; ++y)
        out << QString::number(y);
    return out;
}

// Picks `text` from a box's list as a click does.
void pick(QComboBox *box, const QString &text)
{
    // Selecting by code does not emit activated, which Qt sends only for a user's choice, so the
    // signal is sent by hand after the index is set.
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
    emit box->activated(i);
}

// Types `text` into an editable box without choosing from the list.
void type(QComboBox *box, const QString &text)
{
    // An empty text leaves the box empty, which the "to empty" row of okRefuses relies on. No
    // editingFinished comes from here; a test that wants the typed year taken over sends it or
    // calls the handler.
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), text);
}

} // namespace

class PeriodTest : public QObject
{
    Q_OBJECT
private slots:
    void limits_data();
    void limits();
    void cpiOfZeroOrOtherCurrencyDoesNotCount();
    void keptPeriodOpensAtOnce();
    void selectPeriodCommandAsksAgain();
    void fromAfterToEmptiesTo();
    void okKeepsThePeriod();
    void okRefuses_data();
    void okRefuses();
    void fromTakesTextsThatAreNoYears_data();
    void fromTakesTextsThatAreNoYears();
    void cancelChangesNothing();
    void requestChangedMeanwhile();
    void newRequestReplacesOpenDialog();
    void valueDriverViewsFillBusinessRatio();
    void focusGoesFromToToOk();
    void returnInAYearBoxPressesOk_data();
    void returnInAYearBoxPressesOk();
};

// The lower limit is the later of the first CPI year and the first investment year, the upper
// limit the earlier of the two last years, both held within 1850 to 2100. CPI 1990-2005 with
// investments 1993-2010 gives 1993 to 2005.
void PeriodTest::limits_data()
{
    QTest::addColumn<int>("cpiFirst");
    QTest::addColumn<int>("cpiLast");
    QTest::addColumn<int>("startYear");
    QTest::addColumn<int>("firstYear");
    QTest::addColumn<int>("lastYear");
    QTest::addColumn<int>("menuState");
    QTest::addColumn<QString>("message"); // empty: the dialog opens
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");

    // The space at the start belongs to the message; the texts are compared exactly.
    const QString noCpi = QStringLiteral(" CPI data for the selected currency is missing!");
    const QString noOverlap = QStringLiteral("There is no CPI data for the Investment Period");
    // clang-format off
    QTest::newRow("CPI inside the investment years") << 1990 << 2005 << 1992 << 1993 << 2010 << 7 << QString() << 1993 << 2005;
    QTest::newRow("investment years inside CPI") << 1980 << 2030 << 1995 << 1996 << 2010 << 11 << QString() << 1996 << 2010;
    // Only state 8 counts from startYear: 1994 here, where the next row with the same years and
    // state 9 begins at 1996.
    QTest::newRow("strategic investments start with the first outlay") << 1980 << 2030 << 1994 << 1996 << 2010 << 8 << QString() << 1994 << 2010;
    QTest::newRow("other views start with the first in-use year") << 1980 << 2030 << 1994 << 1996 << 2010 << 9 << QString() << 1996 << 2010;
    // The smallest overlap that opens the dialog. One year less, as in the next row, is refused,
    // although within a longer range a period of one year may be chosen.
    QTest::newRow("two years of overlap") << 1990 << 2001 << 2000 << 2000 << 2010 << 10 << QString() << 2000 << 2001;
    QTest::newRow("one year of overlap") << 1990 << 2000 << 2000 << 2000 << 2010 << 7 << noOverlap << 2000 << 2000;
    // The limits are stored even when they cross: the later start is 2000 and the earlier end
    // 1995.
    QTest::newRow("no overlap") << 1990 << 1995 << 2000 << 2000 << 2010 << 12 << noOverlap << 2000 << 1995;
    // The two zeros at the end are not compared, because the test returns before the limits in
    // this case.
    QTest::newRow("no CPI") << 0 << 0 << 2000 << 2000 << 2010 << 7 << noCpi << 0 << 0;
    // The investments start in 1840 and the CPI data in 1800, so the later is 1840, which is
    // raised to 1850.
    QTest::newRow("held from 1850") << 1800 << 1900 << 1820 << 1840 << 1900 << 7 << QString() << 1850 << 1900;
    // The earlier last year is 2140, which is lowered to 2100.
    QTest::newRow("held to 2100") << 2050 << 2150 << 2060 << 2060 << 2140 << 7 << QString() << 2060 << 2100;
    // clang-format on
}

void PeriodTest::limits()
{
    QFETCH(int, cpiFirst);
    QFETCH(int, cpiLast);
    QFETCH(int, startYear);
    QFETCH(int, firstYear);
    QFETCH(int, lastYear);
    QFETCH(int, menuState);
    QFETCH(QString, message);
    QFETCH(int, lower);
    QFETCH(int, upper);
    Period p(cpiFirst, cpiLast, startYear, firstYear, lastYear);
    QVERIFY(p.ok);
    p.f.g.Menu_State = MenuState(menuState);
    p.f.g.Period_Dialog_Requested = true; // as Options > Select Period leaves it
    Period_Selection::Select_Period(p.f.ctx, p.main);
    if (!message.isEmpty()) {
        QCOMPARE(p.f.messages.texts(), QStringList{message});
        QCOMPARE(p.f.messages.records.first().title, QStringLiteral("Tarvik"));
        QCOMPARE(p.f.messages.records.first().icon, Messages::Icon::None);
        QVERIFY(!p.dialog());
        // Cleared only when the dialog is shown.
        QCOMPARE(p.f.g.Period_Dialog_Requested, true);
        // Without CPI data there are no years to calculate limits from, so the comparisons at the
        // end do not apply.
        if (cpiFirst == 0)
            return;
    } else {
        QCOMPARE(p.f.messages.texts(), QStringList());
        QCOMPARE(p.f.g.Period_Dialog_Requested, false);
        Frm_Select_Period *d = p.dialog();
        QVERIFY(d);
        QVERIFY(d->isVisible());
        // The main window stays usable while the dialog is open; requestChangedMeanwhile depends
        // on that.
        QVERIFY(!d->isModal());
        QCOMPARE(items(d->Cmb_Period_From), years(lower, upper));
        // The labels show the full ranges of the data, not the limits: in the row held from 1850
        // the label says 1800 to 1900 while the list starts at 1850.
        QCOMPARE(d->lbl_CPI->text(), QStringLiteral("CPI Data: %1 to %2").arg(cpiFirst).arg(cpiLast));
        QCOMPARE(d->lbl_Investment->text(),
                 QStringLiteral("Investment Data: %1 to %2").arg(menuState == 8 ? startYear : firstYear).arg(lastYear));
    }
    // Reached with and without a message, so a refusal for lack of overlap must leave the same
    // four values behind as an opened dialog.
    QCOMPARE(p.f.g.Period_Lower_Limit.toDouble(), double(lower));
    QCOMPARE(int(p.f.g.Period_Upper_Limit), upper);
    QCOMPARE(p.f.g.CPI_First_Year.toDouble(), double(cpiFirst));
    QCOMPARE(int(p.f.g.CPI_Last_Year), cpiLast);
}

void PeriodTest::cpiOfZeroOrOtherCurrencyDoesNotCount()
{
    // Starts without CPI so that the rows below are the only ones. Of the investment years 1990 to
    // 2010, zeros cover those up to 1994 and negative values those from 2004, which leaves 1995 to
    // 2003. The other currency covers 1950 to 2050 and would widen the range to 1990-2010 if it
    // counted.
    Period p(0, 0, 1990, 1990, 2010);
    QVERIFY(p.ok);
    p.addCpi(p.currency, 1985, 1994, 0.0);
    p.addCpi(p.currency, 1995, 2003, 104.5);
    p.addCpi(p.currency, 2004, 2012, -1.0);
    const int other = p.f.addUnit(QStringLiteral("Works"), QStringLiteral("EUR"));
    p.addCpi(p.f.scalar(QStringLiteral("SELECT Currency_ID FROM Business_Units WHERE ID = ?"), {other}).toInt(), 1950,
             2050, 100);
    Period_Selection::Select_Period(p.f.ctx, p.main);
    QVERIFY(p.dialog());
    QCOMPARE(items(p.dialog()->Cmb_Period_From), years(1995, 2003));
}

void PeriodTest::keptPeriodOpensAtOnce()
{
    Period p;
    QVERIFY(p.ok);
    // Stands for the window that the next view replaces. It deletes itself on closing, so watch
    // turning null proves that it was closed.
    auto *pending = new QWidget;
    pending->setAttribute(Qt::WA_DeleteOnClose);
    pending->show();
    QPointer<QWidget> watch(pending);
    p.main.setPendingForm(pending);
    // 1995 to 2000 lies within 1993 to 2005 and no dialog was requested, so the view opens without
    // a question.
    QVERIFY(!p.select(false, 1995, 2000));
    QCOMPARE(p.f.messages.texts(), QStringList());
    // Open_Analysis_Form ran: the pending window is gone.
    QTRY_VERIFY(!watch);
    QVERIFY(!p.main.pendingForm());

    // A kept period that no longer fits the limits asks again, at the limits.
    p.f.g.Period_To = 2006;
    Period_Selection::Select_Period(p.f.ctx, p.main);
    QVERIFY(p.dialog());
    QCOMPARE(p.dialog()->Cmb_Period_From->currentText(), QStringLiteral("1993"));
    QCOMPARE(p.dialog()->Cmb_Period_To->currentText(), QStringLiteral("2005"));
}

void PeriodTest::selectPeriodCommandAsksAgain()
{
    Period p;
    QVERIFY(p.ok);
    p.f.g.Period_From = 1995;
    p.f.g.Period_To = 2000;
    // The command sets the request itself. Without it the kept period, which fits the limits,
    // would be used and no dialog would open.
    p.main.mnu_Select_Period_Click();
    Frm_Select_Period *d = p.dialog();
    QVERIFY(d);
    QCOMPARE(p.f.g.Period_Dialog_Requested, false);
    test::screenshot(d, QStringLiteral("Frm_Select_Period"));
    QCOMPARE(d->windowTitle(), QStringLiteral("Analysis Period"));
    QCOMPARE(d->lbl_Heading->text(), QStringLiteral("Select Analysis Period"));
    // The kept years are only preselected here, and the To list starts at the From year, so 1993
    // and 1994 are not offered in it.
    QCOMPARE(d->Cmb_Period_From->currentText(), QStringLiteral("1995"));
    QCOMPARE(d->Cmb_Period_To->currentText(), QStringLiteral("2000"));
    QCOMPARE(items(d->Cmb_Period_To), years(1995, 2005));
    QVERIFY(d->Cmb_Period_From->isEnabled());
    QVERIFY(d->Cmb_Period_To->isEnabled());
    QVERIFY(d->Cmd_OK->isEnabled());
    QVERIFY(d->Cmd_Cancel->isEnabled());
    QVERIFY(!(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
}

void PeriodTest::fromAfterToEmptiesTo()
{
    Period p;
    QVERIFY(p.ok);
    // The kept period gives the boxes a From and a To, so the test can move From first below and
    // then past To.
    Frm_Select_Period *d = p.select(true, 1995, 1998);
    QVERIFY(d);

    pick(d->Cmb_Period_From, QStringLiteral("1996")); // still before To: To stays
    QCOMPARE(d->Cmb_Period_To->currentText(), QStringLiteral("1998"));
    QCOMPARE(items(d->Cmb_Period_To), years(1996, 2005));
    QVERIFY(d->Cmd_OK->isEnabled());

    pick(d->Cmb_Period_From, QStringLiteral("2001")); // after To: To emptied, OK off
    QCOMPARE(d->Cmb_Period_To->currentText(), QString());
    QCOMPARE(items(d->Cmb_Period_To), years(2001, 2005));
    QVERIFY(!d->Cmd_OK->isEnabled());
    QVERIFY(d->Cmd_Cancel->isEnabled());

    // A From year typed and left behaves as one picked; one not in the list changes nothing.
    type(d->Cmb_Period_From, QStringLiteral("2003"));
    // Leaving the box is what sends this signal for a user; here it is sent by hand because the
    // focus does not move.
    emit d->Cmb_Period_From->lineEdit()->editingFinished();
    QCOMPARE(items(d->Cmb_Period_To), years(2003, 2005));
    type(d->Cmb_Period_From, QStringLiteral("1980"));
    // 1980 is outside 1993 to 2005, so the To list keeps starting at 2003, the last accepted From
    // year.
    emit d->Cmb_Period_From->lineEdit()->editingFinished();
    QCOMPARE(items(d->Cmb_Period_To), years(2003, 2005));

    pick(d->Cmb_Period_From, QStringLiteral("2001"));
    pick(d->Cmb_Period_To, QStringLiteral("2001")); // a one-year period is allowed
    QVERIFY(d->Cmd_OK->isEnabled());
    QTest::mouseClick(d->Cmd_OK, Qt::LeftButton);
    // From is kept as a variant and compared as a double, To as a 16-bit integer.
    QCOMPARE(p.f.g.Period_From.toDouble(), 2001.0);
    QCOMPARE(p.f.g.Period_To, qint16(2001));
}

void PeriodTest::okKeepsThePeriod()
{
    Period p;
    QVERIFY(p.ok);
    auto *pending = new QWidget;
    pending->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> watch(pending);
    p.main.setPendingForm(pending);
    // A QPointer, because the dialog is deleted after OK and the test then asks whether it is
    // gone.
    QPointer<Frm_Select_Period> d = p.select(false); // no period yet: the dialog, at the limits
    QVERIFY(d);
    QCOMPARE(d->Cmb_Period_From->currentText(), QStringLiteral("1993"));
    QCOMPARE(d->Cmb_Period_To->currentText(), QStringLiteral("2005"));
    QVERIFY(watch); // nothing is closed before OK

    // From comes first: it rebuilds the To list, from which the next line picks.
    pick(d->Cmb_Period_From, QStringLiteral("1997"));
    pick(d->Cmb_Period_To, QStringLiteral("2003"));
    QTest::mouseClick(d->Cmd_OK, Qt::LeftButton);
    QCOMPARE(p.f.g.Period_From.toDouble(), 1997.0);
    QCOMPARE(p.f.g.Period_To, qint16(2003));
    QCOMPARE(p.f.messages.texts(), QStringList());
    // The status bar shows the period at once, not when the next view opens.
    QCOMPARE(p.main.findChild<QLabel *>(QStringLiteral("status_Period"))->text(), QStringLiteral("Period: 1997-2003"));
    QTRY_VERIFY(!d);
    QTRY_VERIFY(!watch); // Open_Analysis_Form closed the window that was active
}

void PeriodTest::okRefuses_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // From is checked before To, so a pair with two wrong years, as in the second row, reports
    // From only.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // The complete message, with the limits of the default Period in it.
    const QString fromRange = QStringLiteral("The From year must be one of the years 1993 to 2005.");
    // clang-format off
    QTest::newRow("from before the list") << "1992" << "2000" << fromRange << "Cmb_Period_From";
    QTest::newRow("from after the list") << "2006" << "2006" << fromRange << "Cmb_Period_From";
    QTest::newRow("from not a number") << "nineteen" << "2000" << fromRange << "Cmb_Period_From";
    QTest::newRow("from with a fraction") << "1995.5" << "2000" << fromRange << "Cmb_Period_From";
    QTest::newRow("from with trailing text") << "1995x" << "2000" << fromRange << "Cmb_Period_From";
    // The range for To begins at the From year in the box, 1999, and not at the lower limit 1993.
    QTest::newRow("to before from") << "1999" << "1996" << "The To year must be one of the years 1999 to 2005." << "Cmb_Period_To";
    QTest::newRow("to after the list") << "1995" << "2010" << "The To year must be one of the years 1995 to 2005." << "Cmb_Period_To";
    QTest::newRow("to empty") << "1995" << "" << "The To year must be one of the years 1995 to 2005." << "Cmb_Period_To";
    // clang-format on
}

void PeriodTest::okRefuses()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Period p;
    QVERIFY(p.ok);
    // The kept years differ from the typed ones in every row, so the later check that the globals
    // are unchanged means something.
    Frm_Select_Period *d = p.select(true, 1994, 1996);
    QVERIFY(d);
    type(d->Cmb_Period_From, from);
    type(d->Cmb_Period_To, to);
    // Typing alone does not turn OK off; the texts are judged when it is pressed.
    QVERIFY(d->Cmd_OK->isEnabled());
    // Called directly instead of clicked, so that the focus moves only if the refusal moves it.
    d->Cmd_OK_Click();
    QCOMPARE(p.f.messages.texts(), QStringList{message});
    QCOMPARE(p.f.messages.records.first().title, QStringLiteral("Analysis Period"));
    QCOMPARE(p.f.g.Period_From.toDouble(), 1994.0);
    QCOMPARE(p.f.g.Period_To, qint16(1996));
    // A refusal keeps the dialog open for another try.
    QVERIFY(d->isVisible());
    // In an editable box the focus may be on the inner line edit or on the box; the comparison
    // below turns either into the name of the box.
    QWidget *focused = d->focusWidget();
    QVERIFY(focused);
    QCOMPARE(focused == d->Cmb_Period_From->lineEdit() ? "Cmb_Period_From"
             : focused == d->Cmb_Period_To->lineEdit() ? "Cmb_Period_To"
                                                       : focused->objectName(),
             focus);
}

// Texts that are no year in either box, as a user may leave them before the From box takes
// them: the To list stays within the limits, To is emptied and OK is off until a year is chosen.
void PeriodTest::fromTakesTextsThatAreNoYears_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // 1e300 lies beyond the upper limit and leaves no To year at all, while the From texts of the
    // other two rows leave the full range of 1993 to 2005.
    QTest::addColumn<QStringList>("toList");
    // clang-format off
    QTest::newRow("huge from, text to") << "1e300"    << "zz"    << QStringList();
    QTest::newRow("word from, huge to") << "nineteen" << "-1e300" << years(1993, 2005);
    QTest::newRow("beyond the readers") << "&HFFFFFFFFFFFFFFFF" << "1e400" << years(1993, 2005);
    // clang-format on
}

void PeriodTest::fromTakesTextsThatAreNoYears()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, toList);
    Period p;
    QVERIFY(p.ok);
    Frm_Select_Period *d = p.select(true);
    QVERIFY(d);
    type(d->Cmb_Period_From, from);
    type(d->Cmb_Period_To, to);
    // Runs the handler while both boxes hold the typed texts, so it has to cope with the To text
    // as well as with its own.
    d->Cmb_Period_From_Click();
    QCOMPARE(items(d->Cmb_Period_To), toList);
    QCOMPARE(d->Cmb_Period_To->currentText(), QString());
    QVERIFY(!d->Cmd_OK->isEnabled());
}

void PeriodTest::cancelChangesNothing()
{
    Period p;
    QVERIFY(p.ok);
    // Does not delete itself on closing and has no parent, so the test deletes it at the end.
    auto *pending = new QWidget;
    QPointer<QWidget> watch(pending);
    p.main.setPendingForm(pending);
    QPointer<Frm_Select_Period> d = p.select(true, 1994, 1996);
    // 2000 is after the kept To year 1996, so the dialog has emptied its To box by the time Cancel
    // is pressed; the globals must still hold 1994 and 1996.
    pick(d->Cmb_Period_From, QStringLiteral("2000"));
    QTest::mouseClick(d->Cmd_Cancel, Qt::LeftButton);
    QTRY_VERIFY(!d);
    QCOMPARE(p.f.g.Period_From.toDouble(), 1994.0);
    QCOMPARE(p.f.g.Period_To, qint16(1996));
    QVERIFY(watch);
    delete pending;
}

void PeriodTest::requestChangedMeanwhile()
{
    Period p;
    QVERIFY(p.ok);
    QPointer<Frm_Select_Period> d = p.select(false);
    QVERIFY(d);
    // The dialog does not block: another unit is chosen before OK.
    p.f.g.Current_BU_ID = 99;
    // What the dialog was opened for no longer matches the globals, so OK may not store a period
    // for the new unit.
    p.f.g.Recalc_Needed = true;
    QTest::mouseClick(d->Cmd_OK, Qt::LeftButton);
    QCOMPARE(
        p.f.messages.texts(),
        QStringList{QStringLiteral("The analysis has changed since the period dialog was opened. Choose the analysis "
                                   "again to select its period.")});
    // No period had been kept before: From is still empty and To is 0.
    QVERIFY(p.f.g.Period_From.isEmpty());
    QCOMPARE(p.f.g.Period_To, qint16(0));
    // Unlike a refused year, this refusal closes the dialog, because no choice in it could be
    // right any more.
    QTRY_VERIFY(!d);
}

void PeriodTest::newRequestReplacesOpenDialog()
{
    // startYear 1991 differs from firstYear 1993, so the two views of this test get different
    // lower limits.
    Period p(1990, 2005, 1991, 1993, 2010);
    QVERIFY(p.ok);
    Period_Selection::Select_Period(p.f.ctx, p.main);
    QPointer<Frm_Select_Period> first = p.dialog();
    QVERIFY(first);
    p.f.g.Menu_State = MenuState::StrategicInvestments;
    Period_Selection::Select_Period(p.f.ctx, p.main);
    // The old dialog is deleted through the event loop, so the count below is taken only after it
    // has gone.
    QTRY_VERIFY(!first);
    QCOMPARE(p.main.findChildren<Frm_Select_Period *>().size(), 1);
    // 1991 instead of 1993 shows that the limits were worked out again for the new view and not
    // taken over from the first dialog.
    QCOMPARE(items(p.dialog()->Cmb_Period_From), years(1991, 2005));
}

void PeriodTest::valueDriverViewsFillBusinessRatio()
{
    // Uses the demo data instead of a Period, since a real calculation has to run. The steps of
    // the Period constructor are repeated here, closing the connection before Form_Load included.
    Fixture f(Fixture::Data::Demo, 2026);
    frm_Main main(f.ctx);
    f.ctx.shell = &main;
    Database::close(f.db.Main_Database);
    QVERIFY(main.Form_Load());
    const int unit = f.scalar(QStringLiteral("SELECT ID FROM Business_Units WHERE Name = 'Atlantic Foods'")).toInt();
    Global_Variables &g = f.g;
    g.Current_BU_ID = qint32(unit);
    g.Current_BU_Name = QStringLiteral("Atlantic Foods");
    g.Current_Currency_ID =
        qint32(f.scalar(QStringLiteral("SELECT Currency_ID FROM Business_Units WHERE ID = ?"), {unit}).toInt());
    main.Check_Investments();
    // A leftover row of another unit, which the command has to remove: the later comparison
    // expects exactly one row, for the chosen unit.
    f.exec(QStringLiteral("INSERT INTO Business_Ratio (BU_id) VALUES (99)"));

    // No period yet: the command runs the calculation and asks for the period.
    main.mnu_CVA_Value_Drivers_Click();
    // Shows that the calculation ran before the question for the period.
    QCOMPARE(g.Recalc_Needed, false);
    Frm_Select_Period *d = main.findChild<Frm_Select_Period *>();
    QVERIFY(d);
    pick(d->Cmb_Period_From, QStringLiteral("2020"));
    pick(d->Cmb_Period_To, QStringLiteral("2025"));
    QTest::mouseClick(d->Cmd_OK, Qt::LeftButton);
    QCOMPARE(f.messages.texts(), QStringList());
    // The columns are joined with bars, so unit 1 would give 1|2020|2025|1.
    QCOMPARE(f.rows(QStringLiteral("SELECT BU_id, StartPeriod, EndPeriod, Quantity FROM Business_Ratio")),
             QStringList{QStringLiteral("%1|2020|2025|1").arg(unit)});
    QVERIFY(f.scalar(QStringLiteral("SELECT OCF FROM Business_Ratio")).toDouble() > 0);
    QTRY_VERIFY(!main.findChild<Frm_Select_Period *>());

    // The kept period opens Value Creation at once; a failure of the step leaves the rows
    // as they were.
    const QStringList rows = f.rows(QStringLiteral("SELECT * FROM Business_Ratio"));
    // Without a number of shares the step fails with error 94. If it cleared the table before
    // failing, the row comparison below would show it.
    f.exec(QStringLiteral("UPDATE Business_Units SET Shares = NULL WHERE ID = ?"), {unit});
    main.mnu_Value_Creation_Click();
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("94 Invalid use of Null")});
    QVERIFY(!main.findChild<Frm_Select_Period *>());
    QCOMPARE(f.rows(QStringLiteral("SELECT * FROM Business_Ratio")), rows);
    // main is destroyed before the fixture, so the context must not keep pointing to it.
    f.ctx.shell = nullptr;
}

// After a From year is accepted the To box has the focus, so that the next arrow or year
// goes there; Enter on a From year that is not in the list is refused at the first press.
void PeriodTest::focusGoesFromToToOk()
{
    Period p;
    QVERIFY(p.ok);
    Frm_Select_Period *d = p.select(true, 1995, 1998);
    QVERIFY(d);
    d->activateWindow();
    // A widget has the focus only in an active window, so the checks below would fail without this
    // wait.
    QVERIFY(QTest::qWaitForWindowActive(d));

    pick(d->Cmb_Period_From, QStringLiteral("1996"));
    QVERIFY(d->Cmb_Period_To->hasFocus());
    // The kept To year 1998 survives the change of From to 1996, so one step down in the list
    // gives 1999.
    QTest::keyClick(d->Cmb_Period_To, Qt::Key_Down);
    QCOMPARE(d->Cmb_Period_To->currentText(), QStringLiteral("1999"));
    // Tab goes to whichever widget has the focus, so this follows the tab order as a user does:
    // To, OK, Cancel.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), d->Cmd_OK);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), d->Cmd_Cancel);

    d->Cmb_Period_From->setFocus();
    type(d->Cmb_Period_From, QStringLiteral("1980"));
    QTest::keyClick(d->Cmb_Period_From->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(p.f.messages.records.size(), 1);
    // Leaves time for a second message to arrive, which the repeated count would then catch.
    QTest::qWait(50);
    QCOMPARE(p.f.messages.records.size(), 1); // pressed once, not by the box and the dialog both
    QCOMPARE(p.f.messages.records.first().text, QStringLiteral("The From year must be one of the years 1993 to 2005."));
}

void PeriodTest::returnInAYearBoxPressesOk_data()
{
    QTest::addColumn<bool>("inFrom");
    QTest::newRow("From") << true;
    QTest::newRow("To") << false;
}

void PeriodTest::returnInAYearBoxPressesOk()
{
    QFETCH(bool, inFrom);
    Period p;
    QVERIFY(p.ok);
    // No period is kept, so the boxes start at the limits 1993 and 2005.
    QPointer<Frm_Select_Period> d = p.select(false);
    QVERIFY(d);
    d->show();
    QVERIFY(QTest::qWaitForWindowActive(d));
    QComboBox *box = inFrom ? d->Cmb_Period_From : d->Cmb_Period_To;
    box->setFocus();
    // With the old year selected, the typed one replaces it instead of being added to it.
    box->lineEdit()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), inFrom ? QStringLiteral("1995") : QStringLiteral("2001"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!d);
    // Only the box that was typed in changes: 1995 to 2005 in the first row, 1993 to 2001 in the
    // second.
    QCOMPARE(p.f.g.Period_From.toDouble(), inFrom ? 1995.0 : 1993.0);
    QCOMPARE(p.f.g.Period_To, qint16(inFrom ? 2005 : 2001));
    QCOMPARE(p.f.messages.texts(), QStringList());
}

QTEST_MAIN(PeriodTest)
#include "tst_period.moc"
