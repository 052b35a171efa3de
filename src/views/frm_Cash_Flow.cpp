#include "frm_Cash_Flow.h"

#include "core/ShownText.h"

#include <QScrollBar>

#include <algorithm>

#include "core/NumberPattern.h"
#include "engine/Calculations.h"
#include "widgets/FlexGrid.h"
#include "widgets/Fonts.h"
#include "widgets/GridExport.h"

#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

namespace {

const QColor Black(0, 0, 0);
const QColor Green(0, 128, 0);
const QColor Red(128, 0, 0);
const QColor Blue(0, 0, 255);
const QColor Navy(0, 0, 128);
const QColor White(255, 255, 255);
constexpr int SeparatorTwips = 10;
constexpr int PaddingTwips = 200;

} // namespace

const frm_Cash_Flow::Line frm_Cash_Flow::Lines[11] = {
    {3, "Sales", Black, CashFlowColumn::Sales, false},
    {4, "Costs", Black, CashFlowColumn::Costs, false},
    {6, "Operating Surplus", Black, CashFlowColumn::OS, false},
    {8, "Working Capital Movement", Black, CashFlowColumn::WCM, false},
    {9, "Non-strategic Investments", Black, CashFlowColumn::NSI, false},
    {11, "Operating Cash Flow", Green, CashFlowColumn::OCF, false},
    {13, "Operating Cash Flow Demand", Red, CashFlowColumn::OCFD, false},
    {15, "Cash Value Added", Blue, CashFlowColumn::CVA, false},
    {17, "CVA Index", Black, CashFlowColumn::CVAI, false},
    {19, "Strategic Investments", Black, CashFlowColumn::SI, false},
    {21, "Cash Flow", Black, CashFlowColumn::CF, false},
};

frm_Cash_Flow::frm_Cash_Flow(Context &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("frm_Cash_Flow"));
    setWindowTitle(QStringLiteral("Cash Flow Report"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::HighlightedText));
    setPalette(pal);
    setAutoFillBackground(true);

    lbl_BU = new QLabel(this);
    lbl_BU->setObjectName(QStringLiteral("lbl_BU"));
    lbl_BU->setFont(QFont(sheetFontFamily(), 18, QFont::Bold));
    lbl_Currency = new QLabel(this);
    lbl_Currency->setObjectName(QStringLiteral("lbl_Currency"));
    lbl_Currency->setFont(QFont(sheetFontFamily(), 12, QFont::Bold));

    Grid1 = new FlexGrid(this);
    GridExport::install(Grid1, m_ctx.messages, QStringLiteral("Cash Flow Report"));
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setShowGrid(false);
    // A click gives it the keys (Ctrl+C); nothing is selected, so no focus rectangle shows.
    Grid1->setFocusPolicy(Qt::ClickFocus);
    Grid1->setSelectionMode(QAbstractItemView::NoSelection);
    Grid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Grid1->verticalHeader()->setMinimumSectionSize(1); // the 10-twip rules
    Grid1->horizontalHeader()->setMinimumSectionSize(0);
    QPalette gridPal = Grid1->palette();
    // Below the last line the grid goes on white: a grey block there looked like a gap.
    gridPal.setColor(QPalette::Base, White);
    Grid1->setPalette(gridPal); // the fixed column's view takes it over
    // The labels stay in view while the years scroll, one whole year at a time, so that no
    // figure shows cut off beside them.
    Grid1->setFrozenFixedCols(true);
    // At least the designed width; a larger window gives the grid the rest.
    Grid1->setMinimumWidth(twipsToPixels(Grid1, GridWidthTwips));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 12);
    layout->setSpacing(4);
    layout->addWidget(lbl_BU);
    layout->addWidget(lbl_Currency);
    layout->addSpacing(6);
    layout->addWidget(Grid1, 1);

    Form_Load();
}

void frm_Cash_Flow::Form_Load()
{
    const Global_Variables &g = m_ctx.g;
    lbl_BU->setText(shownName(g.Current_BU_Name));
    lbl_Currency->setText(QStringLiteral("Currency: ") + g.Quantity_Suffix.toString() +
                          g.Currency_Abbreviation.toString());
    // The grid's font may have changed since the last fill.
    m_textTwips.clear();
    m_advances.reset();
    FlexGrid::Fill fill(*Grid1); // thousands of cells: one repaint, not one per cell
    FormatGrids();
    PrintValues();
}

void frm_Cash_Flow::refresh()
{
    const int column = Grid1->horizontalScrollBar()->value();
    const int row = Grid1->verticalScrollBar()->value();
    Grid1->clearAll();
    Form_Load();
    Grid1->horizontalScrollBar()->setValue(column);
    Grid1->verticalScrollBar()->setValue(row);
}

