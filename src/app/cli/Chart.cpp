#include "Command.h"

#include "benchmarking/Frm_Value_Boxes.h"
#include "engine/Calculations.h"
#include "store/PeriodLimits.h"
#include "views/ChartImage.h"
#include "views/ChartView.h"
#include "views/VtChart.h"
#include "views/frm_Categorized_OCFD.h"
#include "views/frm_Margins.h"
#include "views/frm_NPV_Development.h"
#include "views/frm_OCF_OCFD.h"
#include "views/frm_Real_Sales.h"
#include "views/frm_Strategic_Investments.h"

#include <QWidget>

#include <memory>

namespace tarvik::cli {

namespace {

// Draws a window made by a chart row into a picture.
void drawChartView(QWidget *window, QPainter *painter, const QRectF &target)
{
    static_cast<ChartView *>(window)->VtChart1->render(painter, target);
}

// The run of one unit as the menu command of `kind` makes it: the period, when the chart has
// one, checked first; then the calculation. BadInput or EngineFailed after the message.
struct ChartKind;
int singleUnitRun(Session &s, Calculations &calculations, const ChartKind &kind);

// One chart the command draws: its NAME, the window it is drawn through and the run before.
struct ChartKind
{
    const char *name;
    MenuState menuState;
    bool period; // over an analysis period
    QWidget *(*make)(Context &);
    void (*draw)(QWidget *, QPainter *, const QRectF &) = drawChartView;
    int (*prepare)(Session &, Calculations &, const ChartKind &) = singleUnitRun;
};

template <typename View> QWidget *make(Context &ctx)
{
    return new View(ctx);
}

// The value boxes window reads Business_Ratio as the benchmark run left it.
void drawValueBoxes(QWidget *window, QPainter *painter, const QRectF &target)
{
    static_cast<Frm_Value_Boxes *>(window)->drawPicture(*painter, target.size().toSize());
}

// The benchmark run of --units in --currency over --from..--to, as the benchmarking window
// makes it before its value boxes open.
int benchmarkRunFor(Session &s, Calculations &, const ChartKind &kind)
{
    if (s.isSet(QStringLiteral("unit")))
        return s.refuse(QStringLiteral("%1 compares several units: name them with --units").arg(kind.name));
    for (const char *option : {"units", "currency", "from", "to"})
        if (!s.isSet(QString::fromLatin1(option)))
            return s.refuse(QStringLiteral("%1 needs --units, --currency, --from and --to").arg(kind.name));
    return benchmarkRun(s);
}

// A new chart is one row here.
const ChartKind Kinds[] = {
    {"ocf-ocfd", MenuState::OcfOcfd, false, make<frm_OCF_OCFD>},
    {"npv-development", MenuState::NpvDevelopment, false, make<frm_NPV_Development>},
    {"categorized-ocfd", MenuState::CategorizedOcfd, true, make<frm_Categorized_OCFD>},
    {"strategic-investments", MenuState::StrategicInvestments, true, make<frm_Strategic_Investments>},
    {"margins", MenuState::Margins, true, make<frm_Margins>},
    {"real-sales", MenuState::RealSales, true, make<frm_Real_Sales>},
    {"value-boxes", MenuState::Benchmarking, true, make<Frm_Value_Boxes>, drawValueBoxes, benchmarkRunFor},
};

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
    if (!s.asOfWithinYears(calculations, s.unit, Session::Run::WithLedger, refused))
        return refused;
    if (kind.period) {
        if (s.isSet(QStringLiteral("from")) != s.isSet(QStringLiteral("to")))
            return s.refuse(QStringLiteral("--from and --to go together; without both the chart takes the "
                                           "period the period dialog offers"));
        if (!calculations.guarded([&] { calculations.Find_Investment_Years(); }))
            return EngineFailed;
        PeriodLimitsResult limits = PeriodLimitsResult::Ok;
        if (auto e = Find_Period_Limits(g, limits))
            return s.failed(*e, EngineFailed);
        if (limits == PeriodLimitsResult::NoCpi || limits == PeriodLimitsResult::NoOverlap) {
            s.messages.plain(limits == PeriodLimitsResult::NoCpi ? NoCpiForCurrencyMessage
                                                                 : NoCpiForInvestmentPeriodMessage);
            return BadInput;
        }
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
                    .arg(s.unit.name, g.Period_Lower_Limit.toString())
                    .arg(g.Period_Upper_Limit));
    }
    return calculations.Calculate_All() ? Ok : EngineFailed;
}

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
        QStringList names;
        for (const ChartKind &k : Kinds)
            names << QLatin1String(k.name);
        return s.refuse(QStringLiteral("there is no chart '%1'; NAME is one of %2")
                            .arg(s.argument, names.join(QStringLiteral(", "))));
    }
    const bool png = s.isSet(QStringLiteral("png"));
    if (png == s.isSet(QStringLiteral("svg")))
        return s.refuse(QStringLiteral("give either --png FILE or --svg FILE"));
    const QString file = s.value(png ? QStringLiteral("png") : QStringLiteral("svg"));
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
    const std::unique_ptr<QWidget> window(kind->make(s.ctx));
    const auto failure = writeImage(file, png ? ImageFormat::Png : ImageFormat::Svg, size,
                                    [&](QPainter *p, const QRectF &r) { kind->draw(window.get(), p, r); });
    if (failure)
        return s.refuse(*failure);
    return Ok;
}

} // namespace tarvik::cli
