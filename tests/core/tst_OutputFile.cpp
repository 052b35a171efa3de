/*
 * Writes files through OutputFile, writeCsv and hand-made PDF bytes, then looks at what is on the
 * disk. Output goes first to a hidden part file beside the target, and commit puts it under the
 * real name. The cases end a write by commit, by dropping it or by running out of room, and check
 * both the target and the part files left. Errors come back as optionals, so an empty one means
 * success.
 */
#include "core/OutputFile.h"
#include "core/TableExport.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/file.h>

using namespace tarvik;
using tarvik::test::SmallDisk;

namespace {

QByteArray read(const QString &path)
{
    QFile f(path);
    // A missing file reads as "(none)", so it can't pass for an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

QStringList parts(const QString &dir, const QString &name)
{
    // For r.pdf the filter is ".r.pdf.*", which matches part files but not the target. Without
    // QDir::Hidden the dotted names would be left out.
    return QDir(dir).entryList({QStringLiteral(".") + name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

// A PDF the way Qt's engine ends one: the table, the trailer, the pointer to the table.
QByteArray pdf(const QByteArray &body)
{
    const QByteArray head = "%PDF-1.4\n" + body;
    // head.size() is the offset where xref begins. The body in pdfWhole_data() has 36 bytes after
    // the 9 of the header line, so its pointer says 45.
    return head + "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 >>\nstartxref\n" + QByteArray::number(head.size())
           + "\n%%EOF\n";
}

} // namespace

class OutputFileTest : public QObject
{
    Q_OBJECT
private slots:
    void failedWriteKeepsTheOldFile();
    void uncommittedLeavesNothing();
    void partFilesOfKilledWriters();
    void pdfWhole_data();
    void pdfWhole();
};

// A table that does not fit: the reason, the old file, no part file.
void OutputFileTest::failedWriteKeepsTheOldFile()
{
    SmallDisk disk(64 * 1024, 4096, {{QStringLiteral("t.csv"), QByteArray("old")}});
    if (!disk.mounted()) {
        qInfo("%s; a file-size limit stands in for it", qPrintable(disk.why()));
        disk.limitThisProcess();
    }
    ExportTable table;
    // CSV takes the value, not the text: 6,890 digits and 4,000 bytes of line ends make 10,890
    // bytes, more than the 4096 passed to SmallDisk.
    for (int r = 0; r < 2000; ++r)
        table.rows << QList<ExportCell>{ExportCell{QStringLiteral("a row of the table"), double(r), {}, false}};
    const QString target = disk.path(QStringLiteral("t.csv"));
    const auto e = writeCsv(table, target);
    QVERIFY(e);
    QCOMPARE(e->description, QStringLiteral("The file %1 could not be written: %2")
                                 .arg(target, disk.mounted() ? QStringLiteral("No space left on device") : QStringLiteral("File too large")));
    QCOMPARE(read(target), QByteArray("old"));
    QCOMPARE(parts(disk.path(QString()), QStringLiteral("t.csv")), QStringList());
}

void OutputFileTest::uncommittedLeavesNothing()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a.svg"));
    {
        OutputFile f(target);
        QVERIFY(!f.open());
        f.device()->write("<svg");
        QCOMPARE(parts(dir.path(), QStringLiteral("a.svg")).size(), 1);
    }
    // The block has destroyed f without a commit, and that must take the part file away.
    QCOMPARE(parts(dir.path(), QStringLiteral("a.svg")), QStringList());
    QVERIFY(!QFile::exists(target));
    OutputFile folder(dir.path());
    QCOMPARE(folder.open(), std::optional<QString>(QStringLiteral("it is a folder")));
}

// The next write of a target removes the part files of writers that were killed; a part file a
// live writer holds (its lock) stays, and so do the part files of other targets.
void OutputFileTest::partFilesOfKilledWriters()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("r.pdf"));
    for (const char *name : {".r.pdf.aB3dE9", ".r.pdf.held00", ".x.pdf.aB3dE9"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QFile held(dir.filePath(QStringLiteral(".r.pdf.held00")));
    QVERIFY(held.open(QIODevice::ReadOnly));
    // A flock belongs to the open file, not to the process, so this lock counts against OutputFile
    // even in the same process. held must stay open until the checks are done.
    QCOMPARE(::flock(held.handle(), LOCK_EX), 0);
    OutputFile f(target);
    QVERIFY(!f.open());
    f.device()->write("%PDF");
    QVERIFY(!f.commit());
    QCOMPARE(read(target), QByteArray("%PDF"));
    QCOMPARE(parts(dir.path(), QStringLiteral("r.pdf")), QStringList{QStringLiteral(".r.pdf.held00")});
    QCOMPARE(parts(dir.path(), QStringLiteral("x.pdf")).size(), 1);
    QCOMPARE(QFileInfo(target).permissions() & QFile::ReadOther, QFile::ReadOther);
}

void OutputFileTest::pdfWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("whole");
    const QByteArray good = pdf("1 0 obj\n<< /Type /Catalog >>\nendobj\n");
    QTest::newRow("whole") << good << true;
    // The 12 bytes cut are the end of startxref, the pointer and the end mark; the text stops at
    // "startxr".
    QTest::newRow("cut off") << good.left(good.size() - 12) << false;
    // Ten bytes of the body go, so xref now begins at 35 while the pointer still says 45. The
    // ending alone looks right.
    QTest::newRow("a block lost") << good.left(20) + good.mid(30) << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("pointer past the end") << QByteArray("%PDF-1.4\nstartxref\n999999\n%%EOF\n" + QByteArray(40, ' ')) << false;
}

void OutputFileTest::pdfWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, whole);
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("x.pdf")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QCOMPARE(pdfIsWhole(f.fileName()), whole);
}

QTEST_MAIN(OutputFileTest)
#include "tst_OutputFile.moc"
