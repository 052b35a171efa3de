/*
 * Tests a chart control, the views that fill it from engine results, and the export and printing
 * of the drawn chart. Control tests fill a VtChart through its current row and column, then
 * inspect the Qt Charts objects that builtChart() returns. View tests lay a Results over a
 * Fixture, which hooks hand-made engine arrays into the shared context, set the period and
 * figures, and then construct the view. Views read on construction, so figures must be in place
 * before that, and later changes need refresh(). One test runs the real engine on a small unit and
 * holds the charts against the result tables.
 */
#include "engine/Calculations.h"
#include "support/Fixture.h"
#include "support/SmallUnit.h"
#include "support/Screenshot.h"
#include "views/ChartImage.h"
#include "views/Frm_Export_Chart.h"
#include "views/VtChart.h"
#include "views/frm_Categorized_OCFD.h"
#include "views/frm_Margins.h"
#include "views/frm_NPV_Development.h"
#include "views/frm_OCF_OCFD.h"
#include "views/frm_Real_Sales.h"
#include "views/frm_Strategic_Investments.h"

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarSet>
#include <QCategoryAxis>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTest>

#include <QValueAxis>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

using namespace tarvik;
using test::Fixture;

using Points = QList<double>; // NaN stands for an empty point
// Makes the list usable as a column type in the test tables, where addColumn and QFETCH go through
// Qt's meta-type system.
Q_DECLARE_METATYPE(Points)

namespace {

// NaN is unequal to itself under ==, so expected lists holding E are compared with samePoints, not
// with a plain list comparison.
constexpr double E = std::numeric_limits<double>::quiet_NaN();

// Engine arrays of a unit over `from`..`to`, every cell 0, CPI 100 throughout.
struct Results
{
    // Declare the Fixture first and the views after this object: the context keeps a pointer to
    // calc, and the views read through that pointer on construction and on refresh(). The period
    // is not set here; tests that need one call period().
    Results(Fixture &f, int from, int to, int investments = 0)
        : calc(f.ctx)
    {
        // The pointer leads into this very object. A copied or moved Results would leave the
        // context pointing at the old one.
        f.ctx.calculations = &calc;
        f.g.Start_Year = qint16(from);
        f.g.Last_Year = Variant(to);
        f.g.Investment_Count = qint16(investments);
        f.g.Current_BU_Name = QStringLiteral("Paper Mill");
        f.g.Quantity_Suffix = Variant(QStringLiteral("K"));
        f.g.Currency_Abbreviation = Variant(QStringLiteral("SEK"));
        // The calendar years are the array bounds themselves, so a cell is addressed as (1997,
        // column) without an offset. Columns count from 1.
        calc.Cash_Flow_Table.redim(IndexRange{from, to}, IndexRange{1, CashFlowColumn::Count});
        for (int y = from; y <= to; ++y)
            for (int c = 1; c <= CashFlowColumn::Count; ++c)
                calc.Cash_Flow_Table(y, c) = 0.0;
        // The CPI needs the same year bounds as the cash flow table. With 100 throughout, real and
        // nominal values are equal until a test sets other figures.
        calc.CPI_Series.redim(IndexRange{from, to});
        for (int y = from; y <= to; ++y)
            calc.CPI_Series(y) = 100.0;
        // With no investments the two arrays keep whatever bounds calc gave them; tests that write
        // outlays must pass a count. siGraphs() sizes Investment_Table itself and so works with a
        // count of 0.
        if (investments > 0) {
            calc.Investment_Table.redim(IndexRange{1, investments}, IndexRange{1, 8});
            calc.Nominal_Outlays.redim(IndexRange{1, investments}, IndexRange{from, to});
        }
    }
    // The year must lie within from..to of the constructor. std::nullopt makes the cell empty,
    // which a chart shows as a gap, while 0.0 is a figure.
    void set(int year, int column, CashFlowCell value) { calc.Cash_Flow_Table(year, column) = value; }
    Calculations calc;
};

// The arrays behind SI_Graphs rows (year, category, OCFD) as a run leaves them: one
// investment per row, whose OCFD in every other year is NaN, stored as NULL. CPI is 100, so
// the stored OCFD is the demand.
void siGraphs(Results &r, const QList<std::tuple<int, int, double>> &rows)
{
    // Needs at least one row, since the year range starts from the first one, and a Results whose
    // CPI series already has its bounds.
    Calculations &calc = r.calc;
    const int n = int(rows.size());
    int first = std::get<0>(rows.first()), last = first;
    for (const auto &[year, category, ocfd] : rows) {
        first = std::min(first, year);
        last = std::max(last, year);
    }
    // The flows span the unit's whole life, taken from the CPI bounds, not just first..last. A row
    // whose year lies outside that life would leave no figure behind.
    const IndexRange years{calc.CPI_Series.lower(), calc.CPI_Series.upper()};
    calc.Investment_Table.redim(IndexRange{1, n}, IndexRange{1, 8});
    calc.Investment_Flows.redim(IndexRange{1, 3}, IndexRange{1, n + 1}, years);
    // Rows with the same year and category stay separate investments, so adding them up is left to
    // the view: 10.0 and 5.0 for category 1 in 1996 must come out as one bar of 15.
    for (int i = 1; i <= n; ++i) {
        const auto &[year, category, ocfd] = rows[i - 1];
        calc.Investment_Table(i, InvestmentAttribute::Category) = category;
        for (int y = years.lower; y <= years.upper; ++y)
            calc.Investment_Flows(FlowKind::Demand, i, y) = y == year ? ocfd : E;
    }
    // First and last year with a row, the number of rows and the first year of life. The ten rows
    // in categorizedOcfd give {1995, 2001, 10, 1995}.
    calc.siGraphsRows = {first, last, n, years.lower};
}

// Call this before constructing a view, or call the view's refresh() afterwards, as the period is
// read at those moments.
void period(Fixture &f, int from, int to)
{
    f.g.Period_From = Variant(from);
    f.g.Period_To = qint16(to);
}

// The points of a column, NaN for an empty one.
Points pointsOf(const VtChart *chart, int column)
{
    Points points;
    // Chart rows count from 1 but the returned list from 0, so the value of row r stands at index
    // r - 1.
    for (int r = 1; r <= chart->rowCount(); ++r)
        points.append(chart->data(column, r).value_or(E));
    return points;
}

// Lists are equal when their gaps lie at the same places and the numbers differ by at most 1e-9. A
// gap does not match a number, so {E} and {0} differ; that keeps a missing bar apart from a zero
// bar.
bool samePoints(const Points &a, const Points &b)
{
    if (a.size() != b.size())
        return false;
    // The first condition catches a gap against a number. Two gaps pass both conditions, because
    // the difference is taken only when a[i] is a number, and NaN would defeat the > test.
    for (int i = 0; i < a.size(); ++i)
        if (std::isnan(a[i]) != std::isnan(b[i]) || (!std::isnan(a[i]) && std::abs(a[i] - b[i]) > 1e-9))
            return false;
    return true;
}

QStringList columnLabels(const VtChart *chart)
{
    QStringList labels;
    for (int c = 1; c <= chart->columnCount(); ++c)
        labels.append(chart->columnLabel(c));
    return labels;
}

// Returns the drawn lines in the order of the chart. A data column split by gaps yields several
// entries, and trend lines are among them too; trendLineDrawn tells those apart by their dotted
// pen.
QList<QLineSeries *> lineSeries(QChart *chart)
{
    QList<QLineSeries *> lines;
    for (QAbstractSeries *s : chart->series())
        if (auto *line = qobject_cast<QLineSeries *>(s))
            lines.append(line);
    return lines;
}

// Visible legend entries of the built chart, by name.
QStringList legendNames(QChart *chart)
{
    // Qt Charts makes a marker for the series in a chart whether or not it should be seen.
    // Skipping hidden markers leaves the names a user reads, once per data column.
    QStringList names;
    for (QLegendMarker *m : chart->legend()->markers())
        if (m->isVisible())
            names.append(m->label());
    return names;
}

QValueAxis *valueAxis(QChart *chart)
{
    // Gives null when the chart has no vertical axis or the first is of another type, because
    // value(0) of an empty list is a null pointer. The callers use the result directly.
    return qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).value(0));
}

} // namespace

