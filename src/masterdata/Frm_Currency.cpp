/*
 * Shows the stored currencies in a grid and lets one be edited or added in the boxes, saving with
 * a check for other users' changes. The model holds the stored rows, m_current the row shown (-1
 * for none), and m_edit whether the form is browsing, editing or adding. Moves through the grid or
 * the navigator end in showRow, which fills the boxes. A text change goes to editCheck, and
 * applyState then locks grid and navigator until a save or undo. Both of these refill the model
 * and look the currency up again by ID, because row numbers may shift in a refill.
 */
#include "Frm_Currency.h"

#include "core/ShownText.h"

#include "core/Variant.h"
#include "store/Connections.h"
#include "store/CurrencyRows.h"
#include "store/RowChanges.h"
#include "store/StateQueries.h"
#include "widgets/Conflict.h"
#include "widgets/Controls.h"
#include "widgets/NumberFormatDelegate.h"
#include "widgets/RecordNavigator.h"
#include "widgets/WindowPlacement.h"
#include "widgets/GridExport.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QStyledItemDelegate>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The grid shows a name with visible escapes; the model, and so the copy, keeps the stored text.
class ShownNameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        // Before the base class, which turns a line feed into a line separator.
        if (value.typeId() == QMetaType::QString)
            return shownName(value.toString());
        return QStyledItemDelegate::displayText(value, locale);
    }
};

} // namespace

namespace {

// NoFocus keeps the line out of the tab order, and painting its base in the window colour makes it
// look like a label instead of an input.
QLineEdit *conversionLine(QWidget *parent, const char *name)
{
    auto *line = named(new QLineEdit(parent), name);
    line->setReadOnly(true);
    line->setFocusPolicy(Qt::NoFocus);
    QPalette p = line->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    line->setPalette(p);
    return line;
}

} // namespace

