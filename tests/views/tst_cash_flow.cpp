#include "core/NumberPattern.h"
#include "engine/Calculations.h"
#include "support/Fixture.h"
#include "support/SmallUnit.h"
#include "support/Screenshot.h"
#include "views/frm_Cash_Flow.h"
#include "widgets/FlexGrid.h"
#include "widgets/GridExport.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

using namespace tarvik;
using test::Fixture;

namespace {

const QColor Navy(0, 0, 128);
const QColor White(255, 255, 255);

// A Calculations object holding a cash flow table over `from`..`to`, every cell 0.
struct Results
{
    explicit Results(Fixture &f, int from, int to)
        : calc(f.ctx)
    {
        // The context gets the address of this object's own member, so a Results has to stay where
        // it was built. It is declared after its Fixture and before the window that reads through
        // the context.
        f.ctx.calculations = &calc;
        f.g.Start_Year = qint16(from);
        f.g.Last_Year = Variant(to);
        calc.Cash_Flow_Table.redim(IndexRange{from, to}, IndexRange{1, CashFlowColumn::Count});
        // A resized table starts with empty cells, which the report shows as blank text. Zeroing
        // them gives a figure in every line, so a test sees a blank only where it asked for one.
        for (int y = from; y <= to; ++y)
            for (int c = 1; c <= CashFlowColumn::Count; ++c)
                calc.Cash_Flow_Table(y, c) = 0.0;
    }
    void set(int year, int column, CashFlowCell value) { calc.Cash_Flow_Table(year, column) = value; }
    Calculations calc;
};

// The width in pixels the report gives a text: its advance in twips, plus 200 twips.
int paddedWidth(const FlexGrid *grid, const QString &text, bool bold)
{
    // The 200 twips are added before converting back to pixels, so there is one final rounding.
    // Converting the padding by itself and adding pixels could come out one pixel off.
    QFont font = grid->font();
    font.setBold(bold);
    return twipsToPixels(grid, pixelsToTwips(grid, QFontMetrics(font).horizontalAdvance(text)) + 200);
}

// Looks a line up by its exact label in the window's own table, so the tests need not repeat row
// numbers. An unknown label gives -1, which is no grid row.
int rowOf(const QString &label)
{
    for (const auto &line : frm_Cash_Flow::Lines)
        if (QLatin1String(line.label) == label)
            return line.row;
    return -1;
}

} // namespace

class CashFlowReportTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void layout();
    void everyLine_data();
    void everyLine();
    void decimals_data();
    void decimals();
    void emptyCell();
    void runningWidth_data();
    void runningWidth();
    void oneYear();
    void wideReportScrolls();
    void labelsStayInView();
    void clickThenCtrlCCopiesTheGrid_data();
    void clickThenCtrlCCopiesTheGrid();
    void figuresOfAnEngineRun();
};

