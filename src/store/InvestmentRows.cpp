/*
 * Reads and writes the investments of a business unit together with their outlays, the
 * Sub_Investment rows. save() and remove() each use one transaction: they check that the
 * investment belongs to the unit, write the Investment row through VersionedWrite with the version
 * the caller loaded, and record the outlays as text in the history. Outlays are written without a
 * version of their own and are replaced as a whole beside the versioned row. A caller therefore
 * gets the version from load() and hands it back when saving or removing.
 */
#include "InvestmentRows.h"

#include "Sql.h"

namespace tarvik::InvestmentRows {

std::optional<Error> categories(const QSqlDatabase &db, QList<CategoryRow> &out)
{
    // Emptied before the query, so after an error the caller holds an empty list and not an old
    // one.
    out.clear();
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("SELECT ID, Category FROM Category ORDER BY Category")))
        return e;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString()});
    return std::nullopt;
}

std::optional<Error> summary(const QSqlDatabase &db, int unitId, std::optional<int> category,
                             QList<InvestmentSummaryRow> &out)
{
    out.clear();
    QSqlQuery q(db);
    // One row per investment, with its outlays summed. The inner joins leave out an investment
    // that has no outlays or no matching category. Without a category :all is 1 and the category
    // test no longer matters; with category 3, :all is 0 and only ID 3 passes. The ID at the end
    // of the sort keeps ties in a fixed order.
    if (auto e =
            exec(q,
                 QStringLiteral(
                     "SELECT Investment.Name AS Name, Category.Category AS Category, "
                     "SUM(Sub_Investment.Amount) AS \"Amount (N)\", Investment.IWACC AS WACC, "
                     "Investment.In_Use_Year AS \"In Use\", Investment.Of_Use_Year AS \"Off Use\", Investment.ID AS ID "
                     "FROM Business_Units "
                     "JOIN Investment ON Business_Units.ID = Investment.BU_ID "
                     "JOIN Category ON Investment.Category_ID = Category.ID "
                     "JOIN Sub_Investment ON Investment.ID = Sub_Investment.Investment_ID "
                     "WHERE Business_Units.ID = :unit AND (:all <> 0 OR Category.ID = :category) "
                     "GROUP BY Investment.ID, Category.Category "
                     "ORDER BY Category.Category, Investment.In_Use_Year, Investment.Of_Use_Year DESC, Investment.ID"),
                 {{":unit", unitId}, {":all", category ? 0 : 1}, {":category", category.value_or(0)}}))
        return e;
    while (q.next())
        out.append({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6)});
    return std::nullopt;
}

std::optional<Error> load(const QSqlDatabase &db, int id, int unitId, InvestmentRow &out, bool &found)
{
    // No error with `found` false means that the unit has no such investment; `out` is then left
    // untouched.
    found = false;
    QSqlQuery q(db);
    if (auto e = exec(q,
                      QStringLiteral("SELECT Name, Category_ID, IWACC, In_Use_Year, In_Use_Month, Of_Use_Year, "
                                     "Of_Use_Month, Row_Version FROM Investment WHERE ID = :id AND BU_ID = :unit"),
                      {{":id", id}, {":unit", unitId}}))
        return e;
    if (!q.next())
        return std::nullopt;
    found = true;
    out = {id,         unitId,     q.value(0), q.value(1), q.value(2),
           q.value(3), q.value(4), q.value(5), q.value(6), q.value(7).toLongLong()};
    return std::nullopt;
}

std::optional<Error> outlays(const QSqlDatabase &db, int investmentId, QList<OutlayRow> &out)
{
    out.clear();
    QSqlQuery q(db);
    // Ordering by ID gives back the order in which replaceOutlays() inserted the rows.
    if (auto e =
            exec(q, QStringLiteral("SELECT Amount, YI, MI FROM Sub_Investment WHERE Investment_ID = :id ORDER BY ID"),
                 {{":id", investmentId}}))
        return e;
    while (q.next())
        out.append({q.value(0), q.value(1), q.value(2)});
    return std::nullopt;
}

namespace {

// The outlays as the history shows them: "year/month amount" in the stored order.
std::optional<Error> outlaysText(const QSqlDatabase &db, int investmentId, QString &out)
{
    QList<OutlayRow> rows;
    if (auto e = outlays(db, investmentId, rows))
        return e;
    QStringList parts;
    // Two outlays give "2023/3 1200.5; 2023/9 800"; none give an empty text, which the callers
    // record as null.
    for (const OutlayRow &o : rows)
        parts << QStringLiteral("%1/%2 %3").arg(o.year.toString(), o.month.toString(), o.amount.toString());
    out = parts.join(QStringLiteral("; "));
    return std::nullopt;
}

std::optional<Error> replaceOutlays(const QSqlDatabase &db, int investmentId, std::span<const OutlayRow> outlays)
{
    // Old rows are deleted and new ones inserted, so outlays change their IDs on each save, and an
    // empty span just removes them. This must run inside the caller's transaction: an insert that
    // fails halfway would otherwise leave part of the list.
    if (auto e = execute(db, QStringLiteral("DELETE FROM Sub_Investment WHERE Investment_ID = :id"),
                         {{":id", investmentId}}))
        return e;
    QSqlQuery q(db);
    // Prepared once and run for each outlay with new values.
    if (!q.prepare(QStringLiteral(
            "INSERT INTO Sub_Investment (Investment_ID, Amount, YI, MI) VALUES (:id, :amount, :year, :month)")))
        return errorOf(q);
    for (const OutlayRow &o : outlays)
        if (auto e =
                execPrepared(q, {{":id", investmentId}, {":amount", o.amount}, {":year", o.year}, {":month", o.month}}))
            return e;
    return std::nullopt;
}

VersionedWrite::Row investmentRow(int id, int unitId)
{
    // save() passes ID 0 for an insert, as the ID doesn't exist yet, and the real one for the
    // history entry.
    return {QStringLiteral("Investment"), {{QStringLiteral("ID"), id}}, unitId, QVariant()};
}

} // namespace

