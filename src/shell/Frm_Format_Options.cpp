/*
 * Lets the user set the unit and the number of decimals for money amounts, both kept in the shared
 * Global_Variables. Form_Load fills the boxes from that state; Cmd_OK_Click checks the decimals
 * before it writes a setting, then hands over to reopenViews. That method recalculates first and
 * then settles what happens to the pending form: left open with its edits, closed after a failed
 * run, recomputed in place, or opened again. Recalc_Needed is raised while the dialog is being
 * filled and edited, not when OK is pressed.
 */
#include "Frm_Format_Options.h"

#include "Period_Selection.h"
#include "engine/Calculations.h"
#include "masterdata/frm_Investment_Data.h"
#include "views/Frm_Value_Simulation.h"
#include "widgets/Controls.h"
#include "widgets/DefaultButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tarvik {

namespace {

const QString DecimalsRefused =
    QStringLiteral("The number of decimals must be a whole number (0 to 3, or 4 and above for numbers in their "
                   "general form).");

// A data window whose typed edits are not saved yet: reopening it would lose them.
bool holdsUnsavedEdits(const QObject *window)
{
    // The cast gives null both for no window and for a window of another class, so neither counts
    // as holding edits. Each mode other than Browsing does count.
    const auto *investments = qobject_cast<const frm_Investment_Data *>(window);
    return investments && investments->mode() != frm_Investment_Data::Mode::Browsing;
}

// The open value simulation: the window that was active when the dialog was asked for, or
// any the main window holds.
Frm_Value_Simulation *openSimulation(ShellServices &shell)
{
    // A null pending form and one of another class both fall through to the search below.
    if (auto *w = qobject_cast<Frm_Value_Simulation *>(shell.pendingForm()))
        return w;
    QWidget *main = shell.mainWindow();
    // findChild searches the whole tree below the main window, so a simulation nested in another
    // container is found too.
    return main ? main->findChild<Frm_Value_Simulation *>() : nullptr;
}

} // namespace

// The entry text serves as the list entry and as the key Cmd_OK_Click compares with, and the
// position here is the index in the combo box. A divisor of 1000 thus selects index 1, "Thousand",
// and choosing that entry stores 1000 with the suffix "K". The loop in Form_Load counts to 4, so
// it must change along with the size of this table.
const Frm_Format_Options::Quantity Frm_Format_Options::Quantities[4] = {
    {"Single", 1, ""},
    {"Thousand", 1000, "K"},
    {"Million", 1000000, "M"},
    {"Billion", 1000000000, "B"},
};

