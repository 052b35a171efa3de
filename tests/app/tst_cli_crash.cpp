/*
 * Starts the calculate command as a separate process, kills it after different delays and compares
 * what it leaves in the two SQLite files with two reference dumps. One folder is calculated for
 * unit 1 and then copied; the copy gets an undisturbed run for unit 900, which gives the second
 * reference, while the original takes the kills. The dumps and integrity checks come from the
 * sqlite3 shell, so the files are judged by another program than the one under test.
 */
#include "CliProcess.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;
using test::process;

namespace {

// The sqlite3 shell's output for `args` on `path`.
QByteArray shell(const QString &path, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), QStringList{path} + args);
    // False also when the shell cannot be started, not only after 60 seconds. The failure travels
    // in the returned text, whose first words the callers can look for.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return "sqlite3 failed: " + p.readAllStandardError();
    return p.readAllStandardOutput();
}

// A unit of 1000 investments with an outlay each and cash flow figures 2000..2040.
const char *const BigUnit = R"(
INSERT INTO Business_Units (ID, Name, Currency_ID, Shares, Debt)
    VALUES (900, 'Big', (SELECT Currency_ID FROM Business_Units WHERE ID = 1), 1000, 0);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
INSERT INTO Investment (ID, BU_ID, Name, Category_ID, IWACC, In_Use_Year, In_Use_Month, Of_Use_Year, Of_Use_Month)
    SELECT 10000 + i, 900, 'Investment ' || i, 1 + i % 6, 8 + i % 5, 2001 + i % 10, 1 + i % 12, 2040, 12 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
INSERT INTO Sub_Investment (Investment_ID, Amount, YI, MI) SELECT 10000 + i, 1000 + i, 2000 + i % 10, 6 FROM n;
WITH RECURSIVE y(v) AS (SELECT 1990 UNION ALL SELECT v + 1 FROM y WHERE v < 2050)
INSERT OR REPLACE INTO CPI (Currency_id, Year, CPI)
    SELECT (SELECT Currency_ID FROM Business_Units WHERE ID = 1), v, 100 + (v - 1990) * 2.5 FROM y;
WITH RECURSIVE y(v) AS (SELECT 2000 UNION ALL SELECT v + 1 FROM y WHERE v < 2040)
INSERT OR REPLACE INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, N_S_I)
    SELECT 900, v, 900000 + v * 10, 500000, 50000 + v, 10000 FROM y;
)";

const QStringList ResultTables{QStringLiteral("Cash_Flow_Results"), QStringLiteral("SI_Ledger"),
                               QStringLiteral("SI_Graphs"), QStringLiteral("Report_Header")};

// Compares SQL text rather than file bytes, since equal rows may lie differently in the pages. The
// text of both files is joined into one value, so a new local file beside an old data file matches
// neither reference if both parts changed.
QByteArray results(const QString &dir)
{
    return shell(dir + QLatin1Char('/') + LocalFileName,
                 {QStringLiteral(".dump ") + ResultTables.join(QLatin1Char(' '))}) +
           shell(dir + QLatin1Char('/') + DataFileName, {QStringLiteral(".dump Cash_Flow_Data")});
}

QStringList calculate(const QString &dir, const QString &unit)
{
    return {QStringLiteral("calculate"), dir, QStringLiteral("--unit"), unit, QStringLiteral("--as-of"),
            QStringLiteral("2026")};
}

} // namespace

class CliCrashTest : public QObject
{
    Q_OBJECT
private slots:
    void killedRunLeavesOldOrNew();
};

// A run killed at any point leaves both files whole, holding the results of the run before or
// of the killed one, never a mixture; the next run gives what a run on an untouched folder gives.
void CliCrashTest::killedRunLeavesOldOrNew()
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/D");
    const QString clean = tmp.path() + QStringLiteral("/Clean");
    QCOMPARE(process({QStringLiteral("init"), QStringLiteral("--demo"), dir}).code, 0);
    QVERIFY(!shell(dir + QLatin1Char('/') + DataFileName, {QString::fromLatin1(BigUnit)}).startsWith("sqlite3 failed"));
    // Stored before the copy is made, so both folders start from the same results of unit 1.
    QCOMPARE(process(calculate(dir, QStringLiteral("1"))).code, 0);
    QVERIFY(QDir().mkpath(clean));
    for (const QString &name : {LocalFileName, DataFileName})
        QVERIFY(QFile::copy(dir + QLatin1Char('/') + name, clean + QLatin1Char('/') + name));
    const QByteArray before = results(dir);
    QCOMPARE(process(calculate(clean, QStringLiteral("900"))).code, 0);
    const QByteArray after = results(clean);
    // If the references were equal, the check in the loop could not tell an old state from a new
    // one.
    QVERIFY(after != before);

    int killedInRun = 0;
    // The folder is not reset between rounds: each run starts on what the last kill left.
    for (int delay : {0, 10, 20, 35, 50, 65, 80, 95, 110, 130, 160, 200, 300}) {
        QProcess p;
        p.start(QStringLiteral(TARVIK_CLI), calculate(dir, QStringLiteral("900")));
        QVERIFY(p.waitForStarted());
        QTest::qSleep(delay);
        p.kill();
        QVERIFY(p.waitForFinished(60000));
        // A run that ended before the kill exits normally and is not counted.
        if (p.exitStatus() == QProcess::CrashExit)
            ++killedInRun;
        // Opening a file here also lets SQLite roll back a journal the killed run may have left.
        for (const QString &name : {LocalFileName, DataFileName})
            QCOMPARE(shell(dir + QLatin1Char('/') + name, {QStringLiteral("PRAGMA integrity_check")}),
                     QByteArray("ok\n"));
        const QByteArray now = results(dir);
        QVERIFY2(now == before || now == after, qPrintable(QStringLiteral("killed after %1 ms").arg(delay)));
    }
    // At least one kill must have hit a running process, or the loop proved nothing.
    QVERIFY(killedInRun > 0);
    QCOMPARE(process(calculate(dir, QStringLiteral("900"))).code, 0);
    QCOMPARE(results(dir), after);
}

QTEST_GUILESS_MAIN(CliCrashTest)
#include "tst_cli_crash.moc"