// Qt Test calls the private slots in declared order and runs a test once for each row of the slot
// with the same name plus _data. Tests share no chart or fixture, as each builds its own; what
// carries over is the default locale set in initTestCase.
class ChartsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    // The control
    void lineGaps_data();
    void lineGaps();
    void barsWithEmptyPoints();
    void regression_data();
    void regression();
    void trendLineDrawn();
    void yearLabelsAtSixtyYears_data();
    void yearLabelsAtSixtyYears();
    void tooltip();
    void hoverValueStays_data();
    void hoverValueStays();
    void ratiosKeepSignAndSize_data();
    void ratiosKeepSignAndSize();
    void emptyChartSaysSo();

    // The views
    void ocfOcfd();
    void npvDevelopment();
    void categorizedOcfd();
    void categorizedWithoutRows();
    void strategicInvestments();
    void strategicInvestmentsWithoutCpiOfTheYear();
    void margins();
    void realSales();
    void refreshRereads();
    void chartsOfAnEngineRun();

    // Export
    void pngAndSvg();
    void failedExportLeavesNoFile();
    void exportDialogRefuses_data();
    void exportDialogRefuses();
    void imageSize_data();
    void imageSize();
    void printsLandscapeStretched();
};

// Runs before the other slots. The expected texts, such as "12,345.7", use a decimal point and a
// grouping comma, which would otherwise depend on the machine's locale.
void ChartsTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A line with empty points is one series per unbroken run, shown once in the legend.
void ChartsTest::lineGaps_data()
{
    // The order of the addColumn calls is the order of the values in a row, and the types must
    // match those in QFETCH, or the test stops.
    QTest::addColumn<Points>("values");
    QTest::addColumn<int>("runs");
    QTest::addColumn<Points>("kept");
    // clang-format off
    QTest::newRow("no gap")            << Points{1, 2, 3}          << 1 << Points{1, 2, 3};
    // The gap leaves the runs {1} and {3, 4}, hence two series. A run of a single point counts as
    // a series as well.
    QTest::newRow("gap in the middle") << Points{1, E, 3, 4}       << 2 << Points{1, E, 3, 4};
    // Gaps at the ends cut nothing in two: {2, 3} is one run, and no empty series is expected for
    // the ends.
    QTest::newRow("gaps at the ends")  << Points{E, 2, 3, E}       << 1 << Points{E, 2, 3, E};
    // Infinite values are kept as empty points, so 1 and 4 end up in two runs with a gap of two
    // rows between them.
    QTest::newRow("not finite")        << Points{1, INFINITY, -INFINITY, 4} << 2 << Points{1, E, E, 4};
    // Without a single point one series is still expected, because the legend check below wants
    // the name "Sales" in this case too.
    QTest::newRow("all empty")         << Points{E, E}             << 1 << Points{E, E};
    // clang-format on
}

void ChartsTest::lineGaps()
{
    QFETCH(Points, values);
    QFETCH(int, runs);
    QFETCH(Points, kept);
    VtChart chart;
    chart.setChartType(VtChart::Lines2d);
    chart.setColumnLabelCount(1);
    chart.setColumnCount(1);
    chart.setRowCount(int(values.size()));
    // The control works on a current cell: setColumn and setRow choose it, and the label and data
    // calls then act on it. The counts are set beforehand so that the cell exists.
    chart.setColumn(1);
    chart.setColumnLabel(QStringLiteral("Sales"));
    for (int r = 1; r <= values.size(); ++r) {
        chart.setRow(r);
        chart.setRowLabel(QString::number(2000 + r));
        // Only NaN goes through setDataEmpty here. The infinities are handed to setData on
        // purpose, so that the control itself has to turn them into empty points.
        if (std::isnan(values[r - 1]))
            chart.setDataEmpty();
        else
            chart.setData(values[r - 1]);
    }
    // The stored data is checked before the drawing, so a failure here points at the control's
    // cells and a later one at the building of the series.
    QVERIFY(samePoints(pointsOf(&chart, 1), kept));
    QChart *built = chart.builtChart();
    const QList<QLineSeries *> lines = lineSeries(built);
    QCOMPARE(lines.size(), runs);
    int drawn = 0;
    for (QLineSeries *line : lines) {
        // The runs of one column must look like a single line, so their pens have to agree in
        // colour, width and style.
        QCOMPARE(line->pen(), lines.first()->pen());
        for (const QPointF &p : line->points()) {
            QVERIFY(std::isfinite(p.y()));
            // The x of a point is its row counted from 0. For {1, E, 3, 4} the points are (0, 1),
            // (2, 3) and (3, 4); closing up the gap would put 3 at x = 1 and fail here.
            QCOMPARE(p.y(), kept[int(p.x())]); // each point sits on its own row
            ++drawn;
        }
    }
    // The loop above checks the points that exist; this count finds those that are missing. {1, E,
    // 3, 4} must yield three drawn points.
    QCOMPARE(drawn, int(std::count_if(kept.begin(), kept.end(), [](double v) { return !std::isnan(v); })));
    QCOMPARE(legendNames(built), QStringList{QStringLiteral("Sales")});
    // The runs share one horizontal axis. An axis for each run would repeat the labels and could
    // scale the runs differently.
    QCOMPARE(built->axes(Qt::Horizontal).size(), 1);
    // The range must stay finite even when the values were infinite or there were none at all.
    QVERIFY(std::isfinite(valueAxis(built)->min()) && std::isfinite(valueAxis(built)->max()));
}

void ChartsTest::barsWithEmptyPoints()
{
    VtChart chart;
    chart.setChartType(VtChart::Bars2d);
    chart.setStacked(true);
    chart.setColumnLabelCount(2);
    chart.setColumnCount(2);
    chart.setRowCount(3);
    // Indexed by column first, then row. Stacked, row 1 adds up to 5 + 3 = 8, row 2 holds just 4
    // and row 3 just -2.
    const double values[2][3] = {{5, E, -2}, {3, 4, E}};
    for (int c = 1; c <= 2; ++c)
        for (int r = 1; r <= 3; ++r) {
            chart.setColumn(c);
            chart.setRow(r);
            std::isnan(values[c - 1][r - 1]) ? chart.setDataEmpty() : chart.setData(values[c - 1][r - 1]);
        }
    // An empty cell reads back as no value, although the bar set below has to hold a number for
    // it.
    QVERIFY(!chart.data(1, 2) && !chart.data(2, 3));
    QCOMPARE(chart.data(1, 3), std::optional<double>(-2));
    QChart *built = chart.builtChart();
    // Bars differ from lines here: all columns go into one series, with a bar set for each column,
    // and gaps do not split anything.
    QCOMPARE(built->series().size(), 1);
    auto *bars = qobject_cast<QAbstractBarSeries *>(built->series().first());
    QCOMPARE(bars->type(), QAbstractSeries::SeriesTypeStackedBar);
    QCOMPARE(bars->barSets().size(), 2);
    // Index 1 is row 2 of the first column. A bar set has no notion of a gap, so the empty cell
    // becomes 0, while chart.data() still tells it apart from a real zero.
    QCOMPARE(bars->barSets()[0]->at(1), 0.0); // no bar
    // Stacked: the range holds the sum of a row's bars and the negative one.
    QVERIFY(valueAxis(built)->max() >= 8 && valueAxis(built)->min() <= -2);
    // After a change of property the chart is asked for again through builtChart(). The pointers
    // taken earlier describe the stacked chart and are not used further.
    chart.setStacked(false);
    QCOMPARE(qobject_cast<QAbstractBarSeries *>(chart.builtChart()->series().first())->type(),
             QAbstractSeries::SeriesTypeBar);
}

