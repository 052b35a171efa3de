/*
 * Lets the user browse the selected unit's investments in a summary grid and add, change or delete
 * one at a time together with its outlays. A click on a summary row sets m_currentId, from which
 * the boxes and the outlay panel are filled. A later change in a box goes through
 * Investment_Data_Edit into m_edit, and applyState turns that state and the panel flags into
 * enabled or disabled controls. m_tracking separates the user's typing from text the code sets, so
 * it is off while boxes are filled. Saving checks the input, then writes against the version kept
 * in m_opened; if another user wrote the row meanwhile, the user chooses what happens.
 */
#include "frm_Investment_Data.h"

#include "core/ShownText.h"

#include "store/Connections.h"
#include "store/RowChanges.h"
#include "Investment_Outlay_Panel.h"
#include "core/NumberPattern.h"
#include "store/Database.h"
#include "widgets/Conflict.h"
#include "widgets/Controls.h"
#include "widgets/EditState.h"
#include "widgets/FlexGrid.h"
#include "widgets/GridExport.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tarvik {

namespace {

// fillMSFlex recognises the unfiltered choice by comparing the combo's text with this one.
const QString AllCategories = QStringLiteral("All Categories");
// Flexdata_Click reads the investment's ID back from this column, so it must stay in step with the
// format string and the widths in fillMSFlex.
constexpr int SummaryIdCol = 7;
// Counts the heading row: 3 investments still give 12 rows, 20 give 21.
constexpr int SummaryMinimumRows = 12;

// IWACC cut (not rounded) to three decimals, as the summary shows it: 12.3456 gives
// "12.345%". A value that is a whole number of thousandths up to the last bits of its binary
// form counts as that number, so 8.2 stays 8.2 and does not fall to 8.199.
QString waccText(const QVariant &iwacc)
{
    // A null WACC is shown as 0%, not as an empty cell.
    const double scaled = iwacc.isNull() ? 0.0 : iwacc.toDouble() * 1000.0;
    const double nearest = std::round(scaled);
    // The tolerance grows with the value but never falls below 1e-9. For 12.3456 the scaled value
    // 12345.6 lies 0.4 from 12346, far outside it, so floor gives 12345.
    const double cut =
        std::fabs(scaled - nearest) <= 1e-9 * qMax(1.0, std::fabs(scaled)) ? nearest : std::floor(scaled);
    QString text = generalNumber(cut / 1000.0);
    // With a decimal comma in the locale, 12.345 is shown as "12,345%".
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text + QLatin1Char('%');
}

// Gives the text a box shows for a stored value, empty for null. Update_Investment_Data fills the
// boxes with it and reloadKeepingEdits compares the boxes against it, so both must go on using the
// same conversion; otherwise an untouched box would count as edited.
QString fieldText(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return Variant::fromSql(v).toString();
}

// A year or month as the data panel reads it: the leading number of the text, 0 for none.
double leading(const QLineEdit *box)
{
    return plainNumber(box->text());
}

bool isWholeInteger(const QString &text)
{
    // isWholeNumber is also applied to the WACC, whose message offers 9.5 as valid, so it is the
    // comparison with floor that turns away a year such as 2015.5.
    return isWholeNumber(text) && plainNumber(text) == std::floor(plainNumber(text));
}

} // namespace

// The controls must exist before Form_Load, which writes into them.
frm_Investment_Data::frm_Investment_Data(Context &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("frm_Investment_Data"));
    setWindowTitle(QStringLiteral("Investment Data"));
    buildControls();
    Form_Load();
}