Frm_Currency::Frm_Currency(Context &ctx, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("Frm_Currency"));
    setWindowTitle(QStringLiteral("Currency"));
    // Closing deletes the form, so it must be created with new, and a caller must not use its
    // pointer after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    centerOnFirstShow(this);

    Frame1 = named(new QGroupBox(QStringLiteral("Currency Data"), this), "Frame1");
    Txt_Name = named(new QLineEdit(Frame1), "Txt_Name");
    Txt_Abbreviation = named(new QLineEdit(Frame1), "Txt_Abbreviation");
    Txt_Abbreviation->setFixedWidth(Txt_Abbreviation->fontMetrics().horizontalAdvance(QStringLiteral("WWWWW")) + 12);
    Txt_Rate = named(new QLineEdit(Frame1), "Txt_Rate");
    Txt_Rate->setFixedWidth(Txt_Rate->fontMetrics().horizontalAdvance(QStringLiteral("0.000000000000000")) + 12);
    Txt_Rate_From_USD = conversionLine(Frame1, "Txt_Rate_From_USD");
    Txt_Rate_to_USD = conversionLine(Frame1, "Txt_Rate_to_USD");
    Cmd_Add = button(Frame1, "Cmd_Add", QStringLiteral("&Add"));
    Cmd_Undo = button(Frame1, "Cmd_Undo", QStringLiteral("&Undo"));
    Cmd_Save = button(Frame1, "Cmd_Save", QStringLiteral("&Save"));
    Cmd_OK = button(Frame1, "Cmd_OK", QStringLiteral("&Close"));

    auto *fields = new QGridLayout;
    auto addRow = [&](int row, const QString &caption, QLineEdit *box, bool compact) {
        auto *label = new QLabel(caption, Frame1);
        label->setBuddy(box);
        fields->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        fields->addWidget(box, row, 1, compact ? Qt::AlignLeft : Qt::Alignment());
    };
    addRow(0, QStringLiteral("Country:"), Txt_Name, false);
    addRow(1, QStringLiteral("Abbreviation:"), Txt_Abbreviation, true);
    addRow(2, QStringLiteral("Rate To USD:"), Txt_Rate, true);
    fields->addWidget(Txt_Rate_From_USD, 3, 1);
    fields->addWidget(Txt_Rate_to_USD, 4, 1);
    fields->setColumnMinimumWidth(1, 280);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {Cmd_Add, Cmd_Undo, Cmd_Save})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(Cmd_OK);
    auto *frameLayout = new QHBoxLayout(Frame1);
    frameLayout->addLayout(fields, 1);
    frameLayout->addSpacing(6);
    frameLayout->addLayout(buttons);

    m_model = new QSqlQueryModel(this);
    DBGrid1 = named(new QTableView(this), "DBGrid1");
    GridExport::install(DBGrid1, m_ctx.messages, QStringLiteral("Currencies"));
    // setModel gives the view a new selection model, so the currentRowChanged connection further
    // down has to be made after this call.
    DBGrid1->setModel(m_model);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    // A view does not take ownership of its column delegates; passing the grid as parent is what
    // frees them with it.
    DBGrid1->setItemDelegateForColumn(ColAbbreviation, new NumberFormatDelegate(QString(), Qt::AlignRight, DBGrid1));
    DBGrid1->setItemDelegateForColumn(
        ColRate, new NumberFormatDelegate(QStringLiteral("General Number"), Qt::AlignRight, DBGrid1));
    DBGrid1->setItemDelegateForColumn(ColName, new ShownNameDelegate(DBGrid1));
    DBGrid1->setMinimumHeight(DBGrid1->verticalHeader()->defaultSectionSize() * 9);
    Data1 = named(new RecordNavigator(this), "Data1");

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(Data1);

    // textChanged fires for setText and clear as well as for typing, so filling the boxes from
    // code also runs editCheck.
    connect(Txt_Name, &QLineEdit::textChanged, this, &Frm_Currency::Txt_Name_Change);
    connect(Txt_Abbreviation, &QLineEdit::textChanged, this, &Frm_Currency::Txt_Abbreviation_Change);
    connect(Txt_Rate, &QLineEdit::textChanged, this, &Frm_Currency::Txt_Rate_Change);
    connect(Cmd_Add, &QPushButton::clicked, this, &Frm_Currency::Cmd_Add_Click);
    connect(Cmd_Save, &QPushButton::clicked, this, &Frm_Currency::Cmd_Save_Click);
    connect(Cmd_Undo, &QPushButton::clicked, this, &Frm_Currency::Cmd_Undo_Click);
    connect(Cmd_OK, &QPushButton::clicked, this, &Frm_Currency::Cmd_OK_Click);
    connect(DBGrid1, &QTableView::clicked, this, &Frm_Currency::DBGrid1_Click);
    // Moving through the grid by keyboard repositions as a click does.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (m_edit.browsing() && current.isValid() && current.row() != m_current)
                    showRow(current.row());
            });
    // The navigator's move ends like a grid click: showRow has already made the row current, so
    // DBGrid1_Click only opens the boxes and updates the enabled state.
    connect(Data1, &RecordNavigator::positionRequested, this, [this](int row) {
        showRow(row);
        DBGrid1_Click();
    });

    // Comes after the layout and the connections, because it fills every input through showRow;
    // the size hint is read once the contents are there.
    Form_Load();
    resize(sizeHint().width() + 40, sizeHint().height());
}

