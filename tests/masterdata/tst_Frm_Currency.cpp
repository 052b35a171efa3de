/*
 * Drives the Frm_Currency window and compares its enabled controls, its boxes, its messages and
 * the Currency table. Rows are seeded with addCurrency() before the window is built, so they are
 * there when it loads. The window moves between browsing and editing: Add or typing into a box
 * starts an edit, and a successful Save or an Undo ends it. states() condenses that into a short
 * string, which the tests compare after each step. The grid is in name order while CurrencyRows is
 * in ID order, so the same currency can have different positions in the two.
 */
#include "support/WindowTest.h"
#include "masterdata/Frm_Currency.h"
#include "support/Fixture.h"

#include <QPointer>
#include "widgets/NumberFormatDelegate.h"

#include <QHeaderView>
#include <QTableView>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Ordered by ID, that is by insertion in these tests, so renaming a currency does not move its
// line in the expected list.
const QString CurrencyRows = QStringLiteral("SELECT Name, Abbreviation, Rate_To_USD FROM Currency ORDER BY ID");

// Which of Add, Undo, Save, Close, the grid and the three boxes are enabled, as "AUSC G B".
QString states(QWidget &w)
{
    // While browsing with closed boxes this gives "A--C G -"; during an edit it gives "-US- - B",
    // with only Undo, Save and the boxes on.
    QString s;
    for (const auto &[name, letter] :
         {std::pair{"Cmd_Add", 'A'}, {"Cmd_Undo", 'U'}, {"Cmd_Save", 'S'}, {"Cmd_OK", 'C'}})
        s += enabled(w, name) ? QLatin1Char(letter) : QLatin1Char('-');
    s += enabled(w, "DBGrid1") ? QStringLiteral(" G") : QStringLiteral(" -");
    // The three boxes are meant to switch together. If only some are on, the result is "?", which
    // matches no expected string and fails the test.
    const bool boxes = enabled(w, "Txt_Name") && enabled(w, "Txt_Abbreviation") && enabled(w, "Txt_Rate");
    const bool none = !enabled(w, "Txt_Name") && !enabled(w, "Txt_Abbreviation") && !enabled(w, "Txt_Rate");
    s += boxes ? QStringLiteral(" B") : none ? QStringLiteral(" -") : QStringLiteral(" ?");
    return s;
}

// Clicks like a user, through the viewport. The row counts in name order, and the click lands in
// column 1 because column 0 is hidden and has no area to hit.
void clickRow(QWidget &w, int row)
{
    auto *grid = control<QTableView>(w, "DBGrid1");
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

QString text(QWidget &w, const char *name)
{
    return control<QLineEdit>(w, name)->text();
}

// Writes straight to the table, past the window's checks, so a test can seed rows that Save would
// refuse, such as one without a name. The rate is a QVariant so that it can also be NULL.
void addCurrency(Fixture &f, const QString &name, const QString &abbreviation, const QVariant &rate)
{
    f.exec(QStringLiteral("INSERT INTO Currency (Name, Abbreviation, Rate_To_USD) VALUES (?, ?, ?)"),
           {name, abbreviation, rate});
}

} // namespace

// The tests share no state: each builds its own Fixture and window. A new slot must be declared
// here to run, and the .moc include at the end of the file is needed because the class is declared
// in a .cpp.
class tst_Frm_Currency : public QObject
{
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale::c()); }
    void saveNewCurrency_data();
    void saveNewCurrency();
    void editExistingCurrency();
    void undoRestoresRow();
    void undoAfterAddWritesNothing_data();
    void undoAfterAddWritesNothing();
    void conversionLines_data();
    void conversionLines();
    void gridShowsNamedCurrencies();
    void closeWithTypedChanges_data();
    void closeWithTypedChanges();
    void keepsItsOwnAbbreviation();
};