void ChartsTest::regression_data()
{
    // A fit takes the row number, counted from 1, as x. {3, 5, 7, 9} lies on y = 2x + 1, so row 1
    // gives 3 and row 4 gives 9.
    QTest::addColumn<Points>("values");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<double>("slope");
    QTest::addColumn<double>("intercept");
    // clang-format off
    QTest::newRow("exact line")        << Points{3, 5, 7, 9}       << true  << 2.0 << 1.0;
    // Empty points are left out but keep their row numbers: 3, 7 and 11 lie at x = 1, 3 and 5,
    // still on y = 2x + 1. Renumbering them 1, 2, 3 would give a slope of 4.
    QTest::newRow("empty points left") << Points{3, E, 7, E, 11}   << true  << 2.0 << 1.0;
    // The means are x = 2 and y = 2. The products of the deviations add up to 1 and the squares of
    // x to 2, so the slope is 0.5 and the intercept 2 - 0.5 * 2 = 1.
    QTest::newRow("least squares")     << Points{1, 3, 2}          << true  << 0.5 << 1.0;
    // The two points lie at x = 2 and x = 3, so the slope is 4 - 10 = -6 and the intercept 10 + 6
    // * 2 = 22.
    QTest::newRow("falling")           << Points{E, 10, 4}         << true  << -6.0 << 22.0;
    // One point does not settle a slope, so no fit is expected. The two zeros in this row are
    // placeholders that the test does not compare.
    QTest::newRow("one point")         << Points{E, 4, E}          << false << 0.0 << 0.0;
    QTest::newRow("no point")          << Points{E, E}             << false << 0.0 << 0.0;
    // clang-format on
}

void ChartsTest::regression()
{
    QFETCH(Points, values);
    QFETCH(bool, fits);
    QFETCH(double, slope);
    QFETCH(double, intercept);
    // No chart type is set and no chart is built: the fit comes from the cells alone.
    VtChart chart;
    chart.setColumnCount(1);
    chart.setRowCount(int(values.size()));
    chart.setColumn(1);
    for (int r = 1; r <= values.size(); ++r) {
        chart.setRow(r);
        std::isnan(values[r - 1]) ? chart.setDataEmpty() : chart.setData(values[r - 1]);
    }
    const auto fit = chart.regression(1);
    // QCOMPARE leaves the test on a mismatch, so fit is dereferenced below only when it holds a
    // value.
    QCOMPARE(fit.has_value(), fits);
    if (fits) {
        QCOMPARE(fit->slope, slope);
        QCOMPARE(fit->intercept, intercept);
    }
}

// The trend line is drawn dotted in its colour and width from the first to the last row,
// out of the legend; a series of one point draws none.
void ChartsTest::trendLineDrawn()
{
    VtChart chart;
    chart.setChartType(VtChart::Lines2d);
    chart.setColumnLabelCount(2);
    chart.setColumnCount(2);
    chart.setRowCount(4);
    for (int r = 1; r <= 4; ++r) {
        chart.setRow(r);
        chart.setColumn(1);
        // Column 1 becomes 3, 5, 7, 9, an exact line, so the ends of its trend are known. Column 2
        // gets a single value in row 2 and therefore has no fit.
        chart.setData(1.0 + 2 * r);
        chart.setColumn(2);
        r == 2 ? chart.setData(7) : chart.setDataEmpty();
    }
    chart.setColumn(1);
    chart.setColumnLabel(QStringLiteral("A"));
    chart.setColumn(2);
    chart.setColumnLabel(QStringLiteral("B"));
    // Both columns ask for a trend line, with flag, colour, pen style and width. That makes the
    // missing second line a result of its data, not of its settings.
    chart.setStatLine(1, {VtChart::RegressionFlag, QColor(0, 0, 255), Qt::DotLine, 3});
    chart.setStatLine(2, {VtChart::RegressionFlag, QColor(255, 0, 0), Qt::DotLine, 3});
    QChart *built = chart.builtChart();
    QList<QLineSeries *> trends;
    for (QLineSeries *line : lineSeries(built))
        if (line->pen().style() == Qt::DotLine)
            trends.append(line);
    // The dotted pen is what marks a trend here, since the data lines use another style. One is
    // found although two were asked for.
    QCOMPARE(trends.size(), 1);
    QCOMPARE(trends[0]->pen().color(), QColor(0, 0, 255));
    QCOMPARE(trends[0]->pen().width(), 3);
    // The fit counts rows from 1 while the drawing counts from 0, so y = 2x + 1 at rows 1 and 4 is
    // drawn as (0, 3) and (3, 9).
    QCOMPARE(trends[0]->points(), (QList<QPointF>{{0, 3}, {3, 9}}));
    QCOMPARE(legendNames(built), (QStringList{"A", "B"}));
}

// Sixty years: the year labels stand upright while they fit, else turn, and where turned
// ones would touch only every n-th year is named; the years named are evenly spaced and keep
// their text.
void ChartsTest::yearLabelsAtSixtyYears_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("wide window") << QSize(1600, 1000);
    QTest::newRow("small window") << QSize(700, 450);
}

void ChartsTest::yearLabelsAtSixtyYears()
{
    QFETCH(QSize, size);
    VtChart chart;
    chart.setChartType(VtChart::Bars2d);
    chart.setColumnCount(1);
    chart.setRowCount(60);
    chart.setColumn(1);
    for (int r = 1; r <= 60; ++r) {
        chart.setRow(r);
        // Rows 1 to 60 carry the years 1991 to 2050, with a leading space as in some of the views.
        // The space must survive on the axis, because the labels are compared with rowLabel()
        // unchanged.
        chart.setRowLabel(QStringLiteral(" ") + QString::number(1990 + r));
        chart.setData(r);
    }
    chart.resize(size);
    chart.show();
    // The label layout depends on the real size of the plot area. The window has to be exposed and
    // its pending resize events handled before the axis is measured.
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QApplication::processEvents();
    auto *axis = qobject_cast<QCategoryAxis *>(chart.builtChart()->axes(Qt::Horizontal).first());
    QList<int> named;
    for (const QString &label : axis->categoriesLabels()) {
        // A category ends at the position of its label, which is the row counted from 0. Rounding
        // removes any fraction from the axis's floating-point value, and r + 1 leads back to the
        // chart's row.
        const int r = qRound(axis->endValue(label));
        QCOMPARE(label, chart.rowLabel(r + 1));
        named.append(r);
    }
    // Naming starts at the first year, and two names are needed to work out the spacing in the
    // next step.
    QVERIFY(named.size() >= 2 && named.first() == 0);
    const int every = named[1] - named[0];
    for (int i = 1; i < named.size(); ++i)
        QCOMPARE(named[i] - named[i - 1], every);
    // The width that one year gets on the axis. If the plot were 600 pixels wide a slot would be
    // 10, and with every fifth year named a label would have 50.
    const qreal slot = chart.builtChart()->plotArea().width() / 60;
    const QFontMetricsF metrics(axis->labelsFont());
    // An upright label needs room for its width, measured on the last year, while a turned one
    // needs room for just its height. That is why turning helps before years have to be skipped.
    if (axis->labelsAngle() == 0)
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("2050")) < slot * every);
    else
        QVERIFY(metrics.height() <= slot * every);
    // At a width of 700 pixels sixty labels are too many even when turned, so skipping must have
    // set in. The wide window may name them all or skip.
    if (size.width() < 1000)
        QVERIFY(every > 1);
    test::screenshot(&chart, QStringLiteral("chart_sixty_years_%1").arg(size.width()));
}

void ChartsTest::tooltip()
{
    VtChart chart;
    chart.setColumnCount(1);
    chart.setRowCount(2);
    // The pattern gives a grouping comma and one decimal, so 12345.67 is shown as 12,345.7.
    chart.setValuePattern(QStringLiteral("#,#0.0"));
    chart.setColumn(1);
    chart.setColumnLabel(QStringLiteral("Operating Cash Flow"));
    chart.setRow(1);
    chart.setRowLabel(QStringLiteral(" 1996"));
    chart.setData(12345.67);
    chart.setRow(2);
    chart.setDataEmpty();
    // The leading space of the row label " 1996" is dropped in the tooltip text.
    QCOMPARE(chart.tooltipText(1, 1), QStringLiteral("Operating Cash Flow\n1996: 12,345.7"));
    // An empty cell has no text, so hovering over a gap has nothing to show.
    QCOMPARE(chart.tooltipText(1, 2), QString());

}

