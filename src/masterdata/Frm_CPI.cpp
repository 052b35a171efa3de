/*
 * Edits the consumer price index series of one currency: the chosen currency's years fill a grid,
 * and option buttons decide whether the button writes or deletes one year, a run of years or the
 * whole series. The option handlers turn the checked buttons into two numbers, which enable the
 * input boxes; a press of the button validates the enabled boxes into members, and one of five
 * small methods passes those to a shared write or remove routine. The series last read does double
 * duty as the grid's content and as the state that CpiRows is given to detect another user's
 * change. It therefore has to be read again after each successful write, which is done by running
 * the currency handler once more.
 */
#include "Frm_CPI.h"

#include "core/ShownText.h"

#include "core/NumberPattern.h"
#include "store/Connections.h"
#include "store/CpiRows.h"
#include "store/RowChanges.h"
#include "store/CurrencyRows.h"
#include "widgets/Conflict.h"
#include "widgets/Controls.h"
#include "widgets/EditState.h"
#include "widgets/FlexGrid.h"
#include "widgets/GridExport.h"
#include "widgets/WindowPlacement.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace tarvik {

namespace {

// Both bounds are inclusive. The messages in Check_Field_Values spell the same two years out as
// text, so a change here needs a change there.
constexpr int MinYear = 1850;
constexpr int MaxYear = 2100;
// Counts the heading row too. It is both the least number of rows the grid has and the number of
// rows its minimum height makes room for.
constexpr int GridRows = 15;
// The fixed column and the four data columns, in twips.
constexpr int ColumnTwips[] = {300, 600, 1000, 600, 600};

} // namespace

