#include "Sql.h"

namespace tarvik {

Error errorOf(const QSqlError &error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    if (text.isEmpty())
        text = QStringLiteral("Unknown database error");
    return Error::database(text);
}

std::optional<Error> exec(QSqlQuery &query, const QString &sql, std::initializer_list<Bind> binds)
{
    if (!query.prepare(sql))
        return errorOf(query.lastError());
    return execPrepared(query, binds);
}

std::optional<Error> execPrepared(QSqlQuery &query, std::initializer_list<Bind> binds)
{
    for (const auto &[name, value] : binds)
        query.bindValue(QString::fromLatin1(name), value);
    if (!query.exec())
        return errorOf(query.lastError());
    return std::nullopt;
}

std::optional<Error> exec(QSqlQuery &query, const QString &sql, const QVariantList &positional)
{
    if (!query.prepare(sql))
        return errorOf(query.lastError());
    for (int i = 0; i < positional.size(); ++i)
        query.bindValue(i, positional.at(i));
    if (!query.exec())
        return errorOf(query.lastError());
    return std::nullopt;
}

std::optional<Error> execute(const QSqlDatabase &db, const QString &sql, std::initializer_list<Bind> binds)
{
    QSqlQuery q(db);
    return exec(q, sql, binds);
}

std::optional<Error> executeDirect(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        return errorOf(q.lastError());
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
