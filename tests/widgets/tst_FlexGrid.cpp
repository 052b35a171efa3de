#include "widgets/FlexGrid.h"

#include <QHeaderView>
#include <QScrollBar>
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

QTEST_MAIN(FlexGridTest)
#include "tst_FlexGrid.moc"
