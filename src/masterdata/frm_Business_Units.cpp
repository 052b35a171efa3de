/*
 * Shows one business unit at a time in edit boxes and writes it to the master data with a version
 * check. The list m_units drives the combo box and the navigator, which share its indexes; showRow
 * fills the boxes from it. A change in a box goes through editCheck into m_edit, and applyState
 * then turns the controls on or off for browsing or editing. Save and Delete try the write,
 * resolve conflicts with other users, then reread the list, refill the combo box and call showRow,
 * in that order, because row numbers may have shifted.
 */
#include "frm_Business_Units.h"

#include "core/ShownText.h"

#include "core/NumberPattern.h"
#include "store/BusinessUnitRows.h"
#include "store/Connections.h"
#include "store/RowChanges.h"
#include "store/StateQueries.h"
#include "widgets/Conflict.h"
#include "widgets/Controls.h"
#include "widgets/NumberFormatDelegate.h"
#include "widgets/RecordNavigator.h"
#include "widgets/WindowPlacement.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Counted with QString::size after trimming: 50 characters pass, 51 are refused.
constexpr int NameLength = 50;
// The upper bound itself is allowed. It lies below 2^53, about 9.007e15, so every whole number of
// shares in range is held exactly by a double.
constexpr double MaxShares = 1e15;

QVariant nullDouble()
{
    return QVariant(QMetaType(QMetaType::Double));
}

// Null and invalid values both give an empty text, so a missing number looks different from a
// stored 0.
QString numberText(const QVariant &value)
{
    return value.isNull() || !value.isValid() ? QString() : generalNumber(value.toDouble());
}

QString groupedText(const QVariant &value)
{
    return value.isNull() || !value.isValid() ? QString() : formatNumber(value.toDouble(), QStringLiteral("Grouped Number"));
}

} // namespace

