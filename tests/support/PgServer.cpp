/*
 * Runs a throwaway PostgreSQL server by calling its command-line programs. start() makes the
 * cluster through initCluster() when there is none yet, launches it with pg_ctl and creates the
 * default test database; the database and login helpers then send their SQL through psql(). The
 * programs are started by run(), which cleans the environment, changes account under root, and
 * leaves the reason for a failure in m_error. m_running guards psql(), so SQL can be sent only
 * between start() and stop().
 */
#include "PgServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace tarvik::test {

namespace {

// Accounts tried, in order, to run the server when the tests run as root.
const char *const Accounts[] = {"postgres", "nobody"};

} // namespace

// An unset or empty CI, "0" and "false" in any letter case mean no; another value, such as "1" or
// "True", means yes.
bool onCi()
{
    const QByteArray ci = qgetenv("CI").toLower();
    return !ci.isEmpty() && ci != "false" && ci != "0";
}

QString PgServer::binDir()
{
    const QByteArray env = qgetenv("TARVIK_PG_BINDIR");
    return env.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : QString::fromLocal8Bit(env);
}

// Checks for the three programs that run() is asked to start.
bool PgServer::available()
{
    const QString dir = binDir();
    return QFileInfo(dir + QStringLiteral("/initdb")).isExecutable() &&
           QFileInfo(dir + QStringLiteral("/pg_ctl")).isExecutable() &&
           QFileInfo(dir + QStringLiteral("/psql")).isExecutable();
}

// Under root, takes the first listed account that exists and keeps its ids for chown() and
// setpriv. Otherwise m_runAs stays empty and programs start directly under the caller's account.
PgServer::PgServer()
{
    if (geteuid() == 0) {
        for (const char *name : Accounts) {
            if (const passwd *pw = getpwnam(name)) {
                m_runAs = QString::fromLatin1(name);
                m_uid = pw->pw_uid;
                m_gid = pw->pw_gid;
                break;
            }
        }
    }
}

PgServer::~PgServer()
{
    // The server still uses the folder that m_dir deletes after this body, so it is stopped first.
    if (m_running)
        stop();
}

QString PgServer::socketDir() const
{
    return m_dir ? m_dir->filePath(QStringLiteral("socket")) : QString();
}

// A host that begins with a slash makes libpq look for a socket in that folder. The port then only
// selects the socket file, .s.PGSQL.5432, so servers in different folders don't clash over it.
QString PgServer::conninfo(const QString &database, const QString &user) const
{
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
        .arg(socketDir())
        .arg(m_port)
        .arg(database, user.isEmpty() ? superuser() : user);
}

QString PgServer::uri(const QString &database, const QString &user) const
{
    // One arg() call: the encoded folder holds "%2F", which a later arg() would take for a marker.
    return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=%4")
        .arg(database, QString::fromLatin1(QUrl::toPercentEncoding(socketDir())), QString::number(m_port),
             user.isEmpty() ? superuser() : user);
}

// Needs m_dir to exist. Returns true only for a normal exit with code 0; once the program has
// started, `output` is filled even if it then fails or times out.
bool PgServer::run(const QString &program, const QStringList &args, QString *output, int timeoutMs)
{
    QProcess p;
    // Errors and normal output come as one text, so m_error can quote the program's own reason;
    // notices also end up in `output`.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The server's account owns this folder, but might not be allowed into the caller's current
    // one.
    p.setWorkingDirectory(m_dir->path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The server's own programs must not pick up a connection the caller's shell set.
    for (const char *key : {"PGHOST", "PGPORT", "PGDATABASE", "PGUSER", "PGPASSWORD", "PGSERVICE", "PGOPTIONS"})
        env.remove(QString::fromLatin1(key));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    const QString path = binDir() + QLatin1Char('/') + program;
    // psql is a client and may run as anyone; the server's programs may not run as root.
    if (!m_runAs.isEmpty() && program != QLatin1String("psql")) {
        // setpriv wants a choice about supplementary groups when the group changes; clearing them
        // drops root's. The "--" keeps the program's options from being read as setpriv's.
        QStringList all{QStringLiteral("--reuid=%1").arg(m_uid), QStringLiteral("--regid=%1").arg(m_gid),
                        QStringLiteral("--clear-groups"), QStringLiteral("--"), path};
        all += args;
        p.start(QStringLiteral("setpriv"), all);
    } else {
        p.start(path, args);
    }
    if (!p.waitForStarted(10000)) {
        m_error = QStringLiteral("%1 did not start: %2").arg(program, p.errorString());
        return false;
    }
    const bool finished = p.waitForFinished(timeoutMs);
    const QString text = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = text;
    if (!finished) {
        // setpriv replaces itself with the program, so this reaches the program itself. The second
        // wait collects the ended process.
        p.kill();
        p.waitForFinished(5000);
        m_error = QStringLiteral("%1 did not finish in time: %2").arg(program, text);
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("%1 failed (%2): %3").arg(program).arg(p.exitCode()).arg(text.trimmed());
        return false;
    }
    return true;
}

// Sets m_initialized only at the very end, so after a failure the next start() begins again with a
// new folder, and the old one is deleted when m_dir is replaced.
bool PgServer::initCluster()
{
    if (!available()) {
        m_error = QStringLiteral("no PostgreSQL 15 server programs in %1").arg(binDir());
        return false;
    }
    if (geteuid() == 0 && m_runAs.isEmpty()) {
        m_error = QStringLiteral("running as root, and none of the accounts postgres, nobody exists to run the server");
        return false;
    }
    // Kept short because Linux limits a socket path to 107 bytes. Under /tmp, the folder,
    // "/socket" and "/.s.PGSQL.5432" come to 4 + 17 + 7 + 14 = 42.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarvik-pg-XXXXXX"));
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_dir->errorString());
        return false;
    }
    // Made before the ownership change below, so that the server's account can create its socket
    // here; initdb makes the data folder itself.
    QDir(m_dir->path()).mkpath(QStringLiteral("socket"));
    if (!m_runAs.isEmpty()) {
        // The server's account owns its folder; the folder above is the tests' own.
        for (const QString &path : {m_dir->path(), socketDir()}) {
            if (chown(QFile::encodeName(path).constData(), m_uid, m_gid) != 0) {
                m_error = QStringLiteral("cannot give %1 to %2").arg(path, m_runAs);
                return false;
            }
        }
    }
    const QString data = m_dir->filePath(QStringLiteral("data"));
    // Without -U the superuser would be named after the account running initdb, and superuser()
    // would not match. Trust lets psql() connect without a password.
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), superuser(), QStringLiteral("--auth=trust"),
              QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
             nullptr, 180000))
        return false;
    // Socket only, in our folder; made for speed, not for surviving a crash.
    QFile conf(data + QStringLiteral("/postgresql.conf"));
    // Appended, because PostgreSQL takes the last value of a repeated setting, so these override
    // what initdb wrote.
    if (!conf.open(QIODevice::Append | QIODevice::Text)) {
        m_error = QStringLiteral("cannot write %1").arg(conf.fileName());
        return false;
    }
    conf.write(QStringLiteral("\nlisten_addresses = ''\n"
                              "unix_socket_directories = '%1'\n"
                              "port = %2\n"
                              "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n"
                              "max_connections = 40\nshared_buffers = 32MB\n"
                              "log_min_messages = warning\n")
                   .arg(socketDir())
                   .arg(m_port)
                   .toUtf8());
    conf.close();
    m_initialized = true;
    return true;
}

