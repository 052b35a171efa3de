#include "core/Context.h"
#include "shell/frmSplash.h"
#include "shell/frm_Main.h"
#include "widgets/MessageBoxMessages.h"

#include "store/Database.h"
#include "store/WorkingFolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace tarvik;

namespace {

// Our report engine runs in the process: it is available when printing support initialises.
bool printEngineAvailable()
{
    QPrinter printer(QPrinter::ScreenResolution);
    return printer.isValid();
}

const char *const Usage = "Usage: tarvik [--user-folder]\n"
                          "Cash Value Added analysis of business units: the desktop program.\n"
                          "\n"
                          "Tarvik works on Tarvik_97.mdb and Tarvik_Data.mdb in its working folder and never creates\n"
                          "them there; tarvik-cli init DIR does.\n"
                          "\n"
                          "Options:\n"
                          "  --user-folder  Work in the per-user folder (~/.local/share/Tarvik), creating it on first\n"
                          "                 use (asking whether to include the demo data) and refreshing its report\n"
                          "                 templates and help after an upgrade. The desktop menu entry uses it.\n"
                          "  -h, --help     Show this help and exit.\n"
                          "  -v, --version  Show the version and exit.\n";

// Answered before the window system starts, so that they work without a display.
bool answeredFromCommandLine(int argc, char *argv[], int &rc)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(Usage, stdout);
            rc = 0;
            return true;
        }
        if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) {
            std::printf("tarvik %s\n", TARVIK_VERSION);
            rc = 0;
            return true;
        }
    }
    return false;
}

// The per-user folder, made on first use with the same code as tarvik-cli init; afterwards it
// becomes the working folder. false when it could not be made (the user has been told).
bool enterUserFolder(Messages &messages, const Clock &clock)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString title = Messages::applicationTitle();
    if (!QFileInfo::exists(QDir(folder).absoluteFilePath(LocalFileName))) {
        const bool demo =
            messages.show(QStringLiteral("Tarvik will keep its data in %1.\n\n"
                                         "Include the demo data set (three business units with "
                                         "investments, cash flow figures, currencies and CPI)?")
                              .arg(QDir::toNativeSeparators(folder)),
                          title, Messages::Icon::Question, Messages::Buttons::YesNo) == Messages::Answer::Yes;
        if (auto e = WorkingFolder::create(folder, demo, clock.currentYear())) {
            messages.show(QStringLiteral("The folder %1 could not be set up:\n%2")
                              .arg(QDir::toNativeSeparators(folder), e->description),
                          title, Messages::Icon::Critical, Messages::Buttons::Ok);
            return false;
        }
    } else if (auto e = WorkingFolder::refreshSupportFiles(folder, QCoreApplication::applicationVersion())) {
        // Old templates still work; say so and go on.
        messages.show(QStringLiteral("The report templates and help in %1 could not be updated:\n%2")
                          .arg(QDir::toNativeSeparators(folder), e->description),
                      title, Messages::Icon::Exclamation, Messages::Buttons::Ok);
    }
    return QDir::setCurrent(folder);
}

} // namespace

int main(int argc, char *argv[])
{
    if (int rc = 0; answeredFromCommandLine(argc, argv, rc))
        return rc;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    QApplication::setApplicationVersion(QStringLiteral(TARVIK_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tarvik/tarvik.png")));

    Global_Variables g;
    MessageBoxMessages messages;
    Clock clock;
    Context ctx{g, messages, clock};

    const QStringList args = QApplication::arguments().mid(1);
    for (const QString &arg : args)
        if (arg != QLatin1String("--user-folder")) {
            std::fprintf(stderr, "tarvik: unknown argument %s\n%s", qPrintable(arg), Usage);
            return 2;
        }
    if (args.contains(QLatin1String("--user-folder")) && !enterUserFolder(messages, clock))
        return 1;

    QElapsedTimer started;
    started.start();
    auto *splash = new frmSplash;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    QApplication::processEvents();
    // A box during start-up opens on top, with the splash gone.
    messages.beforeShow = [splash = QPointer<frmSplash>(splash)] {
        if (splash)
            splash->close();
    };

    if (!printEngineAvailable()) {
        messages.show(QStringLiteral("Can't open Printer Engine"), Messages::applicationTitle(), Messages::Icon::None,
                      Messages::Buttons::Ok);
        return 1;
    }

    frm_Main mainWindow(ctx);
    ctx.shell = &mainWindow;
    if (!mainWindow.Form_Load()) {
        splash->close();
        return 1;
    }
    mainWindow.showMaximized();
    // Start-up takes a fraction of a second: the splash stays a moment longer, so that it is
    // seen at all. A key, or any message box, closes it sooner.
    constexpr qint64 SplashMilliseconds = 1500;
    splash->raise();
    QTimer::singleShot(std::max<qint64>(0, SplashMilliseconds - started.elapsed()), splash, &QWidget::close);
    const int rc = app.exec();
    ctx.shell = nullptr;
    return rc;
}
