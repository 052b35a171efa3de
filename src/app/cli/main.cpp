/*
 * Starts the command line program: it picks the kind of Qt application, finds the command by name
 * and hands it the remaining arguments. The kind of application and its environment are settled
 * from the raw argv, because Qt reads the platform setting while the application object is built.
 * Help, a missing command and an unknown one are answered here with the usage text.
 */
#include "Command.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <memory>

using namespace tarvik;

namespace {

// Help that was asked for goes to the normal output, the same text after a mistake to the error
// stream. The code is handed back unchanged, so that main can return the call itself.
int usage(int code)
{
    QTextStream &s = code == cli::Ok ? cli::out() : cli::err();
    s << "Usage: tarvik-cli COMMAND DIR [options]\n\nCommands:\n";
    int width = 0;
    for (const cli::Command &c : cli::commands())
        width = qMax(width, int(qstrlen(c.name)));
    for (const cli::Command &c : cli::commands())
        s << "  " << QString::fromLatin1(c.name).leftJustified(width) << "  " << c.summary << "\n";
    s << "\ntarvik-cli COMMAND --help (or tarvik-cli help COMMAND) lists the options of a command.\n";
    s.flush();
    return code;
}

// The match is exact and case-sensitive; null means an unknown name. The pointer leads into the
// list of cli::commands(), which has to outlive its use.
const cli::Command *findCommand(const QString &name)
{
    for (const cli::Command &c : cli::commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    // The chart command draws with the widgets' chart classes, the report command lays out pages
    // with fonts: both headless, on the offscreen platform. Their help needs no display of any kind.
    bool drawing = argc > 1 && (qstrcmp(argv[1], "chart") == 0 || qstrcmp(argv[1], "report") == 0);
    // A help option anywhere after the command turns drawing off again: "chart --help" runs with
    // the plain QCoreApplication.
    for (int i = 2; i < argc && drawing; ++i)
        drawing = qstrcmp(argv[i], "--help") != 0 && qstrcmp(argv[i], "-h") != 0;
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
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("tarvik-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVIK_VERSION));
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(cli::BadInput);
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        if (args.isEmpty())
            return usage(cli::Ok);
        // "help chart" becomes "chart --help". Two or more words, or an unknown name, fall through
        // to the error below.
        if (args.size() == 1)
            if (const cli::Command *c = findCommand(args.first()))
                return cli::Session::run(*c, {QStringLiteral("--help")});
        cli::err() << "tarvik-cli help: there is no command '" << args.join(QLatin1Char(' ')) << "'\n";
        return usage(cli::BadInput);
    }
    if (const cli::Command *c = findCommand(name))
        return cli::Session::run(*c, args);
    cli::err() << "tarvik-cli: unknown command '" << name << "'\n";
    return usage(cli::BadInput);
}
