#include "CliProcess.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using tarvik::test::Run;
using tarvik::test::SmallDisk;

namespace {

const QByteArray OldContent = "the file as it was\n";

} // namespace

// Every output of the command line on a disk that fills up while it writes: the command fails
// with the reason, the file there before is left as it was and no part file stays behind.
class CliFullDiskTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fullDisk_data();
    void fullDisk();
    void staleParts();

private:
    QTemporaryDir m_demo;
};

void CliFullDiskTest::initTestCase()
{
    QCOMPARE(tarvik::test::cli({QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--as-of"),
                                QStringLiteral("2026"), m_demo.path()})
                 .code,
             0);
}

void CliFullDiskTest::fullDisk_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("args"); // FOLDER and FILE stand for the demo folder and the target
    QTest::addColumn<qint64>("free");
    const QStringList svg{"chart", "FOLDER", "ocf-ocfd", "--unit", "1", "--as-of", "2026", "--svg", "FILE"};
    const QStringList png{"chart", "FOLDER", "ocf-ocfd", "--unit", "1", "--as-of", "2026", "--png", "FILE"};
    const QStringList pdf{"report", "FOLDER", "cash-flow", "--unit", "1", "--as-of", "2026", "--pdf", "FILE"};
    const QStringList html{"report", "FOLDER", "cash-flow", "--unit", "1", "--as-of", "2026", "--html", "FILE"};
    const QStringList xlsx{"calculate", "FOLDER", "--unit", "1", "--as-of", "2026", "--format", "xlsx", "--output", "FILE"};
    for (const qint64 free : {qint64(4096), qint64(12288), qint64(24576)}) {
        const QByteArray at = " at " + QByteArray::number(free / 1024) + " kB";
        QTest::newRow("svg" + at) << "c.svg" << svg << free;
        QTest::newRow("png" + at) << "c.png" << png << free;
        QTest::newRow("pdf" + at) << "r.pdf" << pdf << free;
    }
    QTest::newRow("html at 4 kB") << "r.html" << html << qint64(4096);
    QTest::newRow("svg at 40 kB") << "c.svg" << svg << qint64(40960);
    QTest::newRow("pdf at 32 kB") << "r.pdf" << pdf << qint64(32768);
    QTest::newRow("xlsx at 4 kB") << "u.xlsx" << xlsx << qint64(4096);
}

void CliFullDiskTest::fullDisk()
{
    QFETCH(QString, file);
    QFETCH(QStringList, args);
    QFETCH(qint64, free);
    SmallDisk disk(256 * 1024, free);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why())); // the in-process writers are tested under a file-size limit then
    const QString target = disk.path(file);
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(OldContent), OldContent.size());
    }
    for (QString &a : args)
        a = a == QLatin1String("FOLDER") ? m_demo.path() : a == QLatin1String("FILE") ? target : a;
    // The program itself: its writers' failures as a user meets them, with the system's reason.
    const Run r = tarvik::test::process(args);
    QVERIFY2(r.code == 1, qPrintable(QStringLiteral("exit %1: %2%3").arg(r.code).arg(r.out, r.err)));
    QVERIFY2(r.err.contains(QStringLiteral("No space left on device")), qPrintable(r.err));
    QVERIFY2(!r.out.contains(QStringLiteral("Wrote")), qPrintable(r.out));
    QFile old(target);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), OldContent);
    QCOMPARE(QDir(disk.path(QString())).entryList({QStringLiteral(".") + file + QStringLiteral(".*")},
                                                    QDir::Files | QDir::Hidden),
             QStringList());
}

// A part file left by a killed run is removed by the next write of its target; one that a
// writer still holds is not.
void CliFullDiskTest::staleParts()
{
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("c.svg"));
    const QString stale = out.filePath(QStringLiteral(".c.svg.Ab3xYz"));
    const QString other = out.filePath(QStringLiteral(".d.svg.Ab3xYz"));
    for (const QString &p : {stale, other}) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<svg");
    }
    const Run r = tarvik::test::cli({QStringLiteral("chart"), m_demo.path(), QStringLiteral("ocf-ocfd"), QStringLiteral("--unit"),
                                     QStringLiteral("1"), QStringLiteral("--as-of"), QStringLiteral("2026"),
                                     QStringLiteral("--svg"), target});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(!QFile::exists(stale));
    QVERIFY(QFile::exists(other));
    QVERIFY(QFileInfo(target).size() > 1000);
}

QTEST_MAIN(CliFullDiskTest)
#include "tst_cli_full_disk.moc"