Frm_CPI::Frm_CPI(Context &ctx, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("Frm_CPI"));
    setWindowTitle(QStringLiteral("Consumer Price Index"));
    // Closing destroys the window, so it must be created on the heap and no pointer to it may be
    // used after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    centerOnFirstShow(this);

    auto *currencyLabel = named(new QLabel(QStringLiteral("Select Currency:"), this), QStringLiteral("lbl_Currency"));
    Cmb_Currency = named(new QComboBox(this), QStringLiteral("Cmb_Currency"));
    currencyLabel->setBuddy(Cmb_Currency);
    Flexdata = named(new FlexGrid(this), QStringLiteral("Flexdata"));
    GridExport::install(Flexdata, m_ctx.messages, QStringLiteral("CPI"));
    Flexdata->setFixedRows(1);
    Flexdata->setFixedCols(1);
    Flexdata->setSelectionBehavior(QAbstractItemView::SelectItems);
    Flexdata->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Flexdata->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the grid (arrows move inside it); the heading row stays while it scrolls.
    Flexdata->setTabKeyNavigation(false);
    Flexdata->setFrozenFixedRows(true);

    Frame_Function = named(new QGroupBox(QStringLiteral("Select Function"), this), QStringLiteral("Frame_Function"));
    Frame_Period = named(new QGroupBox(QStringLiteral("Select Period Range"), this), QStringLiteral("Frame_Period"));
    m_functions = new QButtonGroup(this);
    m_periods = new QButtonGroup(this);
    auto *functionLayout = new QVBoxLayout(Frame_Function);
    const QString functionCaptions[] = {QStringLiteral("Add / Edit CPI Data"), QStringLiteral("Delete CPI Data")};
    // Counting starts at 1 so that the array index, the button's id in its group and the number
    // kept in m_function or m_period are one and the same.
    for (int i = 1; i <= 2; ++i) {
        Option_Function[i] = named(new QRadioButton(functionCaptions[i - 1], Frame_Function),
                                   QStringLiteral("Option_Function_%1").arg(i));
        m_functions->addButton(Option_Function[i], i);
        functionLayout->addWidget(Option_Function[i]);
    }
    auto *periodLayout = new QVBoxLayout(Frame_Period);
    const QString periodCaptions[] = {QStringLiteral("Single Year"), QStringLiteral("Year Series"),
                                      QStringLiteral("All Years")};
    for (int i = 1; i <= 3; ++i) {
        Option_Period[i] =
            named(new QRadioButton(periodCaptions[i - 1], Frame_Period), QStringLiteral("Option_Period_%1").arg(i));
        m_periods->addButton(Option_Period[i], i);
        periodLayout->addWidget(Option_Period[i]);
    }

    Txt_StartYear = named(new QLineEdit(this), QStringLiteral("Txt_StartYear"));
    Txt_CPI = named(new QLineEdit(this), QStringLiteral("Txt_CPI"));
    Txt_EndYear = named(new QLineEdit(this), QStringLiteral("Txt_EndYear"));
    Txt_Change = named(new QLineEdit(this), QStringLiteral("Txt_Change"));
    auto *inputs = new QGridLayout;
    const std::pair<QString, QLineEdit *> boxes[] = {{QStringLiteral("Start Year:"), Txt_StartYear},
                                                     {QStringLiteral("CPI:"), Txt_CPI},
                                                     {QStringLiteral("End Year:"), Txt_EndYear},
                                                     {QStringLiteral("Annual Change:"), Txt_Change}};
    const int boxWidth = Txt_CPI->fontMetrics().horizontalAdvance(QStringLiteral("00000.000000")) + 12;
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(boxes[i].first, this);
        label->setBuddy(boxes[i].second);
        boxes[i].second->setFixedWidth(boxWidth);
        inputs->addWidget(label, i, 0, Qt::AlignRight | Qt::AlignVCenter);
        inputs->addWidget(boxes[i].second, i, 1);
    }

    Cmd_Update = named(new QPushButton(QStringLiteral("&Update"), this), QStringLiteral("Cmd_Update"));
    Cmd_Close = named(new QPushButton(QStringLiteral("&Close"), this), QStringLiteral("Cmd_Close"));
    Cmd_Update->setAutoDefault(false);
    Cmd_Close->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cmd_Update);
    buttons->addWidget(Cmd_Close);

    auto *left = new QVBoxLayout;
    left->addWidget(currencyLabel);
    left->addWidget(Cmb_Currency);
    left->addWidget(Flexdata, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(Frame_Function);
    right->addWidget(Frame_Period);
    right->addSpacing(6);
    right->addLayout(inputs);
    right->addStretch();
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addSpacing(8);
    layout->addLayout(right);
    // The window takes the size its contents ask for and cannot be resized by hand, so the grid
    // width that fillMSFlex computes also drives the width of the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // activated and idClicked report only what the user does. Code that calls setCurrentIndex or
    // setChecked has to call the matching handler itself, as Form_Load and Get_Currencies do.
    connect(Cmb_Currency, &QComboBox::activated, this, &Frm_CPI::Cmb_Currency_Click);
    connect(Flexdata, &QTableWidget::cellClicked, this, &Frm_CPI::Flexdata_Click);
    connect(m_functions, &QButtonGroup::idClicked, this, &Frm_CPI::Option_Function_Click);
    connect(m_periods, &QButtonGroup::idClicked, this, &Frm_CPI::Option_Period_Click);
    connect(Cmd_Update, &QPushButton::clicked, this, &Frm_CPI::Cmd_Update_Click);
    connect(Cmd_Close, &QPushButton::clicked, this, &Frm_CPI::Cmd_Close_Click);

    // With no series read yet this lays out an empty grid. The headings and the width are thus in
    // place even when no currency gets selected or the currencies cannot be read.
    fillMSFlex();
    Form_Load();
}

// The options are settled before the currencies load. During construction no period is checked yet
// when the function handler runs, so it is the period handler after it that leaves the boxes in
// their final state.
void Frm_CPI::Form_Load()
{
    Option_Function[1]->setChecked(true);
    Option_Function_Click(1);
    Option_Period[1]->setChecked(true);
    Option_Period_Click(1);
    Get_Currencies();
}

// Entry i of the combo box is entry i of m_currencies; the currency handler relies on this to turn
// the selected index into an id. Both are emptied first, so a failed read leaves both empty.
void Frm_CPI::Get_Currencies()
{
    m_currencies.clear();
    Cmb_Currency->clear();
    QList<CurrencyRow> rows;
    if (auto e = CurrencyRows::named(m_ctx.db.masterData(), CurrencyRows::Order::Name, rows)) {
        m_ctx.messages.error(*e, QStringLiteral(": "));
        return;
    }
    // An entry reads like "Euro  (EUR)". The list keeps this text as built, and shownName is
    // applied only to what the combo box displays.
    for (const CurrencyRow &c : rows)
        m_currencies.append({c.id, c.name + QStringLiteral("  (") + c.abbreviation + QStringLiteral(")")});
    for (const Currency &c : m_currencies)
        Cmb_Currency->addItem(shownName(c.entry));
    // A combo box selects the first item added to it by itself. Clearing the selection keeps a
    // currency nobody chose from looking chosen when there is no current one.
    Cmb_Currency->setCurrentIndex(-1);
    if (m_ctx.g.Current_Currency_ID <= 0)
        return;
    for (int i = 0; i < m_currencies.size(); ++i)
        if (m_currencies.at(i).id == m_ctx.g.Current_Currency_ID) {
            Cmb_Currency->setCurrentIndex(i);
            Cmb_Currency_Click();
            return;
        }
}

