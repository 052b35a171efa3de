/*
 * Lets the user mark business units, choose period, currency, quantity and decimals, and open one
 * of three outputs comparing them. Choices go into the shared Global_Variables as they are picked,
 * and the unit list is read again from the database after a change of period or marks. Opening an
 * output checks the boxes, runs the calculation, then hides this window until the output is
 * destroyed. Benchmark_Mode links these steps: the value 1 means refused, and openOutput sets it
 * back to 0. The currency found at construction is put back by the destructor, since the
 * comparison may have replaced it.
 */
#include "Frm_Benchmarking.h"

#include "core/ShownText.h"

#include "Frm_Value_Boxes.h"
#include "core/NumberPattern.h"
#include "engine/Calculations.h"
#include "store/Connections.h"
#include "store/StateQueries.h"
#include "widgets/Controls.h"
#include "widgets/FlexGrid.h"
#include "widgets/Fonts.h"
#include "widgets/GridExport.h"
#include "widgets/NumberFormatDelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace tarvik {

namespace {

// The unit list's columns: heading (from the format string) and width in twips.
const int ListTwips[] = {300, 0, 2500, 800, 800, 800, 1200, 1200};
// The bars part the columns and "<" aligns left; the empty first entry is the fixed column. The
// widths above and ListColumn below follow the same order, so a new column must be added to all
// three.
const char *const ListFormat = "|<ID|<Business Unit|<Currency|<In Use|<Off Use|<Cash Flow|<Selected";
// Counts from 1 because column 0 is the fixed one without a heading.
enum ListColumn { ColId = 1, ColName, ColCurrency, ColInUse, ColOffUse, ColCheck, ColSelected };

// Display rules for one column of the cash flow table. The width is a minimum:
// Format_Cash_Flow_Grid lets wider contents have more.
struct CashFlowColumn
{
    int twips;
    const char *format;
    Qt::Alignment alignment;
};
// Matched to the query's columns by position alone, so a change in the order of the selected
// fields must be repeated here.
const CashFlowColumn CashFlowColumns[] = {
    {700, "General Number", Qt::AlignHCenter}, {1500, "Standard", Qt::AlignRight}, {1500, "Standard", Qt::AlignRight},
    {1500, "Standard", Qt::AlignRight},        {1500, "Standard", Qt::AlignRight},
};

// The text is both the label in the box and the key by which Cmb_Quantity_Click finds the entry
// again.
struct Quantity
{
    const char *text;
    qint32 divisor;
    const char *suffix;
};
// A billion still fits the 32-bit divisor, whose limit is 2147483647; a larger step of a thousand
// would not.
const Quantity Quantities[] = {
    {"Single", 1, ""},
    {"Thousand", 1000, "K"},
    {"Million", 1000000, "M"},
    {"Billion", 1000000000, "B"},
};

// A static inside a function exists from its first use, so the factory can be set at any point of
// start-up. It is empty until then, and openOutput tests for that.
Frm_Benchmarking::OutputFactory &reportFactory()
{
    static Frm_Benchmarking::OutputFactory factory;
    return factory;
}

// A missing year becomes an empty cell; a stored 1998.0 becomes "1998", without separator or
// decimals.
QString yearText(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : formatNumber(v.toDouble(), QStringLiteral("#"));
}

} // namespace

// One factory serves all windows of this class, and a later call replaces it.
void Frm_Benchmarking::setReportFactory(OutputFactory factory)
{
    reportFactory() = std::move(factory);
}

