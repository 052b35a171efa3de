/*
 * Draws one named chart into a PNG or SVG file without opening a window. chart() finds the row for
 * the name in Kinds, settles the file and the size, and has the row's prepare step make the
 * calculation run. Only then is the picture written, through a callback that either fills a
 * VtChart or lets the value box window paint itself. The drawing reads what the run left in the
 * session, so the run has to come first, and a refusal on the way returns before an image is
 * begun.
 */
#include "Command.h"
#include "core/ShownText.h"

#include "benchmarking/Frm_Value_Boxes.h"
#include "engine/Calculations.h"
#include "store/PeriodLimits.h"
#include "views/ChartData.h"
#include "views/ChartImage.h"
#include "views/VtChart.h"
#include "views/frm_Categorized_OCFD.h"
#include "views/frm_Margins.h"
#include "views/frm_NPV_Development.h"
#include "views/frm_OCF_OCFD.h"
#include "views/frm_Real_Sales.h"
#include "views/frm_Strategic_Investments.h"


namespace tarvik::cli {

namespace {

// Fills a chart control as the row's window would, and draws it into a picture; no window.
void drawChart(Session &s, void (*fill)(Context &, VtChart &), QPainter *painter, const QRectF &target)
{
    VtChart chart;
    chart.setEmptyText(ChartData(s.ctx).emptyText());
    // fill is handed only the context and the chart, so the unit, the period and the calculated
    // figures must already be in the context here.
    fill(s.ctx, chart);
    chart.render(painter, target);
}

// The run of one unit as the menu command of `kind` makes it: the period, when the chart has
// one, checked first; then the calculation. BadInput or EngineFailed after the message.
struct ChartKind;
// Declared ahead of its body because ChartKind names it as the default prepare step, while the
// body reads the members of ChartKind and so has to follow the struct.
int singleUnitRun(Session &s, Calculations &calculations, const ChartKind &kind);

// One chart the command draws: its NAME, the series of its chart window (or, for the value
// boxes, the window's own picture) and the run before.
struct ChartKind
{
    const char *name;
    // singleUnitRun copies this into Menu_State; benchmarkRunFor does not read it.
    MenuState menuState;
    bool period; // over an analysis period
    // May be null only in a row that sets drawWindow: chart() tries drawWindow first and otherwise
    // calls fill without a test.
    void (*fill)(Context &, VtChart &);
    void (*drawWindow)(Session &, QPainter *, const QRectF &) = nullptr;
    int (*prepare)(Session &, Calculations &, const ChartKind &) = singleUnitRun;
};

// The value boxes are the window's picture, read from Business_Ratio as the benchmark run left it.
void drawValueBoxes(Session &s, QPainter *painter, const QRectF &target)
{
    Frm_Value_Boxes window(s.ctx);
    window.drawPicture(*painter, target.size().toSize());
}

// The benchmark run of --units in --currency over --from..--to, as the benchmarking window
// makes it before its value boxes open.
int benchmarkRunFor(Session &s, Calculations &, const ChartKind &kind)
{
    // The command table marks no option of chart as required, because what is needed depends on
    // the chart; each prepare step therefore checks its own.
    if (s.isSet(QStringLiteral("unit")))
        return s.refuse(QStringLiteral("%1 compares several units: name them with --units").arg(kind.name));
    // The loop stops at the first option missing, but the message names all four, so one refusal
    // tells the user the whole set.
    for (const char *option : {"units", "currency", "from", "to"})
        if (!s.isSet(QString::fromLatin1(option)))
            return s.refuse(QStringLiteral("%1 needs --units, --currency, --from and --to").arg(kind.name));
    return benchmarkRun(s);
}

// A new chart is one row here.
const ChartKind Kinds[] = {
    {"ocf-ocfd", MenuState::OcfOcfd, false, frm_OCF_OCFD::fillChart},
    {"npv-development", MenuState::NpvDevelopment, false, frm_NPV_Development::fillChart},
    {"categorized-ocfd", MenuState::CategorizedOcfd, true, frm_Categorized_OCFD::fillChart},
    {"strategic-investments", MenuState::StrategicInvestments, true, frm_Strategic_Investments::fillChart},
    {"margins", MenuState::Margins, true, frm_Margins::fillChart},
    {"real-sales", MenuState::RealSales, true, frm_Real_Sales::fillChart},
    {"value-boxes", MenuState::Benchmarking, true, nullptr, drawValueBoxes, benchmarkRunFor},
};

// Goes from the cheap checks to the costly step: options, outlays, current year, period, then
// Calculate_All. The order also matters for the globals, which must hold the unit, menu state and
// period before the calculation starts.
int singleUnitRun(Session &s, Calculations &calculations, const ChartKind &kind)
{
    Global_Variables &g = s.g;
    if (!s.isSet(QStringLiteral("unit")))
        return s.refuse(QStringLiteral("%1 draws one unit: name it with --unit").arg(kind.name));
    if (s.isSet(QStringLiteral("units")) || s.isSet(QStringLiteral("currency")))
        return s.refuse(QStringLiteral("%1 draws one unit in its own currency: --units and --currency are for "
                                       "value-boxes")
                            .arg(kind.name));
    int refused = Ok;
    if (!s.unitHasOutlays("there is no chart to draw", refused))
        return refused;
    s.chooseUnit();
    g.Menu_State = kind.menuState;
    // WithLedger moves the first accepted year up by one: for a unit whose years are 2000 to 2010,
    // --as-of 2000 is refused and 2001 is accepted.
    if (!s.asOfWithinYears(calculations, s.unit, Session::Run::WithLedger, refused))
        return refused;
    if (kind.period) {
        // Unequal means exactly one of the two was given. Both or neither pass, and the branch
        // further down then needs to test --from alone.
        if (s.isSet(QStringLiteral("from")) != s.isSet(QStringLiteral("to")))
            return s.refuse(QStringLiteral("--from and --to go together; without both the chart takes the "
                                           "period the period dialog offers"));
        if (!calculations.guarded([&] { calculations.Find_Investment_Years(); }))
            return EngineFailed;
        PeriodLimitsResult limits = PeriodLimitsResult::Ok;
        // Two kinds of failure are kept apart: a returned error means the search itself failed and
        // gives EngineFailed, while an outcome in limits is about the unit's CPI data and gives
        // BadInput.
        if (auto e = Find_Period_Limits(s.db.Main_Database, g, limits))
            return s.failed(*e, EngineFailed);
        if (limits == PeriodLimitsResult::NoCpi || limits == PeriodLimitsResult::NoOverlap) {
            s.messages.plain(limits == PeriodLimitsResult::NoCpi ? NoCpiForCurrencyMessage
                                                                 : NoCpiForInvestmentPeriodMessage);
            return BadInput;
        }
        // The period is stored before it is tested because periodWithinLimits takes its values
        // from g. With limits of 2001 and 2008 and neither option given, the period becomes 2001 -
        // 2008.
        if (s.isSet(QStringLiteral("from"))) {
            g.Period_From = s.from;
            g.Period_To = qint16(s.to);
        } else {
            g.Period_From = g.Period_Lower_Limit;
            g.Period_To = g.Period_Upper_Limit;
        }
        if (!periodWithinLimits(g))
            return s.refuse(
                QStringLiteral("the period %1 - %2 lies outside the years of '%3' that may be analysed: %4 to %5")
                    .arg(g.Period_From.toString())
                    .arg(g.Period_To)
                    .arg(shownName(s.unit.name), g.Period_Lower_Limit.toString())
                    .arg(g.Period_Upper_Limit));
    }
    // The code decides more than the exit status: chart is a Folder::Run command, so anything but
    // Ok also drops what the run wrote.
    return calculations.Calculate_All() ? Ok : EngineFailed;
}

// The match is exact, case included, so "Margins" finds nothing. The pointer is into the constant
// table and stays valid.
const ChartKind *findKind(const QString &name)
{
    for (const ChartKind &k : Kinds)
        if (name == QLatin1String(k.name))
            return &k;
    return nullptr;
}

} // namespace

int chart(Session &s)
{
    const ChartKind *kind = findKind(s.argument);
    if (!kind) {
        // Collected from the table, so a new row shows up in this message by itself.
        QStringList names;
        for (const ChartKind &k : Kinds)
            names << QLatin1String(k.name);
        return s.refuse(QStringLiteral("there is no chart '%1'; NAME is one of %2")
                            .arg(s.argument, names.join(QStringLiteral(", "))));
    }
    const bool png = s.isSet(QStringLiteral("png"));
    // Equal means both were given or neither was, and both cases are refused. From here on, png
    // being false implies that --svg was given.
    if (png == s.isSet(QStringLiteral("svg")))
        return s.refuse(QStringLiteral("give either --png FILE or --svg FILE"));
    const QString file = s.value(png ? QStringLiteral("png") : QStringLiteral("svg"));
    // Trimming serves only this test; the name is passed on as it was typed.
    if (file.trimmed().isEmpty())
        return s.refuse(QStringLiteral("the picture file is empty"));
    QSize size = DefaultImageSize;
    if (s.isSet(QStringLiteral("size"))) {
        const std::optional<QSize> given = parseImageSize(s.value(QStringLiteral("size")));
        if (!given)
            return s.refuse(
                QStringLiteral("--size needs WIDTHxHEIGHT in pixels, each from 1 to 20000, such as 1600x1000"));
        size = *given;
    }

    Calculations calculations(s.ctx);
    s.ctx.calculations = &calculations;
    if (const int code = kind->prepare(s, calculations, *kind); code != Ok)
        return code;
    // The picture is written while the run's transaction is still open, so a file that cannot be
    // written gives BadInput and undoes the run as well.
    const auto failure = writeImage(file, png ? ImageFormat::Png : ImageFormat::Svg, size,
                                    [&](QPainter *p, const QRectF &r) {
                                        if (kind->drawWindow)
                                            kind->drawWindow(s, p, r);
                                        else
                                            drawChart(s, kind->fill, p, r);
                                    });
    if (failure)
        return s.refuse(*failure);
    return Ok;
}

} // namespace tarvik::cli
