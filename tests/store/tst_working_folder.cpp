#include "store/Database.h"
#include "store/Schema.h"
#include "store/SchemaVersion.h"
#include "store/Sql.h"
#include "store/WorkingFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

namespace {

void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray digest(const QString &path)
{
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
}

// Runs statements on a file without links, as another program would leave it.
void onFile(const QString &path, const QStringList &statements)
{
    QSqlDatabase db;
    QVERIFY(!Database::openPlain(path, false, db));
    for (const QString &sql : statements)
        QVERIFY2(!execute(db, sql), qPrintable(sql));
    Database::close(db);
}

int userVersion(const QString &path)
{
    QSqlDatabase db;
    if (Database::openPlain(path, true, db))
        return -1;
    QVariant v;
    scalar(db, QStringLiteral("PRAGMA user_version"), v);
    Database::close(db);
    return v.toInt();
}

} // namespace

class WorkingFolderTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("2.0.1")); }
    void createTakesSupportFilesBestFirst();
    void createRefusesExistingFiles();
    void refreshFollowsTheStamp_data();
    void refreshFollowsTheStamp();
    void olderFilesAreUpgraded();
    void newerFilesAreRefusedUnchanged();
};

void WorkingFolderTest::createTakesSupportFilesBestFirst()
{
    QTemporaryDir tmp;
    const QString installed = tmp.filePath(QStringLiteral("installed")), sources = tmp.filePath(QStringLiteral("sources"));
    QDir().mkpath(installed);
    QDir().mkpath(sources);
    writeFile(installed + QStringLiteral("/CASH_FR.RPT"), "installed");
    writeFile(sources + QStringLiteral("/CASH_FR.RPT"), "from the sources");
    writeFile(sources + QStringLiteral("/Sil.rpt"), "ledger");
    writeFile(sources + QStringLiteral("/notes.txt"), "not a support file");

    const QString dir = tmp.filePath(QStringLiteral("work"));
    const auto e = WorkingFolder::create(dir, true, 2026, {installed, sources});
    QVERIFY2(!e, e ? qPrintable(e->description) : "");
    QCOMPARE(readFile(dir + QStringLiteral("/CASH_FR.RPT")), QByteArray("installed"));
    QCOMPARE(readFile(dir + QStringLiteral("/Sil.rpt")), QByteArray("ledger"));
    QVERIFY(!QFile::exists(dir + QStringLiteral("/notes.txt")));
    QCOMPARE(readFile(dir + QStringLiteral("/.tarvik-version")), QByteArray("2.0.1"));
    for (const QString &file : {LocalFileName, DataFileName})
        QCOMPARE(userVersion(QDir(dir).filePath(file)), SchemaVersion::Current);

    QSqlDatabase db;
    QVERIFY(!Database::open(QDir(dir).filePath(LocalFileName), db));
    QVariant units;
    QVERIFY(!scalar(db, QStringLiteral("SELECT count(*) FROM Business_Units"), units));
    QCOMPARE(units.toInt(), 3);
    Database::close(db);
}

void WorkingFolderTest::createRefusesExistingFiles()
{
    QTemporaryDir tmp;
    writeFile(tmp.filePath(DataFileName), "someone's data");
    const auto e = WorkingFolder::create(tmp.path(), false, 2026, {});
    QVERIFY(e);
    QVERIFY2(e->description.contains(QStringLiteral("already exists")), qPrintable(e->description));
    QCOMPARE(readFile(tmp.filePath(DataFileName)), QByteArray("someone's data"));
    QVERIFY(!QFile::exists(tmp.filePath(LocalFileName)));
}

void WorkingFolderTest::refreshFollowsTheStamp_data()
{
    QTest::addColumn<QByteArray>("stamp");   // empty: no stamp file
    QTest::addColumn<bool>("copied");
    // clang-format off
    QTest::newRow("never stamped")      << QByteArray()        << true;
    QTest::newRow("older program")      << QByteArray("2.0.0") << true;
    QTest::newRow("older minor")        << QByteArray("1.9.9") << true;
    QTest::newRow("same program")       << QByteArray("2.0.1") << false;
    QTest::newRow("newer program")      << QByteArray("2.1.0") << false;
    // clang-format on
}

