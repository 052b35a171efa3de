#include "store/BusinessUnitRows.h"
#include "store/CashFlowImport.h"
#include "store/CashFlowRows.h"
#include "store/CpiRows.h"
#include "store/CurrencyRows.h"
#include "store/Database.h"
#include "store/InvestmentRows.h"
#include "store/SchemaVersion.h"
#include "store/Sql.h"
#include "support/Fixture.h"

#include <QDateTime>
#include <QSemaphore>
#include <QThread>
#include <memory>
#include <QSqlQuery>
#include <QTest>

#include <functional>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// A second program on the same folder: its own connection to both files.
struct OtherUser
{
    explicit OtherUser(const Fixture &f) : OtherUser(f.localPath()) {}
    explicit OtherUser(const QString &path) { ok = !Database::open(path, db).has_value(); }
    ~OtherUser() { Database::close(db); }
    QSqlDatabase db;
    bool ok = false;
};

int errorNumber(const std::optional<Error> &e)
{
    return e ? e->number : 0;
}

// Each kind of master row through its store unit, the way a window uses it: read now, change
// one field of what was read and save that later, naming the version read.
using Write = std::function<std::optional<Error>(WriteCheck)>;
struct Kind
{
    QString rows; // the stored values, for comparing
    // Reads on `db`; the write it gives sets field `which` (0 or 1) to `value` and saves.
    std::function<Write(const QSqlDatabase &, int which, double value)> edit;
    // Reads on `db`; the write it gives deletes what was read (none: not deleted by a window).
    std::function<Write(const QSqlDatabase &)> remove;
};

Kind kindOf(Fixture &f, const QString &name)
{
    const int unit = f.addUnit(QStringLiteral("Alpha"));
    if (name == QLatin1String("business unit")) {
        // Shares and Debt: two analysts editing one unit.
        const auto read = [=](const QSqlDatabase &db) {
            QList<BusinessUnitRow> units;
            BusinessUnitRows::all(db, units);
            return units.value(0);
        };
        return {QStringLiteral("SELECT Shares, Debt FROM Business_Units WHERE ID = %1").arg(unit),
                [=](const QSqlDatabase &db, int which, double value) -> Write {
                    BusinessUnitRow u = read(db);
                    (which == 0 ? u.shares : u.debt) = value;
                    return [=](WriteCheck check) mutable { return BusinessUnitRows::save(db, u, check); };
                },
                [=](const QSqlDatabase &db) -> Write {
                    const BusinessUnitRow u = read(db);
                    return [=](WriteCheck check) { return BusinessUnitRows::remove(db, u.id, u.version, check); };
                }};
    }
    if (name == QLatin1String("currency")) {
        return {QStringLiteral("SELECT Rate_To_USD, Abbreviation FROM Currency"),
                [=](const QSqlDatabase &db, int which, double value) -> Write {
                    QList<CurrencyRow> currencies;
                    CurrencyRows::named(db, CurrencyRows::Order::Table, currencies);
                    CurrencyRow c = currencies.value(0);
                    if (which == 0)
                        c.rate = value;
                    else
                        c.abbreviation = QStringLiteral("X%1").arg(int(value));
                    return [=](WriteCheck check) mutable { return CurrencyRows::save(db, c, check); };
                },
                {}};
    }
    if (name == QLatin1String("investment with outlays")) {
        // The WACC in one program, an outlay in the other: both are the one investment.
        const int inv = f.addInvestment(unit, QStringLiteral("Plant"), 2, 8, 2020, 1, 2030, 12);
        f.addOutlay(inv, 100, 2020, 1);
        const auto read = [=](const QSqlDatabase &db, InvestmentRow &row, QList<OutlayRow> &outlays) {
            bool found = false;
            InvestmentRows::load(db, inv, unit, row, found);
            InvestmentRows::outlays(db, inv, outlays);
        };
        return {
            QStringLiteral("SELECT i.IWACC, (SELECT group_concat(CAST(Amount AS INTEGER)) FROM Sub_Investment WHERE "
                           "Investment_ID = i.ID) FROM Investment i WHERE i.ID = %1")
                .arg(inv),
            [=](const QSqlDatabase &db, int which, double value) -> Write {
                InvestmentRow row;
                QList<OutlayRow> outlays;
                read(db, row, outlays);
                if (which == 0)
                    row.wacc = value;
                else
                    outlays.append({value, 2021, 6});
                return [=](WriteCheck check) mutable { return InvestmentRows::save(db, row, outlays, check); };
            },
            [=](const QSqlDatabase &db) -> Write {
                InvestmentRow row;
                QList<OutlayRow> outlays;
                read(db, row, outlays);
                return [=](WriteCheck check) { return InvestmentRows::remove(db, inv, unit, row.version, check); };
            }};
    }
    if (name == QLatin1String("cash flow year")) {
        f.exec(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs) VALUES (?, 2021, 10, 5)"),
               {unit});
        return {QStringLiteral("SELECT Sales, Costs FROM Cash_Flow_Data WHERE BU_id = %1").arg(unit),
                [=](const QSqlDatabase &db, int which, double value) -> Write {
                    QMap<int, qint64> versions;
                    CashFlowRows::versions(db, unit, versions);
                    const qint64 read = versions.value(2021);
                    const QString field = which == 0 ? QStringLiteral("Sales") : QStringLiteral("Costs");
                    return [=](WriteCheck check) {
                        qint64 version = read;
                        return CashFlowRows::saveYear(db, unit, 2021, {{field, value}}, version, check);
                    };
                },
                {}};
    }
    // A CPI series: A writes 2020; B writes 2020 as read and 2021 (a range of years).
    f.exec(QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (1, 2020, 100), (1, 2021, 101)"));
    return {QStringLiteral("SELECT group_concat(CAST(CPI AS INTEGER)) FROM (SELECT CPI FROM CPI ORDER BY Year)"),
            [=](const QSqlDatabase &db, int which, double value) -> Write {
                QList<CpiYear> seen;
                CpiRows::series(db, 1, seen);
                const QList<CpiYear> years = which == 0 ? QList<CpiYear>{{2020, value}}
                                                        : QList<CpiYear>{{2020, seen.value(0).cpi}, {2021, value}};
                return [=](WriteCheck check) {
                    bool locked = false;
                    return CpiRows::save(db, 1, years, locked, seen, check);
                };
            },
            [=](const QSqlDatabase &db) -> Write {
                QList<CpiYear> seen;
                CpiRows::series(db, 1, seen);
                return [=](WriteCheck check) {
                    bool locked = false;
                    return CpiRows::removeAll(db, 1, locked, seen, check);
                };
            }};
}

