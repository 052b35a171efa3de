#include "Period_Selection.h"

#include "frm_Main.h"
#include "masterdata/frm_Investment_Data.h"
#include "masterdata/frm_Cash_Flow_Data.h"
#include "ledger/frm_sil.h"
#include "views/frm_Cash_Flow.h"

#include <QWidget>

namespace tarvik::Period_Selection {

QWidget *createAnalysisForm(Context &ctx, qint16 code)
{
    switch (code) {
    case MenuState::InvestmentData:
        return new frm_Investment_Data(ctx);
    case MenuState::CashFlowData:
        // Its load runs Check_Cash_Flow_Years before it shows, so a unit without
        // investments is reported once.
        return new frm_Cash_Flow_Data(ctx);
    case MenuState::CashFlowReport: return new frm_Cash_Flow(ctx);
    case MenuState::Ledger: return new frm_sil(ctx);
    default:
        return nullptr;
    }
}

void Open_Analysis_Form(Context &ctx, frm_Main &main)
{
    if (QObject *pending = ctx.g.Pending_Form) {
        if (auto *w = qobject_cast<QWidget *>(pending))
            w->close();
        ctx.g.Pending_Form = nullptr;
    }
    if (QWidget *form = createAnalysisForm(ctx, ctx.g.Menu_State))
        main.showChild(form);
}

} // namespace tarvik::Period_Selection
