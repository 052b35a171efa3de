/*
 * Values a business from four typed margins and a WACC, and shows how far that value moves when
 * they change. Leaving a margin box recomputes the CVA index, which enables or disables Calculate;
 * Calculate builds m_basis from the engine and fills the total, the value per share, the
 * sensitivity table and the tornado. Monte Carlo draws from a copy of that basis on a thread of
 * its own and shares a MonteCarloRun with the window. Typing in an input clears the results and
 * drops a run in progress. Scenarios store inputs and deviations for a unit and put them back into
 * the boxes.
 */
#include "Frm_Value_Simulation.h"

#include "core/ShownText.h"

#include "ValueSheet.h"
#include "core/NumberPattern.h"
#include "engine/Calculations.h"
#include "Frm_Export_Chart.h"
#include "UncertaintyChart.h"
#include "engine/ValueAnalysis.h"
#include "store/Connections.h"
#include "widgets/Controls.h"
#include "widgets/GridExport.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressDialog>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>

namespace tarvik {

namespace {

// Wide enough for a total of billions in single units with three decimals.
constexpr int EntryWidth = 230;

// A number as the window writes it back into a box: plain, in the user's locale, no grouping.
QString plainText(double value)
{
    // Fifteen significant digits are what a double keeps of any decimal number, so 0.1 comes back
    // as 0.1 without a tail of rounding digits. Group separators are left out because the user
    // goes on editing this text.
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
    // Thrown, not returned, so every caller needs a handler for EngineError around the call.
    if (!ok)
        throw EngineError(Error::typeMismatch());
    return v;
}

double parsed(const QLineEdit *box)
{
    // Works on a copy of the text, so the box stays as typed until a caller writes a number back
    // into it.
    QString text = box->text();
    return Parse_Number(text);
}

// A box of the uncertainty tabs: short, right-aligned, with its starting text.
QLineEdit *smallBox(QWidget *parent, const QString &name, const QString &text)
{
    auto *box = named(new QLineEdit(text, parent), name);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setFixedWidth(90);
    return box;
}

// The short name of an input in object names: WACC, OSM, WCM, NSI, OCFD.
QString upperName(SimulationInput input)
{
    return inputName(input).toUpper();
}

// A step or deviation typed in a box, read as the margins are; none unless the whole text is
// a finite number.
std::optional<double> typedNumber(const QLineEdit *box)
{
    QString text = box->text();
    const double v = Parse_Number(text);
    if (!isWholeNumber(text) || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> typedCount(const QLineEdit *box, int low, int high)
{
    bool ok = false;
    const QString text = box->text().trimmed();
    const int n = text.toInt(&ok);
    // toInt alone would accept a sign, as in "+5"; the digit test refuses it. An empty text
    // already fails in toInt. With limits 1 and 50, "50" passes and "51" gives none.
    if (!ok || n < low || n > high || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    return n;
}

QString inputValueText(SimulationInput input, double value)
{
    // Twelve digits hide the noise of added steps: 0.1 + 0.2 is stored as 0.30000000000000004 and
    // shown as 0.3.
    const QString text = QLocale().toString(value, 'g', 12);
    return input == SimulationInput::Wacc ? text + QStringLiteral(" %") : text;
}

std::uint64_t newSeed()
{
    std::random_device device;
    // One call of the device gives an unsigned int, 32 bits on the usual platforms; two of them,
    // one shifted into the upper half, fill the 64 bits of the seed.
    return (std::uint64_t(device()) << 32) ^ std::uint64_t(device());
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

// Long but flat: it only creates, places and connects the window's controls, top to bottom.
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
    // Both lambdas below share this counter and move it on, so the order of their calls is the
    // order of the lines on the screen.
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
    // The index is derived from the margins and written by recomputeCvaIndex. A click can still
    // put the focus here, for copying the figure.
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
    // Placed before addEntry, which moves `row` on: afterwards the "(%)" would stand one line
    // below the WACC box.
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

    Tab_Uncertainty = named(new QTabWidget(this), "Tab_Uncertainty");
    // The order gives the tabs the indexes 0, 1 and 2, which printedGrid and printedChart test.
    // The Monte Carlo tab comes last because building it ends by clearing the contents of all
    // three.
    Tab_Uncertainty->addTab(buildSensitivityTab(), QStringLiteral("Sensitivity"));
    Tab_Uncertainty->addTab(buildTornadoTab(), QStringLiteral("Tornado"));
    Tab_Uncertainty->addTab(buildMonteCarloTab(), QStringLiteral("Monte Carlo"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->addWidget(lbl_Header);
    layout->addSpacing(8);
    layout->addWidget(lbl_Business_Unit, 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(frame);
    left->addSpacing(16);
    // Creates the scenario controls, so it has to run before the connections below use their
    // pointers.
    left->addWidget(buildScenarios(this));
    left->addStretch(1);
    body->addLayout(left);
    body->addSpacing(24);
    body->addWidget(Tab_Uncertainty, 1);
    layout->addLayout(body, 1);

    // The WACC box and the button only for the Tab pressed in them.
    Txt_WACC->installEventFilter(this);
    Cmd_Calculate->installEventFilter(this);
    // textEdited is sent for the user's typing and not for setText. Numbers the window writes
    // itself therefore neither mark a box as entered nor clear the results.
    for (QLineEdit *box : {Txt_OSM, Txt_WCM, Txt_NSI, Txt_OCFD}) {
        box->installEventFilter(this);
        // Typing makes a box one the user was in, however the focus came to it.
        connect(box, &QLineEdit::textEdited, this, [this, box] { m_entered.insert(box); });
    }
    // A typed change makes the shown results stale: an old value never stands beside new
    // inputs.
    for (QLineEdit *box : {Txt_OSM, Txt_WCM, Txt_NSI, Txt_OCFD, Txt_WACC})
        connect(box, &QLineEdit::textEdited, this, &Frm_Value_Simulation::clearResults);
    connect(Cmd_Sensitivity, &QPushButton::clicked, this, &Frm_Value_Simulation::Cmd_Sensitivity_Click);
    connect(Cmd_Save_Scenario, &QPushButton::clicked, this, &Frm_Value_Simulation::Cmd_Save_Scenario_Click);
    connect(Cmd_Rename_Scenario, &QPushButton::clicked, this, &Frm_Value_Simulation::Cmd_Rename_Scenario_Click);
    connect(Cmd_Delete_Scenario, &QPushButton::clicked, this, &Frm_Value_Simulation::Cmd_Delete_Scenario_Click);
    connect(Cmd_Compare_Scenarios, &QPushButton::clicked, this, &Frm_Value_Simulation::Cmd_Compare_Scenarios_Click);
    // activated is sent for a choice by the user only. When loadScenarios selects an item from
    // code, the inputs in the boxes are not overwritten.
    connect(Cmb_Scenario, &QComboBox::activated, this, &Frm_Value_Simulation::openScenario);
    // A change of figure redraws a table that is already there; with no table shown it waits for
    // the button, so no message about missing inputs appears.
    connect(Cmb_Sens_Figure, &QComboBox::activated, this, [this] {
        if (Grid_Sensitivity->rowCount() > 0)
            Cmd_Sensitivity_Click();
    });
    connect(Cmd_Tornado, &QPushButton::clicked, this, &Frm_Value_Simulation::Cmd_Tornado_Click);
    connect(Cmd_Monte_Carlo, &QPushButton::clicked, this, &Frm_Value_Simulation::Cmd_Monte_Carlo_Click);
    connect(Cmd_New_Seed, &QPushButton::clicked, this, &Frm_Value_Simulation::Cmd_New_Seed_Click);
    connect(Cmd_Export_Tornado, &QPushButton::clicked, this, [this] { exportChart(Chart_Tornado); });
    connect(Cmd_Export_Histogram, &QPushButton::clicked, this, [this] { exportChart(Chart_Histogram); });
    connect(Chart_Tornado, &UncertaintyChart::exportRequested, this, [this] { exportChart(Chart_Tornado); });
    connect(Chart_Histogram, &UncertaintyChart::exportRequested, this, [this] { exportChart(Chart_Histogram); });
    connect(Cmd_Calculate, &QPushButton::clicked, this, &Frm_Value_Simulation::Cmd_Calculate_Click);

    Form_Load();
}

void Frm_Value_Simulation::Form_Load()
{
    setCaptions();
    lbl_Business_Unit->setText(shownName(m_ctx.g.Current_BU_Name));
    // The name selected now is handed over so that the reload can select it again, provided the
    // unit still has a scenario of that name.
    loadScenarios(Cmb_Scenario->currentText());
}

void Frm_Value_Simulation::setCaptions()
{
    const Global_Variables &g = m_ctx.g;
    // No quantity suffix here, unlike the total below: the value per share is in single currency
    // units.
    lblValuePerShare->setText(QStringLiteral("Value per Share (") + g.Currency_Abbreviation.toString() +
                              QStringLiteral("):"));
    lbl_TOB->setText(QStringLiteral("Total Value of Business today (") + g.Quantity_Suffix.toString() +
                     g.Currency_Abbreviation.toString() + QStringLiteral("):"));
}

// Finds out when the user really leaves a margin box. m_entered holds the margin boxes the user
// has been in, by key, click, shortcut or typing; m_userTab remembers that the last key was a Tab.
// A FocusOut acts on boxes in m_entered only, so focus changes made by the window itself do not
// rewrite a text.
bool Frm_Value_Simulation::eventFilter(QObject *watched, QEvent *event)
{
    // The cast gives null for the Calculate button, and the WACC box is excluded by name. Both are
    // watched just for the Tab that may lead from them into a margin.
    auto *box = qobject_cast<QLineEdit *>(watched);
    const bool margin = box && box != Txt_WACC;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The key press comes before the focus change it causes, so the flag is set here and used
        // up by the next FocusIn. A different key in between resets it.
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
        // remove tells whether the box was in the set and takes it out, so marginLeft runs once
        // for each visit.
        if (m_entered.remove(box))
            marginLeft(box);
        break;
    }
    default:
        break;
    }
    // The event is watched, not consumed: the base class returns false and the box handles it as
    // usual.
    return QWidget::eventFilter(watched, event);
}

void Frm_Value_Simulation::marginLeft(QLineEdit *box)
{
    const QString before = box->text();
    const QString after = plainText(parsed(box));
    // Results go only when the text really changes. Passing through a box whose number is already
    // in the window's own form leaves the shown value standing.
    if (after != before) {
        box->setText(after);
        clearResults();
    }
    // Runs even with an unchanged text, because typing may already have put that number there
    // while the index still belongs to the earlier margins.
    recomputeCvaIndex();
}

void Frm_Value_Simulation::recomputeCvaIndex()
{
    const QList<QLineEdit *> margins{Txt_OCFD, Txt_OSM, Txt_WCM, Txt_NSI};
    // An empty margin is caught before parsing, which would read it as 0 and give an index for a
    // margin nobody entered.
    const bool empty = std::any_of(margins.begin(), margins.end(), [](QLineEdit *b) { return b->text().isEmpty(); });
    const std::optional<double> index =
        empty ? std::nullopt : simulationCvaIndex(parsed(Txt_OSM), parsed(Txt_WCM), parsed(Txt_NSI), parsed(Txt_OCFD));
    // Two cases end here: no index exists for these margins, or it is infinite or not a number.
    // Both empty the index box and switch Calculate off, but only the second reports an error.
    if (!index || !std::isfinite(*index)) {
        // Margins too large for a number: the index's own error report.
        if (index)
            m_ctx.messages.error(Error::overflow(), QStringLiteral(": "));
        Txt_CVAI->clear();
        Cmd_Calculate->setEnabled(false);
        return;
    }
    // Calculate reads this text back, so it values the business with the rounded index: 1.2345 is
    // shown, and used there, as 1.23.
    Txt_CVAI->setText(formatNumber(*index, QStringLiteral("#0.00")));
    Cmd_Calculate->setEnabled(true);
}

void Frm_Value_Simulation::clearResults()
{
    // m_basis is left alone: it is built from the engine, not from the boxes, so a changed input
    // does not outdate it.
    Txt_VOB->clear();
    Txt_VPS->clear();
    clearUncertainty();
}

bool Frm_Value_Simulation::anyEmpty() const
{
    // Trimmed, so that a box holding only blanks counts as empty.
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
    // Rewritten in the window's own number format first, because ownNumber reads the box in that
    // format below and throws on anything else.
    Txt_WACC->setText(plainText(parsed(Txt_WACC)));
    // Cleared before the computation, so that each early exit below leaves empty boxes and not the
    // previous value.
    clearResults();
    Calculations *engine = m_ctx.calculations;
    try {
        if (!engine)
            throw EngineError(Error::invalidUseOfNull());
        // The series are rebuilt on every Calculate, as the one-point value always was.
        m_basis = simulationBasis(*engine);
        if (!m_basis)
            return; // the series' own message was shown; nothing to value
        const SimulationResult result = valueAt(*m_basis, ownNumber(Txt_CVAI), ownNumber(Txt_WACC));
        // A status with no value is turned into the same exception as an engine failure, so that
        // one handler reports both.
        if (auto e = valuationError(result.status))
            throw EngineError(*e);
        Txt_VOB->setText(formatNumber(result.total, Number_Format(m_ctx.g)));
        // The total does not depend on share data and stays on show when the value per share is
        // missing.
        if (result.perShare) {
            Txt_VPS->setText(formatNumber(*result.perShare, QStringLiteral("#,#0.00")));
        } else {
            m_ctx.messages.inform(QStringLiteral("Share or debt data missing for the selected business unit!"),
                                  QStringLiteral("Data Missing"));
        }
    } catch (const EngineError &e) {
        // Dropped so that a later Show or Run builds the series again and does not go on with
        // those of a failed Calculate.
        m_basis.reset();
        m_ctx.messages.error(e, QStringLiteral(" "));
        return;
    }
    // The table and the tornado follow the point at once; the draws wait for their button.
    SimulationInputs point;
    if (readPoint(point)) {
        // Both fill methods use *m_basis without a test; it is set here because the exits above
        // were not taken.
        fillSensitivity(point);
        fillTornado(point);
    }
}

void Frm_Value_Simulation::recomputeForNumberFormat()
{
    setCaptions();
    // Shown in the old format and quantity: they go, and come back with their buttons.
    m_basis.reset();
    clearUncertainty();
    Calculations *engine = m_ctx.calculations;
    bool recomputed = false;
    try {
        // Evaluated from left to right: without an engine nothing is built, and without a WACC no
        // total is computed. In either case `recomputed` stays false and the old results go.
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
    m_basis.reset(); // a new run: new series
    // Captions and scenarios come first, then the index is worked out again from the margins still
    // in the boxes. The typed inputs survive a refresh; the results do not, because they belong to
    // the earlier run.
    Form_Load();
    recomputeCvaIndex();
    clearResults();
}

// What the worker thread and the window share, held by a shared pointer so that it lives as long
// as either needs it. `done` and `stop` are read and written while the thread runs and are
// therefore atomic. `result` is plain: the worker writes it, and the window reads it only after
// the thread has finished. `draws` is set before the start and not changed afterwards.
struct Frm_Value_Simulation::MonteCarloRun
{
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    MonteCarloResult result;
    int draws = 0;
};

// Destroying a QThread that still runs ends the program, so the wait has to come before the base
// class deletes the window's children.
Frm_Value_Simulation::~Frm_Value_Simulation()
{
    // Waited for here; the finished threads, children of the window, go with it.
    stopMonteCarlo();
}

QWidget *Frm_Value_Simulation::buildSensitivityTab()
{
    auto *tab = named(new QWidget(this), "Tab_Sensitivity");
    // The decimal steps start in the user's locale, 0.01 or 0,01, as the user would type them.
    Txt_Sens_WACC_Step = smallBox(tab, QStringLiteral("Txt_Sens_WACC_Step"), QLocale().toString(1.0));
    Txt_Sens_WACC_Count = smallBox(tab, QStringLiteral("Txt_Sens_WACC_Count"), QStringLiteral("3"));
    Cmb_Sens_Margin = named(new QComboBox(tab), "Cmb_Sens_Margin");
    // The WACC is left out because it already runs down the rows. The item's data keeps the enum
    // value, which fillSensitivity turns back into the input, so the caption may change freely.
    for (SimulationInput input : AllSimulationInputs)
        if (input != SimulationInput::Wacc)
            Cmb_Sens_Margin->addItem(inputCaption(input), int(input));
    Txt_Sens_Margin_Step = smallBox(tab, QStringLiteral("Txt_Sens_Margin_Step"), QLocale().toString(0.01));
    Txt_Sens_Margin_Count = smallBox(tab, QStringLiteral("Txt_Sens_Margin_Count"), QStringLiteral("2"));
    Cmb_Sens_Figure = named(new QComboBox(tab), "Cmb_Sens_Figure");
    Cmb_Sens_Figure->addItems({QStringLiteral("Total value"), QStringLiteral("Value per share")});
    Cmd_Sensitivity = button(tab, "Cmd_Sensitivity", QStringLiteral("Show"));
    Grid_Sensitivity = named(new QTableWidget(tab), "Grid_Sensitivity");
    Grid_Sensitivity->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_Sensitivity->verticalHeader()->hide();
    GridExport::install(Grid_Sensitivity, m_ctx.messages, QStringLiteral("Value Sensitivity"));

    auto *controls = new QGridLayout;
    controls->addWidget(new QLabel(QStringLiteral("Rows: Future WACC (%), step"), tab), 0, 0);
    controls->addWidget(Txt_Sens_WACC_Step, 0, 1);
    controls->addWidget(new QLabel(QStringLiteral("steps each way"), tab), 0, 2);
    controls->addWidget(Txt_Sens_WACC_Count, 0, 3);
    auto *margin = new QHBoxLayout;
    margin->addWidget(new QLabel(QStringLiteral("Columns:"), tab));
    margin->addWidget(Cmb_Sens_Margin);
    margin->addWidget(new QLabel(QStringLiteral("step"), tab));
    controls->addLayout(margin, 1, 0, Qt::AlignRight);
    controls->addWidget(Txt_Sens_Margin_Step, 1, 1);
    controls->addWidget(new QLabel(QStringLiteral("steps each way"), tab), 1, 2);
    controls->addWidget(Txt_Sens_Margin_Count, 1, 3);
    controls->addWidget(new QLabel(QStringLiteral("Show:"), tab), 2, 0, Qt::AlignRight);
    controls->addWidget(Cmb_Sens_Figure, 2, 1, 1, 2);
    controls->addWidget(Cmd_Sensitivity, 2, 3);
    controls->setColumnStretch(4, 1);
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(controls);
    layout->addWidget(Grid_Sensitivity, 1);
    return tab;
}

QWidget *Frm_Value_Simulation::buildTornadoTab()
{
    auto *tab = named(new QWidget(this), "Tab_Tornado");
    auto *controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Steps:"), tab));
    // The boxes are appended in the order of AllSimulationInputs. fillTornado finds them by
    // position alone, so this loop must keep that order.
    for (SimulationInput input : AllSimulationInputs) {
        QLineEdit *box = smallBox(tab, QStringLiteral("Txt_Tornado_Step_") + upperName(input),
                                  QLocale().toString(defaultStep(input)));
        box->setFixedWidth(60);
        box->setToolTip(inputCaption(input));
        controls->addWidget(new QLabel(upperName(input), tab));
        controls->addWidget(box);
        Txt_Tornado_Step << box;
    }
    controls->addStretch(1);
    Cmd_Tornado = button(tab, "Cmd_Tornado", QStringLiteral("Show"));
    Cmd_Export_Tornado = button(tab, "Cmd_Export_Tornado", QStringLiteral("Export..."));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Cmd_Tornado);
    buttons->addWidget(Cmd_Export_Tornado);
    buttons->addStretch(1);
    Chart_Tornado = named(new UncertaintyChart(tab), "Chart_Tornado");
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(controls);
    layout->addLayout(buttons);
    layout->addWidget(Chart_Tornado, 1);
    return tab;
}

QWidget *Frm_Value_Simulation::buildMonteCarloTab()
{
    auto *tab = named(new QWidget(this), "Tab_Monte_Carlo");
    auto *deviations = new QHBoxLayout;
    deviations->addWidget(new QLabel(QStringLiteral("Deviations:"), tab));
    // Same order as AllSimulationInputs again: the run, saving and opening a scenario pair the box
    // at position i with the input at position i.
    for (SimulationInput input : AllSimulationInputs) {
        QLineEdit *box = smallBox(tab, QStringLiteral("Txt_SD_") + upperName(input), QStringLiteral("0"));
        box->setFixedWidth(60);
        box->setToolTip(inputCaption(input) + QStringLiteral(" (0 keeps it fixed)"));
        deviations->addWidget(new QLabel(upperName(input), tab));
        deviations->addWidget(box);
        Txt_SD << box;
    }
    deviations->addStretch(1);
    Txt_Draws = smallBox(tab, QStringLiteral("Txt_Draws"), QStringLiteral("10000"));
    // The first seed is random but visible, so a run can be repeated later by typing the same
    // number.
    Txt_Seed = smallBox(tab, QStringLiteral("Txt_Seed"), QString::number(newSeed()));
    Txt_Seed->setFixedWidth(190);
    Cmd_New_Seed = button(tab, "Cmd_New_Seed", QStringLiteral("New seed"));
    Cmd_Monte_Carlo = button(tab, "Cmd_Monte_Carlo", QStringLiteral("Run"));
    Cmd_Export_Histogram = button(tab, "Cmd_Export_Histogram", QStringLiteral("Export..."));
    auto *run = new QHBoxLayout;
    run->addWidget(new QLabel(QStringLiteral("Draws:"), tab));
    run->addWidget(Txt_Draws);
    run->addWidget(new QLabel(QStringLiteral("Seed:"), tab));
    run->addWidget(Txt_Seed);
    run->addWidget(Cmd_New_Seed);
    run->addWidget(Cmd_Monte_Carlo);
    run->addWidget(Cmd_Export_Histogram);
    run->addStretch(1);
    lbl_MC_Figures = named(new QLabel(tab), "lbl_MC_Figures");
    lbl_MC_Figures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Chart_Histogram = named(new UncertaintyChart(tab), "Chart_Histogram");
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(deviations);
    layout->addLayout(run);
    layout->addWidget(lbl_MC_Figures);
    layout->addWidget(Chart_Histogram, 1);
    // Needs the table, both charts and the figures label to exist, hence the last step. It gives
    // the empty charts their hint texts.
    clearUncertainty();
    return tab;
}

bool Frm_Value_Simulation::readPoint(SimulationInputs &point)
{
    // An empty index counts as a missing entry too: recomputeCvaIndex empties it when the margins
    // give no usable index. On failure `point` keeps what it held.
    if (anyEmpty() || Txt_CVAI->text().isEmpty()) {
        m_ctx.messages.plain(QStringLiteral("You must enter values in all 5 fields!"));
        return false;
    }
    // Filled by position: OSM, WCM, NSI, OCFD, WACC. Swapping two of them would still compile and
    // value the wrong inputs.
    point = {parsed(Txt_OSM), parsed(Txt_WCM), parsed(Txt_NSI), parsed(Txt_OCFD), parsed(Txt_WACC)};
    return true;
}

bool Frm_Value_Simulation::ensureBasis()
{
    // Built once and then shared by the table, the tornado, the draws and the comparison.
    // Calculate replaces it; refresh and a change of number format drop it.
    if (m_basis)
        return true;
    try {
        if (!m_ctx.calculations)
            throw EngineError(Error::invalidUseOfNull());
        m_basis = simulationBasis(*m_ctx.calculations);
    } catch (const EngineError &e) {
        m_ctx.messages.error(e, QStringLiteral(" "));
        return false;
    }
    // The basis can also be absent without an exception, so the caller is told by the result and
    // not by the lack of an error.
    return m_basis.has_value();
}

void Frm_Value_Simulation::Cmd_Sensitivity_Click()
{
    SimulationInputs point;
    if (readPoint(point) && ensureBasis())
        fillSensitivity(point);
}

// Needs m_basis to be set, by Calculate or ensureBasis. All four entries are checked before the
// table is touched, so a refused entry leaves the table as it was.
void Frm_Value_Simulation::fillSensitivity(const SimulationInputs &point)
{
    const std::optional<double> waccStep = typedNumber(Txt_Sens_WACC_Step);
    const std::optional<double> marginStep = typedNumber(Txt_Sens_Margin_Step);
    const std::optional<int> waccCount = typedCount(Txt_Sens_WACC_Count, 1, 50);
    const std::optional<int> marginCount = typedCount(Txt_Sens_Margin_Count, 1, 50);
    if (!waccStep || !(*waccStep > 0) || !marginStep || !(*marginStep > 0) || !waccCount || !marginCount) {
        m_ctx.messages.plain(QStringLiteral("Enter steps above 0 and from 1 to 50 steps each way."));
        return;
    }
    const auto margin = SimulationInput(Cmb_Sens_Margin->currentData().toInt());
    const SensitivityGrid grid = sensitivity(*m_basis, point, {SimulationInput::Wacc, *waccStep, *waccCount},
                                             SensitivityAxis{margin, *marginStep, *marginCount});
    // Index 1 is "Value per share", the second item added to the box.
    const bool perShare = Cmb_Sens_Figure->currentIndex() == 1;
    const QString pattern = perShare ? QStringLiteral("#,#0.00") : Number_Format(m_ctx.g);
    QTableWidget *t = Grid_Sensitivity;
    t->clear();
    t->setRowCount(grid.rowCount());
    // One column more than the grid has, for the WACC values that head the rows; grid column c is
    // therefore table column c + 1.
    t->setColumnCount(grid.columnCount() + 1);
    QStringList captions{QStringLiteral("WACC \\ ") + upperName(margin)};
    // The captions are read from the inputs of the computed cells and not worked out again from
    // the steps, so a head shows exactly the value its column was computed with.
    for (const SensitivityCell &c : grid.cells.first())
        captions << inputValueText(margin, inputValue(c.inputs, margin));
    t->setHorizontalHeaderLabels(captions);
    QFont bold = t->font();
    bold.setBold(true);
    for (int r = 0; r < grid.rowCount(); ++r) {
        auto *head = new QTableWidgetItem(inputValueText(SimulationInput::Wacc, inputValue(grid.cells[r].first().inputs, SimulationInput::Wacc)));
        head->setFont(bold);
        head->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setItem(r, 0, head);
        for (int c = 0; c < grid.columnCount(); ++c) {
            const SimulationResult &res = grid.cells[r][c].result;
            QString text;
            // Three outcomes: a figure, an empty cell with the reason as its tool tip when the
            // point has no value, and an empty cell without one when only the share data is
            // missing.
            if (res.ok() && !perShare)
                text = formatNumber(res.total, pattern);
            else if (res.ok() && res.perShare)
                text = formatNumber(*res.perShare, pattern);
            auto *item = new QTableWidgetItem(text);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (!res.ok())
                item->setToolTip(valuationError(res.status)->description);
            // The typed point, marked.
            if (r == grid.rows.count && c == grid.columns->count) {
                // The typed point lies in the middle, after as many cells as there are steps each
                // way: with 3 WACC steps and 2 margin steps it is grid row 3, column 2, counted
                // from 0.
                item->setFont(bold);
                item->setBackground(QColor(255, 236, 160));
            }
            t->setItem(r, c + 1, item);
        }
    }
    t->resizeColumnsToContents();
}

void Frm_Value_Simulation::Cmd_Tornado_Click()
{
    SimulationInputs point;
    if (readPoint(point) && ensureBasis())
        fillTornado(point);
}

void Frm_Value_Simulation::fillTornado(const SimulationInputs &point)
{
    std::array<std::optional<double>, 5> steps;
    // Every step is checked before anything is drawn, so one bad entry leaves the chart as it was.
    // Like the table, this needs m_basis to be set.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i] = typedNumber(Txt_Tornado_Step[qsizetype(i)]);
        if (!steps[i] || !(*steps[i] > 0)) {
            m_ctx.messages.plain(QStringLiteral("Enter a step above 0 for every input."));
            return;
        }
    }
    // The typed point itself must have a value, because the chart takes its total as the reference
    // for the bars. Without one the chart is left unchanged.
    const SimulationResult at = valueOf(*m_basis, point);
    if (!at.ok())
        return;
    Chart_Tornado->setPattern(Number_Format(m_ctx.g));
    Chart_Tornado->setTitle(QStringLiteral("Total Value of Business today (") + m_ctx.g.Quantity_Suffix.toString() +
                            m_ctx.g.Currency_Abbreviation.toString() + QStringLiteral("), each input moved alone: ") +
                            shownName(m_ctx.g.Current_BU_Name));
    Chart_Tornado->setTornado(tornado(*m_basis, point, steps), at.total);
}

void Frm_Value_Simulation::Cmd_New_Seed_Click()
{
    // Changes the box only. Figures already shown stay valid, since their text names the seed they
    // were drawn with.
    Txt_Seed->setText(QString::number(newSeed()));
}

void Frm_Value_Simulation::Cmd_Monte_Carlo_Click()
{
    if (m_run)
        return; // one run at a time; the button is off meanwhile
    SimulationInputs point;
    if (!readPoint(point) || !ensureBasis())
        return;
    MonteCarloSetup setup;
    setup.mean = point;
    for (std::size_t i = 0; i < AllSimulationInputs.size(); ++i) {
        const std::optional<double> sd = typedNumber(Txt_SD[qsizetype(i)]);
        if (!sd || *sd < 0) {
            m_ctx.messages.plain(QStringLiteral("Enter a standard deviation of 0 or more for every input."));
            return;
        }
        // Stored by input and not by position, so the layout of the setup need not follow the
        // order of the boxes.
        setInput(setup.sd, AllSimulationInputs[i], *sd);
    }
    const std::optional<int> draws = typedCount(Txt_Draws, 1, 10000000);
    bool seeded = false;
    const QString seedText = Txt_Seed->text().trimmed();
    setup.seed = seedText.toULongLong(&seeded);
    // The digit test refuses a sign that the conversion might accept. A number above
    // 18446744073709551615, the largest in 64 bits, already fails in toULongLong.
    seeded = seeded && !seedText.isEmpty() &&
             std::all_of(seedText.begin(), seedText.end(), [](QChar c) { return c.isDigit(); });
    if (!draws || !seeded) {
        m_ctx.messages.plain(QStringLiteral("Enter from 1 to 10000000 draws and a seed from 0 to 18446744073709551615."));
        return;
    }
    setup.draws = *draws;

    // Off this thread, over copies; the window only polls what the run shares with it.
    auto run = std::make_shared<MonteCarloRun>();
    run->draws = setup.draws;
    // From here on this pointer says which run is the current one. The lambdas below compare their
    // own `run` with it to notice that they have been overtaken.
    m_run = run;
    // A copy for the thread: refresh or Calculate may replace m_basis while the draws go on.
    const SimulationBasis basis = *m_basis;
    m_worker = QThread::create([run, basis, setup] {
        // Called by the simulation with the count so far; returning false asks it to stop. Relaxed
        // order is enough because neither value announces other data, and the result is read only
        // after the thread has ended.
        run->result = monteCarlo(basis, setup, [&run](int done) {
            run->done.store(done, std::memory_order_relaxed);
            return !run->stop.load(std::memory_order_relaxed);
        });
    });
    Cmd_Monte_Carlo->setEnabled(false);
    lbl_MC_Figures->setText(QStringLiteral("Drawing..."));
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // The worker must not touch widgets, so this timer in the window's thread fetches the count 20
    // times a second.
    auto *poll = new QTimer(this);
    poll->setInterval(50);
    connect(poll, &QTimer::timeout, this, [this, run, clock] {
        // A run that has been replaced does nothing here, an open dialog gets the new count, and
        // before ProgressAfterMs nothing is shown, so a short run never flashes a dialog. Only the
        // remaining case goes on and creates the dialog, once for a run.
        if (m_run != run || m_progress || clock->elapsed() < ProgressAfterMs) {
            if (m_progress && m_run == run) {
                m_progress->setValue(run->done.load(std::memory_order_relaxed));
                if (m_progress->wasCanceled())
                    run->stop = true;
            }
            return;
        }
        m_progress = new QProgressDialog(this);
        m_progress->setObjectName(QStringLiteral("Simulation_Progress"));
        m_progress->setWindowTitle(QStringLiteral("Value Simulation"));
        m_progress->setLabelText(QStringLiteral("Drawing %1 values...").arg(QLocale().toString(run->draws)));
        m_progress->setWindowModality(Qt::ApplicationModal);
        m_progress->setMinimumDuration(0);
        // Without these two the dialog would hide itself on reaching the last draw. Removing it is
        // left to the finished handler and to stopMonteCarlo.
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        m_progress->setRange(0, run->draws);
        m_progress->setMinimumWidth(360);
        connect(m_progress, &QProgressDialog::canceled, this, [run] { run->stop = true; });
        m_progress->show();
    });
    QThread *worker = m_worker;
    // QThread::create returns a thread without an owner; the window takes it over in case the
    // finished handler never gets to run.
    worker->setParent(this);
    // With the window as receiver, the handler runs in the window's thread and after the worker's
    // last write, so it may use widgets and read the result.
    connect(worker, &QThread::finished, this, [this, run, poll, worker] {
        poll->deleteLater();
        worker->deleteLater();
        // Compared first, because after an edit m_worker may already point to the thread of the
        // next run.
        if (m_worker == worker)
            m_worker = nullptr;
        // A run stopped by an edit may end after the next one began: that one keeps its state.
        if (m_run && m_run != run)
            return;
        if (m_progress)
            m_progress->deleteLater();
        m_progress = nullptr;
        Cmd_Monte_Carlo->setEnabled(true);
        // False when stopMonteCarlo has dropped this run and no other has begun. The button comes
        // back, but the label stays as the clearing left it.
        const bool current = m_run == run;
        m_run.reset();
        if (current && !run->result.cancelled)
            showMonteCarlo(run->result);
        else if (current)
            lbl_MC_Figures->setText(QStringLiteral("Cancelled: no figures."));
        // Sent for a completed, a cancelled and a dropped run alike, but not for one that a newer
        // run has overtaken.
        emit monteCarloFinished();
    });
    // Started only after all connections are made; a very short run could otherwise finish before
    // anything listens.
    poll->start();
    m_worker->start();
}

// Follows the run and not the thread: after stopMonteCarlo it is false at once, although the
// finished handler has yet to be called.
bool Frm_Value_Simulation::monteCarloRunning() const
{
    return m_run != nullptr;
}

void Frm_Value_Simulation::stopMonteCarlo()
{
    if (!m_worker)
        return;
    // Set before the pointer is given up, since the flag can no longer be reached through m_run
    // afterwards.
    if (m_run)
        m_run->stop = true;
    // Inputs changed or the window goes: the run's figures would belong to other inputs.
    m_run.reset();
    // Removed here and not left to the finished handler, which runs only when control returns to
    // the event loop.
    if (m_progress) {
        m_progress->hide();
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    m_worker->wait(); // at most a few thousand draws: it looks at `stop` that often
}

void Frm_Value_Simulation::showMonteCarlo(const MonteCarloResult &r)
{
    const QString pattern = Number_Format(m_ctx.g);
    // A figure that could not be formed shows as "-" and is not mistaken for 0.
    const auto amount = [&](const std::optional<double> &v) { return v ? formatNumber(*v, pattern) : QStringLiteral("-"); };
    QLocale locale;
    // The nine texts go in with a single arg call, so a percent sign inside one of them is not
    // read as a place to fill. The seed has no group separators and can be copied back into its
    // box. With 10000 draws of which 9960 were used, the text reports 40 left out.
    lbl_MC_Figures->setText(
        QStringLiteral("%1 draws (seed %2), %3 used, %4 left out (OCFD margin 0, WACC at or below \u2212100 % or no "
                       "finite value).   Mean %5   P10 %6   P50 %7   P90 %8   CVA index below 1: %9")
            .arg(locale.toString(r.draws), QString::number(r.seed), locale.toString(r.used), locale.toString(r.draws - r.used),
                 amount(r.mean), amount(r.p10), amount(r.p50), amount(r.p90),
                 r.shareIndexBelow1 ? formatNumber(*r.shareIndexBelow1, QStringLiteral("0.0%")) : QStringLiteral("-")));
    lbl_MC_Figures->setWordWrap(true);
    Chart_Histogram->setPattern(pattern);
    // Names the draws used, not those asked for, because the ones left out have no value to show.
    // The arg call belongs to the last literal only, so the suffix and the currency are not
    // searched for markers.
    Chart_Histogram->setTitle(QStringLiteral("Total Value of Business today (") + m_ctx.g.Quantity_Suffix.toString() +
                              m_ctx.g.Currency_Abbreviation.toString() + QStringLiteral(") over %1 draws: ").arg(locale.toString(r.used)) +
                              shownName(m_ctx.g.Current_BU_Name));
    Chart_Histogram->setHistogram(r);
}

void Frm_Value_Simulation::clearUncertainty()
{
    // Stopped before the contents go. The run is then no longer the current one, and its handler
    // cannot put old figures into the emptied tab.
    if (m_worker)
        stopMonteCarlo();
    if (Grid_Sensitivity) {
        Grid_Sensitivity->clear();
        // clear removes the items but keeps the rows. A row count of 0 is how printedGrid and the
        // choice of figure recognise that there is no table.
        Grid_Sensitivity->setRowCount(0);
        Grid_Sensitivity->setColumnCount(0);
    }
    if (Chart_Tornado)
        Chart_Tornado->clear(QStringLiteral("Calculate, or Show, draws the tornado of the inputs typed."));
    if (Chart_Histogram)
        Chart_Histogram->clear(QStringLiteral("Run draws the inputs and shows the spread of the value."));
    if (lbl_MC_Figures)
        lbl_MC_Figures->clear();
}

void Frm_Value_Simulation::exportChart(UncertaintyChart *chart)
{
    if (chart->isEmpty())
        return;
    // The lambda keeps a plain pointer to the chart; passing the chart as the source as well lets
    // the dialog test that it still exists before drawing.
    auto *dialog = new Frm_Export_Chart(
        m_ctx.messages, chart, [chart](QPainter *p, const QRectF &r) { chart->render(p, r); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// Gives the table only while its tab is in front and filled. printedChart asks for the other two
// tabs, so at most one of the two methods returns something.
QAbstractItemView *Frm_Value_Simulation::printedGrid() const
{
    return Tab_Uncertainty->currentIndex() == 0 && Grid_Sensitivity->rowCount() > 0 ? Grid_Sensitivity : nullptr;
}

// The chart of the tab in front, or null when that tab has no chart or its chart is still empty.
UncertaintyChart *Frm_Value_Simulation::printedChart() const
{
    UncertaintyChart *chart = Tab_Uncertainty->currentIndex() == 1   ? Chart_Tornado
                              : Tab_Uncertainty->currentIndex() == 2 ? Chart_Histogram
                                                                     : nullptr;
    return chart && !chart->isEmpty() ? chart : nullptr;
}

// Creates and places the scenario controls only. The constructor connects them, and loadScenarios
// fills the list and sets the buttons.
QWidget *Frm_Value_Simulation::buildScenarios(QWidget *parent)
{
    auto *box = named(new QGroupBox(QStringLiteral("Scenarios"), parent), "Frame_Scenarios");
    Cmb_Scenario = named(new QComboBox(box), "Cmb_Scenario");
    Cmb_Scenario->setMinimumWidth(220);
    Cmb_Scenario->setPlaceholderText(QStringLiteral("(none saved)"));
    Txt_Scenario_Name = named(new QLineEdit(box), "Txt_Scenario_Name");
    Txt_Scenario_Name->setPlaceholderText(QStringLiteral("Name"));
    Cmd_Save_Scenario = button(box, "Cmd_Save_Scenario", QStringLiteral("Save"));
    Cmd_Rename_Scenario = button(box, "Cmd_Rename_Scenario", QStringLiteral("Rename"));
    Cmd_Delete_Scenario = button(box, "Cmd_Delete_Scenario", QStringLiteral("Delete"));
    Cmd_Compare_Scenarios = button(box, "Cmd_Compare_Scenarios", QStringLiteral("Compare..."));
    auto *grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("Open:"), box), 0, 0);
    grid->addWidget(Cmb_Scenario, 0, 1, 1, 2);
    grid->addWidget(Cmd_Delete_Scenario, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Name:"), box), 1, 0);
    grid->addWidget(Txt_Scenario_Name, 1, 1, 1, 2);
    grid->addWidget(Cmd_Save_Scenario, 1, 3);
    grid->addWidget(Cmd_Rename_Scenario, 2, 3);
    grid->addWidget(Cmd_Compare_Scenarios, 2, 1);
    return box;
}

void Frm_Value_Simulation::loadScenarios(const QString &select)
{
    QList<ScenarioRow> rows;
    if (auto e = ScenarioRows::ofUnit(m_ctx.db.Main_Database, int(m_ctx.g.Current_BU_ID), rows)) {
        m_ctx.messages.error(*e, QStringLiteral(" "));
        // Whatever was read before the error is dropped, so the window shows no list instead of
        // part of one.
        rows.clear();
    }
    // Kept in the same order as the items added below, because opening, renaming and deleting use
    // the index of the box as an index into this list.
    m_scenarios = rows;
    Cmb_Scenario->clear();
    for (const ScenarioRow &r : rows)
        Cmb_Scenario->addItem(r.name, r.id);
    // A name that is not found gives -1, which selects nothing. An empty list then shows its
    // placeholder text.
    Cmb_Scenario->setCurrentIndex(Cmb_Scenario->findText(select));
    const bool any = !rows.isEmpty();
    Cmd_Delete_Scenario->setEnabled(any);
    Cmd_Rename_Scenario->setEnabled(any);
    Cmd_Compare_Scenarios->setEnabled(any);
}

void Frm_Value_Simulation::openScenario(int index)
{
    if (index < 0 || index >= m_scenarios.size())
        return;
    const ScenarioRow &r = m_scenarios[index];
    // The same order in which Cmd_Save_Scenario_Click stores the inputs: four margins, then the
    // WACC.
    const QList<QLineEdit *> boxes{Txt_OSM, Txt_WCM, Txt_NSI, Txt_OCFD, Txt_WACC};
    for (int i = 0; i < 5; ++i)
        boxes[i]->setText(plainText(r.inputs[std::size_t(i)]));
    // The deviations' boxes run in the command line's order, WACC first.
    for (std::size_t i = 0; i < AllSimulationInputs.size(); ++i) {
        const SimulationInput input = AllSimulationInputs[i];
        // Stored deviations follow the order of the inputs, with the WACC last in slot 4. A margin
        // goes by its enum value less one, so value 1 is in slot 0 and value 4 in slot 3.
        const std::size_t stored = input == SimulationInput::Wacc ? 4 : std::size_t(int(input) - 1);
        Txt_SD[qsizetype(i)]->setText(plainText(r.deviations[stored]));
    }
    Txt_Scenario_Name->setText(r.name);
    // setText does not send textEdited, so the clearing that typing brings has to be done here.
    // The index is recomputed afterwards from the new margins.
    clearResults();
    recomputeCvaIndex();
}

void Frm_Value_Simulation::Cmd_Save_Scenario_Click()
{
    const QString name = Txt_Scenario_Name->text().trimmed();
    if (name.isEmpty()) {
        m_ctx.messages.plain(QStringLiteral("Type a name for the scenario."));
        Txt_Scenario_Name->setFocus();
        return;
    }
    SimulationInputs point;
    // Also refuses when the index box is empty, so inputs without a usable index are not saved.
    if (!readPoint(point))
        return;
    ScenarioRow row;
    row.unitId = int(m_ctx.g.Current_BU_ID);
    row.name = name;
    row.inputs = {point.osm, point.wcm, point.nsi, point.ocfd, point.wacc};
    for (std::size_t i = 0; i < AllSimulationInputs.size(); ++i) {
        const std::optional<double> sd = typedNumber(Txt_SD[qsizetype(i)]);
        if (!sd || *sd < 0) {
            m_ctx.messages.plain(QStringLiteral("Enter a standard deviation of 0 or more for every input."));
            return;
        }
        const SimulationInput input = AllSimulationInputs[i];
        // The same slots that openScenario reads. The two places must change together, or saved
        // deviations would come back in the wrong boxes.
        row.deviations[input == SimulationInput::Wacc ? 4 : std::size_t(int(input) - 1)] = *sd;
    }
    // Looks in the list as last loaded and compares the exact text, so "Base" and "base" are two
    // names here. The question is preset to No, which keeps the saved scenario.
    const bool exists = std::any_of(m_scenarios.begin(), m_scenarios.end(),
                                    [&](const ScenarioRow &r) { return r.name == name; });
    if (exists && m_ctx.messages.show(QStringLiteral("Replace the saved scenario '%1'?").arg(name), Messages::applicationTitle(),
                                      Messages::Icon::Question, Messages::Buttons::YesNoDefaultNo) != Messages::Answer::Yes)
        return;
    if (auto e = ScenarioRows::save(m_ctx.db.Main_Database, row)) {
        m_ctx.messages.error(*e, QStringLiteral(" "));
        return;
    }
    // Read back from the database so that the list holds the new row with its id, and then
    // selected by name.
    loadScenarios(row.name);
}

void Frm_Value_Simulation::Cmd_Rename_Scenario_Click()
{
    const int index = Cmb_Scenario->currentIndex();
    const QString name = Txt_Scenario_Name->text().trimmed();
    if (index < 0 || name.isEmpty()) {
        m_ctx.messages.plain(QStringLiteral("Choose a scenario and type its new name."));
        return;
    }
    // The selected row is addressed by its id; the name box supplies only the new name.
    if (auto e = ScenarioRows::rename(m_ctx.db.Main_Database, m_scenarios[index].id, name)) {
        m_ctx.messages.error(*e, QStringLiteral(" "));
        return;
    }
    loadScenarios(name);
}

void Frm_Value_Simulation::Cmd_Delete_Scenario_Click()
{
    const int index = Cmb_Scenario->currentIndex();
    if (index < 0) {
        m_ctx.messages.plain(QStringLiteral("Choose the scenario to delete."));
        return;
    }
    // A copy, so that the row named in the question is the one removed, whatever happens to
    // m_scenarios while the question is open.
    const ScenarioRow r = m_scenarios[index];
    if (m_ctx.messages.show(QStringLiteral("Delete the scenario '%1'?").arg(r.name), Messages::applicationTitle(),
                            Messages::Icon::Question, Messages::Buttons::YesNoDefaultNo) != Messages::Answer::Yes)
        return;
    if (auto e = ScenarioRows::remove(m_ctx.db.Main_Database, r.id)) {
        m_ctx.messages.error(*e, QStringLiteral(" "));
        return;
    }
    loadScenarios();
}

void Frm_Value_Simulation::Cmd_Compare_Scenarios_Click()
{
    // Read again first, so that the columns show what is stored now; the current selection is
    // kept.
    loadScenarios(Cmb_Scenario->currentText());
    if (m_scenarios.isEmpty() || !ensureBasis())
        return;
    // A comparison that is still open is filled again and not opened a second time. Creating the
    // table and filling it are separate for that reason.
    if (!m_compare) {
        m_compare = new QDialog(this);
        m_compare->setObjectName(QStringLiteral("Frm_Compare_Scenarios"));
        m_compare->setAttribute(Qt::WA_DeleteOnClose);
        auto *table = named(new QTableWidget(m_compare), "Grid_Scenarios");
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        GridExport::install(table, m_ctx.messages, QStringLiteral("Scenarios"));
        auto *layout = new QVBoxLayout(m_compare);
        layout->addWidget(table);
        m_compare->resize(900, 420);
    }
    m_compare->setWindowTitle(QStringLiteral("Scenarios of ") + shownName(m_ctx.g.Current_BU_Name));
    // Looked up by object name because the window keeps a pointer to the dialog only; the name
    // must match the one given at creation.
    auto *table = m_compare->findChild<QTableWidget *>(QStringLiteral("Grid_Scenarios"));
    const Global_Variables &g = m_ctx.g;
    // These eight captions must stay in step with the texts gathered for each scenario below: five
    // inputs, the index, the total and the value per share.
    const QStringList rows{QStringLiteral("Operating Surplus margin"),
                           QStringLiteral("Working Capital Movement margin"),
                           QStringLiteral("Non-strategic Investment margin"),
                           QStringLiteral("OCFD Margin"),
                           QStringLiteral("Future WACC (%)"),
                           QStringLiteral("CVA Index"),
                           QStringLiteral("Total Value of Business today (") + g.Quantity_Suffix.toString() +
                               g.Currency_Abbreviation.toString() + QStringLiteral(")"),
                           QStringLiteral("Value per Share (") + g.Currency_Abbreviation.toString() + QStringLiteral(")")};
    table->clear();
    table->setRowCount(int(rows.size()));
    // One more for the captions, so scenario c stands in column c + 1.
    table->setColumnCount(int(m_scenarios.size()) + 1);
    QStringList captions{QString()};
    for (const ScenarioRow &r : m_scenarios)
        captions << r.name;
    table->setHorizontalHeaderLabels(captions);
    table->verticalHeader()->hide();
    for (int row = 0; row < rows.size(); ++row)
        table->setItem(row, 0, new QTableWidgetItem(rows[row]));
    for (int c = 0; c < m_scenarios.size(); ++c) {
        const ScenarioRow &r = m_scenarios[c];
        // Computed anew from the stored inputs and the current basis, so the same scenario can
        // show another value after a new run of the engine.
        const SimulationResult v =
            valueOf(*m_basis, {r.inputs[0], r.inputs[1], r.inputs[2], r.inputs[3], r.inputs[4]});
        QStringList texts;
        for (double x : r.inputs)
            texts << plainText(x);
        // The index has a test of its own because it can exist when the valuation fails for
        // another reason; it is then shown above two empty cells.
        texts << (v.status == Valuation::NoIndex ? QString() : formatNumber(v.cvaIndex, QStringLiteral("#0.00")))
              << (v.ok() ? formatNumber(v.total, Number_Format(g)) : QString())
              << (v.ok() && v.perShare ? formatNumber(*v.perShare, QStringLiteral("#,#0.00")) : QString());
        for (int row = 0; row < texts.size(); ++row) {
            auto *item = new QTableWidgetItem(texts[row]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Rows 6 and 7 are the total and the value per share, the two left empty by a failed
            // valuation; the reason goes into their tool tip.
            if (row >= 6 && !v.ok())
                item->setToolTip(valuationError(v.status)->description);
            table->setItem(row, c + 1, item);
        }
    }
    table->resizeColumnsToContents();
    m_compare->show();
    m_compare->raise();
}

} // namespace tarvik
