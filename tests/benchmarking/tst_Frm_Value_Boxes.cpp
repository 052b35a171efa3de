/*
 * Checks a window that draws one box per business unit from its OCFD and OCF figures, next to a
 * legend with a summary row. Slots ending in _data fill a table, and QTest runs the matching test
 * once per row of it. The geometry and colour tests call the static layout function directly,
 * while the others build the whole form from a Fixture, either from database rows or from rows
 * handed to its constructor. Expected pixels and texts are written out as literals, so a change to
 * margins, rounding, colours or wording shows up here.
 */
#include "benchmarking/Frm_Value_Boxes.h"
#include "support/Fixture.h"
#include "support/Screenshot.h"
#include "widgets/FlexGrid.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QTest>

using namespace tarvik;
using namespace tarvik::test;

namespace {

using Rect = QList<int>; // left, top, right, bottom: corners included

// QRect::right() and bottom() give the last pixel inside, not one past it. A box without width
// therefore has left equal to right, as the third of the three units below has with 373 and 373.
Rect corners(const QRect &r)
{
    return {r.left(), r.top(), r.right(), r.bottom()};
}

// Each inner list must hold at least two values, OCFD first and OCF second. Names count from 1 to
// match the box numbers.
QList<ValueBoxRow> unitsOf(const QList<QList<double>> &values)
{
    QList<ValueBoxRow> rows;
    for (int k = 0; k < values.size(); ++k)
        rows.append({QStringLiteral("Unit %1").arg(k + 1), values.at(k).at(0), values.at(k).at(1)});
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(QList<QList<double>>)

class FrmValueBoxesTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all tests. The tests compare formatted figures such as 1,500.5 as plain
    // text, so the regional settings of the machine must not reach them.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void legendOfThreeUnits();
    void boxGeometry_data();
    void boxGeometry();
    void colourByIndex_data();
    void colourByIndex();
    void nothingToDraw_data();
    void nothingToDraw();
    void scalesWithTheWindow();
    void legendFitsItsColumns_data();
    void legendFitsItsColumns();
    void exports();
};

void FrmValueBoxesTest::legendOfThreeUnits()
{
    Fixture f;
    const int a = f.addUnit(QStringLiteral("Alpha"));
    const int b = f.addUnit(QStringLiteral("Beta"));
    const int c = f.addUnit(QStringLiteral("Gamma"));
    // Inserted out of order: the legend follows the unit IDs.
    for (const auto &[unit, ocfd, ocf] : {std::tuple{c, 0.0, 50.0}, {a, 1000.0, 1500.5}, {b, 2000.0, 1000.0}})
        f.exec(QStringLiteral("INSERT INTO Business_Ratio (BU_id, OCFD, OCF) VALUES (?, ?, ?)"), {unit, ocfd, ocf});
    // These settings feed the texts checked below: one decimal for the amounts, the two years for
    // the period, and suffix plus abbreviation joined to KEUR. The index keeps two decimals
    // regardless.
    f.g.Decimals = 1;
    f.g.Period_From = 2001;
    f.g.Period_To = 2005;
    f.g.Quantity_Suffix = Variant(QStringLiteral("K"));
    f.g.Currency_Abbreviation = Variant(QStringLiteral("EUR"));
    Frm_Value_Boxes w(f.ctx);
    // The form lives on the stack, so closing it must not delete it.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    QCOMPARE(w.windowTitle(), QStringLiteral("Value Boxes"));
    QCOMPARE(w.lbl_header->text(), QStringLiteral("Benchmarking: CVA Value Boxes"));
    QCOMPARE(w.lbl_Period->text(), QStringLiteral("Period: 2001 - 2005"));
    QCOMPARE(w.lbl_Currency->text(), QStringLiteral("Currency: KEUR"));
    FlexGrid *g = w.flexData;
    // Five rows are the heading, three units and the summary.
    QCOMPARE(g->rows(), 5);
    QCOMPARE(g->cols(), 5);
    QStringList lines;
    for (int r = 0; r < g->rows(); ++r) {
        QStringList cells;
        for (int col = 0; col < g->cols(); ++col)
            cells << g->textMatrix(r, col);
        lines << cells.join(QLatin1Char('|'));
    }
    // The summary index is the quotient of the totals, 2,550.5 / 3,000.0 = 0.85, not the mean of
    // the unit indexes, which would be 0.67. Gamma has no OCFD, and its index is given as 0.00
    // instead of dividing by zero.
    QCOMPARE(lines,
             (QStringList{"|Business Unit|OCFD|OCF|CVA Index", "1|Alpha|1,000.0|1,500.5|1.50",
                          "2|Beta|2,000.0|1,000.0|0.50", "3|Gamma|0.0|50.0|0.00", "|Summary|3,000.0|2,550.5|0.85"}));
    // The colours of the two amount columns run through every row, heading and summary included,
    // but only those two rows are bold.
    for (int r = 0; r < g->rows(); ++r) {
        QCOMPARE(g->cellForeColor(r, 2), QColor(255, 0, 0));
        QCOMPARE(g->cellForeColor(r, 3), QColor(0, 128, 16));
        const bool bold = r == 0 || r == 4;
        for (int col = 1; col < 5; ++col)
            QCOMPARE(g->cellFontBold(r, col), bold);
    }
    // Column 0 differs from the others: it is bold in the heading but not in the summary row, so
    // the loop above leaves it out.
    QVERIFY(g->cellFontBold(0, 0));
    QVERIFY(!g->cellFontBold(4, 0));
    QCOMPARE(w.chart().boxes.size(), 3);
}

void FrmValueBoxesTest::boxGeometry_data()
{
    QTest::addColumn<QList<QList<double>>>("units"); // OCFD, OCF per unit
    QTest::addColumn<QList<Rect>>("boxes");
    // clang-format off
    // Totals 300 and 300: 350 pixels stand for 300; the chain ends in the square's corner.
    QTest::newRow("three units")
        << QList<QList<double>>{{100, 150}, {200, 100}, {0, 50}}
        << QList<Rect>{{23, 364, 140, 539}, {140, 247, 373, 364}, {373, 189, 373, 247}};
    // One unit: its far corner on the top edge (OCF larger) or the right edge of the square.
    QTest::newRow("one unit, more OCF") << QList<QList<double>>{{70, 140}} << QList<Rect>{{23, 189, 198, 539}};
    // The larger total sets the scale for both directions. Here 350 pixels stand for 140, so an
    // OCF of 70 rises 175 pixels, from 539 to 364.
    QTest::newRow("one unit, more OCFD") << QList<QList<double>>{{140, 70}} << QList<Rect>{{23, 364, 373, 539}};
    // 350 pixels for 350: corners at 23.5 and 24.5 go to the even pixel, 24.
    QTest::newRow("halves to even")
        << QList<QList<double>>{{0.5, 0.5}, {1.0, 1.0}, {348.5, 348.5}}
        << QList<Rect>{{23, 538, 24, 539}, {24, 538, 24, 538}, {24, 189, 373, 538}};
    // A negative OCF grows downwards from its corner.
    QTest::newRow("negative OCF")
        << QList<QList<double>>{{100, -50}, {100, 400}}
        << QList<Rect>{{23, 539, 123, 589}, {123, 189, 223, 589}};
    // clang-format on
}

// Boxes form a chain: each starts at the corner where the one before ended. With three units, the
// first ends at 23 + 100 * 350 / 300 = 139.67, rounded to 140, and the second starts there.
// Corners are rounded from the running sums, so rounding errors do not add up along the chain.
void FrmValueBoxesTest::boxGeometry()
{
    QFETCH(QList<QList<double>>, units);
    QFETCH(QList<Rect>, boxes);
    const ValueBoxesChart::Layout layout = ValueBoxesChart::layout(unitsOf(units));
    QList<Rect> got;
    for (const ValueBoxesChart::Box &b : layout.boxes)
        got << corners(b.rect);
    // This also settles that both lists have the same length, which the lookups in the loop below
    // rely on.
    QCOMPARE(got, boxes);
    // Each number sits at the corner its box grows up to, left side.
    for (int k = 0; k < layout.boxes.size(); ++k) {
        QCOMPARE(layout.boxes.at(k).number, k + 1);
        QCOMPARE(layout.boxes.at(k).labelAt.x(), boxes.at(k).at(0));
    }
}

void FrmValueBoxesTest::colourByIndex_data()
{
    QTest::addColumn<double>("ocfd");
    QTest::addColumn<double>("ocf");
    QTest::addColumn<QColor>("fill");
    const QColor red(255, 0, 0), blue(0, 0, 255), green(48, 128, 16);
    // clang-format off
    QTest::newRow("below 0.95")      << 100.0 << 94.99  << red;
    // Both limits belong to the blue band. The index is compared unrounded: 94.99 / 100 = 0.9499
    // would show as 0.95 at two decimals and is still red, just as 1.0501 is already green.
    QTest::newRow("exactly 0.95")    << 100.0 << 95.0   << blue;
    QTest::newRow("1")               << 100.0 << 100.0  << blue;
    QTest::newRow("exactly 1.05")    << 100.0 << 105.0  << blue;
    QTest::newRow("above 1.05")      << 100.0 << 105.01 << green;
    QTest::newRow("OCFD 0, index 0") << 0.0   << 100.0  << red;
    // clang-format on
}

void FrmValueBoxesTest::colourByIndex()
{
    QFETCH(double, ocfd);
    QFETCH(double, ocf);
    QFETCH(QColor, fill);
    const auto layout = ValueBoxesChart::layout({{QStringLiteral("U"), ocfd, ocf}});
    QCOMPARE(layout.boxes.size(), 1);
    QCOMPARE(layout.boxes.first().fill, fill);
}

void FrmValueBoxesTest::nothingToDraw_data()
{
    QTest::addColumn<QList<QList<double>>>("units");
    QTest::addColumn<bool>("negative");
    // clang-format off
    QTest::newRow("totals 0")             << QList<QList<double>>{{0, 0}, {0, 0}}        << false;
    // Totals are what counts: 50 - 50 and 20 - 20 leave nothing to scale by, although each unit
    // has figures of its own.
    QTest::newRow("totals cancel out")    << QList<QList<double>>{{50, 20}, {-50, -20}}  << false;
    // The totals are -40 and -15. The flag tells this case apart from totals of zero, which also
    // give no boxes.
    QTest::newRow("both totals negative") << QList<QList<double>>{{-50, -20}, {10, 5}}   << true;
    // clang-format on
}

void FrmValueBoxesTest::nothingToDraw()
{
    QFETCH(QList<QList<double>>, units);
    QFETCH(bool, negative);
    Fixture f;
    Frm_Value_Boxes w(f.ctx, unitsOf(units));
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(w.chart().boxes.isEmpty());
    QCOMPARE(w.chart().bothTotalsNegative, negative);
    // The legend is there all the same.
    QCOMPARE(w.flexData->rows(), int(units.size()) + 2);
    QCOMPARE(w.flexData->textMatrix(int(units.size()) + 1, 1), QStringLiteral("Summary"));
}

void FrmValueBoxesTest::legendFitsItsColumns_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<double>("scale");
    // clang-format off
    QTest::newRow("3 units")            << 3   << 1.0;
    // Far more rows than fit, so the vertical scroll bar takes width away from the columns.
    QTest::newRow("400 units")          << 400 << 1.0;
    QTest::newRow("400 units, scaled")  << 400 << 1.7;
    // clang-format on
}

