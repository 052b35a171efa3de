/*
 * Checks what benchmark does on a terminal: a progress line that rewrites itself, and Ctrl+C
 * stopping the run without a trace in the database. Units builds the data and the matching command
 * line; onTerminal() starts the real program on a pseudo-terminal, collects what it shows and can
 * interrupt it at a given text. The same command run through cli(), with no terminal, must show no
 * progress. Both tests are skipped where no pseudo-terminal can be opened.
 */
#include "CliProcess.h"
#include "support/Fixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// `count` units with one machine each and figures 1995..2003, valued in 2000, written in one
// transaction; all in USD.
struct Units
{
    explicit Units(int count)
        : f(Fixture::Data::Empty, 2000)
    {
        f.exec(QStringLiteral("BEGIN"));
        f.exec(QStringLiteral("INSERT INTO Currency (Name, Abbreviation, Rate_To_USD) VALUES ('USA', 'USD', 1)"));
        // The index rises by one a year, from 100 in 1990 to 120 in 2010. Currency_id 1 relies on
        // USD being the first currency of an empty database.
        for (int y = 1990; y <= 2010; ++y)
            f.exec(QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (1, ?, ?)"), {y, 100.0 + y - 1990});
        for (int k = 1; k <= count; ++k) {
            const int unit = f.addUnit(QStringLiteral("Unit %1").arg(k), QStringLiteral("USD"), 500);
            f.addOutlay(f.addInvestment(unit, QStringLiteral("Machine"), 2, 10.0, 1996, 1, 2003, 12), 1000.0 + k, 1995,
                        12);
            for (int y = 1995; y <= 2003; ++y)
                f.exec(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, N_S_I) "
                                      "VALUES (?, ?, ?, 600, 100, 10)"),
                       {unit, y, 1000.0 + 20 * (y - 1995)});
            names << QStringLiteral("Unit %1").arg(k);
        }
        // A row that was there before the run; the Ctrl+C test expects it back unchanged.
        f.exec(QStringLiteral("INSERT INTO Business_Ratio (BU_id, OCF, OCFD) VALUES (77, 1, 2)"));
        f.exec(QStringLiteral("COMMIT"));
    }
    QStringList args() const
    {
        return {QStringLiteral("benchmark"),  QFileInfo(f.localPath()).absolutePath(),
                QStringLiteral("--units"),    names.join(QLatin1Char(',')),
                QStringLiteral("--currency"), QStringLiteral("USD"),
                QStringLiteral("--from"),     QStringLiteral("1996"),
                QStringLiteral("--to"),       QStringLiteral("2000"),
                QStringLiteral("--as-of"),    QStringLiteral("2000")};
    }
    Fixture f;
    QStringList names;
};

// tarvik-cli on a terminal of its own. `interruptAt`, when given, is sent as Ctrl+C once the
// terminal shows it.
Run onTerminal(const QStringList &args, const QByteArray &interruptAt = {})
{
    // These arrays own the argument texts; the pointers handed to execv() point into them.
    QList<QByteArray> argv{QByteArrayLiteral(TARVIK_CLI)};
    for (const QString &a : args)
        argv << a.toUtf8();
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        std::vector<char *> raw;
        // The loop takes references, since pointers into copies would dangle. The list must end
        // with a null pointer.
        for (QByteArray &a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        setenv("LC_ALL", "C.UTF-8", 1);
        execv(raw[0], raw.data());
        // Reached only when execv() fails. _exit() ends the forked copy without running the test
        // program's exit handlers.
        _exit(127);
    }
    Run r;
    if (pid < 0)
        return r;
    QByteArray shown;
    bool sent = false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        pollfd p{master, POLLIN, 0};
        // The wait is at most 100 ms, so the 60 second limit is checked even while the program is
        // silent.
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break; // the terminal closes with the program
        shown.append(buffer, n);
        // The search covers everything shown so far, so a text split between two reads is still
        // found.
        if (!sent && !interruptAt.isEmpty() && shown.contains(interruptAt)) {
            kill(pid, SIGINT);
            sent = true;
        }
    }
    // Closing this end hangs up the terminal, which sends SIGHUP to a program still running after
    // the time limit; waitpid() has no limit of its own.
    close(master);
    int status = 0;
    // A program ended by a signal has no exit code and keeps the -1.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        r.code = WEXITSTATUS(status);
    r.err = QString::fromUtf8(shown); // the terminal carries both streams
    return r;
}

// A chroot or container without /dev/pts has no terminals to give.
bool terminalsAvailable()
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return false;
    close(master);
    close(slave);
    return true;
}

} // namespace

class CliBenchmarkProgressTest : public QObject
{
    Q_OBJECT
private slots:
    void progressOnATerminalOnly();
    void ctrlCStopsWithNothingWritten();
};

void CliBenchmarkProgressTest::progressOnATerminalOnly()
{
    if (!terminalsAvailable())
        QSKIP("no pseudo-terminal can be opened here");
    Units u(3);
    const Run tty = onTerminal(u.args());
    QCOMPARE(tty.code, 0);
    // "\r\033[K" returns to the start of the line and erases it, so each unit overwrites the one
    // before.
    for (int k = 1; k <= 3; ++k)
        QVERIFY(tty.err.contains(QStringLiteral("\r\033[KBenchmarking: unit %1 of 3, Unit %1").arg(k)));
    // The line is taken away before the result.
    QVERIFY(tty.err.contains(QStringLiteral("Unit 3\r\033[KBenchmarking: CVA Value Boxes")));

    // The qualified name is needed: with both namespaces in use, plain cli could also mean the
    // namespace of cli::run.
    const Run piped = test::cli(u.args());
    QCOMPARE(piped.code, 0);
    QCOMPARE(piped.err, QString());
    QVERIFY(piped.out.startsWith(QLatin1String("Benchmarking: CVA Value Boxes")));
}

void CliBenchmarkProgressTest::ctrlCStopsWithNothingWritten()
{
    if (!terminalsAvailable())
        QSKIP("no pseudo-terminal can be opened here");
    // With 200 units, plenty of work is left when the signal arrives at the second.
    Units u(200);
    const QStringList header = u.f.rows(QStringLiteral("SELECT * FROM Report_Header"));
    const Run r = onTerminal(u.args(), QByteArrayLiteral("unit 2 of 200"));
    // 130 is 128 plus 2, the number of SIGINT. The program must return it itself, as death by the
    // signal would give -1.
    QCOMPARE(r.code, 130);
    QVERIFY(r.err.contains(QLatin1String("tarvik-cli benchmark: interrupted; nothing was written")));
    // The terminal carries standard output too, so this also shows that no result was printed.
    QVERIFY(!r.err.contains(QLatin1String("Summary")));
    QCOMPARE(u.f.rows(QStringLiteral("SELECT BU_id, OCF, OCFD FROM Business_Ratio")), QStringList{"77|1|2"});
    QCOMPARE(u.f.rows(QStringLiteral("SELECT * FROM Report_Header")), header);
}

QTEST_MAIN(CliBenchmarkProgressTest)
#include "tst_CliBenchmarkProgress.moc"
