#include "core/Messages.h"
#include "widgets/FlexGrid.h"
#include "widgets/GridExport.h"
#include "widgets/NumberFormatDelegate.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace tarvik;

namespace {

using Cells = QList<QPair<int, int>>;

// A display grid as the reports fill it: a heading row of years, a label column, figures as
// shown text, an empty separator row and an empty filler column.
void fill(FlexGrid &g)
{
    g.setRows(5);
    g.setCols(5);
    g.setFixedRows(1);
    g.setFixedCols(1);
    const QStringList years = {"", "2020", "2021", "2022", ""};
    for (int c = 0; c < 5; ++c)
        g.setTextMatrix(0, c, years[c]);
    const QStringList labels = {"", "Sales", "", "Costs", "CVA Index"};
    const QList<QStringList> figures = {
        {}, {"1,000.00", "1,100.50", "-20.00"}, {}, {"800.00", "n/a", "900.25"}, {"1.25", "0.98", "1.00"}};
    for (int r = 1; r < 5; ++r) {
        g.setTextMatrix(r, 0, labels[r]);
        for (int c = 0; c < figures[r].size(); ++c)
            g.setTextMatrix(r, c + 1, figures[r][c]);
    }
}

} // namespace

class GridExportTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void copyOfASelection_data();
    void copyOfASelection();
    void wholeDisplayGrid();
    void dataGridKeepsNumbersAndCaptions();
    void contextMenuAndFind();
    void unwritablePathIsReported();
};

void GridExportTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void GridExportTest::copyOfASelection_data()
{
    QTest::addColumn<Cells>("selected");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("3x3 block")        << Cells{{1,1},{1,2},{1,3},{2,1},{2,2},{2,3},{3,1},{3,2},{3,3}}
                                      << "1,000.00\t1,100.50\t-20.00\n\t\t\n800.00\tn/a\t900.25\n";
    QTest::newRow("two corners")      << Cells{{1,1},{3,3}} << "1,000.00\t\t\n\t\t\n\t\t900.25\n";
    QTest::newRow("one cell")         << Cells{{4,3}} << "1.00\n";
    QTest::newRow("nothing selected") << Cells{}
                                      << "\t2020\t2021\t2022\nSales\t1,000.00\t1,100.50\t-20.00\n"
                                         "Costs\t800.00\tn/a\t900.25\nCVA Index\t1.25\t0.98\t1.00\n";
    // clang-format on
}

// Ctrl+C on the grid puts the selection on the clipboard, one line per row, cells by tabs;
// cells inside the rectangle that are not selected stay empty.
void GridExportTest::copyOfASelection()
{
    QFETCH(Cells, selected);
    QFETCH(QString, expected);
    FlexGrid g;
    fill(g);
    g.setSelectionMode(QAbstractItemView::MultiSelection);
    g.setSelectionBehavior(QAbstractItemView::SelectItems);
    RecordingMessages messages;
    GridExport::install(&g, messages, QStringLiteral("Report"));
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.clearSelection();
    for (const auto &[r, c] : selected)
        g.selectionModel()->select(g.model()->index(r, c), QItemSelectionModel::Select);
    QApplication::clipboard()->clear();
    g.setFocus();
    QTest::keySequence(&g, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), expected);
    QCOMPARE(messages.records.size(), 0);
}

// The whole grid: empty separator rows and filler columns go, the fixed row and column become
// the headings, shown figures become numbers with the format that shows them so.
void GridExportTest::wholeDisplayGrid()
{
    FlexGrid g;
    fill(g);
    RecordingMessages messages;
    const ExportTable t = GridExport::install(&g, messages, QStringLiteral("Report"))->table(false);
    QCOMPARE(t.name, QStringLiteral("Report"));
    QCOMPARE(t.rows.size(), 4);
    QCOMPARE(t.rows[0].size(), 4);
    QCOMPARE(t.headerRows, 1);
    QCOMPARE(t.headerCols, 1);
    QCOMPARE(t.rows[1][2].number, std::optional<double>(1100.5));
    QCOMPARE(t.rows[1][2].numberFormat, QStringLiteral("#,##0.00"));
    QCOMPARE(t.rows[0][1].number, std::optional<double>(2020));
    QCOMPARE(t.rows[0][1].numberFormat, QStringLiteral("0"));
    QVERIFY(!t.rows[2][2].number); // "n/a"
    QCOMPARE(t.rows[2][2].text, QStringLiteral("n/a"));
    QVERIFY(!t.rows[3][0].number);
}