// Builds the controls, connects them and loads the data last. The textChanged signals also fire
// when code sets a text, so filling the boxes runs the same handlers as typing;
// QComboBox::activated fires only for a choice by the user, so setCurrentIndex in showRow does not
// call the click slots again.
frm_Business_Units::frm_Business_Units(Context &ctx, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("frm_Business_Units"));
    setWindowTitle(QStringLiteral("Business Units"));
    // The window deletes itself once a close is accepted, so a plain pointer to it dangles
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    centerOnFirstShow(this);

    lbl_Select = named(new QLabel(QStringLiteral("Select Business Unit"), this), "lbl_Select");
    Cmb_Business_Units = named(new QComboBox(this), "Cmb_Business_Units");
    Cmb_Business_Units->setMinimumWidth(260);
    lbl_Select->setBuddy(Cmb_Business_Units);

    Frame1 = named(new QGroupBox(QStringLiteral("Business Unit Data"), this), "Frame1");
    Txt_Name = named(new QLineEdit(Frame1), "Txt_Name");
    Cmb_Currency = named(new QComboBox(Frame1), "Cmb_Currency");
    Cmb_Currency->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Txt_Currency_ID = named(new QLineEdit(Frame1), "Txt_Currency_ID");
    Txt_Currency_ID->setVisible(false);
    Txt_Shares = named(new QLineEdit(Frame1), "Txt_Shares");
    Text1 = named(new QLineEdit(Frame1), "Text1");
    Txt_Comments = named(new QPlainTextEdit(Frame1), "Txt_Comments");
    Txt_Comments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control instead of putting a tab character into the comments.
    Txt_Comments->setTabChangesFocus(true);
    Txt_Comments->setFixedHeight(Txt_Comments->fontMetrics().lineSpacing() * 5 + 12);
    Data1 = named(new RecordNavigator(Frame1), "Data1");

    // The box width is measured from a sample number in the current font, plus a margin, so it
    // follows the font size.
    const int numberWidth = Txt_Shares->fontMetrics().horizontalAdvance(QStringLiteral("0,000,000,000.00")) + 12;
    Txt_Shares->setFixedWidth(numberWidth);
    Text1->setFixedWidth(numberWidth);

    auto *grid = new QGridLayout(Frame1);
    // A compact field keeps its own width, with `after` (the "%" of the debt) beside it.
    auto addRow = [&](int row, const QString &caption, QWidget *field, bool compact, QWidget *after = nullptr) {
        auto *label = new QLabel(caption, Frame1);
        label->setBuddy(field);
        grid->addWidget(label, row, 0, Qt::AlignRight | (field == Txt_Comments ? Qt::AlignTop : Qt::AlignVCenter));
        if (!compact) {
            grid->addWidget(field, row, 1);
            return;
        }
        auto *line = new QHBoxLayout;
        line->addWidget(field);
        if (after)
            line->addWidget(after);
        // The stretch takes the spare width of the column; without it the field and its suffix
        // would be spread across the cell.
        line->addStretch();
        grid->addLayout(line, row, 1);
    };
    addRow(0, QStringLiteral("Name:"), Txt_Name, false);
    addRow(1, QStringLiteral("Currency:"), Cmb_Currency, true);
    addRow(2, QStringLiteral("Shares:"), Txt_Shares, true);
    addRow(3, QStringLiteral("Debt:"), Text1, true, named(new QLabel(QStringLiteral("%"), Frame1), "lbl_Percent"));
    addRow(4, QStringLiteral("Comments:"), Txt_Comments, false);
    grid->addWidget(Data1, 5, 1);
    grid->setColumnMinimumWidth(1, 320);

    Cmd_Add = button(this, "Cmd_Add", QStringLiteral("&Add"));
    Cmd_Undo = button(this, "Cmd_Undo", QStringLiteral("&Undo"));
    Cmd_Save = button(this, "Cmd_Save", QStringLiteral("&Save"));
    Cmd_Delete = button(this, "Cmd_Delete", QStringLiteral("&Delete"));
    Cmd_OK = button(this, "Cmd_OK", QStringLiteral("&Close"));
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {Cmd_Add, Cmd_Undo, Cmd_Save, Cmd_Delete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(Cmd_OK);

    auto *left = new QVBoxLayout;
    left->addWidget(lbl_Select);
    left->addWidget(Cmb_Business_Units);
    left->addSpacing(6);
    left->addWidget(Frame1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // The window keeps to the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Cmb_Business_Units, &QComboBox::activated, this, &frm_Business_Units::Cmb_Business_Units_Click);
    connect(Cmb_Currency, &QComboBox::activated, this, &frm_Business_Units::Cmb_Currency_Click);
    connect(Txt_Name, &QLineEdit::textChanged, this, &frm_Business_Units::Txt_Name_Change);
    // Focus changes of the shares box have no signal in QLineEdit for both directions, so
    // eventFilter watches them.
    Txt_Shares->installEventFilter(this);
    connect(Txt_Shares, &QLineEdit::textChanged, this, &frm_Business_Units::Txt_Shares_Change);
    connect(Text1, &QLineEdit::textChanged, this, &frm_Business_Units::Text1_Change);
    connect(Txt_Comments, &QPlainTextEdit::textChanged, this, &frm_Business_Units::Txt_Comments_Change);
    connect(Cmd_Add, &QPushButton::clicked, this, &frm_Business_Units::Cmd_Add_Click);
    connect(Cmd_Save, &QPushButton::clicked, this, &frm_Business_Units::Cmd_Save_Click);
    connect(Cmd_Undo, &QPushButton::clicked, this, &frm_Business_Units::Cmd_Undo_Click);
    connect(Cmd_Delete, &QPushButton::clicked, this, &frm_Business_Units::Cmd_Delete_Click);
    connect(Cmd_OK, &QPushButton::clicked, this, &frm_Business_Units::Cmd_OK_Click);
    connect(Data1, &RecordNavigator::positionRequested, this, [this](int row) {
        showRow(row);
        applyState();
    });

    // Must stay last: it fills the controls created above and needs all of them to exist.
    Form_Load();
}

void frm_Business_Units::Form_Load()
{
    // Currencies come before the first showRow, because showCurrency looks up the unit's currency
    // in m_currencies. The combo box gets one entry per currency in list order, so an entry's
    // index is also its index in m_currencies.
    loadCurrencies();
    Cmb_Currency->clear();
    for (const CurrencyRow &c : m_currencies)
        Cmb_Currency->addItem(currencyEntry(c));
    loadUnits();
    fillUnitCombo();
    // Opens on the unit chosen for analysis, else on the first unit.
    int row = m_units.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_units.size(); ++i)
        if (m_units.at(i).id == m_ctx.g.Current_BU_ID)
            row = i;
    showRow(row);
    applyState();
}

