/*
 * Edits the investment outlays of one investment as rows of a grid, with three boxes for amount,
 * year and month. Fill_Outlay_Flex loads the rows; a click on a row or Add opens the boxes, and
 * Save checks the input and puts it into the grid. Save and Delete change the grid only and then
 * emit outlaysEdited; outlays() hands the rows out as numbers. m_state holds which controls are
 * enabled, and its add flag also tells a new row (off) from a change to the selected one (on).
 * Filled rows stand together from row 1, and the first empty amount marks their end.
 */
#include "Investment_Outlay_Panel.h"

#include "core/NumberPattern.h"
#include "store/Connections.h"
#include "store/InvestmentRows.h"
#include "widgets/FlexGrid.h"
#include "widgets/GridExport.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Column 0 is the narrow fixed column, so the data starts at 1. MinimumRows counts the heading
// row, which leaves seven rows for outlays in an empty grid.
constexpr int AmountCol = 1;
constexpr int YearCol = 2;
constexpr int MonthCol = 3;
constexpr int MinimumRows = 8;

// Keeps the number that could be read apart from whether the entire text was one, so that the
// checks can test the range and the form separately.
struct Reading
{
    double value = 0.0;
    bool whole = false; // the text as a whole is one number
};

// An amount as the user types it or as the grid shows it. A text grouped the way the grid
// groups ("1,234,567" with the locale's separators) reads as that number, so that a row
// taken back into the input boxes keeps its value; any other text is read as a typed number
// (its first "," is a decimal point) up to the first character that cannot continue it.
Reading readAmount(const QString &text)
{
    const QLocale locale;
    const QString s = text.trimmed();
    // The separators are escaped because a point, the group separator of some locales, would
    // otherwise match any character in the pattern.
    const QString group = QRegularExpression::escape(locale.groupSeparator());
    const QString point = QRegularExpression::escape(locale.decimalPoint());
    // Needs one to three digits and then at least one group of exactly three. With a comma as the
    // separator, "1,234" is read here as 1234, while "1,23" does not match and is read below as a
    // typed number.
    const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(?:%1\\d{3})+(?:%2\\d*)?$").arg(group, point));
    if (grouped.match(s).hasMatch()) {
        QString plain = s;
        // The group separators must go before the decimal point is replaced. Where "1.234,5" is
        // the local form, this order gives "1234.5"; the other order would also remove the new
        // point and give "12345".
        plain.remove(locale.groupSeparator());
        plain.replace(locale.decimalPoint(), QStringLiteral("."));
        bool ok = false;
        const double v = plain.toDouble(&ok);
        return {ok ? v : 0.0, ok};
    }
    QString typed = s;
    const double v = Parse_Number(typed);
    return {v, isWholeNumber(typed)};
}

// Used for year and month, which the grid shows without grouping, so the grouped form is not
// tried.
Reading readWhole(const QString &text)
{
    return {plainNumber(text), isWholeNumber(text)};
}

} // namespace

