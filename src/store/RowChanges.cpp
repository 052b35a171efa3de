/*
 * Undo and redo here work on whole rows: the rows a change touches are read before and after it,
 * and one side is later written back over the other. Each scope becomes a list of tables with an
 * id, and snapshots, tables and ids are matched by position alone. Putting a side back reads the
 * rows again, compares them with the side that should be there, removes surplus rows, writes the
 * target rows, reads the result and files the history, all in one transaction. The change then
 * holds the rows as read back, ready for the opposite step.
 */
#include "RowChanges.h"

#include "SharedData.h"
#include "Sql.h"
#include "VersionedWrite.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace tarvik::RowChanges {

namespace {

// One table a scope reaches: the columns that identify a row and the condition that picks the
// scope's rows. Table name and condition are literals put into the SQL as they are, while the
// scope's id is bound.
struct TableScope
{
    const char *table;
    QStringList key;
    const char *where; // over :id
};

// The key of the tables whose rows are identified by their ID alone. recordHistory also uses it to
// find an investment by its id.
const QStringList IdKey{QStringLiteral("ID")};

// The tables of each kind, parents first: a row is put back after the row it belongs to and
// removed before it.
QList<TableScope> tablesOf(RowScope::Kind kind, bool server)
{
    switch (kind) {
    case RowScope::Kind::BusinessUnit:
        return {{"Business_Units", IdKey, "ID = :id"}};
    // Four tables for one scope. The outlays are picked through their investments, so the
    // condition finds them only while the Investment rows exist. Years are keyed by unit and year
    // together.
    case RowScope::Kind::BusinessUnitWithData:
        return {{"Business_Units", IdKey, "ID = :id"},
                {"Investment", IdKey, "BU_ID = :id"},
                {"Sub_Investment", IdKey, "Investment_ID IN (SELECT ID FROM Investment WHERE BU_ID = :id)"},
                {"Cash_Flow_Data", {QStringLiteral("BU_id"), QStringLiteral("Year")}, "BU_id = :id"}};
    case RowScope::Kind::Investment:
        return {{"Investment", IdKey, "ID = :id"}, {"Sub_Investment", IdKey, "Investment_ID = :id"}};
    case RowScope::Kind::CashFlow:
        return {{"Cash_Flow_Data", {QStringLiteral("BU_id"), QStringLiteral("Year")}, "BU_id = :id"}};
    case RowScope::Kind::Currency:
        return {{"Currency", IdKey, "ID = :id"}};
    // A Currency_id of 3.7 belongs to currency 3 in both forms.
    case RowScope::Kind::Cpi:
        // A currency's CPI rows are those whose Currency_id has its ID as integer part
        // (the server's CAST would round).
        return {{"CPI", IdKey, server ? "trunc(Currency_id) = :id" : "CAST(Currency_id AS INTEGER) = :id"}};
    }
    return {};
}

// Joins the tables of the scopes in scope order and, when asked, gives `ids` one entry for each
// table rather than for each scope. A unit with data and id 5 gives four tables and the ids 5, 5,
// 5, 5. capture and recordHistory rely on ids[i] belonging to table i, and a snapshot taken for
// the same scopes has its tables at the same positions.
QList<TableScope> tablesOf(const QSqlDatabase &db, const QList<RowScope> &scopes, QList<qint64> *ids = nullptr)
{
    QList<TableScope> out;
    for (const RowScope &scope : scopes)
        for (const TableScope &t : tablesOf(scope.kind, onServer(db))) {
            out << t;
            if (ids)
                *ids << scope.id;
        }
    return out;
}

// Column names come from the file: only plain names are put into a statement, unquoted
// (SQLite takes them in any case; the server folds them to the lower case its tables have,
// and reports its columns so).
bool plainName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// The column `name` of `columns`, case ignored; -1 when there is none.
qsizetype columnOf(const QStringList &columns, const QString &name)
{
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    // QList::value turns this -1 into an empty QVariant, which is why keyOf and fieldOf pass it on
    // unchecked. Code that indexes with [] has to test for it first.
    return -1;
}

// The row's values for the key columns, in the order of `key` and not of the table. Keys are
// compared as lists, so both sides of a comparison must use the same `key`, while the order and
// letter case of their columns may differ.
QVariantList keyOf(const TableRows &rows, const QStringList &key, const QVariantList &row)
{
    QVariantList out;
    for (const QString &k : key)
        out << row.value(columnOf(rows.columns, k));
    return out;
}

// For messages: year 2024 of unit 7 reads 7/2024. Rows are matched by the values of keyOf, not by
// this text.
QString keyText(const QVariantList &key)
{
    QStringList parts;
    for (const QVariant &v : key)
        parts << v.toString();
    return parts.join(QLatin1Char('/'));
}

// "Investment 12 'Paper Machine 4'": the table, the key and the name where the row has one.
QString rowName(const TableRows &rows, const QStringList &key, const QVariantList &row)
{
    QString out = rows.table + QLatin1Char(' ') + keyText(keyOf(rows, key, row));
    const qsizetype name = columnOf(rows.columns, QStringLiteral("Name"));
    if (name >= 0 && !row.value(name).toString().isEmpty())
        out += QStringLiteral(" '%1'").arg(row.value(name).toString());
    return out;
}

// What differs between the rows expected and those found, one line per row.
QStringList differences(const RowSnapshot &expected, const RowSnapshot &found, const QList<TableScope> &tables)
{
    QStringList lines;
    for (qsizetype i = 0; i < tables.size() && i < expected.size() && i < found.size(); ++i) {
        const TableRows &e = expected[i];
        const TableRows &f = found[i];
        const QStringList &key = tables[i].key;
        // Rows are paired by key and not by position, so one deleted row does not make those after
        // it look changed.
        for (const QVariantList &row : e.rows) {
            const auto match = std::find_if(f.rows.begin(), f.rows.end(), [&](const QVariantList &other) {
                return keyOf(f, key, other) == keyOf(e, key, row);
            });
            if (match == f.rows.end()) {
                lines << QStringLiteral("%1 was deleted").arg(rowName(e, key, row));
                continue;
            }
            QStringList changed;
            // Columns are paired by name, and one that the found rows no longer have counts as
            // changed. Row_Version is compared like the others, so it is listed when it has moved
            // on. A column that only the found side has is not noticed here; apply has a line of
            // its own for that.
            for (qsizetype c = 0; c < e.columns.size(); ++c) {
                const qsizetype at = columnOf(f.columns, e.columns[c]);
                if (at < 0 || match->value(at) != row.value(c))
                    changed << e.columns[c];
            }
            if (!changed.isEmpty())
                lines << QStringLiteral("%1 was changed (%2)").arg(rowName(e, key, row), changed.join(QStringLiteral(", ")));
        }
        // The other direction: found rows whose key the expected side does not have.
        for (const QVariantList &row : f.rows)
            if (std::none_of(e.rows.begin(), e.rows.end(),
                             [&](const QVariantList &other) { return keyOf(e, key, other) == keyOf(f, key, row); }))
                lines << QStringLiteral("%1 was added").arg(rowName(f, key, row));
    }
    return lines;
}

// Decides in removeRows whether a row stays and in writeRows whether it is updated or inserted.
bool hasKey(const TableRows &rows, const QStringList &key, const QVariantList &rowKey)
{
    return std::any_of(rows.rows.begin(), rows.rows.end(),
                       [&](const QVariantList &row) { return keyOf(rows, key, row) == rowKey; });
}

// One marker per key column, such as "BU_id = ? AND Year = ?". The values must be bound in the
// order of `key`, as keyOf gives them.
QString keyCondition(const QStringList &key)
{
    QStringList where;
    for (const QString &k : key)
        where << k + QStringLiteral(" = ?");
    return where.join(QStringLiteral(" AND "));
}

// Deletes the rows of `rows` that `keep` has no row for.
std::optional<Error> removeRows(const QSqlDatabase &db, const TableRows &rows, const TableRows &keep,
                                const QStringList &key)
{
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(rows.table, keyCondition(key));
    for (const QVariantList &row : rows.rows) {
        // A row that the other side has too stays even when its values differ, because writeRows
        // updates it in place afterwards.
        if (hasKey(keep, key, keyOf(rows, key, row)))
            continue;
        QSqlQuery q(db);
        if (auto e = exec(q, sql, keyOf(rows, key, row)))
            return e;
    }
    return std::nullopt;
}

// The highest Row_Version either side holds for the row with `key`.
qint64 highestVersion(const TableRows &a, const TableRows &b, const QStringList &key, const QVariantList &rowKey)
{
    // Stays 0 when no version is found for the row; the caller's plus one then makes the first
    // version 1.
    qint64 highest = 0;
    for (const TableRows *side : {&a, &b}) {
        const qsizetype at = columnOf(side->columns, QStringLiteral("Row_Version"));
        if (at < 0)
            continue;
        for (const QVariantList &row : side->rows)
            if (keyOf(*side, key, row) == rowKey)
                highest = std::max(highest, row.value(at).toLongLong());
    }
    return highest;
}

// Writes the rows of `rows`: those `present` has a row for are updated in place (a delete
// would take their children with it), the others inserted.
std::optional<Error> writeRows(const QSqlDatabase &db, const TableRows &rows, const TableRows &present,
                               const QStringList &key)
{
    if (rows.rows.isEmpty())
        return std::nullopt;
    QStringList names, marks, sets;
    for (const QString &c : rows.columns) {
        // A column name becomes part of the SQL text and cannot be bound like a value. The check
        // comes before the first write to the table.
        if (!plainName(c))
            return Error::database(QStringLiteral("The table %1 has a column that cannot be written back: %2")
                                       .arg(rows.table, c));
        names << c;
        marks << QStringLiteral("?");
        sets << c + QStringLiteral(" = ?");
    }
    const qsizetype version = columnOf(rows.columns, QStringLiteral("Row_Version"));
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(rows.table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    // For the columns ID and Name this reads "SET ID = ?, Name = ? WHERE ID = ?". The key columns
    // are set as well, to the values they already have.
    const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                               .arg(rows.table, sets.join(QStringLiteral(", ")), keyCondition(key));
    // Each row is a copy, because the new version and the key values added below must not get into
    // the snapshot.
    for (QVariantList row : rows.rows) {
        const QVariantList rowKey = keyOf(rows, key, row);
        // The version goes up even when older values come back. With 3 in the row to write and 5
        // in the row present, 6 is written; when no row is present, 3 becomes 4.
        if (version >= 0)
            row[version] = highestVersion(rows, present, key, rowKey) + 1;
        const bool inPlace = hasKey(present, key, rowKey);
        // The update has markers for all columns and then for the key, so the key's values are
        // appended one by one after the row's.
        if (inPlace)
            row << rowKey;
        QSqlQuery q(db);
        if (auto e = exec(q, inPlace ? update : insert, row))
            return e;
    }
    return std::nullopt;
}

// A year row as the program adds it for a missing year: every figure 0.
bool emptyYear(const TableRows &rows, const QVariantList &row)
{
    // The unit, the year and the version say nothing about whether somebody entered figures, so
    // they are passed over.
    for (qsizetype c = 0; c < rows.columns.size(); ++c) {
        const QString &name = rows.columns[c];
        if (name.compare(QLatin1String("BU_id"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("Year"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("Row_Version"), Qt::CaseInsensitive) == 0)
            continue;
        const QVariant &v = row.value(c);
        bool number = false;
        if (v.isNull() || v.typeId() == QMetaType::QString || v.toDouble(&number) != 0 || !number)
            return false;
    }
    return true;
}

// The program adds missing, empty years of a unit by itself (the cash flow window on opening,
// a run), without an undo entry: such a year, on neither side of the change, is nobody's
// change. It is taken into both sides, so it neither refuses the undo nor is removed by it.
void carryAddedYears(const RowSnapshot &now, RowSnapshot &expected, RowSnapshot &target,
                     const QList<TableScope> &tables)
{
    for (qsizetype i = 0; i < tables.size() && i < now.size() && i < expected.size() && i < target.size(); ++i) {
        // Values are held by position, so a row can be copied to the other sides only when their
        // columns agree in name and order.
        if (qstrcmp(tables[i].table, "Cash_Flow_Data") != 0 || now[i].columns != expected[i].columns ||
            now[i].columns != target[i].columns)
            continue;
        const QStringList &key = tables[i].key;
        bool added = false;
        for (const QVariantList &row : now[i].rows) {
            const QVariantList rowKey = keyOf(now[i], key, row);
            // A year that one side knows belongs to the change, and a year with figures is
            // somebody's edit. Both are left for the comparison in apply to judge.
            if (hasKey(expected[i], key, rowKey) || hasKey(target[i], key, rowKey) || !emptyYear(now[i], row))
                continue;
            // In `expected` the row lets the comparison pass; in `target` it keeps removeRows from
            // deleting the year.
            expected[i].rows << row;
            target[i].rows << row;
            added = true;
        }
        if (!added)
            continue;
        // In the order a capture reads them, so that the sides compare equal to it.
        for (TableRows *side : {&expected[i], &target[i]})
            std::stable_sort(side->rows.begin(), side->rows.end(), [&](const QVariantList &a, const QVariantList &b) {
                // The key parts are compared as numbers, the unit first and then the year, so 2023
                // comes before 2024 of the same unit. Equal keys give false, as a sort requires.
                const QVariantList ka = keyOf(*side, key, a), kb = keyOf(*side, key, b);
                for (qsizetype k = 0; k < ka.size(); ++k)
                    if (ka[k].toLongLong() != kb[k].toLongLong())
                        return ka[k].toLongLong() < kb[k].toLongLong();
                return false;
            });
    }
}

// A row's fields under the names the data file gives them, so that the history names them
// alike on both back ends.
VersionedWrite::Fields fieldsOf(const TableRows &rows, const QVariantList *row)
{
    // Without a row the list stays empty, which is how the missing side of an added or deleted row
    // is handed to the history.
    VersionedWrite::Fields out;
    if (!row)
        return out;
    const QStringList names = SharedData::fieldNames(rows.table);
    for (qsizetype c = 0; c < rows.columns.size(); ++c) {
        QString name = rows.columns[c];
        // A column that fieldNames does not list keeps the name it has in the snapshot.
        for (const QString &n : names)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                name = n;
        out.append({name, row->value(c)});
    }
    return out;
}

// The pointer leads into `rows` and is good only while that snapshot is not changed; it is null
// when no row has the key.
const QVariantList *findRow(const TableRows &rows, const QStringList &key, const QVariantList &rowKey)
{
    for (const QVariantList &row : rows.rows)
        if (keyOf(rows, key, row) == rowKey)
            return &row;
    return nullptr;
}

// Empty both when there is no row and when the column is missing, so callers need not test for
// either.
QVariant fieldOf(const TableRows &rows, const QVariantList *row, const QString &name)
{
    return row ? row->value(columnOf(rows.columns, name)) : QVariant();
}

// The keys of both sides, those of `a` first, each once.
QList<QVariantList> keysOf(const TableRows &a, const TableRows &b, const QStringList &key)
{
    QList<QVariantList> keys;
    for (const TableRows *side : {&a, &b})
        for (const QVariantList &row : side->rows) {
            QVariantList k = keyOf(*side, key, row);
            if (!keys.contains(k))
                keys << k;
        }
    return keys;
}

// Outlays as the investment window files them: one "Outlays" line of their investment,
// "year/month amount" in the stored order.
QString outlaysText(const TableRows &rows, const QVariant &investmentId)
{
    // Two outlays give "2024/3 1500; 2024/9 800". An investment without outlays on this side gives
    // an empty text, which recordHistory files as no value.
    QStringList parts;
    for (const QVariantList &row : rows.rows)
        if (fieldOf(rows, &row, QStringLiteral("Investment_ID")) == investmentId)
            parts << QStringLiteral("%1/%2 %3").arg(fieldOf(rows, &row, QStringLiteral("YI")).toString(),
                                                    fieldOf(rows, &row, QStringLiteral("MI")).toString(),
                                                    fieldOf(rows, &row, QStringLiteral("Amount")).toString());
    return parts.join(QStringLiteral("; "));
}

// The history of a change put back: every row it added, deleted or changed, filed as the
// store's own writes file theirs (the same user, time, table, key and fields).
std::optional<Error> recordHistory(const QSqlDatabase &db, const QList<TableScope> &tables, const QList<qint64> &ids,
                                   const RowSnapshot &before, const RowSnapshot &after)
{
    using VersionedWrite::Row;
    const auto investments = [&](const RowSnapshot &side) -> const TableRows * {
        for (qsizetype i = 0; i < tables.size() && i < side.size(); ++i)
            if (qstrcmp(tables[i].table, "Investment") == 0)
                return &side[i];
        return nullptr;
    };
    for (qsizetype i = 0; i < tables.size() && i < before.size() && i < after.size(); ++i) {
        const TableRows &b = before[i];
        const TableRows &a = after[i];
        const QString table = QString::fromLatin1(tables[i].table);
        const QStringList &key = tables[i].key;
        if (table == QLatin1String("Sub_Investment")) {
            // Outlays are filed per investment, not per row, so the investments concerned are
            // gathered from both sides first. One that lost all its outlays is found on the before
            // side alone.
            QList<QVariant> owners;
            for (const TableRows *side : {&b, &a})
                for (const QVariantList &row : side->rows) {
                    const QVariant id = fieldOf(*side, &row, QStringLiteral("Investment_ID"));
                    if (!owners.contains(id))
                        owners << id;
                }
            const TableRows *ib = investments(before), *ia = investments(after);
            for (const QVariant &id : owners) {
                const QVariantList *was = ib ? findRow(*ib, IdKey, {id}) : nullptr;
                const QVariantList *is = ia ? findRow(*ia, IdKey, {id}) : nullptr;
                // The unit is taken from the investment as it stands after the change, and from
                // its old row when that gives none.
                QVariant unit = is ? fieldOf(*ia, is, QStringLiteral("BU_ID")) : QVariant();
                if (!unit.isValid() && was)
                    unit = fieldOf(*ib, was, QStringLiteral("BU_ID"));
                const QString textBefore = outlaysText(b, id), textAfter = outlaysText(a, id);
                const Row row{QStringLiteral("Investment"), {{QStringLiteral("ID"), id}}, unit, QVariant()};
                // The action follows the investment and not its outlays. Outlays put back together
                // with their investment are "Added"; outlays put back into an investment that was
                // there all along are "Changed".
                const QString action = !was && is   ? QStringLiteral("Added")
                                       : was && !is ? QStringLiteral("Deleted")
                                                    : QStringLiteral("Changed");
                if (auto e = VersionedWrite::recordChange(db, row, action, QStringLiteral("Outlays"),
                                                          textBefore.isEmpty() ? QVariant() : QVariant(textBefore),
                                                          textAfter.isEmpty() ? QVariant() : QVariant(textAfter)))
                    return e;
            }
            continue;
        }
        // The keys of the before side come first, so added rows are filed after the deleted and
        // changed ones.
        for (const QVariantList &rowKey : keysOf(b, a, key)) {
            const QVariantList *was = findRow(b, key, rowKey);
            const QVariantList *is = findRow(a, key, rowKey);
            // A deleted row has no after side, so its owner and year are read from the before
            // side, together with that side's column names.
            const TableRows &side = is ? a : b;
            const QVariantList *any = is ? is : was;
            Row row{table, {}, QVariant(), QVariant()};
            for (qsizetype k = 0; k < key.size(); ++k)
                row.key.append({key[k], rowKey.value(k)});
            if (table == QLatin1String("Business_Units")) {
                row.owner = Row::Owner::OwnUnit;
            } else if (table == QLatin1String("Currency")) {
                row.owner = Row::Owner::OwnCurrency;
            } else if (table == QLatin1String("CPI")) {
                // The currency is the scope's id and not the row's own Currency_id, which may
                // carry a fraction. The key shown then reads like "Currency_id=3, Year=2020".
                row.currencyId = ids[i];
                row.keyShown = QStringLiteral("Currency_id=%1, Year=%2")
                                   .arg(ids[i])
                                   .arg(fieldOf(side, any, QStringLiteral("Year")).toString());
            } else {
                // Investments and years end up here. The lookup ignores case, so it also finds the
                // BU_id of Cash_Flow_Data.
                row.unitId = fieldOf(side, any, QStringLiteral("BU_ID"));
            }
            if (auto e = VersionedWrite::recordRow(db, row, fieldsOf(b, was), fieldsOf(a, is)))
                return e;
        }
    }
    return std::nullopt;
}

} // namespace

// Reads the scopes table by table. `out` gets one entry for each table even when no row matches,
// so that its positions agree with tablesOf. After a failure it holds only the tables read so far
// and must not be used as a snapshot.
std::optional<Error> capture(const QSqlDatabase &db, const QList<RowScope> &scopes, RowSnapshot &out)
{
    out.clear();
    QList<qint64> ids;
    const QList<TableScope> tables = tablesOf(db, scopes, &ids);
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const TableScope &t = tables[i];
        TableRows rows;
        rows.table = QString::fromLatin1(t.table);
        // Ordering by the key is needed because snapshots are compared as lists: the same rows in
        // another order would count as a difference.
        QStringList order;
        for (const QString &k : t.key)
            order << k;
        QSqlQuery q(db);
        if (auto e = exec(q,
                          QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY %3")
                              .arg(rows.table, QString::fromLatin1(t.where), order.join(QStringLiteral(", "))),
                          {{":id", ids[i]}}))
            return e;
        // The columns come from the result and not from a row, so a table without matching rows
        // has them too. Otherwise an empty side would differ from a filled one in its columns as
        // well.
        const QSqlRecord record = q.record();
        for (int c = 0; c < record.count(); ++c)
            rows.columns << record.fieldName(c);
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < record.count(); ++c)
                row << q.value(c);
            rows.rows << row;
        }
        out << rows;
    }
    return std::nullopt;
}