void ChartsTest::hoverValueStays_data()
{
    QTest::addColumn<int>("type");
    // The offset counts from the top of the bar or the point on the line, with y growing
    // downwards. (0, 30) therefore lies inside the bar, and (4, -5) slightly above and to the
    // right of the point.
    QTest::addColumn<QPoint>("offset"); // from the point, in pixels
    QTest::addColumn<bool>("shown");
    // clang-format off
    QTest::newRow("on the bar")             << int(VtChart::Bars2d)  << QPoint(0, 30)  << true;
    QTest::newRow("on the line's marker")   << int(VtChart::Lines2d) << QPoint(0, 0)   << true;
    QTest::newRow("beside the line's point")<< int(VtChart::Lines2d) << QPoint(4, -5)  << true;
    QTest::newRow("away from the line")     << int(VtChart::Lines2d) << QPoint(25, 25) << false;
    // clang-format on
}

// The value shows while the pointer is on its bar or near its point, names series, year and
// value, and stays there: no tooltip timeout takes it away.
void ChartsTest::hoverValueStays()
{
    QFETCH(int, type);
    QFETCH(QPoint, offset);
    QFETCH(bool, shown);
    VtChart chart;
    chart.setChartType(type);
    chart.setColumnCount(2);
    chart.setRowCount(3);
    chart.setValuePattern(QStringLiteral("#,#0.0"));
    // Indexed by column first, then row. The value aimed at is 9000, in row 2 of the first column;
    // its year is 2019 + 2 = 2021 and its x on the chart 1.
    const double values[2][3] = {{5000, 9000, 7000}, {2000, 3000, 4000}};
    for (int c = 1; c <= 2; ++c) {
        chart.setColumn(c);
        chart.setColumnLabel(c == 1 ? QStringLiteral("Operating Cash Flow") : QStringLiteral("OCFD"));
        for (int r = 1; r <= 3; ++r) {
            chart.setRow(r);
            chart.setRowLabel(QStringLiteral(" %1").arg(2019 + r));
            chart.setData(values[c - 1][r - 1]);
        }
    }
    chart.resize(800, 600);
    chart.show();
    // Positions on the chart can be turned into pixels only once the window has been laid out at
    // its final size.
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QChart *built = chart.builtChart();
    // The 2021 value of the first series: the top of its bar, or its point on the line.
    const QPoint point =
        chart.mapFromScene(built->mapToScene(built->mapToPosition(QPointF(1, 9000), built->series().first())));
    // The label is found by its object name, so renaming it in the control breaks this test.
    auto *hover = chart.findChild<QLabel *>(QStringLiteral("lbl_Hover"));
    QVERIFY(hover);
    // The pointer starts in a corner away from the data, so the next move really arrives at the
    // target from outside.
    QTest::mouseMove(chart.viewport(), QPoint(5, 5));
    QTest::mouseMove(chart.viewport(), point + offset);
    // Gives the event loop time to deliver the move. It also matters for the row that expects
    // nothing, which would otherwise pass before the chart had reacted.
    QTest::qWait(50);
    QCOMPARE(hover->isVisible(), shown);
    if (!shown)
        return;
    QCOMPARE(hover->text(), QStringLiteral("Operating Cash Flow\n2021: 9,000.0"));
    // No further move is sent during this wait, so a label that hid itself after a shorter delay
    // would be gone at the next check.
    QTest::qWait(3500); // the pointer rests on the point
    QVERIFY(hover->isVisible());
    test::screenshot(&chart, QStringLiteral("chart_hover_%1").arg(type));
    QTest::mouseMove(chart.viewport(), QPoint(5, 5));
    // Hiding may take a few turns of the event loop, so the condition is polled instead of being
    // checked once.
    QTRY_VERIFY(!hover->isVisible());
}

void ChartsTest::ratiosKeepSignAndSize_data()
{
    // Below 0.1 in size a ratio is expected with two significant digits, otherwise with two
    // decimals. 0.0567 becomes 0.057 and 0.1234 becomes 0.12. Two fixed decimals would show
    // -0.0011 as a zero and lose both its sign and its size.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("small negative") << -0.0011 << "-0.0011";
    QTest::newRow("tiny positive")  << 0.000047 << "0.000047";
    QTest::newRow("usual")          << 0.1234  << "0.12";
    QTest::newRow("just below 0.1") << 0.0567  << "0.057";
    QTest::newRow("above one")      << -1.5    << "-1.50";
    // Zero has no significant digits to count, so it takes the two decimals of the larger ratios.
    QTest::newRow("zero")           << 0.0     << "0.00";
    // clang-format on
}

void ChartsTest::ratiosKeepSignAndSize()
{
    QFETCH(double, value);
    QFETCH(QString, shown);
    QCOMPARE(VtChart::ratioText(value), shown);
}

// A unit without sales: the margins and real sales charts say that there is nothing to show
// rather than drawing a bare 0 to 1 scale.
void ChartsTest::emptyChartSaysSo()
{
    // The second argument sets the fixture's current year, which the real sales view uses as its
    // price base.
    Fixture f(Fixture::Data::Empty, 1999);
    // Results leaves Sales at 0 in these years. Margins have nothing to divide by and real sales
    // treats 0 as a gap, so neither chart gets a point.
    Results r(f, 1996, 2000);
    period(f, 1997, 1999);
    frm_Margins margins(f.ctx);
    frm_Real_Sales sales(f.ctx);
    // Both views are handled through their common base, which is enough to reach the chart, the
    // object name and the window itself.
    for (ChartView *w : std::initializer_list<ChartView *>{&margins, &sales}) {
        VtChart *c = w->VtChart1;
        QCOMPARE(c->emptyNote(), QStringLiteral("Paper Mill has no figures for the period 1997-1999."));
        QVERIFY(c->builtChart()->title().contains(c->emptyNote()));
        // With the axis hidden there is no made-up scale beside the note.
        QVERIFY(!valueAxis(c->builtChart())->isVisible());
        w->resize(1000, 650);
        test::screenshot(w, QStringLiteral("chart_empty_") + w->objectName());
    }
    // With one figure the chart is an ordinary one again.
    r.set(1998, CashFlowColumn::Sales, 100.0);
    // One year is enough to end the empty state. The margin is -0.11 / 100 = -0.0011, small enough
    // to need the significant digits of ratioText.
    r.set(1998, CashFlowColumn::OS, -0.11);
    margins.refresh();
    QCOMPARE(margins.VtChart1->emptyNote(), QString());
    QVERIFY(valueAxis(margins.VtChart1->builtChart())->isVisible());
    // Row 2 of the period 1997-1999 is 1998. The tooltip must show the ratio with its sign and not
    // round it to zero.
    QCOMPARE(margins.VtChart1->tooltipText(1, 2), QStringLiteral("Operating Surplus\n1998: -0.0011"));
}

void ChartsTest::ocfOcfd()
{
    Fixture f;
    Results r(f, 1996, 1998);
    period(f, 1997, 1997); // the chart spans the whole life whatever the period
    r.set(1996, CashFlowColumn::OCF, 100.0);
    r.set(1996, CashFlowColumn::OCFD, -50.0);
    r.set(1997, CashFlowColumn::OCF, 0.0);
    // The OCF of 1998 and the OCFD of 1997 are not set and keep the 0 from Results, which the
    // expected points show as zeros.
    r.set(1998, CashFlowColumn::OCFD, 75.5);
    frm_OCF_OCFD w(f.ctx);
    VtChart *c = w.VtChart1;
    QCOMPARE(w.objectName(), QStringLiteral("frm_OCF_OCFD"));
    QCOMPARE(w.windowTitle(), QStringLiteral("OCF/OCFD_Graph"));
    QCOMPARE(c->objectName(), QStringLiteral("VtChart1"));
    QCOMPARE(c->chartType(), int(VtChart::Bars2d));
    QVERIFY(!c->stacked());
    QCOMPARE(c->columnLabelCount(), 2);
    QCOMPARE(c->rowLabels(), (QStringList{" 1996", " 1997", " 1998"}));
    QCOMPARE(columnLabels(c), (QStringList{"Operating Cash Flow", "Operating Cash Flow Demand"}));
    // A zero is a zero bar, not a gap.
    QVERIFY(samePoints(pointsOf(c, 1), Points{100, 0, 0}));
    QVERIFY(samePoints(pointsOf(c, 2), Points{-50, 0, 75.5}));
    QCOMPARE(c->titleText(), QStringLiteral("Paper Mill: OCF / OCFD"));
    // The unit is the quantity suffix followed by the currency, "K" and "SEK" from Results,
    // without a space.
    QCOMPARE(c->valueAxisTitle(), QStringLiteral("KSEK"));
    QCOMPARE(c->seriesColor(1), QColor(0, 192, 0));
    QCOMPARE(c->seriesColor(2), QColor(255, 0, 0));
    QChart *built = c->builtChart();
    QCOMPARE(valueAxis(built)->titleText(), QStringLiteral("KSEK"));
    QCOMPARE(legendNames(built), (QStringList{"Operating Cash Flow", "Operating Cash Flow Demand"}));
    w.resize(1000, 650);
    test::screenshot(&w, QStringLiteral("chart_ocf_ocfd"));
}

