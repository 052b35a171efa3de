#pragma once

#include "support/Fixture.h"

namespace tarvik::test {

// A unit "Nordic Mills" whose investment is in use from 1995 to 2002, chosen for analysis.
struct MillUnit
{
    MillUnit()
    {
        unit = f.addUnit(QStringLiteral("Nordic Mills"));
        const int inv = f.addInvestment(unit, QStringLiteral("Mill"), 2, 8, 1995, 1, 2002, 12);
        f.addOutlay(inv, 1000, 1994, 6);
        f.g.Current_BU_ID = qint32(unit);
        f.g.Current_BU_Name = QStringLiteral("Nordic Mills");
        f.g.Currency_Abbreviation = QStringLiteral("SEK");
    }
    // The unit's yearly figures, by year.
    QStringList rows()
    {
        return f.rows(
            QStringLiteral("SELECT Year, Sales, Costs, Working_Capital, N_S_I, Production_Volume FROM Cash_Flow_Data "
                           "WHERE BU_id = ? ORDER BY Year"),
            {unit});
    }
    Fixture f;
    int unit = 0;
};

} // namespace tarvik::test