// However many units it lists, the legend's columns fit its width: the CVA Index heading and
// figures whole, no scrolling sideways, the scroll bar down the side when the rows need it.
void FrmValueBoxesTest::legendFitsItsColumns()
{
    QFETCH(int, units);
    QFETCH(double, scale);
    QList<QList<double>> values;
    for (int k = 0; k < units; ++k)
        values.append({1000.0 + k, 1500.0 + 2 * k});
    Fixture f;
    Frm_Value_Boxes w(f.ctx, unitsOf(values));
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize((QSizeF(ValueBoxesChart::Canvas) * scale).toSize());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    FlexGrid *g = w.flexData;
    // Waits for the value instead of testing it once, because the layout may still be settling
    // after the window is shown. A maximum of 0 means there is nothing to scroll to sideways.
    QTRY_COMPARE(g->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(g->verticalScrollBar()->isVisible(), units > 20);
    const int last = g->cols() - 1;
    QCOMPARE(g->textMatrix(0, last), QStringLiteral("CVA Index"));
    // The viewport excludes the scroll bar, so the right edge of the last column must lie left of
    // the bar and not merely inside the grid.
    QVERIFY(g->columnViewportPosition(last) + g->columnWidth(last) <= g->viewport()->width());
    // The heading is drawn bold and bold text is usually wider, so measuring with the plain font
    // could pass a column that cuts it off.
    QFont bold = g->font();
    bold.setBold(true);
    QVERIFY(g->columnWidth(last) >= QFontMetrics(bold).horizontalAdvance(QStringLiteral("CVA Index")));
    screenshot(&w, QStringLiteral("value-boxes-legend-%1").arg(units));
}

void FrmValueBoxesTest::scalesWithTheWindow()
{
    Fixture f;
    Frm_Value_Boxes w(f.ctx, unitsOf({{100, 150}, {200, 100}}));
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    const QSize canvas = ValueBoxesChart::Canvas;
    w.resize(canvas * 2);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.scale(), 2.0);
    QCOMPARE(w.flexData->geometry(), QRect(800, 400, 702, 638));
    // The width is scaled before it is made whole: 1300 / 15 * 2 = 173.33 gives 173, while
    // doubling a rounded 87 would give 174.
    QCOMPARE(w.flexData->columnWidth(1), 173); // 1300 twips, 15 to a pixel, twice
    // A wider window keeps the picture's proportions and centres it.
    w.resize(canvas.width() * 3, canvas.height() * 2);
    // The smaller of the two ratios, 3 across and 2 down, sets the scale. One canvas width is left
    // over, and half of it goes to each side.
    QTRY_COMPARE(w.scale(), 2.0);
    QCOMPARE(w.canvasOffset(), QPointF(canvas.width() / 2.0, 0));
    // The first box drawn in its colour where the layout puts it.
    const QImage image = w.picture();
    const QRect first = w.chart().boxes.first().rect;
    // Layout coordinates are unscaled, so a point is multiplied by the scale first and then moved
    // by the offset. The centre keeps clear of the box's edges, and the index 150 / 100 = 1.5
    // makes it green.
    const QPointF centre = w.canvasOffset() + QPointF(first.center()) * w.scale();
    QCOMPARE(image.pixelColor(centre.toPoint()), QColor(48, 128, 16));
    screenshot(&w, QStringLiteral("value-boxes-scaled"));
}