void Frm_Currency::Form_Load()
{
    // The columns must exist before the headers, hidden columns and widths below can be set:
    // QSqlQueryModel refuses header data for a column it does not have.
    refresh();
    m_model->setHeaderData(ColId, Qt::Horizontal, QStringLiteral("ID"));
    m_model->setHeaderData(ColName, Qt::Horizontal, QStringLiteral("Country"));
    m_model->setHeaderData(ColAbbreviation, Qt::Horizontal, QStringLiteral("Abbreviation"));
    m_model->setHeaderData(ColRate, Qt::Horizontal, QStringLiteral("Rate to USD"));
    m_model->setHeaderData(ColAbbreviation, Qt::Horizontal, int(Qt::AlignRight | Qt::AlignVCenter),
                           Qt::TextAlignmentRole);
    DBGrid1->hideColumn(ColId);
    DBGrid1->hideColumn(ColVersion);
    DBGrid1->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    DBGrid1->setColumnWidth(ColAbbreviation,
                            DBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("Abbreviation")) + 24);
    DBGrid1->setColumnWidth(ColRate, DBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("0.000000000000")) + 24);
    showRow(m_model->rowCount() > 0 ? 0 : -1);
    applyState();
}

// Refills the model from the master data. When it returns false the error has already been shown.
bool Frm_Currency::refresh()
{
    if (auto e = CurrencyRows::fillModel(m_ctx.db.masterData(), *m_model)) {
        m_ctx.messages.error(*e, QStringLiteral(": "));
        return false;
    }
    return true;
}

// Derives the enabled state of all inputs from m_edit, m_boxesOpen and m_current. It must be
// called after a change to any of these, since nothing else updates the buttons. Close is off
// during an edit, but the window's own close button still reaches closeEvent.
void Frm_Currency::applyState()
{
    const bool editing = !m_edit.browsing();
    DBGrid1->setEnabled(!editing);
    Data1->setEnabled(!editing);
    Cmd_Add->setEnabled(!editing);
    Cmd_OK->setEnabled(!editing);
    Cmd_Save->setEnabled(editing);
    Cmd_Undo->setEnabled(editing);
    // With no row current (an Undo of Add on an empty table) there is nothing to edit.
    for (QLineEdit *box : {Txt_Name, Txt_Abbreviation, Txt_Rate})
        box->setEnabled(editing || (m_boxesOpen && m_current >= 0));
}

// Makes a row current and fills the boxes from it. The setText calls run editCheck, so they sit
// between Data1_Validate and Data1_Reposition, which tell m_edit that the record is changing and
// has changed.
void Frm_Currency::showRow(int row)
{
    Data1_Validate();
    // A row outside the model becomes -1: with 3 rows, 0 to 2 are kept and 3 gives -1. The record
    // is then empty, its values are invalid, and the boxes are cleared.
    m_current = row >= 0 && row < m_model->rowCount() ? row : -1;
    const QSqlRecord r = m_current >= 0 ? m_model->record(m_current) : QSqlRecord();
    Txt_Name->setText(r.value(QStringLiteral("Name")).toString());
    Txt_Abbreviation->setText(r.value(QStringLiteral("Abbreviation")).toString());
    const QVariant rate = r.value(QStringLiteral("Rate_To_USD"));
    Txt_Rate->setText(rate.isNull() || !rate.isValid() ? QString() : generalNumber(rate.toDouble()));
    // Selecting the row fires currentRowChanged. Its handler compares with m_current, already set
    // above, and so does not call showRow a second time.
    if (m_current >= 0)
        DBGrid1->selectRow(m_current);
    else
        DBGrid1->clearSelection();
    Data1->setPosition(m_current, m_model->rowCount());
    Data1_Reposition();
}

void Frm_Currency::Data1_Reposition()
{
    m_edit.reposition();
    showConversion();
}

void Frm_Currency::Data1_Validate()
{
    m_edit.validate();
}

