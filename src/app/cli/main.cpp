#include "Cli.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <memory>

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // The chart command draws with the widgets' chart classes, the report command lays out pages
    // with fonts: both headless, on the offscreen platform. Their help needs no display of any kind.
    const bool drawing = tarvik::cli::drawsPictures(args);
    if (drawing) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Outside a desktop session Qt warns on stderr and then takes this folder itself.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            const QByteArray runtime = QDir::tempPath().toLocal8Bit() + "/runtime-" + qgetenv("USER");
            if (QDir().mkpath(QString::fromLocal8Bit(runtime)) &&
                QFile::setPermissions(QString::fromLocal8Bit(runtime),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
                qputenv("XDG_RUNTIME_DIR", runtime);
        }
    }
    const std::unique_ptr<QCoreApplication> application(drawing ? new QApplication(argc, argv)
                                                                : new QCoreApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("tarvik-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVIK_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return tarvik::cli::run(application->arguments().mid(1), out, err);
}
