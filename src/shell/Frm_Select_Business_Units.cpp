/*
 * Offers the business units in an editable list and makes the chosen one current for the whole
 * program. Form_Load reads the units into m_units and adds one list entry for each in the same
 * order, so a position in the list is also an index into m_units. Cmd_OK_Click relies on that to
 * turn the text into a row, which it passes to chooseUnit. That static method needs no dialog: it
 * updates the shared state, the menus and the stored last unit, then raises the data event.
 */
#include "Frm_Select_Business_Units.h"

#include "core/ShownText.h"

#include "store/BusinessUnitRows.h"
#include "store/Connections.h"
#include "store/StateQueries.h"
#include "widgets/DefaultButton.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

Frm_Select_Business_Units::Frm_Select_Business_Units(Context &ctx, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("Frm_Select_Business_Units"));
    setWindowTitle(QStringLiteral("Select Business Unit"));
    auto *frame = new QGroupBox(QStringLiteral("Select Business Unit"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    Cmb_Business_Units = new QComboBox(frame);
    Cmb_Business_Units->setObjectName(QStringLiteral("Cmb_Business_Units"));
    Cmb_Business_Units->setEditable(true);
    // Keeps typed text out of the list, which would otherwise no longer match m_units entry for
    // entry.
    Cmb_Business_Units->setInsertPolicy(QComboBox::NoInsert);
    Cmb_Business_Units->setMinimumWidth(260);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(Cmb_Business_Units);

    Cmd_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    Cmd_Cancel->setObjectName(QStringLiteral("Cmd_Cancel"));
    Cmd_OK = new QPushButton(QStringLiteral("&OK"), this);
    Cmd_OK->setObjectName(QStringLiteral("Cmd_OK"));
    Cmd_OK->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cmd_Cancel);
    buttons->addWidget(Cmd_OK);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // activated comes from a choice by the user, not from setCurrentIndex, so Form_Load has to
    // enable OK itself when it preselects a unit.
    connect(Cmb_Business_Units, &QComboBox::activated, this, &Frm_Select_Business_Units::Cmb_Business_Units_Click);
    connect(Cmd_OK, &QPushButton::clicked, this, &Frm_Select_Business_Units::Cmd_OK_Click);
    connect(Cmd_Cancel, &QPushButton::clicked, this, &Frm_Select_Business_Units::Cmd_Cancel_Click);
    // Needs the box and the OK button to exist, since it fills the one and enables or disables the
    // other.
    Form_Load();
    returnPressesDefault(this);
}

void Frm_Select_Business_Units::Form_Load()
{
    // The same name order as the Business Units window.
    if (auto e = BusinessUnitRows::all(m_ctx.db.masterData(), m_units))
        m_ctx.messages.error(*e, QStringLiteral(" :"));
    Cmb_Business_Units->clear();
    Cmb_Business_Units->setEditText(QString());
    // Stays disabled until a current unit is preselected below or the user picks an entry.
    Cmd_OK->setEnabled(false);
    // After a load error the method still goes on with what m_units holds. With no units, OK
    // remains disabled and Cancel is the button left to use.
    if (m_units.isEmpty()) {
        m_ctx.messages.inform(QStringLiteral("There are no Business Units available!"), QStringLiteral("Missing Data"));
        return;
    }
    for (const BusinessUnitRow &u : m_units)
        Cmb_Business_Units->addItem(shownName(u.name));
    // The first entry added became current by itself. It is deselected so that no unit looks
    // chosen before the user has picked one.
    Cmb_Business_Units->setCurrentIndex(-1);
    Cmb_Business_Units->setEditText(QString());
    if (m_ctx.g.Current_BU_ID <= 0)
        return;
    // A current id that is not among the units leaves the box empty and OK disabled, just as with
    // no current unit.
    for (int i = 0; i < m_units.size(); ++i) {
        const BusinessUnitRow &u = m_units.at(i);
        if (u.id == m_ctx.g.Current_BU_ID) {
            // The entry itself is selected, so that Down goes on from the current unit.
            Cmb_Business_Units->setCurrentIndex(i);
            Cmb_Business_Units->setEditText(shownName(u.name));
            Cmd_OK->setEnabled(true);
            return;
        }
    }
}

void Frm_Select_Business_Units::Cmb_Business_Units_Click()
{
    Cmd_OK->setEnabled(true);
}

void Frm_Select_Business_Units::Cmd_OK_Click()
{
    const QString text = Cmb_Business_Units->currentText();
    if (text.isEmpty()) {
        m_ctx.messages.plain(QStringLiteral("You must select a Business Unit"));
        return;
    }
    // The lookup goes by the text and not by the current index, so a typed name works like a
    // picked one. The upper bound keeps the index valid for m_units.at below.
    const int n = Cmb_Business_Units->findText(text, Qt::MatchExactly);
    if (n < 0 || n >= m_units.size()) {
        // A typed name that names no unit changes nothing.
        m_ctx.messages.inform(
            QStringLiteral("There is no Business Unit named \"%1\". Choose one from the list.").arg(text),
            QStringLiteral("Select Business Unit"));
        return;
    }
    chooseUnit(m_ctx, m_units.at(n));
    close();
}

void Frm_Select_Business_Units::chooseUnit(Context &ctx, const BusinessUnitRow &u)
{
    Global_Variables &g = ctx.g;
    // The unit and its currency id are stored before Load_Currency_Abbreviation is called, because
    // that call works on g.
    g.Current_BU_ID = u.id;
    g.Current_BU_Name = u.name;
    g.Current_Currency_ID = qint32(u.currencyId.toInt());
    Load_Currency_Abbreviation(ctx.db.masterData(), g, ctx.messages);
    // Set before the menus are refreshed, so that they are brought up to date for the new state.
    g.Menu_State = MenuState::UnitChosen;
    if (ctx.shell) {
        ctx.shell->Update_Menus();
        ctx.shell->Check_Investments();
    } else {
        // Without a shell there are no menus to update, and just the menu table in g is filled.
        Fill_Menu_Table(g);
    }
    // Earlier results belong to the previous unit. The flag is set before the data event, so a
    // view that reacts to the event already finds it.
    g.Recalc_Needed = true;
    // A convenience for the next start: a local file that cannot keep it changes nothing now.
    saveLastUnit(ctx.db.Main_Database, u.id);
    g.dataEvents.raise(); // an open view follows the unit chosen
}

void Frm_Select_Business_Units::Cmd_Cancel_Click()
{
    close();
}

} // namespace tarvik