// Long but flat: it only creates and places the form's controls, top to bottom.
void frm_Investment_Data::buildControls()
{
    lbl_BU = named(new QLabel(this), "lbl_BU");
    QFont big = lbl_BU->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    lbl_BU->setFont(big);
    lbl_Currency = named(new QLabel(this), "lbl_Currency");
    QFont bold = lbl_Currency->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    lbl_Currency->setFont(bold);

    lbl_Category = named(new QLabel(QStringLiteral("Investment Category:"), this), "lbl_Category");
    Cmb_Category = named(new QComboBox(this), "Cmb_Category");
    Cmb_Category->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lbl_Category->setBuddy(Cmb_Category);

    Frame1 = named(new QGroupBox(QStringLiteral("Investment Summary"), this), "Frame1");
    Flexdata = named(new FlexGrid(Frame1), "Flexdata");
    GridExport::install(Flexdata, m_ctx.messages, QStringLiteral("Investments"));
    auto *summary = new QVBoxLayout(Frame1);
    summary->addWidget(Flexdata);

    Frame3 = named(new QGroupBox(QStringLiteral("Investment Data"), this), "Frame3");
    Txt_Name = named(new QLineEdit(Frame3), "Txt_Name");
    Cmb_Category2 = named(new QComboBox(Frame3), "Cmb_Category2");
    // Typed text is allowed, as in a drop-down combo; only a name of the list gives an ID.
    Cmb_Category2->setEditable(true);
    // Enter must not add the typed text to the list: Cmb_Category2_Click uses the list index as an
    // index into m_categories.
    Cmb_Category2->setInsertPolicy(QComboBox::NoInsert);
    Txt_WACC = named(new QLineEdit(Frame3), "Txt_WACC");
    Txt_In_Use_Year = named(new QLineEdit(Frame3), "Txt_In_Use_Year");
    Txt_In_Use_Month = named(new QLineEdit(Frame3), "Txt_In_Use_Month");
    Txt_Off_Use_Year = named(new QLineEdit(Frame3), "Txt_Off_Use_Year");
    Txt_Off_Use_Month = named(new QLineEdit(Frame3), "Txt_Off_Use_Month");
    Txt_Category_ID = named(new QLineEdit(Frame3), "Txt_Category_ID");
    // Never shown, yet it is the ID in this box, not the combo's text, that is checked and saved
    // as the investment's category.
    Txt_Category_ID->setVisible(false);
    const int shortWidth = Txt_Name->fontMetrics().horizontalAdvance(QStringLiteral("0000000000"));
    for (QLineEdit *box : {Txt_WACC, Txt_In_Use_Year, Txt_In_Use_Month, Txt_Off_Use_Year, Txt_Off_Use_Month})
        box->setMaximumWidth(shortWidth);
    Txt_Name->setMinimumWidth(shortWidth * 3 / 2);
    auto *form = new QFormLayout(Frame3);
    form->setLabelAlignment(Qt::AlignLeft);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->addRow(QStringLiteral("Name:"), Txt_Name);
    form->addRow(QStringLiteral("Category:"), Cmb_Category2);
    form->addRow(QStringLiteral("Weighted Average Cost of Capital (%):"), Txt_WACC);
    form->addRow(QStringLiteral("Year when investment came in use (yyyy):"), Txt_In_Use_Year);
    form->addRow(QStringLiteral("Month when investment came in use (mm):"), Txt_In_Use_Month);
    form->addRow(QStringLiteral("End year of economic life (yyyy):"), Txt_Off_Use_Year);
    form->addRow(QStringLiteral("End month of economic life (mm):"), Txt_Off_Use_Month);

    // Has to be created before the signal connection and the event filters further down, which
    // both need it.
    Frame4 = new Investment_Outlay_Panel(m_ctx, this);

    Frame2 = named(new QGroupBox(this), "Frame2");
    Cmd_Add = named(new QPushButton(QStringLiteral("Add &New"), Frame2), "Cmd_Add");
    Cmd_Undo = named(new QPushButton(QStringLiteral("&Undo"), Frame2), "Cmd_Undo");
    Cmd_Save = named(new QPushButton(QStringLiteral("&Save"), Frame2), "Cmd_Save");
    Cmd_Delete = named(new QPushButton(QStringLiteral("De&lete"), Frame2), "Cmd_Delete");
    auto *buttons = new QVBoxLayout(Frame2);
    for (QPushButton *b : {Cmd_Add, Cmd_Undo, Cmd_Save, Cmd_Delete})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *filter = new QHBoxLayout;
    filter->addWidget(lbl_Category);
    filter->addWidget(Cmb_Category);
    filter->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Frame3, 1);
    bottom->addWidget(Frame4, 0);
    bottom->addWidget(Frame2, 0);
    // On a small screen the window scrolls rather than clipping its controls.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    // The layouts move the controls that were created as children of the window into the scrolled
    // content.
    layout->addWidget(lbl_BU);
    layout->addWidget(lbl_Currency);
    layout->addSpacing(4);
    layout->addLayout(filter);
    layout->addWidget(Frame1, 1);
    layout->addLayout(bottom);

    // activated comes only from a choice by the user, while editTextChanged and textChanged also
    // fire when code sets the text. That is why the change slots depend on m_tracking.
    connect(Cmb_Category, &QComboBox::activated, this, &frm_Investment_Data::Cmb_Category_Click);
    connect(Flexdata, &QTableWidget::cellClicked, this, &frm_Investment_Data::Flexdata_Click);
    connect(Cmb_Category2, &QComboBox::activated, this, &frm_Investment_Data::Cmb_Category2_Click);
    connect(Cmb_Category2, &QComboBox::editTextChanged, this, &frm_Investment_Data::Cmb_Category2_Change);
    connect(Txt_Name, &QLineEdit::textChanged, this, &frm_Investment_Data::Txt_Name_Change);
    connect(Txt_WACC, &QLineEdit::textChanged, this, &frm_Investment_Data::Txt_WACC_Change);
    connect(Txt_In_Use_Year, &QLineEdit::textChanged, this, &frm_Investment_Data::Txt_In_Use_Year_Change);
    connect(Txt_In_Use_Month, &QLineEdit::textChanged, this, &frm_Investment_Data::Txt_In_Use_Month_Change);
    connect(Txt_Off_Use_Year, &QLineEdit::textChanged, this, &frm_Investment_Data::Txt_Off_Use_Year_Change);
    connect(Txt_Off_Use_Month, &QLineEdit::textChanged, this, &frm_Investment_Data::Txt_Off_Use_Month_Change);
    connect(Cmd_Add, &QPushButton::clicked, this, &frm_Investment_Data::Cmd_Add_Click);
    connect(Cmd_Save, &QPushButton::clicked, this, &frm_Investment_Data::Cmd_Save_Click);
    connect(Cmd_Undo, &QPushButton::clicked, this, &frm_Investment_Data::Cmd_Undo_Click);
    connect(Cmd_Delete, &QPushButton::clicked, this, &frm_Investment_Data::Cmd_Delete_Click);
    connect(Frame4, &Investment_Outlay_Panel::outlaysEdited, this, &frm_Investment_Data::Frame4_Outlays_Edited);

    // Comes last, since a control created after this loop would not get the filter. The search is
    // recursive, so the controls inside the outlay panel are covered as well.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

