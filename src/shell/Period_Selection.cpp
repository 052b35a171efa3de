/*
 * Takes a request for an analysis view from Menu_State to an open window. Select_Period has the
 * year limits worked out first, because the check of the kept period depends on them, and then
 * either shows the dialog or calls Open_Analysis_Form. That closes the window still pending,
 * prepares the ratios two of the views need, has createAnalysisForm build the view and gives it to
 * the main window. The request and its state travel through the shared ctx.g.
 */
#include "Period_Selection.h"

#include "Frm_Select_Period.h"
#include "engine/Calculations.h"
#include "engine/ValueAnalysis.h"
#include "frm_Main.h"
#include "ledger/frm_sil.h"
#include "masterdata/frm_Cash_Flow_Data.h"
#include "masterdata/frm_Investment_Data.h"
#include "store/Connections.h"
#include "store/PeriodLimits.h"
#include "views/FRM_Value_Creation.h"
#include "views/Frm_Value_Simulation.h"
#include "views/frm_Cash_Flow.h"
#include "views/frm_Categorized_OCFD.h"
#include "views/frm_Margins.h"
#include "views/frm_NPV_Development.h"
#include "views/frm_OCF_OCFD.h"
#include "views/frm_Real_Sales.h"
#include "views/frm_Strategic_Investments.h"
#include "views/frm_Value_Drivers.h"

#include <QMdiSubWindow>
#include <QWidget>

namespace tarvik::Period_Selection {

namespace {

// One period dialog at a time: a new request replaces an open one, whose limits may be stale.
void showPeriodDialog(Context &ctx, frm_Main &main)
{
    // close() on a WA_DeleteOnClose dialog deletes it later, from the event loop; the old dialogs
    // are found because the main window is their parent.
    for (Frm_Select_Period *old : main.findChildren<Frm_Select_Period *>(Qt::FindDirectChildrenOnly))
        old->close();
    auto *dialog = new Frm_Select_Period(ctx, &main);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace

// The window has no parent yet; the caller takes it over, as Open_Analysis_Form does by handing it
// to showChild.
QWidget *createAnalysisForm(Context &ctx, MenuState code)
{
    switch (code) {
    case MenuState::InvestmentData:
        return new frm_Investment_Data(ctx);
    case MenuState::CashFlowData:
        // Its load runs Check_Cash_Flow_Years before it shows, so a unit without
        // investments is reported once.
        return new frm_Cash_Flow_Data(ctx);
    case MenuState::CashFlowReport:
        return new frm_Cash_Flow(ctx);
    case MenuState::Ledger:
        return new frm_sil(ctx);
    case MenuState::OcfOcfd:
        return new frm_OCF_OCFD(ctx);
    case MenuState::NpvDevelopment:
        return new frm_NPV_Development(ctx);
    case MenuState::CategorizedOcfd:
        return new frm_Categorized_OCFD(ctx);
    case MenuState::StrategicInvestments:
        return new frm_Strategic_Investments(ctx);
    case MenuState::Margins:
        return new frm_Margins(ctx);
    case MenuState::RealSales:
        return new frm_Real_Sales(ctx);
    case MenuState::ValueDrivers:
        return new frm_Value_Drivers(ctx);
    case MenuState::ValueCreation:
        return new FRM_Value_Creation(ctx);
    case MenuState::ValueSimulation:
        return new Frm_Value_Simulation(ctx);
    // UnitChosen and NoOutlays, for example, end here.
    default:
        return nullptr;
    }
}

void Select_Period(Context &ctx, frm_Main &main)
{
    Global_Variables &g = ctx.g;
    PeriodLimitsResult limits = PeriodLimitsResult::Ok;
    // A returned error means the limits could not be worked out; a missing CPI or overlap is no
    // error but comes back in limits.
    if (auto e = Find_Period_Limits(ctx.db.Main_Database, g, limits)) {
        ctx.messages.error(*e, QStringLiteral(": "));
        return;
    }
    switch (limits) {
    case PeriodLimitsResult::NoCpi:
        ctx.messages.plain(NoCpiForCurrencyMessage);
        return;
    case PeriodLimitsResult::NoOverlap:
        ctx.messages.plain(NoCpiForInvestmentPeriodMessage);
        return;
    case PeriodLimitsResult::Ok:
        break;
    }
    if (g.Period_Dialog_Requested) {
        // Cleared before the dialog shows, so one request asks once and the next call can open the
        // view directly if the kept period fits.
        g.Period_Dialog_Requested = false;
        showPeriodDialog(ctx, main);
    } else if (periodWithinLimits(g)) {
        Open_Analysis_Form(ctx, main);
    } else {
        showPeriodDialog(ctx, main);
    }
}

void closePendingForm(Context &ctx)
{
    if (!ctx.shell)
        return;
    // Failures are ignored: it may have closed already.
    if (QWidget *w = ctx.shell->pendingForm()) {
        // In an MDI area the widget sits inside a subwindow, and closing that takes the frame away
        // with it.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            sub->close();
        else
            w->close();
    }
    ctx.shell->forgetPendingForm();
}

void Open_Analysis_Form(Context &ctx, frm_Main &main)
{
    closePendingForm(ctx);
    const MenuState code = ctx.g.Menu_State;
    // The cash flow data window runs Check_Cash_Flow_Years in its own load; running it here as
    // well would only repeat its messages.
    switch (code) {
    case MenuState::ValueDrivers:
    case MenuState::ValueCreation:
        // The ratios must be filled before the view is built; without calculations, or on failure,
        // nothing opens, though the pending window is already closed.
        if (!ctx.calculations || !refillBusinessRatio(*ctx.calculations))
            return;
        break;
    default:
        break;
    }
    if (QWidget *form = createAnalysisForm(ctx, code))
        main.showChild(form);
}

} // namespace tarvik::Period_Selection
