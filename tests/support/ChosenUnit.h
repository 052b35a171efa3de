#pragma once

#include "store/StateQueries.h"
#include "support/Fixture.h"

namespace tarvik::test {

// The state as choosing `unit` in the program leaves it: the unit, its currency and
// Recalc_Needed.
inline void chooseUnit(Fixture &f, int unit)
{
    Global_Variables &g = f.g;
    g.Current_BU_ID = qint32(unit);
    g.Current_BU_Name = f.scalar(QStringLiteral("SELECT Name FROM Business_Units WHERE ID = ?"), {unit}).toString();
    g.Current_Currency_ID =
        qint32(f.scalar(QStringLiteral("SELECT Currency_ID FROM Business_Units WHERE ID = ?"), {unit}).toInt());
    Load_Currency_Abbreviation(f.db.masterData(), g, f.messages);
    g.Recalc_Needed = true;
}

} // namespace tarvik::test