// Call this after each change of mode or of m_current. While a unit is added m_current is -1, yet
// the frame stays on because the mode is editing; with an empty list in browsing the frame and
// Delete are off and Add stays on.
void frm_Business_Units::applyState()
{
    const bool editing = !m_edit.browsing();
    Frame1->setEnabled(editing || m_current >= 0);
    Cmb_Business_Units->setEnabled(!editing);
    Data1->setEnabled(!editing);
    Cmd_Add->setEnabled(!editing);
    Cmd_OK->setEnabled(!editing);
    Cmd_Save->setEnabled(editing);
    Cmd_Undo->setEnabled(editing);
    Cmd_Delete->setEnabled(!editing && m_current >= 0);
}

// Rereading can move, add or drop rows, so m_current and the combo box entries are stale until
// fillUnitCombo and showRow have run.
bool frm_Business_Units::loadUnits()
{
    if (auto e = BusinessUnitRows::named(m_ctx.db.masterData(), m_units)) {
        Data1_Error(e->description);
        return false;
    }
    return true;
}

bool frm_Business_Units::loadCurrencies()
{
    if (auto e = CurrencyRows::named(m_ctx.db.masterData(), CurrencyRows::Order::Table, m_currencies)) {
        Data1_Error(e->description);
        return false;
    }
    return true;
}

// The fixed brackets keep the entry from being empty even when both names are, which typedUnit
// relies on when it takes an empty combo text as "no currency chosen".
QString frm_Business_Units::currencyEntry(const CurrencyRow &c)
{
    return shownName(c.abbreviation) + QStringLiteral(" (") + shownName(c.name) + QStringLiteral(")");
}

void frm_Business_Units::fillUnitCombo()
{
    Cmb_Business_Units->clear();
    for (const BusinessUnitRow &u : m_units)
        Cmb_Business_Units->addItem(shownName(u.name));
    // QComboBox selects the first item by itself when items are added to an empty box. The reset
    // leaves the choice to showRow.
    Cmb_Business_Units->setCurrentIndex(-1);
}

// A row outside the list is treated as -1, so callers may pass the result of a failed search or of
// a calculation on an empty list.
void frm_Business_Units::showRow(int row)
{
    Data1_Validate();
    m_current = row >= 0 && row < m_units.size() ? row : -1;
    // Without a row, a default unit is shown, which empties the boxes through the same path.
    const BusinessUnitRow shown = m_current >= 0 ? m_units.at(m_current) : BusinessUnitRow{};
    Txt_Name->setText(shown.name);
    Txt_Currency_ID->setText(numberText(shown.currencyId));
    showCurrency(shown.currencyId);
    // m_shares and m_sharesShown belong together and must be set together: typedUnit and
    // eventFilter take a box text equal to m_sharesShown as standing for m_shares.
    m_shares = shown.shares;
    m_sharesShown = groupedText(shown.shares);
    Txt_Shares->setText(m_sharesShown);
    Text1->setText(numberText(shown.debt));
    Txt_Comments->setPlainText(shown.comments);
    Cmb_Business_Units->setCurrentIndex(m_current);
    Data1->setPosition(m_current, int(m_units.size()));
    if (m_current >= 0)
        Data1_Reposition();
}

// Sets only the combo box; callers set Txt_Currency_ID themselves. An ID that is not in
// m_currencies leaves the combo box blank while the hidden box keeps the ID, and typedUnit then
// asks for a currency before the unit can be saved.
void frm_Business_Units::showCurrency(const QVariant &currencyId)
{
    int index = -1;
    if (currencyId.isValid() && !currencyId.isNull())
        for (int i = 0; i < m_currencies.size(); ++i)
            if (m_currencies.at(i).id == currencyId.toInt()) {
                index = i;
                break;
            }
    Cmb_Currency->setCurrentIndex(index);
}

void frm_Business_Units::Data1_Reposition()
{
    m_edit.reposition();
}

void frm_Business_Units::Data1_Validate()
{
    m_edit.validate();
}

void frm_Business_Units::Data1_Error(const QString &text)
{
    m_ctx.messages.plain(QStringLiteral("Data error event hit err:") + text);
}

void frm_Business_Units::Cmb_Business_Units_Click()
{
    // Of two units with the same name, the first in name order is shown.
    const int row = Cmb_Business_Units->findText(Cmb_Business_Units->currentText(), Qt::MatchExactly);
    if (row < 0)
        return;
    showRow(row);
    applyState();
}