void ChartsTest::npvDevelopment()
{
    Fixture f;
    Results r(f, 2001, 2004);
    for (int y = 2001; y <= 2004; ++y)
        r.set(y, CashFlowColumn::NPV_CFD, -10.0 * (y - 2000));
    // The empty years alternate with filled ones, so each of the two NPV_CF values stands alone
    // between gaps.
    r.set(2001, CashFlowColumn::NPV_CF, std::nullopt);
    r.set(2002, CashFlowColumn::NPV_CF, 5.0);
    r.set(2003, CashFlowColumn::NPV_CF, std::nullopt);
    r.set(2004, CashFlowColumn::NPV_CF, 8.0);
    frm_NPV_Development w(f.ctx);
    VtChart *c = w.VtChart1;
    QCOMPARE(w.windowTitle(), QStringLiteral("NPV Development"));
    QCOMPARE(c->chartType(), int(VtChart::Lines2d)); // no type set: lines
    QCOMPARE(c->rowLabels(), (QStringList{"2001", "2002", "2003", "2004"}));
    // The demand comes first, so column 1 holds NPV_CFD and column 2 holds NPV_CF. The row labels
    // of this view carry no leading space, unlike those of the OCF view.
    QCOMPARE(columnLabels(c), (QStringList{"Cash Flow Demand", "Cash Flow"}));
    QVERIFY(samePoints(pointsOf(c, 1), Points{-10, -20, -30, -40}));
    QVERIFY(samePoints(pointsOf(c, 2), Points{E, 5, E, 8}));
    QCOMPARE(c->titleText(), QStringLiteral("Paper Mill: NPV Development"));
    QCOMPARE(c->valueAxisTitle(), QStringLiteral("KSEK"));
    QCOMPARE(c->seriesColor(2), QColor(0, 255, 0));
    // The demand is unbroken and takes one series. The cash flow has gaps in 2001 and 2003 and
    // takes two, for 2002 and for 2004.
    QCOMPARE(lineSeries(c->builtChart()).size(), 1 + 2);
    w.resize(1000, 650);
    test::screenshot(&w, QStringLiteral("chart_npv_development"));
}

void ChartsTest::categorizedOcfd()
{
    Fixture f;
    Results r(f, 1995, 2005);
    period(f, 1996, 1999);
    // Year, category, OCFD: 1997 has no rows; category 3 never occurs; 2001 lies outside.
    const QList<std::tuple<int, int, double>> rows = {
        {1995, 1, 99.0}, {1996, 1, 10.0}, {1996, 1, 5.0}, {1996, 7, -4.0}, {1996, 2, 1.5},
        {1998, 2, 3.0},  {1998, 6, 2.0},  {1999, 5, 8.0}, {1999, 4, 0.0},  {2001, 1, 50.0},
    };
    // Must come before the view is constructed, as it lays down the investments and the year range
    // that the view reads.
    siGraphs(r, rows);
    frm_Categorized_OCFD w(f.ctx);
    VtChart *c = w.VtChart1;
    QCOMPARE(w.windowTitle(), QStringLiteral("Categorized_OCFD"));
    QCOMPARE(c->chartType(), int(VtChart::Bars2d));
    QVERIFY(c->stacked());
    QCOMPARE(c->columnLabelCount(), 7);
    QCOMPARE(columnLabels(c), (QStringList{"R & D", "Machinery", "Infrastructure", "Marketing", "Personnel Investments",
                                           "Environment", "Working Capital Movement"}));
    // 1997 keeps its place although it has no rows; leaving it out would make 1998 look like the
    // year after 1996.
    QCOMPARE(c->rowLabels(), (QStringList{"1996", "1997", "1998", "1999"}));
    const Points expected[7] = {
        {15, E, E, E}, {1.5, E, 3, E}, {E, E, E, E}, {E, E, E, 0}, {E, E, E, 8}, {E, E, 2, E}, {-4, E, E, E},
    };
    // Column i is category i, whatever the order of the rows. Category 1 in 1996 adds up to 10 + 5
    // = 15, the 0.0 of category 4 in 1999 stays a value, and category 3 keeps an empty column. The
    // 99 of 1995 and the 50 of 2001 lie outside the period and must not appear.
    for (int i = 1; i <= 7; ++i)
        QVERIFY2(samePoints(pointsOf(c, i), expected[i - 1]), qPrintable(c->columnLabel(i)));
    QCOMPARE(c->titleText(), QStringLiteral("Paper Mill: Categorized OCFD"));
    QCOMPARE(c->valueAxisTitle(), QStringLiteral("KSEK"));
    QCOMPARE(c->seriesColor(4), QColor(255, 255, 0));
    // The gaps and the unused category are ordinary data, so the user is shown no message.
    QCOMPARE(f.messages.records.size(), 0);
    w.resize(1000, 650);
    test::screenshot(&w, QStringLiteral("chart_categorized_ocfd"));
}

// A period without rows shows its title over empty axes.
void ChartsTest::categorizedWithoutRows()
{
    Fixture f;
    Results r(f, 1995, 2005);
    // The one row is in 2004, within the unit's life but after the period, so the view finds
    // nothing to draw.
    siGraphs(r, {{2004, 1, 1.0}});
    period(f, 1996, 1999);
    frm_Categorized_OCFD w(f.ctx);
    QCOMPARE(w.VtChart1->rowCount(), 0);
    QCOMPARE(w.VtChart1->columnCount(), 0);
    QCOMPARE(w.VtChart1->titleText(), QStringLiteral("Paper Mill: Categorized OCFD"));
    QCOMPARE(w.VtChart1->builtChart()->series().size(), 1); // empty, no sets
    QCOMPARE(f.messages.records.size(), 0);
}

void ChartsTest::strategicInvestments()
{
    // The year 2000 becomes the price base: outlays are shown at its prices and the title names
    // it.
    Fixture f(Fixture::Data::Empty, 2000);
    Results r(f, 1996, 2001, 2);
    period(f, 1996, 2000);
    Calculations &calc = r.calc;
    // A real value is the outlay times the CPI of 2000 over that of its own year. The 60 of 1998
    // becomes 60 * 140 / 120 = 70, and the 100 of 1996 becomes 140.
    for (int y = 1996; y <= 2001; ++y)
        calc.CPI_Series(y) = 100.0 + 10 * (y - 1996); // 2000: 140
    // A machine with outlays in 1996 and 1998; working capital tied up in 1997 and 1999
    // and released in 2000, when it also takes a new outlay of 30.
    calc.Investment_Table(1, InvestmentAttribute::Category) = 2;
    calc.Investment_Table(1, InvestmentAttribute::Of_Use_Year) = 2001;
    calc.Nominal_Outlays(1, 1996) = 100.0;
    calc.Nominal_Outlays(1, 1998) = 60.0;
    calc.Investment_Table(2, InvestmentAttribute::Category) = WorkingCapitalCategory;
    calc.Investment_Table(2, InvestmentAttribute::Of_Use_Year) = 2000;
    calc.Nominal_Outlays(2, 1997) = 50.0;
    calc.Nominal_Outlays(2, 1999) = 20.0;
    // The release gives back the 50 and 20 tied up earlier, so the stored outlay is 30 - 70 = -40.
    // The chart is expected to show 30, the new outlay without the release.
    calc.Nominal_Outlays(2, 2000) = 30.0 - 70.0;
    frm_Strategic_Investments w(f.ctx);
    VtChart *c = w.VtChart1;
    QCOMPARE(w.windowTitle(), QStringLiteral("Strategic Investments"));
    QCOMPARE(c->chartType(), int(VtChart::Bars2d));
    QCOMPARE(c->columnLabelCount(), 0);
    QCOMPARE(c->columnCount(), 1);
    QCOMPARE(c->rowLabels(), (QStringList{"1996", "1997", "1998", "1999", "2000"}));
    // Each year's outlays at 2000 prices; 1999 ... the release leaves 2000 with its outlay.
    QVERIFY(samePoints(pointsOf(c, 1), Points{140, 50 * 140 / 110.0, 60 * 140 / 120.0, 20 * 140 / 130.0, 30}));
    QCOMPARE(c->titleText(), QStringLiteral("Paper Mill: Strategic Investments (real - 2000)"));
    QCOMPARE(c->note(), QString());
    QCOMPARE(c->valueAxisTitle(), QStringLiteral("KSEK"));
    QCOMPARE(c->seriesColor(1), QColor(0, 255, 255));
    // With one series the title already says what the bars are, so no legend is expected.
    QVERIFY(!c->builtChart()->legend()->isVisible());

    // A year without outlays has no bar.
    calc.Nominal_Outlays(1, 1998) = 0.0;
    w.refresh();
    // Row 3 is 1998. Here a zero becomes a gap, whereas the OCF view draws a zero as a bar, so the
    // two rules must not be mixed.
    QVERIFY(!c->data(1, 3));
    w.resize(1000, 650);
    test::screenshot(&w, QStringLiteral("chart_strategic_investments"));
}

