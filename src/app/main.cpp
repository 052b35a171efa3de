#include "core/Context.h"
#include "shell/frmSplash.h"
#include "shell/frm_Main.h"
#include "widgets/MessageBoxMessages.h"

#include <QApplication>
#include <QPrinter>
#include <QTimer>

using namespace tarvik;

namespace {

// Our report engine runs in the process: it is available when printing support initialises.
bool printEngineAvailable()
{
    QPrinter printer(QPrinter::ScreenResolution);
    return printer.isValid();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    QApplication::setApplicationVersion(QStringLiteral("2.0.1"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tarvik/tarvik.png")));

    Global_Variables g;
    MessageBoxMessages messages;
    Clock clock;
    Context ctx{g, messages, clock};

    auto *splash = new frmSplash;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    QApplication::processEvents();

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
    splash->close();
    const int rc = app.exec();
    ctx.shell = nullptr;
    return rc;
}