std::optional<Error> save(const QSqlDatabase &db, InvestmentRow &investment, std::span<const OutlayRow> outlays,
                          WriteCheck check)
{
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    const InvestmentRow &v = investment;
    // BU_ID is left out and added for an insert alone, so an update can't move an investment to
    // another unit.
    const VersionedWrite::Fields values{{QStringLiteral("Name"), v.name},
                                        {QStringLiteral("Category_ID"), v.categoryId},
                                        {QStringLiteral("IWACC"), v.wacc},
                                        {QStringLiteral("In_Use_Year"), v.inUseYear},
                                        {QStringLiteral("In_Use_Month"), v.inUseMonth},
                                        {QStringLiteral("Of_Use_Year"), v.ofUseYear},
                                        {QStringLiteral("Of_Use_Month"), v.ofUseMonth}};
    int written = v.id;
    // insert() hands back no version, so a new row is reported with 1; update() sets the value
    // itself.
    qint64 version = 1;
    QString before;
    if (v.id == 0) {
        QVariant id;
        if (auto e = VersionedWrite::insert(db, investmentRow(0, v.unitId),
                                            VersionedWrite::Fields{{QStringLiteral("BU_ID"), v.unitId}} + values, &id))
            return e;
        written = id.toInt();
    } else {
        // Another unit's investment of the same ID is no row of this one.
        QVariant owner;
        if (auto e = scalar(db, QStringLiteral("SELECT BU_ID FROM Investment WHERE ID = :id"), owner, {{":id", v.id}}))
            return e;
        // A null owner means the row is gone. Both cases give the same error.
        if (owner.isNull() || owner.toInt() != v.unitId)
            return Error::deletedByOther();
        // Has to be read before replaceOutlays() deletes the rows it describes.
        if (auto e = outlaysText(db, v.id, before))
            return e;
        // Comes before the outlays are replaced, so a refused update returns with them untouched.
        if (auto e = VersionedWrite::update(db, investmentRow(v.id, v.unitId), values, v.version, check, version))
            return e;
    }
    if (auto e = replaceOutlays(db, written, outlays))
        return e;
    QString after;
    // Read back from the table and not taken from the argument, so that both history texts are
    // made from stored values in the same way.
    if (auto e = outlaysText(db, written, after))
        return e;
    if (auto e = VersionedWrite::recordChange(
            db, investmentRow(written, v.unitId), v.id == 0 ? QStringLiteral("Added") : QStringLiteral("Changed"),
            QStringLiteral("Outlays"), before.isEmpty() ? QVariant() : QVariant(before),
            after.isEmpty() ? QVariant() : QVariant(after)))
        return e;
    if (auto e = t.commit())
        return e;
    // Set only after the commit. After a failure the caller still has the old ID and version, and
    // a new investment keeps ID 0, so saving again inserts it.
    investment.id = written;
    investment.version = version;
    return std::nullopt;
}

std::optional<Error> removeTemporaryOutlays(const QSqlDatabase &db, int investmentId, bool &removed)
{
    // Stays false on an error too. Only rows with a non-zero Tmp go, with no version check and no
    // history entry.
    removed = false;
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("DELETE FROM Sub_Investment WHERE Investment_ID = :id AND Tmp <> 0"),
                      {{":id", investmentId}}))
        return e;
    removed = q.numRowsAffected() > 0;
    return std::nullopt;
}

std::optional<Error> remove(const QSqlDatabase &db, int id, int unitId, qint64 version, WriteCheck check)
{
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    QVariant owner;
    if (auto e = scalar(db, QStringLiteral("SELECT BU_ID FROM Investment WHERE ID = :id"), owner, {{":id", id}}))
        return e;
    if (owner.isNull() || owner.toInt() != unitId)
        return Error::deletedByOther();
    QString before;
    // Taken while the rows still exist; the history entry below needs their text.
    if (auto e = outlaysText(db, id, before))
        return e;
    // Outlays go first because they refer to the investment. The version is checked only in the
    // next step, but a refusal there returns before commit(), so this delete isn't committed
    // either.
    if (auto e = execute(db, QStringLiteral("DELETE FROM Sub_Investment WHERE Investment_ID = :id"), {{":id", id}}))
        return e;
    if (auto e = VersionedWrite::remove(db, investmentRow(id, unitId), version, check))
        return e;
    if (auto e = VersionedWrite::recordChange(db, investmentRow(id, unitId), QStringLiteral("Deleted"),
                                              QStringLiteral("Outlays"),
                                              before.isEmpty() ? QVariant() : QVariant(before), QVariant()))
        return e;
    return t.commit();
}

std::optional<Error> first(const QSqlDatabase &db, int unitId, int &id)
{
    QVariant value;
    if (auto e = scalar(db, QStringLiteral("SELECT ID FROM Investment WHERE BU_ID = :unit ORDER BY ID LIMIT 1"), value,
                        {{":unit", unitId}}))
        return e;
    // 0 stands for a unit without investments, the same value save() takes for an investment not
    // yet stored.
    id = value.isNull() ? 0 : value.toInt();
    return std::nullopt;
}

} // namespace tarvik::InvestmentRows
