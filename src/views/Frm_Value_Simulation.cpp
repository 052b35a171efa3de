#include "Frm_Value_Simulation.h"

#include "ValueSheet.h"
#include "core/NumberPattern.h"
#include "engine/Calculations.h"
#include "engine/ValueAnalysis.h"
#include "widgets/Controls.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

// Wide enough for a total of billions in single units with three decimals.
constexpr int EntryWidth = 230;

// A number as the window writes it back into a box: plain, in the user's locale, no grouping.
QString plainText(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

// A number the window wrote into one of its own boxes, read in the locale's format (group
// separators allowed); a text that is not one fails with the type mismatch.
double ownNumber(const QLineEdit *box)
{
    bool ok = false;
    const double v = QLocale().toDouble(box->text().trimmed(), &ok);
    if (!ok)
        throw EngineError(Error::typeMismatch());
    return v;
}

double parsed(const QLineEdit *box)
{
    QString text = box->text();
    return Parse_Number(text);
}

QLineEdit *entryBox(QWidget *parent, const char *name)
{
    auto *box = named(new QLineEdit(parent), name);
    box->setFont(QFont(QStringLiteral("MS Sans Serif"), 12));
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setFixedWidth(EntryWidth);
    return box;
}

} // namespace

Frm_Value_Simulation::Frm_Value_Simulation(Context &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("Frm_Value_Simulation"));
    setWindowTitle(QStringLiteral("Value Simulation"));
    ValueSheet::paintPale(this);

    lbl_Header = ValueSheet::header(this, "lbl_Header", 18);
    lbl_Header->setText(QStringLiteral("Simulation of today's value of future cash flow"));
    {
        QPalette pal = lbl_Header->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
        lbl_Header->setPalette(pal);
    }
    lbl_Business_Unit = ValueSheet::label(this, "lbl_Business_Unit", {}, 14.25, true);

    auto *frame = named(new QFrame(this), "Frame1");
    frame->setFrameShape(QFrame::NoFrame);
    auto *grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(10);
    int row = 0;
    auto addEntry = [&](const char *labelName, const QString &caption, QLineEdit *box) {
        QLabel *l = ValueSheet::label(frame, labelName, caption, 12);
        l->setBuddy(box);
        grid->addWidget(l, row, 0);
        grid->addWidget(box, row, 1);
        ++row;
    };
    auto addRule = [&] { ValueSheet::addRule(grid, row++); };
    Txt_OSM = entryBox(frame, "Txt_OSM");
    Txt_WCM = entryBox(frame, "Txt_WCM");
    Txt_NSI = entryBox(frame, "Txt_NSI");
    Txt_OCFD = entryBox(frame, "Txt_OCFD");
    Txt_CVAI = entryBox(frame, "Txt_CVAI");
    Txt_CVAI->setReadOnly(true);
    Txt_CVAI->setFocusPolicy(Qt::ClickFocus); // Tab goes from the OCFD margin to the WACC
    Txt_WACC = entryBox(frame, "Txt_WACC");
    addEntry("Label2", QStringLiteral("Operating Surplus margin:"), Txt_OSM);
    addEntry("Label3", QStringLiteral("Working Capital Movement margin:"), Txt_WCM);
    addEntry("Label4", QStringLiteral("Non-strategic Investment margin:"), Txt_NSI);
    addEntry("Label6", QStringLiteral("OCFD Margin:"), Txt_OCFD);
    addRule();
    addEntry("Label7", QStringLiteral("CVA Index:"), Txt_CVAI);
    addRule();
    grid->addWidget(ValueSheet::label(frame, "Label1", QStringLiteral("(%)"), 12), row, 2);
    addEntry("Label8", QStringLiteral("Future WACC:"), Txt_WACC);
    addRule();

    // The button and the results in the same grid, so that every box lines up.
    Cmd_Calculate = button(frame, "Cmd_Calculate", QStringLiteral("Calculate"));
    Cmd_Calculate->setMinimumWidth(140);
    grid->addWidget(Cmd_Calculate, row++, 0, 1, 2, Qt::AlignHCenter);
    grid->setRowMinimumHeight(row++, 16);
    lbl_TOB = ValueSheet::label(frame, "lbl_TOB", QStringLiteral("Total Value of Business today:"), 12);
    Txt_VOB = ValueSheet::figureBox(frame, "Txt_VOB");
    Txt_VOB->setFixedWidth(EntryWidth);
    grid->addWidget(lbl_TOB, row, 0);
    grid->addWidget(Txt_VOB, row++, 1);
    lblValuePerShare = ValueSheet::label(frame, "lblValuePerShare", QStringLiteral("Value per Share:"), 12);
    Txt_VPS = ValueSheet::figureBox(frame, "Txt_VPS");
    Txt_VPS->setFixedWidth(EntryWidth);
    grid->addWidget(lblValuePerShare, row, 0);
    grid->addWidget(Txt_VPS, row++, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->addWidget(lbl_Header);
    layout->addSpacing(8);
    layout->addWidget(lbl_Business_Unit, 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    layout->addWidget(frame, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // The WACC box and the button only for the Tab pressed in them.
    Txt_WACC->installEventFilter(this);
    Cmd_Calculate->installEventFilter(this);
    for (QLineEdit *box : {Txt_OSM, Txt_WCM, Txt_NSI, Txt_OCFD}) {
        box->installEventFilter(this);
        // Typing makes a box one the user was in, however the focus came to it.
        connect(box, &QLineEdit::textEdited, this, [this, box] { m_entered.insert(box); });
    }
    // A typed change makes the shown results stale: an old value never stands beside new
    // inputs.
    for (QLineEdit *box : {Txt_OSM, Txt_WCM, Txt_NSI, Txt_OCFD, Txt_WACC})
        connect(box, &QLineEdit::textEdited, this, &Frm_Value_Simulation::clearResults);
    connect(Cmd_Calculate, &QPushButton::clicked, this, &Frm_Value_Simulation::Cmd_Calculate_Click);

    Form_Load();
}

void Frm_Value_Simulation::Form_Load()
{
    setCaptions();
    lbl_Business_Unit->setText(m_ctx.g.Current_BU_Name);
}

void Frm_Value_Simulation::setCaptions()
{
    const Global_Variables &g = m_ctx.g;
    lblValuePerShare->setText(QStringLiteral("Value per Share (") + g.Currency_Abbreviation.toString() +
                              QStringLiteral("):"));
    lbl_TOB->setText(QStringLiteral("Total Value of Business today (") + g.Quantity_Suffix.toString() +
                     g.Currency_Abbreviation.toString() + QStringLiteral("):"));
}

bool Frm_Value_Simulation::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    const bool margin = box && box != Txt_WACC;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        m_userTab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
        if (margin)
            m_entered.insert(box);
        break;
    }
    case QEvent::MouseButtonPress:
        if (margin)
            m_entered.insert(box);
        break;
    case QEvent::FocusIn:
        if (margin) {
            // Only the user's own ways into a box make it one the user was in. The focus that
            // the window hands round while it opens and shows does not, although Qt gives some
            // of those moves the reason of a Tab.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            const bool tabbed = (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && m_userTab;
            if (tabbed || reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason)
                m_entered.insert(box);
        }
        m_userTab = false;
        break;
    case QEvent::FocusOut: {
        if (!margin)
            break;
        // The menu bar, a menu or another window holding the focus for a while is no leaving:
        // the user comes back to the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::MenuBarFocusReason || reason == Qt::PopupFocusReason ||
            reason == Qt::ActiveWindowFocusReason)
            break;
        if (m_entered.remove(box))
            marginLeft(box);
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void Frm_Value_Simulation::marginLeft(QLineEdit *box)
{
    const QString before = box->text();
    const QString after = plainText(parsed(box));
    if (after != before) {
        box->setText(after);
        clearResults();
    }
    recomputeCvaIndex();
}

void Frm_Value_Simulation::recomputeCvaIndex()
{
    const QList<QLineEdit *> margins{Txt_OCFD, Txt_OSM, Txt_WCM, Txt_NSI};
    const bool empty = std::any_of(margins.begin(), margins.end(), [](QLineEdit *b) { return b->text().isEmpty(); });
    const std::optional<double> index =
        empty ? std::nullopt : simulationCvaIndex(parsed(Txt_OSM), parsed(Txt_WCM), parsed(Txt_NSI), parsed(Txt_OCFD));
    if (!index || !std::isfinite(*index)) {
        // Margins too large for a number: the index's own error report.
        if (index)
            m_ctx.messages.error(Error::overflow(), QStringLiteral(": "));
        Txt_CVAI->clear();
        Cmd_Calculate->setEnabled(false);
        return;
    }
    Txt_CVAI->setText(formatNumber(*index, QStringLiteral("#0.00")));
    Cmd_Calculate->setEnabled(true);
}

void Frm_Value_Simulation::clearResults()
{
    Txt_VOB->clear();
    Txt_VPS->clear();
}

bool Frm_Value_Simulation::anyEmpty() const
{
    for (const QLineEdit *box : {Txt_OSM, Txt_WCM, Txt_NSI, Txt_OCFD, Txt_WACC})
        if (box->text().trimmed().isEmpty())
            return true;
    return false;
}

void Frm_Value_Simulation::Cmd_Calculate_Click()
{
    // Tested before the WACC is rewritten, which would turn an empty box into 0 and value
    // the business at 0 %.
    if (anyEmpty()) {
        m_ctx.messages.plain(QStringLiteral("You must enter values in all 5 fields!"));
        return;
    }
    Txt_WACC->setText(plainText(parsed(Txt_WACC)));
    clearResults();
    Calculations *engine = m_ctx.calculations;
    try {
        if (!engine)
            throw EngineError(Error::invalidUseOfNull());
        const std::optional<SimulationResult> result = simulateValue(*engine, ownNumber(Txt_CVAI), ownNumber(Txt_WACC));
        if (!result)
            return; // the series' own message was shown; nothing to value
        Txt_VOB->setText(formatNumber(result->total, Number_Format(m_ctx.g)));
        if (result->perShare) {
            Txt_VPS->setText(formatNumber(*result->perShare, QStringLiteral("#,#0.00")));
        } else {
            m_ctx.messages.inform(QStringLiteral("Share or debt data missing for the selected business unit!"),
                                  QStringLiteral("Data Missing"));
        }
    } catch (const EngineError &e) {
        m_ctx.messages.error(e, QStringLiteral(" "));
    }
}

void Frm_Value_Simulation::recomputeForNumberFormat()
{
    setCaptions();
    Calculations *engine = m_ctx.calculations;
    bool recomputed = false;
    try {
        if (engine && engine->Build_Simulation_Series() && !Txt_WACC->text().trimmed().isEmpty()) {
            const double value = simulationTotalValue(*engine, ownNumber(Txt_CVAI), parsed(Txt_WACC));
            Txt_VOB->setText(formatNumber(value, Number_Format(m_ctx.g)));
            recomputed = true;
        }
    } catch (const EngineError &e) {
        m_ctx.messages.error(e, QStringLiteral(" "));
    }
    // What is not recomputed goes: a total of the old quantity under the new suffix would be
    // a thousand times off. The value per share is in single currency units and stays.
    if (!recomputed)
        clearResults();
}

void Frm_Value_Simulation::refresh()
{
    Form_Load();
    recomputeCvaIndex();
    clearResults();
}

} // namespace tarvik
