#include "store/ServerConnection.h"
#include "store/Sql.h"
#include "support/PgServer.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>

#include <libpq-fe.h>

#include <cfloat>
#include <cmath>
#include <cstring>

using namespace tarvik;
using tarvik::test::PgServer;

namespace {

// The settings libpq holds for the open connection `db`, as key=value.
QStringList libpqSettings(const QSqlDatabase &db, const QStringList &keys)
{
    const QVariant handle = db.driver()->handle();
    auto *conn = *static_cast<PGconn *const *>(handle.constData());
    QStringList out;
    PQconninfoOption *options = PQconninfo(conn);
    for (PQconninfoOption *o = options; o && o->keyword; ++o)
        if (keys.contains(QString::fromLatin1(o->keyword)))
            out << QString::fromLatin1(o->keyword) + QLatin1Char('=') + QString::fromUtf8(o->val ? o->val : "");
    PQconninfoFree(options);
    return out;
}

} // namespace

class tst_ServerConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void passwordRefused_data();
    void passwordRefused();
    void textReadsBack();
    void opensWithTimeouts();
    void uriWithSocketFolder();
    void serverGoneAndBack();
    void doublesRoundTrip();

private:
    PgServer m_server;
};

void tst_ServerConnection::initTestCase()
{
    TARVIK_START_PG_SERVER(m_server);
}

void tst_ServerConnection::parse_data()
{
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<QString>("expected"); // key=value;... of what libpq read, or "!" for a refusal
    QTest::newRow("pairs") << "host=/run/postgresql port=5433 dbname=tarvik user=ana"
                           << "host=/run/postgresql;port=5433;dbname=tarvik;user=ana";
    QTest::newRow("quoted value") << "dbname='my data' application_name='a \\'b\\''"
                                  << "dbname=my data;application_name=a 'b'";
    QTest::newRow("uri with socket folder") << "postgresql:///tarvik?host=/run/postgresql&port=5432&user=ana"
                                            << "host=/run/postgresql;port=5432;dbname=tarvik;user=ana";
    QTest::newRow("uri with host name") << "postgresql://db.example.com:6000/shared?sslmode=verify-full"
                                        << "host=db.example.com;port=6000;dbname=shared;sslmode=verify-full";
    QTest::newRow("unknown keyword") << "host=x colour=blue" << "!";
    QTest::newRow("unterminated quote") << "dbname='tarvik" << "!";
    QTest::newRow("empty") << "  " << "!";
}

void tst_ServerConnection::parse()
{
    QFETCH(QString, conninfo);
    QFETCH(QString, expected);
    ServerConnection::Settings s;
    const auto e = ServerConnection::parse(conninfo, s);
    if (expected == QLatin1String("!")) {
        QVERIFY(e);
        QVERIFY(s.isEmpty());
        return;
    }
    QVERIFY2(!e, qPrintable(e ? e->description : QString()));
    QStringList got;
    for (const auto &[k, v] : s.options)
        got << k + QLatin1Char('=') + v;
    // libpq gives its keywords in its own order; compare as sets.
    QStringList want = expected.split(QLatin1Char(';'));
    got.sort();
    want.sort();
    QCOMPARE(got, want);
}

void tst_ServerConnection::passwordRefused_data()
{
    QTest::addColumn<QString>("conninfo");
    QTest::newRow("pair") << "host=/tmp dbname=tarvik password=Secret42";
    QTest::newRow("quoted pair") << "password='Secret42' dbname=tarvik";
    QTest::newRow("uri user info") << "postgresql://ana:Secret42@localhost/tarvik";
    QTest::newRow("uri query") << "postgresql:///tarvik?host=/tmp&password=Secret42";
    QTest::newRow("malformed with password") << "password='Secret42 dbname=x";
}

void tst_ServerConnection::passwordRefused()
{
    QFETCH(QString, conninfo);
    ServerConnection::Settings s;
    const auto e = ServerConnection::parse(conninfo, s);
    QVERIFY(e);
    QVERIFY2(!e->description.contains(QLatin1String("Secret42")), qPrintable(e->description));
    if (!conninfo.startsWith(QLatin1String("password='Secret42 ")))
        QVERIFY2(e->description.contains(QLatin1String("~/.pgpass")), qPrintable(e->description));
    QSqlDatabase db;
    QVERIFY(ServerConnection::open(conninfo, db));
    QVERIFY(!db.isValid());
}

void tst_ServerConnection::textReadsBack()
{
    ServerConnection::Settings s;
    s.set(QStringLiteral("host"), QStringLiteral("/tmp/a folder"));
    s.set(QStringLiteral("dbname"), QStringLiteral("it's \\ here"));
    s.set(QStringLiteral("sslmode"), QStringLiteral("require"));
    s.set(QStringLiteral("sslmode"), QString()); // removed again
    ServerConnection::Settings back;
    QVERIFY(!ServerConnection::parse(s.text(), back));
    QCOMPARE(back.value(QStringLiteral("host")), QStringLiteral("/tmp/a folder"));
    QCOMPARE(back.value(QStringLiteral("dbname")), QStringLiteral("it's \\ here"));
    QVERIFY(back.value(QStringLiteral("sslmode")).isEmpty());
}