// The expected texts are written with English commas and points, so the default locale is pinned
// before the first window is built and does not come from the machine.
void CashFlowReportTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Headings, labels and their colours, the rules, the year headings and the grid's looks.
void CashFlowReportTest::layout()
{
    Fixture f;
    f.g.Current_BU_Name = QStringLiteral("Paper Mill");
    f.g.Quantity_Suffix = Variant(QStringLiteral("K"));
    f.g.Currency_Abbreviation = Variant(QStringLiteral("SEK"));
    Results r(f, 1996, 1997);
    frm_Cash_Flow w(f.ctx);

    QCOMPARE(w.windowTitle(), QStringLiteral("Cash Flow Report"));
    QCOMPARE(w.lbl_BU->text(), QStringLiteral("Paper Mill"));
    QCOMPARE(w.lbl_Currency->text(), QStringLiteral("Currency: KSEK"));
    QVERIFY(w.lbl_BU->font().bold() && w.lbl_BU->font().pointSize() == 18);
    QVERIFY(w.lbl_Currency->font().bold() && w.lbl_Currency->font().pointSize() == 12);

    FlexGrid *g = w.Grid1;
    QCOMPARE(g->rows(), 35);
    QCOMPARE(g->fixedRows(), 2);
    QCOMPARE(g->fixedCols(), 1);
    QCOMPARE(g->cols(), 4);
    QVERIFY(!g->showGrid());
    QCOMPARE(g->selectionMode(), QAbstractItemView::NoSelection);
    QCOMPARE(g->focusPolicy(), Qt::ClickFocus); // for Ctrl+C
    QCOMPARE(g->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(g->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(g->minimumWidth(), twipsToPixels(g, 11800));
    QVERIFY(g->columnWidth(0) >= twipsToPixels(g, 2700));

    const QList<std::tuple<int, QString, QColor>> labels = {
        {3, "Sales", Qt::black},
        {4, "Costs", Qt::black},
        {6, "Operating Surplus", Qt::black},
        {8, "Working Capital Movement", Qt::black},
        {9, "Non-strategic Investments", Qt::black},
        {11, "Operating Cash Flow", QColor(0, 128, 0)},
        {13, "Operating Cash Flow Demand", QColor(128, 0, 0)},
        {15, "Cash Value Added", QColor(0, 0, 255)},
        {17, "CVA Index", Qt::black},
        {19, "Strategic Investments", Qt::black},
        {21, "Cash Flow", Qt::black},
    };
    for (const auto &[row, label, color] : labels) {
        QCOMPARE(g->textMatrix(row, 0), label);
        QCOMPARE(g->cellForeColor(row, 0), color);
        QVERIFY(!g->cellFontBold(row, 0));
        // A label is never cut off.
        QVERIFY(g->columnWidth(0) >= QFontMetrics(g->font()).horizontalAdvance(label) + 6);
    }
    for (int row : {0, 2, 7, 12, 16, 18, 22, 30, 34})
        for (int c = 0; c < g->cols(); ++c)
            QCOMPARE(g->textMatrix(row, c), QString());

    QCOMPARE(g->textMatrix(1, 1), QStringLiteral("1996"));
    QCOMPARE(g->textMatrix(1, 2), QStringLiteral("1997"));
    QCOMPARE(g->textMatrix(1, 3), QString());
    QVERIFY(g->cellFontBold(1, 1) && g->cellFontBold(1, 2));

    for (int row : {5, 10, 14, 20}) {
        QCOMPARE(g->rowHeight(row), qMax(1, twipsToPixels(g, 10)));
        for (int c = 0; c <= 2; ++c)
            QCOMPARE(g->cellBackColor(row, c), Navy);
        QCOMPARE(g->cellBackColor(row, 3), White); // the filler column has no rule
    }
    QCOMPARE(g->cellBackColor(0, 0), White);
    QCOMPARE(g->cellBackColor(1, 2), White);
    QCOMPARE(g->cellBackColor(3, 1), White);
    test::screenshot(&w, QStringLiteral("cash_flow_layout"));
}

// The texts are the values that everyLine() stores, as the report formats them, so both places
// have to change together. For example the 12000 stored in column 2 for 1997 is "12,000" here.
void CashFlowReportTest::everyLine_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("in1996");
    QTest::addColumn<QString>("in1997");
    QTest::addColumn<QColor>("color");
    // clang-format off
    QTest::newRow("sales") << "Sales" << "1,000" << "12,000" << QColor(Qt::black);
    QTest::newRow("costs") << "Costs" << "-700" << "-7,000" << QColor(Qt::black);
    QTest::newRow("operating surplus") << "Operating Surplus" << "300" << "5,000" << QColor(Qt::black);
    QTest::newRow("working capital movement") << "Working Capital Movement" << "0" << "50" << QColor(Qt::black);
    QTest::newRow("non-strategic investments") << "Non-strategic Investments" << "-20" << "-25" << QColor(Qt::black);
    QTest::newRow("operating cash flow") << "Operating Cash Flow" << "280" << "5,025" << QColor(0, 128, 0);
    QTest::newRow("demand") << "Operating Cash Flow Demand" << "0" << "4,000" << QColor(128, 0, 0);
    QTest::newRow("cash value added") << "Cash Value Added" << "280" << "1,025" << QColor(0, 0, 255);
    // The index keeps two decimals while amounts show none: its zero is "0.00" where the demand's
    // is "0", and 1.25625 becomes "1.26".
    QTest::newRow("CVA index") << "CVA Index" << "0.00" << "1.26" << QColor(Qt::black);
    QTest::newRow("strategic investments") << "Strategic Investments" << "-1,500" << "-300" << QColor(Qt::black);
    QTest::newRow("cash flow") << "Cash Flow" << "-1,220" << "4,725" << QColor(Qt::black);
    // clang-format on
}

// Each line shows its own result column of Cash_Flow_Table, year by year; the unit ID, the
// working capital level and the NPV developments are not shown.
void CashFlowReportTest::everyLine()
{
    QFETCH(QString, label);
    QFETCH(QString, in1996);
    QFETCH(QString, in1997);
    QFETCH(QColor, color);

    Fixture f;
    Results r(f, 1996, 1997);
    // Table columns count from 1, so entry c - 1 belongs to column c. The 1996 values repeat 280
    // and 0, but those of 1997 are all different, so a line wired to the wrong column fails there.
    // The values 7, 150, 903 and 904 belong to columns without a line and appear in no expected
    // text.
    const double y1996[] = {7, 1000, -700, 300, 200, 0, -20, 280, 0, 280, 0, -1500, -1220, 901, 902};
    const double y1997[] = {7, 12000, -7000, 5000, 150, 50, -25, 5025, 4000, 1025, 1.25625, -300, 4725, 903, 904};
    for (int c = 1; c <= 15; ++c) {
        r.set(1996, c, y1996[c - 1]);
        r.set(1997, c, y1997[c - 1]);
    }
    frm_Cash_Flow w(f.ctx);
    const int row = rowOf(label);
    QCOMPARE(w.Grid1->textMatrix(row, 1), in1996);
    QCOMPARE(w.Grid1->textMatrix(row, 2), in1997);
    QCOMPARE(w.Grid1->textMatrix(row, 3), QString());
    for (int c = 1; c <= 2; ++c) {
        QCOMPARE(w.Grid1->cellForeColor(row, c), color);
        QVERIFY(!w.Grid1->cellFontBold(row, c));
    }
}

void CashFlowReportTest::decimals_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("sales");
    QTest::addColumn<QString>("index");
    // clang-format off
    QTest::newRow("0 decimals") << 0 << "1,234,568" << "1.24";
    QTest::newRow("3 decimals") << 3 << "1,234,567.891" << "1.24";
    // With Decimals at 5 the amount comes out plain, neither grouped nor padded: 1234567.8905 and
    // not 1,234,567.89050. The index does not follow Decimals and stays at 1.24.
    QTest::newRow("no pattern beyond 3") << 5 << "1234567.8905" << "1.24";
    // clang-format on
}

