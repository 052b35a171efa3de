#include "widgets/FlexGrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace tarvik;

namespace {

int heightOfRows(const FlexGrid &g, int n)
{
    int h = 0;
    for (int r = 0; r < n; ++r)
        h += g.rowHeight(r);
    return h;
}

} // namespace

class FlexGridTest : public QObject
{
    Q_OBJECT
private slots:
    void notFrozenByDefault();
    void frozenRowsFollowTheFixedRows();
    void frozenColumnsFollowTheFixedColumns();
    void unfreezing();
    void frozenRowsShownAgain();
    void fill();
    void fitsAsQtMeasures();
    void setCellIsTheSetters_data();
    void setCellIsTheSetters();
};

// A grid that does not ask for it has no second view and no headers: its cells start at the frame.
void FlexGridTest::notFrozenByDefault()
{
    FlexGrid g;
    g.setRows(30);
    g.setCols(5);
    g.resize(300, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QVERIFY(!g.frozenFixedRows() && !g.frozenFixedCols());
    QVERIFY(g.findChildren<QTableView *>().isEmpty());
    QVERIFY(g.horizontalHeader()->isHidden() && g.verticalHeader()->isHidden());
    QCOMPARE(g.viewport()->pos(), QPoint(g.frameWidth(), g.frameWidth()));
    QCOMPARE(g.verticalScrollBar()->minimum(), 0);
}

// The frozen view shows exactly the fixed rows, at their heights, as their number and sizes change.
void FlexGridTest::frozenRowsFollowTheFixedRows()
{
    FlexGrid g;
    g.setObjectName(QStringLiteral("grid"));
    g.setRows(30);
    g.setCols(5);
    g.setFrozenFixedRows(true);
    g.resize(300, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    auto *view = g.findChild<QTableView *>(QStringLiteral("grid_FixedRows"));
    QVERIFY(view);
    QCOMPARE(g.viewport()->y(), g.frameWidth() + heightOfRows(g, 1));

    g.setFixedRows(3);
    g.setRowHeight(1, 40);
    QApplication::processEvents();
    QCOMPARE(g.horizontalHeader()->height(), heightOfRows(g, 3));
    QCOMPARE(g.viewport()->y(), g.frameWidth() + heightOfRows(g, 3));
    QCOMPARE(view->geometry(), g.horizontalHeader()->geometry());
    for (int r = 0; r < 5; ++r)
        QCOMPARE(view->isRowHidden(r), r >= 3);
    QCOMPARE(view->rowHeight(1), 40);
    QCOMPARE(g.verticalScrollBar()->minimum(), 3);
    QCOMPARE(g.rowAt(0), 3);
}

void FlexGridTest::frozenColumnsFollowTheFixedColumns()
{
    FlexGrid g;
    g.setObjectName(QStringLiteral("grid"));
    g.setRows(5);
    g.setCols(30);
    g.setFixedCols(2);
    g.setFrozenFixedCols(true);
    g.resize(300, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    auto *view = g.findChild<QTableView *>(QStringLiteral("grid_FixedColumns"));
    QVERIFY(view);
    g.setColumnWidth(0, 70);
    QApplication::processEvents();
    QCOMPARE(g.verticalHeader()->width(), 70 + g.columnWidth(1));
    QCOMPARE(g.viewport()->x(), g.frameWidth() + 70 + g.columnWidth(1));
    for (int c = 0; c < 4; ++c)
        QCOMPARE(view->isColumnHidden(c), c >= 2);
    QCOMPARE(g.horizontalScrollBar()->minimum(), 2);
    QCOMPARE(g.columnAt(0), 2);
}

// Off again: the view goes, the scrolling area takes the whole grid and the fixed cells come back
// just before those that were in view.
void FlexGridTest::unfreezing()
{
    FlexGrid g;
    g.setRows(30);
    g.setCols(30);
    g.setFrozenFixedRows(true);
    g.setFrozenFixedCols(true);
    g.resize(300, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.verticalScrollBar()->setValue(6);
    QCOMPARE(g.rowAt(0), 6);
    g.setFrozenFixedRows(false);
    g.setFrozenFixedCols(false);
    QApplication::processEvents();
    QVERIFY(g.findChildren<QTableView *>().isEmpty());
    QVERIFY(g.horizontalHeader()->isHidden() && g.verticalHeader()->isHidden());
    QCOMPARE(g.viewport()->pos(), QPoint(g.frameWidth(), g.frameWidth()));
    QCOMPARE(g.verticalScrollBar()->minimum(), 0);
    QCOMPARE(g.horizontalScrollBar()->minimum(), 0);
    QCOMPARE(g.rowAt(0), 5); // the fixed row back above the rows that were in view
    QCOMPARE(g.columnAt(0), 0);
}

// Rows hidden in the frozen view come back at the grid's heights, also those resized while
// hidden, and the view repaints as before.
void FlexGridTest::frozenRowsShownAgain()
{
    FlexGrid g;
    g.setObjectName(QStringLiteral("grid"));
    g.setCols(3);
    g.setRows(40);
    g.setFrozenFixedRows(true);
    g.resize(300, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    auto *view = g.findChild<QTableView *>(QStringLiteral("grid_FixedRows"));
    QVERIFY(view);
    {
        FlexGrid::Fill fill(g);
        g.setRows(3000);
    }
    g.setRowHeight(5, 50);
    g.setRowHeight(2999, 31);
    g.setFixedRows(8);
    QApplication::processEvents();
    for (int r : {0, 1, 5, 7, 8, 2999}) {
        QCOMPARE(view->isRowHidden(r), r >= 8);
        if (r < 8)
            QCOMPARE(view->rowHeight(r), g.rowHeight(r));
    }
    QCOMPARE(g.horizontalHeader()->height(), heightOfRows(g, 8));
    QVERIFY(view->updatesEnabled());
    g.setFixedRows(3000);
    QCOMPARE(view->rowHeight(2999), 31);
}

// Inside (nested) Fills cell writes raise no signals, rows added still reach the headers and the
// frozen view (synced once at the end); the outermost end announces every cell once and later
// writes signal again.
void FlexGridTest::fill()
{
    FlexGrid g;
    g.setObjectName(QStringLiteral("grid"));
    g.setCols(3);
    g.setFixedRows(2);
    g.setRows(3);
    g.setFrozenFixedRows(true);
    g.resize(300, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    auto *view = g.findChild<QTableView *>(QStringLiteral("grid_FixedRows"));
    QVERIFY(view);
    QSignalSpy changed(g.model(), &QAbstractItemModel::dataChanged);
    {
        FlexGrid::Fill outer(g);
        {
            FlexGrid::Fill inner(g);
            g.setRows(10);
            g.setTextMatrix(9, 2, QStringLiteral("last"));
        }
        QCOMPARE(changed.count(), 0); // the inner end is not the end of the fill
        g.setCellBackColor(9, 2, Qt::red);
        g.setCellFontBold(9, 2, true);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(g.verticalHeader()->count(), 10);
    }
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), g.model()->index(0, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), g.model()->index(9, 2));
    QCOMPARE(g.textMatrix(9, 2), QStringLiteral("last"));
    QCOMPARE(g.cellBackColor(9, 2), QColor(Qt::red));
    QVERIFY(g.cellFontBold(9, 2));
    QCOMPARE(g.cellBackColor(1, 0), g.palette().button().color()); // fixed cells styled as ever
    for (int r = 0; r < 10; ++r)
        QCOMPARE(view->isRowHidden(r), r >= 2);

    g.setTextMatrix(5, 1, QStringLiteral("after"));
    QCOMPARE(changed.count(), 3); // the new item, then its text
}

void FlexGridTest::setCellIsTheSetters_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QVariant>("text"); // none: the look alone
    QTest::addColumn<QColor>("fore");
    QTest::addColumn<QColor>("back");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("written"); // the cell held a bold text on blue before
    QTest::addColumn<int>("notices");  // dataChanged signals of the write
    const QColor none;
    const QColor red(Qt::red), grey(224, 224, 224);
    // clang-format off
    QTest::newRow("a text")              << 3 << 1 << QVariant("1,200") << none << none << false << false << 1;
    QTest::newRow("an empty text")       << 3 << 1 << QVariant("")      << none << none << false << false << 1;
    QTest::newRow("coloured and bold")   << 3 << 2 << QVariant("x")     << red  << grey << true  << false << 1;
    QTest::newRow("the look alone")      << 4 << 2 << QVariant()        << red  << none << false << false << 1;
    QTest::newRow("a fixed cell")        << 0 << 1 << QVariant("Head")  << none << grey << true  << false << 3;
    QTest::newRow("a fixed cell's text") << 0 << 2 << QVariant("Head")  << none << none << false << false << 1;
    QTest::newRow("over a written cell") << 3 << 0 << QVariant("new")   << red  << none << false << true  << 2;
    QTest::newRow("beyond the grid")     << 9 << 1 << QVariant("x")     << red  << grey << true  << false << 0;
    // clang-format on
}

// setCell and setCellStyle leave a cell as the setters would, alignment and fixed look
// included, with one signal for a new cell.
void FlexGridTest::setCellIsTheSetters()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QVariant, text);
    QFETCH(QColor, fore);
    QFETCH(QColor, back);
    QFETCH(bool, bold);
    QFETCH(bool, written);
    QFETCH(int, notices);
    FlexGrid setters, subject;
    for (FlexGrid *g : {&setters, &subject}) {
        g->setFormatString(QStringLiteral("<A|>B|^C"));
        g->setFixedRows(1);
        g->setRows(6);
        if (written) {
            g->setTextMatrix(row, col, QStringLiteral("old"));
            g->setCellFontBold(row, col, true);
            g->setCellBackColor(row, col, Qt::blue);
        }
    }
    // Cells of other looks in the same column, before and after: each keeps its own.
    setters.setTextMatrix(5, col, QStringLiteral("before"));
    setters.setCellForeColor(5, col, Qt::blue);
    setters.setCellBackColor(5, col, Qt::yellow);
    setters.setCellFontBold(5, col, true);
    subject.setCell(5, col, QStringLiteral("before"), {QColor(Qt::blue), QColor(Qt::yellow), true});
    if (text.isValid())
        setters.setTextMatrix(row, col, text.toString());
    if (fore.isValid())
        setters.setCellForeColor(row, col, fore);
    if (back.isValid())
        setters.setCellBackColor(row, col, back);
    if (bold)
        setters.setCellFontBold(row, col, true);

    QSignalSpy changed(subject.model(), &QAbstractItemModel::dataChanged);
    if (text.isValid())
        subject.setCell(row, col, text.toString(), {fore, back, bold});
    else
        subject.setCellStyle(row, col, {fore, back, bold});
    QCOMPARE(changed.count(), notices);
    setters.setTextMatrix(1, col, QStringLiteral("after"));
    subject.setCell(1, col, QStringLiteral("after"), {});

    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 3; ++c) {
            const QModelIndex a = setters.model()->index(r, c), b = subject.model()->index(r, c);
            QCOMPARE(subject.model()->itemData(b), setters.model()->itemData(a));
            QCOMPARE(subject.model()->flags(b), setters.model()->flags(a));
        }
}