QString stored(Fixture &f, const Kind &k)
{
    return f.rows(k.rows).join(QLatin1Char('\n'));
}

} // namespace

class tst_row_versions : public QObject
{
    Q_OBJECT
private slots:
    void laterSaveOfAnOlderReadIsRefused_data();
    void laterSaveOfAnOlderReadIsRefused();
    void deletes_data();
    void deletes();
    void cpiYearAddedByAnotherUserInTheRange();
    void importChecksTheRowsItReplaces();
    void importWaitsForAnotherProgramsWrite_data();
    void importWaitsForAnotherProgramsWrite();
    void historyKeepsWhoChangedWhat();
    void historyIsOnlyAddedTo();
    void olderDataFileGetsVersionsAndHistory();
};

void tst_row_versions::laterSaveOfAnOlderReadIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("aValue"); // A writes field 0
    QTest::addColumn<double>("bValue"); // B writes field 1
    QTest::addColumn<QString>("afterA");
    QTest::addColumn<QString>("afterBoth");      // B's save of a fresh read: both changes
    QTest::addColumn<QString>("afterOverwrite"); // B's stale read written over A's
    // clang-format off
    QTest::newRow("business unit")           << "business unit"           << 2000.0 << 45.0  << "2000|0"   << "2000|45"      << "1000|45";
    QTest::newRow("currency")                << "currency"                << 0.5    << 7.0   << "0.5|SEK"  << "0.5|X7"       << "1|X7";
    QTest::newRow("investment with outlays") << "investment with outlays" << 9.5    << 250.0 << "9.5|100"  << "9.5|100,250"  << "8|100,250";
    QTest::newRow("cash flow year")          << "cash flow year"          << 12.0   << 7.0   << "12|5"     << "12|7"         << "12|7";
    QTest::newRow("CPI series")              << "CPI series"              << 99.0   << 105.0 << "99,101"   << "99,105"       << "100,105";
    // clang-format on
}

