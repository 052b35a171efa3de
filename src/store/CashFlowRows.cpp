#include "CashFlowRows.h"

#include "ServerConnection.h"
#include "Sql.h"

#include <QSqlTableModel>

#include <algorithm>

namespace tarvik::CashFlowRows {

namespace {

QString shownTable(const QSqlDatabase &db)
{
    // A server names its temporary schema pg_temp, and does not prepare CREATE.
    return onServer(db) ? QStringLiteral("pg_temp.Shown_Unit") : QStringLiteral("temp.Shown_Unit");
}

// The session of `db` the model's temporary table was made in, by model.
const char *const SessionProperty = "tarvik_shown_session";

std::optional<Error> showUnit(const QSqlDatabase &db, int unitId, QSqlTableModel &model)
{
    const QString shown = shownTable(db);
    if (auto e = executeDirect(db, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS Shown_Unit (ID INTEGER)")))
        return e;
    if (auto e = execute(db, QStringLiteral("DELETE FROM ") + shown))
        return e;
    if (auto e = execute(db, QStringLiteral("INSERT INTO %1 (ID) VALUES (:unit)").arg(shown), {{":unit", unitId}}))
        return e;
    model.setProperty(SessionProperty, ServerConnection::session(db));
    return std::nullopt;
}

} // namespace

std::optional<Error> keepBound(const QSqlDatabase &db, int unitId, QSqlTableModel &model)
{
    if (!onServer(db))
        return std::nullopt;
    // A lost connection is opened again first, so that its session is the one to compare.
    if (auto e = ServerConnection::reconnect(db))
        return e;
    if (model.property(SessionProperty).toULongLong() == ServerConnection::session(db))
        return std::nullopt;
    return showUnit(db, unitId, model);
}

std::optional<Error> bind(const QSqlDatabase &db, int unitId, QSqlTableModel &model)
{
    const QString shown = shownTable(db);
    if (auto e = showUnit(db, unitId, model))
        return e;
    // The server folds unquoted names to lower case, and Qt looks the table up as given.
    model.setTable(onServer(db) ? QStringLiteral("cash_flow_data") : QStringLiteral("Cash_Flow_Data"));
    model.setFilter(QStringLiteral("BU_id = (SELECT ID FROM %1)").arg(shown));
    model.setSort(model.fieldIndex(QStringLiteral("Year")), Qt::AscendingOrder);
    if (!model.select())
        return errorOf(model.lastError(), db.driver());
    while (model.canFetchMore())
        model.fetchMore();
    return std::nullopt;
}

std::optional<Error> versions(const QSqlDatabase &db, int unitId, QMap<int, qint64> &out, bool forWrite)
{
    out.clear();
    QSqlQuery q(db);
    // In the years' order: two writers lock them alike and never wait for each other in a ring.
    const QString lock = forWrite && onServer(db) ? QStringLiteral(" ORDER BY Year FOR UPDATE") : QString();
    if (auto e = exec(q, QStringLiteral("SELECT Year, Row_Version FROM Cash_Flow_Data WHERE BU_id = :unit") + lock,
                      {{":unit", unitId}}))
        return e;
    while (q.next())
        out.insert(q.value(0).toInt(), q.value(1).toLongLong());
    return std::nullopt;
}

std::optional<Error> saveYear(const QSqlDatabase &db, int unitId, int year, const VersionedWrite::Fields &figures,
                              qint64 &version, WriteCheck check)
{
    // Only the figure columns: the key stays as the row was made.
    static const QStringList writable{QStringLiteral("Sales"), QStringLiteral("Costs"),
                                      QStringLiteral("Working_Capital"), QStringLiteral("N_S_I"),
                                      QStringLiteral("Production_Volume")};
    // A server's model names the columns in lower case: the names written are our own.
    VersionedWrite::Fields named;
    for (const auto &[field, value] : figures) {
        const auto known = std::find_if(writable.begin(), writable.end(), [&name = field](const QString &w) {
            return w.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (known == writable.end())
            return Error::invalidArgument();
        named.append({*known, value});
    }
    const VersionedWrite::Row row{QStringLiteral("Cash_Flow_Data"),
                                  {{QStringLiteral("BU_id"), unitId}, {QStringLiteral("Year"), year}},
                                  unitId,
                                  QVariant()};
    qint64 written = 0;
    if (auto e = VersionedWrite::update(db, row, named, version, check, written))
        return e;
    version = written;
    return std::nullopt;
}

} // namespace tarvik::CashFlowRows
