#include "ServerConnection.h"

#include "Sql.h"
#include "StatementCache.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <atomic>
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
        if (s.value(QStringLiteral("connect_timeout")).isEmpty()) {
            keys << QByteArrayLiteral("connect_timeout");
            values << QByteArray::number(ConnectTimeoutSeconds);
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
    if (settings.value(QStringLiteral("connect_timeout")).isEmpty())
        opts << QStringLiteral("connect_timeout=%1").arg(ConnectTimeoutSeconds);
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
    // A statement that waits too long (a lock, a lost server) fails instead of hanging the
    // program; a timeout the user set in the options stands.
    // The server's notices (a grant that gave nothing, say) are no messages of ours: libpq
    // would print them on standard error.
    executeDirect(db, QStringLiteral("SET client_min_messages = error"));
    if (!settings.value(QStringLiteral("options")).contains(QLatin1String("statement_timeout"))) {
        if (auto e = executeDirect(db, QStringLiteral("SET statement_timeout = %1").arg(StatementTimeoutSeconds * 1000))) {
            const QString name = db.connectionName();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return e;
        }
    }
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
    const QVariant handle = db.driver()->handle();
    // Qt's driver hands its PGconn; the metatype names the struct behind libpq's typedef.
    if (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return TransactionState::None;
    auto *conn = *static_cast<PGconn *const *>(handle.data());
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

bool isServer(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

} // namespace tarvik::ServerConnection