// The current year has no CPI in the engine: the chart says so under its title and shows
// no values, instead of failing.
void ChartsTest::strategicInvestmentsWithoutCpiOfTheYear()
{
    Fixture f(Fixture::Data::Empty, 2030);
    Results r(f, 1996, 1999, 1);
    period(f, 1996, 1999);
    // An outlay inside the period makes sure that the points are missing because of the CPI and
    // not for want of figures.
    r.calc.Nominal_Outlays(1, 1997) = 10.0;
    r.calc.CPI_Series(1998) = 0.0; // and a zero CPI never divides
    frm_Strategic_Investments w(f.ctx);
    QCOMPARE(w.VtChart1->titleText(), QStringLiteral("Paper Mill: Strategic Investments (real - 2030)"));
    QCOMPARE(w.VtChart1->note(),
             QStringLiteral("No CPI for 2030 in the unit's years 1996 - 1999: real values cannot be shown"));
    QVERIFY(samePoints(pointsOf(w.VtChart1, 1), Points{E, E, E, E}));
    // The years stay on the axis even though none of them has a value.
    QCOMPARE(w.VtChart1->rowCount(), 4);
    frm_Real_Sales sales(f.ctx);
    // Real sales depends on the CPI of the current year in the same way and must use the same
    // wording.
    QCOMPARE(sales.VtChart1->note(), w.VtChart1->note());
    // The note on the chart is the whole report; no message is raised besides.
    QCOMPARE(f.messages.records.size(), 0);
}

void ChartsTest::margins()
{
    Fixture f;
    Results r(f, 1996, 2000);
    period(f, 1997, 2000);
    struct Year
    {
        int year;
        CashFlowCell sales;
        double os, wcm, nsi, ocfd;
    };
    // A margin is the figure divided by the year's sales. In 1997 the operating surplus gives 40 /
    // 200 = 0.2, and in 2000 it gives 100 / 400 = 0.25.
    const Year years[] = {
        {1997, 200.0, 40, -10, -20, 30},
        {1998, 0.0, 40, -10, -20, 30},          // no sales
        {1999, std::nullopt, 40, -10, -20, 30}, // empty sales
        {2000, 400.0, 100, 20, -40, 60},
    };
    for (const Year &y : years) {
        r.set(y.year, CashFlowColumn::Sales, y.sales);
        r.set(y.year, CashFlowColumn::OS, y.os);
        r.set(y.year, CashFlowColumn::WCM, y.wcm);
        r.set(y.year, CashFlowColumn::NSI, y.nsi);
        r.set(y.year, CashFlowColumn::OCFD, y.ocfd);
    }
    frm_Margins w(f.ctx);
    VtChart *c = w.VtChart1;
    QCOMPARE(w.windowTitle(), QStringLiteral("Margins"));
    QCOMPARE(c->chartType(), int(VtChart::Lines2d));
    QCOMPARE(c->rowLabels(), (QStringList{" 1997", " 1998", " 1999", " 2000"}));
    QCOMPARE(columnLabels(c), (QStringList{"Operating Surplus", "Working Capital Movement", "Non-strategic Investments",
                                           "Operating Cash Flow Demand"}));
    // Years with zero or empty sales become gaps in all four series, as there is nothing to divide
    // by; a 0 there would pull the trend lines down.
    QVERIFY(samePoints(pointsOf(c, 1), Points{0.2, E, E, 0.25}));
    QVERIFY(samePoints(pointsOf(c, 2), Points{-0.05, E, E, 0.05}));
    QVERIFY(samePoints(pointsOf(c, 3), Points{-0.1, E, E, -0.1}));
    QVERIFY(samePoints(pointsOf(c, 4), Points{0.15, E, E, 0.15}));
    QCOMPARE(c->titleText(), QStringLiteral("Paper Mill: Margins"));
    QCOMPARE(c->valueAxisTitle(), QString());
    // The trend and line colours are separate settings. They agree for series 1 and 4 and differ
    // for 2 and 3, so one list cannot stand for both.
    const QColor trends[4] = {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 255, 0), QColor(255, 255, 0)};
    const QColor lines[4] = {QColor(255, 0, 0), QColor(0, 0, 202), QColor(0, 192, 0), QColor(255, 255, 0)};
    for (int i = 1; i <= 4; ++i) {
        const auto stat = c->statLine(i);
        QVERIFY(stat);
        QCOMPARE(stat->flags, VtChart::RegressionFlag);
        QCOMPARE(stat->color, trends[i - 1]);
        QCOMPARE(stat->style, Qt::DotLine);
        QCOMPARE(stat->width, 3);
        QCOMPARE(c->seriesColor(i), lines[i - 1]);
    }
    // Over rows 1 and 4 only: the operating surplus rises by 0.05 in three rows.
    QCOMPARE(qRound(c->regression(1)->slope * 3e6), qRound(0.05e6));
    QValueAxis *axis = valueAxis(c->builtChart());
    QCOMPARE(axis->gridLinePen().color(), QColor(Qt::black));
    QCOMPARE(axis->minorGridLinePen().color(), QColor(Qt::black));
    QCOMPARE(axis->gridLinePen().width(), 1);
    QVERIFY(axis->min() <= -0.1); // negative margins show below zero
    w.resize(1000, 650);
    test::screenshot(&w, QStringLiteral("chart_margins"));
}

void ChartsTest::realSales()
{
    Fixture f(Fixture::Data::Empty, 1999);
    Results r(f, 1996, 2000);
    period(f, 1996, 2000);
    // The CPI of 1999 is 132. Sales of 1000 in 1996 become 1000 * 132 / 100 = 1320, and 600 in
    // 1998 become 600 * 132 / 120 = 660.
    const double cpi[] = {100, 110, 120, 132, 140};
    const CashFlowCell sales[] = {1000.0, 0.0, 600.0, 500.0, std::nullopt};
    for (int i = 0; i < 5; ++i) {
        r.calc.CPI_Series(1996 + i) = cpi[i];
        r.set(1996 + i, CashFlowColumn::Sales, sales[i]);
    }
    frm_Real_Sales w(f.ctx);
    VtChart *c = w.VtChart1;
    QCOMPARE(w.windowTitle(), QStringLiteral("Real Sales"));
    QCOMPARE(c->chartType(), int(VtChart::Lines2d));
    QCOMPARE(c->columnLabelCount(), 0);
    QCOMPARE(c->rowLabels(), (QStringList{" 1996", " 1997", " 1998", " 1999", " 2000"}));
    // Zero or empty sales are gaps; the current year's value is the nominal one.
    QVERIFY(samePoints(pointsOf(c, 1), Points{1320, E, 660, 500, E}));
    QCOMPARE(c->titleText(), QStringLiteral("Paper Mill: Sales (real - 1999)"));
    QCOMPARE(c->valueAxisTitle(), QStringLiteral("KSEK"));
    QCOMPARE(c->statLine(1)->color, QColor(255, 0, 0));
    QCOMPARE(c->statLine(1)->style, Qt::DotLine);

    // A later calendar year revalues every point and changes the title.
    f.clock.pinYear(2000);
    // The view takes the year from the clock again on refresh(). With 2000 as the base the CPI is
    // 140, so 1996 gives 1400 and 1998 gives 700.
    w.refresh();
    QVERIFY(samePoints(pointsOf(c, 1), Points{1400, E, 700, 500 * 140 / 132.0, E}));
    QCOMPARE(c->titleText(), QStringLiteral("Paper Mill: Sales (real - 2000)"));
    w.resize(1000, 650);
    test::screenshot(&w, QStringLiteral("chart_real_sales"));
}