// B reads, A saves one field; B's save of another field is refused, writing nothing (A's
// change stays), until B reads again (both changes kept) or overwrites (B's read wins).
void tst_row_versions::laterSaveOfAnOlderReadIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(double, aValue);
    QFETCH(double, bValue);
    QFETCH(QString, afterA);
    QFETCH(QString, afterBoth);
    QFETCH(QString, afterOverwrite);
    Fixture f;
    QVERIFY(f.ok());
    f.exec(QStringLiteral("UPDATE Currency SET Rate_To_USD = 1"));
    const Kind k = kindOf(f, kind);
    OtherUser b(f);
    QVERIFY(b.ok);

    const Write bStale = k.edit(b.db, 1, bValue);
    QCOMPARE(errorNumber(k.edit(f.db.Main_Database, 0, aValue)(WriteCheck::Version)), 0);
    QCOMPARE(stored(f, k), afterA);

    QCOMPARE(errorNumber(bStale(WriteCheck::Version)), ErrorNumber::ChangedByOther);
    QCOMPARE(stored(f, k), afterA);

    // The second refusal is the same: the refused save moved no version.
    QCOMPARE(errorNumber(bStale(WriteCheck::Version)), ErrorNumber::ChangedByOther);
    QCOMPARE(errorNumber(k.edit(b.db, 1, bValue)(WriteCheck::Version)), 0);
    QCOMPARE(stored(f, k), afterBoth);

    QCOMPARE(errorNumber(bStale(WriteCheck::Overwrite)), 0);
    QCOMPARE(stored(f, k), afterOverwrite);
}

void tst_row_versions::deletes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("business unit") << "business unit";
    QTest::newRow("investment with outlays") << "investment with outlays";
    QTest::newRow("CPI series") << "CPI series";
}

// A delete of a row changed since it was read is refused (nothing deleted) unless told to
// overwrite; a delete or a save of a row deleted since says so, and writes nothing.
void tst_row_versions::deletes()
{
    QFETCH(QString, kind);
    Fixture f;
    QVERIFY(f.ok());
    const Kind k = kindOf(f, kind);
    OtherUser b(f);
    QVERIFY(b.ok);
    const QString before = stored(f, k);

    const Write bDelete = k.remove(b.db);
    QCOMPARE(errorNumber(k.edit(f.db.Main_Database, 0, 77)(WriteCheck::Version)), 0);
    const QString changed = stored(f, k);
    QVERIFY(changed != before);
    QCOMPARE(errorNumber(bDelete(WriteCheck::Version)), ErrorNumber::ChangedByOther);
    QCOMPARE(stored(f, k), changed);

    const Write aSave = k.edit(f.db.Main_Database, 0, 88);
    const Write aDelete = k.remove(f.db.Main_Database);
    QCOMPARE(errorNumber(bDelete(WriteCheck::Overwrite)), 0);
    const QString gone = stored(f, k);
    QVERIFY(gone != changed);

    if (kind == QLatin1String("CPI series")) {
        // A series is years: a delete of none left deletes nothing, and a save adds the year.
        QCOMPARE(errorNumber(aDelete(WriteCheck::Version)), ErrorNumber::ChangedByOther);
        return;
    }
    QCOMPARE(errorNumber(aDelete(WriteCheck::Version)), ErrorNumber::DeletedByOther);
    QCOMPARE(errorNumber(aSave(WriteCheck::Version)), ErrorNumber::DeletedByOther);
    QCOMPARE(errorNumber(aSave(WriteCheck::Overwrite)), ErrorNumber::DeletedByOther);
    QCOMPARE(stored(f, k), gone);
}