void frm_Cash_Flow::FormatGrids()
{
    const Global_Variables &g = m_ctx.g;
    const int n = qMax(0, int(g.Last_Year.toDouble()) - g.Start_Year + 1);
    Grid1->setRows(GridRows);
    Grid1->setFixedRows(2);
    Grid1->setFixedCols(1);
    Grid1->setCols(n + 2);
    // The body is white like the fixed cells; only the area past the last cell is grey. Each
    // cell is made once with its whole look (the figures' cells by PrintValues).
    const FlexGrid::CellStyle white{QColor(), White, false};
    for (int c = 0; c < n + 2; ++c)
        Grid1->setCellStyle(0, c, white);
    for (int c = 1; c <= n; ++c)
        Grid1->setCell(1, c, QString::number(g.Start_Year + c - 1), {QColor(), White, true});
    Grid1->setCellStyle(1, 0, white);
    Grid1->setCellStyle(1, n + 1, white);
    for (int c = 1; c <= n; ++c) {
        Grid1->setColAlignment(c, Qt::AlignRight);
        Grid1->item(1, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    // The labels column follows the font: at least 2700 twips, wide enough for every label.
    int labelTwips = LabelColumnTwips;
    for (const Line &line : Lines) {
        Grid1->setCell(line.row, 0, QString::fromLatin1(line.label), {line.color, White, line.bold});
        labelTwips = qMax(labelTwips, textTwips(QString::fromLatin1(line.label), line.bold) + PaddingTwips);
    }
    Grid1->setColWidthTwips(0, labelTwips);

    for (int row : SeparatorRows) {
        Grid1->setRowHeightTwips(row, SeparatorTwips);
        Grid1->setCellStyle(row, 0, {QColor(), Navy, false});
    }
    // The rows no line fills, and the filler column, white.
    for (int r = 2; r < GridRows; ++r) {
        const bool line = std::any_of(std::begin(Lines), std::end(Lines), [&](const Line &l) { return l.row == r; });
        const bool separator = std::find(std::begin(SeparatorRows), std::end(SeparatorRows), r) != std::end(SeparatorRows);
        if (!line && !separator)
            for (int c = 0; c <= n; ++c)
                Grid1->setCellStyle(r, c, white);
        Grid1->setCellStyle(r, n + 1, white);
    }
    Grid1->setColWidthTwips(n + 1, FillerTwips);
}

QString frm_Cash_Flow::cellText(int year, const Line &line, const QString &format) const
{
    const Calculations *calc = m_ctx.calculations;
    if (!calc || !calc->Cash_Flow_Table.contains(year, line.column))
        return {};
    const CashFlowCell &cell = calc->Cash_Flow_Table(year, line.column);
    if (!cell)
        return {};
    // The index is a ratio: two decimals whatever the amounts show.
    return formatNumber(*cell, line.column == CashFlowColumn::CVAI ? QStringLiteral("0.00") : format);
}

bool frm_Cash_Flow::mayBeWider(const QString &text, int twips) const
{
    // The advances of its characters with two pixels each to spare for kerning and rounding:
    // a text within that bound of a width already measured cannot widen the column.
    if (!m_advances)
        m_advances.emplace(Grid1->font());
    int bound = 0;
    for (const QChar ch : text) {
        auto a = m_advances->advance.constFind(ch.unicode());
        if (a == m_advances->advance.constEnd())
            a = m_advances->advance.insert(ch.unicode(), m_advances->metrics.horizontalAdvance(ch));
        bound += *a + 2;
    }
    return pixelsToTwips(Grid1, bound) > twips;
}

int frm_Cash_Flow::textTwips(const QString &text, bool bold) const
{
    auto it = m_textTwips.constFind({text, bold});
    if (it == m_textTwips.constEnd()) {
        QFont f = Grid1->font();
        f.setBold(bold);
        it = m_textTwips.insert({text, bold}, pixelsToTwips(Grid1, QFontMetrics(f).horizontalAdvance(text)));
    }
    return *it;
}

void frm_Cash_Flow::PrintValues()
{
    const Global_Variables &g = m_ctx.g;
    const QString format = Number_Format(g);
    const int n = Grid1->cols() - 2;
    // The running widest text, not reset between columns: a narrow year after a wide one
    // keeps the wide width. Every line counts, so that no figure is cut off.
    int widest = 0;
    for (int c = 1; c <= n; ++c) {
        const int year = g.Start_Year + c - 1;
        for (const Line &line : Lines) {
            const QString text = cellText(year, line, format);
            Grid1->setCell(line.row, c, text, {line.color, White, false});
            if (mayBeWider(text, widest))
                widest = qMax(widest, textTwips(text, false));
        }
        for (int row : SeparatorRows)
            Grid1->setCellStyle(row, c, {QColor(), Navy, false});
        int width = widest + PaddingTwips;
        const int heading = textTwips(Grid1->textMatrix(1, c), true) + PaddingTwips;
        if (heading > width)
            width = heading;
        Grid1->setColWidthTwips(c, width);
    }

    // The filler column takes up what is left of the grid's width, so that the columns end
    // at its edge; when they are wider already, the grid scrolls.
    fitFiller();
}

void frm_Cash_Flow::fitFiller()
{
    const int filler = Grid1->cols() - 1;
    if (filler < 1)
        return;
    Grid1->ensurePolished();
    // Before the first show the grid has its minimum width only.
    const int inner = qMax(Grid1->width(), Grid1->minimumWidth()) - 2 * Grid1->frameWidth();
    int sum = 0;
    for (int c = 0; c < filler; ++c)
        sum += Grid1->columnWidth(c);
    Grid1->setColumnWidth(filler, qMax(twipsToPixels(Grid1, FillerTwips), inner - sum));
}

void frm_Cash_Flow::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    fitFiller();
}

} // namespace tarvik
