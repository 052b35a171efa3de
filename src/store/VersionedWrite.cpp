/*
 * Writes master rows under optimistic locking: a write goes through only while the row still has
 * the version read just before it, and the changed values are filed in Change_History inside the
 * same transaction. update(), add() and remove() share one path: open a Transaction, do the write,
 * pass the lines to record(), then commit, so an error on the way returns before the commit.
 * insert() and insertUnlessPresent() are two modes of add(). The recordX functions file history
 * alone, for changes made elsewhere, and open no transaction of their own.
 */
#include "VersionedWrite.h"

#include "Sql.h"

#include <QDateTime>
#include <QSqlRecord>

namespace tarvik::VersionedWrite {

namespace {

// Appends the key values to `binds` in the order of their placeholders, so a caller can add
// further values behind them. A key of BU_id 3 and Year 2020 gives "BU_id = ? AND Year = ?" with 3
// and 2020 bound. An empty key gives an empty text and so a WHERE without a condition: a row to be
// found needs at least one key field.
QString whereOf(const Fields &key, QVariantList &binds)
{
    QStringList parts;
    for (const auto &[field, value] : key) {
        parts << field + QStringLiteral(" = ?");
        binds << value;
    }
    return parts.join(QStringLiteral(" AND "));
}

// Gives the history's Row_Key, such as "BU_id=3, Year=2020". recordRow() splits a row's `keyShown`
// by the same ", " and "=", so texts put there have to keep this form.
QString keyText(const Fields &key)
{
    QStringList parts;
    for (const auto &[field, value] : key)
        parts << field + QLatin1Char('=') + value.toString();
    return parts.join(QStringLiteral(", "));
}

// A stored value as the history shows it; null stays null.
QVariant shown(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    return v.toString();
}

// Whether a write leaves the value as it was: 40 and 40.0 are one number, and a text is
// compared as it is.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // An invalid value and a typed null count as the same null, and null differs from each real
    // value, so going from null to 0 is a change.
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    const auto isNumber = [](const QVariant &v) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
        }
    };
    // Two numbers of different types meet as doubles. A number against a text is compared as text:
    // 40 equals "40" but not "40.0".
    if (isNumber(a) && isNumber(b))
        return a.toDouble() == b.toDouble();
    return a.toString() == b.toString();
}

// One field's change; an invalid `before` stands for a value that was added, an invalid `after`
// for one that was deleted.
struct HistoryLine
{
    QString field;
    QVariant before, after;
};