Investment_Outlay_Panel::Investment_Outlay_Panel(Context &ctx, QWidget *parent)
    : QGroupBox(QStringLiteral("Investment Outlays"), parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("Frame4"));

    Outlay_Flexgrid = new FlexGrid(this);
    GridExport::install(Outlay_Flexgrid, m_ctx.messages, QStringLiteral("Outlays"));
    Outlay_Flexgrid->setObjectName(QStringLiteral("Outlay_Flexgrid"));
    lbl_Amount = new QLabel(QStringLiteral("Amount:"), this);
    lbl_Amount->setObjectName(QStringLiteral("lbl_Amount"));
    lbl_Year = new QLabel(QStringLiteral("Year:"), this);
    lbl_Year->setObjectName(QStringLiteral("lbl_Year"));
    lbl_Month = new QLabel(QStringLiteral("Month:"), this);
    lbl_Month->setObjectName(QStringLiteral("lbl_Month"));
    Txt_Amount = new QLineEdit(this);
    Txt_Amount->setObjectName(QStringLiteral("Txt_Amount"));
    txt_Year = new QLineEdit(this);
    txt_Year->setObjectName(QStringLiteral("txt_Year"));
    Txt_Month = new QLineEdit(this);
    Txt_Month->setObjectName(QStringLiteral("Txt_Month"));
    Cmd_Add_IO = new QPushButton(QStringLiteral("Add"), this);
    Cmd_Add_IO->setObjectName(QStringLiteral("Cmd_Add_IO"));
    Cmd_Save_IO = new QPushButton(QStringLiteral("Save"), this);
    Cmd_Save_IO->setObjectName(QStringLiteral("Cmd_Save_IO"));
    Cmd_Delete_IO = new QPushButton(QStringLiteral("Delete"), this);
    Cmd_Delete_IO->setObjectName(QStringLiteral("Cmd_Delete_IO"));
    lbl_Amount->setBuddy(Txt_Amount);
    lbl_Year->setBuddy(txt_Year);
    lbl_Month->setBuddy(Txt_Month);

    // The rows must exist before the minimum height is worked out from the height of row 0. That
    // height is eight rows plus the frame at top and bottom.
    setupGrid(MinimumRows);
    fitGrid();
    Outlay_Flexgrid->setMinimumHeight(Outlay_Flexgrid->rowHeight(0) * MinimumRows + Outlay_Flexgrid->frameWidth() * 2);

    auto *inputs = new QGridLayout;
    inputs->addWidget(lbl_Amount, 0, 0);
    inputs->addWidget(Txt_Amount, 0, 1);
    inputs->addWidget(lbl_Year, 1, 0);
    inputs->addWidget(txt_Year, 1, 1);
    inputs->addWidget(lbl_Month, 2, 0);
    inputs->addWidget(Txt_Month, 2, 1);
    // Room for a ten-digit amount with its separators, plus two average characters as a margin;
    // the three boxes share this width.
    const int boxWidth = Txt_Amount->fontMetrics().horizontalAdvance(QStringLiteral("0,000,000,000")) +
                         Txt_Amount->fontMetrics().averageCharWidth() * 2;
    for (QLineEdit *box : {Txt_Amount, txt_Year, Txt_Month})
        box->setFixedWidth(boxWidth);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(Cmd_Add_IO);
    buttons->addWidget(Cmd_Save_IO);
    buttons->addWidget(Cmd_Delete_IO);
    inputs->addLayout(buttons, 3, 1);
    auto *side = new QVBoxLayout;
    side->addLayout(inputs);
    side->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(Outlay_Flexgrid);
    layout->addLayout(side);
    layout->addStretch();

    connect(Outlay_Flexgrid, &QTableWidget::cellClicked, this, &Investment_Outlay_Panel::Outlay_Flexgrid_Click);
    connect(Cmd_Add_IO, &QPushButton::clicked, this, &Investment_Outlay_Panel::Cmd_Add_IO_Click);
    connect(Cmd_Save_IO, &QPushButton::clicked, this, &Investment_Outlay_Panel::Cmd_Save_IO_Click);
    connect(Cmd_Delete_IO, &QPushButton::clicked, this, &Investment_Outlay_Panel::Cmd_Delete_IO_Click);
    applyState();
}

// Copies m_state to the controls. A method that changes m_state has to call this afterwards, or
// the controls go on showing the former state.
void Investment_Outlay_Panel::applyState()
{
    Cmd_Add_IO->setEnabled(m_state.add);
    Cmd_Save_IO->setEnabled(m_state.save);
    Cmd_Delete_IO->setEnabled(m_state.remove);
    Txt_Amount->setEnabled(m_state.inputs);
    txt_Year->setEnabled(m_state.inputs);
    Txt_Month->setEnabled(m_state.inputs);
}

void Investment_Outlay_Panel::normalize()
{
    m_state = State{};
    applyState();
}

void Investment_Outlay_Panel::disableDelete()
{
    m_state.remove = false;
    applyState();
}

// Locks the boxes, except while a new row is being entered (Add off, Save on), so that a started
// entry stays open.
void Investment_Outlay_Panel::outlaysMissing()
{
    if (!m_state.add && m_state.save)
        return;
    m_state.inputs = false;
    applyState();
}