// refresh() takes new figures and a shorter life in place, without stale rows.
void ChartsTest::refreshRereads()
{
    Fixture f;
    Results r(f, 1996, 1999);
    r.set(1999, CashFlowColumn::OCF, 9.0);
    frm_OCF_OCFD w(f.ctx);
    QCOMPARE(w.VtChart1->rowCount(), 4);
    // The new bounds drop the old figures and leave the cells empty, not 0. That is why 1996 is
    // expected as a gap below.
    r.calc.Cash_Flow_Table.redim(IndexRange{1996, 1997}, IndexRange{1, CashFlowColumn::Count});
    r.set(1997, CashFlowColumn::OCF, 7.0);
    // The last year and the table's upper bound describe the same life and have to be shortened
    // together before the refresh.
    f.g.Last_Year = Variant(1997);
    w.refresh();
    // Rows for 1998 and 1999 left over from the first reading would show up here as a count of 4.
    QCOMPARE(w.VtChart1->rowCount(), 2);
    QVERIFY(samePoints(pointsOf(w.VtChart1, 1), Points{E, 7}));
    QCOMPARE(w.VtChart1->columnLabel(1), QStringLiteral("Operating Cash Flow"));
}

// Charts over a real run on a small unit: the figures of the result tables.
void ChartsTest::chartsOfAnEngineRun()
{
    Fixture f(Fixture::Data::Empty, 2000);
    test::addSmallUnit(f);
    // Stands in for Results: the context is pointed at a real engine by hand, and that engine must
    // outlive the views below.
    Calculations calc(f.ctx);
    f.ctx.calculations = &calc;
    // Has to succeed before any view is constructed. It fills both the arrays the views read and
    // the tables queried below.
    QVERIFY(calc.Calculate_All());
    period(f, 1998, 2002);

    frm_OCF_OCFD ocf(f.ctx);
    const QStringList results = f.rows(QStringLiteral("SELECT Year, OCF, OCFD FROM Cash_Flow_Results ORDER BY Year"));
    QCOMPARE(ocf.VtChart1->rowCount(), results.size());
    for (int r = 1; r <= results.size(); ++r) {
        // The fixture returns a record as one string with its fields joined by '|'.
        const QStringList v = results[r - 1].split(QLatin1Char('|'));
        QCOMPARE(ocf.VtChart1->rowLabel(r), QStringLiteral(" ") + v[0]);
        // The values are dereferenced directly, as the OCF view is expected to have a figure in
        // both columns for each year of the results.
        QCOMPARE(*ocf.VtChart1->data(1, r), v[1].toDouble());
        QCOMPARE(*ocf.VtChart1->data(2, r), v[2].toDouble());
    }

    frm_Categorized_OCFD categories(f.ctx);
    // A CASE without ELSE gives NULL for other categories, which SUM skips, so the two sums cover
    // category 2 and category 7 alone.
    const QStringList sums = f.rows(QStringLiteral(
        "SELECT Year, SUM(CASE WHEN Category_ID = 2 THEN OCFD END), SUM(CASE WHEN Category_ID = 7 THEN OCFD END) "
        "FROM SI_Graphs WHERE Year BETWEEN 1998 AND 2002 GROUP BY Year ORDER BY Year"));
    QCOMPARE(sums.size(), 5);
    for (int r = 1; r <= 5; ++r) {
        const QStringList v = sums[r - 1].split(QLatin1Char('|'));
        // A missing bar counts as -1, so it cannot pass for a sum of zero.
        QCOMPARE(categories.VtChart1->data(2, r).value_or(-1), v[1].toDouble());
        QCOMPARE(categories.VtChart1->data(7, r).value_or(-1), v[2].toDouble());
    }

    // The press and the stock at 2000 prices; the stock's release in 2001 is no investment.
    frm_Strategic_Investments investments(f.ctx);
    const double cpi2000 = 120.0;
    // The 300 was laid out in 1998, the first row, when the CPI was 116, so it comes to about
    // 310.3 at the prices of 2000. The other four years are gaps, 2001 among them.
    QVERIFY(samePoints(pointsOf(investments.VtChart1, 1), Points{300 * cpi2000 / 116, E, E, E, E}));
    QCOMPARE(f.messages.records.size(), 0);
}

void ChartsTest::pngAndSvg()
{
    Fixture f;
    Results r(f, 1996, 1998);
    r.set(1996, CashFlowColumn::OCF, 10.0);
    frm_OCF_OCFD w(f.ctx);
    // writeImage supplies the painter and the area to fill, and the chart draws itself into them.
    // The same function therefore serves both PNG and SVG. It refers to w, which must still exist
    // when it is called.
    auto draw = [&](QPainter *p, const QRectF &rect) { w.VtChart1->render(p, rect); };
    const QString png = f.path(QStringLiteral("chart.png"));
    // writeImage returns the error text, so an empty optional means success.
    QCOMPARE(writeImage(png, ImageFormat::Png, QSize(800, 500), draw), std::nullopt);
    QImageReader reader(png);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    QCOMPARE(image.size(), QSize(800, 500));
    if (const QString dir = qEnvironmentVariable("TARVIK_SCREENSHOT_DIR"); !dir.isEmpty())
        image.save(dir + QStringLiteral("/chart_export.png"));
    // The OCF bar is drawn in its green.
    bool green = false;
    // One pixel of the exact colour is enough, and the search stops at the first. PNG keeps
    // colours without loss, so the filled inside of the bar can be compared exactly.
    for (int x = 0; x < image.width() && !green; ++x)
        for (int y = 0; y < image.height() && !green; ++y)
            green = image.pixelColor(x, y) == QColor(0, 192, 0);
    QVERIFY(green);

    const QString svg = f.path(QStringLiteral("chart.svg"));
    QCOMPARE(writeImage(svg, ImageFormat::Svg, DefaultImageSize, draw), std::nullopt);
    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QXmlStreamReader xml(text);
    // Errors in the XML come to light only as the reader reaches them, so the document is read to
    // its end before hasError() is asked.
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(text.contains("Paper Mill: OCF / OCFD") || text.contains("Paper"));
    QVERIFY(QSvgRenderer(text).isValid());
    // The filter has a wildcard at both ends, so a temporary file with "chart" anywhere in its
    // name would be listed too.
    QCOMPARE(QDir(f.path(QString())).entryList({QStringLiteral("*chart*")}, QDir::Files),
             (QStringList{"chart.png", "chart.svg"})); // no temporary files left
}

