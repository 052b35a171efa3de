/*
 * Lists, looks up and stores currencies together with the Row_Version they were read at. named()
 * and fillModel() make the same selection, one as a list and one as a model; load() fetches a
 * single row. The version goes back in through save(), which hands it to VersionedWrite and leaves
 * the new one in the caller's CurrencyRow, ready for a further save without reading again.
 */
#include "CurrencyRows.h"

#include "ServerConnection.h"
#include "Sql.h"

#include <QSqlQueryModel>

namespace tarvik::CurrencyRows {

std::optional<Error> named(const QSqlDatabase &db, Order order, QList<CurrencyRow> &out)
{
    out.clear();
    QSqlQuery q(db);
    const QString orderBy =
        order == Order::Name ? noCase(db, QStringLiteral("Name")) + QStringLiteral(", ID") : QStringLiteral("ID");
    if (auto e = exec(q, QStringLiteral("SELECT ID, Name, Abbreviation, Rate_To_USD, Row_Version FROM Currency "
                                        "WHERE Name IS NOT NULL AND Name <> '' ORDER BY ") +
                             orderBy))
        return e;
    while (q.next())
        out.append({qint32(q.value(0).toInt()), q.value(1).toString(), q.value(2).toString(), q.value(3),
                    q.value(4).toLongLong()});
    return std::nullopt;
}

std::optional<Error> fillModel(const QSqlDatabase &db, QSqlQueryModel &model)
{
    // The model runs its query itself and not through exec(), so the reconnect comes first and the
    // error is fetched from the model afterwards.
    if (auto e = ServerConnection::reconnect(db))
        return e;
    model.setQuery(QStringLiteral("SELECT ID, Name, Abbreviation, Rate_To_USD, Row_Version FROM Currency "
                                  "WHERE Name IS NOT NULL AND Name <> '' ORDER BY ") +
                       noCase(db, QStringLiteral("Name")) + QStringLiteral(", ID"),
                   db);
    if (model.lastError().isValid())
        return errorOf(model.lastError(), db.driver());
    // QSqlQueryModel reads in batches where the driver cannot tell the result size, as with
    // SQLite; without the loop rowCount() would cover just the rows fetched so far.
    while (model.canFetchMore())
        model.fetchMore();
    return std::nullopt;
}

std::optional<Error> abbreviationTaken(const QSqlDatabase &db, const QString &abbreviation, qint32 exceptId,
                                       bool &taken)
{
    QVariant count;
    // Both sides are trimmed and upper-cased, so " usd" clashes with "USD". A null abbreviation
    // matches nothing.
    if (auto e = scalar(
            db,
            QStringLiteral("SELECT count(*) FROM Currency WHERE upper(trim(Abbreviation)) = upper(:abbreviation) "
                           "AND ID <> :id"),
            count, {{":abbreviation", abbreviation.trimmed()}, {":id", exceptId}}))
        return e;
    taken = count.toInt() > 0;
    return std::nullopt;
}

std::optional<Error> load(const QSqlDatabase &db, qint32 id, CurrencyRow &out, bool &found)
{
    found = false;
    QSqlQuery q(db);
    if (auto e =
            exec(q, QStringLiteral("SELECT Name, Abbreviation, Rate_To_USD, Row_Version FROM Currency WHERE ID = :id"),
                 {{":id", id}}))
        return e;
    // A missing currency is no Error: `found` stays false and `out` keeps its content.
    if (!q.next())
        return std::nullopt;
    found = true;
    out = {id, q.value(0).toString(), q.value(1).toString(), q.value(2), q.value(3).toLongLong()};
    return std::nullopt;
}

std::optional<Error> save(const QSqlDatabase &db, CurrencyRow &currency, WriteCheck check)
{
    const VersionedWrite::Row row{QStringLiteral("Currency"),
                                  {{QStringLiteral("ID"), currency.id}},
                                  QVariant(),
                                  QVariant(),
                                  VersionedWrite::Row::Owner::OwnCurrency};
    const VersionedWrite::Fields values{{QStringLiteral("Name"), currency.name},
                                        {QStringLiteral("Abbreviation"), currency.abbreviation},
                                        {QStringLiteral("Rate_To_USD"), currency.rate}};
    if (currency.id == 0) {
        QVariant id;
        if (auto e = VersionedWrite::insert(db, row, values, &id))
            return e;
        currency.id = qint32(id.toInt());
        // The insert hands back no version, so this counts on a new row starting at 1; with
        // another start the next save under WriteCheck::Version would not match.
        currency.version = 1;
        return std::nullopt;
    }
    // Kept apart from currency.version, so that a failed update leaves the version that was read
    // in place.
    qint64 written = 0;
    if (auto e = VersionedWrite::update(db, row, values, currency.version, check, written))
        return e;
    currency.version = written;
    return std::nullopt;
}

} // namespace tarvik::CurrencyRows
