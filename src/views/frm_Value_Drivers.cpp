/*
 * Shows one business ratio row as a sheet of text boxes: average sales, four margins and the CVA
 * index. The constructor builds the sheet and then runs Form_Load, which reads the row from the
 * main database and writes the boxes. refresh runs the same load again, so each path through
 * Form_Load has to set the header and all six boxes, or values of an earlier load would remain.
 */
#include "frm_Value_Drivers.h"

#include "ValueSheet.h"
#include "store/Connections.h"
#include "store/ValueRows.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QVBoxLayout>

namespace tarvik {

namespace {
// Shared by the four margins and the index; sales take the number format from the global variables
// instead.
const QString Ratio = QStringLiteral("0.00");
} // namespace

frm_Value_Drivers::frm_Value_Drivers(Context &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("frm_Value_Drivers"));
    setWindowTitle(QStringLiteral("CVA Value Drivers"));
    const ValueSheet::Sheet sheet = ValueSheet::build(this, 15.75);
    lbl_Header = sheet.header;
    lbl_BU = sheet.unit;
    lbl_Currency = sheet.currency;
    QGridLayout *grid = sheet.grid;
    Txt_Sales = ValueSheet::addLine(grid, 0, QStringLiteral("Average Real Sales:"), "Txt_Sales");
    ValueSheet::addRule(grid, 1);
    Txt_OSM = ValueSheet::addLine(grid, 2, QStringLiteral("Operating Surplus margin:"), "Txt_OSM");
    Txt_WCM = ValueSheet::addLine(grid, 3, QStringLiteral("Working Capital Movement margin:"), "Txt_WCM");
    Txt_NSI = ValueSheet::addLine(grid, 4, QStringLiteral("Non-strategic Investment margin:"), "Txt_NSI");
    Txt_OCFD = ValueSheet::addLine(grid, 5, QStringLiteral("Operating Cashflow Demand margin:"), "Txt_OCFD");
    ValueSheet::addRule(grid, 6);
    Txt_CVAI = ValueSheet::addLine(grid, 7, QStringLiteral("CVA Index:"), "Txt_CVAI");

    // Comes last because it writes to the labels and boxes created above.
    Form_Load();
}

void frm_Value_Drivers::Form_Load()
{
    const Global_Variables &g = m_ctx.g;
    const QString period = ValueSheet::period(g);
    lbl_Header->setText(QStringLiteral("CVA Value Drivers for the period ") + period);
    ValueSheet::showUnit(g, lbl_BU, lbl_Currency);

    // A read error is reported but does not end the load; whether the row was filled decides what
    // is shown.
    std::optional<BusinessRatioRow> row;
    if (auto e = readBusinessRatio(m_ctx.db.Main_Database, row))
        m_ctx.messages.error(*e, QStringLiteral(" "));
    if (!row) {
        for (QLineEdit *box : {Txt_Sales, Txt_OSM, Txt_WCM, Txt_NSI, Txt_OCFD, Txt_CVAI})
            box->clear();
        // Replaces the header set above; the unit and currency stay visible.
        lbl_Header->setText(QStringLiteral("No value drivers could be computed for the period ") + period);
        return;
    }
    Txt_Sales->setText(ValueSheet::formatted(row->Sales, Number_Format(g)));
    Txt_OSM->setText(ValueSheet::formatted(row->OSM, Ratio));
    Txt_WCM->setText(ValueSheet::formatted(row->WCM, Ratio));
    Txt_NSI->setText(ValueSheet::formatted(row->NSIM, Ratio));
    Txt_OCFD->setText(ValueSheet::formatted(row->OCFDM, Ratio));
    Txt_CVAI->setText(ValueSheet::formatted(row->CVAI, Ratio));
}

bool frm_Value_Drivers::event(QEvent *e)
{
    // Putting the view into a child window changes its parent, which is the moment to reach that
    // window. Changing window flags hides a widget that is showing, hence the test for a window
    // not yet visible.
    if (e->type() == QEvent::ParentChange)
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && !sub->isVisible())
            sub->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    return QWidget::event(e);
}

void frm_Value_Drivers::refresh()
{
    Form_Load();
}

} // namespace tarvik