// An empty message marks input that must be saved. The other rows name the exact message and the
// box that gets the focus, and leave only the seeded Sweden in the table.
void tst_Frm_Currency::saveNewCurrency_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("abbreviation");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QByteArray>("focus");

    const QString sek = QStringLiteral("Sweden|SEK|0.1");
    const QString all = QStringLiteral("You must enter values in all fields!");
    const QString three = QStringLiteral("Abbreviation must have 3 characters!");
    const QString numeric = QStringLiteral("You must enter a numerical value for currency rate!");
    const QString taken = QStringLiteral("Another currency already has the abbreviation SEK. Each currency needs an abbreviation of its own.");
    // clang-format off
    QTest::newRow("all fields") << "Utopia" << "UTO" << "0.5" << "" << QStringList{sek, "Utopia|UTO|0.5"} << QByteArray();
    // Zero passes because only unreadable text is refused. conversionLines() covers what is shown
    // for such a rate.
    QTest::newRow("rate 0 is a number") << "Utopia" << "UTO" << "0" << "" << QStringList{sek, "Utopia|UTO|0"} << QByteArray();
    // Blanks around the texts are removed before they are stored, and those around the number do
    // not make it invalid.
    QTest::newRow("blanks trimmed") << " Utopia " << " UTO " << " 2 " << "" << QStringList{sek, "Utopia|UTO|2"} << QByteArray();
    QTest::newRow("empty name") << "" << "UTO" << "0.5" << all << QStringList{sek} << QByteArray("Txt_Name");
    QTest::newRow("empty abbreviation") << "Utopia" << "" << "0.5" << all << QStringList{sek} << QByteArray("Txt_Abbreviation");
    QTest::newRow("empty rate") << "Utopia" << "UTO" << "" << all << QStringList{sek} << QByteArray("Txt_Rate");
    QTest::newRow("two letters") << "Utopia" << "UT" << "0.5" << three << QStringList{sek} << QByteArray("Txt_Abbreviation");
    QTest::newRow("four letters") << "Utopia" << "UTOP" << "0.5" << three << QStringList{sek} << QByteArray("Txt_Abbreviation");
    QTest::newRow("rate of letters") << "Utopia" << "UTO" << "half" << numeric << QStringList{sek} << QByteArray("Txt_Rate");
    // A comma is not accepted as a decimal sign in this box.
    QTest::newRow("rate with a comma") << "Utopia" << "UTO" << "0,5" << numeric << QStringList{sek} << QByteArray("Txt_Rate");
    QTest::newRow("abbreviation taken") << "Sweden too" << "SEK" << "0.2" << taken << QStringList{sek} << QByteArray("Txt_Abbreviation");
    // Case is ignored when looking for a duplicate, so "sek" collides with the stored SEK.
    QTest::newRow("abbreviation taken, other case") << "Sweden too" << "sek" << "0.2" << taken << QStringList{sek} << QByteArray("Txt_Abbreviation");
    QTest::newRow("rate with trailing text") << "Utopia" << "UTO" << "0.5x" << numeric << QStringList{sek} << QByteArray("Txt_Rate");
    // clang-format on
}