void Investment_Outlay_Panel::setupGrid(int rows)
{
    FlexGrid *g = Outlay_Flexgrid;
    g->clearAll();
    g->setRows(rows);
    // The four sections stand for columns 0 to 3; the first is empty, so the fixed column has no
    // heading. The order must match AmountCol, YearCol and MonthCol.
    g->setFormatString(QStringLiteral("|>Amount|>Year|>Month"));
    g->setFixedRows(1);
    g->setFixedCols(1);
    // These are starting widths. The callers run fitGrid afterwards, which fits the three data
    // columns to their contents.
    g->setColWidthTwips(0, 200);
    g->setColWidthTwips(AmountCol, 1500);
    g->setColWidthTwips(YearCol, 1000);
    g->setColWidthTwips(MonthCol, 1000);
}

// An id of 0 or less reads nothing and gives an empty grid without an error. The grid is redrawn
// after a failed read as well, so the outlays of the investment shown before do not stay on
// screen; the caller gets the error.
std::optional<Error> Investment_Outlay_Panel::Fill_Outlay_Flex(int investmentId)
{
    QList<OutlayRow> rows;
    std::optional<Error> failure;
    if (investmentId > 0)
        failure = InvestmentRows::outlays(m_ctx.db.masterData(), investmentId, rows);
    showOutlays(rows);
    return failure;
}

void Investment_Outlay_Panel::showOutlays(const QList<OutlayRow> &rows)
{
    // One row more than the outlays, for the heading, but at least MinimumRows: 3 outlays give 8
    // rows, 10 give 11.
    setupGrid(qMax(MinimumRows, int(rows.size()) + 1));
    // A null value becomes an empty cell instead of a 0.
    auto text = [](const QVariant &v, const QString &pattern) {
        return v.isNull() ? QString() : formatNumber(v.toDouble(), pattern);
    };
    for (int k = 0; k < rows.size(); ++k) {
        Outlay_Flexgrid->setTextMatrix(k + 1, AmountCol, text(rows[k].amount, QStringLiteral("#,#0")));
        Outlay_Flexgrid->setTextMatrix(k + 1, YearCol, text(rows[k].year, QStringLiteral("#")));
        Outlay_Flexgrid->setTextMatrix(k + 1, MonthCol, text(rows[k].month, QStringLiteral("#")));
    }
    fitGrid();
    // A row edit under way belonged to the grid as it was.
    m_selectedRow = 0;
    clearInputs();
    normalize();
}

// The first data row is enough to look at, because the outlays are kept without gaps from row 1.
bool Investment_Outlay_Panel::hasOutlays() const
{
    return Outlay_Flexgrid->rows() > 1 && !Outlay_Flexgrid->textMatrix(1, AmountCol).isEmpty();
}

// Reads the grid down to the first empty amount. On a type mismatch, out still holds the rows
// before the bad one, so a caller must look at the returned error before using the list.
std::optional<Error> Investment_Outlay_Panel::outlays(QList<OutlayRow> &out) const
{
    out.clear();
    for (int r = 1; r < Outlay_Flexgrid->rows(); ++r) {
        const QString amountText = Outlay_Flexgrid->textMatrix(r, AmountCol);
        if (amountText.isEmpty())
            break;
        const Reading amount = readAmount(amountText);
        const Reading year = readWhole(Outlay_Flexgrid->textMatrix(r, YearCol));
        const Reading month = readWhole(Outlay_Flexgrid->textMatrix(r, MonthCol));
        if (!amount.whole || !year.whole || !month.whole)
            return Error::typeMismatch();
        out.append({amount.value, qRound(year.value), qRound(month.value)});
    }
    return std::nullopt;
}

void Investment_Outlay_Panel::fitGrid()
{
    FlexGrid *g = Outlay_Flexgrid;
    for (int c : {AmountCol, YearCol, MonthCol})
        g->fitColWidthToContents(c);
    // Wide enough for every column and the scroll bar that appears once the grid grows.
    int width = g->frameWidth() * 2 + g->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int c = 0; c < g->cols(); ++c)
        width += g->columnWidth(c);
    g->setFixedWidth(width);
}

