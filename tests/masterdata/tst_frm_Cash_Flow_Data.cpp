/*
 * Drives the cash flow grid with key events and checks what it writes to the database, and when.
 * CashFlowUnit supplies the unit under test and a second one; typeInto, openEditor and finish play
 * a cell edit, shown gives a cell's text as displayed, and c.rows() gives the stored rows. Edits
 * gather in the current row and are written on Return, on moving to another row or on closing the
 * window, so the tests compare c.rows() around those steps. Tests that send keys activate the
 * window first.
 */
#include "support/WindowTest.h"
#include "masterdata/frm_Cash_Flow_Data.h"
#include "support/Fixture.h"
#include "support/MillUnit.h"
#include "widgets/NumberFormatDelegate.h"

#include <QHeaderView>
#include <QLabel>
#include <QSqlTableModel>
#include <QTableView>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Column numbers in the grid's model. Year is 1 because the column before it is hidden, as
// columnsCaptionsAndFormats shows: the first visible caption is "Year".
enum Col { ColYear = 1, ColSales, ColCosts, ColWorkingCapital, ColNsi, ColVolume };

// The mill unit, and another unit with figures of its own that the window must not touch.
struct CashFlowUnit : MillUnit
{
    int other = 0;

    CashFlowUnit()
    {
        // The base class is constructed first, so f can already be used here. The sales of 77 are
        // the value later tests look for to see that this unit was left alone.
        other = f.addUnit(QStringLiteral("Other"));
        f.exec(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales) VALUES (?, 1995, 77)"), {other});
    }
};

QTableView *grid(QWidget &w)
{
    return control<QTableView>(w, "DBGrid1");
}

// The cell editor that is open (a closed one lingers hidden until it is deleted).
QLineEdit *openEditor(QWidget &w)
{
    // Qt makes cell editors children of the view's viewport, so that is where to search.
    for (auto *editor : grid(w)->viewport()->findChildren<QLineEdit *>())
        if (editor->isVisible())
            return editor;
    // Null is also the answer for a cell that cannot be edited, and yearIsNotEditable relies on
    // it.
    return nullptr;
}

// Opens the cell's editor as F2 does and types `text` into it; the editor stays open.
QLineEdit *typeInto(QWidget &w, int row, int col, const QString &text)
{
    // F2 edits the current cell, so the cell is made current first. The result is null when no
    // editor opened; callers check it before they go on.
    QTableView *g = grid(w);
    g->setCurrentIndex(g->model()->index(row, col));
    QTest::keyClick(g, Qt::Key_F2);
    auto *editor = openEditor(w);
    if (!editor)
        return nullptr;
    // The old text is removed explicitly, because an empty text sends no keys and would otherwise
    // leave the cell as it was.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
    return editor;
}

// Ends the edit with `key` as the user would; the view commits after the key is handled.
void finish(QLineEdit *editor, Qt::Key key)
{
    // The editor is closed by this and deleted later, so callers must not go on using the pointer.
    // After Tab they fetch the next editor with openEditor.
    QTest::keyClick(editor, key);
    QCoreApplication::processEvents();
}

// Passes the raw value through the column's delegate, as the view does when it paints. The model
// alone gives 1234567.891 where the grid shows "1,234,567.89". Columns without such a delegate use
// their plain text.
QString shown(QWidget &w, int row, int col)
{
    QTableView *g = grid(w);
    const QModelIndex index = g->model()->index(row, col);
    auto *delegate = qobject_cast<NumberFormatDelegate *>(g->itemDelegateForColumn(col));
    return delegate ? delegate->displayText(index.data(), QLocale()) : index.data().toString();
}

} // namespace

class tst_frm_Cash_Flow_Data : public QObject
{
    Q_OBJECT
private slots:
    // Also sets the locale that shown hands to the delegate, since QLocale() is the default one.
    void init() { QLocale::setDefault(QLocale::c()); }
    void opensWithRowForEveryYear();
    void columnsCaptionsAndFormats();
    void groupedVolumeEditsAsPlainNumber();
    void unitWithoutInvestmentsShowsItsRows();
    void changedRowIsWrittenAndMarksResultsStale();
    void rowIsWrittenWhenLeft();
    void nonNumbersAreRefused_data();
    void nonNumbersAreRefused();
    void emptyCellWritesNull();
    void yearIsNotEditable();
    void closingWritesPendingRow();
};