void tst_Frm_Currency::saveNewCurrency()
{
    QFETCH(QString, name);
    QFETCH(QString, abbreviation);
    QFETCH(QString, rate);
    QFETCH(QString, message);
    QFETCH(QStringList, rows);
    QFETCH(QByteArray, focus);

    Fixture f;
    QVERIFY(f.ok());
    addCurrency(f, QStringLiteral("Sweden"), QStringLiteral("SEK"), 0.1);
    Frm_Currency w(f.ctx);
    QVERIFY(showActive(w));
    // On opening, a row is already shown but its boxes are closed.
    QCOMPARE(states(w), QStringLiteral("A--C G -"));

    click(w, "Cmd_Add");
    QCOMPARE(states(w), QStringLiteral("-US- - B"));
    QVERIFY(focused(w, "Txt_Name"));
    // A new currency has no rate yet, so the conversion line of the row shown before must
    // disappear.
    QCOMPARE(text(w, "Txt_Rate_From_USD"), QString());
    type(w, "Txt_Name", name);
    type(w, "Txt_Abbreviation", abbreviation);
    type(w, "Txt_Rate", rate);
    click(w, "Cmd_Save");

    QCOMPARE(f.messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    for (const auto &r : f.messages.records) {
        QCOMPARE(r.title, QStringLiteral("Tarvik"));
        QCOMPARE(r.buttons, Messages::Buttons::Ok);
    }
    QCOMPARE(f.rows(CurrencyRows), rows);
    if (message.isEmpty()) {
        QCOMPARE(states(w), QStringLiteral("A--C G B"));
        QCOMPARE(text(w, "Txt_Name"), name.trimmed()); // the saved row is the current one
        auto *grid = control<QTableView>(w, "DBGrid1");
        // The new row is found by its place in name order: "Utopia" sorts after "Sweden" and must
        // be current in row 1.
        QCOMPARE(grid->currentIndex().row(), name.trimmed() < QStringLiteral("Sweden") ? 0 : 1);
    } else {
        // A refused save stays in the edit, so the typed texts can be corrected and Save pressed
        // again.
        QCOMPARE(states(w), QStringLiteral("-US- - B"));
        QVERIFY(focused(w, focus.constData()));
    }
}

// Follows one edit from opening to saving, then a second one, checking at each step which controls
// are on.
void tst_Frm_Currency::editExistingCurrency()
{
    Fixture f;
    addCurrency(f, QStringLiteral("Sweden"), QStringLiteral("SEK"), 0.1);
    addCurrency(f, QStringLiteral("Norway"), QStringLiteral("NOK"), 0.09);
    Frm_Currency w(f.ctx);
    QVERIFY(showActive(w));
    // The first row in name order is shown, its boxes closed until the grid is clicked.
    QCOMPARE(text(w, "Txt_Name"), QStringLiteral("Norway"));
    QCOMPARE(states(w), QStringLiteral("A--C G -"));
    clickRow(w, 1);
    QCOMPARE(text(w, "Txt_Name"), QStringLiteral("Sweden"));
    QCOMPARE(states(w), QStringLiteral("A--C G B"));
    clickRow(w, 0); // showing another row does not start editing
    QCOMPARE(states(w), QStringLiteral("A--C G B"));
    clickRow(w, 1);

    // Typing alone starts the edit: Add, Close and the grid go off, Undo and Save come on.
    type(w, "Txt_Rate", QStringLiteral("0.125"));
    QCOMPARE(states(w), QStringLiteral("-US- - B"));
    click(w, "Cmd_Save");
    QCOMPARE(f.messages.texts(), QStringList());
    // Sweden comes first here because it was inserted first, though it is the second row in the
    // grid.
    QCOMPARE(f.rows(CurrencyRows), (QStringList{"Sweden|SEK|0.125", "Norway|NOK|0.09"}));
    QCOMPARE(states(w), QStringLiteral("A--C G B"));
    QCOMPARE(text(w, "Txt_Rate_From_USD"), QStringLiteral("1 SEK = 0.125 USD "));
    // The lower line is the reciprocal of the rate: 1 / 0.125 = 8. The upper line ends in a blank,
    // which belongs to the expected text.
    QCOMPARE(text(w, "Txt_Rate_to_USD"), QStringLiteral("1 USD = 8 SEK"));
    // Saving a currency leaves the results as they were.
    f.g.Recalc_Needed = false;
    type(w, "Txt_Name", QStringLiteral("Sverige"));
    click(w, "Cmd_Save");
    QCOMPARE(f.g.Recalc_Needed, false);
    QCOMPARE(f.rows(CurrencyRows).at(0), QStringLiteral("Sverige|SEK|0.125"));
}

// The refused save comes first on purpose of the check: Undo must bring back the stored SEK even
// after a failed attempt, and not the rejected "XX".
void tst_Frm_Currency::undoRestoresRow()
{
    Fixture f;
    addCurrency(f, QStringLiteral("Sweden"), QStringLiteral("SEK"), 0.1);
    Frm_Currency w(f.ctx);
    QVERIFY(showActive(w));
    clickRow(w, 0);
    type(w, "Txt_Abbreviation", QStringLiteral("XX"));
    click(w, "Cmd_Save");
    QCOMPARE(f.messages.texts(), QStringList{"Abbreviation must have 3 characters!"});
    click(w, "Cmd_Undo");
    QCOMPARE(text(w, "Txt_Abbreviation"), QStringLiteral("SEK"));
    QCOMPARE(states(w), QStringLiteral("A--C G B"));
    QVERIFY(focused(w, "Cmd_OK"));
    QCOMPARE(f.rows(CurrencyRows), QStringList{"Sweden|SEK|0.1"});
}

void tst_Frm_Currency::undoAfterAddWritesNothing_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("name");  // shown after Undo
    QTest::addColumn<QString>("upper"); // the upper conversion line after Undo
    QTest::addColumn<QString>("states");
    // clang-format off
    QTest::newRow("back to the row shown") << true << "Sweden" << "1 SEK = 0.1 USD " << "A--C G B";
    // No row to go back to: the boxes close, so nothing can be typed and "saved" into no row.
    QTest::newRow("empty table") << false << "" << "" << "A--C G -";
    // clang-format on
}

