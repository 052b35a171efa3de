/*
 * Starts a PostgreSQL server of its own, takes it away at chosen moments and checks what callers
 * of the connection layer get. The one server serves every test; init() starts it again if a test
 * left it stopped, and empties table w. Whichever call meets the loss, its error goes through
 * verifyUnreachable(). The tests then either go on with the same connection to see it opened
 * again, or look into w through psql, a session apart, to see what the server kept.
 */
#include "store/ServerConnection.h"
#include "store/Sql.h"
#include "store/Transaction.h"
#include "support/PgServer.h"
#include "support/ServerGone.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>

#include <thread>

using namespace tarvik;
using tarvik::test::PgServer;
using tarvik::test::ServerGone;

// A server connection whose server stops, or whose session is cut off, reports it in the one
// message every step shows, finishes no write half, and is opened again by the next step.
class tst_server_gone : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void everyWayInSaysUnreachable_data();
    void everyWayInSaysUnreachable();
    void nextStepReconnectsInPlace();
    void writeCutInTheMiddleLeavesNothing_data();
    void writeCutInTheMiddleLeavesNothing();
    void givenPasswordServesTheReconnect();
    void lockWaitEndsWithTheTimeout();

private:
    static void verifyUnreachable(const std::optional<Error> &e);

    PgServer m_server;
};

void tst_server_gone::initTestCase()
{
    TARVIK_START_PG_SERVER(m_server);
    QVERIFY(m_server.createDatabase(QStringLiteral("gone")));
    // Table w takes the writes whose fate is checked; t is the one a HeldLock holds, so that an
    // insert into it has to wait.
    QVERIFY(m_server.psql(QStringLiteral("CREATE TABLE w (id integer PRIMARY KEY, v text); "
                                         "CREATE TABLE t (id integer PRIMARY KEY)"),
                          QStringLiteral("gone")));
}

// QTest calls this before each test and each data row. A test that fails halfway can leave the
// server down, and the counts of w rely on it being empty at the start.
void tst_server_gone::init()
{
    if (!m_server.isRunning())
        QVERIFY(m_server.start());
    QVERIFY(m_server.psql(QStringLiteral("DELETE FROM w"), QStringLiteral("gone")));
}

// A failed check returns from this function only: the test is marked as failed, but its caller
// runs on.
void tst_server_gone::verifyUnreachable(const std::optional<Error> &e)
{
    QVERIFY(e);
    QCOMPARE(e->number, ErrorNumber::ServerUnreachable);
    QVERIFY2(e->description.startsWith(ServerConnection::UnreachablePrefix), qPrintable(e->description));
    // Some reason follows, on one line.
    QVERIFY2(e->description.size() > ServerConnection::UnreachablePrefix.size() + 5, qPrintable(e->description));
    // Messages of the PostgreSQL client library can hold line breaks, which must not reach the
    // description.
    QVERIFY2(!e->description.contains(QLatin1Char('\n')), qPrintable(e->description));
}

void tst_server_gone::everyWayInSaysUnreachable_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("failedBefore"); // a first statement met the loss already
    // Two states times six ways in gives twelve rows, named like "scalar" and "scalar after a
    // failure".
    for (bool before : {false, true})
        for (const char *way : {"execute", "scalar", "direct", "prepared", "transaction", "commit"})
            QTest::addRow("%s%s", way, before ? " after a failure" : "") << QString::fromLatin1(way) << before;
}

void tst_server_gone::everyWayInSaysUnreachable()
{
    QFETCH(QString, way);
    QFETCH(bool, failedBefore);
    QSqlDatabase db;
    QVERIFY(!ServerConnection::open(m_server.conninfo(QStringLiteral("gone")), db));
    // Prepared while the server still runs, so that its later execution meets the loss with a
    // statement of the old session.
    QSqlQuery prepared(db);
    QVERIFY(prepared.prepare(QStringLiteral("SELECT count(*) FROM w WHERE id > ?")));
    // Kept outside the block below because the transaction has to live until its commit after the
    // stop. In the other five ways it stays empty.
    std::optional<Transaction> open;
    // Only this way has something to lose: one inserted row, not yet committed when the server
    // stops.
    if (way == QLatin1String("commit")) {
        open.emplace(db);
        QVERIFY(!open->begun());
        QVERIFY(!execute(db, QStringLiteral("INSERT INTO w VALUES (1, 'a')")));
    }
    QVERIFY(m_server.stop());
    // With this step the call under test starts from a connection already known to be lost;
    // without it, the call meets the loss itself.
    if (failedBefore)
        QVERIFY(execute(db, QStringLiteral("SELECT 1")));
    // The server is still stopped: opening again fails at once, with the same message.
    std::optional<Error> e;
    QVariant v;
    if (way == QLatin1String("execute"))
        e = execute(db, QStringLiteral("SELECT 1"));
    else if (way == QLatin1String("scalar"))
        e = scalar(db, QStringLiteral("SELECT 1"), v);
    else if (way == QLatin1String("direct"))
        e = executeDirect(db, QStringLiteral("SET search_path = public"));
    else if (way == QLatin1String("prepared")) {
        prepared.addBindValue(0);
        e = execPrepared(prepared);
    } else if (way == QLatin1String("transaction"))
        e = Transaction(db).begun();
    else
        e = open->commit();
    verifyUnreachable(e);
    // Ends the transaction while the server is still down, so that nothing of it runs against the
    // server started next.
    open.reset();
    QVERIFY(m_server.start());
    QString rows;
    // Zero rows holds for "commit" too: its insert was never committed, so the server dropped it.
    QVERIFY(m_server.psql(QStringLiteral("SELECT count(*) FROM w"), QStringLiteral("gone"), &rows));
    QCOMPARE(rows.trimmed(), QStringLiteral("0"));
}

