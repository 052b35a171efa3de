#pragma once

#include "support/Fixture.h"

namespace tarvik::test {

// "Small Unit": a press (1000 in June 1997, in use 1998..2002 at 10 %) and stock (300 in
// December 1998, in use 1999..2001 at 8 %), CPI rising by 2 a year from 100 in 1990, figures
// 1998..2002; chosen, in whole currency units. The unit's ID.
inline int addSmallUnit(Fixture &f)
{
    const int unit = f.addUnit(QStringLiteral("Small Unit"));
    const int press = f.addInvestment(unit, QStringLiteral("Press"), 2, 10.0, 1998, 1, 2002, 12);
    f.addOutlay(press, 1000.0, 1997, 6);
    const int stock = f.addInvestment(unit, QStringLiteral("Stock"), 7, 8.0, 1999, 1, 2001, 12);
    f.addOutlay(stock, 300.0, 1998, 12);
    const int currency =
        f.scalar(QStringLiteral("SELECT Currency_ID FROM Business_Units WHERE ID = ?"), {unit}).toInt();
    for (int y = 1990; y <= 2010; ++y)
        f.exec(QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (?, ?, ?)"),
               {currency, y, 100.0 + 2 * (y - 1990)});
    for (int y = 1998; y <= 2002; ++y)
        f.exec(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, N_S_I, "
                              "Production_Volume) VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {unit, y, 2000.0 + 100 * (y - 1998), 1500.0, 250.0 + 10 * (y - 1998), 40.0, 10.0});
    f.g.Current_BU_ID = qint32(unit);
    f.g.Current_BU_Name = QStringLiteral("Small Unit");
    f.g.Quantity_Divisor = 1;
    return unit;
}

} // namespace tarvik::test