// Fills the two read-only lines from the boxes. It runs only from Data1_Reposition, so while the
// user types, the lines keep the rate that was shown when the row was opened.
void Frm_Currency::showConversion()
{
    const QString rateText = Txt_Rate->text();
    const double rate = plainNumber(rateText);
    // Zero has no reciprocal, so both lines stay empty instead of showing an infinite rate.
    if (rateText.isEmpty() || rate == 0.0) {
        Txt_Rate_From_USD->clear();
        Txt_Rate_to_USD->clear();
        return;
    }
    const QString abbreviation = Txt_Abbreviation->text();
    Txt_Rate_From_USD->setText(QStringLiteral("1 ") + abbreviation + QStringLiteral(" = ") + rateText +
                               QStringLiteral(" USD "));
    // Six significant digits: the reciprocal of a typed rate is rarely a short number.
    Txt_Rate_to_USD->setText(QStringLiteral("1 USD = ") +
                             generalNumber(QString::number(1.0 / rate, 'g', 6).toDouble()) + QStringLiteral(" ") +
                             abbreviation);
}

// A click on another row has usually fired currentRowChanged first, so showRow has run and only
// the boxes remain to be opened. Moving by keyboard alone does not come here and leaves
// m_boxesOpen as it was.
void Frm_Currency::DBGrid1_Click()
{
    if (!m_edit.browsing())
        return;
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : m_current;
    if (row != m_current)
        showRow(row);
    if (!Txt_Name->text().isEmpty())
        m_boxesOpen = true;
    applyState();
}

// Called for each text change. m_edit gets to know whether a row is current, and the enabled state
// is renewed only when it answers true.
void Frm_Currency::editCheck()
{
    if (m_edit.edit(m_current >= 0))
        applyState();
}

void Frm_Currency::Txt_Name_Change()
{
    editCheck();
}
void Frm_Currency::Txt_Abbreviation_Change()
{
    editCheck();
}
void Frm_Currency::Txt_Rate_Change()
{
    editCheck();
}

void Frm_Currency::Cmd_Add_Click()
{
    if (refuseSharedChange(m_ctx))
        return;
    // Must come before m_current is set to -1: Undo gets this row back through rowBeforeAdd.
    m_edit.startAdd(m_current);
    Data1_Validate();
    m_current = -1;
    m_boxesOpen = true; // Add opens the boxes, and they stay open after Save or Undo
    DBGrid1->clearSelection();
    Data1->setPosition(-1, m_model->rowCount());
    // showConversion reads the rate box, so it has to be empty before Data1_Reposition; otherwise
    // the old currency's conversion would stay beside the new row.
    Txt_Rate->clear();
    Data1_Reposition(); // the new row: both conversion lines empty
    applyState();
    for (QLineEdit *box : {Txt_Name, Txt_Abbreviation, Txt_Rate})
        box->clear();
    // Focus is set after applyState, because a disabled box does not accept it.
    Txt_Name->setFocus();
}