QTEST_MAIN(FlexGridTest)
// Widening to the contents measures each text once and gives what Qt's measure of every cell
// gives, and never narrows: repeated and distinct texts, a bold one, a hidden row (not
// counted), a checkable cell, empty cells; before the grid is shown and after.
void FlexGridTest::fitsAsQtMeasures()
{
    FlexGrid g;
    g.setRows(40);
    g.setCols(3);
    for (int r = 0; r < 40; ++r) {
        g.setTextMatrix(r, 0, r % 3 ? QStringLiteral("EUR") : QStringLiteral("Business unit %1").arg(r));
        g.setTextMatrix(r, 1, QString(r % 7 + 1, QLatin1Char('W')));
    }
    // The widest cell of a column is a text also met before in another look.
    g.setCellFontBold(13, 1, true);
    g.setTextMatrix(7, 0, QStringLiteral("A much longer name that is hidden"));
    g.setRowHidden(7, true);
    g.setTextMatrix(8, 2, QStringLiteral("WWWWWWWWWWWWW"));
    g.setTextMatrix(9, 2, QStringLiteral("WWWWWWWWWWWWW"));
    g.item(9, 2)->setCheckState(Qt::Checked);
    for (const bool shown : {false, true}) {
        if (shown) {
            g.show();
            QVERIFY(QTest::qWaitForWindowExposed(&g));
        }
        for (int c = 0; c < 3; ++c) {
            const int qt = static_cast<const QAbstractItemView &>(g).sizeHintForColumn(c);
            // From too narrow, from just too narrow for the widest text, from wide enough.
            for (const int start : {1, qt - 2, qt + 20}) {
                g.setColumnWidth(c, start);
                g.fitColWidthToContents(c);
                QCOMPARE(g.columnWidth(c), qMax(start, qt));
            }
        }
    }
}

#include "tst_FlexGrid.moc"