void tst_ServerConnection::opensWithTimeouts()
{
    QSqlDatabase db;
    const auto e = ServerConnection::open(m_server.conninfo(), db);
    QVERIFY2(!e, qPrintable(e ? e->description : QString()));
    QVERIFY(ServerConnection::isServer(db));
    QVariant v;
    QVERIFY(!scalar(db, QStringLiteral("SELECT current_setting('statement_timeout')"), v));
    QCOMPARE(v.toString(), QStringLiteral("10s"));
    QVERIFY(!scalar(db, QStringLiteral("SELECT current_setting('application_name')"), v));
    QCOMPARE(v.toString(), QStringLiteral("tarvik"));
    // A timeout the user put in the options stands.
    QSqlDatabase own;
    QVERIFY(!ServerConnection::open(m_server.conninfo() + QStringLiteral(" options='-c statement_timeout=5s'"), own));
    QVERIFY(!scalar(own, QStringLiteral("SELECT current_setting('statement_timeout')"), v));
    QCOMPARE(v.toString(), QStringLiteral("5s"));
    // What ends a wait for a silent host reaches libpq, unless the text sets its own.
    const QStringList waits{QStringLiteral("connect_timeout"), QStringLiteral("keepalives"),
                            QStringLiteral("keepalives_idle"), QStringLiteral("keepalives_interval"),
                            QStringLiteral("keepalives_count"), QStringLiteral("tcp_user_timeout")};
    QCOMPARE(libpqSettings(db, waits), QStringList({"connect_timeout=10", "keepalives=1", "keepalives_idle=4",
                                                    "keepalives_interval=2", "keepalives_count=3",
                                                    "tcp_user_timeout=10000"}));
    QSqlDatabase longer;
    QVERIFY(!ServerConnection::open(m_server.conninfo() + QStringLiteral(" keepalives_idle=30 connect_timeout=3"), longer));
    QCOMPARE(libpqSettings(longer, {QStringLiteral("connect_timeout"), QStringLiteral("keepalives_idle")}),
             QStringList({"connect_timeout=3", "keepalives_idle=30"}));
    // No database of that name.
    QSqlDatabase none;
    const auto missing = ServerConnection::open(m_server.conninfo(QStringLiteral("no_such_db")), none);
    QVERIFY(missing);
    QVERIFY2(missing->description.contains(QLatin1String("no_such_db")), qPrintable(missing->description));
    QVERIFY(!none.isValid());
}

void tst_ServerConnection::uriWithSocketFolder()
{
    QSqlDatabase db;
    const auto e = ServerConnection::open(m_server.uri(), db);
    QVERIFY2(!e, qPrintable(e ? e->description : QString()));
    QVariant v;
    QVERIFY(!scalar(db, QStringLiteral("SELECT current_database()"), v));
    QCOMPARE(v.toString(), QStringLiteral("tarvik_test"));
}

void tst_ServerConnection::serverGoneAndBack()
{
    QSqlDatabase db;
    QVERIFY(!ServerConnection::open(m_server.conninfo(), db));
    QVERIFY(m_server.stop());
    QVERIFY(execute(db, QStringLiteral("SELECT 1")));
    QSqlDatabase refused;
    QVERIFY(ServerConnection::open(m_server.conninfo(), refused));
    QVERIFY(m_server.start());
    QSqlDatabase again;
    QVERIFY(!ServerConnection::open(m_server.conninfo(), again));
    QVERIFY(!execute(again, QStringLiteral("SELECT 1")));
}

void tst_ServerConnection::doublesRoundTrip()
{
    QSqlDatabase db;
    QVERIFY(!ServerConnection::open(m_server.conninfo(), db));
    QVERIFY(!executeDirect(db, QStringLiteral("CREATE TEMP TABLE d (i integer, v double precision)")));
    const QList<double> values{0.1 + 0.2, 1.0 / 3.0, -2.0 / 7.0, 1e-310, DBL_MIN, DBL_MAX, 123456789.123456789,
                               std::nextafter(1.0, 2.0), 5e-324};
    QSqlQuery q(db);
    for (int i = 0; i < values.size(); ++i)
        QVERIFY(!exec(q, QStringLiteral("INSERT INTO d VALUES (:i, :v)"), {{":i", i}, {":v", values.at(i)}}));
    QVERIFY(!exec(q, QStringLiteral("SELECT v FROM d ORDER BY i")));
    for (double want : values) {
        QVERIFY(q.next());
        const double got = q.value(0).toDouble();
        QVERIFY2(std::memcmp(&got, &want, sizeof got) == 0,
                 qPrintable(QStringLiteral("%1 came back as %2").arg(want, 0, 'g', 17).arg(got, 0, 'g', 17)));
    }
}

QTEST_GUILESS_MAIN(tst_ServerConnection)
#include "tst_ServerConnection.moc"