// A year that another user added inside the range being written is a change to the series
// as it was read; a locked year still refuses the write as locked.
void tst_row_versions::cpiYearAddedByAnotherUserInTheRange()
{
    Fixture f;
    QVERIFY(f.ok());
    f.exec(QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (1, 2020, 100)"));
    OtherUser b(f);
    QVERIFY(b.ok);
    QList<CpiYear> seen;
    QVERIFY(!CpiRows::series(b.db, 1, seen));
    f.exec(QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (1, 2022, 130)"));

    bool locked = false;
    const QList<CpiYear> series{{2021, 110}, {2022, 120}};
    QCOMPARE(errorNumber(CpiRows::save(b.db, 1, series, locked, seen)), ErrorNumber::ChangedByOther);
    QCOMPARE(f.rows(QStringLiteral("SELECT Year, CPI FROM CPI ORDER BY Year")),
             (QStringList{QStringLiteral("2020|100"), QStringLiteral("2022|130")}));
    // A year outside what is written is no conflict.
    QCOMPARE(errorNumber(CpiRows::save(b.db, 1, QList<CpiYear>{{2021, 110}}, locked, seen)), 0);

    f.exec(QStringLiteral("UPDATE CPI SET Locked = -1 WHERE Year = 2022"));
    QCOMPARE(errorNumber(CpiRows::save(b.db, 1, series, locked, seen, WriteCheck::Overwrite)), 0);
    QVERIFY(locked);
    QCOMPARE(f.scalar(QStringLiteral("SELECT CPI FROM CPI WHERE Year = 2022")).toDouble(), 130.0);
}

// The import checks every year it replaces against the preview's read, all or nothing: one
// year changed by another user refuses the whole file.
void tst_row_versions::importChecksTheRowsItReplaces()
{
    Fixture f;
    QVERIFY(f.ok());
    const int unit = f.addUnit(QStringLiteral("Alpha"));
    f.exec(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales) VALUES (?, 2020, 1), (?, 2021, 2)"),
           {unit, unit});
    OtherUser b(f);
    QVERIFY(b.ok);
    QMap<int, qint64> seen;
    QVERIFY(!CashFlowImport::versions(b.db, unit, seen));
    const CashFlowCsv::File file =
        CashFlowCsv::parse(QStringLiteral("Year,Sales\n2020,10\n2021,20\n2022,30\n"), QLatin1Char('.'), 2020, 2022);
    QVERIFY(file.problems.isEmpty());
    const QString rows = QStringLiteral("SELECT Year, Sales FROM Cash_Flow_Data ORDER BY Year");

    f.exec(QStringLiteral("UPDATE Cash_Flow_Data SET Sales = 5, Row_Version = Row_Version + 1 WHERE Year = 2021"));
    QCOMPARE(errorNumber(CashFlowImport::write(b.db, unit, file, &seen)), ErrorNumber::ChangedByOther);
    QCOMPARE(f.rows(rows), (QStringList{QStringLiteral("2020|1"), QStringLiteral("2021|5")}));

    // A year added by another user since is a change too.
    QVERIFY(!CashFlowImport::versions(b.db, unit, seen));
    f.exec(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales) VALUES (?, 2022, 3)"), {unit});
    QCOMPARE(errorNumber(CashFlowImport::write(b.db, unit, file, &seen)), ErrorNumber::ChangedByOther);

    QVERIFY(!CashFlowImport::versions(b.db, unit, seen));
    QCOMPARE(errorNumber(CashFlowImport::write(b.db, unit, file, &seen)), 0);
    QCOMPARE(f.rows(rows),
             (QStringList{QStringLiteral("2020|10"), QStringLiteral("2021|20"), QStringLiteral("2022|30")}));
    // Every replaced row's version moved on: the same read no longer passes.
    QCOMPARE(errorNumber(CashFlowImport::write(b.db, unit, file, &seen)), ErrorNumber::ChangedByOther);
}

void tst_row_versions::importWaitsForAnotherProgramsWrite_data()
{
    QTest::addColumn<bool>("previewed");
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("command line") << false << 0 << QStringList{QStringLiteral("2020|10|2"), QStringLiteral("2021|20|2")};
    QTest::newRow("after a preview") << true << int(ErrorNumber::ChangedByOther)
                                     << QStringList{QStringLiteral("2020|1|1"), QStringLiteral("2021|0|1")};
}

// Another program holds the data file's write lock, adding a year the import has no row of
// (a run's missing years): the import waits for it instead of failing at once as busy, then
// replaces that year as well; after a preview that never showed the year, it is a conflict.
void tst_row_versions::importWaitsForAnotherProgramsWrite()
{
    QFETCH(bool, previewed);
    QFETCH(int, error);
    QFETCH(QStringList, stored);
    Fixture f;
    QVERIFY(f.ok());
    const int unit = f.addUnit(QStringLiteral("Alpha"));
    f.exec(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales) VALUES (?, 2020, 1)"), {unit});
    QMap<int, qint64> seen;
    QVERIFY(!CashFlowImport::versions(f.db.masterData(), unit, seen));
    const CashFlowCsv::File file =
        CashFlowCsv::parse(QStringLiteral("Year,Sales\n2020,10\n2021,20\n"), QLatin1Char('.'), 2020, 2021);
    QVERIFY(file.problems.isEmpty());

    const QString path = f.localPath();
    QSemaphore added;
    QString otherError;
    // The other program's connection belongs to its thread.
    std::unique_ptr<QThread> other(QThread::create([&otherError, &added, path, unit] {
        {
            OtherUser b(path);
            for (const QString &sql : {QStringLiteral("BEGIN"),
                                       QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year) VALUES (%1, 2021)")
                                           .arg(unit)})
                if (auto e = b.ok ? execute(b.db, sql) : Error::database(QStringLiteral("not opened")))
                    otherError = e->description;
            added.release();
            QThread::msleep(300);
            if (auto e = execute(b.db, QStringLiteral("COMMIT")))
                otherError = e->description;
        }
    }));
    other->start();
    added.acquire();
    const auto e = CashFlowImport::write(f.db.masterData(), unit, file, previewed ? &seen : nullptr);
    other->wait();
    QVERIFY2(otherError.isEmpty(), qPrintable(otherError));
    QVERIFY2(errorNumber(e) == error, e ? qPrintable(e->description) : "no error");
    QCOMPARE(f.rows(QStringLiteral("SELECT Year, Sales, Row_Version FROM Cash_Flow_Data ORDER BY Year")), stored);
}

