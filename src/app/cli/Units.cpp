#include "Command.h"

#include "core/ShownText.h"
#include "store/CommandLineRows.h"

namespace tarvik::cli {

int units(Session &s)
{
    const QSqlDatabase &db = s.g.masterData();
    CommandLineRows::Table units, currencies;
    if (auto e = CommandLineRows::unitOverview(db, units))
        return s.failed(*e, BadInput);
    if (auto e = CommandLineRows::currencyOverview(db, currencies))
        return s.failed(*e, BadInput);
    auto years = [](const QVariant &first, const QVariant &last) {
        return first.isNull() ? QStringLiteral("none") : QStringLiteral("%1-%2").arg(first.toInt()).arg(last.toInt());
    };
    out() << QStringLiteral("%1  %2  %3  %4  %5  %6\n")
                 .arg(QStringLiteral("ID"), 4)
                 .arg(QStringLiteral("Business unit"), -28)
                 .arg(QStringLiteral("Cur"), -4)
                 .arg(QStringLiteral("Shares"), 14)
                 .arg(QStringLiteral("Investments"), 16)
                 .arg(QStringLiteral("Cash flow years"));
    for (qsizetype k = 0; k < units.rows.size(); ++k) {
        auto v = [&](const char *field) { return units.value(k, QLatin1String(field)); };
        out() << QStringLiteral("%1  %2  %3  %4  %5  %6\n")
                     .arg(v("ID").toInt(), 4)
                     .arg(shownName(v("Name").toString()), -28)
                     .arg(v("Abbreviation").toString(), -4)
                     .arg(QString::number(v("Shares").toDouble(), 'f', 0), 14)
                     .arg(QStringLiteral("%1 (%2 with outlays)")
                              .arg(v("Investments").toInt())
                              .arg(v("WithOutlays").toInt()),
                          16)
                     .arg(years(v("FirstYear"), v("LastYear")));
    }
    out() << "\nCurrencies:\n";
    for (qsizetype k = 0; k < currencies.rows.size(); ++k) {
        auto v = [&](const char *field) { return currencies.value(k, QLatin1String(field)); };
        out() << QStringLiteral("  %1  %2  rate to USD %3  units %4  CPI %5\n")
                     .arg(v("Abbreviation").toString(), -4)
                     .arg(shownName(v("Name").toString()), -16)
                     .arg(v("Rate_To_USD").toDouble(), 8, 'f', 4)
                     .arg(v("Units").toInt())
                     .arg(years(v("FirstYear"), v("LastYear")));
    }
    return Ok;
}

} // namespace tarvik::cli
