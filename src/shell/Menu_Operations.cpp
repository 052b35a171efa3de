/*
 * Derives the menu state from the current unit's outlays and refreshes the menu table to match.
 */
#include "Menu_Operations.h"

#include "store/Connections.h"
#include "store/StateQueries.h"

namespace tarvik::Menu_Operations {

void Check_Investments(Context &ctx)
{
    bool hasOutlays = false;
    if (auto e = unitHasOutlays(ctx.db.masterData(), ctx.g.Current_BU_ID, hasOutlays)) {
        ctx.messages.error(*e, QStringLiteral(" :"));
        // After a failed query the unit counts as having no outlays.
        hasOutlays = false;
    }
    ctx.g.Menu_State = hasOutlays ? MenuState::UnitChosen : MenuState::NoOutlays;
    Fill_Menu_Table(ctx.g);
}

} // namespace tarvik::Menu_Operations
