// The desktop program's password for the shared server: libpq's own means first, else the
// user is asked once per run of the program; a wrong answer is not kept.
#include "shell/ServerLogin.h"
#include "store/ServerConnection.h"
#include "store/ServerSchema.h"
#include "store/SharedData.h"
#include "support/PgServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;
using tarvik::test::PgServer;

// All tests share one server, with one database and one role that are set up once, while the
// password memory, the scripted answers and the environment are reset before each test. The prompt
// set by initTestCase takes its replies from m_answers and notes each question in m_asked, so a
// test lays out its answers first and counts the questions afterwards.
class tst_server_login : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // The installed prompt captures this, so an empty one takes its place before the test object
    // is destroyed.
    void cleanupTestCase() { ServerLogin::setPasswordPrompt({}); }
    void askedOncePerRun();
    void wrongPasswordNotKept();
    void pgpassNeedsNoQuestion();

private:
    ServerConnection::Settings settings() const;
    void closeAll(QSqlDatabase &db);

    PgServer m_server;
    QTemporaryDir m_dir;
    QStringList m_asked;
    // Answers are taken from the front. An empty list makes the prompt return nullopt, which is
    // how a test cancels the question.
    QList<std::optional<QString>> m_answers;
};

void tst_server_login::initTestCase()
{
    TARVIK_START_PG_SERVER(m_server);
    // The apostrophe and the space are characters that need quoting in an SQL literal and in a
    // conninfo string.
    QVERIFY2(m_server.addPasswordLogin(QStringLiteral("gus"), QStringLiteral("it's s3cret")), qPrintable(m_server.error()));
    QVERIFY(m_server.createDatabase(QStringLiteral("login"), QStringLiteral("gus")));
    QSqlDatabase admin;
    QVERIFY(!ServerConnection::open(m_server.conninfo(QStringLiteral("login")), admin));
    QVERIFY(!ServerSchema::create(admin));
    closeAll(admin);
    // ON ALL TABLES covers the tables that exist when the grant runs, so it has to follow
    // ServerSchema::create.
    QVERIFY(m_server.psql(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO gus"), QStringLiteral("login")));
    ServerLogin::setPasswordPrompt([this](QWidget *, const QString &forWhom) -> std::optional<QString> {
        m_asked << forWhom;
        return m_answers.isEmpty() ? std::nullopt : m_answers.takeFirst();
    });
}

void tst_server_login::init()
{
    ServerLogin::forgetPasswords();
    m_asked.clear();
    m_answers.clear();
    // Without this the file named by pgpassNeedsNoQuestion could answer for a test that expects a
    // question.
    qunsetenv("PGPASSFILE");
}

ServerConnection::Settings tst_server_login::settings() const
{
    ServerConnection::Settings s;
    ServerConnection::parse(m_server.conninfo(QStringLiteral("login"), QStringLiteral("gus")), s);
    return s;
}

void tst_server_login::closeAll(QSqlDatabase &db)
{
    // The name is read first because the handle loses it when it is reset. The handle is reset
    // because Qt wants no QSqlDatabase left on a connection when it is removed.
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

void tst_server_login::askedOncePerRun()
{
    QString why;
    QVERIFY(ServerConnection::needsPassword(settings(), why));
    m_answers = {QStringLiteral("it's s3cret")};
    // One answer serves three rounds: had round two or three asked, the prompt would have returned
    // nullopt and the count below would exceed 1.
    for (int i = 0; i < 3; ++i) {
        QSqlDatabase db;
        bool mayChange = false;
        const auto e = ServerLogin::open(nullptr, settings(), db, mayChange);
        QVERIFY2(!e, qPrintable(e ? e->description : QString()));
        QVERIFY(mayChange);
        // The connection keeps no password of its own.
        QVERIFY(db.password().isEmpty());
        closeAll(db);
    }
    QCOMPARE(m_asked.size(), 1);
    QVERIFY2(m_asked.first().startsWith(QLatin1String("gus at login on ")), qPrintable(m_asked.first()));
}

void tst_server_login::wrongPasswordNotKept()
{
    m_answers = {QStringLiteral("wrong"), QStringLiteral("it's s3cret")};
    QSqlDatabase db;
    bool mayChange = false;
    const auto e = ServerLogin::open(nullptr, settings(), db, mayChange);
    QVERIFY(e);
    // The error text may be shown to the user, so it must not repeat what was typed.
    QVERIFY(!e->description.contains(QLatin1String("wrong")));
    QVERIFY(!db.isValid());
    // Asked again, and right this time.
    QVERIFY(!ServerLogin::open(nullptr, settings(), db, mayChange));
    QCOMPARE(m_asked.size(), 2);
    closeAll(db);
    // Cancelled: no connection, nothing asked again until another attempt.
    ServerLogin::forgetPasswords();
    // Both answers are used up by now, so the third question gets nullopt. The remembered password
    // had to be forgotten first, or this open would succeed without asking.
    QVERIFY(ServerLogin::open(nullptr, settings(), db, mayChange));
    QCOMPARE(m_asked.size(), 3);
}

void tst_server_login::pgpassNeedsNoQuestion()
{
    const QString pgpass = m_dir.filePath(QStringLiteral("pgpass"));
    QFile f(pgpass);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // libpq's own format: a ':' or '\' in a field is escaped.
    f.write(QStringLiteral("*:*:login:gus:it's s3cret\n").toUtf8());
    f.close();
    // On Unix, libpq ignores a password file that group or others can access.
    QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    qputenv("PGPASSFILE", QFile::encodeName(pgpass));
    QString why;
    QVERIFY2(!ServerConnection::needsPassword(settings(), why), qPrintable(why));
    QSqlDatabase db;
    bool mayChange = false;
    const auto e = ServerLogin::open(nullptr, settings(), db, mayChange);
    QVERIFY2(!e, qPrintable(e ? e->description : QString()));
    QVERIFY(m_asked.isEmpty());
    closeAll(db);
}

QTEST_MAIN(tst_server_login)
#include "tst_server_login.moc"