// Writes one Change_History row per line through a single prepared statement. `row` is taken by
// value because its unit or currency may be filled in from the key here.
std::optional<Error> record(const QSqlDatabase &db, Row row, const QString &key, const QString &action,
                            const QList<HistoryLine> &lines)
{
    // A write that changes no value leaves no history, though update() still raises the row's
    // version.
    if (lines.isEmpty())
        return std::nullopt;
    // The unit's ID is the first key value, so a newly assigned ID has to be in the key before
    // this call; add() sees to that.
    if (row.owner == Row::Owner::OwnUnit && !row.key.isEmpty())
        row.unitId = row.key.front().second;
    if (row.owner == Row::Owner::OwnCurrency && !row.key.isEmpty())
        row.currencyId = row.key.front().second;
    const QString shownKey = row.keyShown.isEmpty() ? key : row.keyShown;
    // On a server the history names the user the server knows, not what the client says.
    const bool server = onServer(db);
    QSqlQuery q(db);
    // With current_user in the SQL text nine placeholders remain; otherwise the user's name is
    // bound as a tenth.
    if (!q.prepare(
            QStringLiteral("INSERT INTO Change_History (Changed_At, User_Name, Table_Name, Row_Key, BU_ID, "
                           "Currency_ID, Action, Field, Old_Value, New_Value) VALUES (?, %1, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(server ? QStringLiteral("current_user") : QStringLiteral("?"))))
        return errorOf(q);
    // Taken once, so that the lines of one write share the same time and can be seen to belong
    // together.
    const QString at = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QString user = server ? QString() : userName(db);
    for (const HistoryLine &line : lines) {
        // Values are bound by position and the user is skipped on a server, so the counter keeps
        // the later ones in step. The order of these calls must stay that of the column list.
        int i = 0;
        q.bindValue(i++, at);
        if (!server)
            q.bindValue(i++, user);
        q.bindValue(i++, row.table);
        q.bindValue(i++, shownKey);
        q.bindValue(i++, row.unitId.isValid() ? row.unitId : QVariant(QMetaType(QMetaType::Int)));
        q.bindValue(i++, row.currencyId.isValid() ? row.currencyId : QVariant(QMetaType(QMetaType::Int)));
        q.bindValue(i++, action);
        q.bindValue(i++, line.field);
        q.bindValue(i++, shown(line.before));
        q.bindValue(i++, shown(line.after));
        if (!q.exec())
            return errorOf(q);
    }
    return std::nullopt;
}

} // namespace

// If the server cannot be asked, the name falls back to the environment: USER, then USERNAME, then
// LOGNAME, and "unknown" when none is set.
QString userName(const QSqlDatabase &db)
{
    if (onServer(db)) {
        QVariant user;
        if (!scalar(db, QStringLiteral("SELECT current_user"), user))
            return user.toString();
    }
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    return user.isEmpty() ? QStringLiteral("unknown") : user;
}

std::optional<Error> version(const QSqlDatabase &db, const Row &row, qint64 &out)
{
    // Set before the query, so the caller finds 0 after a failed read too.
    out = 0;
    QVariantList binds;
    const QString where = whereOf(row.key, binds);
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("SELECT Row_Version FROM %1 WHERE %2").arg(row.table, where), binds))
        return e;
    if (q.next())
        out = q.value(0).toLongLong();
    return std::nullopt;
}

// Reads the row, compares it with the new values, then writes on condition that the version just
// read still holds. `written` is assigned only after the commit succeeded; on an error it keeps
// the caller's value.
std::optional<Error> update(const QSqlDatabase &db, const Row &row, const Fields &values, qint64 expected,
                            WriteCheck check, qint64 &written)
{
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    QStringList names;
    for (const auto &[field, value] : values)
        names << field;
    QVariantList keyBinds;
    const QString where = whereOf(row.key, keyBinds);
    QList<HistoryLine> lines;
    qint64 stored = 0;
    {
        // The block ends this query before the UPDATE, so the read holds no open statement while
        // the row is written.
        QSqlQuery q(db);
        // Row_Version comes first, so value i is found in result column i + 1. With no values the
        // SELECT reads the version alone and the UPDATE just raises it.
        const QString columns = names.isEmpty() ? QString() : QStringLiteral(", ") + names.join(QStringLiteral(", "));
        if (auto e = exec(q, QStringLiteral("SELECT Row_Version%1 FROM %2 WHERE %3").arg(columns, row.table, where),
                          keyBinds)) {
            t.rollback(); // first: a server frees the statement only outside a failed transaction
            return e;
        }
        if (!q.next())
            return Error::deletedByOther();
        stored = q.value(0).toLongLong();
        // Overwrite skips only this comparison with the caller's version; the UPDATE is still tied
        // to `stored`.
        if (check == WriteCheck::Version && stored != expected)
            return Error::changedByOther();
        // The old values come from the row as it is now, not as the caller once read it, so after
        // an Overwrite the history shows what was really replaced.
        for (qsizetype i = 0; i < values.size(); ++i)
            if (!sameValue(q.value(int(i) + 1), values.at(i).second))
                lines.append({values.at(i).first, q.value(int(i) + 1), values.at(i).second});
    }
    QStringList sets;
    QVariantList binds;
    for (const auto &[field, value] : values) {
        sets << field + QStringLiteral(" = ?");
        binds << value;
    }
    sets << QStringLiteral("Row_Version = Row_Version + 1");
    // The order follows the placeholders: the SET values, the key, then the version.
    binds << keyBinds << stored;
    QSqlQuery q(db);
    // The version in the WHERE makes the check and the write one step: a writer that came
    // in between leaves no row to update.
    if (auto e = exec(q,
                      QStringLiteral("UPDATE %1 SET %2 WHERE %3 AND Row_Version = ?")
                          .arg(row.table, sets.join(QStringLiteral(", ")), where),
                      binds)) {
        t.rollback(); // first: a server frees the statement only outside a failed transaction
        return e;
    }
    // No row matched, so its version moved or it vanished after the SELECT; both are reported as
    // changed by another user.
    if (q.numRowsAffected() != 1)
        return Error::changedByOther();
    q.finish();
    if (auto e = record(db, row, keyText(row.key), QStringLiteral("Changed"), lines))
        return e;
    if (auto e = t.commit())
        return e;
    // The UPDATE matched `stored` and added one, so a row read at version 7 is now at 8 without
    // another read.
    written = stored + 1;
    return std::nullopt;
}

