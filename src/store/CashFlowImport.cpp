/*
 * Reads a unit's stored yearly figures and writes those of a parsed CSV file over them. Figures
 * are handled by their index in the CashFlowCsv field table, which ties together array slots,
 * column names and placeholders. Writing merges: years and columns that the file lacks keep their
 * stored values.
 */
#include "CashFlowImport.h"

#include "Sql.h"
#include "Transaction.h"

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

std::optional<Error> write(const QSqlDatabase &db, int unitId, const CashFlowCsv::File &file)
{
    if (!file.problems.isEmpty())
        return Error::invalidArgument();
    // Only the columns the file has are written; their names come from our own table.
    QStringList sets, names, places;
    // With columns 0 and 2 present, the placeholders are :v0 and :v2. At least one column is
    // needed, as an empty SET list cannot be prepared.
    for (int k = 0; k < CashFlowCsv::FigureCount; ++k)
        if (file.hasColumn(k)) {
            const QString field = QString::fromLatin1(CashFlowCsv::fields()[size_t(k)]);
            sets << QStringLiteral("%1 = :v%2").arg(field).arg(k);
            names << field;
            places << QStringLiteral(":v%1").arg(k);
        }
    // Commit is reached only after every row has been written; any failure returns before it.
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    QSqlQuery update(db), insert(db);
    if (!update.prepare(QStringLiteral("UPDATE Cash_Flow_Data SET %1 WHERE BU_id = :unit AND Year = :year")
                            .arg(sets.join(QStringLiteral(", ")))))
        return errorOf(update.lastError());
    if (!insert.prepare(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, %1) VALUES (:unit, :year, %2)")
                            .arg(names.join(QStringLiteral(", ")), places.join(QStringLiteral(", ")))))
        return errorOf(insert.lastError());
    for (const CashFlowCsv::Row &row : file.rows) {
        for (QSqlQuery *q : {&update, &insert}) {
            q->bindValue(QStringLiteral(":unit"), unitId);
            q->bindValue(QStringLiteral(":year"), row.year);
            for (int k = 0; k < CashFlowCsv::FigureCount; ++k)
                if (file.hasColumn(k)) {
                    const auto &v = row.values[size_t(k)];
                    // An empty value in a column the file has is written as null and replaces the
                    // stored figure.
                    q->bindValue(QStringLiteral(":v%1").arg(k),
                                 v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double)));
                }
        }
        if (!update.exec())
            return errorOf(update.lastError());
        // Inserts only when the update matched no row. SQLite also counts matched rows whose
        // values stay the same, so importing a file twice adds nothing.
        if (update.numRowsAffected() == 0 && !insert.exec())
            return errorOf(insert.lastError());
    }
    return t.commit();
}

} // namespace tarvik::CashFlowImport
