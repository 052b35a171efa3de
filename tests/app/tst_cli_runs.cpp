#include "CliProcess.h"
#include "store/Database.h"
#include "store/Transaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;
using test::cli;

namespace {

// Every table of a file as the sqlite3 shell dumps it: schema and rows, byte for byte.
QByteArray dumpOf(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), path, QStringLiteral(".dump")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return "sqlite3 failed: " + p.readAllStandardError();
    return p.readAllStandardOutput();
}

struct Folder
{
    QTemporaryDir tmp;
    QString dir = tmp.path() + QStringLiteral("/D");
    QString local() const { return dir + QLatin1Char('/') + LocalFileName; }
    QString data() const { return dir + QLatin1Char('/') + DataFileName; }
    QByteArray dumps() const { return dumpOf(local()) + dumpOf(data()); }
};

} // namespace

class CliRunsTest : public QObject
{
    Q_OBJECT
private slots:
    void failedCommandChangesNothing_data();
    void failedCommandChangesNothing();
    void folderHeldByAnotherRun();
};

void CliRunsTest::failedCommandChangesNothing_data()
{
    QTest::addColumn<QStringList>("args");
    // clang-format off
    QTest::newRow("calculate failing in its run")  << QStringList{"calculate", "--unit", "1", "--as-of", "2013"};
    QTest::newRow("calculate after adding years")  << QStringList{"calculate", "--unit", "2", "--as-of", "2100"};
    QTest::newRow("drivers")                       << QStringList{"drivers", "--unit", "2", "--from", "2020", "--to", "2025", "--as-of", "2100"};
    QTest::newRow("benchmark")                     << QStringList{"benchmark", "--units", "1,2", "--currency", "USD", "--from", "2020", "--to", "2025", "--as-of", "2100"};
    // clang-format on
}

// A command whose run fails or is refused leaves both files as they were: the previous
// command's results stay, no master data row is added.
void CliRunsTest::failedCommandChangesNothing()
{
    QFETCH(QStringList, args);
    Folder f;
    QCOMPARE(cli({QStringLiteral("init"), QStringLiteral("--demo"), f.dir}).code, 0);
    QCOMPARE(cli({QStringLiteral("calculate"), f.dir, QStringLiteral("--unit"), QStringLiteral("2")}).code, 0);
    QCOMPARE(cli({QStringLiteral("drivers"), f.dir, QStringLiteral("--unit"), QStringLiteral("2"),
                  QStringLiteral("--from"), QStringLiteral("2020"), QStringLiteral("--to"), QStringLiteral("2025")})
                 .code,
             0);
    const QByteArray before = f.dumps();
    QVERIFY(before.contains("INSERT INTO Business_Ratio"));
    QStringList full = args;
    full.insert(1, f.dir);
    const test::Run r = cli(full);
    QVERIFY2(r.code == 1 || r.code == 2, qPrintable(QString::number(r.code) + r.err));
    QCOMPARE(f.dumps(), before);
}

// A run finding the folder's files locked by another waits, then fails as a failed run
// (exit 2) saying so, and writes nothing.
void CliRunsTest::folderHeldByAnotherRun()
{
    Folder f;
    QCOMPARE(cli({QStringLiteral("init"), QStringLiteral("--demo"), f.dir}).code, 0);
    const QByteArray before = f.dumps();
    QSqlDatabase db;
    QVERIFY(!Database::open(f.local(), db));
    {
        Transaction other(db, nullptr, Transaction::Mode::Immediate);
        QCOMPARE(other.begun(), std::nullopt);
        QElapsedTimer waited;
        waited.start();
        const test::Run r = cli({QStringLiteral("calculate"), f.dir, QStringLiteral("--unit"), QStringLiteral("1")});
        QCOMPARE(r.code, 2);
        QCOMPARE(r.err, QStringLiteral("tarvik-cli calculate: 3000 %1\n").arg(AnotherRunHolds));
        QCOMPARE(r.out, QString());
        QVERIFY(waited.elapsed() >= 1000);
    }
    Database::close(db);
    QCOMPARE(f.dumps(), before);
    QCOMPARE(cli({QStringLiteral("calculate"), f.dir, QStringLiteral("--unit"), QStringLiteral("1")}).code, 0);
}

QTEST_GUILESS_MAIN(CliRunsTest)
#include "tst_cli_runs.moc"