void WorkingFolderTest::refreshFollowsTheStamp()
{
    QFETCH(QByteArray, stamp);
    QFETCH(bool, copied);
    QTemporaryDir tmp;
    const QString source = tmp.filePath(QStringLiteral("share")), dir = tmp.filePath(QStringLiteral("work"));
    QDir().mkpath(source);
    QDir().mkpath(dir);
    writeFile(source + QStringLiteral("/VC_BM.RPT"), "new template");
    writeFile(dir + QStringLiteral("/VC_BM.RPT"), "old template");
    if (!stamp.isEmpty())
        writeFile(dir + QStringLiteral("/.tarvik-version"), stamp);

    QVERIFY(!WorkingFolder::refreshSupportFiles(dir, QStringLiteral("2.0.1"), {source}));
    QCOMPARE(readFile(dir + QStringLiteral("/VC_BM.RPT")), copied ? QByteArray("new template") : QByteArray("old template"));
    if (copied)
        QCOMPARE(readFile(dir + QStringLiteral("/.tarvik-version")), QByteArray("2.0.1"));
}

void WorkingFolderTest::olderFilesAreUpgraded()
{
    QTemporaryDir tmp;
    QVERIFY(!WorkingFolder::create(tmp.path(), false, 2026, {}));
    const QString local = tmp.filePath(LocalFileName), data = tmp.filePath(DataFileName);
    // As files made before versions were kept: no Ledger_Year, the ledger query of then.
    onFile(local, {QStringLiteral("DROP TABLE Ledger_Year"), QStringLiteral("DROP TABLE Data_File_Checks"),
                   QStringLiteral("UPDATE Stored_Queries SET SQL = 'SELECT * FROM SI_Ledger' WHERE Name = 'Q_SIL'"),
                   QStringLiteral("PRAGMA user_version = 0")});
    // And the outlays indexed by investment only, the yearly figures by their key only.
    onFile(data, {QStringLiteral("DROP INDEX Sub_Investment_Order"), QStringLiteral("DROP INDEX Cash_Flow_Data_Year"),
                  QStringLiteral("CREATE INDEX Sub_Investment_Investment ON Sub_Investment (Investment_ID)"),
                  QStringLiteral("PRAGMA user_version = 0")});

    QSqlDatabase db;
    QVERIFY(!Database::open(local, db));
    QVariant v;
    QVERIFY(!scalar(db, QStringLiteral("SELECT count(*) FROM main.Ledger_Year WHERE Row_ID = 1"), v));
    QCOMPARE(v.toInt(), 1);
    QVERIFY(!scalar(db, QStringLiteral("SELECT SQL FROM main.Stored_Queries WHERE Name = 'Q_SIL'"), v));
    QCOMPARE(v.toString(), Schema::qSilSql());
    // The table of checked data files, empty: the next start checks the data file whole.
    QVERIFY(!scalar(db, QStringLiteral("SELECT count(*) FROM main.Data_File_Checks"), v));
    QCOMPARE(v.toInt(), 0);
    Database::close(db);
    QVERIFY(!Database::openPlain(data, true, db));
    QVERIFY(!scalar(db,
                    QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                                   "WHERE type = 'index' AND tbl_name IN ('Sub_Investment', 'Cash_Flow_Data') "
                                   "AND sql IS NOT NULL ORDER BY name)"),
                    v));
    QCOMPARE(v.toString(), QStringLiteral("Cash_Flow_Data_Year,Sub_Investment_Order"));
    Database::close(db);
    QCOMPARE(userVersion(local), SchemaVersion::Current);
    QCOMPARE(userVersion(data), SchemaVersion::Current);
}

void WorkingFolderTest::newerFilesAreRefusedUnchanged()
{
    QTemporaryDir tmp;
    QVERIFY(!WorkingFolder::create(tmp.path(), false, 2026, {}));
    const QString local = tmp.filePath(LocalFileName), data = tmp.filePath(DataFileName);
    onFile(local, {QStringLiteral("PRAGMA user_version = 99")});
    const QByteArray before = digest(local);
    QSqlDatabase db;
    const auto e = Database::open(local, db);
    QVERIFY(e);
    QVERIFY2(e->description.contains(QStringLiteral("newer version of Tarvik")), qPrintable(e->description));
    QCOMPARE(digest(local), before);

    onFile(data, {QStringLiteral("PRAGMA user_version = 99")});
    const auto refused = Database::checkDataFile(data, Schema::linkedTableNames());
    QVERIFY(refused);
    QVERIFY2(refused->description.contains(QStringLiteral("newer version of Tarvik")), qPrintable(refused->description));
}

QTEST_GUILESS_MAIN(WorkingFolderTest)
#include "tst_working_folder.moc"