Frm_Format_Options::Frm_Format_Options(Context &ctx, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("Frm_Format_Options"));
    setWindowTitle(QStringLiteral("Format Options"));
    setModal(false);

    lbl_Heading = named(new QLabel(QStringLiteral("Select how data should be presented "), this), "lbl_Heading");
    QFont heading = lbl_Heading->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.25);
    lbl_Heading->setFont(heading);

    auto combo = [this](const char *name) {
        auto *box = named(new QComboBox(this), name);
        box->setEditable(true);
        // Typed text stays in the edit field and does not become a new list entry.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumWidth(140);
        return box;
    };
    Cmb_Quantity = combo("Cmb_Quantity");
    Cmb_Decimals = combo("Cmb_Decimals");
    auto *quantityLabel = new QLabel(QStringLiteral("&Quantity:"), this);
    quantityLabel->setBuddy(Cmb_Quantity);
    auto *decimalsLabel = new QLabel(QStringLiteral("&Decimals:"), this);
    decimalsLabel->setBuddy(Cmb_Decimals);
    auto *grid = new QGridLayout;
    grid->addWidget(quantityLabel, 0, 0);
    grid->addWidget(Cmb_Quantity, 0, 1);
    grid->addWidget(decimalsLabel, 1, 0);
    grid->addWidget(Cmb_Decimals, 1, 1);
    grid->setHorizontalSpacing(12);

    Cmd_OK = button(this, "Cmd_OK", QStringLiteral("&OK"));
    Cmd_OK->setDefault(true);
    Cmd_Cancel = button(this, "Cmd_Cancel", QStringLiteral("&Cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cmd_OK);
    buttons->addWidget(Cmd_Cancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addWidget(lbl_Heading);
    layout->addSpacing(8);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Ties the dialog to its size hint, so it cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The boxes are filled before the connections exist. editTextChanged also fires for changes
    // made by code, so with the opposite order Form_Load would run the decimals handler.
    Form_Load();
    connect(Cmb_Quantity, &QComboBox::activated, this, [this] { m_ctx.g.Recalc_Needed = true; });
    connect(Cmb_Decimals, &QComboBox::editTextChanged, this, [this] { m_ctx.g.Recalc_Needed = true; });
    connect(Cmd_OK, &QPushButton::clicked, this, &Frm_Format_Options::Cmd_OK_Click);
    connect(Cmd_Cancel, &QPushButton::clicked, this, &Frm_Format_Options::Cmd_Cancel_Click);
    returnPressesDefault(this);
}

void Frm_Format_Options::Form_Load()
{
    const Global_Variables &g = m_ctx.g;
    for (const Quantity &q : Quantities)
        Cmb_Quantity->addItem(QString::fromLatin1(q.entry));
    Cmb_Decimals->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    // Adding to an empty combo box makes its first entry current. Clearing that keeps "Single"
    // from showing when the stored divisor matches no entry.
    Cmb_Quantity->setCurrentIndex(-1);
    for (int i = 0; i < 4; ++i)
        if (Quantities[i].divisor == g.Quantity_Divisor)
            Cmb_Quantity->setCurrentIndex(i);
    // The list ends at 2, so stored decimals of 3 give index -1, which empties the edit field;
    // setEditText then puts "3" there.
    const int d = Cmb_Decimals->findText(QString::number(g.Decimals));
    Cmb_Decimals->setCurrentIndex(d);
    Cmb_Decimals->setEditText(QString::number(g.Decimals));
    // Filling the decimals box counts as a change of it: even a cancelled dialog leaves the
    // next view to recalculate.
    m_ctx.g.Recalc_Needed = true;
}

void Frm_Format_Options::Cmd_OK_Click()
{
    Global_Variables &g = m_ctx.g;
    const QString typed = Cmb_Decimals->currentText();
    double decimals = 0.0;
    // A blank box skips the checks and means 0 decimals.
    if (!typed.trimmed().isEmpty()) {
        decimals = std::nearbyint(plainNumber(typed));
        // The bounds are those of qint16, so the conversion below cannot overflow. A refusal
        // returns before g is written and leaves the dialog open with the text selected for
        // retyping.
        if (!isWholeNumber(typed) || decimals < -32768.0 || decimals > 32767.0) {
            m_ctx.messages.inform(DecimalsRefused, QStringLiteral("Invalid data"));
            Cmb_Decimals->setFocus();
            Cmb_Decimals->lineEdit()->selectAll();
            return;
        }
    }
    g.Decimals = qint16(decimals);
    for (const Quantity &q : Quantities) {
        // Text that equals no entry leaves the divisor and the suffix as they were, while the
        // decimals still change.
        if (Cmb_Quantity->currentText() == QLatin1String(q.entry)) {
            g.Quantity_Divisor = q.divisor;
            g.Quantity_Suffix = Variant(QString::fromLatin1(q.suffix));
        }
    }
    // Runs after the settings are stored, because the recalculation must see them, and before
    // raiseState, so that the event follows the new run.
    reopenViews();
    g.dataEvents.raiseState();
    close();
}

void Frm_Format_Options::reopenViews()
{
    Global_Variables &g = m_ctx.g;
    Calculations *engine = m_ctx.calculations;
    // The calculation runs whatever form is pending. A missing engine counts as a failed run.
    const bool calculated = engine && engine->Calculate_All();
    // A data window with typed edits stays as it is, open.
    ShellServices *shell = m_ctx.shell;
    // Tested before the result of the run, so that a failed calculation does not close a window
    // with typed edits either.
    if (shell && holdsUnsavedEdits(shell->pendingForm())) {
        shell->forgetPendingForm();
        return;
    }
    if (!calculated) {
        // The arrays are those of the failed run: nothing is shown from them, as after a
        // failed analysis command.
        Period_Selection::closePendingForm(m_ctx);
        return;
    }
    if (g.Menu_State == MenuState::ValueSimulation) {
        if (!shell)
            return;
        // The simulation is recomputed in place instead of going through Open_Analysis_Form. With
        // no simulation open there is nothing to recompute.
        if (Frm_Value_Simulation *simulation = openSimulation(*shell))
            simulation->recomputeForNumberFormat();
        // Comes after openSimulation, which reads the pending form to find the window.
        shell->forgetPendingForm();
        return;
    }
    if (shell)
        shell->Open_Analysis_Form();
}

void Frm_Format_Options::Cmd_Cancel_Click()
{
    close();
}

} // namespace tarvik