void frm_Business_Units::Cmb_Currency_Click()
{
    const int index = Cmb_Currency->currentIndex();
    if (index < 0 || index >= m_currencies.size())
        return;
    // The hidden box has no change handler, so the edit is reported explicitly below.
    Txt_Currency_ID->setText(QString::number(m_currencies.at(index).id));
    editCheck();
}

// Runs on each text change, whether typed or set by code. It tells m_edit whether a stored row is
// shown, and the controls are refreshed only when m_edit.edit returns true.
void frm_Business_Units::editCheck()
{
    if (m_edit.edit(m_current >= 0))
        applyState();
}

// Swaps the text only if it is still exactly one of the two forms of m_shares. With 1500000 stored
// and 1600000 typed, leaving the box matches neither form, so the typed text stays. For a new unit
// or null shares m_sharesShown is empty and nothing is swapped.
bool frm_Business_Units::eventFilter(QObject *watched, QEvent *event)
{
    // The shares are typed as a plain number; grouped only while the box is not being typed in.
    if (watched == Txt_Shares && !m_sharesShown.isEmpty()) {
        const QString plain = numberText(m_shares);
        const QSignalBlocker quiet(Txt_Shares); // swapping the form is no typed change
        if (event->type() == QEvent::FocusIn && Txt_Shares->text() == m_sharesShown)
            Txt_Shares->setText(plain);
        else if (event->type() == QEvent::FocusOut && Txt_Shares->text() == plain)
            Txt_Shares->setText(m_sharesShown);
    }
    // The event goes on to the box as usual. The signal blocker has ended with its block, so keys
    // typed into the box still reach Txt_Shares_Change.
    return QWidget::eventFilter(watched, event);
}

void frm_Business_Units::Txt_Name_Change()
{
    editCheck();
}
void frm_Business_Units::Txt_Shares_Change()
{
    editCheck();
}
void frm_Business_Units::Text1_Change()
{
    editCheck();
}
void frm_Business_Units::Txt_Comments_Change()
{
    editCheck();
}

void frm_Business_Units::Cmd_Add_Click()
{
    if (refuseSharedChange(m_ctx))
        return;
    // Kept for startAdd, so that Undo can go back to this row through rowBeforeAdd.
    const int shown = m_current;
    Data1_Validate();
    // Set before the boxes are emptied, because their change handlers pass m_current >= 0 to
    // m_edit.
    m_current = -1;
    // A new row shows the table's defaults.
    Txt_Name->clear();
    Txt_Currency_ID->clear();
    Cmb_Currency->setCurrentIndex(-1);
    // With no stored shares to stand for, the text in the box is read as typed and eventFilter
    // leaves it alone.
    m_shares = QVariant();
    m_sharesShown.clear();
    Txt_Shares->setText(QStringLiteral("0"));
    Text1->setText(QStringLiteral("0"));
    Txt_Comments->clear();
    Cmb_Business_Units->setCurrentIndex(-1);
    Data1->setPosition(-1, int(m_units.size()));
    // Has to precede applyState, which reads the mode from m_edit.
    m_edit.startAdd(shown);
    Data1_Reposition();
    applyState();
    Txt_Name->setFocus();
}

