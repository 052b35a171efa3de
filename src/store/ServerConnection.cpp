#include "ServerConnection.h"

#include "Sql.h"
#include "StatementCache.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlDriver>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <atomic>
#include <mutex>
#include <memory>

namespace tarvik::ServerConnection {

namespace {

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("tarvik_server_%1").arg(++counter);
}

// libpq's quoting of a key=value value: single quotes, with \ and ' escaped.
QString quoted(QString value)
{
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

Error refused(const QString &why)
{
    return Error::database(why);
}

struct ConninfoFree
{
    void operator()(PQconninfoOption *o) const { PQconninfoFree(o); }
};

// The settings that bound every wait for the server, where the text does not set them. Over TCP
// the keepalives (4 s idle, then 3 probes 2 s apart) and the user timeout end a connection to
// a host that went silent; libpq ignores them on a Unix socket.
QList<std::pair<QString, QString>> boundedWaits(const Settings &s)
{
    QList<std::pair<QString, QString>> out;
    const auto add = [&](const char *key, int value) {
        if (s.value(QString::fromLatin1(key)).isEmpty())
            out.append({QString::fromLatin1(key), QString::number(value)});
    };
    add("connect_timeout", ConnectTimeoutSeconds);
    add("keepalives", 1);
    add("keepalives_idle", 4);
    add("keepalives_interval", 2);
    add("keepalives_count", 3);
    add("tcp_user_timeout", SilentPeerSeconds * 1000);
    return out;
}

// What open() gave a connection, for opening it again after the server went away. The
// password is the one the user typed, kept in memory for this run of the program only.
struct Kept
{
    Settings settings;
    QString password;
    QStringList channels;   // the notices it listens to
    int work = 0;           // transactions of ours open on it
    bool stays = false;     // not opened again once lost
    quint64 session = 1;    // counts the times it was opened
    QString why;            // why the last attempt to open it again failed
    QDeadlineTimer waitOut; // no attempt before this, after one that ran into the timeout
};

// The connections are the program's thread's; the lock keeps the list whole should another
// thread open one of its own.
std::recursive_mutex &keptMutex()
{
    static std::recursive_mutex m;
    return m;
}

QHash<QString, Kept> &kept()
{
    static QHash<QString, Kept> connections;
    return connections;
}

PGconn *connectionOf(const QSqlDriver *driver)
{
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return nullptr;
    const QVariant handle = driver->handle();
    // Qt's driver hands its PGconn; the metatype names the struct behind libpq's typedef.
    if (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// The name of the connection `driver` belongs to, among those open() made.
QString nameOf(const QSqlDriver *driver)
{
    const std::lock_guard lock(keptMutex());
    for (auto it = kept().cbegin(); it != kept().cend(); ++it)
        if (QSqlDatabase::contains(it.key()) && QSqlDatabase::database(it.key(), false).driver() == driver)
            return it.key();
    return {};
}

// A server's or libpq's text as one line: without its severity, its SQLSTATE and libpq's
// advice about the server having terminated abnormally.
QString reasonOf(QString text)
{
    // The first line is the message; the server's context (the statement, its position) and
    // libpq's further lines follow it.
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        for (const char *severity : {"FATAL:", "ERROR:", "PANIC:"})
            if (line.startsWith(QLatin1String(severity)))
                line = line.mid(int(qstrlen(severity))).trimmed();
        if (line.size() == 7 && line.startsWith(QLatin1Char('(')) && line.endsWith(QLatin1Char(')')))
            continue; // the SQLSTATE Qt adds
        if (!line.isEmpty() && line != QLatin1String("()"))
            return line;
    }
    return {};
}

// The session settings of a connection just opened (again).
std::optional<Error> prepareSession(const QSqlDatabase &db, const Settings &settings)
{
    // The server's notices (a grant that gave nothing, say) are no messages of ours: libpq
    // would print them on standard error, as it prints the server's farewell when it stops.
    if (PGconn *conn = connectionOf(db.driver()))
        PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    executeDirect(db, QStringLiteral("SET client_min_messages = error"));
    // A statement that waits too long (a lock, a busy server) fails instead of hanging the
    // program; a timeout the user set in the options stands.
    if (!settings.value(QStringLiteral("options")).contains(QLatin1String("statement_timeout")))
        return executeDirect(db, QStringLiteral("SET statement_timeout = %1").arg(StatementTimeoutSeconds * 1000));
    return std::nullopt;
}

// Builds the libpq keyword/value arrays of `settings` (kept alive by the two byte lists).
struct Params
{
    QList<QByteArray> keys, values;
    std::vector<const char *> k, v;

    Params(const Settings &s, const QString &password)
    {
        for (const auto &[key, value] : s.options) {
            keys << key.toUtf8();
            values << value.toUtf8();
        }
        if (!password.isEmpty()) {
            keys << QByteArrayLiteral("password");
            values << password.toUtf8();
        }
        for (const auto &[key, value] : boundedWaits(s)) {
            keys << key.toUtf8();
            values << value.toUtf8();
        }
        for (int i = 0; i < keys.size(); ++i) {
            k.push_back(keys.at(i).constData());
            v.push_back(values.at(i).constData());
        }
        k.push_back(nullptr);
        v.push_back(nullptr);
    }
};

} // namespace

QString Settings::value(const QString &key) const
{
    for (const auto &[k, v] : options)
        if (k == key)
            return v;
    return {};
}

void Settings::set(const QString &key, const QString &value)
{
    for (int i = 0; i < options.size(); ++i) {
        if (options.at(i).first == key) {
            if (value.isEmpty())
                options.removeAt(i);
            else
                options[i].second = value;
            return;
        }
    }
    if (!value.isEmpty())
        options.append({key, value});
}

QString Settings::text() const
{
    QStringList parts;
    for (const auto &[key, value] : options)
        parts << key + QLatin1Char('=') + quoted(value);
    return parts.join(QLatin1Char(' '));
}

std::optional<Error> parse(const QString &conninfo, Settings &out)
{
    out = Settings();
    if (conninfo.trimmed().isEmpty())
        return refused(QStringLiteral("No server connection was given."));
    char *err = nullptr;
    std::unique_ptr<PQconninfoOption, ConninfoFree> options(PQconninfoParse(conninfo.toUtf8().constData(), &err));
    if (!options) {
        // libpq's message names the faulty part; it may quote it, so a password typed into
        // a malformed text could show: say only that the text is not readable then.
        QString why = err ? QString::fromUtf8(err).trimmed() : QStringLiteral("out of memory");
        PQfreemem(err);
        if (conninfo.contains(QLatin1String("password"), Qt::CaseInsensitive) || conninfo.contains(QLatin1Char('@')))
            why = QStringLiteral("it is not a valid connection string");
        if (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        return refused(QStringLiteral("The server connection cannot be read: %1.").arg(why));
    }
    for (PQconninfoOption *o = options.get(); o->keyword; ++o) {
        if (!o->val || !*o->val)
            continue;
        const QString key = QString::fromUtf8(o->keyword);
        if (key == QLatin1String("password"))
            return refused(QStringLiteral("A password does not belong in the server connection, where others could "
                                          "read it. Put it in ~/.pgpass instead (one line "
                                          "host:port:database:user:password, readable by you only)."));
        out.options.append({key, QString::fromUtf8(o->val)});
    }
    return std::nullopt;
}

std::optional<Error> open(const QString &conninfo, QSqlDatabase &out)
{
    Settings s;
    if (auto e = parse(conninfo, s))
        return e;
    return open(s, out);
}

std::optional<Error> open(const Settings &settings, QSqlDatabase &out, const QString &password)
{
    if (settings.value(QStringLiteral("password")).size())
        return refused(QStringLiteral("A password does not belong in the server connection."));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nextConnectionName());
    if (!db.isValid()) {
        QSqlDatabase::removeDatabase(db.connectionName());
        return refused(QStringLiteral("The PostgreSQL driver of Qt (QPSQL) is not installed."));
    }
    // Qt passes host, database, user and port quoted; every other setting goes through the
    // connect options, where Qt turns ';' into a blank: such a value cannot be passed.
    QStringList opts;
    for (const auto &[key, value] : settings.options) {
        if (key == QLatin1String("host"))
            db.setHostName(value);
        else if (key == QLatin1String("dbname"))
            db.setDatabaseName(value);
        else if (key == QLatin1String("user"))
            db.setUserName(value);
        else if (key == QLatin1String("port") && value.toInt() > 0 && QString::number(value.toInt()) == value)
            db.setPort(value.toInt());
        else if (value.contains(QLatin1Char(';'))) {
            QSqlDatabase::removeDatabase(db.connectionName());
            return refused(QStringLiteral("The server setting '%1' cannot hold a ';'.").arg(key));
        } else
            opts << key + QLatin1Char('=') + quoted(value);
    }
    for (const auto &[key, value] : boundedWaits(settings))
        opts << key + QLatin1Char('=') + value;
    if (settings.value(QStringLiteral("application_name")).isEmpty())
        opts << QStringLiteral("application_name=tarvik");
    db.setConnectOptions(opts.join(QLatin1Char(';')));
    if (!password.isEmpty())
        db.setPassword(password);
    const bool opened = db.open();
    // The password is not kept on the connection once it is open (or failed).
    db.setPassword(QString());
    if (!opened) {
        const Error e = errorOf(db.lastError());
        const QString name = db.connectionName();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        // libpq breaks its message into indented lines: one line in a message box.
        return Error::database(QStringLiteral("Could not connect to the server: %1").arg(e.description.simplified()));
    }
    if (auto e = prepareSession(db, settings)) {
        const QString name = db.connectionName();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return e;
    }
    // Connections removed since are forgotten with their passwords.
    const std::lock_guard lock(keptMutex());
    for (auto it = kept().begin(); it != kept().end();)
        it = QSqlDatabase::contains(it.key()) ? std::next(it) : kept().erase(it);
    Kept k;
    k.settings = settings;
    k.password = password;
    kept().insert(db.connectionName(), k);
    out = db;
    return std::nullopt;
}

bool needsPassword(const Settings &settings, QString &error)
{
    error.clear();
    const Params p(settings, QString());
    PGconn *conn = PQconnectdbParams(p.k.data(), p.v.data(), 0);
    if (!conn) {
        error = QStringLiteral("out of memory");
        return false;
    }
    const bool bad = PQstatus(conn) != CONNECTION_OK;
    const bool needs = bad && PQconnectionNeedsPassword(conn);
    if (bad)
        error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    PQfinish(conn);
    return needs;
}

TransactionState transactionState(const QSqlDatabase &db)
{
    if (!isServer(db) || !db.isOpen() || !db.driver())
        return TransactionState::None;
    PGconn *conn = connectionOf(db.driver());
    if (!conn)
        return TransactionState::None;
    switch (PQtransactionStatus(conn)) {
    case PQTRANS_IDLE:
        return TransactionState::Idle;
    case PQTRANS_INTRANS:
    case PQTRANS_ACTIVE:
        return TransactionState::Open;
    case PQTRANS_INERROR:
        return TransactionState::Failed;
    default:
        return TransactionState::None;
    }
}

bool answers(const QSqlDatabase &db)
{
    return db.isValid() && db.isOpen() && !executeDirect(db, QStringLiteral("SELECT 1"));
}

Error unreachable(const QString &why)
{
    QString text = why.simplified();
    if (text.isEmpty())
        text = QStringLiteral("the connection was closed");
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return {ErrorNumber::ServerUnreachable, UnreachablePrefix + text};
}

bool lost(const QSqlDriver *driver)
{
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return false;
    // Qt closes its driver when a statement finds the connection broken; one closed by
    // notices that met a closed socket is only bad.
    if (!driver->isOpen())
        return true;
    PGconn *conn = connectionOf(driver);
    return !conn || PQstatus(conn) == CONNECTION_BAD;
}

std::optional<Error> lostError(const QSqlError &error, const QSqlDriver *driver)
{
    // The server going away says so (admin or crash shutdown, not taking connections yet);
    // class 08 is the connection's own failure.
    const QString code = error.nativeErrorCode();
    const bool goingAway = code == QLatin1String("57P01") || code == QLatin1String("57P02") ||
                           code == QLatin1String("57P03") || code.startsWith(QLatin1String("08"));
    if (!goingAway && !lost(driver))
        return std::nullopt;
    QString why = reasonOf(error.databaseText());
    if (why.isEmpty()) {
        const std::lock_guard lock(keptMutex());
        const QString name = nameOf(driver);
        if (!name.isEmpty())
            why = kept().value(name).why;
    }
    if (why.isEmpty())
        if (PGconn *conn = connectionOf(driver))
            why = reasonOf(QString::fromUtf8(PQerrorMessage(conn)));
    return unreachable(why);
}

namespace {

std::optional<Error> reopen(const QSqlDatabase &db, bool evenWhileWaiting)
{
    // Every statement comes here first: a data file's or a live connection's costs no lock.
    if (!isServer(db) || !lost(db.driver()))
        return std::nullopt;
    const std::lock_guard lock(keptMutex());
    const auto found = kept().find(db.connectionName());
    if (found == kept().end())
        return unreachable(reasonOf(db.lastError().databaseText()));
    Kept &k = *found;
    if (k.work > 0 || k.stays)
        return unreachable(k.why.isEmpty() ? QStringLiteral("the connection was lost, and the step was not done") : k.why);
    if (!evenWhileWaiting && !k.waitOut.hasExpired())
        return unreachable(k.why);
    // The same connection opened again, so that every copy of it and every window holding one
    // follow; the channels it listened to are listened to again.
    QSqlDatabase again = db;
    again.close();
    QElapsedTimer took;
    took.start();
    const bool opened = k.password.isEmpty() ? again.open() : again.open(again.userName(), k.password);
    if (opened) {
        if (auto e = prepareSession(again, k.settings)) {
            again.close();
            k.why = reasonOf(e->description);
            return unreachable(k.why);
        }
        for (const QString &channel : std::as_const(k.channels))
            again.driver()->subscribeToNotification(channel);
        ++k.session;
        k.why.clear();
        k.waitOut = QDeadlineTimer();
        return std::nullopt;
    }
    k.why = reasonOf(again.lastError().databaseText());
    // A refusal comes at once and costs nothing to try again; a silent host cost the whole
    // connect timeout, which the next steps do not wait again for a while.
    k.waitOut = took.elapsed() >= 2000 ? QDeadlineTimer(3 * ConnectTimeoutSeconds * 1000) : QDeadlineTimer();
    return unreachable(k.why);
}

} // namespace

std::optional<Error> reconnect(const QSqlDatabase &db)
{
    return reopen(db, false);
}

std::optional<Error> reconnect(const QSqlDriver *driver)
{
    if (!lost(driver))
        return std::nullopt;
    const QString name = nameOf(driver);
    if (name.isEmpty())
        return std::nullopt; // not ours: its statement reports the failure
    return reopen(QSqlDatabase::database(name, false), false);
}

std::optional<Error> recovered(const QSqlDatabase &db)
{
    return reopen(db, true);
}

quint64 session(const QSqlDatabase &db)
{
    const std::lock_guard lock(keptMutex());
    const auto found = kept().constFind(db.connectionName());
    return found == kept().cend() ? 0 : found->session;
}

void stayLost(const QSqlDatabase &db)
{
    const std::lock_guard lock(keptMutex());
    const auto found = kept().find(db.connectionName());
    if (found != kept().end())
        found->stays = true;
}

void listen(const QSqlDatabase &db, const QString &channel)
{
    const std::lock_guard lock(keptMutex());
    if (!db.isValid() || !db.driver())
        return;
    const auto found = kept().find(db.connectionName());
    if (found != kept().end() && !found->channels.contains(channel))
        found->channels << channel;
    if (!db.driver()->subscribedToNotifications().contains(channel))
        db.driver()->subscribeToNotification(channel);
}

void workBegun(const QSqlDatabase &db)
{
    const std::lock_guard lock(keptMutex());
    const auto found = kept().find(db.connectionName());
    if (found != kept().end())
        ++found->work;
}

void workEnded(const QSqlDatabase &db)
{
    const std::lock_guard lock(keptMutex());
    const auto found = kept().find(db.connectionName());
    if (found != kept().end() && found->work > 0)
        --found->work;
}

std::function<std::optional<QString>()> probe(const QSqlDatabase &db)
{
    const std::lock_guard lock(keptMutex());
    const auto found = kept().constFind(db.connectionName());
    if (found == kept().cend())
        return {};
    auto params = std::make_shared<Params>(found->settings, found->password);
    return [params]() -> std::optional<QString> {
        PGconn *conn = PQconnectdbParams(params->k.data(), params->v.data(), 0);
        if (!conn)
            return QStringLiteral("out of memory");
        std::optional<QString> why;
        if (PQstatus(conn) != CONNECTION_OK)
            why = reasonOf(QString::fromUtf8(PQerrorMessage(conn)));
        PQfinish(conn);
        return why;
    };
}

bool isServer(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

} // namespace tarvik::ServerConnection