// The currency is saved in the initialiser list, before the controls exist that can change it.
Frm_Benchmarking::Frm_Benchmarking(Context &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_unitCurrencyId(ctx.g.Current_Currency_ID)
    , m_unitCurrencyAbbreviation(ctx.g.Currency_Abbreviation)
{
    build();
    Form_Load();
}

Frm_Benchmarking::~Frm_Benchmarking()
{
    // The comparison currency was only for the outputs, which have read it by now: the views
    // of the chosen unit show its own currency again, and the period limits take its CPI.
    m_ctx.g.Current_Currency_ID = m_unitCurrencyId;
    m_ctx.g.Currency_Abbreviation = m_unitCurrencyAbbreviation;
    // The output may outlive this window. QObject would drop the connection only in its own
    // destructor, after the members of this class are gone, so it is cut here.
    if (m_output)
        m_output->disconnect(this);
}

// Long but flat: it only creates, places and connects the window's controls, top to bottom.
void Frm_Benchmarking::build()
{
    setObjectName(QStringLiteral("Frm_Benchmarking"));
    setWindowTitle(QStringLiteral("Benchmarking"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    setPalette(pal);
    // A child widget does not paint its own window colour unless told to, and the colours set
    // above would not show.
    setAutoFillBackground(true);

    lbl_Title = named(new QLabel(QStringLiteral("Select Business Units for Benchmarking"), this), "lbl_Title");
    QFont title(sheetFontFamily());
    title.setPointSizeF(12);
    title.setBold(true);
    lbl_Title->setFont(title);

    Flexdata = named(new FlexGrid(this), "Flexdata");
    Flexdata->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Flexdata->setSelectionBehavior(QAbstractItemView::SelectRows);
    Flexdata->setSelectionMode(QAbstractItemView::SingleSelection);
    Flexdata->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Flexdata->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    GridExport::install(Flexdata, m_ctx.messages, QStringLiteral("Benchmarking"));
    // The slots take no row or column; they ask the grid for its current row instead.
    connect(Flexdata, &QTableWidget::cellClicked, this, &Frm_Benchmarking::Flexdata_Click);
    connect(Flexdata, &QTableWidget::cellDoubleClicked, this, &Frm_Benchmarking::Flexdata_DblClick);

    lbl_Cash_Flow = named(new QLabel(this), "lbl_Cash_Flow");
    QFont cashFlowFont(sheetFontFamily());
    cashFlowFont.setPointSizeF(9.75);
    lbl_Cash_Flow->setFont(cashFlowFont);
    m_cashFlow = new QSqlQueryModel(this);
    DBGrid_Cash_Flow = named(new QTableView(this), "DBGrid_Cash_Flow");
    // The model has no query yet, so the table stays empty until a unit is clicked.
    DBGrid_Cash_Flow->setModel(m_cashFlow);
    GridExport::install(DBGrid_Cash_Flow, m_ctx.messages, QStringLiteral("Cash Flow Data"));
    DBGrid_Cash_Flow->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid_Cash_Flow->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid_Cash_Flow->verticalHeader()->hide();
    DBGrid_Cash_Flow->verticalHeader()->setDefaultSectionSize(DBGrid_Cash_Flow->fontMetrics().height() + 6);
    // Room for two lines of text, since Format_Cash_Flow_Grid breaks the headings at their spaces.
    DBGrid_Cash_Flow->horizontalHeader()->setMinimumHeight(DBGrid_Cash_Flow->fontMetrics().height() * 2 + 8);
    // The delegates belong to the view's columns, not to the model's data, so setting them once is
    // enough for every unit shown later. The view does not own them, hence the grid as parent.
    for (int c = 0; c < int(std::size(CashFlowColumns)); ++c)
        DBGrid_Cash_Flow->setItemDelegateForColumn(
            c, new NumberFormatDelegate(QString::fromLatin1(CashFlowColumns[c].format), CashFlowColumns[c].alignment,
                                        DBGrid_Cash_Flow));

    Frame_Data = named(new QGroupBox(QStringLiteral("Select Analysis Data"), this), "Frame_Data");
    Cmb_Period_From = named(new QComboBox(Frame_Data), "Cmb_Period_From");
    Cmb_Period_TO = named(new QComboBox(Frame_Data), "Cmb_Period_TO");
    Cmb_Currency = named(new QComboBox(Frame_Data), "Cmb_Currency");
    Cmb_Quantity = named(new QComboBox(Frame_Data), "Cmb_Quantity");
    Cmb_Decimals = named(new QComboBox(Frame_Data), "Cmb_Decimals");
    // Inside the main window the letters of its menus (F, D, A, O, G, H) stay with them.
    Cmd_Select_BU = button(Frame_Data, "Cmd_Select_BU", QStringLiteral("&Select Business Unit"));
    Cmd_Unselect_BU = button(Frame_Data, "Cmd_Unselect_BU", QStringLiteral("&Unselect Business Unit"));
    auto *dataGrid = new QGridLayout(Frame_Data);
    dataGrid->addWidget(new QLabel(QStringLiteral("Period:"), Frame_Data), 0, 0);
    auto *period = new QHBoxLayout;
    period->addWidget(Cmb_Period_From, 1);
    period->addWidget(new QLabel(QStringLiteral("-"), Frame_Data));
    period->addWidget(Cmb_Period_TO, 1);
    dataGrid->addLayout(period, 0, 1);
    dataGrid->addWidget(new QLabel(QStringLiteral("Currency:"), Frame_Data), 1, 0);
    dataGrid->addWidget(Cmb_Currency, 1, 1);
    dataGrid->addWidget(new QLabel(QStringLiteral("Quantity:"), Frame_Data), 2, 0);
    dataGrid->addWidget(Cmb_Quantity, 2, 1);
    dataGrid->addWidget(new QLabel(QStringLiteral("Decimals:"), Frame_Data), 3, 0);
    dataGrid->addWidget(Cmb_Decimals, 3, 1);
    dataGrid->addWidget(Cmd_Select_BU, 4, 0, 1, 2);
    dataGrid->addWidget(Cmd_Unselect_BU, 5, 0, 1, 2);
    for (QComboBox *box : {Cmb_Period_From, Cmb_Period_TO, Cmb_Currency, Cmb_Quantity, Cmb_Decimals})
        box->setMaxVisibleItems(15);
    Cmb_Currency->setMinimumContentsLength(18);

    Frame_Output = named(new QGroupBox(QStringLiteral("Select Analysis Output"), this), "Frame_Output");
    Cmd_VD = button(Frame_Output, "Cmd_VD", QStringLiteral("CVA Value D&rivers"));
    Cmd_VC = button(Frame_Output, "Cmd_VC", QStringLiteral("&Value Creation"));
    Cmd_VB = button(Frame_Output, "Cmd_VB", QStringLiteral("CVA Value &Boxes"));
    Cmd_Close = button(Frame_Output, "Cmd_Close", QStringLiteral("&Close"));
    auto *outputs = new QVBoxLayout(Frame_Output);
    for (QPushButton *b : {Cmd_VD, Cmd_VC, Cmd_VB})
        outputs->addWidget(b);
    outputs->addSpacing(12);
    outputs->addWidget(Cmd_Close);

    // The signal activated comes only from a choice by the user. Clearing and filling the boxes in
    // code therefore leaves the shared state alone, which a connection to currentIndexChanged
    // would not.
    connect(Cmb_Period_From, &QComboBox::activated, this, &Frm_Benchmarking::Cmb_Period_From_Click);
    connect(Cmb_Period_TO, &QComboBox::activated, this, &Frm_Benchmarking::Cmb_Period_TO_Click);
    connect(Cmb_Currency, &QComboBox::activated, this, &Frm_Benchmarking::Cmb_Currency_Click);
    connect(Cmb_Quantity, &QComboBox::activated, this, &Frm_Benchmarking::Cmb_Quantity_Click);
    connect(Cmb_Decimals, &QComboBox::activated, this, &Frm_Benchmarking::Cmb_Decimals_Click);
    connect(Cmd_Select_BU, &QPushButton::clicked, this, &Frm_Benchmarking::Cmd_Select_BU_Click);
    connect(Cmd_Unselect_BU, &QPushButton::clicked, this, &Frm_Benchmarking::Cmd_Unselect_BU_Click);
    connect(Cmd_VD, &QPushButton::clicked, this, &Frm_Benchmarking::Cmd_VD_Click);
    connect(Cmd_VC, &QPushButton::clicked, this, &Frm_Benchmarking::Cmd_VC_Click);
    connect(Cmd_VB, &QPushButton::clicked, this, &Frm_Benchmarking::Cmd_VB_Click);
    connect(Cmd_Close, &QPushButton::clicked, this, &Frm_Benchmarking::Cmd_Close_Click);

    // The list and the figures on the left, the choices and the outputs on the right.
    auto *left = new QVBoxLayout;
    left->addWidget(Flexdata, 3);
    left->addSpacing(6);
    left->addWidget(lbl_Cash_Flow);
    left->addWidget(DBGrid_Cash_Flow, 2);
    auto *right = new QVBoxLayout;
    right->addWidget(Frame_Data);
    right->addStretch(1);
    right->addWidget(Frame_Output);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addSpacing(12);
    body->addLayout(right);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbl_Title);
    layout->addLayout(body, 1);
}

void Frm_Benchmarking::Form_Load()
{
    // Each step reports its own failure and the next one still runs, so the window opens with
    // whatever could be read.
    Enable_Controls();
    Fill_Periods();
    Fill_Currency();
    Fill_Quantity();
    Fill_Decimals();
    fillMSFlex();
}

void Frm_Benchmarking::Enable_Controls()
{
    // The end year can be chosen only after a start year, because its list begins there.
    Cmb_Period_TO->setEnabled(false);
}

void Frm_Benchmarking::Fill_Periods()
{
    Cmb_Period_From->clear();
    // After an error or without any data the box stays empty, and Check_Controls then refuses each
    // output. The last year read here is also the upper end of the list in Cmb_Period_From_Click.
    if (auto e = cashFlowYearRange(m_ctx.db.Main_Database, m_firstYear, m_lastYear)) {
        m_ctx.messages.error(*e, QStringLiteral(" "));
        return;
    }
    if (m_firstYear.isNull()) {
        m_ctx.messages.inform(QStringLiteral("There is no cash flow data available!"), QStringLiteral("Data missing"),
                              Messages::Icon::None);
        return;
    }
    // Both ends are included: 1995 to 1998 gives four entries.
    for (int y = m_firstYear.toInt(); y <= m_lastYear.toInt(); ++y)
        Cmb_Period_From->addItem(QString::number(y));
    // Adding to an empty box selects the first item. Taking the selection away makes the user
    // choose, and lets Check_Controls see that nothing was chosen.
    Cmb_Period_From->setCurrentIndex(-1);
}

void Frm_Benchmarking::Fill_Currency()
{
    Cmb_Currency->clear();
    // The box is filled in the order of m_currencies, and Cmb_Currency_Click uses the box index to
    // look up the currency. Sorting or filtering one without the other would pick the wrong one.
    if (auto e = namedCurrencies(m_ctx.db.Main_Database, m_currencies)) {
        m_ctx.messages.error(*e, QStringLiteral(" "));
        return;
    }
    for (const CurrencyChoice &c : m_currencies)
        Cmb_Currency->addItem(shownName(c.name) + QStringLiteral(" (") + shownName(c.abbreviation) + QStringLiteral(")"));
    Cmb_Currency->setCurrentIndex(-1);
}

void Frm_Benchmarking::Fill_Quantity()
{
    Cmb_Quantity->clear();
    for (const Quantity &q : Quantities)
        Cmb_Quantity->addItem(QString::fromLatin1(q.text));
    // Shown without being applied: the state changes only when the user picks an item.
    Cmb_Quantity->setCurrentIndex(0);
}

void Frm_Benchmarking::Fill_Decimals()
{
    Cmb_Decimals->clear();
    Cmb_Decimals->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    // As with the quantity, showing "0" does not set Decimals; the shared value holds until the
    // user picks an item.
    Cmb_Decimals->setCurrentIndex(0);
}

void Frm_Benchmarking::fillMSFlex()
{
    // Read before the grid is touched, so a failed query leaves the old list standing.
    QList<BenchmarkUnitRow> units;
    if (auto e = benchmarkUnitList(m_ctx.db.Main_Database, units)) {
        m_ctx.messages.error(*e, QStringLiteral(" "));
        return;
    }
    // Row and scroll position must be taken before clearAll; they are put back at the end.
    const int current = Flexdata->currentRow();
    const int scrolled = Flexdata->verticalScrollBar()->value();
    Flexdata->clearAll();
    // One row for the heading and at least 15 in all: 3 units leave 11 blank rows, 20 units need
    // 21 rows. The blank rows have no ID, which currentRowUnit relies on.
    Flexdata->setRows(std::max(15, int(units.size()) + 1));
    Flexdata->setFixedRows(1);
    Flexdata->setFixedCols(1);
    Flexdata->setFormatString(QString::fromLatin1(ListFormat));
    for (int c = 0; c < int(std::size(ListTwips)); ++c)
        Flexdata->setColWidthTwips(c, ListTwips[c]);
    // Hidden from the user but still filled: this column ties a row to its unit in the database.
    Flexdata->setColumnHidden(ColId, true);
    {
        // One change notice for the whole list, not one per cell.
        const FlexGrid::Fill fill(*Flexdata);
        for (int k = 0; k < units.size(); ++k) {
            const BenchmarkUnitRow &u = units.at(k);
            // Row 0 is the heading, so the first unit stands in row 1.
            const int row = k + 1;
            Flexdata->setTextMatrix(row, ColId, QString::number(u.id));
            Flexdata->setTextMatrix(row, ColName, shownName(u.name));
            Flexdata->setTextMatrix(row, ColCurrency, shownName(u.currency));
            Flexdata->setTextMatrix(row, ColInUse, yearText(u.inUse));
            Flexdata->setTextMatrix(row, ColOffUse, yearText(u.offUse));
            Flexdata->setTextMatrix(row, ColCheck, u.cashFlowCheck);
            Flexdata->setTextMatrix(row, ColSelected, u.selected ? QStringLiteral("X") : QString());
        }
    }
    // The twips widths clip a longer name or the check text at larger fonts.
    for (int c = ColName; c <= ColSelected; ++c)
        Flexdata->fitColWidthToContents(c);
    // The list is written again after each change: the user keeps his place in it.
    if (current >= 1 && current < Flexdata->rows())
        Flexdata->setCurrentCell(current, ColName);
    // Comes last because setCurrentCell may scroll the list to the cell. If the list has become
    // shorter, the scroll bar limits the value to its range.
    Flexdata->verticalScrollBar()->setValue(scrolled);
}

// Gives 0 when no unit is meant: no current row (-1), the heading (0) or a blank filler row, whose
// empty ID converts to 0. The callers then do nothing.
int Frm_Benchmarking::currentRowUnit() const
{
    const int row = Flexdata->currentRow();
    if (row < 1)
        return 0;
    return Flexdata->textMatrix(row, ColId).toInt();
}

void Frm_Benchmarking::Cmb_Period_From_Click()
{
    Cmb_Period_TO->setEnabled(true);
    // A new start year discards the end year. The shared period keeps its former limits until a
    // new end is picked, but no output can open meanwhile, since Check_Controls finds this box
    // empty.
    Cmb_Period_TO->clear();
    const int from = Cmb_Period_From->currentText().toInt();
    // The start year is itself offered as an end, so a period of one year is possible.
    for (int y = from; y <= m_lastYear.toInt(); ++y)
        Cmb_Period_TO->addItem(QString::number(y));
    Cmb_Period_TO->setCurrentIndex(-1);
}

void Frm_Benchmarking::Cmb_Period_TO_Click()
{
    Global_Variables &g = m_ctx.g;
    // Both limits are stored together here, not when the start year is picked, so the shared state
    // does not get a new start with an old end.
    g.Period_From = Cmb_Period_From->currentText().toInt();
    g.Period_To = qint16(Cmb_Period_TO->currentText().toInt());
    if (auto e = checkCashFlowCompleteness(m_ctx.db.Main_Database, int(g.Period_From.toDouble()), g.Period_To)) {
        m_ctx.messages.error(*e, QStringLiteral(" "));
        return;
    }
    // Writes the list again so that its Cash Flow column shows the check for the new period.
    fillMSFlex();
}

void Frm_Benchmarking::Cmb_Currency_Click()
{
    const int i = Cmb_Currency->currentIndex();
    // Also covers the cleared box, whose index is -1.
    if (i < 0 || i >= m_currencies.size())
        return;
    // The abbreviation is loaded right after the ID because the two must name the same currency.
    // Both are only lent for the comparison; the destructor puts back the unit's own.
    m_ctx.g.Current_Currency_ID = qint32(m_currencies.at(i).id);
    Load_Currency_Abbreviation(m_ctx.db.masterData(), m_ctx.g, m_ctx.messages);
}

void Frm_Benchmarking::Cmb_Quantity_Click()
{
    const QString text = Cmb_Quantity->currentText();
    for (const Quantity &q : Quantities)
        if (text == QLatin1String(q.text)) {
            // Divisor and suffix must change together: "Million" sets 1000000 and "M", "Single"
            // sets 1 and an empty suffix.
            m_ctx.g.Quantity_Divisor = q.divisor;
            m_ctx.g.Quantity_Suffix = Variant(QString::fromLatin1(q.suffix));
        }
}

void Frm_Benchmarking::Cmb_Decimals_Click()
{
    m_ctx.g.Decimals = qint16(std::lround(plainNumber(Cmb_Decimals->currentText())));
}

void Frm_Benchmarking::Flexdata_Click()
{
    const int unit = currentRowUnit();
    if (unit == 0)
        return;
    // Remembered apart from the grid's current row, because the two mark buttons act on it later.
    // A click on a blank row returns above and leaves the previous choice in force.
    m_chosenUnit = unit;
    Update_Cash_Flow_Data();
    Format_Cash_Flow_Grid();
    lbl_Cash_Flow->setText(QStringLiteral(" Cash Flow Data: ") + Flexdata->textMatrix(Flexdata->currentRow(), ColName));
}

void Frm_Benchmarking::Update_Cash_Flow_Data()
{
    // The formatting runs after an error as well, so the columns keep at least their minimum
    // widths.
    if (auto e = showCashFlowRows(*m_cashFlow, m_ctx.db.Main_Database, m_chosenUnit))
        m_ctx.messages.error(*e, QStringLiteral(" "));
    Format_Cash_Flow_Grid();
}

void Frm_Benchmarking::Format_Cash_Flow_Grid()
{
    for (int c = 0; c < int(std::size(CashFlowColumns)); ++c) {
        // Headings on two lines: the second word under the first.
        const QString heading = m_cashFlow->headerData(c, Qt::Horizontal).toString();
        // "Net Investment" would become two lines. Calling this again for the same heading changes
        // nothing, as no space is left to replace.
        m_cashFlow->setHeaderData(c, Qt::Horizontal, QString(heading).replace(QLatin1Char(' '), QLatin1Char('\n')));
        m_cashFlow->setHeaderData(c, Qt::Horizontal, int(CashFlowColumns[c].alignment | Qt::AlignVCenter),
                                  Qt::TextAlignmentRole);
        // Amounts of a large unit are wider than the twips width; they are shown whole.
        const int width = twipsToPixels(DBGrid_Cash_Flow, CashFlowColumns[c].twips);
        // The column is first fitted to its contents and then widened to the minimum if it came
        // out narrower. At 96 dots per inch 1500 twips are 100 pixels, so a fitted 70 becomes 100
        // and a fitted 130 stays.
        DBGrid_Cash_Flow->resizeColumnToContents(c);
        if (DBGrid_Cash_Flow->columnWidth(c) < width)
            DBGrid_Cash_Flow->setColumnWidth(c, width);
    }
}

void Frm_Benchmarking::Flexdata_DblClick()
{
    const int unit = currentRowUnit();
    if (unit == 0)
        return;
    // Takes the unit from the row itself, so a double click does not depend on an earlier click
    // having set it.
    m_chosenUnit = unit;
    m_pendingAction = MarkChange::Toggle;
    Change_Selection();
}

void Frm_Benchmarking::Cmd_Select_BU_Click()
{
    // Applies to the unit clicked last. Change_Selection asks for a unit if there is none.
    m_pendingAction = MarkChange::Select;
    Change_Selection();
}

void Frm_Benchmarking::Cmd_Unselect_BU_Click()
{
    m_pendingAction = MarkChange::Unselect;
    Change_Selection();
}

void Frm_Benchmarking::Change_Selection()
{
    // Tells a unit that does not exist apart from a database error: the first brings a request to
    // select one, the second the error text.
    bool found = false;
    if (auto e = changeUnitMark(m_ctx.db.Main_Database, m_chosenUnit, m_pendingAction, found)) {
        m_ctx.messages.error(*e, QStringLiteral(" "));
        return;
    }
    if (!found) {
        m_ctx.messages.inform(QStringLiteral("Select a Business unit!"), QStringLiteral("Information"));
        return;
    }
    // Reached only after a successful change; the list takes the new mark from the database, not
    // from the grid.
    fillMSFlex();
}

void Frm_Benchmarking::Check_Controls()
{
    // Stops at the first empty box, so the user gets one message however many are missing. The
    // result is not returned but left in Benchmark_Mode, which openOutput reads next. Decimals is
    // left out because it starts with an item selected.
    for (QComboBox *box : {Cmb_Currency, Cmb_Quantity, Cmb_Period_From, Cmb_Period_TO})
        if (box->currentText().isEmpty()) {
            m_ctx.messages.inform(QStringLiteral("You must enter values in all fields!"),
                                  QStringLiteral("Missing Data"));
            m_ctx.g.Benchmark_Mode = 1;
            return;
        }
}

void Frm_Benchmarking::Cmd_VD_Click()
{
    openOutput(BenchmarkOutput::ValueDrivers);
}

void Frm_Benchmarking::Cmd_VC_Click()
{
    openOutput(BenchmarkOutput::ValueCreation);
}

void Frm_Benchmarking::Cmd_VB_Click()
{
    openOutput(BenchmarkOutput::ValueBoxes);
}

bool Frm_Benchmarking::runBenchmark()
{
    // Without a calculation object the run counts as refused, and the mode tells openOutput so.
    Calculations *calc = m_ctx.calculations;
    if (!calc) {
        m_ctx.g.Benchmark_Mode = 1;
        return false;
    }
    // The run stays on this thread (it rewrites the state and may ask through message boxes);
    // between two units it lets the window repaint and the Cancel button be pressed. The
    // dialog is application modal, so nothing else can be started meanwhile.
    auto progress = [this](int unit, int units, const QString &name) {
        // A run of up to QuietRun units shows no dialog and cannot be cancelled; true tells the
        // calculation to go on.
        if (units <= QuietRun)
            return true;
        // Created at the first report of a longer run and used again for the following units.
        if (!m_progress) {
            m_progress = new QProgressDialog(this);
            m_progress->setObjectName(QStringLiteral("Benchmark_Progress"));
            m_progress->setWindowTitle(QStringLiteral("Benchmarking"));
            m_progress->setWindowModality(Qt::ApplicationModal);
            m_progress->setMinimumDuration(0);
            // By default the dialog resets and hides itself when the value reaches the maximum.
            // Its end is decided below, after the calculation returns.
            m_progress->setAutoClose(false);
            m_progress->setAutoReset(false);
            m_progress->setRange(0, units);
            m_progress->setMinimumWidth(360);
            m_progress->show();
        }
        m_progress->setLabelText(QStringLiteral("Unit %1 of %2: %3").arg(unit).arg(units).arg(shownName(name)));
        // Shows the units already finished: while unit 3 of 10 is in work, the bar stands at 2.
        m_progress->setValue(unit - 1);
        // Needed for the press on Cancel to arrive at all, since the calculation holds the thread.
        // It must come before the question in the next line.
        QCoreApplication::processEvents();
        return !m_progress->wasCanceled();
    };
    const bool ok = calc->Calculate_Benchmark(progress);
    // Short runs never made a dialog, hence the test.
    if (m_progress)
        m_progress->deleteLater();
    return ok;
}

void Frm_Benchmarking::openOutput(BenchmarkOutput output)
{
    Global_Variables &g = m_ctx.g;
    // Leaves its verdict in Benchmark_Mode. The mode is tested twice below: first to skip the run
    // when a box is empty, then again because the run can set it too.
    Check_Controls();
    if (g.Benchmark_Mode != 1)
        runBenchmark();
    // Stays null when the mode is 1, when no report factory is set, or when the factory gives no
    // window. All three end in the same way below.
    QWidget *window = nullptr;
    if (g.Benchmark_Mode != 1) {
        if (output == BenchmarkOutput::ValueBoxes)
            window = new Frm_Value_Boxes(m_ctx, m_ctx.shell ? m_ctx.shell->mainWindow() : nullptr);
        else if (reportFactory())
            window = reportFactory()(m_ctx, output);
    }
    if (!window) {
        // Refused, failed or cancelled: marks, checks and choices stay as they are.
        g.Benchmark_Mode = 0;
        return;
    }
    // Kept so that the destructor can cut the connection made below.
    m_output = window;
    // Closing must also delete the output, because its destroyed signal is what brings this window
    // back.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // This window comes back when the output is gone, if it still exists itself.
    QPointer<Frm_Benchmarking> self(this);
    connect(window, &QObject::destroyed, this, [self] {
        if (self)
            self->frame()->show();
    });
    // The output shows one run's figures: a change of the data behind them closes it (the
    // main window closes this window alike).
    connect(&g.dataEvents, &DataEvents::dataChanged, window, &QWidget::close);
    // Hidden, not closed, so the list, the choices and the comparison currency last as long as the
    // output is open.
    frame()->hide();
    // A report opens shown; the value boxes are shown here.
    if (!window->isVisible())
        window->showMaximized();
    window->raise();
    window->activateWindow();
}

// The widget to show or hide. Inside an MDI area that is the subwindow around this one, as hiding
// only the content would leave an empty frame behind.
QWidget *Frm_Benchmarking::frame()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub;
    return this;
}

void Frm_Benchmarking::Cmd_Close_Click()
{
    // For the same reason the subwindow is closed when there is one, and the widget itself only
    // when it stands alone.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

} // namespace tarvik
