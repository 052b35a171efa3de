/*
 * Lets two clients work on one PostgreSQL server and checks what happens where they meet: a save
 * from a stale copy, the change history, the notice of a commit, and an import that collides with
 * an insert not yet committed. Each test sets up a MasterStore under a name of its own, since
 * several of them count the rows of whole tables. The second client is a connection opened to
 * a.where(), or, for the import, a thread run by YearAddedMeanwhile.
 */
#include "store/BusinessUnitRows.h"
#include "store/CashFlowImport.h"
#include "store/Database.h"
#include "store/OutsideChanges.h"
#include "store/ServerConnection.h"
#include "store/Sql.h"
#include "support/MasterStore.h"
#include "support/PgServer.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTest>
#include <QThread>

#include <memory>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Zero stands for success, so one comparison covers both expected errors and expected success.
int errorNumber(const std::optional<Error> &e)
{
    return e ? e->number : 0;
}

// Gives each row as one text, so a whole result compares as a list: year 2020, sales 10 and
// version 2 become "2020|10|2". NULL is spelled out to differ from an empty text. A failing query
// gives an empty list, as one without rows does.
QStringList rows(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    QStringList out;
    // exec() returns an error if there is one, so a true result means failure.
    if (exec(q, sql))
        return out;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// Another client adds a year on a connection of its own, in a thread, as a run adds the
// missing years: the insert stays uncommitted until some other session waits for it (or
// `limitMs` passes), then it commits. added() is released once the row is in.
class YearAddedMeanwhile
{
public:
    YearAddedMeanwhile(PgServer &server, const QString &where, int unit, int year, int limitMs = 20000)
    {
        // The thread outlives the constructor call, so the texts and numbers are copied into it.
        // The server is held by reference and must outlive this object. A Qt SQL connection
        // belongs to the thread that opened it, so it is opened, used and closed in here.
        m_thread.reset(QThread::create([=, this, &server] {
            {
                QSqlDatabase db;
                if (auto e = ServerConnection::open(where, db)) {
                    m_error = e->description;
                    // Released on failure too, or waitUntilAdded() would block for good.
                    m_added.release();
                    return;
                }
                // BEGIN keeps the new row uncommitted, which makes any other insert of the same
                // unit and year wait for this transaction.
                for (const QString &sql : {QStringLiteral("BEGIN"),
                                           QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year) VALUES (%1, %2)")
                                               .arg(unit)
                                               .arg(year)})
                    if (auto e = executeDirect(db, sql))
                        m_error = e->description;
                m_added.release();
                QElapsedTimer waited;
                waited.start();
                QString count;
                // Asks about every 20 ms, over separate psql sessions, whether some session waits
                // for a lock. The view covers the whole server, so a waiting session in any
                // database ends the loop.
                while (waited.elapsed() < limitMs &&
                       !(server.psql(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = "
                                                    "'Lock'"),
                                     QStringLiteral("postgres"), &count) &&
                         count.trimmed().toInt() > 0))
                    QThread::msleep(20);
                // Tells the two ends of the loop apart: using up the limit counts as no wait seen.
                m_waited = waited.elapsed() < limitMs;
                // Lets the waiting session go on, which then finds the row committed.
                if (auto e = executeDirect(db, QStringLiteral("COMMIT")))
                    m_error = e->description;
                Database::close(db);
            }
        }));
        m_thread->start();
    }
    // The thread uses the members, so it has to end before they are destroyed.
    ~YearAddedMeanwhile() { m_thread->wait(); }

    void waitUntilAdded() { m_added.acquire(); }
    // Waits for the commit; whether another session had waited for the row.
    bool committedAfterAWait()
    {
        // The results are final only once the thread has ended, so the wait comes before they are
        // read.
        m_thread->wait();
        return m_waited && m_error.isEmpty();
    }
    QString error() const { return m_error; }

private:
    std::unique_ptr<QThread> m_thread;
    // Released once in each run, so waitUntilAdded() can be called once only; a second call would
    // block.
    QSemaphore m_added;
    bool m_waited = false;
    QString m_error;
};

} // namespace

// Two analysts on one server: each with a connection of their own.
class tst_server_sharing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void laterSaveRefusedHistoryNamesTheServersUser();
    void historyCannotBeRewritten();
    void committedChangeReachesTheOtherConnection();
    void importOfAYearAddedMeanwhile_data();
    void importOfAYearAddedMeanwhile();

private:
    PgServer m_server;
};

