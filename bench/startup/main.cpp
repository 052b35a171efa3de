// Time from process start to the first paint of the main window on a demo folder, against
// a bare Qt window holding one table, both measured in the same run. The parent starts
// this program again as a child for each sample (so every sample pays process start and
// library loading); the child writes one line at its first paint and quits.

#include "core/Context.h"
#include "shell/frmSplash.h"
#include "shell/frm_Main.h"
#include "store/Connections.h"
#include "store/Database.h"
#include "store/DemoData.h"
#include "store/Schema.h"
#include "widgets/MessageBoxMessages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPrinter>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace tarvik;

namespace {

// Reports the first paint of `window` (any of its widgets) once the paint has been flushed.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget *window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!m_seen && e->type() == QEvent::Paint && o->isWidgetType() &&
            static_cast<QWidget *>(o)->window() == m_window) {
            m_seen = true;
            QTimer::singleShot(0, qApp, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_seen = false;
};

// The program's start, as Main makes it: splash, print engine check, main window, load.
int childTarvik(int argc, char **argv, const QString &dir)
{
    QApplication app(argc, argv);
    QDir::setCurrent(dir);
    Global_Variables g;
    Connections db;
    MessageBoxMessages messages;
    Clock clock;
    Context ctx{g, db, messages, clock};
    auto *splash = new frmSplash;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    QApplication::processEvents();
    if (!QPrinter(QPrinter::ScreenResolution).isValid())
        return 1;
    frm_Main mainWindow(ctx);
    ctx.shell = &mainWindow;
    if (!mainWindow.Form_Load())
        return 1;
    FirstPaint watch(&mainWindow);
    mainWindow.showMaximized();
    splash->close();
    const int rc = app.exec();
    ctx.shell = nullptr;
    return rc;
}

int childBare(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto *table = new QTableWidget(35, 20, &window);
    for (int r = 0; r < 35; ++r)
        for (int c = 0; c < 20; ++c)
            table->setItem(r, c, new QTableWidgetItem(QString::number(r * c)));
    window.setCentralWidget(table);
    FirstPaint watch(&window);
    window.showMaximized();
    return app.exec();
}

// Milliseconds from starting the child to its first paint, or -1.
double sample(const QString &self, const QStringList &args)
{
    QProcess p;
    // The child's warnings are not part of the figures.
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(self, args);
    while (p.state() != QProcess::NotRunning || p.bytesAvailable()) {
        if (p.canReadLine() && p.readLine().startsWith("painted")) {
            const double ms = double(t.nsecsElapsed()) / 1e6;
            p.waitForFinished(10000);
            return ms;
        }
        p.waitForReadyRead(100);
        if (t.elapsed() > 60000)
            break;
    }
    p.kill();
    p.waitForFinished();
    return -1;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v.at(v.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) {
        if (qstrcmp(argv[2], "tarvik") == 0 && argc >= 4)
            return childTarvik(argc, argv, QString::fromLocal8Bit(argv[3]));
        return childBare(argc, argv);
    }
    QCoreApplication app(argc, argv);
    int runs = 9;
    const QStringList args = app.arguments();
    if (const qsizetype k = args.indexOf(QStringLiteral("--runs")); k >= 0 && k + 1 < args.size())
        runs = qMax(1, args.at(k + 1).toInt());

    QTemporaryDir dir;
    const QString data = dir.filePath(DataFileName), local = dir.filePath(LocalFileName);
    if (Schema::createDataFile(data) || Schema::createLocalFile(local, data)) {
        std::fputs("cannot create the demo folder\n", stderr);
        return 1;
    }
    {
        QSqlDatabase db;
        if (Database::openPlain(data, false, db)) {
            std::fputs("cannot open the demo folder\n", stderr);
            return 1;
        }
        const bool failed = DemoData::fill(db, Clock().currentYear()).has_value();
        Database::close(db);
        if (failed) {
            std::fputs("cannot fill the demo folder\n", stderr);
            return 1;
        }
    }
    const QString self = QCoreApplication::applicationFilePath();
    QList<double> tarvik, bare;
    // Alternating, so that both see the same machine load; one warm-up of each first.
    sample(self, {QStringLiteral("--child"), QStringLiteral("tarvik"), dir.path()});
    sample(self, {QStringLiteral("--child"), QStringLiteral("bare")});
    for (int i = 0; i < runs; ++i) {
        tarvik << sample(self, {QStringLiteral("--child"), QStringLiteral("tarvik"), dir.path()});
        bare << sample(self, {QStringLiteral("--child"), QStringLiteral("bare")});
    }
    if (tarvik.contains(-1) || bare.contains(-1)) {
        std::fputs("a child did not paint (is there a display? try xvfb-run -a)\n", stderr);
        return 1;
    }
    const double t = median(tarvik), b = median(bare);
    std::printf("platform %s, %d runs each, median to first paint:\n",
                qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default"))), runs);
    std::printf("  main window on the demo folder  %8.1f ms\n", t);
    std::printf("  bare window with one table     %8.1f ms\n", b);
    std::printf("  ratio                           %8.2f\n", t / b);
    return 0;
}