// A save files the changed fields only, with the user, the time, the table and the key; an
// added and a deleted row file their fields; the unit's rows are filed under the unit.
void tst_row_versions::historyKeepsWhoChangedWhat()
{
    qputenv("USER", "ana");
    Fixture f;
    QVERIFY(f.ok());
    const QSqlDatabase &db = f.db.Main_Database;
    BusinessUnitRow unit{0, QStringLiteral("Alpha"), 1, 1000.0, 40.0, QString()};
    QVERIFY(!BusinessUnitRows::save(db, unit));
    unit.debt = 45.0;
    unit.name = QStringLiteral("Alpha");
    QVERIFY(!BusinessUnitRows::save(db, unit));
    InvestmentRow inv{0, unit.id, QStringLiteral("Plant"), 2, 8.0, 2020, 1, 2030, 12};
    QVERIFY(!InvestmentRows::save(db, inv, QList<OutlayRow>{{100.0, 2020, 1}}));
    QVERIFY(!InvestmentRows::save(db, inv, QList<OutlayRow>{{100.0, 2020, 1}, {50.0, 2021, 3}}));
    QVERIFY(!InvestmentRows::remove(db, inv.id, unit.id, inv.version));

    const QString key = QStringLiteral("ID=%1").arg(inv.id);
    QCOMPARE(f.rows(QStringLiteral("SELECT User_Name, Table_Name, Row_Key, Action, Field, Old_Value, New_Value "
                                   "FROM Change_History WHERE BU_ID = ? ORDER BY ID"),
                    {unit.id}),
             (QStringList{
                 QStringLiteral("ana|Business_Units|ID=%1|Added|Name|NULL|Alpha").arg(unit.id),
                 QStringLiteral("ana|Business_Units|ID=%1|Added|Currency_ID|NULL|1").arg(unit.id),
                 QStringLiteral("ana|Business_Units|ID=%1|Added|Shares|NULL|1000").arg(unit.id),
                 QStringLiteral("ana|Business_Units|ID=%1|Added|Debt|NULL|40").arg(unit.id),
                 QStringLiteral("ana|Business_Units|ID=%1|Changed|Debt|40|45").arg(unit.id),
                 QStringLiteral("ana|Investment|%1|Added|BU_ID|NULL|%2").arg(key).arg(unit.id),
                 QStringLiteral("ana|Investment|%1|Added|Name|NULL|Plant").arg(key),
                 QStringLiteral("ana|Investment|%1|Added|Category_ID|NULL|2").arg(key),
                 QStringLiteral("ana|Investment|%1|Added|IWACC|NULL|8").arg(key),
                 QStringLiteral("ana|Investment|%1|Added|In_Use_Year|NULL|2020").arg(key),
                 QStringLiteral("ana|Investment|%1|Added|In_Use_Month|NULL|1").arg(key),
                 QStringLiteral("ana|Investment|%1|Added|Of_Use_Year|NULL|2030").arg(key),
                 QStringLiteral("ana|Investment|%1|Added|Of_Use_Month|NULL|12").arg(key),
                 QStringLiteral("ana|Investment|%1|Added|Outlays|NULL|2020/1 100").arg(key),
                 QStringLiteral("ana|Investment|%1|Changed|Outlays|2020/1 100|2020/1 100; 2021/3 50").arg(key),
                 QStringLiteral("ana|Investment|%1|Deleted|ID|%2|NULL").arg(key).arg(inv.id),
                 QStringLiteral("ana|Investment|%1|Deleted|BU_ID|%2|NULL").arg(key).arg(unit.id),
                 QStringLiteral("ana|Investment|%1|Deleted|Name|Plant|NULL").arg(key),
                 QStringLiteral("ana|Investment|%1|Deleted|Category_ID|2|NULL").arg(key),
                 QStringLiteral("ana|Investment|%1|Deleted|IWACC|8|NULL").arg(key),
                 QStringLiteral("ana|Investment|%1|Deleted|In_Use_Year|2020|NULL").arg(key),
                 QStringLiteral("ana|Investment|%1|Deleted|In_Use_Month|1|NULL").arg(key),
                 QStringLiteral("ana|Investment|%1|Deleted|Of_Use_Year|2030|NULL").arg(key),
                 QStringLiteral("ana|Investment|%1|Deleted|Of_Use_Month|12|NULL").arg(key),
                 QStringLiteral("ana|Investment|%1|Deleted|Outlays|2020/1 100; 2021/3 50|NULL").arg(key),
             }));
    const QDateTime at = QDateTime::fromString(
        f.scalar(QStringLiteral("SELECT max(Changed_At) FROM Change_History")).toString(), Qt::ISODateWithMs);
    QVERIFY(at.isValid());
    QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTimeUtc())) < 60);

    // A CPI year is filed under its currency, by currency and year.
    bool locked = false;
    QVERIFY(!CpiRows::save(db, 1, QList<CpiYear>{{2020, 100.0}}, locked));
    QCOMPARE(f.rows(QStringLiteral("SELECT Currency_ID, Row_Key, Action, New_Value FROM Change_History "
                                   "WHERE Table_Name = 'CPI'")),
             QStringList{QStringLiteral("1|Currency_id=1, Year=2020|Added|100")});
}