// Makes an after side with the same tables and columns but no rows, so that recordHistory finds
// each row on the before side alone. It deletes nothing itself, and `before` must have been
// captured for these same scopes in this order.
std::optional<Error> recordRemoved(const QSqlDatabase &db, const QList<RowScope> &scopes, const RowSnapshot &before)
{
    RowSnapshot after = before;
    for (TableRows &rows : after)
        rows.rows.clear();
    QList<qint64> ids;
    const QList<TableScope> tables = tablesOf(db, scopes, &ids);
    return recordHistory(db, tables, ids, before, after);
}

Recorder::Recorder(const QSqlDatabase &db, QList<RowScope> scopes)
    : m_db(db)
    , m_scopes(std::move(scopes))
{
    // capture returns an error or nothing, so nothing means success. The constructor cannot return
    // the error; it is remembered here for finish.
    m_ok = !capture(m_db, m_scopes, m_before);
}

// Without scopes of its own the second reading uses those of the start. Others must lead to the
// same tables in the same order, since apply pairs the sides by position: an Investment scope with
// id 0 gives the same two tables, without rows, as one with the new id.
std::optional<RowChange> Recorder::finish(const QString &text, const QList<RowScope> &scopes)
{
    RowChange change{text, scopes.isEmpty() ? m_scopes : scopes, m_before, {}};
    // The order of the conditions matters: capture fills change.after, which the last one
    // compares.
    if (!m_ok || capture(m_db, change.scopes, change.after) || change.after == change.before)
        return std::nullopt;
    return change;
}