// Amounts follow Decimals; the CVA index always shows two decimals without grouping.
void CashFlowReportTest::decimals()
{
    QFETCH(int, decimals);
    QFETCH(QString, sales);
    QFETCH(QString, index);
    Fixture f;
    f.g.Decimals = qint16(decimals);
    Results r(f, 2000, 2000);
    r.set(2000, CashFlowColumn::Sales, 1234567.8905);
    // The third decimal is a 5, so this value also pins the rounding: 1.235 has to show as 1.24,
    // not 1.23.
    r.set(2000, CashFlowColumn::CVAI, 1.235);
    frm_Cash_Flow w(f.ctx);
    QCOMPARE(w.Grid1->textMatrix(rowOf("Sales"), 1), sales);
    QCOMPARE(w.Grid1->textMatrix(rowOf("CVA Index"), 1), index);
}

// An empty result shows as an empty cell, and a window over arrays that do not hold the
// state's years shows no figures rather than failing.
void CashFlowReportTest::emptyCell()
{
    Fixture f;
    Results r(f, 2000, 2001);
    // Only the cash flow of 2000 is emptied. The 0 left in 2001 must still show as "0", which
    // tells an empty result from a zero one.
    r.set(2000, CashFlowColumn::CF, std::nullopt);
    {
        frm_Cash_Flow w(f.ctx);
        QCOMPARE(w.Grid1->textMatrix(rowOf("Cash Flow"), 1), QString());
        QCOMPARE(w.Grid1->textMatrix(rowOf("Cash Flow"), 2), QStringLiteral("0"));
    }
    // The state now claims 2000 to 2003 while the table still ends at 2001. That makes 1 + 4 + 1 =
    // 6 columns: column 2 is 2001 and keeps its zero, column 4 is 2003 and has nothing to show.
    f.g.Last_Year = Variant(2003);
    frm_Cash_Flow w(f.ctx);
    QCOMPARE(w.Grid1->cols(), 6);
    QCOMPARE(w.Grid1->textMatrix(rowOf("Sales"), 2), QStringLiteral("0"));
    QCOMPARE(w.Grid1->textMatrix(rowOf("Sales"), 4), QString());
}