// A data-bound grid: the stored value (not its rounded text) with the column's format, the
// captions as a bold heading row, hidden columns left out, nulls empty.
void GridExportTest::dataGridKeepsNumbersAndCaptions()
{
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({"BU_id", "Year", "Sales"});
    const QList<QVariantList> values = {{7, 2020, 1234.567}, {7, 2021, QVariant()}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            model.setData(model.index(r, c), values[r][c]);
    QTableView view;
    view.setModel(&model);
    view.hideColumn(0);
    view.setItemDelegateForColumn(1, new NumberFormatDelegate(QStringLiteral("General Number"), Qt::AlignRight, &view));
    view.setItemDelegateForColumn(2, new NumberFormatDelegate(QStringLiteral("Standard"), Qt::AlignRight, &view));
    RecordingMessages messages;
    const ExportTable t = GridExport::install(&view, messages, QStringLiteral("Cash Flow Data"))->table(false);
    QCOMPARE(t.headerRows, 1);
    QCOMPARE(t.rows.size(), 3);
    QCOMPARE(t.rows[0][0].text, QStringLiteral("Year"));
    QVERIFY(t.rows[0][1].bold);
    QCOMPARE(t.rows[1][1].text, QStringLiteral("1,234.57"));
    QCOMPARE(t.rows[1][1].number, std::optional<double>(1234.567));
    QCOMPARE(t.rows[1][1].numberFormat, QStringLiteral("#,##0.00"));
    QCOMPARE(t.rows[1][0].numberFormat, QStringLiteral("General"));
    QCOMPARE(t.rows[2][1].text, QString());
    QVERIFY(!t.rows[2][1].number);
    QCOMPARE(toCsv(t), QStringLiteral("Year,Sales\r\n2020,1234.567\r\n2021,\r\n"));
}

// The context menu holds both commands; a window with two grids exports the one in focus,
// and a second install on the same grid adds nothing.
void GridExportTest::contextMenuAndFind()
{
    QWidget window;
    auto *first = new FlexGrid(&window);
    auto *second = new FlexGrid(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    RecordingMessages messages;
    GridExport *a = GridExport::install(first, messages, QStringLiteral("A"));
    GridExport *b = GridExport::install(second, messages, QStringLiteral("B"));
    QCOMPARE(GridExport::install(second, messages, QStringLiteral("B")), b);
    QCOMPARE(second->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList captions;
    for (QAction *action : second->actions())
        captions << action->text();
    QCOMPARE(captions, (QStringList{"&Copy", "&Export..."}));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QCOMPARE(GridExport::find(&window), a);
    second->setFocus();
    QTRY_COMPARE(GridExport::find(&window), b);
    QCOMPARE(GridExport::find(nullptr), nullptr);
}

void GridExportTest::unwritablePathIsReported()
{
    FlexGrid g;
    fill(g);
    RecordingMessages messages;
    GridExport *e = GridExport::install(&g, messages, QStringLiteral("Report"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no/such/folder/report.xlsx"));
    QVERIFY(!e->exportTo(path));
    QCOMPARE(messages.records.size(), 1);
    QVERIFY2(messages.records[0].text.startsWith(
                 QStringLiteral("75: The file %1 could not be written: ").arg(QDir::toNativeSeparators(path))),
             qPrintable(messages.records[0].text));
    QVERIFY(!QFile::exists(path));
    QVERIFY(e->exportTo(dir.filePath(QStringLiteral("report.csv"))));
    QCOMPARE(messages.records.size(), 1);
}

QTEST_MAIN(GridExportTest)
#include "tst_GridExport.moc"