void ChartsTest::failedExportLeavesNoFile()
{
    Fixture f;
    auto draw = [](QPainter *p, const QRectF &rect) { p->fillRect(rect, Qt::red); };
    const QString missingFolder = f.path(QStringLiteral("nowhere/chart.png"));
    const auto e = writeImage(missingFolder, ImageFormat::Png, QSize(10, 10), draw);
    // Must hold before e is dereferenced in the next check.
    QVERIFY(e);
    QVERIFY(e->startsWith(QStringLiteral("The chart could not be written to \"")));
    QVERIFY(!QFile::exists(missingFolder));

    // An existing file stays as it was when the new picture cannot replace it.
    const QString kept = f.path(QStringLiteral("kept.png"));
    QVERIFY(!writeImage(kept, ImageFormat::Png, QSize(10, 10), draw));
    // Reading inside a function of its own closes the file before the next attempt to replace it.
    const QByteArray before = [&] {
        QFile k(kept);
        k.open(QIODevice::ReadOnly);
        return k.readAll();
    }();
    // Creating or replacing a file needs write permission on the folder, not on the file, so the
    // folder is what gets locked.
    QFile::setPermissions(f.path(QString()), QFile::ReadOwner | QFile::ExeOwner);
    // Writes SVG to the same name, so that the contents would differ from the first picture if the
    // replacement went through.
    const auto refused = writeImage(kept, ImageFormat::Svg, QSize(10, 10), draw);
    // Restored at once, before any check can leave the test, so the folder is writable again
    // whichever way the test ends.
    QFile::setPermissions(f.path(QString()), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Permissions do not bind the root user. The write then succeeds and there is no refusal to
    // test, so the test is skipped instead of failing.
    if (!refused)
        QSKIP("the folder cannot be made read-only here (running as root)");
    QFile k(kept);
    QVERIFY(k.open(QIODevice::ReadOnly));
    QCOMPARE(k.readAll(), before);
}

void ChartsTest::exportDialogRefuses_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("message");
    const QString file = Frm_Export_Chart::BadFileMessage;
    const QString size = Frm_Export_Chart::BadSizeMessage;
    // clang-format off
    QTest::newRow("no file")          << ""             << "1600" << "1000" << file;
    QTest::newRow("other ending")     << "chart.jpg"    << "1600" << "1000" << file;
    QTest::newRow("ending only")      << ".png"         << "1600" << "1000" << file;
    QTest::newRow("width not a number") << "chart.png"  << "wide" << "1000" << size;
    QTest::newRow("zero height")      << "chart.png"    << "1600" << "0"    << size;
    // One above the largest side of 20000 that imageSize_data accepts, while the height is valid.
    QTest::newRow("too large")        << "chart.png"    << "20001" << "10"  << size;
    // The name and the size pass the dialog's checks here, and the failure comes from the writing
    // itself. Just the start of the message is given, because the rest names the path.
    QTest::newRow("unwritable")       << "no/such/dir/chart.png" << "16" << "10" << "The chart could not be written to";
    // clang-format on
}

void ChartsTest::exportDialogRefuses()
{
    QFETCH(QString, file);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, message);
    Fixture f;
    VtChart chart;
    Frm_Export_Chart dialog(f.messages, &chart);
    // An empty name has to stay empty: f.path() would turn it into the path of the folder, and the
    // case would test something else.
    dialog.Txt_File->setText(file.isEmpty() ? file : f.path(file));
    dialog.Txt_Width->setText(width);
    dialog.Txt_Height->setText(height);
    dialog.show();
    QTest::mouseClick(dialog.Cmd_Save, Qt::LeftButton);
    // The count of one also shows that a refusal stops there and does not go on to a second
    // message.
    QCOMPARE(f.messages.records.size(), 1);
    QVERIFY2(f.messages.records[0].text.startsWith(message), qPrintable(f.messages.records[0].text));
    QCOMPARE(f.messages.records[0].title, QStringLiteral("Export Chart"));
    // The dialog stays open after a refusal, so the entries can be corrected without typing them
    // again.
    QVERIFY(dialog.isVisible());
    QCOMPARE(QDir(f.path(QString())).entryList({QStringLiteral("chart*")}, QDir::Files), QStringList());

    // Put right, the same dialog writes the picture and closes.
    dialog.Txt_File->setText(f.path(QStringLiteral("chart.png")));
    dialog.Txt_Width->setText(QStringLiteral("320"));
    dialog.Txt_Height->setText(QStringLiteral("200"));
    QTest::mouseClick(dialog.Cmd_Save, Qt::LeftButton);
    // Still the one message from the refusal; a successful save adds none.
    QCOMPARE(f.messages.records.size(), 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(QImage(f.path(QStringLiteral("chart.png"))).size(), QSize(320, 200));
}

void ChartsTest::imageSize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    // clang-format off
    QTest::newRow("plain")        << "1600x1000"   << QSize(1600, 1000);
    // Surrounding spaces and a capital X are accepted.
    QTest::newRow("capital X")    << " 800X600 "   << QSize(800, 600);
    // 20000 is the largest side allowed and 1 the smallest; the rows for 20001 and 0 lie just
    // beyond those limits.
    QTest::newRow("largest")      << "20000x1"     << QSize(20000, 1);
    // An invalid QSize() marks a text that must be refused. A default QSize is -1 by -1, so it
    // cannot be mistaken for a size that was read.
    QTest::newRow("zero")         << "0x100"       << QSize();
    QTest::newRow("too large")    << "20001x100"   << QSize();
    QTest::newRow("one number")   << "1600"        << QSize();
    QTest::newRow("negative")     << "-5x10"       << QSize();
    QTest::newRow("fraction")     << "10.5x10"     << QSize();
    // clang-format on
}

void ChartsTest::imageSize()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    // A refused text yields no value and is mapped to the invalid QSize() that the table uses for
    // it.
    QCOMPARE(parseImageSize(text).value_or(QSize()), size);
}

// Printing lays the chart out landscape over the whole page inside margins of 1 cm.
void ChartsTest::printsLandscapeStretched()
{
    Fixture f;
    Results r(f, 1996, 1998);
    r.set(1997, CashFlowColumn::OCF, 10.0);
    frm_OCF_OCFD w(f.ctx);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Set to portrait on purpose, so the landscape layout checked below must come from print()
    // itself.
    printer.setPageOrientation(QPageLayout::Portrait);
    const QString pdf = f.path(QStringLiteral("chart.pdf"));
    printer.setOutputFileName(pdf);
    w.VtChart1->print(printer);
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
    QCOMPARE(printer.pageLayout().margins(QPageLayout::Millimeter), QMarginsF(10, 10, 10, 10));

    QProcess info;
    // Relies on the external program pdfinfo, and on pdftoppm further down. If one cannot be
    // started, waitForFinished() returns false and the test fails.
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished());
    const QString text = QString::fromLatin1(info.readAllStandardOutput());
    // The line break after the 1 keeps counts such as 10 or 12 from matching.
    QVERIFY2(QRegularExpression(QStringLiteral("Pages: +1\\n")).match(text).hasMatch(), qPrintable(text));
    // The page size is accepted rounded or with decimals: 297 mm is 841.89 points and 210 mm is
    // 595.276.
    QVERIFY2(text.contains(QStringLiteral("842 x 595")) || text.contains(QStringLiteral("841.89 x 595.276")),
             qPrintable(text)); // A4 landscape in points

    // The drawing reaches from margin to margin: the value axis near the left, the legend
    // near the bottom, nothing but white in the margins.
    QProcess render;
    // Renders the page at 36 dots per inch, half a pixel for each point, so A4 landscape becomes
    // about 421 by 298 pixels. The tool adds "-1.png" to the given name for the single page.
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-png"), pdf,
                                              f.path(QStringLiteral("page"))});
    QVERIFY(render.waitForFinished());
    const QImage page(f.path(QStringLiteral("page-1.png")));
    if (const QString dir = qEnvironmentVariable("TARVIK_SCREENSHOT_DIR"); !dir.isEmpty())
        page.save(dir + QStringLiteral("/chart_printed.png"));
    QVERIFY(!page.isNull());
    // 10 / 25.4 * 36 = 14.17, which rounds to 14 pixels.
    const int margin = qRound(10 / 25.4 * 36); // 1 cm at 36 dpi
    // True if any pixel in the area is darker than grey level 200, so faint smoothing at edges
    // does not count. bottom() and right() of a QRect lie inside it, hence the <= in the loops.
    auto inked = [&](const QRect &area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(page.pixel(x, y)) < 200)
                    return true;
        return false;
    };
    // One pixel less than the margin is checked, which leaves room for rounding where the drawing
    // begins.
    QVERIFY(!inked(QRect(0, 0, page.width(), margin - 1)));
    QVERIFY(!inked(QRect(0, 0, margin - 1, page.height())));
    // The left eighth of the page between the margins must hold something. A chart kept in its
    // portrait shape and centred would leave this strip white.
    QVERIFY(inked(QRect(margin, margin, page.width() / 8, page.height() - 2 * margin)));
    // The strip runs from seven eighths of the height down to the lower margin, so the margin
    // itself is not part of it.
    QVERIFY(inked(QRect(margin, page.height() * 7 / 8, page.width() - 2 * margin, page.height() / 8 - margin)));
}

// Supplies main() with an application object, which the widgets need. The moc file is included
// after the class because Q_OBJECT is used in a source file and not in a header.
QTEST_MAIN(ChartsTest)
#include "tst_charts.moc"