// `change` is written only after the commit, so after a failure it still holds both sides as they
// were.
std::optional<Error> apply(const QSqlDatabase &db, RowChange &change, Direction direction)
{
    const bool undo = direction == Direction::Undo;
    // Both are copies because carryAddedYears may add rows to them. For an undo the after side
    // should be in the database now and the before side is the one to write.
    RowSnapshot expected = undo ? change.after : change.before;
    RowSnapshot target = undo ? change.before : change.after;
    QList<qint64> ids;
    const QList<TableScope> tables = tablesOf(db, change.scopes, &ids);
    // The rows read below stay as read until the commit: a writer in between makes the
    // write fail (busy) rather than be overwritten.
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    RowSnapshot now;
    if (auto e = capture(db, change.scopes, now))
        return e;
    // Position is all that links these lists, so with different counts there is nothing to pair.
    if (now.size() != expected.size() || now.size() != tables.size())
        return Error::database(QStringLiteral("The rows of the change cannot be compared."));
    carryAddedYears(now, expected, target, tables);
    if (now != expected) {
        QStringList lines = differences(expected, now, tables);
        // The snapshots can differ where differences has nothing to say, for instance by a column
        // added to a table since.
        if (lines.isEmpty())
            lines << QStringLiteral("the columns of a table changed");
        return Error::database(QStringLiteral("Another program or user changed the data since:\n%1\nNothing was "
                                              "changed.")
                                   .arg(lines.join(QLatin1Char('\n'))));
    }
    // Backwards through the tables, so children go before their parents: for a unit with data the
    // years, the outlays, the investments and then the unit.
    for (qsizetype i = tables.size() - 1; i >= 0; --i)
        if (auto e = removeRows(db, expected[i], target[i], tables[i].key))
            return e;
    // Forwards now, so that an investment is there again before its outlays are inserted.
    for (qsizetype i = 0; i < tables.size(); ++i)
        if (auto e = writeRows(db, target[i], expected[i], tables[i].key))
            return e;
    // Read back because the versions written are not those in `target`. The opposite step compares
    // against these rows and would refuse if the old versions were kept.
    RowSnapshot written;
    if (auto e = capture(db, change.scopes, written))
        return e;
    // Filed before the commit, so that the rows and their history are committed together.
    if (auto e = recordHistory(db, tables, ids, expected, written))
        return e;
    // Both sides of `change` are replaced after this point: `expected` too, since it may have
    // gained years that were carried over.
    if (auto e = t.commit())
        return e;
    (undo ? change.after : change.before) = expected;
    (undo ? change.before : change.after) = written;
    return std::nullopt;
}

} // namespace tarvik::RowChanges