bool PgServer::start()
{
    if (m_running)
        return true;
    m_error.clear();
    if (!m_initialized && !initCluster())
        return false;
    const QString data = m_dir->filePath(QStringLiteral("data"));
    QString out;
    // With -l the server writes to a file instead of holding on to the pipe run() reads. pg_ctl
    // gives up after 60 seconds, before run()'s 90, and so reports the failure itself.
    if (!run(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), data, QStringLiteral("-l"), m_dir->filePath(QStringLiteral("server.log")),
              QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
             &out, 90000)) {
        QFile log(m_dir->filePath(QStringLiteral("server.log")));
        if (log.open(QIODevice::ReadOnly))
            m_error += QStringLiteral("\nserver log:\n") + QString::fromLocal8Bit(log.readAll().right(4000));
        return false;
    }
    // Set before the database is created, since psql() refuses to run while this is false.
    m_running = true;
    // The default test database, so that a test can connect at once.
    if (!createDatabase(QStringLiteral("tarvik_test"))) {
        return false;
    }
    return true;
}

bool PgServer::stop()
{
    if (!m_running)
        return true;
    const QString data = m_dir->filePath(QStringLiteral("data"));
    // If this fails, m_running stays true, so a later stop() or the destructor tries again.
    if (!run(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), data, QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
              QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("stop")},
             nullptr, 90000))
        return false;
    m_running = false;
    return true;
}

bool PgServer::psql(const QString &sql, const QString &database, QString *out, const QString &user)
{
    if (!m_running) {
        m_error = QStringLiteral("the test server is not running");
        return false;
    }
    // -X ignores the user's psqlrc, and -A with -t prints bare rows: SELECT 1, 'a' gives "1|a".
    // ON_ERROR_STOP turns a failed statement into a non-zero exit code, which run() reports.
    return run(QStringLiteral("psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), socketDir(),
                QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"), user.isEmpty() ? superuser() : user,
                QStringLiteral("-d"), database, QStringLiteral("-c"), sql},
               out);
}

bool PgServer::createDatabase(const QString &name, const QString &owner)
{
    // Dropping and creating are separate psql() calls: statements sharing one -c text run in one
    // transaction, where neither command is allowed. Both connect to the postgres database, since
    // a session can't drop the one it is in.
    if (!dropDatabase(name))
        return false;
    QString sql = QStringLiteral("CREATE DATABASE \"%1\"").arg(name);
    if (!owner.isEmpty())
        sql += QStringLiteral(" OWNER \"%1\"").arg(owner);
    return psql(sql);
}

bool PgServer::addPasswordLogin(const QString &user, const QString &password)
{
    QString quotedPassword = password;
    // Doubling keeps a quote inside the SQL literal: a'b is sent as 'a''b'.
    quotedPassword.replace(QLatin1Char('\''), QLatin1String("''"));
    // The role comes first, so if it can't be created the access file stays untouched.
    if (!psql(QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '%2'").arg(user, quotedPassword)))
        return false;
    // The first matching line decides: this login's goes before the trusting ones.
    QFile hba(m_dir->filePath(QStringLiteral("data/pg_hba.conf")));
    if (!hba.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read %1").arg(hba.fileName());
        return false;
    }
    const QByteArray rest = hba.readAll();
    hba.close();
    // Rewritten in place, which keeps the file's owner, so the server's account can still read it.
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = QStringLiteral("cannot write %1").arg(hba.fileName());
        return false;
    }
    hba.write(QStringLiteral("local all \"%1\" scram-sha-256\n").arg(user).toUtf8() + rest);
    hba.close();
    // The running server keeps its old access rules until it is told to reload them.
    return psql(QStringLiteral("SELECT pg_reload_conf()"));
}

bool PgServer::dropDatabase(const QString &name)
{
    // IF EXISTS lets createDatabase() call this for a new name. FORCE ends sessions still open on
    // the database, which would otherwise make the drop fail.
    return psql(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
}

} // namespace tarvik::test