// Undo after Add must drop the new currency entirely. The second half then types a rate to see
// which row, if there is one, a later Save would reach.
void tst_Frm_Currency::undoAfterAddWritesNothing()
{
    QFETCH(bool, existing);
    QFETCH(QString, name);
    QFETCH(QString, upper);
    QFETCH(QString, states);
    Fixture f;
    if (existing)
        addCurrency(f, QStringLiteral("Sweden"), QStringLiteral("SEK"), 0.1);
    const QStringList before = f.rows(CurrencyRows);
    Frm_Currency w(f.ctx);
    QVERIFY(showActive(w));
    click(w, "Cmd_Add");
    type(w, "Txt_Name", QStringLiteral("Utopia"));
    click(w, "Cmd_Undo");
    QCOMPARE(f.rows(CurrencyRows), before);
    QCOMPARE(text(w, "Txt_Name"), name);
    QCOMPARE(text(w, "Txt_Rate_From_USD"), upper);
    // The leading :: is needed because the fetched variable named states hides the function.
    QCOMPARE(::states(w), states);

    // With an empty table the rate box is off, so nothing is typed and Save stays disabled. With
    // Sweden present the typing starts a normal edit of that row.
    type(w, "Txt_Rate", QStringLiteral("2"));
    QCOMPARE(enabled(w, "Cmd_Save"), existing);
    click(w, "Cmd_Save");
    QCOMPARE(f.messages.texts(), QStringList());
    // The rate lands in Sweden's row and its name is unchanged, so nothing of "Utopia" is left
    // over.
    QCOMPARE(f.rows(CurrencyRows), existing ? QStringList{"Sweden|SEK|2"} : QStringList());
}

void tst_Frm_Currency::conversionLines_data()
{
    QTest::addColumn<QVariant>("rate");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    // clang-format off
    QTest::newRow("half") << QVariant(0.5) << "1 ABC = 0.5 USD " << "1 USD = 2 ABC";
    // The reciprocal is shown with six significant digits: 1 / 3 becomes 0.333333.
    QTest::newRow("third") << QVariant(3.0) << "1 ABC = 3 USD " << "1 USD = 0.333333 ABC";
    QTest::newRow("zero") << QVariant(0.0) << "" << "";
    // A typed null, stored as NULL. It leaves both lines blank, just like 0, for which no
    // reciprocal exists.
    QTest::newRow("none") << QVariant(QMetaType(QMetaType::Double)) << "" << "";
    // clang-format on
}

// The window is never shown, so both lines must be filled by the constructor.
void tst_Frm_Currency::conversionLines()
{
    QFETCH(QVariant, rate);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    Fixture f;
    addCurrency(f, QStringLiteral("Abcland"), QStringLiteral("ABC"), rate);
    Frm_Currency w(f.ctx);
    QCOMPARE(text(w, "Txt_Rate_From_USD"), upper);
    QCOMPARE(text(w, "Txt_Rate_to_USD"), lower);
}