// Checks the boxes, stores the currency and shows it again. Each check that fails shows its
// message and returns with the edit still open, so nothing typed is lost.
void Frm_Currency::Cmd_Save_Click()
{
    if (refuseSharedChange(m_ctx))
        return;
    if (m_edit.browsing())
        return;
    // The checks and the stored row both use the trimmed text, so " EUR " counts as 3 characters
    // and is saved as "EUR".
    const QString name = Txt_Name->text().trimmed();
    const QString abbreviation = Txt_Abbreviation->text().trimmed();
    const QString rateText = Txt_Rate->text().trimmed();
    if (name.isEmpty() || abbreviation.isEmpty() || rateText.isEmpty()) {
        m_ctx.messages.plain(QStringLiteral("You must enter values in all fields!"));
        (name.isEmpty() ? Txt_Name : abbreviation.isEmpty() ? Txt_Abbreviation : Txt_Rate)->setFocus();
        return;
    }
    if (abbreviation.size() != 3) {
        m_ctx.messages.plain(QStringLiteral("Abbreviation must have 3 characters!"));
        Txt_Abbreviation->setFocus();
        return;
    }
    double rate = 0.0;
    if (readTypedNumber(rateText, rate) != TypedNumber::Number) {
        m_ctx.messages.plain(QStringLiteral("You must enter a numerical value for currency rate!"));
        Txt_Rate->setFocus();
        Txt_Rate->selectAll();
        return;
    }

    // The ID of the row being edited, or 0 for a new one, lets the query tell this currency's own
    // abbreviation from another's.
    const qint32 shownId =
        m_edit.adding() ? qint32(0) : qint32(m_model->record(m_current).value(QStringLiteral("ID")).toInt());
    bool taken = false;
    if (auto e = CurrencyRows::abbreviationTaken(m_ctx.db.masterData(), abbreviation, shownId, taken)) {
        m_ctx.messages.error(*e, QStringLiteral(": "));
        return;
    }
    if (taken) {
        // Units and the command line find a currency by its abbreviation: two would be ambiguous.
        m_ctx.messages.plain(QStringLiteral("Another currency already has the abbreviation %1. Each currency needs "
                                            "an abbreviation of its own.")
                                 .arg(abbreviation.toUpper()));
        Txt_Abbreviation->setFocus();
        Txt_Abbreviation->selectAll();
        return;
    }
    // A copy of the row as it was opened, with the Row_Version the save compares.
    // reloadKeepingEdits needs it too, after the model has been refilled. For a new currency the
    // record is empty, so ID and version become 0.
    const QSqlRecord opened = m_edit.adding() ? QSqlRecord() : m_model->record(m_current);
    CurrencyRow currency{qint32(opened.value(QStringLiteral("ID")).toInt()), name, abbreviation, rate,
                         opened.value(QStringLiteral("Row_Version")).toLongLong()};
    // Decided before the save, because the ID is read again from the same struct afterwards to
    // find the stored row.
    const bool adding = currency.id == 0;
    RowChanges::Recorder record(m_ctx.db.masterData(), {{RowScope::Kind::Currency, currency.id}});
    WriteCheck check = WriteCheck::Version;
    // The first try checks the row version. Only the Overwrite answer goes round again, now with
    // WriteCheck::Overwrite; a deletion or another error on that second try is still handled.
    // Success leaves by break, all else by return.
    for (;;) {
        const auto e = CurrencyRows::save(m_ctx.db.masterData(), currency, check);
        if (!e)
            break;
        if (Conflict::deleted(e)) {
            Conflict::tellDeleted(m_ctx.messages, QStringLiteral("currency"));
            return; // the row stays in editing; Undo shows the currencies there are
        }
        if (!Conflict::changed(e)) {
            m_ctx.messages.error(*e, QStringLiteral(": "));
            return; // the row stays in editing
        }
        const Conflict::Choice choice = Conflict::ask(m_ctx.messages, QStringLiteral("currency"));
        if (choice == Conflict::Choice::Overwrite) {
            check = WriteCheck::Overwrite;
            continue;
        }
        if (choice == Conflict::Choice::Reload)
            reloadKeepingEdits(opened);
        return;
    }
    const int id = currency.id;
    m_ctx.g.dataEvents.record(
        record.finish(QStringLiteral("%1 Currency '%2'").arg(adding ? QStringLiteral("Add") : QStringLiteral("Save"), name),
                      {{RowScope::Kind::Currency, id}}));
    // The abbreviation held in the shared state is reloaded before the event is raised, so views
    // that react to it find the new text.
    if (id == m_ctx.g.Current_Currency_ID)
        Load_Currency_Abbreviation(m_ctx.db.masterData(), m_ctx.g, m_ctx.messages);
    // A rate reaches the benchmark runs; the views show the abbreviation.
    m_ctx.g.dataEvents.raise();
    m_edit.browse();
    refresh();
    // The row is searched by ID, as an added or renamed currency may stand at another place after
    // the refill. If it is not found, -1 shows empty boxes.
    int row = -1;
    for (int i = 0; i < m_model->rowCount(); ++i)
        if (m_model->record(i).value(QStringLiteral("ID")).toInt() == id)
            row = i;
    showRow(row);
    applyState();
}

