// Opening the big views of a 2000 x 60 unit, from the command to the first paint, each against
// its bare Qt floor in the same run: a QTableView over a QStandardItemModel with as many cells,
// filled with the same texts. Without a recalculation (the engine has run) and with one
// (set against the engine alone plus the view without one). Offscreen; median of the runs,
// views and floors alternating.

#include "../GeneratedUnit.h"

#include "core/NumberPattern.h"
#include "ledger/frm_sil.h"
#include "views/frm_Cash_Flow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTableView>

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

// Milliseconds from `make` to the first paint of the window it gives, shown at 1400 x 900.
double timeToPaint(const std::function<QWidget *()> &make)
{
    QElapsedTimer t;
    t.start();
    std::unique_ptr<QWidget> w(make());
    FirstPaint paint(w.get());
    w->resize(1400, 900);
    w->show();
    while (!paint.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    w.reset();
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
    GeneratedUnit unit({2000, 60});
    unit.g.Menu_State = MenuState::CashFlowReport;
    auto recalculate = [&] {
        unit.g.Recalc_Needed = True;
        if (!unit.engine->Calculate_All() || unit.messages.count)
            qFatal("the run failed: %s", qPrintable(unit.messages.last));
    };
    recalculate();
    const int years = unit.lastYear - unit.firstYear + 2; // with the outlay year before
    const QString pattern = QStringLiteral("#,#0");

    struct Subject
    {
        const char *name;
        std::function<QWidget *()> view;
        std::function<QWidget *()> floor;
    };
    const Subject subjects[] = {
        {"Cash Flow Report", [&] { return new frm_Cash_Flow(unit.ctx); },
         [&] {
             return bareTable(frm_Cash_Flow::GridRows, years + 1,
                              [&](int r, int c) { return formatNumber(1000.0 * r * c, pattern); });
         }},
        {"Strategic Investment Ledger", [&] { return new frm_sil(unit.ctx); },
         [&] {
             return bareTable(unit.investments, 14, [&](int r, int c) { return formatNumber(10.5 * r * c, pattern); });
         }},
    };

    std::printf("%-30s %12s %12s %8s %16s %16s %8s\n", "view (2000 x 60)", "view ms", "floor ms", "ratio",
                "with recalc ms", "engine+view ms", "ratio");
    for (const Subject &s : subjects) {
        if (!QByteArray(s.name).contains(only))
            continue;
        Figures f;
        timeToPaint(s.view); // warm up fonts and styles
        timeToPaint(s.floor);
        for (int k = 0; k < runs; ++k) {
            f.view.push_back(timeToPaint(s.view));
            f.floor.push_back(timeToPaint(s.floor));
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
        const double withRecalc = median(f.recalculated), engineAndView = median(f.engine) + view;
        std::printf("%-30s %12.1f %12.1f %8.2f %16.1f %16.1f %8.2f\n", s.name, view, floor, view / floor, withRecalc,
                    engineAndView, withRecalc / engineAndView);
    }
    return 0;
}