void tst_server_gone::nextStepReconnectsInPlace()
{
    QSqlDatabase db;
    QVERIFY(!ServerConnection::open(m_server.conninfo(QStringLiteral("gone")), db));
    const QSqlDatabase window = db; // a window's copy of the program's connection
    ServerConnection::listen(db, QStringLiteral("tarvik_changes"));
    // The process id of the backend marks the session; another id later on proves that a new
    // session was opened.
    QVariant pid;
    QVERIFY(!scalar(db, QStringLiteral("SELECT pg_backend_pid()"), pid));
    QVERIFY(m_server.stop());
    // The closed socket shows as soon as the program looks at its notices.
    QTRY_VERIFY_WITH_TIMEOUT(ServerConnection::lost(db.driver()), 5000);
    // The probe is made on this thread but called on another one. It returns nothing when the
    // server answers and the reason when it does not.
    const auto probe = ServerConnection::probe(db);
    QVERIFY(probe);
    std::optional<QString> why;
    // The thread is joined at once, so the result can be read without a lock.
    std::thread([&] { why = probe(); }).join();
    QVERIFY(why && !why->isEmpty());
    verifyUnreachable(execute(window, QStringLiteral("SELECT 1")));
    QVERIFY(m_server.start());
    // The same probe object serves again once the server is back.
    std::thread([&] { why = probe(); }).join();
    QVERIFY2(!why, qPrintable(why.value_or(QString())));

    // The next step through any copy opens the same connection again, as it was opened.
    QVariant v;
    QVERIFY(!scalar(window, QStringLiteral("SELECT pg_backend_pid()"), v));
    // The step went through the copy "window", yet db is open as well: both stand for one
    // connection, which was renewed in place.
    QVERIFY(v.toInt() != pid.toInt());
    QVERIFY(db.isOpen());
    // Settings of a session end with it, so the reconnect has to make them again; a new session
    // left bare would show the server's defaults.
    QVERIFY(!scalar(db, QStringLiteral("SELECT current_setting('statement_timeout')"), v));
    QCOMPARE(v.toString(), QStringLiteral("10s"));
    QVERIFY(!scalar(db, QStringLiteral("SELECT current_setting('client_min_messages')"), v));
    QCOMPARE(v.toString(), QStringLiteral("error"));
    // It listens again: another session's notice arrives.
    QVERIFY(db.driver()->subscribedToNotifications().contains(QStringLiteral("tarvik_changes")));
    QStringList heard;
    // Connected after the reconnect, to the driver that db has now, so what is heard comes from
    // the new session.
    connect(db.driver(), &QSqlDriver::notification, this,
            [&](const QString &, QSqlDriver::NotificationSource, const QVariant &payload) { heard << payload.toString(); });
    QVERIFY(m_server.psql(QStringLiteral("NOTIFY tarvik_changes, 'w'"), QStringLiteral("gone")));
    // Notices come in through the event loop, which this macro keeps running while it waits.
    QTRY_COMPARE_WITH_TIMEOUT(heard, QStringList{QStringLiteral("w")}, 5000);
}

// Stop takes the whole server down, Cut leaves it running and ends the connection only.
void tst_server_gone::writeCutInTheMiddleLeavesNothing_data()
{
    QTest::addColumn<ServerGone::How>("how");
    QTest::newRow("server stopped") << ServerGone::How::Stop;
    QTest::newRow("connection cut") << ServerGone::How::Cut;
}