void tst_row_versions::historyIsOnlyAddedTo()
{
    Fixture f;
    QVERIFY(f.ok());
    f.addUnit(QStringLiteral("Alpha"));
    BusinessUnitRow unit{0, QStringLiteral("Beta"), 1, 1.0, 2.0, QString()};
    QVERIFY(!BusinessUnitRows::save(f.db.Main_Database, unit));
    for (const QString &sql : {QStringLiteral("UPDATE Change_History SET User_Name = 'someone'"),
                               QStringLiteral("DELETE FROM Change_History")}) {
        const auto e = execute(f.db.Main_Database, sql);
        QVERIFY2(e && e->description.contains(QLatin1String("Change_History is only added to")), qPrintable(sql));
    }
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Change_History")).toInt(), 4);
}

// A data file of the schema before versions gets Row_Version (stored rows at 1) and the
// history on opening, in one step.
void tst_row_versions::olderDataFileGetsVersionsAndHistory()
{
    QString local, data;
    {
        Fixture f;
        QVERIFY(f.ok());
        f.addUnit(QStringLiteral("Alpha"));
        local = f.localPath();
        data = f.dataPath();
        Database::close(f.db.Main_Database);
        QSqlDatabase db;
        QVERIFY(!Database::openPlain(data, false, db));
        for (const char *sql :
             {"DROP TABLE Change_History", "ALTER TABLE Business_Units DROP COLUMN Row_Version",
              "ALTER TABLE Currency DROP COLUMN Row_Version", "ALTER TABLE CPI DROP COLUMN Row_Version",
              "ALTER TABLE Investment DROP COLUMN Row_Version", "ALTER TABLE Cash_Flow_Data DROP COLUMN Row_Version",
              "PRAGMA user_version = 3"})
            QVERIFY2(!execute(db, QString::fromLatin1(sql)), sql);
        Database::close(db);

        QVERIFY(!Database::open(local, f.db.Main_Database));
        QCOMPARE(f.rows(QStringLiteral("SELECT Name, Row_Version FROM Business_Units")),
                 QStringList{QStringLiteral("Alpha|1")});
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Change_History")).toInt(), 0);
        QCOMPARE(f.scalar(QStringLiteral("PRAGMA link1.user_version")).toInt(), SchemaVersion::Current);
        QList<BusinessUnitRow> units;
        QVERIFY(!BusinessUnitRows::all(f.db.Main_Database, units));
        units[0].debt = 12.0;
        QVERIFY(!BusinessUnitRows::save(f.db.Main_Database, units[0]));
        QCOMPARE(units[0].version, qint64(2));
    }
}

QTEST_GUILESS_MAIN(tst_row_versions)
#include "tst_row_versions.moc"