namespace {

// A non-null `newId` means the database assigns the key; a non-null `added` means an existing row
// is no error. The callers in this namespace pass at most one of them.
std::optional<Error> add(const QSqlDatabase &db, const Row &row, const Fields &values, QVariant *newId, bool *added)
{
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    // An assigned key stays out of the column list; otherwise the key fields are written ahead of
    // the values.
    Fields all = values;
    if (!newId)
        all = row.key + values;
    QStringList names, places;
    QVariantList binds;
    QList<HistoryLine> lines;
    for (const auto &[field, value] : all) {
        names << field;
        places << QStringLiteral("?");
        binds << value;
    }
    // The key is the history's Row_Key; the other fields are its lines.
    for (const auto &[field, value] : values)
        if (value.isValid() && !value.isNull())
            lines.append({field, QVariant(), value});
    QSqlQuery q(db);
    // A server gives the new key back from the statement; SQLite keeps it on the connection.
    const bool returning = newId && onServer(db);
    // A server's insert that meets an uncommitted row of its key waits for it; DO NOTHING
    // then finds it committed rather than failing on the key.
    const QString tail = returning ? QStringLiteral(" RETURNING ID")
                         : added   ? QStringLiteral(" ON CONFLICT DO NOTHING")
                                   : QString();
    if (auto e = exec(q,
                      QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4")
                          .arg(row.table, names.join(QStringLiteral(", ")), places.join(QStringLiteral(", ")), tail),
                      binds)) {
        t.rollback(); // first: a server frees the statement only outside a failed transaction
        return e;
    }
    if (added) {
        *added = q.numRowsAffected() == 1;
        // The row was there already: the transaction is closed as a success, with no history line.
        if (!*added) {
            q.finish();
            return t.commit();
        }
    }
    Row inserted = row;
    if (newId) {
        if (returning && !q.next())
            return Error::database(QStringLiteral("The new row's ID was not returned."));
        *newId = returning ? q.value(0) : q.lastInsertId();
        // The new ID goes into the copy's key, so the history shows "ID=12" rather than an empty
        // key, and an own unit or currency row is filed under it. Each key field gets the same ID,
        // so an assigned key has to be a single field.
        for (auto &k : inserted.key)
            k.second = *newId;
    }
    q.finish();
    if (auto e = record(db, inserted, keyText(inserted.key), QStringLiteral("Added"), lines))
        return e;
    return t.commit();
}

} // namespace

std::optional<Error> insert(const QSqlDatabase &db, const Row &row, const Fields &values, QVariant *newId)
{
    return add(db, row, values, newId, nullptr);
}

std::optional<Error> insertUnlessPresent(const QSqlDatabase &db, const Row &row, const Fields &values, bool &added)
{
    added = false;
    return add(db, row, values, nullptr, &added);
}