// The main window's menu titles share letters with the buttons ("&Data" and "&Delete",
// "&Analysis" and "&Add New"); left to the shortcut map, such a key only moves the focus and
// then alternates with the menu. While a control of this window has the focus its buttons'
// keys are its own: the focused control claims the key, and the press clicks the button.
bool frm_Investment_Data::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        // Both event types are delivered as QKeyEvent, which makes the cast valid.
        if (QPushButton *button = accessKeyButton(*static_cast<QKeyEvent *>(event))) {
            event->accept();
            // One key press can arrive twice, first as ShortcutOverride and then as KeyPress. Only
            // the second clicks, so the button is not clicked twice.
            if (event->type() == QEvent::KeyPress)
                button->animateClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Finds the button whose underlined letter was pressed with Alt, or null so that the key goes its
// usual way.
QPushButton *frm_Investment_Data::accessKeyButton(const QKeyEvent &key) const
{
    // Alt must be the only modifier; Alt+Shift with the same letter is not taken.
    if (key.modifiers() != Qt::AltModifier)
        return nullptr;
    const QKeySequence pressed(key.keyCombination());
    // A disabled or hidden button does not claim its key. While browsing, for example, Alt+S is
    // not taken for "&Save".
    for (QPushButton *b : {Cmd_Add, Cmd_Undo, Cmd_Save, Cmd_Delete})
        if (b->isEnabled() && b->isVisible() && QKeySequence::mnemonic(b->text()) == pressed)
            return b;
    return nullptr;
}

// Derives the enabled state of the frames and buttons from m_edit, m_panelOn, m_outlaysOn,
// m_deleteOn and m_currentId. It must be called after any of these changes, because nothing else
// brings the controls into line.
void frm_Investment_Data::applyState()
{
    const bool browsing = m_edit.browsing();
    // The filter and the summary are locked during an edit, so m_currentId cannot move to another
    // investment while changes are unsaved.
    Cmb_Category->setEnabled(browsing);
    Frame1->setEnabled(browsing);
    Frame2->setEnabled(true);
    Frame3->setEnabled(m_panelOn);
    Frame4->setEnabled(m_outlaysOn);
    Cmd_Add->setEnabled(browsing);
    Cmd_Undo->setEnabled(!browsing);
    Cmd_Save->setEnabled(!browsing);
    // Delete stays available while a stored investment is being edited, but not while a new one is
    // being added, which has no row yet.
    Cmd_Delete->setEnabled(m_deleteOn && !m_edit.adding() && m_currentId > 0);
}

// An outlay entry still open in the panel counts too, since it can exist while m_edit is still
// browsing.
bool frm_Investment_Data::hasUnsavedChanges() const
{
    return !m_edit.browsing() || Frame4->hasPendingEntry();
}

void frm_Investment_Data::closeEvent(QCloseEvent *event)
{
    // The first callback saves and returns whether that worked, the second discards the changes.
    guardClose(
        event, hasUnsavedChanges(), m_ctx.messages, QStringLiteral("the investment and its outlays"),
        [this] {
            // An outlay still in the panel's boxes goes into the grid first, with the panel's checks.
            if (Frame4->hasPendingEntry()) {
                // If the entry is still pending after this call, the panel did not take it, and
                // the save is reported as failed without touching the investment.
                Frame4->Cmd_Save_IO_Click();
                if (Frame4->hasPendingEntry())
                    return false;
            }
            Cmd_Save_Click();
            // Cmd_Save_Click returns nothing, but it goes back to browsing only after a successful
            // write, so this state tells whether the save worked.
            return m_edit.browsing();
        },
        [this] {
            // With only a panel entry open there is no investment edit to undo, and resetting the
            // panel is enough.
            if (!m_edit.browsing())
                Cmd_Undo_Click();
            else
                Frame4->normalize();
        });
}

// Shows the error if there is one; an empty optional means success and shows nothing, so results
// of store calls can be passed in directly.
void frm_Investment_Data::report(const std::optional<Error> &e)
{
    if (e)
        m_ctx.messages.error(*e, QStringLiteral(" :"));
}

void frm_Investment_Data::Form_Load()
{
    // The unit is fixed here: a later change of the program's current unit does not alter which
    // rows this window reads and writes.
    m_unitId = m_ctx.g.Current_BU_ID;
    lbl_BU->setText(shownName(m_ctx.g.Current_BU_Name));
    lbl_Currency->setText(QStringLiteral("Currency: ") + m_ctx.g.Currency_Abbreviation.toString());
    m_tracking = false;
    m_bound = false;
    // Must run before fillMSFlex, which takes its filter from the combo filled here.
    Get_Categories();
    fillMSFlex();
    Buttons_Normalize();
    // Buttons_Normalize has just switched this flag on; with no investment chosen yet it must go
    // off again, hence the second applyState below.
    m_deleteOn = false;
    m_panelOn = false;
    m_outlaysOn = false;
    applyState();
}

void frm_Investment_Data::Get_Categories()
{
    // A fresh connection on the local file: the data file may have been re-pointed since the
    // last one was opened. The old one stays when the new one cannot be opened.
    QSqlDatabase fresh;
    if (auto e = Database::open(m_ctx.g.DB_Path, fresh)) {
        report(e);
    } else {
        // The old connection is closed only once the new one is open, so a failure above leaves a
        // usable one in place.
        Database::close(m_ctx.db.Main_Database);
        m_ctx.db.Main_Database = fresh;
    }

    report(InvestmentRows::categories(m_ctx.db.masterData(), m_categories));

    // Clearing and filling the editable combo changes its text and so calls Cmb_Category2_Change.
    // Tracking is off meanwhile, so that this does not start an edit, and is then put back as the
    // caller had it.
    const bool tracking = m_tracking;
    m_tracking = false;
    Cmb_Category->clear();
    Cmb_Category2->clear();
    for (const CategoryRow &c : m_categories) {
        Cmb_Category->addItem(c.name);
        Cmb_Category2->addItem(c.name);
    }
    // Added last and to the filter only. The entries of Cmb_Category2 therefore match m_categories
    // index for index.
    Cmb_Category->addItem(AllCategories);
    Cmb_Category->setCurrentIndex(Cmb_Category->count() - 1);
    // Adding the first item to an empty combo selects it, so the selection has to be taken away
    // again.
    Cmb_Category2->setCurrentIndex(-1);
    Cmb_Category2->setEditText(QString());
    m_tracking = tracking;
}

// Gives 0 when no category has exactly this name; callers and checkInvestmentInput treat 0 as no
// category.
int frm_Investment_Data::categoryIdOf(const QString &name) const
{
    for (const CategoryRow &c : m_categories)
        if (c.name == name)
            return c.id;
    return 0;
}

void frm_Investment_Data::fillMSFlex()
{
    const QString filter = Cmb_Category->currentText();
    const bool all = filter == AllCategories;
    QList<InvestmentSummaryRow> rows;
    // The failure is kept until the grid has been rebuilt, so the message appears over a finished
    // summary and not a half-filled one.
    const auto failure = InvestmentRows::summary(m_ctx.db.masterData(), m_unitId,
                                                 all ? std::nullopt : std::optional<int>(categoryIdOf(filter)), rows);
    FlexGrid *g = Flexdata;
    g->clearAll();
    g->setRows(qMax(SummaryMinimumRows, int(rows.size()) + 1));
    // Eight columns: the empty first one is the fixed column 0, and ID is number 7, the value of
    // SummaryIdCol.
    g->setFormatString(QStringLiteral("|<Business Unit|<Category|>Amount|>WACC|>In Use|>Off Use|>ID"));
    g->setFixedRows(1);
    g->setFixedCols(1);
    g->setColWidthTwips(0, 300);
    // The ID is a short number: as narrow as the dates, not the view's wide default.
    const int widths[] = {2000, 2400, 1400, 800, 800, 800, 800};
    for (int c = 1; c <= SummaryIdCol; ++c)
        g->setColWidthTwips(c, widths[c - 1]);
    // A null leaves the cell empty, unlike the WACC column, where it becomes 0%.
    auto number = [](const QVariant &v, const QString &pattern) {
        return v.isNull() ? QString() : formatNumber(v.toDouble(), pattern);
    };
    for (int k = 0; k < rows.size(); ++k) {
        const InvestmentSummaryRow &r = rows[k];
        // Row 0 holds the headings, so the first investment goes into row 1.
        const int row = k + 1;
        g->setTextMatrix(row, 1, shownName(r.name.toString()));
        g->setTextMatrix(row, 2, shownName(r.category.toString()));
        g->setTextMatrix(row, 3, number(r.amount, QStringLiteral("#,#0")));
        g->setTextMatrix(row, 4, waccText(r.wacc));
        g->setTextMatrix(row, 5, number(r.inUse, QStringLiteral("#")));
        g->setTextMatrix(row, 6, number(r.offUse, QStringLiteral("#")));
        // The pattern has no group separators, because Flexdata_Click turns this text back into a
        // number with toInt, which would refuse "1,234".
        g->setTextMatrix(row, SummaryIdCol, number(r.id, QStringLiteral("#")));
    }
    // Only after the rows are filled can the widths follow the contents.
    for (int c = 1; c <= SummaryIdCol; ++c)
        g->fitColWidthToContents(c);
    // The grid fills its frame: the name column takes what the others leave.
    g->horizontalHeader()->setStretchLastSection(false);
    g->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    report(failure);
}

void frm_Investment_Data::Set_Data_Controls()
{
    // The data panel reads and writes the unit's Investment rows one ID at a time through the
    // application's connection; binding is made once, on first use.
    if (m_bound)
        return;
    m_bound = true;
}

// Loads the investment m_currentId into the boxes and keeps the row as read in m_opened. With ID
// 0, a missing row or a failed load, the boxes and m_opened are emptied instead. Tracking is on
// afterwards whatever it was before, so the next change by the user starts an edit.
void frm_Investment_Data::Update_Investment_Data()
{
    m_tracking = false;
    bool found = false;
    std::optional<Error> failure;
    if (m_currentId > 0) {
        InvestmentRow r;
        failure = InvestmentRows::load(m_ctx.db.masterData(), m_currentId, m_unitId, r, found);
        // This copy supplies the version that a save or delete is checked against, and the old
        // values that reloadKeepingEdits compares with.
        m_opened = found ? r : InvestmentRow{};
        if (found) {
            Txt_Name->setText(fieldText(r.name));
            Txt_Category_ID->setText(fieldText(r.categoryId));
            Txt_WACC->setText(fieldText(r.wacc));
            Txt_In_Use_Year->setText(fieldText(r.inUseYear));
            Txt_In_Use_Month->setText(fieldText(r.inUseMonth));
            Txt_Off_Use_Year->setText(fieldText(r.ofUseYear));
            Txt_Off_Use_Month->setText(fieldText(r.ofUseMonth));
        }
    }
    if (!found) {
        m_opened = InvestmentRow{};
        // Clear_Textboxes does not touch the WACC and category ID boxes itself, so they are
        // cleared separately here and in Cmd_Add_Click.
        Clear_Textboxes();
        Txt_WACC->clear();
        Txt_Category_ID->clear();
    }
    // Needs the category ID box filled first, since it selects the combo's entry from it.
    Update_category();
    m_tracking = true;
    // Reported last, when the boxes and the tracking flag are already consistent behind the
    // message.
    report(failure);
}

// Shows in the combo the category whose ID is in the hidden box, the reverse of
// Cmb_Category2_Change. An empty box reads as 0; an ID that is not in the list leaves the combo
// blank.
void frm_Investment_Data::Update_category()
{
    const bool tracking = m_tracking;
    m_tracking = false;
    const int id = int(plainNumber(Txt_Category_ID->text()));
    int index = -1;
    for (int i = 0; i < m_categories.size(); ++i)
        if (m_categories[i].id == id)
            index = i;
    Cmb_Category2->setCurrentIndex(index);
    if (index < 0)
        Cmb_Category2->setEditText(QString());
    m_tracking = tracking;
}

// Restores tracking to its earlier value and does not simply switch it on, because its callers
// have it off and still set further boxes afterwards.
void frm_Investment_Data::Clear_Textboxes()
{
    const bool tracking = m_tracking;
    m_tracking = false;
    Txt_Name->clear();
    Cmb_Category2->setCurrentIndex(-1);
    Cmb_Category2->setEditText(QString());
    Txt_In_Use_Year->clear();
    Txt_In_Use_Month->clear();
    Txt_Off_Use_Year->clear();
    Txt_Off_Use_Month->clear();
    m_tracking = tracking;
}

// Puts the outlay panel into its resting state and allows Delete. A caller that wants Delete off
// must clear m_deleteOn afterwards and call applyState again.
void frm_Investment_Data::Buttons_Normalize()
{
    m_deleteOn = true;
    Frame4->normalize();
    applyState();
}

void frm_Investment_Data::Investment_Data_Edit()
{
    // Text set by the code itself ends here, so loading an investment does not count as editing
    // it.
    if (!m_tracking)
        return;
    // Adding is left as it is: if it turned into editing, saveInvestment would no longer treat the
    // investment as new.
    if (m_edit.browsing())
        m_edit.enterEditing();
    applyState();
}

// Fills the panel with the outlays of m_currentId and reads them back as the baseline for
// reloadKeepingEdits. If they cannot be read back, the baseline is empty.
void frm_Investment_Data::loadOutlays()
{
    report(Frame4->Fill_Outlay_Flex(m_currentId));
    if (Frame4->outlays(m_openedOutlays))
        m_openedOutlays.clear();
}

void frm_Investment_Data::Cmb_Category_Click(int index)
{
    Q_UNUSED(index);
    fillMSFlex();
    Buttons_Normalize();
    // The loaded investment may not be among the rows now listed, so Delete waits until a row is
    // clicked again.
    m_deleteOn = false;
    Frame4->disableDelete();
    applyState();
}

void frm_Investment_Data::Flexdata_Click(int row, int col)
{
    if (!m_edit.browsing() || row < Flexdata->fixedRows() || col < Flexdata->fixedCols())
        return;
    // The padding rows below the last investment are empty, so a click there changes nothing. The
    // same holds for an empty cell in a filled row.
    if (Flexdata->textMatrix(row, col).isEmpty())
        return;
    bool ok = false;
    const int id = Flexdata->textMatrix(row, SummaryIdCol).toInt(&ok);
    if (!ok || id <= 0)
        return;
    // The ID must be set before the two loads below, which both read it. Buttons_Normalize comes
    // last because its applyState puts the flags set here into effect.
    m_currentId = id;
    m_panelOn = true;
    m_outlaysOn = true;
    Set_Data_Controls();
    Update_Investment_Data();
    loadOutlays();
    Buttons_Normalize();
}

void frm_Investment_Data::Cmb_Category2_Click(int index)
{
    // The index picks the exact entry, while Cmb_Category2_Change can only look the category up by
    // its name.
    if (index >= 0 && index < m_categories.size())
        Txt_Category_ID->setText(QString::number(m_categories[index].id));
    Investment_Data_Edit();
}

void frm_Investment_Data::Cmb_Category2_Change(const QString &text)
{
    // The ID always names the category the box shows, or none when the text is not one of
    // the list's names.
    const int id = categoryIdOf(text);
    // Runs even with tracking off, so code that blanks the combo's text empties the ID as well.
    Txt_Category_ID->setText(id > 0 ? QString::number(id) : QString());
    Investment_Data_Edit();
}

// This slot and the five below also fire when code fills the boxes; Investment_Data_Edit sorts
// those calls out through m_tracking.
void frm_Investment_Data::Txt_Name_Change()
{
    Investment_Data_Edit();
}
void frm_Investment_Data::Txt_WACC_Change()
{
    Investment_Data_Edit();
}
void frm_Investment_Data::Txt_In_Use_Year_Change()
{
    Investment_Data_Edit();
}
void frm_Investment_Data::Txt_In_Use_Month_Change()
{
    Investment_Data_Edit();
}
void frm_Investment_Data::Txt_Off_Use_Year_Change()
{
    Investment_Data_Edit();
}
void frm_Investment_Data::Txt_Off_Use_Month_Change()
{
    Investment_Data_Edit();
}

void frm_Investment_Data::Frame4_Outlays_Edited()
{
    // A change of the outlays counts as an edit of the investment even if tracking was off at that
    // moment.
    m_tracking = true;
    Investment_Data_Edit();
}

// Opens an empty form for a new investment. Nothing is stored until Save; m_currentId is 0 until
// then, which also makes Undo skip its work on stored outlays.
void frm_Investment_Data::Cmd_Add_Click()
{
    if (refuseSharedChange(m_ctx))
        return;
    Set_Data_Controls();
    m_tracking = false;
    Clear_Textboxes();
    Txt_WACC->clear();
    Txt_Category_ID->clear();
    // From here until Save or Undo the form is adding, which makes saveInvestment pass ID 0 and
    // version 0.
    m_edit.startAdd(-1);
    m_currentId = 0;
    loadOutlays();
    m_panelOn = true;
    m_outlaysOn = true;
    m_deleteOn = false;
    applyState();
    // Switched on only after the boxes have been emptied, so that the emptying is not taken for
    // typing.
    m_tracking = true;
    Txt_Name->setFocus();
}

// Checks the texts in a fixed order and returns the first refusal, with the box to go to, or
// nothing when all pass. Blank fields come first, then the category, the ranges, the economic life
// and at last the number format, so a later test can count on the earlier ones.
std::optional<InvestmentRefusal> checkInvestmentInput(const InvestmentInput &in)
{
    using Box = InvestmentRefusal::Box;
    const QString invalid = QStringLiteral("Invalid Data");
    auto refuse = [&](const QString &text, Box box) {
        return std::optional<InvestmentRefusal>({InvestmentRefusal::Kind::Inform, text, invalid, box});
    };
    // Text made only of spaces counts as blank. No single box is named, so the focus stays where
    // it is.
    for (const QString &text : {in.name, in.category, in.wacc, in.inUseYear, in.inUseMonth, in.offUseYear,
                                in.offUseMonth})
        if (text.trimmed().isEmpty())
            return refuse(QStringLiteral("You must enter values in all fields!"), Box::None);
    // A typed category that matches no name in the list has left this ID empty, which reads as 0
    // and is refused here.
    if (plainNumber(in.categoryId) <= 0)
        return refuse(QStringLiteral("Select an investment category!"), Box::Category);
    const double inYear = plainNumber(in.inUseYear);
    const double inMonth = plainNumber(in.inUseMonth);
    const double ofYear = plainNumber(in.offUseYear);
    const double ofMonth = plainNumber(in.offUseMonth);
    const QString validYears = QStringLiteral("Valid Years are between 1850 and 2100");
    const QString validMonths = QStringLiteral("Valid Month data is between 1 and 12");
    // Both limits are allowed: 1850 and 2100 pass, 1849 and 2101 do not.
    if (inYear < 1850 || inYear > 2100)
        return refuse(validYears, Box::InUseYear);
    if (inMonth < 1 || inMonth > 12)
        return refuse(validMonths, Box::InUseMonth);
    if (ofYear < 1850 || ofYear > 2100)
        return refuse(validYears, Box::OffUseYear);
    if (ofMonth < 1 || ofMonth > 12)
        return refuse(validMonths, Box::OffUseMonth);
    // Equal years are refused whatever the months, since even January to December of one year are
    // only 11 months apart.
    if (!(inYear < ofYear))
        return refuse(QStringLiteral("Economic life mest be at least 13 months!"), Box::OffUseYear);
    if (ofYear - inYear == 1 && ofMonth - inMonth <= 1)
        return refuse(QStringLiteral("Economic life must be at least 13 months!"), Box::OffUseYear);
    // Years and months must be whole numbers too: the economic-life checks above compare the
    // values that are stored.
    QString wacc = in.wacc;
    // Called for its effect on the text, which is tested below; it works on a copy because the
    // input is const.
    Parse_Number(wacc);
    // Catches what the range checks let through: "2015.5" lies between 1850 and 2100 but is no
    // whole year. The order of the entries decides which box is reported when several are wrong.
    const struct
    {
        bool whole;
        Box box;
        const char *expects;
    } fields[] = {
        {isWholeNumber(wacc), Box::WACC, "WACC takes the required return in percent, such as 9.5."},
        {isWholeInteger(in.inUseYear), Box::InUseYear, "The in-use year takes a whole year, such as 2015."},
        {isWholeInteger(in.inUseMonth), Box::InUseMonth, "The in-use month takes a whole month, 1 to 12."},
        {isWholeInteger(in.offUseYear), Box::OffUseYear, "The end year takes a whole year, such as 2030."},
        {isWholeInteger(in.offUseMonth), Box::OffUseMonth, "The end month takes a whole month, 1 to 12."},
    };
    for (const auto &f : fields)
        if (!f.whole)
            return InvestmentRefusal{InvestmentRefusal::Kind::TypeMismatch, QString::fromLatin1(f.expects), {}, f.box};
    return std::nullopt;
}

// Shows the first refusal and moves to its box; returns true only when the fields pass and the
// panel has outlays.
bool frm_Investment_Data::Check_Inserted_Data()
{
    Messages &m = m_ctx.messages;
    const InvestmentInput input{Txt_Name->text(),         Cmb_Category2->currentText(), Txt_Category_ID->text(),
                                Txt_WACC->text(),         Txt_In_Use_Year->text(),      Txt_In_Use_Month->text(),
                                Txt_Off_Use_Year->text(), Txt_Off_Use_Month->text()};
    if (const auto refusal = checkInvestmentInput(input)) {
        using Box = InvestmentRefusal::Box;
        // Stays null when the refusal names no box, and the focus and selection steps below are
        // then skipped.
        QWidget *box = nullptr;
        switch (refusal->box) {
        case Box::None:
            break;
        case Box::Category:
            box = Cmb_Category2;
            break;
        case Box::WACC:
            box = Txt_WACC;
            break;
        case Box::InUseYear:
            box = Txt_In_Use_Year;
            break;
        case Box::InUseMonth:
            box = Txt_In_Use_Month;
            break;
        case Box::OffUseYear:
            box = Txt_Off_Use_Year;
            break;
        case Box::OffUseMonth:
            box = Txt_Off_Use_Month;
            break;
        }
        if (refusal->kind == InvestmentRefusal::Kind::Inform) {
            m.inform(refusal->text, refusal->title);
        } else {
            // A number in the wrong form is shown as a type mismatch error, followed by what the
            // field expects.
            const Error e = Error::typeMismatch();
            m.error(e.number, QStringLiteral(" :"), e.description + QStringLiteral("\n\n") + refusal->text);
        }
        if (box)
            box->setFocus();
        // The cast gives null for the category combo and for no box, so only a line edit gets its
        // text selected, ready to be typed over.
        if (auto *edit = qobject_cast<QLineEdit *>(box); edit && refusal->kind == InvestmentRefusal::Kind::TypeMismatch)
            edit->selectAll();
        return false;
    }
    if (!Frame4->hasOutlays()) {
        m.inform(QStringLiteral("You must enter investment outlays!"), QStringLiteral("Data Missing"));
        // Disabling the boxes of a row entry under way would leave a "Save" of boxes that
        // cannot be filled, and no way to an outlay but "&Undo"; that entry stays open.
        Frame4->outlaysMissing();
        return false;
    }
    return true;
}

// Writes the investment and its outlays in one store call and returns the error, if any. The id is
// set only on success. Check_Inserted_Data must have passed first, because the texts are converted
// here without further tests.
std::optional<Error> frm_Investment_Data::saveInvestment(int &id, WriteCheck check)
{
    QList<OutlayRow> outlays;
    // Read before anything is written, so unreadable outlays stop the save with nothing stored.
    if (auto e = Frame4->outlays(outlays))
        return e;
    QString waccText = Txt_WACC->text();
    // ID 0 marks a new investment. An existing one carries the version it was opened with, which
    // lets the store notice that another user has written it since.
    InvestmentRow row{m_edit.adding() ? 0 : m_currentId,
                      m_unitId,
                      Txt_Name->text(),
                      int(plainNumber(Txt_Category_ID->text())),
                      Parse_Number(waccText),
                      int(leading(Txt_In_Use_Year)),
                      int(leading(Txt_In_Use_Month)),
                      int(leading(Txt_Off_Use_Year)),
                      int(leading(Txt_Off_Use_Month)),
                      m_edit.adding() ? 0 : m_opened.version};
    const bool adding = row.id == 0;
    // Starts before the write so that it can cover the change. For a new investment the ID is
    // still 0 here, and finish is given the real one further down.
    RowChanges::Recorder record(m_ctx.db.masterData(), {{RowScope::Kind::Investment, row.id}});
    if (auto e = InvestmentRows::save(m_ctx.db.masterData(), row, outlays, check))
        return e;
    // For a new investment the save has put the new ID into the row.
    id = row.id;
    m_ctx.g.dataEvents.record(record.finish(QStringLiteral("%1 Investment '%2'")
                                                .arg(adding ? QStringLiteral("Add") : QStringLiteral("Save"),
                                                     row.name.toString()),
                                            {{RowScope::Kind::Investment, id}}));
    return std::nullopt;
}

void frm_Investment_Data::Cmd_Save_Click()
{
    if (refuseSharedChange(m_ctx))
        return;
    // There is nothing to save while browsing; the closing path can call this directly.
    if (m_edit.browsing())
        return;
    if (!Check_Inserted_Data())
        return;
    int id = 0;
    WriteCheck check = WriteCheck::Version;
    // The first try checks the version. Only the answer Overwrite leads to another round; every
    // other failure returns with the form still editing or adding, which closeEvent reads as not
    // saved.
    for (;;) {
        const auto e = saveInvestment(id, check);
        if (!e)
            break;
        if (Conflict::deleted(e)) {
            Conflict::tellDeleted(m_ctx.messages, QStringLiteral("investment"));
            return; // still editing: Undo shows what is stored
        }
        if (!Conflict::changed(e)) {
            report(e); // the window stays editing (or adding): correct and save again, or undo
            return;
        }
        const Conflict::Choice choice = Conflict::ask(m_ctx.messages, QStringLiteral("investment"));
        if (choice == Conflict::Choice::Overwrite) {
            check = WriteCheck::Overwrite;
            continue;
        }
        // Reloading does not save: the user sees the merged values and has to press Save again.
        if (choice == Conflict::Choice::Reload)
            reloadKeepingEdits();
        return;
    }
    m_currentId = id;
    m_edit.browse();
    dataChanged(m_ctx);
    // Reads the row back with its new version. With the old version in m_opened, the next save
    // would take this one for another user's change.
    Update_Investment_Data();
    fillMSFlex();
    applyState();
    Cmd_Add->setFocus();
}

// Drops the unsaved changes and shows what is stored. For an existing investment it first removes
// the temporary outlays from the store, and it goes on even if that fails.
void frm_Investment_Data::Cmd_Undo_Click()
{
    if (m_edit.browsing())
        return;
    bool removed = false;
    if (m_currentId > 0) {
        RowChanges::Recorder record(m_ctx.db.masterData(), {{RowScope::Kind::Investment, m_currentId}});
        report(InvestmentRows::removeTemporaryOutlays(m_ctx.db.masterData(), m_currentId, removed));
        m_ctx.g.dataEvents.record(
            record.finish(QStringLiteral("Delete New Outlays of Investment '%1'").arg(Txt_Name->text())));
    }
    if (m_edit.adding()) {
        // The new investment was never stored; there is nothing to show or attach outlays to.
        m_currentId = 0;
        m_outlaysOn = false;
        m_deleteOn = false;
    }
    m_edit.browse();
    // The data boxes stay locked until a summary row is clicked or a new investment is started.
    m_panelOn = false;
    // Comes after m_currentId has been settled: after an abandoned new investment it is 0, and the
    // boxes are emptied.
    Update_Investment_Data();
    loadOutlays();
    if (removed) {
        // Stored outlays are gone: the results, the menus and the summary's sums follow.
        dataChanged(m_ctx);
        fillMSFlex();
    }
    applyState();
    Cmd_Add->setFocus();
}

void frm_Investment_Data::Cmd_Delete_Click()
{
    if (refuseSharedChange(m_ctx))
        return;
    if (m_currentId <= 0 || m_edit.adding())
        return;
    if (!m_ctx.messages.confirmDelete(QStringLiteral("All data for the selected investment will be permanently "
                                                     "deleted. Do you still want to delete the investment?"),
                                      QStringLiteral("Delete Investment Data")))
        return;
    // Taken now, because the boxes show another investment or none by the time the delete is
    // recorded.
    const QString name = Txt_Name->text();
    RowChanges::Recorder record(m_ctx.db.masterData(), {{RowScope::Kind::Investment, m_currentId}});
    WriteCheck check = WriteCheck::Version;
    // Works like the loop in Cmd_Save_Click: checked by version first, and repeated without that
    // check only if the user chooses to overwrite.
    for (;;) {
        const auto e = InvestmentRows::remove(m_ctx.db.masterData(), m_currentId, m_unitId, m_opened.version, check);
        if (!e)
            break;
        if (Conflict::deleted(e)) {
            Conflict::tellAlreadyDeleted(m_ctx.messages, QStringLiteral("investment"));
            break; // gone all the same: the window follows as after a delete
        }
        if (!Conflict::changed(e)) {
            report(e);
            return;
        }
        const Conflict::Choice choice = Conflict::ask(m_ctx.messages, QStringLiteral("investment"));
        if (choice == Conflict::Choice::Overwrite) {
            check = WriteCheck::Overwrite;
            continue;
        }
        // Nothing is deleted in this case. The user sees the other user's values, and a further
        // Delete runs against the version just read.
        if (choice == Conflict::Choice::Reload) {
            Update_Investment_Data();
            loadOutlays();
            fillMSFlex();
            applyState();
        }
        return;
    }
    m_ctx.g.dataEvents.record(record.finish(QStringLiteral("Delete Investment '%1'").arg(name)));
    // The first remaining investment of the unit becomes current, its outlays with it.
    int first = 0;
    report(InvestmentRows::first(m_ctx.db.masterData(), m_unitId, first));
    m_currentId = first;
    // 0 means the unit has no investment left, so both panels are locked.
    if (m_currentId == 0) {
        m_panelOn = false;
        m_outlaysOn = false;
    }
    m_edit.browse();
    // Delete goes off so that a second press cannot remove the investment that has just moved up;
    // a row must be clicked first.
    m_deleteOn = false;
    Update_Investment_Data();
    loadOutlays();
    fillMSFlex();
    applyState();
    Cmd_Add->setFocus();
    dataChanged(m_ctx);
}

// Merges after a conflict: boxes the user changed keep the typed text, the others take the other
// user's values. If a WACC of 8.5 was typed over with 9 while someone else renamed the investment,
// the new name and 9 are shown. The form stays in editing, and the next Save uses the version just
// read.
void frm_Investment_Data::reloadKeepingEdits()
{
    // Copies are needed because the reload below replaces both members.
    const InvestmentRow opened = m_opened;
    const QList<OutlayRow> openedOutlays = m_openedOutlays;
    QLineEdit *const boxes[] = {Txt_Name,         Txt_WACC,         Txt_In_Use_Year,
                                Txt_In_Use_Month, Txt_Off_Use_Year, Txt_Off_Use_Month};
    // Must follow the order of the boxes above, as the two arrays are compared index by index.
    const QVariant was[] = {opened.name,       opened.wacc,      opened.inUseYear,
                            opened.inUseMonth, opened.ofUseYear, opened.ofUseMonth};
    QString typed[6];
    bool changed[6];
    for (int i = 0; i < 6; ++i) {
        typed[i] = boxes[i]->text();
        // Compared as text against the values as opened, not against what is stored now, so only
        // the user's own changes count.
        changed[i] = typed[i] != fieldText(was[i]);
    }
    const QString typedCategory = Txt_Category_ID->text();
    const bool categoryChanged = typedCategory != fieldText(opened.categoryId);
    QList<OutlayRow> typedOutlays;
    // The call returns an error or nothing, hence the negation. Outlays that cannot be read count
    // as unchanged.
    const bool outlaysRead = !Frame4->outlays(typedOutlays);
    // A different count is already a change; with equal counts the outlays are compared position
    // by position.
    bool outlaysChanged = outlaysRead && typedOutlays.size() != openedOutlays.size();
    for (qsizetype k = 0; outlaysRead && !outlaysChanged && k < typedOutlays.size(); ++k)
        outlaysChanged = !Conflict::sameValue(typedOutlays[k].amount, openedOutlays[k].amount) ||
                         !Conflict::sameValue(typedOutlays[k].year, openedOutlays[k].year) ||
                         !Conflict::sameValue(typedOutlays[k].month, openedOutlays[k].month);

    Update_Investment_Data();
    // An ID of 0 after the reload means that no row was loaded, so there is nothing to put the
    // typed values back into.
    if (m_opened.id == 0) {
        Conflict::tellDeleted(m_ctx.messages, QStringLiteral("investment"));
        return;
    }
    loadOutlays();
    fillMSFlex();
    // The reload has switched tracking on; it goes off again while the typed texts are put back.
    m_tracking = false;
    for (int i = 0; i < 6; ++i)
        if (changed[i])
            boxes[i]->setText(typed[i]);
    if (categoryChanged) {
        Txt_Category_ID->setText(typedCategory);
        // Only the ID was kept, so the combo has to be set from it.
        Update_category();
    }
    // Unlike the boxes, the outlays are not merged one by one: if the user changed any, the whole
    // typed list replaces the one just loaded.
    if (outlaysChanged)
        Frame4->showOutlays(typedOutlays);
    m_tracking = true;
    // Set explicitly, since nothing put back above could start the edit with tracking off.
    m_edit.enterEditing();
    m_panelOn = true;
    m_outlaysOn = true;
    applyState();
}

} // namespace tarvik