void CashFlowReportTest::runningWidth_data()
{
    QTest::addColumn<QList<double>>("cashFlow");
    QTest::addColumn<QList<double>>("sales");
    QTest::addColumn<QList<int>>("widestYear"); // per column: the year whose text sets its width, 0 for the heading
    // clang-format off
    QTest::newRow("wide before narrow keeps the wide width") << QList<double>{123456789, 5, 6} << QList<double>{0, 0, 0} << QList<int>{2000, 2000, 2000};
    // The first year has only the narrow 5, so its heading decides the width. From 2001 on the
    // width of 123,456,789 is carried along, and the 7 of 2002 does not shrink its column again.
    QTest::newRow("narrow before wide") << QList<double>{5, 123456789, 7} << QList<double>{0, 0, 0} << QList<int>{0, 2001, 2001};
    QTest::newRow("heading wider than every figure") << QList<double>{1, 2, 3} << QList<double>{0, 0, 0} << QList<int>{0, 0, 0};
    // A negative year means that the Sales text of that year sets the width instead of the cash
    // flow text. Here -2000 stands for 2,400,000,000, the first sales value, which also holds for
    // the two columns after it.
    QTest::newRow("sales wider than the cash flow") << QList<double>{10, 20, 30} << QList<double>{2400000000.0, 7, 8} << QList<int>{-2000, -2000, -2000};
    // clang-format on
}

// Column widths: the widest figure seen so far, left to right, plus 200 twips; a heading
// wider than that gets its own width plus 200 twips.
void CashFlowReportTest::runningWidth()
{
    QFETCH(QList<double>, cashFlow);
    QFETCH(QList<double>, sales);
    QFETCH(QList<int>, widestYear);
    Fixture f;
    Results r(f, 2000, 2002);
    for (int i = 0; i < 3; ++i) {
        r.set(2000 + i, CashFlowColumn::CF, cashFlow[i]);
        r.set(2000 + i, CashFlowColumn::Sales, sales[i]);
    }
    frm_Cash_Flow w(f.ctx);
    FlexGrid *g = w.Grid1;
    for (int c = 1; c <= 3; ++c) {
        const int year = widestYear[c - 1];
        // The bold heading is the lower bound for each column, and a figure in normal weight can
        // only raise it. Column c shows the year 2000 + c - 1, so column 3 is measured with
        // "2002".
        int expected = paddedWidth(g, QString::number(2000 + c - 1), true);
        if (year > 0)
            expected = qMax(expected, paddedWidth(g, formatNumber(cashFlow[year - 2000], "#,#0"), false));
        else if (year < 0)
            expected = qMax(expected, paddedWidth(g, formatNumber(sales[-year - 2000], "#,#0"), false));
        QCOMPARE(g->columnWidth(c), expected);
        // Every figure of the column fits.
        for (const auto &line : frm_Cash_Flow::Lines)
            QVERIFY(g->columnWidth(c) >= QFontMetrics(g->font()).horizontalAdvance(g->textMatrix(line.row, c)) + 6);
    }
}