bool Investment_Outlay_Panel::hasPendingEntry() const
{
    // Save is enabled while the boxes hold an open entry; without one there is nothing to lose.
    if (!m_state.save)
        return false;
    // For a selected row the texts are compared with the grid, so opening a row and leaving it
    // unchanged is not pending.
    if (m_selectedRow > 0)
        return Txt_Amount->text() != Outlay_Flexgrid->textMatrix(m_selectedRow, AmountCol) ||
               txt_Year->text() != Outlay_Flexgrid->textMatrix(m_selectedRow, YearCol) ||
               Txt_Month->text() != Outlay_Flexgrid->textMatrix(m_selectedRow, MonthCol);
    // Without a selected row, text in one box is enough to make the entry pending; blanks do not
    // count.
    return !(Txt_Amount->text().trimmed().isEmpty() && txt_Year->text().trimmed().isEmpty() &&
             Txt_Month->text().trimmed().isEmpty());
}

void Investment_Outlay_Panel::clearInputs()
{
    Txt_Amount->clear();
    txt_Year->clear();
    Txt_Month->clear();
}

void Investment_Outlay_Panel::Outlay_Flexgrid_Click(int row, int col)
{
    Q_UNUSED(col);
    // Clicks on the heading or on an empty row are ignored and leave the boxes and the selection
    // as they were.
    if (row < Outlay_Flexgrid->fixedRows() || Outlay_Flexgrid->textMatrix(row, AmountCol).isEmpty())
        return;
    // Delete works on this row, and so does Save while m_state.add is on.
    m_selectedRow = row;
    Txt_Amount->setText(Outlay_Flexgrid->textMatrix(row, AmountCol));
    txt_Year->setText(Outlay_Flexgrid->textMatrix(row, YearCol));
    Txt_Month->setText(Outlay_Flexgrid->textMatrix(row, MonthCol));
    m_state.inputs = true;
    m_state.remove = true;
    m_state.save = true;
    applyState();
}

void Investment_Outlay_Panel::Cmd_Add_IO_Click()
{
    if (refuseSharedChange(m_ctx))
        return;
    clearInputs();
    m_state.inputs = true;
    m_state.save = true;
    // Apart from disabling the button, this makes Insert_Outlay_Data look for the first empty row
    // instead of overwriting the selected one.
    m_state.add = false;
    m_state.remove = false;
    applyState();
    Txt_Amount->setFocus();
}

// Checks the boxes in a fixed order and stops at the first failure with one message: missing
// values, then ranges, then malformed numbers. It changes neither the grid nor m_state.
bool Investment_Outlay_Panel::Check_Outlays_Data()
{
    Messages &m = m_ctx.messages;
    const QString amountText = Txt_Amount->text().trimmed();
    const QString yearText = txt_Year->text().trimmed();
    const QString monthText = Txt_Month->text().trimmed();
    if (amountText.isEmpty() || yearText.isEmpty() || monthText.isEmpty()) {
        m.inform(QStringLiteral(" You must enter values in all fields!"), QStringLiteral("Data missing"));
        return false;
    }
    const Reading amount = readAmount(amountText);
    const Reading year = readWhole(yearText);
    const Reading month = readWhole(monthText);
    // An amount of 0 passes.
    if (amount.value < 0) {
        m.inform(QStringLiteral(" Negative values are not accepted"), QStringLiteral("Invalid data"));
        Txt_Amount->setFocus();
        return false;
    }
    // Both limits are allowed: 1850 and 2100 pass, 1849 and 2101 do not.
    if (year.value < 1850 || year.value > 2100) {
        m.inform(QStringLiteral("Year must be between 1850 and 2100"), QStringLiteral("Invalid data"));
        txt_Year->setFocus();
        return false;
    }
    if (month.value < 1 || month.value > 12) {
        m.inform(QStringLiteral("Month must be between 1 and 12"), QStringLiteral("Invalid data"));
        Txt_Month->setFocus();
        return false;
    }
    // Catches text that starts with an acceptable number but goes on with something else: an
    // amount of "500x" reads as 500, passes the test for negatives and is refused here.
    if (!amount.whole || !year.whole || !month.whole) {
        m.inform(QStringLiteral("Check the data and try again"), QStringLiteral("Invalid Data"));
        return false;
    }
    return true;
}