// Besides answering a choice by the user, this is the way to reload: it runs again after a
// successful write and when the user asks for the other user's series in a conflict.
void Frm_CPI::Cmb_Currency_Click()
{
    const int index = Cmb_Currency->currentIndex();
    if (index < 0 || index >= m_currencies.size())
        return;
    m_currencyId = m_currencies.at(index).id;
    if (!readSeries())
        return;
    if (m_series.isEmpty()) {
        fillMSFlex(); // the grid must not go on showing another currency's series
        m_ctx.messages.inform(QStringLiteral("There are no CPI Data for the selected currency!"),
                              QStringLiteral("Data Missing"), Messages::Icon::None);
        return;
    }
    fillMSFlex();
}

// Replaces m_series, which writeYears and removeYears later hand to CpiRows together with the
// version check. False means that the error has already been shown.
bool Frm_CPI::readSeries()
{
    if (auto e = CpiRows::series(m_ctx.db.masterData(), m_currencyId, m_series)) {
        m_ctx.messages.error(*e, QStringLiteral(": "));
        return false;
    }
    return true;
}

void Frm_CPI::fillMSFlex()
{
    Flexdata->clearAll();
    // One row more than there are years, for the heading, but never fewer than GridRows: 3 years
    // give 15 rows, 11 of them blank, and 20 years give 21.
    Flexdata->setRows(qMax(GridRows, int(m_series.size()) + 1));
    Flexdata->setFormatString(QStringLiteral("|>Year|>CPI|>Inflation|<Locked"));
    // The widths as designed, widened where a heading would not fit.
    int total = 0;
    for (int c = 0; c < 5; ++c) {
        Flexdata->setColWidthTwips(c, ColumnTwips[c]);
        const int heading = Flexdata->fontMetrics().horizontalAdvance(Flexdata->textMatrix(0, c)) + 12;
        if (Flexdata->columnWidth(c) < heading)
            Flexdata->setColumnWidth(c, heading);
        total += Flexdata->columnWidth(c);
    }
    // The horizontal scroll bar is switched off, so the grid must be wide enough for the columns,
    // the vertical scroll bar and both frame edges, or the last column would be cut off with no
    // way to reach it.
    Flexdata->setFixedWidth(total + Flexdata->verticalScrollBar()->sizeHint().width() + 2 * Flexdata->frameWidth());
    Flexdata->setMinimumHeight(Flexdata->verticalHeader()->defaultSectionSize() * GridRows +
                               2 * Flexdata->frameWidth() + 4);

    float previous = 0.0f; // held in single precision
    for (int k = 0; k < m_series.size(); ++k) {
        const CpiYear &r = m_series.at(k);
        const int row = k + 1;
        // The year must stay plain digits without separators, because Cmd_Update_Click finds the
        // changed row by comparing this text with the year as a number string.
        Flexdata->setTextMatrix(row, 1, formatNumber(r.year, QStringLiteral("#")));
        Flexdata->setTextMatrix(row, 2, formatNumber(r.cpi, QStringLiteral("#0.00")));
        // Inflation is the change against the row above: 100 followed by 104.5 gives 104.5 / 100 -
        // 1 = 0.045, shown as 4.5%. The first row has nothing above it, and a previous value of 0
        // cannot be divided by, so those cells stay empty.
        if (k > 0 && previous != 0.0f)
            Flexdata->setTextMatrix(row, 3, formatNumber(r.cpi / double(previous) - 1.0, QStringLiteral("0.0%")));
        Flexdata->setTextMatrix(row, 4, r.locked ? QStringLiteral("True") : QStringLiteral("False"));
        previous = float(r.cpi);
    }
}