void tst_server_sharing::initTestCase()
{
    TARVIK_START_PG_SERVER(m_server);
}

void tst_server_sharing::laterSaveRefusedHistoryNamesTheServersUser()
{
    MasterStore a(MasterStore::Kind::Server, m_server, QStringLiteral("sharing_versions"));
    QVERIFY2(a.ok(), qPrintable(a.error()));
    QSqlDatabase b;
    QVERIFY(!ServerConnection::open(a.where(), b));
    BusinessUnitRow unit{0, QStringLiteral("Alpha"), 1, 1000.0, 0.0, QString()};
    QVERIFY(!BusinessUnitRows::save(a.db(), unit));

    // B reads the unit before A saves it again, so its copy keeps version 1 while the row goes on
    // to version 2.
    QList<BusinessUnitRow> seenByB;
    QVERIFY(!BusinessUnitRows::all(b, seenByB));
    unit.debt = 45.0;
    // The same object is saved twice without reading it again, so the first save must have left
    // the current version in it.
    QVERIFY(!BusinessUnitRows::save(a.db(), unit));
    BusinessUnitRow stale = seenByB.value(0);
    // B changes the shares while A changed the debt. The save is still refused: the version of the
    // row decides, not the single field.
    stale.shares = 2000.0;
    QCOMPARE(errorNumber(BusinessUnitRows::save(b, stale)), ErrorNumber::ChangedByOther);
    // A's debt of 45 stands, the shares are still 1000, and the two accepted saves make version 2.
    QCOMPARE(rows(a.db(), QStringLiteral("SELECT Shares, Debt, Row_Version FROM Business_Units")),
             QStringList{QStringLiteral("1000|45|2")});
    // A removal carries the version it was based on, too, and is refused in the same way.
    QCOMPARE(errorNumber(BusinessUnitRows::remove(b, stale.id, stale.version)), ErrorNumber::ChangedByOther);

    // The server names its login and stamps its own time, whatever the client sends.
    QCOMPARE(rows(a.db(), QStringLiteral("SELECT User_Name, Action, Field, Old_Value, New_Value FROM Change_History "
                                         "WHERE Action = 'Changed' ORDER BY ID")),
             QStringList{QStringLiteral("%1|Changed|Debt|0|45").arg(m_server.superuser())});
    // Four entries come from adding the unit, as the next test counts them, and one from the
    // changed debt. The refused save and removal left none. In LIKE, each underscore stands for
    // one character.
    QCOMPARE(rows(a.db(), QStringLiteral("SELECT count(*) FROM Change_History WHERE Changed_At LIKE '____-__-__T%Z'")),
             QStringList{QStringLiteral("5")});
    Database::close(b);
}

void tst_server_sharing::historyCannotBeRewritten()
{
    MasterStore a(MasterStore::Kind::Server, m_server, QStringLiteral("sharing_history"));
    QVERIFY2(a.ok(), qPrintable(a.error()));
    BusinessUnitRow unit{0, QStringLiteral("Alpha"), 1, 1.0, 2.0, QString()};
    QVERIFY(!BusinessUnitRows::save(a.db(), unit));
    // Sent as plain SQL past the row classes, so the refusal has to come from the database itself.
    for (const QString &sql : {QStringLiteral("UPDATE Change_History SET User_Name = 'someone'"),
                               QStringLiteral("DELETE FROM Change_History")}) {
        const auto e = execute(a.db(), sql);
        QVERIFY2(e && e->description.contains(QLatin1String("Change_History is only added to")), qPrintable(sql));
    }
    // All four entries of the new unit are still there after both attempts.
    QCOMPARE(rows(a.db(), QStringLiteral("SELECT count(*) FROM Change_History")), QStringList{QStringLiteral("4")});
}

