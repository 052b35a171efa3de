// Opening the big views of a 2000 x 60 unit, from the command to the first paint, each against
// its bare Qt floor in the same run: a QTableView over a QStandardItemModel with as many cells,
// filled with the same texts (the very cells of the view's grid: texts, colours, fonts,
// column widths and row heights). Both open as the program opens a view: a maximized MDI child of
// one main window (1400 x 900). Without a recalculation (the engine has run) and with one
// (set against the engine alone plus the view without one). The benchmarking window, which
// runs nothing when it opens, lists the 300 units of the same folder; its floor is the same
// controls in plain Qt, the list a bare table. Offscreen; median of the runs, views and floors
// alternating.

#include "../GeneratedUnit.h"

#include "benchmarking/Frm_Benchmarking.h"
#include "core/NumberPattern.h"
#include "ledger/frm_sil.h"
#include "store/Connections.h"
#include "store/StateQueries.h"
#include "views/frm_Cash_Flow.h"
#include "widgets/FlexGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tarvik;
using namespace tarvik::bench;

namespace {

// Notes the first paint of a window or of anything inside it.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget *window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType() &&
            (o == m_window || m_window->isAncestorOf(static_cast<QWidget *>(o))))
            painted = true;
        return false;
    }

private:
    QWidget *m_window;
};

// The main window the views open in, as the program's: a 1400 x 900 window around an MDI area.
QMdiArea &mdiArea()
{
    static QMainWindow *window = [] {
        auto *w = new QMainWindow;
        w->setCentralWidget(new QMdiArea(w));
        w->resize(1400, 900);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }();
    return *static_cast<QMdiArea *>(window->centralWidget());
}

// Milliseconds from `make` to the first paint of the widget it gives. A view opens as the
// program opens it, a maximized MDI child of the one main window; the benchmarking window is a
// window of its own (`topLevel`), shown at 1400 x 900.
double timeToPaint(const std::function<QWidget *()> &make, bool topLevel = false)
{
    QMdiArea &area = mdiArea();
    QElapsedTimer t;
    t.start();
    QWidget *w = make();
    FirstPaint paint(w);
    QMdiSubWindow *sub = nullptr;
    if (topLevel) {
        w->resize(1400, 900);
        w->show();
    } else {
        w->setAttribute(Qt::WA_DeleteOnClose);
        sub = area.addSubWindow(w);
        sub->showMaximized();
        w->show();
    }
    while (!paint.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (sub)
        delete sub;
    else
        delete w;
    QCoreApplication::processEvents();
    return ms;
}

// A bare table of rows x columns cells holding `text(row, column)`.
QWidget *bareTable(int rows, int columns, const std::function<QString(int, int)> &text)
{
    auto *model = new QStandardItemModel(rows, columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            model->setItem(r, c, new QStandardItem(text(r, c)));
    auto *view = new QTableView;
    model->setParent(view);
    view->setModel(model);
    return view;
}

// What a grid shows, cell by cell: texts, their colours, fonts and alignment, and the
// grid's column widths and row heights, for a bare table of the same cells.
struct GridCells
{
    int rows = 0, columns = 0;
    QList<QMap<int, QVariant>> cells; // by row * columns + column: the item's roles
    QList<int> widths, heights;

    explicit GridCells(const QTableWidget *grid)
        : rows(grid->rowCount())
        , columns(grid->columnCount())
    {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                QMap<int, QVariant> roles;
                if (const QTableWidgetItem *it = grid->item(r, c))
                    for (const int role : {int(Qt::DisplayRole), int(Qt::ForegroundRole), int(Qt::BackgroundRole),
                                           int(Qt::FontRole), int(Qt::TextAlignmentRole)})
                        if (const QVariant v = it->data(role); v.isValid())
                            roles.insert(role, v);
                cells << roles;
            }
        for (int c = 0; c < columns; ++c)
            widths << grid->columnWidth(c);
        for (int r = 0; r < rows; ++r)
            heights << grid->rowHeight(r);
    }

    QWidget *bareTable() const
    {
        auto *model = new QStandardItemModel(rows, columns);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                auto *item = new QStandardItem;
                for (auto it = cells.at(r * columns + c).cbegin(); it != cells.at(r * columns + c).cend(); ++it)
                    item->setData(it.value(), it.key());
                model->setItem(r, c, item);
            }
        auto *view = new QTableView;
        model->setParent(view);
        view->setModel(model);
        view->setShowGrid(false);
        for (int c = 0; c < columns; ++c)
            view->setColumnWidth(c, widths.at(c));
        for (int r = 0; r < rows; ++r)
            view->setRowHeight(r, heights.at(r));
        return view;
    }
};