// Opening the window must fill in the missing years from 1995 to 2002 with zeros and leave the
// existing row alone. That row is at index 3, as 1998 is three years after 1995.
void tst_frm_Cash_Flow_Data::opensWithRowForEveryYear()
{
    CashFlowUnit c;
    c.f.exec(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales) VALUES (?, 1998, 500)"), {c.unit});
    frm_Cash_Flow_Data w(c.f.ctx);
    QCOMPARE(c.f.messages.texts(), QStringList());
    QStringList years;
    for (const QString &row : c.rows())
        years << row.section(QLatin1Char('|'), 0, 0);
    QCOMPARE(years, (QStringList{"1995", "1996", "1997", "1998", "1999", "2000", "2001", "2002"}));
    QCOMPARE(c.rows().at(3), QStringLiteral("1998|500|0|0|0|0")); // an existing row is kept
    QCOMPARE(grid(w)->model()->rowCount(), 8);                    // the unit's rows only
    QCOMPARE(shown(w, 0, ColYear), QStringLiteral("1995"));
    QCOMPARE(control<QLabel>(w, "lbl_BU")->text(), QStringLiteral("Nordic Mills"));
    QCOMPARE(control<QLabel>(w, "lbl_Currency")->text(), QStringLiteral("Currency: SEK"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Cash Flow Data"));
}

void tst_frm_Cash_Flow_Data::unitWithoutInvestmentsShowsItsRows()
{
    CashFlowUnit c;
    // Set before the window is built, as the window runs its check for investments while it opens.
    // No years are added for this unit; its one stored row is shown.
    c.f.g.Current_BU_ID = qint32(c.other);
    c.f.g.Current_BU_Name = QStringLiteral("Other");
    frm_Cash_Flow_Data w(c.f.ctx);
    // Reported once, by the check the window runs as it opens.
    QCOMPARE(c.f.messages.texts().count(QStringLiteral("There are no Investments for this Business Unit!")), 1);
    QCOMPARE(grid(w)->model()->rowCount(), 1);
    QCOMPARE(shown(w, 0, ColSales), QStringLiteral("77.00"));
}

void tst_frm_Cash_Flow_Data::columnsCaptionsAndFormats()
{
    CashFlowUnit c;
    frm_Cash_Flow_Data w(c.f.ctx);
    // Each value exercises one display rule: grouping with two decimals, a minus sign, null as
    // empty text, 0.005 rounded up to 0.01, and a volume that shows just the decimals it has.
    c.f.exec(QStringLiteral("UPDATE Cash_Flow_Data SET Sales = 1234567.891, Costs = -5, Working_Capital = NULL, "
                            "N_S_I = 0.005, Production_Volume = 12345.5 WHERE BU_id = ? AND Year = 1995"),
             {c.unit});
    // The update went past the model, so it has to read the table again.
    qobject_cast<QSqlTableModel *>(grid(w)->model())->select();
    QTableView *g = grid(w);
    QStringList captions;
    for (int col = 0; col < g->model()->columnCount(); ++col)
        if (!g->isColumnHidden(col))
            captions << g->model()->headerData(col, Qt::Horizontal).toString();
    QCOMPARE(captions, (QStringList{"Year", "Sales", "Costs", "Working Capital", "Non-strategic Investments",
                                    "Production Volume"}));
    QCOMPARE(shown(w, 0, ColYear), QStringLiteral("1995"));
    QCOMPARE(shown(w, 0, ColSales), QStringLiteral("1,234,567.89"));
    QCOMPARE(shown(w, 0, ColCosts), QStringLiteral("-5.00"));
    QCOMPARE(shown(w, 0, ColWorkingCapital), QString());
    QCOMPARE(shown(w, 0, ColNsi), QStringLiteral("0.01"));
    QCOMPARE(shown(w, 0, ColVolume), QStringLiteral("12,345.5"));
}

// Opening an editor and leaving it without typing must write nothing, although the cell shows
// "1,234,567.5" and the editor "1234567.5".
void tst_frm_Cash_Flow_Data::groupedVolumeEditsAsPlainNumber()
{
    CashFlowUnit c;
    frm_Cash_Flow_Data w(c.f.ctx);
    c.f.exec(QStringLiteral("UPDATE Cash_Flow_Data SET Production_Volume = 1234567.5 WHERE BU_id = ? AND Year = 1996"),
             {c.unit});
    qobject_cast<QSqlTableModel *>(grid(w)->model())->select();
    QVERIFY(showActive(w));
    c.f.g.Recalc_Needed = false;
    const QStringList before = c.rows();
    QCOMPARE(shown(w, 1, ColVolume), QStringLiteral("1,234,567.5"));
    QTableView *g = grid(w);
    // Opened by hand, because typeInto would replace the text that is to be checked.
    g->setCurrentIndex(g->model()->index(1, ColVolume));
    QTest::keyClick(g, Qt::Key_F2);
    QLineEdit *editor = openEditor(w);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("1234567.5"));
    finish(editor, Qt::Key_Return);
    // Moving to another row would write a pending change, if there were one.
    g->setCurrentIndex(g->model()->index(4, ColSales));
    QCOMPARE(c.rows(), before);
    QCOMPARE(c.f.g.Recalc_Needed, false);
    QCoreApplication::sendPostedEvents(); // whatever the row change queued has run
    QCOMPARE(c.f.messages.texts(), QStringList());
}

// Return writes the row at once, without leaving it. Row 1 is 1996; its neighbour and the other
// unit must keep their figures.
void tst_frm_Cash_Flow_Data::changedRowIsWrittenAndMarksResultsStale()
{
    CashFlowUnit c;
    frm_Cash_Flow_Data w(c.f.ctx);
    QVERIFY(showActive(w));
    c.f.g.Recalc_Needed = false;
    QLineEdit *editor = typeInto(w, 1, ColSales, QStringLiteral("2500.5"));
    QVERIFY(editor);
    QCOMPARE(c.f.g.Recalc_Needed, false); // nothing written while typing
    finish(editor, Qt::Key_Return);
    QCOMPARE(c.f.g.Recalc_Needed, true);
    QCOMPARE(c.rows().at(1), QStringLiteral("1996|2500.5|0|0|0|0"));
    QCOMPARE(c.rows().at(0), QStringLiteral("1995|0|0|0|0|0"));
    QCOMPARE(shown(w, 1, ColSales), QStringLiteral("2,500.50"));
    QCOMPARE(c.f.scalar(QStringLiteral("SELECT Sales FROM Cash_Flow_Data WHERE BU_id = ?"), {c.other}).toInt(), 77);
    QCoreApplication::sendPostedEvents(); // whatever the row change queued has run
    QCOMPARE(c.f.messages.texts(), QStringList());
}

void tst_frm_Cash_Flow_Data::rowIsWrittenWhenLeft()
{
    CashFlowUnit c;
    frm_Cash_Flow_Data w(c.f.ctx);
    QVERIFY(showActive(w));
    c.f.g.Recalc_Needed = false;
    QLineEdit *editor = typeInto(w, 2, ColSales, QStringLiteral("10"));
    QVERIFY(editor);
    finish(editor, Qt::Key_Tab); // to Costs of the same row: still pending
    // Tab has closed the first editor and opened one in the next column, so the pointer has to be
    // fetched again.
    editor = openEditor(w);
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("4"));
    finish(editor, Qt::Key_Tab);
    // Both cells have been left, yet the table still holds zeros: the changes wait in the model
    // until the row is left.
    QCOMPARE(c.rows().at(2), QStringLiteral("1997|0|0|0|0|0"));
    QCOMPARE(c.f.g.Recalc_Needed, false);
    grid(w)->setCurrentIndex(grid(w)->model()->index(5, ColSales)); // another row: written
    QCOMPARE(c.rows().at(2), QStringLiteral("1997|10|4|0|0|0"));
    QCOMPARE(c.f.g.Recalc_Needed, true);
}