void FrmValueBoxesTest::exports()
{
    Fixture f;
    Frm_Value_Boxes w(f.ctx, unitsOf({{100, 50}, {100, 100}}));
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    const QSize own = w.size();
    QString error;
    const QString png = f.path(QStringLiteral("boxes.png"));
    // Twice the canvas in each direction, so the picture fills the image without an offset and
    // layout points are simply doubled below. The index 50 / 100 = 0.5 makes the first box red.
    QVERIFY(w.save(png, ImageFormat::Png, QSize(1552, 1176), error));
    const QImage image(png);
    QCOMPARE(image.size(), QSize(1552, 1176));
    const QRect first = w.chart().boxes.first().rect;
    QCOMPARE(image.pixelColor((QPointF(first.center()) * 2.0).toPoint()), QColor(255, 0, 0));
    // The window on the screen keeps its own size.
    QCOMPARE(w.size(), own);

    const QString svg = f.path(QStringLiteral("boxes.svg"));
    QVERIFY(w.save(svg, ImageFormat::Svg, QSize(), error));
    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("<svg"));
    // Finding the word in the bytes shows that the legend is written as text and not as outlines.
    // The button caption must stay out of the exported picture.
    QVERIFY(text.contains("Summary"));
    QVERIFY(!text.contains("Close"));

    const QString nowhere = f.path(QStringLiteral("no/such/folder/boxes.png"));
    QVERIFY(!w.save(nowhere, ImageFormat::Png, QSize(), error));
    // Only the start of the message is compared, so a reason may follow the path.
    QVERIFY(error.startsWith(QStringLiteral("The chart could not be written to \"%1\"").arg(nowhere)));
    QVERIFY(!QFile::exists(nowhere));
}

// Widgets need a full QApplication, which this macro creates. The moc file is included because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(FrmValueBoxesTest)
#include "tst_Frm_Value_Boxes.moc"