// The benchmarking window's controls in plain Qt: its list as a bare table of `rows` x 7, the
// empty figures table, the five choice boxes filled as the window fills them, its buttons.
QWidget *bareBenchmarkingWindow(int rows, int years, const std::function<QString(int, int)> &text)
{
    auto *w = new QWidget;
    auto *list = bareTable(rows, 7, text);
    list->setParent(w);
    auto *figures = new QTableView(w);
    auto *choices = new QGroupBox(QStringLiteral("Select Analysis Data"), w);
    auto *grid = new QGridLayout(choices);
    for (int k = 0; k < 5; ++k) {
        auto *box = new QComboBox(choices);
        const int items = k < 2 ? years : 3;
        for (int i = 0; i < items; ++i)
            box->addItem(QString::number(2000 + i));
        grid->addWidget(new QLabel(QStringLiteral("Choice:"), choices), k, 0);
        grid->addWidget(box, k, 1);
    }
    grid->addWidget(new QPushButton(QStringLiteral("Select Business Unit"), choices), 5, 0, 1, 2);
    grid->addWidget(new QPushButton(QStringLiteral("Unselect Business Unit"), choices), 6, 0, 1, 2);
    auto *outputs = new QGroupBox(QStringLiteral("Select Analysis Output"), w);
    auto *buttons = new QVBoxLayout(outputs);
    for (const char *b : {"CVA Value Drivers", "Value Creation", "CVA Value Boxes", "Close"})
        buttons->addWidget(new QPushButton(QString::fromLatin1(b), outputs));
    auto *left = new QVBoxLayout;
    left->addWidget(list, 3);
    left->addWidget(new QLabel(w));
    left->addWidget(figures, 2);
    auto *right = new QVBoxLayout;
    right->addWidget(choices);
    right->addStretch(1);
    right->addWidget(outputs);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right);
    auto *layout = new QVBoxLayout(w);
    layout->addWidget(new QLabel(QStringLiteral("Select Business Units for Benchmarking"), w));
    layout->addLayout(body, 1);
    return w;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures
{
    std::vector<double> view, floor, recalculated, engine;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 5;
    QByteArray only; // --only TEXT: the views whose name holds TEXT (for profiling one)
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--runs")
            runs = qMax(1, QByteArray(argv[i + 1]).toInt());
        if (QByteArray(argv[i]) == "--only")
            only = argv[i + 1];
    }
    // --no-recalc: the views alone, without their runs with a recalculation (for profiling one).
    const bool noRecalc = QCoreApplication::arguments().contains(QStringLiteral("--no-recalc"));
    GeneratedUnit unit({2000, 60});
    unit.g.Menu_State = MenuState::CashFlowReport;
    auto recalculate = [&] {
        unit.g.Recalc_Needed = true;
        if (!unit.engine->Calculate_All() || unit.messages.count)
            qFatal("the run failed: %s", qPrintable(unit.messages.last));
    };
    recalculate();
    // The units the benchmarking window lists: each with an investment and its yearly figures.
    constexpr int Units = 300;
    {
        Transaction t(unit.db.Main_Database);
        for (int u = 2; u <= Units; ++u) {
            unit.run(QStringLiteral("INSERT INTO Business_Units (ID, Name, Currency_ID, Shares, Debt) "
                                    "VALUES (?, ?, 1, 1000, 30)"),
                     {u, QStringLiteral("Business unit %1").arg(u)});
            unit.run(QStringLiteral("INSERT INTO Investment (BU_ID, Name, Category_ID, IWACC, In_Use_Year, "
                                    "In_Use_Month, Of_Use_Year, Of_Use_Month) VALUES (?, 'Line', 2, 8, ?, 1, ?, 12)"),
                     {u, unit.firstYear + u % 10, unit.lastYear});
            for (int y = unit.firstYear; y <= unit.lastYear; ++y)
                unit.run(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs) VALUES (?, ?, 100, 80)"),
                         {u, y});
        }
        if (t.commit())
            qFatal("cannot store the units");
    }
    const QString pattern = QStringLiteral("#,#0");

    struct Subject
    {
        const char *name;
        std::function<QWidget *()> view;
        std::function<QWidget *()> floor;
        bool recalculates = true;
    };
    // The cells of a view's grid as it shows them, once opened maximized.
    const auto cellsOf = [&](auto make, auto grid) {
        std::unique_ptr<GridCells> cells;
        timeToPaint([&] {
            auto *view = make();
            QTimer::singleShot(0, view, [&, view] { cells = std::make_unique<GridCells>(grid(view)); });
            return view;
        });
        while (!cells)
            QCoreApplication::processEvents();
        return cells;
    };
    const auto cashFlowCells = cellsOf([&] { return new frm_Cash_Flow(unit.ctx); },
                                       [](frm_Cash_Flow *view) { return view->Grid1; });
    const auto ledgerCells =
        cellsOf([&] { return new frm_sil(unit.ctx); }, [](frm_sil *view) { return view->flexData; });
    const Subject subjects[] = {
        {"Cash Flow Report", [&] { return new frm_Cash_Flow(unit.ctx); },
         [&] { return cashFlowCells->bareTable(); }},
        {"Strategic Investment Ledger", [&] { return new frm_sil(unit.ctx); },
         [&] { return ledgerCells->bareTable(); }},
        {"Benchmarking (300 units)",
         [&] {
             // As the menu command: the work table of marks refilled, then the window.
             if (auto e = refillBusinessUnitsLocal(unit.db.Main_Database))
                 qFatal("%s", qPrintable(e->description));
             unit.g.Menu_State = MenuState::Benchmarking;
             return new Frm_Benchmarking(unit.ctx);
         },
         [&] {
             const QString texts[] = {QStringLiteral("EUR"), QStringLiteral("2020"), QStringLiteral("2026"),
                                      QStringLiteral("OK"), QStringLiteral("X")};
             return bareBenchmarkingWindow(Units + 1, unit.lastYear - unit.firstYear + 1, [&](int r, int c) {
                 return c == 0 ? QString::number(r) : c == 1 ? QStringLiteral("Business unit %1").arg(r) : texts[c - 2];
             });
         },
         false},
    };

    std::printf("%-30s %12s %12s %8s %16s %16s %8s\n", "view (2000 x 60)", "view ms", "floor ms", "ratio",
                "with recalc ms", "engine+view ms", "ratio");
    for (const Subject &s : subjects) {
        if (!QByteArray(s.name).contains(only))
            continue;
        Figures f;
        const bool topLevel = !s.recalculates;
        timeToPaint(s.view, topLevel); // warm up fonts and styles
        timeToPaint(s.floor, topLevel);
        for (int k = 0; k < runs; ++k) {
            f.view.push_back(timeToPaint(s.view, topLevel));
            f.floor.push_back(timeToPaint(s.floor, topLevel));
            if (!s.recalculates || noRecalc)
                continue;
            QElapsedTimer t;
            t.start();
            recalculate();
            f.engine.push_back(double(t.nsecsElapsed()) / 1e6);
            f.recalculated.push_back(timeToPaint([&] {
                recalculate();
                return s.view();
            }));
        }
        const double view = median(f.view), floor = median(f.floor);
        if (!s.recalculates || noRecalc) {
            std::printf("%-30s %12.1f %12.1f %8.2f %16s %16s %8s\n", s.name, view, floor, view / floor, "-", "-", "-");
            continue;
        }
        const double withRecalc = median(f.recalculated), engineAndView = median(f.engine) + view;
        std::printf("%-30s %12.1f %12.1f %8.2f %16.1f %16.1f %8.2f\n", s.name, view, floor, view / floor, withRecalc,
                    engineAndView, withRecalc / engineAndView);
    }
    return 0;
}
