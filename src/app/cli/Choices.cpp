#include "Cli.h"

#include "store/Sql.h"

#include <QSqlQuery>

namespace tarvik::cli {

namespace {

const Quantity Quantities[] = {
    {"single", 1, ""}, {"thousand", 1000, "K"}, {"million", 1000000, "M"}, {"billion", 1000000000, "B"}};

} // namespace

const Quantity *findQuantity(const QString &name)
{
    for (const Quantity &q : Quantities)
        if (name == QLatin1String(q.name))
            return &q;
    return nullptr;
}

std::optional<Error> findUnit(const QSqlDatabase &db, const QString &key, std::optional<Unit> &found)
{
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("SELECT ID, Name, Currency_ID FROM Business_Units ORDER BY ID")))
        return e;
    QList<Unit> all;
    while (q.next())
        all.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
    bool isNumber = false;
    const int id = key.toInt(&isNumber);
    if (isNumber)
        for (const Unit &u : all)
            if (u.id == id) {
                found = u;
                return std::nullopt;
            }
    for (const Unit &u : all)
        if (u.name == key) {
            found = u;
            return std::nullopt;
        }
    QList<Unit> folded;
    for (const Unit &u : all)
        if (u.name.compare(key, Qt::CaseInsensitive) == 0)
            folded.append(u);
    if (folded.size() == 1)
        found = folded.first();
    return std::nullopt;
}

} // namespace tarvik::cli