// The unit as typed in the form, or none after saying what is wrong and putting the focus there.
std::optional<BusinessUnitRow> frm_Business_Units::typedUnit()
{
    // The checks run from missing values over the name length to the numbers and their ranges, and
    // the first failure ends them, so the user sees one message at a time. The trimmed name is
    // what gets stored, so a name of blanks counts as missing.
    const QString name = Txt_Name->text().trimmed();
    if (name.isEmpty() || Cmb_Currency->currentText().isEmpty()) {
        m_ctx.messages.inform(QStringLiteral("You must enter values in all required fields"),
                              QStringLiteral("Missing data"));
        (name.isEmpty() ? static_cast<QWidget *>(Txt_Name) : Cmb_Currency)->setFocus();
        return std::nullopt;
    }
    if (name.size() > NameLength) {
        refuse(QStringLiteral("The name has %1 characters; a business unit's name can have at most %2.")
                   .arg(name.size())
                   .arg(NameLength),
               Txt_Name);
        return std::nullopt;
    }
    QVariant values[2];
    QLineEdit *boxes[2] = {Txt_Shares, Text1};
    for (int i = 0; i < 2; ++i) {
        // An untouched grouped text gives back the stored value itself, without a trip through
        // text. While the box has the focus it holds the plain form, which is parsed like typed
        // input.
        if (i == 0 && !m_sharesShown.isEmpty() && Txt_Shares->text() == m_sharesShown) {
            values[i] = m_shares;
            continue;
        }
        double value = 0.0;
        switch (readTypedNumber(boxes[i]->text(), value)) {
        case TypedNumber::Empty:
            values[i] = nullDouble();
            break;
        case TypedNumber::Number:
            values[i] = value;
            break;
        case TypedNumber::Invalid:
            refuse(QStringLiteral("You have entered an invalid number!\n\n") +
                       (i == 0 ? QStringLiteral("Shares takes the number of shares, such as 1000000.")
                               : QStringLiteral("Debt takes the debt share in percent, such as 40.")),
                   boxes[i]);
            return std::nullopt;
        }
    }
    // A null reads as 0 here and passes, so shares may be left empty.
    if (values[0].toDouble() < 0 || values[0].toDouble() > MaxShares) {
        refuse(QStringLiteral("Shares must be between 0 and 1,000,000,000,000,000."), Txt_Shares);
        return std::nullopt;
    }
    // Debt has no upper bound here; 120 percent is accepted.
    if (values[1].toDouble() < 0) {
        refuse(QStringLiteral("Debt is a share in percent and cannot be negative."), Text1);
        return std::nullopt;
    }
    // The combo box has an entry at this point, so the hidden box was filled either from the shown
    // unit or by Cmb_Currency_Click.
    const QVariant currency = Txt_Currency_ID->text().toInt();
    // ID 0 and version 0 mark a new unit. Otherwise both come from the row as it was last read,
    // and that version is what lets the save notice another user's change. Outside adding,
    // m_current must be a valid row.
    return BusinessUnitRow{m_edit.adding() ? qint32(0) : m_units.at(m_current).id,
                           name,
                           currency,
                           values[0],
                           values[1],
                           Txt_Comments->toPlainText(),
                           m_edit.adding() ? 0 : m_units.at(m_current).version};
}

// Leaves editing mode only after a successful write. Each failure returns with the typed values
// still in the boxes, apart from Reload, which merges them with the stored version.
void frm_Business_Units::Cmd_Save_Click()
{
    if (refuseSharedChange(m_ctx))
        return;
    if (m_edit.browsing())
        return;
    const std::optional<BusinessUnitRow> typed = typedUnit();
    if (!typed)
        return;
    BusinessUnitRow unit = *typed;
    const QString name = unit.name;
    const QVariant currency = unit.currencyId;
    // Taken before the write, because unit.id is read again after the loop as the ID of the stored
    // row.
    const bool adding = unit.id == 0;
    // Created before the write and finished after it. The early returns below skip finish, so a
    // refused save leaves no entry in dataEvents.
    RowChanges::Recorder record(m_ctx.db.masterData(), {{RowScope::Kind::BusinessUnit, unit.id}});
    WriteCheck check = WriteCheck::Version;
    // The first pass checks the version. If the user chooses to overwrite, the loop makes another
    // pass with that check changed; a deletion in between is still caught there.
    for (;;) {
        const auto e = BusinessUnitRows::save(m_ctx.db.masterData(), unit, check);
        if (!e)
            break;
        if (Conflict::deleted(e)) {
            Conflict::tellDeleted(m_ctx.messages, What);
            return; // the row stays in editing; Undo shows the units there are
        }
        if (!Conflict::changed(e)) {
            m_ctx.messages.error(*e, QStringLiteral(": "));
            return; // the row stays in editing
        }
        switch (Conflict::ask(m_ctx.messages, What)) {
        case Conflict::Choice::Overwrite:
            check = WriteCheck::Overwrite;
            // Continues the for loop, not the switch, and so tries the save again.
            continue;
        case Conflict::Choice::Reload:
            reloadKeepingEdits(unit);
            return;
        case Conflict::Choice::Cancel:
            return;
        }
    }
    const qint32 id = unit.id;
    m_ctx.g.dataEvents.record(
        record.finish(QStringLiteral("%1 Business Unit '%2'").arg(adding ? QStringLiteral("Add") : QStringLiteral("Save"), name),
                      {{RowScope::Kind::BusinessUnit, id}}));
    // Only the unit chosen for analysis has copies in the global variables. Its currency
    // abbreviation is reloaded just when the currency ID differs from the one held there.
    if (id == m_ctx.g.Current_BU_ID) {
        // The engine reads the unit's currency and shares, and the views show its name.
        Global_Variables &g = m_ctx.g;
        g.Current_BU_Name = name;
        if (g.Current_Currency_ID != currency.toInt()) {
            g.Current_Currency_ID = qint32(currency.toInt());
            Load_Currency_Abbreviation(m_ctx.db.masterData(), g, m_ctx.messages);
        }
        dataChanged(m_ctx, false);
    }
    // closeEvent takes browsing mode as the sign that the save went through.
    m_edit.browse();
    loadUnits();
    fillUnitCombo();
    int row = -1;
    // Searched by ID, because a new name can move the unit in the name order: renaming the first
    // of three units from "Alpha" to "Zeta" can take it from row 0 to row 2.
    for (int i = 0; i < m_units.size(); ++i)
        if (m_units.at(i).id == id)
            row = i;
    showRow(row);
    applyState();
}

