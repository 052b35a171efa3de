/*
 * Calculates the value drivers of one business unit over a chosen period and writes them as a
 * table, CSV, JSON or a workbook. Control runs through drivers: it puts the unit and the period
 * into the session's global state, checks them step by step, lets the engine calculate, and reads
 * the result back from Business_Ratio into a Ratio that the three text printers share. The checks
 * come before Calculate_All, so a refused period costs no calculation. The workbook branch reads
 * the table a second time and bypasses Ratio.
 */
#include "Command.h"

#include "core/Context.h"
#include "core/NumberPattern.h"
#include "engine/Calculations.h"
#include "store/CommandLineRows.h"
#include "store/Database.h"
#include "store/PeriodLimits.h"
#include "store/StateQueries.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarvik::cli {

namespace {

// The Business_Ratio row of the unit, with what the value creation view derives from it.
struct Ratio
{
    // The figures stay QVariant so that a database NULL can be told from 0: the printers leave a
    // null blank or write it as a JSON null.
    QVariant sales, npvSales, osm, wcm, nsim, ocfdm, cvai, ocf, ocfd, quantity, shares;
    int startPeriod = 0;
    int endPeriod = 0;

    // An OCF of 120 and an OCFD of 90 give 30. A null operand counts as 0 here, so the result is a
    // number even when a stored field is null.
    double cva() const { return ocf.toDouble() - ocfd.toDouble(); }
    // Guards the division in perShare, which may be called only when this is true; a null, zero or
    // negative share count gives false. With an amount of 12.5, a quantity of 1000 and 5000
    // shares, perShare gives 12.5 * 1000 / 5000 = 2.5.
    bool hasShares() const { return shares.toDouble() > 0; }
    // Amounts back in whole currency units, per share.
    double perShare(double amount) const { return amount * quantity.toDouble() / shares.toDouble(); }
};

// Takes row 0 of the table. An empty table is no error: found becomes false, r keeps its content
// and the caller decides. When an error is returned by the read, found is not touched, so test the
// error first.
std::optional<Error> readRatio(const QSqlDatabase &db, Ratio &r, bool &found)
{
    CommandLineRows::Table t;
    if (auto e = CommandLineRows::read(db, CommandLineRows::Result::BusinessRatio, t))
        return e;
    found = !t.rows.isEmpty();
    if (!found)
        return std::nullopt;
    auto v = [&](const char *field) { return t.value(0, QLatin1String(field)); };
    // The values are matched to Ratio's members by position, so a new or moved member needs its
    // value at the same place in this list.
    r = {v("Sales"),
         v("NPV_Sales"),
         v("OSM"),
         v("WCM"),
         v("NSIM"),
         v("OCFDM"),
         v("CVAI"),
         v("OCF"),
         v("OCFD"),
         v("Quantity"),
         v("Shares"),
         v("StartPeriod").toInt(),
         v("EndPeriod").toInt()};
    return std::nullopt;
}

// The two views, one after the other, as their windows lay them out.
void printTable(const Global_Variables &g, const Ratio &r)
{
    // The pattern for amounts comes from g, where chooseUnit stored the decimals. Margins and
    // per-share figures use fixed patterns, whatever --decimals says.
    const QString amounts = Number_Format(g);
    const QString ratio = QStringLiteral("0.00");
    const QString perShare = QStringLiteral("#,#0.00");
    auto perShareText = [&](double amount) {
        return r.hasShares() ? formatNumber(r.perShare(amount), perShare) : QString();
    };
    struct Line
    {
        QString label;
        QString value;
    };
    const QString period = g.Period_From.toString() + QStringLiteral(" - ") + QString::number(g.Period_To);
    // Blocks and headings are paired by index. A new block needs a heading at the same position,
    // and the test for b == 2 below must still point at the per-share block.
    const QList<QList<Line>> blocks = {
        {{QStringLiteral("Average Real Sales:"), shown(r.sales, amounts)},
         {QStringLiteral("Operating Surplus margin:"), shown(r.osm, ratio)},
         {QStringLiteral("Working Capital Movement margin:"), shown(r.wcm, ratio)},
         {QStringLiteral("Non-strategic Investment margin:"), shown(r.nsim, ratio)},
         {QStringLiteral("Operating Cashflow Demand margin:"), shown(r.ocfdm, ratio)},
         {QStringLiteral("CVA Index:"), shown(r.cvai, ratio)}},
        {{QStringLiteral("Total Created Value:"), shown(r.ocf, amounts)},
         {QStringLiteral("Total Demanded Value"), shown(r.ocfd, amounts)},
         {QStringLiteral("Total Cash Value Added:"), formatNumber(r.cva(), amounts)}},
        {{QStringLiteral("Total Created Value:"), perShareText(r.ocf.toDouble())},
         {QStringLiteral("Total Demanded Value"), perShareText(r.ocfd.toDouble())},
         {QStringLiteral("Total Cash Value Added:"), perShareText(r.cva())}},
    };
    const QStringList headings = {
        QStringLiteral("CVA Value Drivers for the period ") + period,
        QStringLiteral("Values for the period ") + period + QStringLiteral(" in today's value of Money"),
        QStringLiteral("Values per share for the selected period(") + g.Currency_Abbreviation.toString() +
            QLatin1Char(')'),
    };
    // The widths are taken over all blocks, so the columns line up through the whole output. The
    // longest label, "Operating Cashflow Demand margin:", has 33 characters and sets labelWidth to
    // 33.
    int labelWidth = 0;
    int valueWidth = 0;
    for (const QList<Line> &block : blocks)
        for (const Line &line : block) {
            labelWidth = qMax(labelWidth, int(line.label.size()));
            valueWidth = qMax(valueWidth, int(line.value.size()));
        }
    QTextStream &s = out();
    s << g.Current_BU_Name << "\n";
    s << "Currency: " << g.Quantity_Suffix.toString() << g.Currency_Abbreviation.toString() << "\n";
    for (int b = 0; b < blocks.size(); ++b) {
        s << "\n" << headings.at(b) << "\n";
        // Without shares the per-share texts are empty, so one remark replaces three labels with
        // nothing beside them.
        if (b == 2 && !r.hasShares()) {
            s << "  (none: the unit has no shares)\n";
            continue;
        }
        // A negative field width pads on the right and so left-aligns the label; the positive one
        // right-aligns the value.
        for (const Line &line : blocks.at(b))
            s << QStringLiteral("  %1  %2\n").arg(line.label, -labelWidth).arg(line.value, valueWidth);
    }
}

void printCsv(const Global_Variables &g, const Ratio &r)
{
    // Names and values are parallel lists of 21 entries, so a column is added or moved in both at
    // the same position.
    const QStringList fields = {"BU_id",
                                "Business_Unit",
                                "Currency_Abbreviation",
                                "Quantity_Suffix",
                                "StartPeriod",
                                "EndPeriod",
                                "Sales",
                                "NPV_Sales",
                                "OSM",
                                "WCM",
                                "NSIM",
                                "OCFDM",
                                "CVAI",
                                "OCF",
                                "OCFD",
                                "CVA",
                                "Quantity",
                                "Shares",
                                "OCF_Per_Share",
                                "OCFD_Per_Share",
                                "CVA_Per_Share"};
    // Without shares the last three fields are empty rather than 0, and the row keeps its 21
    // columns.
    auto share = [&](double amount) { return r.hasShares() ? fullPrecision(r.perShare(amount)) : QString(); };
    const QStringList values = {QString::number(g.Current_BU_ID),
                                csvField(g.Current_BU_Name),
                                csvField(g.Currency_Abbreviation.toString()),
                                g.Quantity_Suffix.toString(),
                                QString::number(r.startPeriod),
                                QString::number(r.endPeriod),
                                csvNumber(r.sales),
                                csvNumber(r.npvSales),
                                csvNumber(r.osm),
                                csvNumber(r.wcm),
                                csvNumber(r.nsim),
                                csvNumber(r.ocfdm),
                                csvNumber(r.cvai),
                                csvNumber(r.ocf),
                                csvNumber(r.ocfd),
                                fullPrecision(r.cva()),
                                csvNumber(r.quantity),
                                csvNumber(r.shares),
                                share(r.ocf.toDouble()),
                                share(r.ocfd.toDouble()),
                                share(r.cva())};
    out() << fields.join(QLatin1Char(',')) << "\n" << values.join(QLatin1Char(',')) << "\n";
}

// Unlike the other printers, this one also carries the current year, the unit rate and the
// messages shown, so it has to be called after the calculation has finished.
void printJson(const Global_Variables &g, const Ratio &r, int currentYear, double unitRate, const QStringList &messages)
{
    // A default QJsonValue is null, so a unit without shares still gets the three per-share keys.
    auto share = [&](double amount) { return r.hasShares() ? QJsonValue(r.perShare(amount)) : QJsonValue(); };
    // QJsonObject keeps its keys sorted, so the order of the entries here does not show in the
    // output.
    QJsonObject doc{
        {QStringLiteral("BU_id"), g.Current_BU_ID},
        {QStringLiteral("Business_Unit"), g.Current_BU_Name},
        {QStringLiteral("Currency_Abbreviation"), g.Currency_Abbreviation.toString()},
        {QStringLiteral("Quantity_Suffix"), g.Quantity_Suffix.toString()},
        {QStringLiteral("Current_Year"), currentYear},
        {QStringLiteral("Unit_Rate"), unitRate},
        {QStringLiteral("StartPeriod"), r.startPeriod},
        {QStringLiteral("EndPeriod"), r.endPeriod},
        {QStringLiteral("Sales"), jsonNumber(r.sales)},
        {QStringLiteral("NPV_Sales"), jsonNumber(r.npvSales)},
        {QStringLiteral("OSM"), jsonNumber(r.osm)},
        {QStringLiteral("WCM"), jsonNumber(r.wcm)},
        {QStringLiteral("NSIM"), jsonNumber(r.nsim)},
        {QStringLiteral("OCFDM"), jsonNumber(r.ocfdm)},
        {QStringLiteral("CVAI"), jsonNumber(r.cvai)},
        {QStringLiteral("OCF"), jsonNumber(r.ocf)},
        {QStringLiteral("OCFD"), jsonNumber(r.ocfd)},
        {QStringLiteral("CVA"), r.cva()},
        {QStringLiteral("Quantity"), jsonNumber(r.quantity)},
        {QStringLiteral("Shares"), jsonNumber(r.shares)},
        {QStringLiteral("OCF_Per_Share"), share(r.ocf.toDouble())},
        {QStringLiteral("OCFD_Per_Share"), share(r.ocfd.toDouble())},
        {QStringLiteral("CVA_Per_Share"), share(r.cva())},
        {QStringLiteral("messages"), QJsonArray::fromStringList(messages)},
    };
    out() << QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

} // namespace

// A unit or period that does not qualify gives BadInput, a failure while calculating gives
// EngineFailed. Any result but Ok makes Session::run roll back the transaction, if the command has
// one.
int drivers(Session &s)
{
    Global_Variables &g = s.g;
    StreamMessages &messages = s.messages;
    const Unit *unit = &s.unit;
    int refused = Ok;
    // The call writes refused only when it returns false, so it is a meaningful exit code just in
    // this branch.
    if (!s.unitHasOutlays("there are no value drivers to calculate", refused))
        return refused;
    // The state as choosing the unit, the number format and the period leaves it, with the
    // value drivers view requested.
    s.chooseUnit();
    g.Menu_State = MenuState::ValueDrivers;
    g.Period_From = s.from;
    // checkTo accepts years up to 9999, which fit into 16 bits.
    g.Period_To = qint16(s.to);

    Calculations calculations(s.ctx);
    // The context points at a local object, so the pointer is good only while this function runs.
    s.ctx.calculations = &calculations;
    // The years a period may cover, checked before anything is written.
    if (!s.asOfWithinYears(calculations, s.unit, Session::Run::WithLedger, refused))
        return refused;
    // asOfWithinYears looks the years up only when --as-of is given, so they are found here for
    // either case.
    if (!calculations.guarded([&] { calculations.Find_Investment_Years(); }))
        return EngineFailed;
    // A failed lookup comes back as an Error, while an unsuitable currency or investment period
    // comes back in limits and ends as BadInput.
    PeriodLimitsResult limits = PeriodLimitsResult::Ok;
    if (auto e = Find_Period_Limits(g, limits))
        return s.failed(*e, EngineFailed);
    if (limits == PeriodLimitsResult::NoCpi) {
        messages.plain(NoCpiForCurrencyMessage);
        return BadInput;
    }
    if (limits == PeriodLimitsResult::NoOverlap) {
        messages.plain(NoCpiForInvestmentPeriodMessage);
        return BadInput;
    }
    // The limits have to be found before this test. With limits of 2005 and 2030, a period of 2003
    // - 2010 is refused.
    if (!periodWithinLimits(g)) {
        return s.refuse(
            QStringLiteral("the period %1 - %2 lies outside the years of '%3' that may be analysed: %4 to %5")
                .arg(s.from)
                .arg(s.to)
                .arg(unit->name, g.Period_Lower_Limit.toString())
                .arg(g.Period_Upper_Limit));
    }

    if (!calculations.Calculate_All())
        return EngineFailed;
    if (!calculations.guarded([&] {
            // The table is cleared first because readRatio takes row 0, and a row left from an
            // earlier run could be reported as the new result.
            calculations.Clear_Business_Ratio();
            calculations.Calculate_Value_Drivers();
        }))
        return EngineFailed;
    Ratio ratio;
    bool found = false;
    if (auto e = readRatio(g.Main_Database, ratio, found))
        return s.failed(*e, EngineFailed);
    // A calculation that raised no error but left no row still counts as an engine failure, since
    // there is nothing to print.
    if (!found)
        return s.failed(Error::database(QStringLiteral("Business_Ratio holds no row")), EngineFailed);

    if (s.format == QLatin1String("xlsx")) {
        // The sheet takes field names and rows as they are stored, without the figures that Ratio
        // derives.
        CommandLineRows::Table t;
        if (auto e = CommandLineRows::read(g.Main_Database, CommandLineRows::Result::BusinessRatio, t))
            return s.failed(*e, EngineFailed);
        return writeWorkbook(s, storedSheet(QStringLiteral("Value Drivers"), t.fields, t.rows));
    }
    // checkFormat lets only four names through and xlsx has already returned, so the last branch
    // stands for json.
    if (s.format == QLatin1String("table"))
        printTable(g, ratio);
    else if (s.format == QLatin1String("csv"))
        printCsv(g, ratio);
    else
        printJson(g, ratio, s.clock.currentYear(), calculations.Unit_Rate, messages.shown);
    return Ok;
}

} // namespace tarvik::cli
