/*
 * Turns typed text into a number, gives the format pattern for 0 to 3 decimals, and fills the menu
 * table by the menu state.
 */
#include "Global_Variables.h"


namespace tarvik {

// Changes the caller's text: "3,5" is left as "3.5". Only the first comma is replaced.
double Parse_Number(QString &text)
{
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    return plainNumber(text);
}

QString Number_Format(int decimals)
{
    switch (decimals) {
    case 0:
        return QStringLiteral("#,#0");
    case 1:
        return QStringLiteral("#,#0.0");
    case 2:
        return QStringLiteral("#,#0.00");
    case 3:
        return QStringLiteral("#,#0.000");
    default:
        return {};
    }
}

QString Number_Format(const Global_Variables &g)
{
    return Number_Format(g.Decimals);
}

void Fill_Menu_Table(Global_Variables &g)
{
    fillMenuTable(g.Menu_Table, g.Menu_State);
}

} // namespace tarvik