// Drops the edit and returns to the row it began on; after an Add, that is the row shown before
// it.
void Frm_Currency::Cmd_Undo_Click()
{
    if (m_edit.browsing())
        return;
    // Row and ID are read before browse and refresh, while m_edit still knows about the Add and
    // the model still has the old rows.
    const int row = m_edit.adding() ? m_edit.rowBeforeAdd() : m_current;
    const int id = row >= 0 ? m_model->record(row).value(QStringLiteral("ID")).toInt() : 0;
    m_edit.browse();
    // Another user may have changed or deleted the currency meanwhile: the stored rows show.
    refresh();
    showRow(id > 0 ? rowOf(id, row) : row);
    applyState();
    // Close was disabled during the edit, so it can take the focus only after applyState.
    Cmd_OK->setFocus();
}

// Finds a currency's row after a refill. If it is gone, the fallback is limited to the last row:
// of 5 rows the last, 4, is deleted, and min(4, 3) gives 3. An empty model gives -1, which showRow
// takes as no row.
int Frm_Currency::rowOf(int id, int fallback) const
{
    for (int i = 0; i < m_model->rowCount(); ++i)
        if (m_model->record(i).value(QStringLiteral("ID")).toInt() == id)
            return i;
    return qMin(fallback, m_model->rowCount() - 1);
}

// Merges the user's typing into the version another user saved. If the user changed only the rate
// from 1.1 to 1.2 while the other renamed the currency, the new name shows and 1.2 goes back into
// the rate box. The next save then compares with the refilled row's version.
void Frm_Currency::reloadKeepingEdits(const QSqlRecord &opened)
{
    const int id = opened.value(QStringLiteral("ID")).toInt();
    QLineEdit *const boxes[] = {Txt_Name, Txt_Abbreviation, Txt_Rate};
    const char *const fields[] = {"Name", "Abbreviation", "Rate_To_USD"};
    QString typed[3];
    bool changed[3];
    for (int i = 0; i < 3; ++i) {
        // The boxes must be read before showRow overwrites them. Each is compared with the opened
        // record, not the new one, to tell the user's changes from the other user's; the rate is
        // compared as a number, so its spelling does not count.
        typed[i] = boxes[i]->text();
        const QVariant was = opened.value(QString::fromLatin1(fields[i]));
        changed[i] = i == 2 ? !Conflict::sameValue(plainNumber(typed[i]), was) : typed[i].trimmed() != was.toString();
    }
    refresh();
    showRow(rowOf(id, m_current));
    // rowOf may have fallen back to a neighbouring row when the currency is gone. Putting the
    // typed text there would change a different currency, so the edit ends instead.
    if (m_current < 0 || m_model->record(m_current).value(QStringLiteral("ID")).toInt() != id) {
        m_edit.browse();
        applyState();
        return;
    }
    // The other user's version shows; what was typed into a box goes back into it.
    for (int i = 0; i < 3; ++i)
        if (changed[i])
            boxes[i]->setText(typed[i]);
    // Needed after showRow, which repositions m_edit, so that Save and Undo are available again
    // for the merged text.
    m_edit.enterEditing();
    applyState();
}

void Frm_Currency::Cmd_OK_Click()
{
    close();
}

// Cmd_Save_Click returns nothing, so the save callback answers with the edit state: a failed field
// check leaves the edit open and yields false.
void Frm_Currency::closeEvent(QCloseEvent *event)
{
    guardClose(
        event, hasUnsavedChanges(), m_ctx.messages, QStringLiteral("the currency"),
        [this] {
            Cmd_Save_Click();
            return m_edit.browsing();
        },
        [this] { Cmd_Undo_Click(); });
}

void Frm_Currency::keyPressEvent(QKeyEvent *event)
{
    if (!closeOnEscape(*this, *event))
        QWidget::keyPressEvent(event);
}

} // namespace tarvik