// Works as update() does: read, check, write tied to the version read, history, commit.
std::optional<Error> remove(const QSqlDatabase &db, const Row &row, qint64 expected, WriteCheck check)
{
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    QVariantList keyBinds;
    const QString where = whereOf(row.key, keyBinds);
    QList<HistoryLine> lines;
    qint64 stored = 0;
    {
        QSqlQuery q(db);
        // Reads whole rows because the history keeps the last value of each column that is not
        // null.
        if (auto e = exec(q, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(row.table, where), keyBinds)) {
            t.rollback(); // first: a server frees the statement only outside a failed transaction
            return e;
        }
        if (!q.next())
            return Error::deletedByOther();
        const QSqlRecord r = q.record();
        stored = r.value(QStringLiteral("Row_Version")).toLongLong();
        if (check == WriteCheck::Version && stored != expected)
            return Error::changedByOther();
        // Names are compared without case, as a database may report an unquoted column name in
        // another case.
        for (int i = 0; i < r.count(); ++i)
            if (r.fieldName(i).compare(QLatin1String("Row_Version"), Qt::CaseInsensitive) != 0 && !r.isNull(i))
                lines.append({r.fieldName(i), r.value(i), QVariant()});
    }
    QVariantList binds = keyBinds;
    binds << stored;
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("DELETE FROM %1 WHERE %2 AND Row_Version = ?").arg(row.table, where), binds)) {
        t.rollback(); // first: a server frees the statement only outside a failed transaction
        return e;
    }
    if (q.numRowsAffected() != 1)
        return Error::changedByOther();
    q.finish();
    if (auto e = record(db, row, keyText(row.key), QStringLiteral("Deleted"), lines))
        return e;
    return t.commit();
}

// Equal values file nothing, by the same rule as update(): 40 replaced by 40.0 leaves no line.
std::optional<Error> recordChange(const QSqlDatabase &db, const Row &row, const QString &action, const QString &field,
                                  const QVariant &before, const QVariant &after)
{
    if (sameValue(before, after))
        return std::nullopt;
    return record(db, row, keyText(row.key), action, {{field, before, after}});
}

std::optional<Error> recordRow(const QSqlDatabase &db, const Row &row, const Fields &before, const Fields &after)
{
    const auto named = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    // Tells whether a field gets a line of its own; names are matched without regard to case.
    const auto filed = [&](const QString &field) {
        if (named(field, QStringLiteral("Row_Version")))
            return false;
        for (const auto &k : row.key)
            if (named(k.first, field))
                return false;
        // "Currency_id=1, Year=2020": those fields are the key the history shows.
        for (const QString &part : row.keyShown.split(QStringLiteral(", "), Qt::SkipEmptyParts))
            if (named(part.section(QLatin1Char('='), 0, 0), field))
                return false;
        return true;
    };
    const auto isNull = [](const QVariant &v) { return !v.isValid() || v.isNull(); };
    QList<HistoryLine> lines;
    QString action;
    // With both lists empty this branch finds no lines, and record() then writes nothing.
    if (before.isEmpty()) {
        action = QStringLiteral("Added");
        for (const auto &[field, value] : after)
            if (filed(field) && !isNull(value))
                lines.append({field, QVariant(), value});
    } else if (after.isEmpty()) {
        action = QStringLiteral("Deleted");
        for (const auto &[field, value] : before)
            if (filed(field) && !isNull(value))
                lines.append({field, value, QVariant()});
    } else {
        action = QStringLiteral("Changed");
        for (const auto &[field, value] : after) {
            if (!filed(field))
                continue;
            // Stays invalid when `before` lacks the field, so a non-null new value is filed as a
            // change from null. The loop follows `after`; a field found in `before` alone gets no
            // line.
            QVariant old;
            for (const auto &b : before)
                if (named(b.first, field))
                    old = b.second;
            if (!sameValue(old, value))
                lines.append({field, old, value});
        }
    }
    return record(db, row, keyText(row.key), action, lines);
}

// Goes straight to record(), since recordRow() would drop Year as a key field. Unit 3 and 2024
// give Row_Key "BU_id=3, Year=2024" with 2024 as the new value of Year.
std::optional<Error> recordAddedYear(const QSqlDatabase &db, int unitId, const QVariant &year)
{
    const Row row{QStringLiteral("Cash_Flow_Data"),
                  {{QStringLiteral("BU_id"), unitId}, {QStringLiteral("Year"), year}},
                  unitId,
                  QVariant()};
    return record(db, row, keyText(row.key), QStringLiteral("Added"), {{QStringLiteral("Year"), QVariant(), year}});
}

} // namespace tarvik::VersionedWrite
