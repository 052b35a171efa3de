/*
 * Reads Change_History for one unit together with its currency: the matching lines, and the table
 * and user names to filter them by. Both queries use the same ownership condition, so the names
 * offered come from the changes that can be listed.
 */
#include "ChangeHistory.h"

#include "Sql.h"

namespace tarvik::ChangeHistory {

namespace {

// The currency counts only for lines without a unit, which keeps out other units that share it.
// The outer brackets matter: AND binds tighter than OR, and lines() appends further conditions.
const char *const OfUnit = "(BU_ID = :unit OR (BU_ID IS NULL AND Currency_ID = :currency))";

} // namespace

std::optional<Error> lines(const QSqlDatabase &db, int unitId, int currencyId, const QString &table,
                           const QString &user, QList<ChangeLine> &out)
{
    out.clear();
    QSqlQuery q(db);
    // coalesce treats a null filter like an empty one, and either makes its condition true for
    // every line.
    if (auto e =
            exec(q,
                 QStringLiteral(
                     "SELECT Changed_At, User_Name, Table_Name, Row_Key, Action, Field, Old_Value, "
                     "New_Value FROM Change_History WHERE %1 AND (coalesce(:table, '') = '' OR Table_Name = :table) "
                     "AND (coalesce(:user, '') = '' OR User_Name = :user) ORDER BY ID DESC")
                     .arg(QLatin1String(OfUnit)),
                 {{":unit", unitId}, {":currency", currencyId}, {":table", table}, {":user", user}}))
        return e;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString()});
    return std::nullopt;
}

std::optional<Error> choices(const QSqlDatabase &db, int unitId, int currencyId, QStringList &tables,
                             QStringList &users)
{
    tables.clear();
    users.clear();
    // Column names cannot be bound, so these two fixed ones are put into the text.
    for (auto [column, list] : {std::pair{"Table_Name", &tables}, std::pair{"User_Name", &users}}) {
        QSqlQuery q(db);
        if (auto e = exec(q,
                          QStringLiteral("SELECT DISTINCT %1 FROM Change_History WHERE %2 ORDER BY %1")
                              .arg(QLatin1String(column), QLatin1String(OfUnit)),
                          {{":unit", unitId}, {":currency", currencyId}}))
            return e;
        while (q.next())
            list->append(q.value(0).toString());
    }
    return std::nullopt;
}

} // namespace tarvik::ChangeHistory
