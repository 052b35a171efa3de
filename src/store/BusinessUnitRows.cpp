/*
 * Reads and writes the rows of Business_Units. The readers share one column list and one row
 * conversion, while save and remove go through VersionedWrite with the Row_Version the caller read
 * before. A caller therefore loads a unit, edits that same struct and saves it, and the struct
 * then carries the version for the next save. Removing a unit also records the loss of its
 * dependent rows, all in one transaction.
 */
#include "BusinessUnitRows.h"

#include "RowChanges.h"
#include "Sql.h"
#include "Transaction.h"
#include "VersionedWrite.h"

namespace tarvik::BusinessUnitRows {

namespace {

// rowOf reads these columns by position, so a change of their order or number must be made there
// too.
const char *const Columns = "SELECT ID, Name, Currency_ID, Shares, Debt, Comments, Row_Version FROM Business_Units";

// Currency, shares and debt are passed on as QVariant so that a null stays distinct from 0.
BusinessUnitRow rowOf(const QSqlQuery &q)
{
    return {qint32(q.value(0).toInt()), q.value(1).toString(),  q.value(2), q.value(3), q.value(4),
            q.value(5).toString(),      q.value(6).toLongLong()};
}

std::optional<Error> read(const QSqlDatabase &db, bool namedOnly, QList<BusinessUnitRow> &out)
{
    out.clear();
    QSqlQuery q(db);
    // The condition ends in a space because ORDER BY is appended directly to it; an empty
    // condition leaves the space added after the column list.
    const QString where = namedOnly ? QStringLiteral("WHERE Name IS NOT NULL AND Name <> '' ") : QString();
    if (auto e = exec(q, QString::fromLatin1(Columns) + QLatin1Char(' ') + where + QStringLiteral("ORDER BY ") +
                             noCase(db, QStringLiteral("Name")) + QStringLiteral(", ID")))
        return e;
    while (q.next())
        out.append(rowOf(q));
    return std::nullopt;
}

} // namespace

std::optional<Error> named(const QSqlDatabase &db, QList<BusinessUnitRow> &out)
{
    return read(db, true, out);
}

std::optional<Error> all(const QSqlDatabase &db, QList<BusinessUnitRow> &out)
{
    return read(db, false, out);
}

std::optional<Error> withIdOrName(const QSqlDatabase &db, std::optional<qint32> id, const QString &name,
                                  QList<BusinessUnitRow> &out)
{
    out.clear();
    QSqlQuery q(db);
    // UNION drops the duplicate when one unit matches both halves: with id 7 and name "North",
    // units 7 and 9 both called "North" come back as 7, 9. Without an id a null is bound, and as
    // ID = NULL is never true, the name alone decides.
    if (auto e = exec(q,
                      QString::fromLatin1(Columns) + QStringLiteral(" WHERE ID = :id UNION ") +
                          QString::fromLatin1(Columns) + QStringLiteral(" WHERE Name = :name ORDER BY ID"),
                      {{":id", id ? QVariant(*id) : QVariant(QMetaType(QMetaType::Int))}, {":name", name}}))
        return e;
    while (q.next())
        out.append(rowOf(q));
    return std::nullopt;
}

std::optional<Error> load(const QSqlDatabase &db, qint32 id, BusinessUnitRow &out, bool &found)
{
    found = false;
    QSqlQuery q(db);
    if (auto e = exec(q, QString::fromLatin1(Columns) + QStringLiteral(" WHERE ID = :id"), {{":id", id}}))
        return e;
    // No such unit is a success with `found` false, and `out` keeps what the caller had in it.
    if (!q.next())
        return std::nullopt;
    found = true;
    out = rowOf(q);
    return std::nullopt;
}

namespace {

// Describes a unit's row to VersionedWrite. The Cash_Flow_Data writes pass a unit ID as the third
// value; here OwnUnit stands in for it, since a unit's row belongs to itself and a new one has no
// ID yet.
VersionedWrite::Row stored(qint32 id)
{
    return {QStringLiteral("Business_Units"),
            {{QStringLiteral("ID"), id}},
            QVariant(),
            QVariant(),
            VersionedWrite::Row::Owner::OwnUnit};
}

} // namespace

std::optional<Error> save(const QSqlDatabase &db, BusinessUnitRow &unit, WriteCheck check)
{
    // Empty comments are stored as null, which rowOf reads back as an empty string.
    const QVariant comments =
        unit.comments.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(unit.comments);
    const VersionedWrite::Fields values{{QStringLiteral("Name"), unit.name},
                                        {QStringLiteral("Currency_ID"), unit.currencyId},
                                        {QStringLiteral("Shares"), unit.shares},
                                        {QStringLiteral("Debt"), unit.debt},
                                        {QStringLiteral("Comments"), comments}};
    if (unit.id == 0) {
        QVariant id;
        if (auto e = VersionedWrite::insert(db, stored(0), values, &id))
            return e;
        // The struct now describes the stored row, so saving it again takes the update path and
        // names version 1, the one a new row starts with.
        unit.id = qint32(id.toInt());
        unit.version = 1;
        return std::nullopt;
    }
    // Received apart from unit.version, so a failed update leaves the struct at the version it was
    // read with.
    qint64 written = 0;
    if (auto e = VersionedWrite::update(db, stored(unit.id), values, unit.version, check, written))
        return e;
    unit.version = written;
    return std::nullopt;
}

std::optional<Error> remove(const QSqlDatabase &db, qint32 id, qint64 version, WriteCheck check)
{
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    // The unit's investments (with their outlays) and years go with it: their history says
    // so too, from the rows as they were.
    QList<RowScope> children;
    {
        // The inner block ends the query before the delete below, so no read of Investment is
        // still open by then.
        QSqlQuery q(db);
        if (auto e = exec(q, QStringLiteral("SELECT ID FROM Investment WHERE BU_ID = :id ORDER BY ID"), {{":id", id}}))
            return e;
        while (q.next())
            children.append({RowScope::Kind::Investment, q.value(0).toLongLong()});
    }
    // This scope is keyed by the unit's ID, not by a row of its own: one entry stands for all the
    // unit's years.
    children.append({RowScope::Kind::CashFlow, id});
    RowSnapshot before;
    // Must come before the delete, which takes these rows along; recordRemoved afterwards needs
    // their old contents from `before`.
    if (auto e = RowChanges::capture(db, children, before))
        return e;
    if (auto e = VersionedWrite::remove(db, stored(id), version, check))
        return e;
    if (auto e = RowChanges::recordRemoved(db, children, before))
        return e;
    return t.commit();
}

} // namespace tarvik::BusinessUnitRows
