#include "InvestmentRows.h"

#include "Sql.h"

namespace tarvik::InvestmentRows {

std::optional<Error> categories(const QSqlDatabase &db, QList<CategoryRow> &out)
{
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
    found = false;
    QSqlQuery q(db);
    if (auto e = exec(q,
                      QStringLiteral("SELECT Name, Category_ID, IWACC, In_Use_Year, In_Use_Month, Of_Use_Year, "
                                     "Of_Use_Month FROM Investment WHERE ID = :id AND BU_ID = :unit"),
                      {{":id", id}, {":unit", unitId}}))
        return e;
    if (!q.next())
        return std::nullopt;
    found = true;
    out = {id, unitId, q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6)};
    return std::nullopt;
}

std::optional<Error> outlays(const QSqlDatabase &db, int investmentId, QList<OutlayRow> &out)
{
    out.clear();
    QSqlQuery q(db);
    if (auto e =
            exec(q, QStringLiteral("SELECT Amount, YI, MI FROM Sub_Investment WHERE Investment_ID = :id ORDER BY ID"),
                 {{":id", investmentId}}))
        return e;
    while (q.next())
        out.append({q.value(0), q.value(1), q.value(2)});
    return std::nullopt;
}

namespace {

std::optional<Error> replaceOutlays(const QSqlDatabase &db, int investmentId, std::span<const OutlayRow> outlays)
{
    if (auto e = execute(db, QStringLiteral("DELETE FROM Sub_Investment WHERE Investment_ID = :id"),
                         {{":id", investmentId}}))
        return e;
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral(
            "INSERT INTO Sub_Investment (Investment_ID, Amount, YI, MI) VALUES (:id, :amount, :year, :month)")))
        return errorOf(q.lastError());
    for (const OutlayRow &o : outlays)
        if (auto e =
                execPrepared(q, {{":id", investmentId}, {":amount", o.amount}, {":year", o.year}, {":month", o.month}}))
            return e;
    return std::nullopt;
}

} // namespace

std::optional<Error> save(const QSqlDatabase &db, InvestmentRow &investment, std::span<const OutlayRow> outlays)
{
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    const InvestmentRow &v = investment;
    int written = v.id;
    {
        QSqlQuery q(db);
        if (v.id == 0) {
            qint64 id = 0;
            if (auto e = insertReturningId(q,
                              QStringLiteral("INSERT INTO Investment (BU_ID, Name, Category_ID, IWACC, In_Use_Year, "
                                             "In_Use_Month, Of_Use_Year, Of_Use_Month) "
                                             "VALUES (:unit, :name, :category, :wacc, :iy, :im, :oy, :om)"),
                              {{":unit", v.unitId},
                               {":name", v.name},
                               {":category", v.categoryId},
                               {":wacc", v.wacc},
                               {":iy", v.inUseYear},
                               {":im", v.inUseMonth},
                               {":oy", v.ofUseYear},
                               {":om", v.ofUseMonth}},
                              id))
                return e;
            written = int(id);
        } else {
            if (auto e =
                    exec(q,
                         QStringLiteral("UPDATE Investment SET Name = :name, Category_ID = :category, IWACC = :wacc, "
                                        "In_Use_Year = :iy, In_Use_Month = :im, Of_Use_Year = :oy, "
                                        "Of_Use_Month = :om WHERE ID = :id AND BU_ID = :unit"),
                         {{":name", v.name},
                          {":category", v.categoryId},
                          {":wacc", v.wacc},
                          {":iy", v.inUseYear},
                          {":im", v.inUseMonth},
                          {":oy", v.ofUseYear},
                          {":om", v.ofUseMonth},
                          {":id", v.id},
                          {":unit", v.unitId}}))
                return e;
            if (q.numRowsAffected() < 1)
                return Error::database(QStringLiteral("The investment is no longer stored."));
        }
    }
    if (auto e = replaceOutlays(db, written, outlays))
        return e;
    if (auto e = t.commit())
        return e;
    investment.id = written;
    return std::nullopt;
}

std::optional<Error> removeTemporaryOutlays(const QSqlDatabase &db, int investmentId, bool &removed)
{
    removed = false;
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("DELETE FROM Sub_Investment WHERE Investment_ID = :id AND Tmp <> 0"),
                      {{":id", investmentId}}))
        return e;
    removed = q.numRowsAffected() > 0;
    return std::nullopt;
}

std::optional<Error> remove(const QSqlDatabase &db, int id, int unitId)
{
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    if (auto e = execute(db, QStringLiteral("DELETE FROM Sub_Investment WHERE Investment_ID = :id"), {{":id", id}}))
        return e;
    if (auto e = execute(db, QStringLiteral("DELETE FROM Investment WHERE ID = :id AND BU_ID = :unit"),
                         {{":id", id}, {":unit", unitId}}))
        return e;
    return t.commit();
}

std::optional<Error> first(const QSqlDatabase &db, int unitId, int &id)
{
    QVariant value;
    if (auto e = scalar(db, QStringLiteral("SELECT ID FROM Investment WHERE BU_ID = :unit ORDER BY ID LIMIT 1"), value,
                        {{":unit", unitId}}))
        return e;
    id = value.isNull() ? 0 : value.toInt();
    return std::nullopt;
}

} // namespace tarvik::InvestmentRows
