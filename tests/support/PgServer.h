#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tarvik::test {

// A private PostgreSQL 15 server for the tests: made by initdb in a temporary folder,
// listening on a Unix socket in that folder only (no TCP), trusting local connections. The
// server refuses to run as root, so under root (as on CI) it runs as an unprivileged system
// user. Stopped, and its folder removed, when the object goes.
//
//     PgServer server;
//     if (!server.start()) QFAIL(...);           // or TARVIK_START_PG_SERVER(server)
//     server.createDatabase("case1");
//     ServerConnection::open(server.conninfo("case1"), db);
class PgServer
{
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // Makes the cluster on the first call, then starts the server and waits until it takes
    // connections. False with error() set when it cannot.
    bool start();
    // Stops the server (fast shutdown: open connections are cut); start() brings it back
    // with its databases as they were.
    bool stop();
    bool isRunning() const { return m_running; }
    QString error() const { return m_error; }

    // Whether this machine has the server's programs (an absent server is a skip off CI).
    static bool available();
    static QString binDir();

    // The folder of the server's socket (a libpq host), its port, the superuser's name.
    QString socketDir() const;
    int port() const { return m_port; }
    QString superuser() const { return QStringLiteral("postgres"); }
    // A key=value connection text for `database` as `user` (the superuser by default).
    QString conninfo(const QString &database = QStringLiteral("tarvik_test"), const QString &user = {}) const;
    // The same as a postgresql:// URI with the socket folder in its query.
    QString uri(const QString &database = QStringLiteral("tarvik_test"), const QString &user = {}) const;

    // Runs SQL through psql on `database` as the superuser (or `user`); false with error()
    // and psql's output when a statement fails. `out` receives the unaligned rows.
    bool psql(const QString &sql, const QString &database = QStringLiteral("postgres"), QString *out = nullptr,
              const QString &user = {});
    // A new empty database (dropped first when it exists), owned by `owner` when given.
    bool createDatabase(const QString &name, const QString &owner = {});
    bool dropDatabase(const QString &name);
    // A login that must give `password` (SCRAM) on the socket, where every other login is
    // trusted.
    bool addPasswordLogin(const QString &user, const QString &password);

private:
    bool run(const QString &program, const QStringList &args, QString *output = nullptr, int timeoutMs = 60000);
    bool initCluster();

    std::unique_ptr<QTemporaryDir> m_dir;
    int m_port = 5432;
    bool m_initialized = false;
    bool m_running = false;
    QString m_error;
    // The unprivileged account the server runs as when we are root; empty otherwise.
    QString m_runAs;
    unsigned m_uid = 0, m_gid = 0;
};

// Whether the tests run on CI, where a missing or failing server fails the test, never skips.
bool onCi();

} // namespace tarvik::test

// Starts `server` in a test function: fails the test on CI when it cannot, skips elsewhere
// when the machine has no PostgreSQL 15.
#define TARVIK_START_PG_SERVER(server)                                                                                 \
    do {                                                                                                               \
        if (!tarvik::test::onCi() && !tarvik::test::PgServer::available())                                            \
            QSKIP("PostgreSQL 15 server programs are not installed");                                                  \
        if (!(server).start())                                                                                         \
            QFAIL(qPrintable(QStringLiteral("The test server did not start: ") + (server).error()));                  \
    } while (false)