// Copies the clicked year into the input boxes as the grid shows it. Headings, the fixed column
// and empty cells do nothing, which includes the inflation cell of the first year.
void Frm_CPI::Flexdata_Click(int row, int col)
{
    if (row < Flexdata->fixedRows() || col < Flexdata->fixedCols() || Flexdata->textMatrix(row, col).isEmpty())
        return;
    const QString year = Flexdata->textMatrix(row, 1);
    Txt_StartYear->setText(year);
    Txt_EndYear->setText(year);
    Txt_CPI->setText(Flexdata->textMatrix(row, 2));
    Cmd_Update->setEnabled(true);
    // Focus goes to the box most likely to be typed in next, and each case picks one that
    // applyState leaves enabled. Deleting all years needs no input, so there the button keeps the
    // focus.
    QWidget *focus = Cmd_Update;
    if (m_function == 1)
        focus = m_period == 1 ? Txt_CPI : Txt_EndYear;
    else if (m_period == 1)
        focus = Txt_StartYear;
    else if (m_period == 2)
        focus = Txt_EndYear;
    focus->setFocus();
}

// Copies the checked buttons into m_function and m_period. Where no button of a group is checked,
// the number stays as it was.
void Frm_CPI::Optionbuttons()
{
    for (int i = 1; i <= 2; ++i)
        if (Option_Function[i]->isChecked())
            m_function = i;
    for (int i = 1; i <= 3; ++i)
        if (Option_Period[i]->isChecked())
            m_period = i;
}

void Frm_CPI::Option_Function_Click(int)
{
    Optionbuttons();
    if (m_function == 1 && m_period == 3) {
        // All years cannot be added or edited at once.
        Option_Period[1]->setChecked(true);
        // setChecked does not trigger the period handler, so m_period would still be 3 when
        // applyState uses it unless the buttons are read again here.
        Optionbuttons();
    }
    applyState();
}

void Frm_CPI::Option_Period_Click(int)
{
    Optionbuttons();
    applyState();
}

// Enabling a box also decides whether it is validated: Check_Field_Values skips disabled boxes and
// leaves their members at the last value read. A box that an operation reads from must therefore
// be enabled here for that combination of function and period.
void Frm_CPI::applyState()
{
    const bool add = m_function == 1;
    Option_Period[3]->setEnabled(!add);
    Cmd_Update->setText(add ? QStringLiteral("&Update") : QStringLiteral("&Delete"));
    Txt_StartYear->setEnabled(m_period != 3);
    Txt_CPI->setEnabled(add);
    Txt_EndYear->setEnabled(m_period == 2);
    Txt_Change->setEnabled(add && m_period == 2);
}

// Shows the message first, then puts the cursor in the offending box with its text selected, so
// that typing replaces it. A null focus is for refusals that no single box caused.
void Frm_CPI::fail(const QString &message, QWidget *focus)
{
    m_ctx.messages.plain(message);
    if (focus) {
        focus->setFocus();
        if (auto *box = qobject_cast<QLineEdit *>(focus))
            box->selectAll();
    }
}

