/*
 * Takes one command line from its words to its exit code. run() binds the caller's streams for its
 * length, answers the help forms itself and hands a known command with its remaining arguments to
 * Session::run. Printing code asks out() and err() for the stream each time, and so reaches the
 * bound ones during a run.
 */
#include "Cli.h"

#include "Command.h"

namespace tarvik::cli {

namespace {

// The streams of the run in progress; the process's own outside a run.
QTextStream *currentOut = nullptr;
QTextStream *currentErr = nullptr;

QTextStream &standardOut()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &standardErr()
{
    static QTextStream s(stderr);
    return s;
}

// Binds the run's streams for its length; runs do not nest.
class StreamScope
{
public:
    StreamScope(QTextStream &o, QTextStream &e)
    {
        currentOut = &o;
        currentErr = &e;
    }
    // Runs on each return from run(), after the exit code is worked out. The flush must precede
    // the clearing, which loses the pointers.
    ~StreamScope()
    {
        currentOut->flush();
        currentErr->flush();
        currentOut = nullptr;
        currentErr = nullptr;
    }
    StreamScope(const StreamScope &) = delete;
    StreamScope &operator=(const StreamScope &) = delete;
};

int usage(int code)
{
    // Help that was asked for is output; help shown after a mistake goes with the messages.
    QTextStream &s = code == Ok ? out() : err();
    s << "Usage: tarvik-cli COMMAND DIR [options]\n\nCommands:\n";
    int width = 0;
    // The longest name sets the column: import-cash-flow has 16 letters, so drivers gets nine
    // spaces of padding.
    for (const Command &c : commands())
        width = qMax(width, int(qstrlen(c.name)));
    for (const Command &c : commands())
        s << "  " << QString::fromLatin1(c.name).leftJustified(width) << "  " << c.summary << "\n";
    s << "\ntarvik-cli COMMAND --help (or tarvik-cli help COMMAND) lists the options of a command.\n";
    s.flush();
    return code;
}

const Command *findCommand(const QString &name)
{
    for (const Command &c : commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

} // namespace

QTextStream &out()
{
    return currentOut ? *currentOut : standardOut();
}

QTextStream &err()
{
    return currentErr ? *currentErr : standardErr();
}

// Looks only at the words, before any parsing. A help option makes the answer false, since help is
// plain text.
bool drawsPictures(const QStringList &args)
{
    if (args.isEmpty() || (args.first() != QLatin1String("chart") && args.first() != QLatin1String("report")))
        return false;
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args.at(i) == QLatin1String("--help") || args.at(i) == QLatin1String("-h"))
            return false;
    return true;
}

int run(QStringList args, QTextStream &output, QTextStream &errors)
{
    const StreamScope streams(output, errors);
    if (args.isEmpty())
        return usage(BadInput);
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        if (args.isEmpty())
            return usage(Ok);
        // "help chart" is run as "chart --help"; several words or an unknown name fall through to
        // the error.
        if (args.size() == 1)
            if (const Command *c = findCommand(args.first()))
                return Session::run(*c, {QStringLiteral("--help")});
        err() << "tarvik-cli help: there is no command '" << args.join(QLatin1Char(' ')) << "'\n";
        return usage(BadInput);
    }
    if (const Command *c = findCommand(name))
        return Session::run(*c, args);
    err() << "tarvik-cli: unknown command '" << name << "'\n";
    return usage(BadInput);
}

} // namespace tarvik::cli
