/*
 * Asks for the first and last year of an analysis and opens the analysis form for them. The From
 * box drives the To box: each handled change of From rebuilds the To list and decides whether the
 * old To year still fits. Form_Load also records the menu state, the unit and the recalculation
 * flag, and Cmd_OK_Click gives up if one of them has changed since. The enabled state of the
 * controls is kept in m_state and reaches the widgets through applyState. The period in the shared
 * state is written after both years have passed their checks.
 */
#include "Frm_Select_Period.h"

#include "store/PeriodLimits.h"
#include "widgets/DefaultButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

const QString DialogTitle = QStringLiteral("Analysis Period");

// Shows `text` in an editable box: as its list entry when the list has it.
void setBoxText(QComboBox *box, const QString &text)
{
    // With no match the index is -1, which clears the edit field, so the text has to be set
    // afterwards. Selecting the entry where there is one lets the arrow keys go on from that year.
    const int i = box->findText(text, Qt::MatchExactly);
    box->setCurrentIndex(i);
    if (i < 0)
        box->setEditText(text);
}

// A typed year: the whole text one number, and a whole one.
std::optional<int> typedYear(const QString &text)
{
    if (!isWholeNumber(text))
        return std::nullopt;
    const double v = plainNumber(text);
    // The range is that of a 16-bit integer, the type in which Period_To is stored. A typed 40000
    // gives no year instead of a wrapped number.
    if (v != std::floor(v) || v < -32768.0 || v > 32767.0)
        return std::nullopt;
    return int(v);
}

} // namespace

