#pragma once

#include "support/Fixture.h"

namespace tarvik::test {

// The currency of that abbreviation, added with a CPI of 100 from 1990 to 2000 when missing.
inline int currencyOf(Fixture &f, const QString &abbreviation, double rate)
{
    QVariant id = f.scalar(QStringLiteral("SELECT ID FROM Currency WHERE Abbreviation = ?"), {abbreviation});
    if (id.isNull()) {
        f.exec(QStringLiteral("INSERT INTO Currency (Name, Abbreviation, Rate_To_USD) VALUES (?, ?, ?)"),
               {abbreviation + QStringLiteral(" land"), abbreviation, rate});
        id = f.scalar(QStringLiteral("SELECT max(ID) FROM Currency"));
        for (int y = 1990; y <= 2000; ++y)
            f.exec(QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (?, ?, 100)"), {id, y});
    }
    return id.toInt();
}

// One investment: 1000 in December 1995, in use 1996..1998 at 10 %, constant CPI, 1000 shares;
// valued in 1998. Its demand is 402.11 a year, 1210 in the money of 1998.
inline int exampleUnit(Fixture &f, const QString &name = QStringLiteral("Example"),
                       const QString &currency = QStringLiteral("SEK"), double rate = 1.0)
{
    const int currencyId = currencyOf(f, currency, rate);
    f.exec(QStringLiteral("INSERT INTO Business_Units (Name, Currency_ID, Shares) VALUES (?, ?, 1000)"),
           {name, currencyId});
    const int unit = f.scalar(QStringLiteral("SELECT max(ID) FROM Business_Units")).toInt();
    const int inv = f.addInvestment(unit, QStringLiteral("Machine"), 2, 10.0, 1996, 1, 1998, 12);
    f.addOutlay(inv, 1000.0, 1995, 12);
    for (int y = 1996; y <= 1998; ++y)
        f.exec(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, N_S_I) "
                              "VALUES (?, ?, 1500.5, 700, 200, 20)"),
               {unit, y});
    return unit;
}

} // namespace tarvik::test
