#include "CpiRows.h"

#include "Sql.h"

#include <limits>
#include <utility>

namespace tarvik::CpiRows {

namespace {

// The ID is held as a number whose integer part names the currency.
// SQLite's CAST drops the fraction; the server's would round it: trunc() there.
QString where(const QSqlDatabase &db, const char *more = nullptr)
{
    QString s = onServer(db) ? QStringLiteral(" WHERE trunc(Currency_id) = :currency")
                             : QStringLiteral(" WHERE CAST(Currency_id AS INTEGER) = :currency");
    if (more)
        s += QStringLiteral(" AND ") + QString::fromLatin1(more);
    return s;
}

} // namespace

std::optional<Error> series(const QSqlDatabase &db, int currencyId, QList<CpiYear> &out)
{
    out.clear();
    QSqlQuery q(db);
    if (auto e =
            exec(q, QStringLiteral("SELECT Year, CPI, Locked FROM CPI") + where(db) + QStringLiteral(" ORDER BY Year"),
                 {{":currency", currencyId}}))
        return e;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toInt() != 0});
    return std::nullopt;
}

std::optional<Error> anyLocked(const QSqlDatabase &db, int currencyId, int from, int to, bool &locked)
{
    QVariant count;
    if (auto e =
            scalar(db, QStringLiteral("SELECT count(*) FROM CPI") + where(db, "Year BETWEEN :from AND :to AND Locked <> 0"),
                   count, {{":currency", currencyId}, {":from", from}, {":to", to}}))
        return e;
    locked = count.toInt() > 0;
    return std::nullopt;
}

std::optional<Error> save(const QSqlDatabase &db, int currencyId, std::span<const CpiYear> years, bool &locked)
{
    locked = false;
    if (years.empty())
        return std::nullopt;
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    int from = years.front().year;
    int to = from;
    for (const CpiYear &y : years) {
        from = qMin(from, y.year);
        to = qMax(to, y.year);
    }
    if (auto e = anyLocked(db, currencyId, from, to, locked))
        return e;
    if (locked)
        return std::nullopt;
    QSqlQuery find(db);
    QSqlQuery write(db);
    for (const CpiYear &y : years) {
        std::optional<Error> e = exec(find, QStringLiteral("SELECT ID FROM CPI") + where(db, "Year = :year"),
                                      {{":currency", currencyId}, {":year", y.year}});
        if (!e) {
            if (find.next())
                e = exec(write, QStringLiteral("UPDATE CPI SET CPI = :cpi WHERE ID = :id AND Locked = 0"),
                         {{":cpi", y.cpi}, {":id", find.value(0)}});
            else
                e = exec(write,
                         QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (:currency, :year, :cpi)"),
                         {{":currency", currencyId}, {":year", y.year}, {":cpi", y.cpi}});
        }
        if (e)
            return e;
    }
    // The statements are done before the commit.
    find = QSqlQuery();
    write = QSqlQuery();
    return t.commit();
}

namespace {

std::optional<Error> removeYears(const QSqlDatabase &db, int currencyId, std::optional<std::pair<int, int>> range,
                                 bool &locked)
{
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    const auto [from, to] = range.value_or(std::pair{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()});
    if (auto e = anyLocked(db, currencyId, from, to, locked))
        return e;
    if (locked)
        return std::nullopt;
    const auto e =
        range ? execute(db, QStringLiteral("DELETE FROM CPI") + where(db, "Year BETWEEN :from AND :to AND Locked = 0"),
                        {{":currency", currencyId}, {":from", from}, {":to", to}})
              : execute(db, QStringLiteral("DELETE FROM CPI") + where(db, "Locked = 0"), {{":currency", currencyId}});
    if (e)
        return e;
    return t.commit();
}

} // namespace

std::optional<Error> remove(const QSqlDatabase &db, int currencyId, int from, int to, bool &locked)
{
    return removeYears(db, currencyId, std::pair{from, to}, locked);
}

std::optional<Error> removeAll(const QSqlDatabase &db, int currencyId, bool &locked)
{
    return removeYears(db, currencyId, std::nullopt, locked);
}

} // namespace tarvik::CpiRows