// One year: labels, the year and the filler, which takes up the rest of the grid's width.
void CashFlowReportTest::oneYear()
{
    Fixture f;
    Results r(f, 2010, 2010);
    r.set(2010, CashFlowColumn::CF, 42);
    frm_Cash_Flow w(f.ctx);
    FlexGrid *g = w.Grid1;
    QCOMPARE(g->cols(), 3);
    QCOMPARE(g->textMatrix(1, 1), QStringLiteral("2010"));
    QCOMPARE(g->textMatrix(rowOf("Cash Flow"), 1), QStringLiteral("42"));
    // The frame takes its width on both sides of the grid, so the columns have to add up to what
    // lies between the two edges. A sum that is larger would bring up the scroll bar.
    const int inner = g->width() - 2 * g->frameWidth();
    QCOMPARE(g->columnWidth(0) + g->columnWidth(1) + g->columnWidth(2), inner);
    QVERIFY(g->columnWidth(2) > twipsToPixels(g, 200));
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Equal ends of the bar's range mean that there is nothing to scroll.
    QCOMPARE(g->horizontalScrollBar()->maximum(), g->horizontalScrollBar()->minimum());
    QVERIFY(!g->horizontalScrollBar()->isVisible());
    // A larger window: the grid fills it, its columns still end at its edge.
    w.resize(1500, 900);
    // The new window size reaches the grid through layout events, so its width is polled until it
    // has grown before the columns are added up.
    QTRY_VERIFY(g->width() > 1400);
    QCOMPARE(g->columnWidth(0) + g->columnWidth(1) + g->columnWidth(2), g->width() - 2 * g->frameWidth());
}

// Columns wider than the grid together: the filler keeps its default width, the grid scrolls.
void CashFlowReportTest::wideReportScrolls()
{
    Fixture f;
    Results r(f, 1990, 2019);
    for (int y = 1990; y <= 2019; ++y)
        r.set(y, CashFlowColumn::CF, 987654321.0);
    frm_Cash_Flow w(f.ctx);
    FlexGrid *g = w.Grid1;
    // Thirty years plus labels and filler make 32 columns, so column 31 is the filler and column
    // 30 is 2019. The same cash flow in each year leaves the year columns equally wide.
    QCOMPARE(g->cols(), 32);
    QCOMPARE(g->columnWidth(31), twipsToPixels(g, 200));
    QCOMPARE(g->columnWidth(30), g->columnWidth(1));
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(g->horizontalScrollBar()->maximum() > 0);
    QVERIFY(g->horizontalScrollBar()->isVisible());
    QVERIFY(!g->verticalScrollBar()->isVisible());
}

// The fixed column stays in view while the years scroll, one whole year at a time: the
// labels' strip looks the same wherever the grid is scrolled to, the first year in view starts
// right beside it, and the last year shows whole.
void CashFlowReportTest::labelsStayInView()
{
    Fixture f;
    Results r(f, 1990, 2019);
    for (int y = 1990; y <= 2019; ++y) {
        // Sales differ from year to year. If the years slid under the label column while
        // scrolling, the pictures of the strip would differ too.
        r.set(y, CashFlowColumn::Sales, 1234567.0 + y);
        r.set(y, CashFlowColumn::OCF, 1234.0);
        r.set(y, CashFlowColumn::CF, 987654321.0);
    }
    frm_Cash_Flow w(f.ctx);
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    FlexGrid *g = w.Grid1;
    QScrollBar *bar = g->horizontalScrollBar();
    QVERIFY(bar->maximum() > bar->minimum());
    // The strip covers the label column inside the frame, as high as the viewport. QRect::right()
    // is the last pixel within the rectangle, so the viewport with the years has to begin one
    // pixel further on.
    const QRect strip(g->frameWidth(), g->frameWidth(), g->columnWidth(0), g->viewport()->height());
    QCOMPARE(g->viewport()->x(), strip.right() + 1);
    const QImage first = g->grab(strip).toImage();
    // The strip shows the labels: the navy rules and the green of "Operating Cash Flow".
    bool navy = false, green = false;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            // The rules are matched exactly, but the edges of letters are blended with the
            // background. Green therefore only has to exceed red and blue by more than 60, which
            // the label colour (0, 128, 0) does by 128.
            const QColor p = first.pixelColor(x, y);
            navy = navy || p == Navy;
            green = green || (p.green() > p.red() + 60 && p.green() > p.blue() + 60);
        }
    QVERIFY(navy && green);
    QCOMPARE(g->columnAt(0), 1);
    QCOMPARE(g->columnViewportPosition(1), 0);

    // One step checks that a single scroll value moves by a whole column, and the maximum checks
    // the far end. At both, the column at the left edge must start at position 0.
    for (int value : {bar->minimum() + 1, bar->maximum()}) {
        bar->setValue(value);
        QApplication::processEvents();
        QCOMPARE(g->grab(strip).toImage(), first);
        QCOMPARE(g->columnViewportPosition(g->columnAt(0)), 0); // no figure cut off at the left
    }
    // The last column is the filler, so the last year is one before it: 32 - 2 = 30 here.
    const int last = g->cols() - 2;
    QVERIFY(g->columnViewportPosition(last) >= 0);
    QVERIFY(g->columnViewportPosition(last) + g->columnWidth(last) <= g->viewport()->width());
    test::screenshot(&w, QStringLiteral("cash_flow_scrolled_to_the_end"));
}

