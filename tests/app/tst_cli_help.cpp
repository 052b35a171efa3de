#include "CliProcess.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using tarvik::test::cli;
using tarvik::test::Run;

namespace {

// The commands `tarvik-cli help` lists.
QStringList listedCommands()
{
    QStringList names;
    bool inList = false;
    for (const QString &line : cli({QStringLiteral("help")}).out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Commands:")))
            inList = true;
        else if (inList && line.isEmpty())
            break;
        else if (inList)
            names << line.trimmed().section(QLatin1Char(' '), 0, 0);
    }
    return names;
}

// The options a help text names, in its usage lines (up to the first blank line) or in its
// "Options:" section; -h/--help left out.
QSet<QString> optionsIn(const QString &help, bool usage)
{
    const QStringList parts = help.split(QStringLiteral("\n\n"));
    QString text;
    if (usage) {
        text = parts.value(0);
    } else {
        const qsizetype at = help.indexOf(QStringLiteral("\nOptions:\n"));
        text = at < 0 ? QString() : help.mid(at).section(QStringLiteral("\n\n"), 0, 0);
    }
    static const QRegularExpression option(QStringLiteral("(?:^|[\\s\\[])--([a-z][a-z-]*)"));
    QSet<QString> names;
    // In the options section only the option column counts, not the descriptions.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString part = usage ? line : line.left(line.indexOf(QStringLiteral("  "), 2));
        for (auto m = option.globalMatch(part); m.hasNext();)
            names << m.next().captured(1);
    }
    names.remove(QStringLiteral("help"));
    return names;
}

} // namespace

class CliHelpTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void helpNamesWhatTheParserTakes_data();
    void helpNamesWhatTheParserTakes();
    void formatsOfTheHelpAreTaken_data();
    void formatsOfTheHelpAreTaken();
    void readmeShowsTheHelpAsItIs_data();
    void readmeShowsTheHelpAsItIs();

private:
    QStringList m_commands;
    QSet<QString> m_everyOption;
};

void CliHelpTest::initTestCase()
{
    m_commands = listedCommands();
    QVERIFY(m_commands.contains(QStringLiteral("simulate")));
    for (const QString &c : m_commands)
        m_everyOption += optionsIn(cli({c, QStringLiteral("--help")}).out, false);
}

void CliHelpTest::helpNamesWhatTheParserTakes_data()
{
    QTest::addColumn<QString>("command");
    for (const QString &c : m_commands)
        QTest::newRow(qPrintable(c)) << c;
}

// The usage lines and the options section name the same options, and the parser takes exactly
// those: any other option of any command is unknown to it.
void CliHelpTest::helpNamesWhatTheParserTakes()
{
    QFETCH(QString, command);
    const QString help = cli({command, QStringLiteral("--help")}).out;
    const QSet<QString> listed = optionsIn(help, false);
    QCOMPARE(optionsIn(help, true), listed);
    for (const QString &option : m_everyOption) {
        const Run r = cli({command, QStringLiteral("/dev/null/folder"), QStringLiteral("--") + option, QStringLiteral("x")});
        const bool unknown = r.err.contains(QStringLiteral("unknown option --") + option);
        QVERIFY2(unknown != listed.contains(option),
                 qPrintable(QStringLiteral("--%1: %2").arg(option, r.err.section(QLatin1Char('\n'), 0, 0))));
    }
}

void CliHelpTest::formatsOfTheHelpAreTaken_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("format");
    for (const QString &c : m_commands) {
        const QString help = cli({c, QStringLiteral("--help")}).out;
        static const QRegularExpression formats(QStringLiteral("--format <([a-z|]+)>"));
        const auto m = formats.match(help);
        if (!m.hasMatch())
            continue;
        for (const QString &f : m.captured(1).split(QLatin1Char('|')))
            QTest::newRow(qPrintable(c + QLatin1Char(' ') + f)) << c << f;
    }
}

// Each format the help offers is one the command takes (xlsx with its --output): the refusal,
// if any, is about something else.
void CliHelpTest::formatsOfTheHelpAreTaken()
{
    QFETCH(QString, command);
    QFETCH(QString, format);
    QStringList args{command, QStringLiteral("/dev/null/folder"), QStringLiteral("--format"), format};
    if (format == QLatin1String("xlsx"))
        args << QStringLiteral("--output") << QStringLiteral("/dev/null/folder/out.xlsx");
    const QString refusal = cli(args).err.section(QLatin1Char('\n'), 0, 0);
    QVERIFY(!refusal.isEmpty()); // no folder
    QVERIFY2(!refusal.contains(QStringLiteral("--format")) && !refusal.contains(QStringLiteral("--output")),
             qPrintable(refusal));
}

void CliHelpTest::readmeShowsTheHelpAsItIs_data()
{
    QTest::addColumn<QString>("command");
    for (const QString &c : m_commands)
        QTest::newRow(qPrintable(c)) << c;
}

// The README's copy of each command's help is the help the program prints.
void CliHelpTest::readmeShowsTheHelpAsItIs()
{
    QFETCH(QString, command);
    QFile readme(QStringLiteral(TARVIK_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype at = text.indexOf(QStringLiteral("`tarvik-cli %1 --help`").arg(command));
    QVERIFY2(at >= 0, "the README shows no help of this command");
    // The indented block after the paragraph that names it.
    const qsizetype start = text.indexOf(QStringLiteral("\n\n    "), at) + 2;
    QStringList block;
    for (const QString &line : text.mid(start).split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QStringLiteral("    ")))
            break;
        block << line.mid(4);
    }
    while (!block.isEmpty() && block.last().isEmpty())
        block.removeLast();
    QString help = cli({command, QStringLiteral("--help")}).out;
    while (help.endsWith(QLatin1Char('\n')))
        help.chop(1);
    QCOMPARE(block.join(QLatin1Char('\n')), help);
}

QTEST_GUILESS_MAIN(CliHelpTest)
#include "tst_cli_help.moc"
