#include "Command.h"

#include "store/Sql.h"

#include <QSqlQuery>

namespace tarvik::cli {

int units(Session &s)
{
    const QSqlDatabase &db = s.g.Main_Database;
    int rc = Ok;
    {
        QSqlQuery q(db);
        if (auto e = exec(
                q, QStringLiteral(
                       "SELECT b.ID, b.Name, c.Abbreviation, b.Shares, "
                       "(SELECT count(*) FROM Investment i WHERE i.BU_ID = b.ID) AS Investments, "
                       "(SELECT count(*) FROM Investment i WHERE i.BU_ID = b.ID AND EXISTS "
                       " (SELECT 1 FROM Sub_Investment s WHERE s.Investment_ID = i.ID)) AS WithOutlays, "
                       "(SELECT min(Year) FROM Cash_Flow_Data f WHERE f.BU_id = b.ID) AS FirstYear, "
                       "(SELECT max(Year) FROM Cash_Flow_Data f WHERE f.BU_id = b.ID) AS LastYear "
                       "FROM Business_Units b LEFT JOIN Currency c ON c.ID = b.Currency_ID ORDER BY b.Name, b.ID"))) {
            rc = s.failed(*e, BadInput);
        } else {
            out() << QStringLiteral("%1  %2  %3  %4  %5  %6\n")
                         .arg(QStringLiteral("ID"), 4)
                         .arg(QStringLiteral("Business unit"), -28)
                         .arg(QStringLiteral("Cur"), -4)
                         .arg(QStringLiteral("Shares"), 14)
                         .arg(QStringLiteral("Investments"), 16)
                         .arg(QStringLiteral("Cash flow years"));
            while (q.next()) {
                const QString years = q.value(6).isNull()
                                          ? QStringLiteral("none")
                                          : QStringLiteral("%1-%2").arg(q.value(6).toInt()).arg(q.value(7).toInt());
                out() << QStringLiteral("%1  %2  %3  %4  %5  %6\n")
                             .arg(q.value(0).toInt(), 4)
                             .arg(q.value(1).toString(), -28)
                             .arg(q.value(2).toString(), -4)
                             .arg(QString::number(q.value(3).toDouble(), 'f', 0), 14)
                             .arg(
                                 QStringLiteral("%1 (%2 with outlays)").arg(q.value(4).toInt()).arg(q.value(5).toInt()),
                                 16)
                             .arg(years);
            }
            QSqlQuery c(db);
            if (!exec(c, QStringLiteral("SELECT c.Abbreviation, c.Name, c.Rate_To_USD, "
                                        "(SELECT count(*) FROM Business_Units b WHERE b.Currency_ID = c.ID), "
                                        "(SELECT min(Year) FROM CPI p WHERE p.Currency_id = c.ID), "
                                        "(SELECT max(Year) FROM CPI p WHERE p.Currency_id = c.ID) "
                                        "FROM Currency c ORDER BY c.Abbreviation"))) {
                out() << "\nCurrencies:\n";
                while (c.next())
                    out() << QStringLiteral("  %1  %2  rate to USD %3  units %4  CPI %5\n")
                                 .arg(c.value(0).toString(), -4)
                                 .arg(c.value(1).toString(), -16)
                                 .arg(c.value(2).toDouble(), 8, 'f', 4)
                                 .arg(c.value(3).toInt())
                                 .arg(c.value(4).isNull()
                                          ? QStringLiteral("none")
                                          : QStringLiteral("%1-%2").arg(c.value(4).toInt()).arg(c.value(5).toInt()));
            }
        }
    }
    return rc;
}

} // namespace tarvik::cli