// Stops at the first box that fails, so one message shows at a time. Members of boxes checked
// before it have then already taken their new values, which is why the caller must not go on after
// false.
bool Frm_CPI::Check_Field_Values()
{
    if (Cmb_Currency->currentIndex() < 0 || Cmb_Currency->currentText().isEmpty()) {
        fail(QStringLiteral("You must select a currency!"), nullptr);
        return false;
    }
    if (Txt_StartYear->isEnabled()) {
        m_startYear = plainNumber(Txt_StartYear->text());
        if (m_startYear < MinYear || m_startYear > MaxYear) {
            fail(QStringLiteral("Start Year must be between 1850 and 2100"), Txt_StartYear);
            return false;
        }
        // The start year is held as a floating-point number, so 2000.5 passes the range test above
        // and has to be refused separately before it is cut to an int.
        if (m_startYear != std::floor(m_startYear)) {
            fail(QStringLiteral("Start Year must be a whole number"), Txt_StartYear);
            return false;
        }
    }
    if (Txt_EndYear->isEnabled()) {
        const QString text = Txt_EndYear->text().trimmed();
        // A whole 16-bit number, rounded half to even as the conversion to an integer does.
        const double value = isWholeNumber(text) ? std::nearbyint(plainNumber(text)) : NAN;
        // Written as a negation because comparisons with NAN are false, so NAN ends up here too.
        // The test also guarantees that the cast to qint16 fits: 40000 is refused here, while 3000
        // goes on to the year range test.
        if (!(value >= -32768.0 && value <= 32767.0)) {
            fail(QStringLiteral("You must enter a numerical value!"), Txt_EndYear);
            return false;
        }
        m_endYear = qint16(value);
        if (m_endYear < MinYear || m_endYear > MaxYear) {
            fail(QStringLiteral("Last Year must be between 1850 and 2100"), Txt_EndYear);
            return false;
        }
        // The start year was read in this same pass, since its box is enabled whenever this one
        // is. Equal years are allowed and make a series of one year.
        if (m_endYear < m_startYear) {
            fail(QStringLiteral("End Year must be greater or equal than Start Year"), Txt_EndYear);
            return false;
        }
    }
    if (Txt_CPI->isEnabled()) {
        QString text = Txt_CPI->text();
        m_cpi = Parse_Number(text);
        if (!isWholeNumber(text)) {
            // Not read as 0: the box's text is no number at all.
            fail(QStringLiteral("CPI must be greater than 0!\n\n\"%1\" is not a number: CPI takes a number such as "
                                "104.5.")
                     .arg(Txt_CPI->text().trimmed()),
                 Txt_CPI);
            return false;
        }
        if (!(m_cpi > 0)) {
            fail(QStringLiteral("CPI must be greater than 0!"), Txt_CPI);
            return false;
        }
    }
    if (Txt_Change->isEnabled()) {
        QString text = Txt_Change->text();
        m_change = float(Parse_Number(text));
        // The change is a fraction, not a percentage: 2 % is entered as 0.02, and a typed 2 is
        // refused. The negated test turns away NAN as well.
        if (!(m_change >= -1.0f && m_change <= 1.0f)) {
            fail(QStringLiteral("Change can not exceed 100%(+/-1.0)"), Txt_Change);
            return false;
        }
    }
    return true;
}

// Nothing is written until sharing and input have both been checked. The write methods report
// their own failures, so a false result ends the click without another message, with the grid and
// the boxes left for a new try.
void Frm_CPI::Cmd_Update_Click()
{
    if (refuseSharedChange(m_ctx))
        return;
    if (!Check_Field_Values())
        return;
    bool done = false;
    // For adding, a period other than 1 can only be 2, because Option_Function_Click moves "All
    // Years" back to a single year and applyState disables that option.
    if (m_function == 1)
        done = m_period == 1 ? addSingleYear() : addYearSeries();
    else if (m_period == 1)
        done = deleteSingleYear();
    else if (m_period == 2)
        done = deleteYearSeries();
    else
        done = deleteAllYears();
    if (!done)
        return;
    dataChanged(m_ctx, false);
    // Reading again is more than a redraw: the next write is checked against m_series, which has
    // to include what was just saved.
    Cmb_Currency_Click();
    // The grid shows the year that changed (the first of a series), selected.
    const QString changed = QString::number(int(m_startYear));
    // After a deletion the year normally has no row any more, so the loop finds nothing and leaves
    // the selection alone.
    for (int r = Flexdata->fixedRows(); r < Flexdata->rows(); ++r)
        if (Flexdata->textMatrix(r, 1) == changed) {
            Flexdata->setCurrentCell(r, 1);
            Flexdata->scrollToItem(Flexdata->item(r, 1));
            break;
        }
}

// The window is a plain QWidget, which does not close on Escape by itself as a QDialog does. Keys
// that closeOnEscape does not take go on to the base class.
void Frm_CPI::keyPressEvent(QKeyEvent *event)
{
    if (!closeOnEscape(*this, *event))
        QWidget::keyPressEvent(event);
}

// Decides what follows a failed write: true means try again with the changed `check`, false means
// give up. `e` must hold an error, as it is dereferenced when it is not a conflict; such an error
// is shown and never retried.
bool Frm_CPI::otherUsersChange(const std::optional<Error> &e, WriteCheck &check)
{
    if (!Conflict::changed(e)) {
        m_ctx.messages.error(*e, QStringLiteral(": "));
        return false;
    }
    switch (Conflict::ask(m_ctx.messages, QStringLiteral("CPI series"))) {
    case Conflict::Choice::Overwrite:
        check = WriteCheck::Overwrite;
        return true;
    case Conflict::Choice::Reload:
        // The other user's series shows; the boxes keep what was typed, for Update again.
        Cmb_Currency_Click();
        return false;
    case Conflict::Choice::Cancel:
        return false;
    }
    return false;
}

