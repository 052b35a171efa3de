/*
 * Prepares, binds and runs SQL on either a SQLite file or a PostgreSQL server and turns driver
 * failures into the program's Error. The exec() overloads, and through them execute(), scalar()
 * and insertReturningId(), first reconnect a lost server, then prepare, bind and run. The
 * remaining helpers hide differences between the two databases, such as how a new row's ID is
 * obtained and how texts are ordered.
 */
#include "Sql.h"

#include "ServerConnection.h"
#include "Transaction.h"

#include <QSqlDriver>

namespace tarvik {

Error errorOf(const QSqlError &error, const QSqlDriver *driver)
{
    // Tested first, so that a lost connection is reported as such and not by the driver's text.
    if (auto lost = ServerConnection::lostError(error, driver))
        return *lost;
    // The server gave up on a statement that waited or ran too long (a lock another user
    // holds, a busy server).
    if (error.nativeErrorCode() == QLatin1String("57014") && error.databaseText().contains(QLatin1String("timeout")))
        return Error::database(QStringLiteral("The shared data server did not finish the step in time: ") +
                               error.databaseText().section(QLatin1Char('\n'), 0, 0).section(QLatin1String(":  "), -1));
    // SQLITE_BUSY and SQLITE_LOCKED (with their extended codes) after the busy timeout: the
    // files stay locked by another connection, whichever statement met the lock.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    // The mask keeps the basic code of an extended one: 261 & 255 is 5. The text is tested as well
    // because a server code can end in the same byte, as 42501 & 255 is also 5.
    if ((code == 5 || code == 6) && error.databaseText().contains(QLatin1String("locked")))
        return Error::database(AnotherRunHolds);
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    if (text.isEmpty())
        text = QStringLiteral("Unknown database error");
    return Error::database(text);
}

Error errorOf(const QSqlQuery &query)
{
    return errorOf(query.lastError(), query.driver());
}

std::optional<Error> exec(QSqlQuery &query, const QString &sql, std::initializer_list<Bind> binds)
{
    // Comes before prepare(), which already needs the connection.
    if (auto e = ServerConnection::reconnect(query.driver()))
        return e;
    if (!query.prepare(sql))
        return errorOf(query);
    return execPrepared(query, binds);
}

// Does not reconnect: a prepared statement belongs to the connection it was prepared on.
std::optional<Error> execPrepared(QSqlQuery &query, std::initializer_list<Bind> binds)
{
    for (const auto &[name, value] : binds)
        query.bindValue(QString::fromLatin1(name), value);
    if (!query.exec())
        return errorOf(query);
    return std::nullopt;
}

std::optional<Error> exec(QSqlQuery &query, const QString &sql, const QVariantList &positional)
{
    if (auto e = ServerConnection::reconnect(query.driver()))
        return e;
    if (!query.prepare(sql))
        return errorOf(query);
    for (int i = 0; i < positional.size(); ++i)
        query.bindValue(i, positional.at(i));
    if (!query.exec())
        return errorOf(query);
    return std::nullopt;
}

std::optional<Error> execute(const QSqlDatabase &db, const QString &sql, std::initializer_list<Bind> binds)
{
    QSqlQuery q(db);
    return exec(q, sql, binds);
}

bool onServer(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

// On a server the clause is appended to the text, so `sql` must end without a semicolon or a
// RETURNING of its own. `id` is 0 after a failed INSERT.
std::optional<Error> insertReturningId(QSqlQuery &query, const QString &sql, std::initializer_list<Bind> binds,
                                       qint64 &id)
{
    id = 0;
    const bool server = query.driver() && query.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    if (auto e = exec(query, server ? sql + QStringLiteral(" RETURNING ID") : sql, binds))
        return e;
    if (server) {
        if (!query.next())
            return Error::database(QStringLiteral("The new row's ID was not returned."));
        id = query.value(0).toLongLong();
    } else {
        id = query.lastInsertId().toLongLong();
    }
    return std::nullopt;
}

QString noCase(const QSqlDatabase &db, const QString &column)
{
    // translate() folds A to Z alone, as NOCASE does, whereas lower() could follow the server's
    // locale: Zeta becomes zeta, but Ä stays. `column` goes into the text as it is, so it must be
    // a column name and not a user's input.
    if (onServer(db))
        return QStringLiteral("translate(%1, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') COLLATE \"C\"")
            .arg(column);
    return column + QStringLiteral(" COLLATE NOCASE");
}

QString byteOrder(const QSqlDatabase &db, const QString &column)
{
    return onServer(db) ? column + QStringLiteral(" COLLATE \"C\"") : column;
}

std::optional<Error> executeDirect(const QSqlDatabase &db, const QString &sql)
{
    if (auto e = ServerConnection::reconnect(db))
        return e;
    QSqlQuery q(db);
    if (!q.exec(sql))
        return errorOf(q);
    return std::nullopt;
}

std::optional<Error> scalar(const QSqlDatabase &db, const QString &sql, QVariant &out,
                            std::initializer_list<Bind> binds)
{
    QSqlQuery q(db);
    if (auto e = exec(q, sql, binds))
        return e;
    out = q.next() ? q.value(0) : QVariant();
    return std::nullopt;
}

} // namespace tarvik
