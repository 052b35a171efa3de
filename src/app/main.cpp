/*
 * Starts the desktop program and stays in its event loop until the user quits. Help and version
 * are answered first, then the working folder is entered, and only then do the splash, the printer
 * check and the main window follow. Each step that fails ends the program with its own return,
 * before the event loop is reached. The shared state, connections, messages and clock live in main
 * and reach the windows through one Context.
 */
#include "core/Context.h"
#include "shell/StartFolder.h"
#include "shell/frmSplash.h"
#include "shell/frm_Main.h"
#include "widgets/MessageBoxMessages.h"
#include "store/Connections.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPrinter>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace tarvik;

namespace {

// Our report engine runs in the process: it is available when printing support initialises.
bool printEngineAvailable()
{
    // A throwaway printer serves as the probe. QPrinter needs the application object, so this can
    // be called only after it exists.
    QPrinter printer(QPrinter::ScreenResolution);
    return printer.isValid();
}

// Printed to stdout for --help and to stderr after an unknown argument.
const char *const Usage = "Usage: tarvik [--user-folder] [FOLDER]\n"
                          "Cash Value Added analysis of business units: the desktop program.\n"
                          "\n"
                          "Tarvik works on Tarvik_97.mdb and Tarvik_Data.mdb in its working folder (FOLDER when\n"
                          "given, else the folder it is started in) and never creates them there; File > New Working\n"
                          "Folder... and tarvik-cli init DIR do.\n"
                          "\n"
                          "Options:\n"
                          "  --user-folder  Work in the per-user folder (~/.local/share/Tarvik), creating it on first\n"
                          "                 use (asking whether to include the demo data) and refreshing its report\n"
                          "                 templates and help after an upgrade. The desktop menu entry uses it.\n"
                          "  FOLDER         Work in FOLDER, which must hold both files (made by File > New Working\n"
                          "                 Folder... or tarvik-cli init); it wins over --user-folder.\n"
                          "  -h, --help     Show this help and exit.\n"
                          "  -v, --version  Show the version and exit.\n";

// Answered before the window system starts, so that they work without a display.
bool answeredFromCommandLine(int argc, char *argv[], int &rc)
{
    // Options count at any position and the first match wins: with "--version --help" only the
    // version is printed.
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

} // namespace

int main(int argc, char *argv[])
{
    if (int rc = 0; answeredFromCommandLine(argc, argv, rc))
        return rc;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    QApplication::setApplicationVersion(QStringLiteral(TARVIK_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tarvik/tarvik.png")));

    // Declared before the main window, so they are destroyed after it and remain valid while it
    // shuts down.
    Global_Variables g;
    Connections db;
    MessageBoxMessages messages;
    Clock clock;
    Context ctx{g, db, messages, clock};

    // QApplication has already taken out the options Qt handles itself, such as -platform, so
    // those are not reported as unknown.
    const auto arguments = StartFolder::parse(QApplication::arguments().mid(1));
    if (!arguments.unknown.isEmpty()) {
        std::fprintf(stderr, "tarvik: unknown argument %s\n%s", qPrintable(arguments.unknown), Usage);
        return 2;
    }
    if (!StartFolder::enter(arguments, messages, clock))
        return 1;

    // Started before the splash appears, so that the loading time counts towards its display time.
    QElapsedTimer started;
    started.start();
    auto *splash = new frmSplash;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    // The event loop is not running yet; without this call the splash might not be painted while
    // start-up keeps the thread busy.
    QApplication::processEvents();
    // A box during start-up opens on top, with the splash gone.
    messages.beforeShow = [splash = QPointer<frmSplash>(splash)] {
        // The splash deletes itself on closing, and the QPointer is null from then on, so later
        // boxes skip this.
        if (splash)
            splash->close();
    };

    if (!printEngineAvailable()) {
        messages.show(QStringLiteral("Can't open Printer Engine"), Messages::applicationTitle(), Messages::Icon::None,
                      Messages::Buttons::Ok);
        return 1;
    }

    frm_Main mainWindow(ctx);
    // Set before Form_Load, so that code reached from there finds the main window.
    ctx.shell = &mainWindow;
    if (!mainWindow.Form_Load()) {
        splash->close();
        return 1;
    }
    mainWindow.addRecentFolder();
    mainWindow.showMaximized();
    // Start-up takes a fraction of a second: the splash stays a moment longer, so that it is
    // seen at all. A key, or any message box, closes it sooner.
    constexpr qint64 SplashMilliseconds = 1500;
    splash->raise();
    // After 400 ms of loading the splash stays another 1100 ms; after 2000 ms the maximum gives 0
    // and it closes as soon as the event loop runs. With the splash as context object, the call is
    // dropped if it is already gone.
    QTimer::singleShot(std::max<qint64>(0, SplashMilliseconds - started.elapsed()), splash, &QWidget::close);
    const int rc = app.exec();
    // Cleared while the main window still exists, so that nothing running during its destruction
    // reaches it through the context.
    ctx.shell = nullptr;
    return rc;
}