void CashFlowReportTest::clickThenCtrlCCopiesTheGrid_data()
{
    QTest::addColumn<bool>("onLabels");
    QTest::newRow("a year's figure") << false;
    QTest::newRow("the fixed labels") << true;
}

// The grid takes the keys on a click anywhere in it; Ctrl+C then copies the whole report, as
// nothing in it is ever selected.
void CashFlowReportTest::clickThenCtrlCCopiesTheGrid()
{
    QFETCH(bool, onLabels);
    Fixture f;
    Results r(f, 1990, 2019);
    for (int y = 1990; y <= 2019; ++y)
        r.set(y, CashFlowColumn::Sales, 1000.0 + y);
    frm_Cash_Flow w(f.ctx);
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    FlexGrid *g = w.Grid1;
    QApplication::clipboard()->clear();
    QWidget *target = g->viewport();
    QPoint at(g->columnViewportPosition(1) + 5, g->rowViewportPosition(rowOf(QStringLiteral("Sales"))) + 3);
    if (onLabels) {
        target = QApplication::widgetAt(g->mapToGlobal(QPoint(g->frameWidth() + 10, g->height() / 2)));
        QVERIFY(target && target != g->viewport());
        at = QPoint(5, 5);
    }
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    QVERIFY(g->hasFocus());
    test::screenshot(&w, QStringLiteral("cash_flow_clicked_") + QString::number(onLabels));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    QVERIFY(copied.contains(QStringLiteral("Sales\t")));
    QCOMPARE(copied, toTabSeparated(GridExport::find(&w)->table(false)));
    QVERIFY(copied.section(QLatin1Char('\n'), 0, 0).contains(QStringLiteral("1990")));
    QVERIFY(copied.section(QLatin1Char('\n'), 0, 0).contains(QStringLiteral("2019")));
}

// The report of a real run shows, cell by cell, what the engine stored for each year.
void CashFlowReportTest::figuresOfAnEngineRun()
{
    Fixture f(Fixture::Data::Empty, 2000);
    test::addSmallUnit(f);
    f.g.Decimals = 2;
    Calculations calc(f.ctx);
    f.ctx.calculations = &calc;
    QVERIFY(calc.Calculate_All());
    QCOMPARE(f.messages.records.size(), 0);

    frm_Cash_Flow w(f.ctx);
    FlexGrid *g = w.Grid1;
    QCOMPARE(g->cols(), 1 + (2002 - 1997 + 1) + 1);
    const QStringList fields = {"Sales", "Costs", "OS", "WCM", "NSI", "OCF", "OCFD", "CVA", "CVAI", "SI", "CF"};
    const QStringList rows = f.rows(QStringLiteral("SELECT Year, ") + fields.join(QStringLiteral(", ")) +
                                    QStringLiteral(" FROM Cash_Flow_Results ORDER BY Year"));
    QCOMPARE(rows.size(), 6);
    for (int c = 1; c <= rows.size(); ++c) {
        const QStringList values = rows[c - 1].split(QLatin1Char('|'));
        QCOMPARE(g->textMatrix(1, c), values[0]);
        for (int k = 0; k < 11; ++k) {
            const QString expected = formatNumber(values[k + 1].toDouble(), k == 8 ? "0.00" : "#,#0.00");
            QCOMPARE(g->textMatrix(frm_Cash_Flow::Lines[k].row, c), expected);
        }
    }
}

// QTEST_MAIN supplies the QApplication that widgets need. The class is declared in this source
// file, so its meta-object code has to be included after it.
QTEST_MAIN(CashFlowReportTest)
#include "tst_cash_flow.moc"