Frm_Select_Period::Frm_Select_Period(Context &ctx, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("Frm_Select_Period"));
    setWindowTitle(QStringLiteral("Analysis Period"));
    setModal(false);

    lbl_Heading = new QLabel(QStringLiteral("Select Analysis Period"), this);
    lbl_Heading->setObjectName(QStringLiteral("lbl_Heading"));
    QFont heading = lbl_Heading->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.6);
    heading.setBold(true);
    lbl_Heading->setFont(heading);
    lbl_Heading->setAlignment(Qt::AlignCenter);
    lbl_CPI = new QLabel(this);
    lbl_CPI->setObjectName(QStringLiteral("lbl_CPI"));
    lbl_Investment = new QLabel(this);
    lbl_Investment->setObjectName(QStringLiteral("lbl_Investment"));

    Frame1 = new QGroupBox(QStringLiteral("Select Analysis Period"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto makeYearBox = [this](const char *name) {
        // The boxes are children of Frame1, so the frame has to be created before this lambda is
        // called.
        auto *box = new QComboBox(Frame1);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMaxVisibleItems(15);
        box->setMinimumWidth(120);
        return box;
    };
    Cmb_Period_From = makeYearBox("Cmb_Period_From");
    Cmb_Period_To = makeYearBox("Cmb_Period_To");
    auto *fromLabel = new QLabel(QStringLiteral("From Year:"), Frame1);
    fromLabel->setBuddy(Cmb_Period_From);
    auto *toLabel = new QLabel(QStringLiteral("To Year:"), Frame1);
    toLabel->setBuddy(Cmb_Period_To);
    auto *grid = new QGridLayout(Frame1);
    grid->addWidget(fromLabel, 0, 0);
    grid->addWidget(Cmb_Period_From, 0, 1);
    grid->addWidget(toLabel, 1, 0);
    grid->addWidget(Cmb_Period_To, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(12);
    grid->setContentsMargins(14, 10, 14, 12);

    Cmd_OK = new QPushButton(QStringLiteral("OK"), this);
    Cmd_OK->setObjectName(QStringLiteral("Cmd_OK"));
    Cmd_OK->setDefault(true);
    Cmd_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cmd_Cancel->setObjectName(QStringLiteral("Cmd_Cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cmd_OK);
    buttons->addWidget(Cmd_Cancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(6);
    layout->addWidget(lbl_Heading);
    layout->addSpacing(4);
    layout->addWidget(lbl_CPI);
    layout->addWidget(lbl_Investment);
    layout->addSpacing(6);
    layout->addWidget(Frame1);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Keeps the frame at least 40 pixels wider than the enlarged heading.
    Frame1->setMinimumWidth(lbl_Heading->sizeHint().width() + 40);

    connect(Cmb_Period_From, &QComboBox::activated, this, &Frm_Select_Period::Cmb_Period_From_Click);
    connect(Cmb_Period_To, &QComboBox::activated, this, &Frm_Select_Period::Cmb_Period_To_Click);
    // A year typed into the box need not raise activated. editingFinished, sent on Return or when
    // the field loses focus, lets fromTyped bring the To list up to date.
    connect(Cmb_Period_From->lineEdit(), &QLineEdit::editingFinished, this, &Frm_Select_Period::fromTyped);
    setTabOrder(Cmb_Period_From, Cmb_Period_To);
    setTabOrder(Cmb_Period_To, Cmd_OK);
    setTabOrder(Cmd_OK, Cmd_Cancel);
    connect(Cmd_OK, &QPushButton::clicked, this, &Frm_Select_Period::Cmd_OK_Click);
    connect(Cmd_Cancel, &QPushButton::clicked, this, &Frm_Select_Period::Cmd_Cancel_Click);
    // Runs after the widgets and connections are in place, because it calls the click handlers,
    // which read and change both boxes and the buttons.
    Form_Load();
    returnPressesDefault(this);
}

// Copies m_state to the four controls. Code that changes m_state must call this for the change to
// show.
void Frm_Select_Period::applyState()
{
    Cmb_Period_From->setEnabled(m_state.from);
    Cmb_Period_To->setEnabled(m_state.to);
    Cmd_OK->setEnabled(m_state.ok);
    Cmd_Cancel->setEnabled(m_state.cancel);
}

void Frm_Select_Period::Form_Load()
{
    const Global_Variables &g = m_ctx.g;
    // These three values are compared in Cmd_OK_Click. The dialog is modeless, so they can change
    // while it is open.
    m_menuState = g.Menu_State;
    m_unit = g.Current_BU_ID;
    m_recalc = g.Recalc_Needed;

    m_state.from = true;
    m_state.ok = true;
    m_state.cancel = true;
    applyState();

    const int lower = int(g.Period_Lower_Limit.toDouble());
    Cmb_Period_From->clear();
    for (int y = lower; y <= g.Period_Upper_Limit; ++y)
        Cmb_Period_From->addItem(QString::number(y));

    // A stored period that still lies within the limits is offered again; otherwise the boxes
    // start with the full span from the lower to the upper limit.
    const bool valid = periodWithinLimits(g);
    setBoxText(Cmb_Period_From, valid ? g.Period_From.toString() : g.Period_Lower_Limit.toString());
    // Setting the box from code does not emit activated, so the handler is called directly. It has
    // to run before the To year is set, because it clears and refills the To list.
    Cmb_Period_From_Click();
    setBoxText(Cmb_Period_To, QString::number(valid ? g.Period_To : g.Period_Upper_Limit));
    // Turns OK on again in case the From handler, which ran before the To year was filled in, had
    // turned it off.
    Cmb_Period_To_Click();

    // Both ranges are shown for information; Cmd_OK_Click checks the years against the period
    // limits instead.
    lbl_CPI->setText(QStringLiteral("CPI Data: ") + g.CPI_First_Year.toString() + QStringLiteral(" to ") +
                     QString::number(g.CPI_Last_Year));
    lbl_Investment->setText(QStringLiteral("Investment Data: ") + QString::number(g.Investment_From_Year) +
                            QStringLiteral(" to ") + g.Last_Year.toString());
}

// Rebuilds the To list from the From year up to the upper limit and keeps the old To year if it
// still fits. With limits 1990 to 2030 and To at 2020, a From year of 2010 lists 2010 to 2030 and
// keeps 2020. A From year of 2025 lists 2025 to 2030, empties the To box and disables OK.
void Frm_Select_Period::Cmb_Period_From_Click()
{
    const Global_Variables &g = m_ctx.g;
    m_state.to = true;
    applyState();
    // Remembers the text the list is built for, so that fromTyped can tell whether a rebuild is
    // due.
    m_toListFrom = Cmb_Period_From->currentText();
    // Has to be read before the box is cleared below, or the old To year would be lost.
    const double a = std::nearbyint(plainNumber(Cmb_Period_To->currentText()));
    const double from = plainNumber(Cmb_Period_From->currentText());

    // The list never offers a year below the lower limit, whatever the From box holds.
    // A typed text that is no year (or no number at all) must not reach the int conversion.
    const double fromYear = std::isfinite(from) ? std::clamp(from, -1e6, 1e6) : 0.0;
    // Rounds up, so 2010.5 starts the list at 2011, while a From year of 1850 with a lower limit
    // of 1990 starts it at 1990. A start above the upper limit leaves the list empty.
    const int first = qMax(int(std::ceil(fromYear)), int(g.Period_Lower_Limit.toDouble()));
    Cmb_Period_To->clear();
    for (int y = first; y <= g.Period_Upper_Limit; ++y)
        Cmb_Period_To->addItem(QString::number(y));

    // The test for a finite number comes first. In the else branch the To year therefore lies
    // between fromYear and the upper limit, and the conversion to qint64 is well defined.
    if (!std::isfinite(a) || fromYear > a || a > g.Period_Upper_Limit) {
        m_state.ok = false;
        applyState();
        setBoxText(Cmb_Period_To, QString());
    } else {
        setBoxText(Cmb_Period_To, QString::number(qint64(a)));
        m_state.ok = true;
        applyState();
    }
    // The To year comes next: an arrow or a typed year goes there, not to OK.
    if (Cmb_Period_To->isEnabled()) {
        Cmb_Period_To->setFocus();
        if (QLineEdit *edit = Cmb_Period_To->lineEdit())
            edit->selectAll();
    }
}

void Frm_Select_Period::fromTyped()
{
    // editingFinished also arrives when the field is left unchanged. Comparing with m_toListFrom
    // avoids a needless rebuild, which would also move the focus to the To box. A text that is not
    // in the list is left for Cmd_OK_Click to judge.
    const QString text = Cmb_Period_From->currentText().trimmed();
    if (text != m_toListFrom && Cmb_Period_From->findText(text, Qt::MatchExactly) >= 0)
        Cmb_Period_From_Click();
}

void Frm_Select_Period::Cmb_Period_To_Click()
{
    // Enables OK again after the From handler emptied the To box. The year itself is not checked
    // here but in Cmd_OK_Click.
    m_state.ok = true;
    m_state.cancel = true;
    applyState();
}

void Frm_Select_Period::refuse(QComboBox *box, const QString &text)
{
    // The message comes first; the focus then goes to the refused box with its text selected, so
    // that typing replaces it.
    m_ctx.messages.inform(text, DialogTitle);
    box->setFocus();
    if (QLineEdit *edit = box->lineEdit())
        edit->selectAll();
}

void Frm_Select_Period::Cmd_OK_Click()
{
    Global_Variables &g = m_ctx.g;
    // One difference is enough: the limits and years shown may belong to another analysis, so the
    // dialog closes without storing a period.
    if (g.Menu_State != m_menuState || g.Current_BU_ID != m_unit || g.Recalc_Needed != m_recalc) {
        m_ctx.messages.inform(QStringLiteral("The analysis has changed since the period dialog was opened. "
                                             "Choose the analysis again to select its period."),
                              DialogTitle);
        close();
        return;
    }
    const int lower = int(g.Period_Lower_Limit.toDouble());
    const int upper = g.Period_Upper_Limit;
    const std::optional<int> from = typedYear(Cmb_Period_From->currentText());
    // Tested before the value is used: an empty result means the text was no year. The same order
    // holds for the To year below.
    if (!from || *from < lower || *from > upper) {
        refuse(Cmb_Period_From,
               QStringLiteral("The From year must be one of the years %1 to %2.").arg(lower).arg(upper));
        return;
    }
    const std::optional<int> to = typedYear(Cmb_Period_To->currentText());
    // The lower bound is the accepted From year, not the general limit. With From at 2010, a To
    // year of 2009 is refused, while 2010 is accepted and gives a period of one year.
    if (!to || *to < *from || *to > upper) {
        refuse(Cmb_Period_To, QStringLiteral("The To year must be one of the years %1 to %2.").arg(*from).arg(upper));
        return;
    }
    // Both years have passed by now, so a refusal never leaves half a period stored. typedYear has
    // already limited the To year to what qint16 can hold.
    g.Period_From = *from;
    g.Period_To = qint16(*to);
    g.dataEvents.raiseState();
    // The dialog closes before the analysis form opens, with the new period already in the shared
    // state.
    close();
    if (m_ctx.shell)
        m_ctx.shell->Open_Analysis_Form();
}

void Frm_Select_Period::Cmd_Cancel_Click()
{
    // Leaves the stored period as it was and opens no analysis form.
    close();
}

} // namespace tarvik