// Returns true only when the years were saved. A locked year is not an error from CpiRows but
// comes back through the flag, so it is tested after the loop and reported with the caller's
// wording.
bool Frm_CPI::writeYears(const QList<CpiYear> &years, const QString &lockedMessage)
{
    bool locked = false;
    RowChanges::Recorder record(m_ctx.db.masterData(), {{RowScope::Kind::Cpi, m_currencyId}});
    WriteCheck check = WriteCheck::Version;
    // The first pass uses the version check. Another pass happens only after the user chose to
    // overwrite, so the loop cannot repeat without an answer from the user.
    for (;;) {
        const auto e = CpiRows::save(m_ctx.db.masterData(), m_currencyId, years, locked, m_series, check);
        if (!e)
            break;
        if (!otherUsersChange(e, check))
            return false;
    }
    m_ctx.g.dataEvents.record(record.finish(QStringLiteral("Save CPI of '%1'").arg(Cmb_Currency->currentText())));
    if (locked) {
        fail(lockedMessage, nullptr);
        return false;
    }
    return true;
}

bool Frm_CPI::addSingleYear()
{
    return writeYears({{int(m_startYear), m_cpi, false}},
                      QStringLiteral("The CPI for this Year is locked and can not be changed!"));
}

// Builds both end years and those between them, each straight from the start year so that rounding
// does not add up from year to year. A CPI of 100 with a change of 0.5 from 2000 to 2002 gives
// 100, 150 and 225.
bool Frm_CPI::addYearSeries()
{
    const int start = int(m_startYear);
    // The factor is formed in single precision, then raised in double: the start year gets
    // the entered CPI exactly.
    const float factor = 1.0f + m_change;
    QList<CpiYear> years;
    for (int y = start; y <= m_endYear; ++y)
        years.append({y, m_cpi * std::pow(double(factor), y - start), false});
    return writeYears(years, QStringLiteral("There are locked CPI values in the selected period! The changes could "
                                            "not be done"));
}

// The counterpart of writeYears with the same conflict loop and the same handling of locked years.
// An empty `range` stands for the whole series of the currency.
bool Frm_CPI::removeYears(std::optional<std::pair<int, int>> range, const QString &lockedMessage)
{
    bool locked = false;
    RowChanges::Recorder record(m_ctx.db.masterData(), {{RowScope::Kind::Cpi, m_currencyId}});
    WriteCheck check = WriteCheck::Version;
    for (;;) {
        const auto e = range ? CpiRows::remove(m_ctx.db.masterData(), m_currencyId, range->first, range->second, locked,
                                               m_series, check)
                             : CpiRows::removeAll(m_ctx.db.masterData(), m_currencyId, locked, m_series, check);
        if (!e)
            break;
        if (!otherUsersChange(e, check))
            return false;
    }
    m_ctx.g.dataEvents.record(record.finish(QStringLiteral("Delete CPI of '%1'").arg(Cmb_Currency->currentText())));
    if (locked) {
        fail(lockedMessage, nullptr);
        return false;
    }
    return true;
}

bool Frm_CPI::deleteSingleYear()
{
    const int year = int(m_startYear);
    // A single year is passed as a range whose two ends are equal.
    return removeYears(std::pair{year, year},
                       QStringLiteral("The CPI value for this year is locked! The change could not be done"));
}

bool Frm_CPI::deleteYearSeries()
{
    return removeYears(std::pair{int(m_startYear), int(m_endYear)},
                       QStringLiteral("There are locked CPI values in the selected period! The changes could not "
                                      "be done"));
}

bool Frm_CPI::deleteAllYears()
{
    // No range is given because the year boxes are disabled for this choice, and their members may
    // still hold years from an earlier operation.
    return removeYears(std::nullopt,
                       QStringLiteral("The CPI value for this year is locked! The change could not be done"));
}

void Frm_CPI::Cmd_Close_Click()
{
    close();
}

} // namespace tarvik