// B's commit reaches A's watcher as one notice per table, A's own commits do not.
void tst_server_sharing::committedChangeReachesTheOtherConnection()
{
    MasterStore a(MasterStore::Kind::Server, m_server, QStringLiteral("sharing_notices"));
    QVERIFY2(a.ok(), qPrintable(a.error()));
    QSqlDatabase b;
    QVERIFY(!ServerConnection::open(a.where(), b));
    OutsideChanges watch;
    watch.watch(a.db(), a.db());
    // Set up before either save, so that a notice of A's own commit would be caught as well.
    QSignalSpy spy(&watch, &OutsideChanges::serverChanged);

    // A commits first: if its own commits were reported, the count below would come to 2.
    BusinessUnitRow own{0, QStringLiteral("Own"), 1, 1.0, 2.0, QString()};
    QVERIFY(!BusinessUnitRows::save(a.db(), own));
    BusinessUnitRow other{0, QStringLiteral("Other"), 1, 1.0, 2.0, QString()};
    QVERIFY(!BusinessUnitRows::save(b, other));
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 2000);
    // PostgreSQL folds unquoted names to lower case, so the comparison does not depend on how the
    // table name is written.
    QCOMPARE(spy.at(0).at(0).toString().toLower(), QStringLiteral("business_units"));
    // Keeps the event loop running a little longer, since a surplus notice could come in after the
    // first one.
    QTest::qWait(200);
    QCOMPARE(spy.size(), 1);
    Database::close(b);
}

void tst_server_sharing::importOfAYearAddedMeanwhile_data()
{
    QTest::addColumn<bool>("previewed");
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("history");
    // The command line asks nothing: the added year is replaced like any other, filed as changed.
    QTest::newRow("command line") << false << 0 << QStringList{QStringLiteral("2020|10|2"), QStringLiteral("2021|20|2")}
                                  << QStringList{QStringLiteral("Changed|Year=2020|Sales|1|10"),
                                                 QStringLiteral("Changed|Year=2021|Sales|0|20")};
    // A window's preview did not show the year: a change by another user, nothing written.
    QTest::newRow("after a preview") << true << int(ErrorNumber::ChangedByOther)
                                     << QStringList{QStringLiteral("2020|1|1"), QStringLiteral("2021|0|1")}
                                     << QStringList{};
}

// An import of a year with no row, while another client's transaction adds that year: the
// import's insert waits for it and then meets the committed row.
void tst_server_sharing::importOfAYearAddedMeanwhile()
{
    QFETCH(bool, previewed);
    QFETCH(int, error);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, history);
    MasterStore a(MasterStore::Kind::Server, m_server, QStringLiteral("sharing_import"));
    QVERIFY2(a.ok(), qPrintable(a.error()));
    BusinessUnitRow unit{0, QStringLiteral("Alpha"), 1, 1.0, 2.0, QString()};
    QVERIFY(!BusinessUnitRows::save(a.db(), unit));
    // The file will bring 2020 and 2021, so one import covers a year that is stored and one that
    // is not.
    QVERIFY(!execute(a.db(), QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales) VALUES (%1, 2020, 1)")
                                 .arg(unit.id)));
    // Taken before the other client starts, as a preview would be, so it knows 2020 but not 2021.
    QMap<int, qint64> seen;
    QVERIFY(!CashFlowImport::versions(a.db(), unit.id, seen));
    const CashFlowCsv::File file =
        CashFlowCsv::parse(QStringLiteral("Year,Sales\n2020,10\n2021,20\n"), QLatin1Char('.'), 2020, 2021);
    QVERIFY(file.problems.isEmpty());
    // The key is cut to begin at 'Year', so the expected lines do not depend on what stands before
    // it.
    const QString lines = QStringLiteral(
        "SELECT Action, substr(Row_Key, strpos(Row_Key, 'Year')), Field, Old_Value, New_Value FROM Change_History "
        "WHERE Table_Name = 'Cash_Flow_Data' ORDER BY ID");
    // The lines filed so far are counted here and skipped in the last comparison.
    const QStringList before = rows(a.db(), lines);

    YearAddedMeanwhile other(m_server, a.where(), unit.id, 2021);
    // The import may start only once the uncommitted row is in; earlier, it could insert 2021
    // first and meet nothing.
    other.waitUntilAdded();
    QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
    // Blocks on the insert of 2021 until the other thread has seen the wait and commits. A null
    // pointer stands for an import without a preview.
    const auto e = CashFlowImport::write(a.db(), unit.id, file, previewed ? &seen : nullptr);
    // Checked before the result, because the result says something only if the import really
    // waited for the row.
    QVERIFY2(other.committedAfterAWait(), qPrintable(other.error()));
    QVERIFY2(errorNumber(e) == error, e ? qPrintable(e->description) : "no error");
    QCOMPARE(rows(a.db(), QStringLiteral("SELECT Year, Sales, Row_Version FROM Cash_Flow_Data ORDER BY Year")),
             stored);
    QCOMPARE(rows(a.db(), lines).mid(before.size()), history);
}

QTEST_GUILESS_MAIN(tst_server_sharing)
#include "tst_server_sharing.moc"
