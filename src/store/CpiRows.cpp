/*
 * Reads, writes and deletes one currency's yearly CPI rows while respecting locks and other users'
 * changes. save() and removeYears() take the same path inside one transaction: look for a lock in
 * the range, read the stored IDs and versions, compare them with what the caller saw, and then
 * write through VersionedWrite. A lock ends the call without an Error but with `locked` set, so
 * callers have to look at both.
 */
#include "CpiRows.h"

#include "Sql.h"

#include <QMap>

#include <limits>
#include <utility>

namespace tarvik::CpiRows {

namespace {

// The ID is held as a number whose integer part names the currency.
// SQLite's CAST drops the fraction; the server's would round it: trunc() there.
QString where(const QSqlDatabase &db, const char *more = nullptr)
{
    // With a Currency_id of 12.7 both forms give 12; rounding would give 13 and assign the row to
    // another currency. A statement built on this must bind :currency.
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
    if (auto e = exec(q,
                      QStringLiteral("SELECT Year, CPI, Locked, Row_Version FROM CPI") + where(db) +
                          QStringLiteral(" ORDER BY Year"),
                      {{":currency", currencyId}}))
        return e;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toInt() != 0, q.value(3).toLongLong()});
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

namespace {

struct StoredYear
{
    QVariant id;
    qint64 version = 0;
};

// The currency's stored years between `from` and `to`.
std::optional<Error> storedYears(const QSqlDatabase &db, int currencyId, int from, int to, QMap<int, StoredYear> &out)
{
    out.clear();
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("SELECT ID, Year, Row_Version FROM CPI") + where(db, "Year BETWEEN :from AND :to"),
                      {{":currency", currencyId}, {":from", from}, {":to", to}}))
        return e;
    while (q.next())
        out.insert(q.value(1).toInt(), {q.value(0), q.value(2).toLongLong()});
    return std::nullopt;
}

// Whether each of `years` is stored as the caller saw it: at the version read, or absent
// as it was.
bool asSeen(const QMap<int, StoredYear> &stored, std::span<const CpiYear> seen, const QList<int> &years)
{
    QMap<int, qint64> read;
    for (const CpiYear &y : seen)
        read.insert(y.year, y.version);
    // A missing year counts as version 0 on both sides. Stored at 4 but read at 3 is a change, 1
    // against 0 an addition, 0 against 3 a deletion; a year neither stored nor seen passes. With
    // `seen` left empty, a stored year therefore fails unless its version is 0.
    for (int year : years)
        if (stored.value(year).version != read.value(year, 0))
            return false;
    return true;
}

// Names the row by its own ID instead of currency and year, because the stored Currency_id may
// carry a fraction that an equality with currencyId would miss.
VersionedWrite::Row cpiRow(int currencyId, const QVariant &id, int year)
{
    return {QStringLiteral("CPI"),
            {{QStringLiteral("ID"), id}},
            QVariant(),
            currencyId,
            VersionedWrite::Row::Owner::Given,
            QStringLiteral("Currency_id=%1, Year=%2").arg(currencyId).arg(year)};
}

} // namespace

std::optional<Error> save(const QSqlDatabase &db, int currencyId, std::span<const CpiYear> years, bool &locked,
                          std::span<const CpiYear> seen, WriteCheck check)
{
    locked = false;
    if (years.empty())
        return std::nullopt;
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    int from = years.front().year;
    int to = from;
    QList<int> written;
    for (const CpiYear &y : years) {
        from = qMin(from, y.year);
        to = qMax(to, y.year);
        written << y.year;
    }
    // The years may come unsorted, and the lock check spans the gaps between them: with 2020 and
    // 2023 to write, a locked 2021 stops the save.
    if (auto e = anyLocked(db, currencyId, from, to, locked))
        return e;
    if (locked)
        return std::nullopt;
    QMap<int, StoredYear> stored;
    if (auto e = storedYears(db, currencyId, from, to, stored))
        return e;
    if (check == WriteCheck::Version && !asSeen(stored, seen, written))
        return Error::changedByOther();
    // A year should occur once in `years`: `stored` is not refreshed after a write, so a repeated
    // new year would go to the insert again.
    for (const CpiYear &y : years) {
        const auto found = stored.constFind(y.year);
        if (found != stored.constEnd()) {
            qint64 version = 0;
            // Takes the version just read in this transaction, and WriteCheck::Version even when
            // `check` is Overwrite. Overwrite thus waives the comparison with `seen`, not the one
            // with the row as read here.
            if (auto e =
                    VersionedWrite::update(db, cpiRow(currencyId, found->id, y.year), {{QStringLiteral("CPI"), y.cpi}},
                                           found->version, WriteCheck::Version, version))
                return e;
        } else {
            VersionedWrite::Row row{QStringLiteral("CPI"),
                                    {{QStringLiteral("Currency_id"), currencyId}, {QStringLiteral("Year"), y.year}},
                                    QVariant(),
                                    currencyId};
            if (auto e = VersionedWrite::insert(db, row, {{QStringLiteral("CPI"), y.cpi}}))
                return e;
        }
    }
    return t.commit();
}

namespace {

std::optional<Error> removeYears(const QSqlDatabase &db, int currencyId, std::optional<std::pair<int, int>> range,
                                 bool &locked, std::span<const CpiYear> seen, WriteCheck check)
{
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    // Without a range the full int span stands in, so the same BETWEEN conditions serve
    // removeAll().
    const auto [from, to] = range.value_or(std::pair{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()});
    if (auto e = anyLocked(db, currencyId, from, to, locked))
        return e;
    if (locked)
        return std::nullopt;
    QMap<int, StoredYear> stored;
    if (auto e = storedYears(db, currencyId, from, to, stored))
        return e;
    // Years the caller saw in the range but that are gone from the table join the comparison;
    // otherwise a deletion by another user would go unnoticed. 2021 seen at version 2 and now
    // missing gives 0 against 2, hence ChangedByOther.
    QList<int> touched = stored.keys();
    for (const CpiYear &y : seen)
        if (y.year >= from && y.year <= to && !touched.contains(y.year))
            touched << y.year;
    if (check == WriteCheck::Version && !asSeen(stored, seen, touched))
        return Error::changedByOther();
    // Removes the rows read above by ID and version instead of by range, so a year that was not
    // part of the comparison is not deleted unseen.
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        if (auto e = VersionedWrite::remove(db, cpiRow(currencyId, it->id, it.key()), it->version, WriteCheck::Version))
            return e;
    return t.commit();
}

} // namespace

std::optional<Error> remove(const QSqlDatabase &db, int currencyId, int from, int to, bool &locked,
                            std::span<const CpiYear> seen, WriteCheck check)
{
    return removeYears(db, currencyId, std::pair{from, to}, locked, seen, check);
}

std::optional<Error> removeAll(const QSqlDatabase &db, int currencyId, bool &locked, std::span<const CpiYear> seen,
                               WriteCheck check)
{
    return removeYears(db, currencyId, std::nullopt, locked, seen, check);
}

} // namespace tarvik::CpiRows