// Reads the boxes again and writes them into the grid; nothing is written when an error is
// returned. A new row may make the grid grow: with 8 rows and the outlay going into row 6, 8 - 6
// is 2, so a ninth row is added and three empty ones follow.
std::optional<Error> Investment_Outlay_Panel::Insert_Outlay_Data()
{
    const Reading amount = readAmount(Txt_Amount->text());
    const Reading year = readWhole(txt_Year->text());
    const Reading month = readWhole(Txt_Month->text());
    if (!amount.whole || !year.whole || !month.whole)
        return Error::typeMismatch();
    FlexGrid *g = Outlay_Flexgrid;
    int row = m_selectedRow;
    if (!m_state.add) {
        // A new outlay goes into the first empty row, which keeps the filled rows together. With
        // three outlays that is row 4; if no row is empty, one is added at the end.
        row = 1;
        while (row < g->rows() && !g->textMatrix(row, AmountCol).isEmpty())
            ++row;
        if (row == g->rows())
            g->setRows(g->rows() + 1);
    } else if (row < g->fixedRows() || row >= g->rows()) {
        // Changing a row needs a selected one inside the grid; row 0, the value after loading, is
        // the heading and is refused.
        return Error::indexOutOfRange();
    }
    // The same patterns as in showOutlays, so an entered row looks like a loaded one and outlays()
    // can read both alike.
    g->setTextMatrix(row, AmountCol, formatNumber(amount.value, QStringLiteral("#,#0")));
    g->setTextMatrix(row, YearCol, formatNumber(year.value, QStringLiteral("#")));
    g->setTextMatrix(row, MonthCol, formatNumber(month.value, QStringLiteral("#")));
    // Keeps at least two empty rows below a newly filled one.
    if (!m_state.add && g->rows() - row <= 2)
        g->setRows(g->rows() + 1);
    fitGrid();
    return std::nullopt;
}

void Investment_Outlay_Panel::Cmd_Save_IO_Click()
{
    if (refuseSharedChange(m_ctx))
        return;
    if (!Check_Outlays_Data())
        return;
    // On an error the method returns with the boxes and m_state unchanged, so the user can correct
    // the entry and save again.
    if (auto e = Insert_Outlay_Data()) {
        if (e->number == ErrorNumber::TypeMismatch)
            m_ctx.messages.inform(QStringLiteral("Check the data and try again"), QStringLiteral("Invalid Data"));
        else
            m_ctx.messages.error(*e, QStringLiteral(" :"));
        return;
    }
    // Must come after Insert_Outlay_Data, which still needs the add flag to choose between a new
    // row and the selected one.
    m_state.add = true;
    m_state.remove = false;
    m_state.save = false;
    m_state.inputs = false;
    clearInputs();
    applyState();
    Cmd_Add_IO->setFocus();
    // Sent last, when the grid and the controls are settled, so a listener can read outlays() at
    // once.
    emit outlaysEdited();
}

// Removes the selected row by moving the rows below it up by one; the number of rows stays the
// same. With rows 1 to 3 filled and row 2 selected, row 3 moves to 2 and the empty row 4 to 3. A
// gap instead would make outlays() stop there and miss the rest.
void Investment_Outlay_Panel::No_Outlays()
{
    FlexGrid *g = Outlay_Flexgrid;
    const int last = g->rows() - 1;
    if (m_selectedRow < g->fixedRows() || m_selectedRow > last)
        return;
    // Runs downwards so that a row is copied before it is overwritten; the other direction would
    // repeat the last row all the way up.
    for (int r = m_selectedRow + 1; r <= last; ++r)
        for (int c : {AmountCol, YearCol, MonthCol})
            g->setTextMatrix(r - 1, c, g->textMatrix(r, c));
    // No row moves into the last one, so it is emptied here; otherwise a filled last row would
    // appear twice.
    for (int c : {AmountCol, YearCol, MonthCol})
        g->setTextMatrix(last, c, QString());
}

void Investment_Outlay_Panel::Cmd_Delete_IO_Click()
{
    if (refuseSharedChange(m_ctx))
        return;
    No_Outlays();
    clearInputs();
    // "Delete" stays on and the selected row stays put: a second press deletes the row that
    // has moved up into its place.
    m_state.inputs = false;
    // Ends an entry that was under way: its text has been cleared, and with the add flag on,
    // Insert_Outlay_Data no longer appends.
    m_state.add = true;
    m_state.save = false;
    applyState();
    Cmd_Add_IO->setFocus();
    emit outlaysEdited();
}

} // namespace tarvik
