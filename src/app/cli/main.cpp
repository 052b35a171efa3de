#include "Cli.h"

#include <QCoreApplication>

#include <functional>

using namespace tarvik;

namespace {

struct Command
{
    const char *name;
    const char *usage;
    std::function<int(const QStringList &)> run;
};

const QList<Command> &commands()
{
    static const QList<Command> list = {
        {"init", "init [--demo] DIR        create the database files in DIR (with the demo data set)", cli::init},
        {"units", "units DIR                list the business units of DIR", cli::units},
        {"calculate", "calculate DIR --unit NAME|ID [--quantity Q] [--decimals N] [--as-of YEAR] [--format table|csv|json]\n"
                      "                           run the calculation of one unit and print its results", cli::calculate},
        {"drivers", "drivers DIR --unit NAME|ID --from YEAR --to YEAR [--quantity Q] [--as-of YEAR] [--format F]\n"
                    "                           the value drivers and the created value of one unit over a period", cli::drivers},
        {"benchmark", "benchmark DIR --units NAME|ID,... --currency ABBR --from YEAR --to YEAR [--quantity Q] [--as-of YEAR]\n"
                      "                           [--format F]  the value drivers of several units in one currency", cli::benchmark},
    };
    return list;
}

int usage(int code)
{
    QTextStream &s = code == 0 ? cli::out() : cli::err();
    s << "Usage: tarvik-cli COMMAND ...\n\nCommands:\n";
    for (const Command &c : commands())
        s << "  " << c.usage << "\n";
    s.flush();
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvik-cli"));
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(cli::BadInput);
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help"))
        return usage(cli::Ok);
    for (const Command &c : commands())
        if (name == QLatin1String(c.name))
            return c.run(args);
    cli::err() << "tarvik-cli: unknown command '" << name << "'\n";
    return usage(cli::BadInput);
}