void frm_Business_Units::Cmd_Undo_Click()
{
    if (m_edit.browsing())
        return;
    // While adding, m_current is -1, so the row to return to comes from m_edit. It must be read
    // before browse() changes the mode.
    const int row = m_edit.adding() ? m_edit.rowBeforeAdd() : m_current;
    m_edit.browse();
    // Another user may have changed or deleted the unit meanwhile: the stored row shows.
    if (row >= 0 && row < m_units.size())
        showStored(m_units.at(row).id);
    else
        showRow(row);
    applyState();
    // Comes after applyState, since Add is disabled during editing and a disabled button cannot
    // take the focus.
    Cmd_Add->setFocus();
}

// Works only on a stored unit in browsing mode. After the confirmation it follows the same retry
// pattern as the save, except that a unit already deleted by someone else counts as done.
void frm_Business_Units::Cmd_Delete_Click()
{
    if (refuseSharedChange(m_ctx))
        return;
    if (!m_edit.browsing() || m_current < 0)
        return;
    if (!m_ctx.messages.confirmDelete(
            QStringLiteral(" This operation will delete all stored iformation related to the Business Unit ") +
                Cmb_Business_Units->currentText() + QStringLiteral(". Do you still want to delete the Business Unit?"),
            QStringLiteral("Warning")))
        return;
    // Remembered to choose the neighbour to show once the list has been reread.
    const int deletedRow = m_current;
    const qint32 id = m_units.at(m_current).id;
    // The database removes the unit's investments, their outlays and its cash flow rows.
    RowChanges::Recorder record(m_ctx.db.masterData(), {{RowScope::Kind::BusinessUnitWithData, id}});
    WriteCheck check = WriteCheck::Version;
    for (;;) {
        const auto e = BusinessUnitRows::remove(m_ctx.db.masterData(), id, m_units.at(m_current).version, check);
        if (!e)
            break;
        if (Conflict::deleted(e)) {
            Conflict::tellAlreadyDeleted(m_ctx.messages, What);
            break; // gone all the same: the window follows as after a delete
        }
        if (!Conflict::changed(e)) {
            m_ctx.messages.error(*e, QStringLiteral(": "));
            return;
        }
        const Conflict::Choice choice = Conflict::ask(m_ctx.messages, What);
        if (choice == Conflict::Choice::Overwrite) {
            check = WriteCheck::Overwrite;
            continue;
        }
        // Reload shows the unit as stored now and ends without deleting, so the user can look at
        // it before pressing Delete again. Cancel leaves the window as it is.
        if (choice == Conflict::Choice::Reload)
            showStored(id);
        return;
    }
    // The name still comes from the old list, so this has to happen before loadUnits.
    m_ctx.g.dataEvents.record(
        record.finish(QStringLiteral("Delete Business Unit '%1'").arg(m_units.at(deletedRow).name)));
    Global_Variables &g = m_ctx.g;
    if (id == g.Current_BU_ID) {
        // Current_BU_ID keeps the deleted ID: the selection dialog then preselects nothing.
        g.Recalc_Needed = true;
        g.Menu_State = MenuState::NoUnit;
        // Without a shell the menu table is filled directly, so the new menu state takes effect
        // either way.
        if (m_ctx.shell)
            m_ctx.shell->Update_Menus();
        else
            Fill_Menu_Table(g);
        dataChanged(m_ctx, false);
    }
    // With three units and row 2 deleted, two remain and qMin(2, 1) gives row 1. After deleting
    // the only unit, qMin(0, -1) gives -1 and the boxes are emptied.
    loadUnits();
    fillUnitCombo();
    // The next unit shows, or the last one when the deleted unit was the last.
    showRow(qMin(deletedRow, int(m_units.size()) - 1));
    applyState();
    Cmb_Business_Units->setFocus();
}