void tst_Frm_Currency::gridShowsNamedCurrencies()
{
    Fixture f;
    addCurrency(f, QStringLiteral("Sweden"), QStringLiteral("SEK"), 1234567.5);
    // A null string is stored as NULL and the one below as an empty text. Both count as having no
    // name, so just two of the four rows reach the grid.
    addCurrency(f, QString(), QStringLiteral("NUL"), 1);
    addCurrency(f, QStringLiteral(""), QStringLiteral("EMP"), 1);
    addCurrency(f, QStringLiteral("austria"), QStringLiteral("ATS"), 0.07);
    Frm_Currency w(f.ctx);
    w.show();
    auto *grid = control<QTableView>(w, "DBGrid1");
    QCOMPARE(grid->model()->rowCount(), 2);
    // The ID stays in the model as column 0 and is only hidden, so the visible columns start at 1.
    QVERIFY(grid->isColumnHidden(0));
    QStringList captions;
    for (int c = 0; c < 4; ++c)
        captions << grid->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(captions, (QStringList{"ID", "Country", "Abbreviation", "Rate to USD"}));
    // Row 1 is Sweden, because austria sorts before it.
    const QModelIndex rate = grid->model()->index(1, 3);
    // The delegate formats the rate for display and the model keeps the plain number, so the text
    // has to be asked of the delegate.
    auto *delegate = qobject_cast<NumberFormatDelegate *>(grid->itemDelegateForColumn(3));
    QVERIFY(delegate);
    QCOMPARE(delegate->displayText(rate.data(), QLocale()), QStringLiteral("1234567.5")); // general number: no grouping
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("austria"));    // name order ignores case
}

QTEST_MAIN(tst_Frm_Currency)
void tst_Frm_Currency::closeWithTypedChanges_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<Messages::Answer>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("stored");
    // clang-format off
    QTest::newRow("save")         << "0.2"  << Messages::Answer::Save    << true  << "Sweden|SEK|0.2";
    // Choosing Save does not force the window shut: "abc" fails the rate check, so the window
    // stays open and the old rate remains stored.
    QTest::newRow("save refused") << "abc"  << Messages::Answer::Save    << false << "Sweden|SEK|0.1";
    QTest::newRow("discard")      << "0.2"  << Messages::Answer::Discard << true  << "Sweden|SEK|0.1";
    QTest::newRow("cancel")       << "0.2"  << Messages::Answer::Cancel  << false << "Sweden|SEK|0.1";
    // clang-format on
}

// Closing during an edit must ask first. Each answer is checked for two effects: whether the
// window goes away and which rate is stored.
void tst_Frm_Currency::closeWithTypedChanges()
{
    QFETCH(QString, rate);
    QFETCH(Messages::Answer, answer);
    QFETCH(bool, closed);
    QFETCH(QString, stored);
    Fixture f;
    addCurrency(f, QStringLiteral("Sweden"), QStringLiteral("SEK"), 0.1);
    auto *w = new Frm_Currency(f.ctx);
    QPointer<Frm_Currency> alive(w);
    QVERIFY(showActive(*w));
    clickRow(*w, 0);
    type(*w, "Txt_Rate", rate);
    // Sets the answer beforehand, since the question comes up while the key press below is still
    // being handled.
    f.messages.script = {answer};
    QTest::keyClick(w, Qt::Key_Escape);
    // Delivers the pending deletion by hand, as no event loop runs here. Without it the pointer
    // would still be set after a real close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(f.messages.records.at(0).buttons, Messages::Buttons::SaveDiscardCancel);
    QCOMPARE(alive.isNull(), closed);
    QCOMPARE(f.rows(CurrencyRows), QStringList{stored});
    // The window is still open, so the typed rate must be intact, and the test has to delete the
    // window itself. After a close it is already gone and must not be touched.
    if (!closed) {
        QCOMPARE(text(*w, "Txt_Rate"), rate);
        delete w;
    }
}

// The duplicate check has to leave out the row being edited. Otherwise SEK would collide with
// itself, and a change of rate alone could not be saved.
void tst_Frm_Currency::keepsItsOwnAbbreviation()
{
    Fixture f;
    addCurrency(f, QStringLiteral("Sweden"), QStringLiteral("SEK"), 0.1);
    Frm_Currency w(f.ctx);
    QVERIFY(showActive(w));
    clickRow(w, 0);
    type(w, "Txt_Rate", QStringLiteral("0.2"));
    click(w, "Cmd_Save");
    QCOMPARE(f.messages.texts(), QStringList());
    QCOMPARE(f.rows(CurrencyRows), QStringList{"Sweden|SEK|0.2"});
}

#include "tst_Frm_Currency.moc"
