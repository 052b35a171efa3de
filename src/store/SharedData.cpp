#include "SharedData.h"

#include "Database.h"
#include "Schema.h"
#include "ServerSchema.h"
#include "Sql.h"
#include "Transaction.h"
#include "VersionedWrite.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <array>

namespace tarvik::SharedData {

namespace {

struct Table
{
    const char *name;
    const char *columns;
    const char *order;
    // The filter of a run's rows (":unit" bound), or null: every row is copied.
    const char *unitFilter;
};

// Every master field, in the order of the data file's tables.
const std::array<Table, 7> Tables{{
    {"Currency", "ID, Name, Abbreviation, Rate_To_USD", "ID", nullptr},
    {"Category", "ID, Category", "ID", nullptr},
    {"Business_Units", "ID, Name, Currency_ID, Shares, Debt, Comments, Qualified, Selected", "ID", nullptr},
    {"CPI", "ID, Currency_id, Year, CPI, Locked", "ID", nullptr},
    {"Investment", "ID, BU_ID, Name, Category_ID, IWACC, In_Use_Year, In_Use_Month, Of_Use_Year, Of_Use_Month", "ID",
     "BU_ID = :unit"},
    {"Sub_Investment", "ID, Investment_ID, Amount, YI, MI, Tmp", "ID",
     "Investment_ID IN (SELECT ID FROM Investment WHERE BU_ID = :unit)"},
    {"Cash_Flow_Data", "BU_id, Year, Sales, Costs, Working_Capital, N_S_I, Production_Volume", "BU_id, Year",
     "BU_id = :unit"},
}};

int columnCount(const Table &t)
{
    return int(QString::fromLatin1(t.columns).count(QLatin1Char(',')) + 1);
}

QString insertSql(const Table &t, const QString &schema)
{
    QStringList marks;
    for (int i = 0; i < columnCount(t); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1%2 (%3) VALUES (%4)")
        .arg(schema, QLatin1String(t.name), QLatin1String(t.columns), marks.join(QStringLiteral(", ")));
}

// Copies the rows `select` reads into `insert`, one prepared statement for all of them.
std::optional<Error> copyRows(QSqlQuery &select, QSqlQuery &insert, int columns, int &count)
{
    while (select.next()) {
        for (int i = 0; i < columns; ++i)
            insert.bindValue(i, select.value(i));
        if (!insert.exec())
            return errorOf(insert);
        ++count;
    }
    return std::nullopt;
}

std::optional<Error> prepare(QSqlQuery &q, const QString &sql)
{
    if (!q.prepare(sql))
        return errorOf(q);
    return std::nullopt;
}

// The server's missing years of a unit, by the rule the run follows: when the unit's figures
// do not cover every year its investments with outlays are in use, every year from the
// first in-use year to the last off-use year of all its investments gets a row.
const char *const AddMissingYears = R"(
    INSERT INTO Cash_Flow_Data (BU_id, Year)
    SELECT :unit, y FROM
        (SELECT min(i.In_Use_Year) AS f, max(i.Of_Use_Year) AS l FROM Investment i
         JOIN Sub_Investment s ON s.Investment_ID = i.ID WHERE i.BU_ID = :unit) r,
        (SELECT min(i.In_Use_Year) AS f, max(i.Of_Use_Year) AS l FROM Investment i WHERE i.BU_ID = :unit) a,
        generate_series(a.f, a.l) AS y
    WHERE r.f IS NOT NULL AND NOT (r.l IS NOT NULL AND
        (SELECT count(*) FROM Cash_Flow_Data c WHERE c.BU_id = :unit AND c.Year BETWEEN r.f AND r.l) > 0 AND
        (SELECT count(*) FROM Cash_Flow_Data c WHERE c.BU_id = :unit AND c.Year BETWEEN r.f AND r.l) >= r.l - r.f + 1)
    ON CONFLICT DO NOTHING
    RETURNING Year)";

} // namespace

bool isServerConnect(const QString &connect)
{
    return connect.startsWith(ServerPrefix, Qt::CaseInsensitive);
}

QStringList tableNames()
{
    QStringList names;
    for (const Table &t : Tables)
        names << QLatin1String(t.name);
    return names;
}

QStringList fieldNames(const QString &table)
{
    for (const Table &t : Tables)
        if (table.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(t.columns).split(QStringLiteral(", "));
    return {};
}

QString describe(const ServerConnection::Settings &settings)
{
    const QString db = settings.value(QStringLiteral("dbname"));
    const QString host = settings.value(QStringLiteral("host"));
    const QString service = settings.value(QStringLiteral("service"));
    QString text = db.isEmpty() ? QStringLiteral("(default database)") : db;
    if (!host.isEmpty())
        text += QStringLiteral(" on ") + host;
    if (!settings.value(QStringLiteral("port")).isEmpty())
        text += QLatin1Char(':') + settings.value(QStringLiteral("port"));
    if (!service.isEmpty())
        text += QStringLiteral(" (service ") + service + QLatin1Char(')');
    return text;
}

std::optional<Error> serverLink(const QSqlDatabase &local, ServerConnection::Settings &settings)
{
    settings = ServerConnection::Settings();
    QVariant connect;
    if (auto e = scalar(local, QStringLiteral("SELECT Connect FROM main.Linked_Tables ORDER BY rowid LIMIT 1"), connect))
        return e;
    const QString text = connect.toString();
    if (!isServerConnect(text))
        return std::nullopt;
    return ServerConnection::parse(text.mid(ServerPrefix.size()), settings);
}

std::optional<Error> linkServer(QSqlDatabase &local, const ServerConnection::Settings &settings)
{
    if (settings.value(QStringLiteral("password")).size())
        return Error::database(QStringLiteral("A password does not belong in the server connection."));
    {
        Transaction t(local);
        if (auto e = t.begun())
            return e;
        if (auto e = execute(local, QStringLiteral("UPDATE main.Linked_Tables SET Connect = :connect"),
                             {{":connect", ServerPrefix + settings.text()}}))
            return e;
        if (auto e = Schema::createMasterCopy(local))
            return e;
        if (auto e = t.commit())
            return e;
    }
    // The data file attached before is let go; the stored queries now read the local copy.
    Database::applyLinks(local);
    return std::nullopt;
}

std::optional<Error> openServer(const ServerConnection::Settings &settings, QSqlDatabase &server, bool &mayChange,
                                const QString &password)
{
    mayChange = false;
    QSqlDatabase db;
    if (auto e = ServerConnection::open(settings, db, password))
        return e;
    auto fail = [&](const Error &e) {
        const QString name = db.connectionName();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return e;
    };
    if (auto e = ServerSchema::upgrade(db))
        return fail(*e);
    if (auto e = ServerSchema::mayChange(db, mayChange))
        return fail(*e);
    server = db;
    return std::nullopt;
}

std::optional<Error> holdsData(const QSqlDatabase &db, bool &holds)
{
    holds = false;
    for (const Table &t : Tables) {
        if (qstrcmp(t.name, "Category") == 0)
            continue;
        QVariant any;
        if (auto e = scalar(db, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QLatin1String(t.name)), any))
            return e;
        if (!any.isNull()) {
            holds = true;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<Error> copy(const QSqlDatabase &source, const QSqlDatabase &target, QList<std::pair<QString, int>> &counts,
                          const QString &from)
{
    counts.clear();
    bool holds = false;
    if (auto e = holdsData(target, holds))
        return e;
    if (holds)
        return Error::database(QStringLiteral("The target holds master data already; copy-data fills only an empty one."));
    // The source is read in one transaction too, so that its tables agree with each other.
    Transaction read(source);
    if (auto e = read.begun())
        return e;
    Transaction t(target);
    if (auto e = t.begun())
        return e;
    // The target's own categories give way to the source's.
    if (auto e = execute(target, QStringLiteral("DELETE FROM Category")))
        return e;
    for (const Table &table : Tables) {
        QSqlQuery select(source), insert(target);
        select.setForwardOnly(true);
        if (auto e = exec(select, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                      .arg(QLatin1String(table.columns), QLatin1String(table.name), QLatin1String(table.order))))
            return e;
        if (auto e = prepare(insert, insertSql(table, QString())))
            return e;
        int count = 0;
        if (auto e = copyRows(select, insert, columnCount(table), count))
            return e;
        counts.append({QLatin1String(table.name), count});
        // A server hands out the next IDs from a sequence, which given IDs do not move.
        if (onServer(target) && qstrcmp(table.order, "ID") == 0 && qstrcmp(table.name, "Category") != 0) {
            QVariant ignored;
            if (auto e = scalar(target,
                                QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'id'), "
                                               "coalesce((SELECT max(ID) FROM %1), 0) + 1, false)")
                                    .arg(QString::fromLatin1(table.name).toLower()),
                                ignored))
                return e;
        }
    }
    // The rows came in whole from elsewhere: their history says so once per unit and currency
    // (their lines of every field would bury it), the source keeps its own.
    for (const auto &[table, owner] : {std::pair{"Business_Units", VersionedWrite::Row::Owner::OwnUnit},
                                       std::pair{"Currency", VersionedWrite::Row::Owner::OwnCurrency}}) {
        QSqlQuery ids(target);
        if (auto e = exec(ids, QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(QLatin1String(table))))
            return e;
        QList<QVariant> copied;
        while (ids.next())
            copied << ids.value(0);
        ids.finish();
        for (const QVariant &id : copied) {
            const VersionedWrite::Row row{QLatin1String(table), {{QStringLiteral("ID"), id}}, QVariant(), QVariant(),
                                          owner};
            if (auto e = VersionedWrite::recordChange(target, row, QStringLiteral("Added"), QStringLiteral("Copied from"),
                                                      QVariant(), from))
                return e;
        }
    }
    if (auto e = t.commit())
        return e;
    return read.commit();
}

namespace {

// The units' missing years added on the server, in a transaction of their own, each filed.
std::optional<Error> addMissingYears(const QSqlDatabase &server, const QList<int> &units)
{
    Transaction add(server);
    if (auto e = add.begun())
        return e;
    QSqlQuery q(server);
    if (!q.prepare(QString::fromLatin1(AddMissingYears)))
        return errorOf(q);
    for (int unit : units) {
        if (auto e = execPrepared(q, {{":unit", unit}}))
            return e;
        QList<QVariant> added;
        while (q.next())
            added << q.value(0);
        for (const QVariant &year : added)
            if (auto e = VersionedWrite::recordAddedYear(server, unit, year))
                return e;
    }
    q = QSqlQuery();
    return add.commit();
}

} // namespace

std::optional<Error> refreshForRun(const QSqlDatabase &local, const QSqlDatabase &server, const QList<int> &units,
                                   bool mayChange)
{
    if (mayChange && !units.isEmpty())
        if (auto e = addMissingYears(server, units))
            return e;
    if (auto e = executeDirect(server, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")))
        return e;
    // One snapshot: a connection lost during the read is not opened again before it ends.
    ServerConnection::workBegun(server);
    struct EndRead
    {
        const QSqlDatabase &db;
        ~EndRead()
        {
            executeDirect(db, QStringLiteral("COMMIT"));
            ServerConnection::workEnded(db);
        }
    } endRead{server};

    Transaction write(local);
    if (auto e = write.begun())
        return e;
    // A local file linked by an earlier program may lack part of its copy.
    if (auto e = Schema::createMasterCopy(local))
        return e;
    QStringList unitList;
    for (int unit : units)
        unitList << QString::number(unit);
    for (const Table &table : Tables) {
        const QString sql = QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(table.columns), QLatin1String(table.name));
        const QString where = table.unitFilter ? QStringLiteral(" WHERE ") + QLatin1String(table.unitFilter) : QString();
        const QString order = QStringLiteral(" ORDER BY ") + QLatin1String(table.order);
        // A table whose rows are those of the last refresh stays as it is: the copy of a
        // large unit is the dearest part of a run. The fingerprint is the server's text of
        // every row (doubles in their exact shortest form), for the same units. The yearly
        // figures are always copied: a reader's run adds its missing years to the copy alone.
        QString stamp;
        if (qstrcmp(table.name, "Cash_Flow_Data") != 0) {
            QSqlQuery f(server);
            const QString fingerprint = QStringLiteral("SELECT md5(coalesce(string_agg(t::text, '|'%1), '')) FROM (%2%3) t")
                                            .arg(order, sql, where);
            if (!f.prepare(fingerprint))
                return errorOf(f);
            stamp = table.unitFilter ? unitList.join(QLatin1Char(',')) + QLatin1Char(':') : QString();
            for (int unit : table.unitFilter ? units : QList<int>{0}) {
                if (auto e = execPrepared(f, {{":unit", unit}}))
                    return e;
                stamp += f.next() ? f.value(0).toString() : QString();
            }
            QVariant kept;
            if (auto e = scalar(local, QStringLiteral("SELECT Stamp FROM main.Master_Copy WHERE Name = :name"), kept,
                                {{":name", QLatin1String(table.name)}}))
                return e;
            if (kept.toString() == stamp)
                continue;
        }
        if (auto e = execute(local, QStringLiteral("DELETE FROM main.%1").arg(QLatin1String(table.name))))
            return e;
        QSqlQuery select(server), insert(local);
        select.setForwardOnly(true);
        if (auto e = prepare(insert, insertSql(table, QStringLiteral("main."))))
            return e;
        int count = 0;
        if (!table.unitFilter) {
            if (auto e = exec(select, sql + order))
                return e;
            if (auto e = copyRows(select, insert, columnCount(table), count))
                return e;
        } else {
            if (auto e = prepare(select, sql + where + order))
                return e;
            for (int unit : units) {
                if (auto e = execPrepared(select, {{":unit", unit}}))
                    return e;
                if (auto e = copyRows(select, insert, columnCount(table), count))
                    return e;
            }
        }
        if (!stamp.isEmpty())
            if (auto e = execute(local, QStringLiteral("INSERT OR REPLACE INTO main.Master_Copy (Name, Stamp) VALUES (:name, :stamp)"),
                                 {{":name", QLatin1String(table.name)}, {":stamp", stamp}}))
                return e;
    }
    return write.commit();
}

} // namespace tarvik::SharedData