void frm_Business_Units::showStored(qint32 id)
{
    loadUnits();
    fillUnitCombo();
    int row = -1;
    for (int i = 0; i < m_units.size(); ++i)
        if (m_units.at(i).id == id)
            row = i;
    // When the unit is gone, the old position is kept as far as the list allows: m_current 4 with
    // four units left becomes 3. After an undone Add m_current is -1 and becomes 0. This works
    // because showRow has not yet changed m_current.
    if (row < 0 && !m_units.isEmpty())
        row = qBound(0, m_current, int(m_units.size()) - 1);
    showRow(row);
    applyState();
}

// Merges field by field. If the unit was opened with shares 100 and debt 40, the user typed shares
// 200 and another user stored debt 50, the boxes end up with 200 and 50. Needs a stored row in
// m_current.
void frm_Business_Units::reloadKeepingEdits(const BusinessUnitRow &typed)
{
    // A copy, because showStored replaces the contents of m_units.
    const BusinessUnitRow opened = m_units.at(m_current);
    // What was typed into each box, given back over the other user's version where the
    // typed value differs from the one opened.
    const QString texts[] = {Txt_Name->text(), Txt_Shares->text(), Text1->text(), Txt_Comments->toPlainText()};
    const bool typedField[] = {typed.name != opened.name, !Conflict::sameValue(typed.shares, opened.shares),
                               !Conflict::sameValue(typed.debt, opened.debt), typed.comments != opened.comments};
    const bool typedCurrency = !Conflict::sameValue(typed.currencyId, opened.currencyId);
    showStored(opened.id);
    // If the unit has vanished, another one or none is shown, and the typed values must not land
    // in it.
    if (m_current < 0 || m_units.at(m_current).id != opened.id)
        return;
    // Set explicitly, so that editing goes on even if no field differs from the opened one. The
    // next save takes its version from the row just reread, so it no longer conflicts with the
    // change shown here.
    m_edit.enterEditing();
    if (typedField[0])
        Txt_Name->setText(texts[0]);
    if (typedCurrency) {
        // Both places are needed: the hidden box supplies the ID for saving, the combo box shows
        // it.
        Txt_Currency_ID->setText(numberText(typed.currencyId));
        showCurrency(typed.currencyId);
    }
    if (typedField[1])
        Txt_Shares->setText(texts[1]);
    if (typedField[2])
        Text1->setText(texts[2]);
    if (typedField[3])
        Txt_Comments->setPlainText(texts[3]);
    applyState();
}

void frm_Business_Units::Cmd_OK_Click()
{
    // Goes through closeEvent, like the title bar button.
    close();
}

// In a line edit the refused text is selected as well, so that typing replaces it; other controls
// only get the focus.
void frm_Business_Units::refuse(const QString &text, QWidget *box)
{
    m_ctx.messages.inform(text, QStringLiteral("Invalid data"));
    box->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->selectAll();
}

// The save callback answers with the mode afterwards: true once the unit is stored, false when a
// check, an error or a conflict kept it in editing. The other callback discards the edits through
// Undo.
void frm_Business_Units::closeEvent(QCloseEvent *event)
{
    guardClose(
        event, hasUnsavedChanges(), m_ctx.messages, QStringLiteral("the business unit"),
        [this] {
            Cmd_Save_Click();
            return m_edit.browsing();
        },
        [this] { Cmd_Undo_Click(); });
}

void frm_Business_Units::keyPressEvent(QKeyEvent *event)
{
    // Keys that closeOnEscape does not handle get the default treatment.
    if (!closeOnEscape(*this, *event))
        QWidget::keyPressEvent(event);
}

} // namespace tarvik