// A comma is refused in the volume column too, although that column shows its own numbers grouped.
void tst_frm_Cash_Flow_Data::nonNumbersAreRefused_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    // clang-format off
    QTest::newRow("letters in sales") << int(ColSales) << "abc" << "Sales";
    QTest::newRow("trailing letters in costs") << int(ColCosts) << "12a" << "Costs";
    QTest::newRow("grouped working capital") << int(ColWorkingCapital) << "1,000" << "Working Capital";
    QTest::newRow("letters in the volume") << int(ColVolume) << "lots" << "Production Volume";
    QTest::newRow("grouped volume as shown") << int(ColVolume) << "1,000" << "Production Volume";
    // clang-format on
}

void tst_frm_Cash_Flow_Data::nonNumbersAreRefused()
{
    QFETCH(int, col);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    CashFlowUnit c;
    frm_Cash_Flow_Data w(c.f.ctx);
    QVERIFY(showActive(w));
    c.f.g.Recalc_Needed = false;
    // Taken before any typing. The 99 goes into a column other than the one under test, so a
    // refusal must hold back a valid change as well.
    const QStringList before = c.rows();
    // A valid change earlier in the same row is not written either.
    QLineEdit *editor = typeInto(w, 3, col == ColSales ? ColNsi : ColSales, QStringLiteral("99"));
    QVERIFY(editor);
    finish(editor, Qt::Key_Tab);
    editor = typeInto(w, 3, col, text);
    QVERIFY(editor);
    finish(editor, Qt::Key_Return);
    // Keeps handling events until the message arrives, as it may come after the key has been
    // processed. Row 3 is the year 1998 named in the text.
    QTRY_COMPARE(c.f.messages.texts(),
                 QStringList{QStringLiteral("\"%1\" is not a number. %2 takes numbers only (or an empty cell); "
                                            "the changes to the row of 1998 have not been written.")
                                 .arg(text, caption)});
    QCOMPARE(c.f.messages.records.at(0).title, QStringLiteral("Invalid data"));
    QCOMPARE(c.rows(), before);
    QCOMPARE(c.f.g.Recalc_Needed, false);
    // Leaving the row would write whatever was still pending. Unchanged rows here show that the
    // refused edits were dropped, not postponed.
    grid(w)->setCurrentIndex(grid(w)->model()->index(0, ColSales));
    QCOMPARE(c.rows(), before);
    QCOMPARE(shown(w, 3, col), col == ColVolume ? QStringLiteral("0") : QStringLiteral("0.00"));
}

