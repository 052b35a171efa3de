#include "CashFlowImport.h"

#include "CashFlowRows.h"
#include "Sql.h"
#include "Transaction.h"
#include "VersionedWrite.h"

#include <QSqlQuery>

namespace tarvik::CashFlowImport {

std::optional<Error> stored(const QSqlDatabase &db, int unitId, QMap<int, Figures> &out)
{
    out.clear();
    QSqlQuery q(db);
    if (auto e = exec(q,
                      QStringLiteral("SELECT Year, Sales, Costs, Working_Capital, N_S_I, Production_Volume "
                                     "FROM Cash_Flow_Data WHERE BU_id = :unit ORDER BY Year"),
                      {{":unit", unitId}}))
        return e;
    while (q.next()) {
        Figures f;
        // Column 0 is the year, so figure k sits in column k + 1; the SELECT must list the figures
        // in the order of the field table.
        for (int k = 0; k < CashFlowCsv::FigureCount; ++k)
            f[size_t(k)] = q.value(k + 1);
        out.insert(q.value(0).toInt(), f);
    }
    return std::nullopt;
}

std::optional<Error> years(const QSqlDatabase &db, int unitId, int &first, int &last)
{
    // 0 and -1 form an empty range, so a loop from first to last does nothing. It remains on an
    // error and for a unit without rows, where MIN and MAX yield one row of nulls.
    first = 0;
    last = -1;
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("SELECT MIN(Year), MAX(Year) FROM Cash_Flow_Data WHERE BU_id = :unit"),
                      {{":unit", unitId}}))
        return e;
    if (q.next() && !q.value(0).isNull()) {
        first = q.value(0).toInt();
        last = q.value(1).toInt();
    }
    return std::nullopt;
}

std::optional<Error> versions(const QSqlDatabase &db, int unitId, QMap<int, qint64> &out)
{
    return CashFlowRows::versions(db, unitId, out);
}

std::optional<Error> write(const QSqlDatabase &db, int unitId, const CashFlowCsv::File &file,
                           const QMap<int, qint64> *seen)
{
    if (!file.problems.isEmpty())
        return Error::invalidArgument();
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    // On a data file the table's write lock comes first, so that another program writing it
    // is waited for: asked for while the read below holds its read lock, it fails at once.
    if (!onServer(db))
        if (auto e = execute(db, QStringLiteral("DELETE FROM Cash_Flow_Data WHERE 0")))
            return e;
    // Read inside the transaction, the rows kept until it ends: what it replaces is what it
    // checked, and an import that reads and writes at once waits for another rather than
    // meeting its change as a conflict.
    QMap<int, qint64> stored;
    if (auto e = CashFlowRows::versions(db, unitId, stored, true))
        return e;
    if (seen)
        for (const CashFlowCsv::Row &row : file.rows)
            if (stored.value(row.year, 0) != seen->value(row.year, 0))
                return Error::changedByOther();
    for (const CashFlowCsv::Row &row : file.rows) {
        // Only the columns the file has are written; their names come from our own table.
        VersionedWrite::Fields figures;
        for (int k = 0; k < CashFlowCsv::FigureCount; ++k)
            if (file.hasColumn(k)) {
                const auto &v = row.values[size_t(k)];
                figures.append({QString::fromLatin1(CashFlowCsv::fields()[size_t(k)]),
                                v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double))});
            }
        const VersionedWrite::Row key{QStringLiteral("Cash_Flow_Data"),
                                      {{QStringLiteral("BU_id"), unitId}, {QStringLiteral("Year"), row.year}},
                                      unitId,
                                      QVariant()};
        if (!stored.contains(row.year)) {
            bool added = false;
            if (auto e = VersionedWrite::insertUnlessPresent(db, key, figures, added))
                return e;
            if (added)
                continue;
            // Another user added the year since it was read (a run adds the missing years):
            // after a preview that is a change it did not show; else it is replaced as read now.
            if (seen)
                return Error::changedByOther();
            if (auto e = CashFlowRows::versions(db, unitId, stored, true))
                return e;
            if (!stored.contains(row.year))
                return Error::deletedByOther();
        }
        qint64 written = 0;
        if (auto e = VersionedWrite::update(db, key, figures, stored.value(row.year), WriteCheck::Version, written))
            return e;
    }
    return t.commit();
}

} // namespace tarvik::CashFlowImport
