#include "Period_Selection.h"

#include "frm_Main.h"
#include "ledger/frm_sil.h"
#include "views/frm_Cash_Flow.h"

#include <QWidget>

namespace tarvik::Period_Selection {

QWidget *createAnalysisForm(Context &ctx, qint16 code)
{
    Q_UNUSED(ctx);
    switch (code) {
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