void tst_server_gone::writeCutInTheMiddleLeavesNothing()
{
    QFETCH(ServerGone::How, how);
    QSqlDatabase db;
    QVERIFY(!ServerConnection::open(m_server.conninfo(QStringLiteral("gone")), db));
    // Another session holds table t, so the second insert below stands waiting when the loss
    // comes, with the first one already done in the same transaction.
    test::HeldLock lock(m_server, QStringLiteral("gone"), QStringLiteral("t"));
    QVERIFY2(lock.ok(), qPrintable(lock.error()));
    {
        // The block ends this transaction before the table is looked at and before another one
        // begins on the same connection.
        Transaction write(db);
        QVERIFY(!write.begun());
        QVERIFY(!execute(db, QStringLiteral("INSERT INTO w VALUES (1, 'first half')")));
        std::optional<Error> e;
        {
            // Has to be set up before the insert, because this thread is stuck in execute() until
            // the connection is gone.
            ServerGone gone(m_server, how);
            // Waits for the lock until the server goes away.
            e = execute(db, QStringLiteral("INSERT INTO t VALUES (1)"));
            QVERIFY2(gone.happened(), qPrintable(gone.error()));
        }
        verifyUnreachable(e);
        // After a cut the server still runs, so only a stop needs this. From here on the server
        // answers in both cases: the two refusals below come from the broken transaction and not
        // from a missing server.
        if (!m_server.isRunning())
            QVERIFY(m_server.start());
        // The rest of the write does not go on in a new session: it would write half.
        verifyUnreachable(execute(db, QStringLiteral("INSERT INTO w VALUES (2, 'second half')")));
        // The commit reports the loss as well, so a caller that passed over the failed statements
        // still learns that nothing was written.
        verifyUnreachable(write.commit());
    }
    // The first half went with its session and the second was refused, so neither row is there.
    QString rows;
    QVERIFY(m_server.psql(QStringLiteral("SELECT count(*) FROM w"), QStringLiteral("gone"), &rows));
    QCOMPARE(rows.trimmed(), QStringLiteral("0"));
    // The write is over: the next one reconnects and is done whole.
    {
        // The same connection is used with no call to open it: begun() succeeds because the
        // reconnect happens on the way.
        Transaction again(db);
        QVERIFY(!again.begun());
        QVERIFY(!execute(db, QStringLiteral("INSERT INTO w VALUES (3, 'next')")));
        QVERIFY(!again.commit());
    }
    QVERIFY(m_server.psql(QStringLiteral("SELECT string_agg(v, ',') FROM w"), QStringLiteral("gone"), &rows));
    QCOMPARE(rows.trimmed(), QStringLiteral("next"));
}

// The password is handed to open() beside the settings and does not stay readable in the
// connection, yet the reconnect has to log in with it.
void tst_server_gone::givenPasswordServesTheReconnect()
{
    QVERIFY(m_server.addPasswordLogin(QStringLiteral("pia"), QStringLiteral("s3cret")));
    QVERIFY(m_server.psql(QStringLiteral("GRANT SELECT ON w TO pia"), QStringLiteral("gone")));
    ServerConnection::Settings s;
    QVERIFY(!ServerConnection::parse(m_server.conninfo(QStringLiteral("gone"), QStringLiteral("pia")), s));
    QSqlDatabase db;
    QVERIFY(!ServerConnection::open(s, db, QStringLiteral("s3cret")));
    QVERIFY(db.password().isEmpty());
    // The server is back before the next statement, but the old session is not: the first
    // statement fails on it and the second one opens a new one.
    QVERIFY(m_server.stop());
    QVERIFY(m_server.start());
    QVariant v;
    const auto e = scalar(db, QStringLiteral("SELECT current_user"), v);
    QVERIFY(e); // the step that met the loss fails
    verifyUnreachable(e);
    QVERIFY(!scalar(db, QStringLiteral("SELECT current_user"), v));
    // The new session belongs to the same login as the first one.
    QCOMPARE(v.toString(), QStringLiteral("pia"));
    QVERIFY(db.password().isEmpty());
}

// A statement stopped by the server's time limit is an error of another kind than a lost server,
// and must not lead to a reconnect.
void tst_server_gone::lockWaitEndsWithTheTimeout()
{
    QSqlDatabase db;
    // PostgreSQL reads a statement_timeout without a unit as milliseconds, so the wait for the
    // lock ends after about a third of a second.
    QVERIFY(!ServerConnection::open(m_server.conninfo(QStringLiteral("gone")) +
                                        QStringLiteral(" options='-c statement_timeout=300'"),
                                    db));
    test::HeldLock lock(m_server, QStringLiteral("gone"), QStringLiteral("t"));
    QVERIFY2(lock.ok(), qPrintable(lock.error()));
    const auto e = execute(db, QStringLiteral("INSERT INTO t VALUES (1)"));
    QVERIFY(e);
    QVERIFY2(e->description.startsWith(QLatin1String("The shared data server did not finish the step in time: ")),
             qPrintable(e->description));
    // The server answers: the connection is not taken for lost.
    QVERIFY(!ServerConnection::lost(db.driver()));
    // The insert ran outside a transaction, so its failure leaves nothing to roll back and the
    // next statement works at once.
    QVERIFY(!execute(db, QStringLiteral("SELECT 1")));
}

QTEST_GUILESS_MAIN(tst_server_gone)
#include "tst_server_gone.moc"