// A cleared cell is stored as NULL, not as 0, and the other cells of the row keep their zeros.
void tst_frm_Cash_Flow_Data::emptyCellWritesNull()
{
    CashFlowUnit c;
    frm_Cash_Flow_Data w(c.f.ctx);
    QVERIFY(showActive(w));
    QLineEdit *editor = typeInto(w, 0, ColCosts, QString());
    QVERIFY(editor);
    finish(editor, Qt::Key_Return);
    QCOMPARE(c.rows().at(0), QStringLiteral("1995|0|NULL|0|0|0"));
}

void tst_frm_Cash_Flow_Data::yearIsNotEditable()
{
    CashFlowUnit c;
    frm_Cash_Flow_Data w(c.f.ctx);
    QVERIFY(showActive(w));
    QTableView *g = grid(w);
    g->setCurrentIndex(g->model()->index(0, ColYear));
    QTest::keyClick(g, Qt::Key_F2);
    QVERIFY(!openEditor(w));
    // Typing straight into the grid must not open an editor either, nor may it change the year.
    QTest::keyClicks(g, QStringLiteral("2050"));
    QTest::keyClick(g, Qt::Key_Return);
    QCOMPARE(c.rows().at(0).left(4), QStringLiteral("1995"));
    QCOMPARE(g->model()->rowCount(), 8);
}

void tst_frm_Cash_Flow_Data::closingWritesPendingRow()
{
    CashFlowUnit c;
    auto *w = new frm_Cash_Flow_Data(c.f.ctx);
    QVERIFY(showActive(*w));
    QLineEdit *editor = typeInto(*w, 4, ColNsi, QStringLiteral("-30"));
    QVERIFY(editor);
    finish(editor, Qt::Key_Tab);
    // Tab has ended the cell edit, but -30 is still pending. No other row is visited, so closing
    // is what must write it.
    QCOMPARE(c.rows().at(4), QStringLiteral("1999|0|0|0|0|0"));
    w->close();
    delete w;
    QCOMPARE(c.rows().at(4), QStringLiteral("1999|0|0|0|-30|0"));
}

QTEST_MAIN(tst_frm_Cash_Flow_Data)
#include "tst_frm_Cash_Flow_Data.moc"
