/*
 * Calculates the value drivers of one business unit over a period and prints them as a table, CSV,
 * JSON or a workbook. drivers prepares the global state, checks the years and the period, runs the
 * engine, and then reads the result back from the Business_Ratio row instead of taking it from the
 * engine's memory. That row, together with the value creation figures derived from it, travels in
 * a Ratio to one of the three print functions. The workbook path skips them and exports the stored
 * rows directly.
 */
#include "Command.h"

#include "core/Context.h"
#include "core/NumberPattern.h"
#include "engine/Calculations.h"
#include "engine/ValueAnalysis.h"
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

// The Business_Ratio row of the unit, with the value creation the view derives from it.
struct Ratio
{
    // The stored columns as variants, so that a null in the database stays distinct from zero up
    // to the output.
    RatioFields fields;
    int startPeriod = 0;
    int endPeriod = 0;
    // Derived in readRatio from four of the stored fields, not read from the row.
    ValueCreation value;
};

// An empty result is not an error here: the function returns no error with found set to false, and
// r keeps its defaults. Only row 0 is used.
std::optional<Error> readRatio(const QSqlDatabase &db, Ratio &r, bool &found)
{
    CommandLineRows::Table t;
    if (auto e = CommandLineRows::read(db, CommandLineRows::Result::BusinessRatio, t))
        return e;
    found = !t.rows.isEmpty();
    if (!found)
        return std::nullopt;
    r.fields = RatioFields::of(t, 0);
    r.startPeriod = t.value(0, QStringLiteral("StartPeriod")).toInt();
    r.endPeriod = t.value(0, QStringLiteral("EndPeriod")).toInt();
    r.value = valueCreation(r.fields.ocf, r.fields.ocfd, r.fields.quantity, r.fields.shares);
    return std::nullopt;
}

// The two views, one after the other, as their windows lay them out.
void printTable(const Global_Variables &g, const Ratio &r)
{
    // Amounts follow the number format chosen by the user, while margins and per-share values keep
    // fixed patterns whatever that choice is.
    const QString amounts = Number_Format(g);
    const QString ratio = QStringLiteral("0.00");
    const QString perShare = QStringLiteral("#,#0.00");
    const RatioFields &f = r.fields;
    const ValueCreation &v = r.value;
    struct Line
    {
        QString label;
        QString value;
    };
    const QString period = g.Period_From.toString() + QStringLiteral(" - ") + QString::number(g.Period_To);
    // The order of the blocks matters: headings are matched to them by index, and the loop below
    // treats block 2 as the per-share one. A new block needs its heading at the same position.
    const QList<QList<Line>> blocks = {
        {{QStringLiteral("Average Real Sales:"), shown(f.sales, amounts)},
         {QStringLiteral("Operating Surplus margin:"), shown(f.osm, ratio)},
         {QStringLiteral("Working Capital Movement margin:"), shown(f.wcm, ratio)},
         {QStringLiteral("Non-strategic Investment margin:"), shown(f.nsim, ratio)},
         {QStringLiteral("Operating Cashflow Demand margin:"), shown(f.ocfdm, ratio)},
         {QStringLiteral("CVA Index:"), shown(f.cvai, ratio)}},
        {{QStringLiteral("Total Created Value:"), shownFigure(v.created, amounts)},
         {QStringLiteral("Total Demanded Value"), shownFigure(v.demanded, amounts)},
         {QStringLiteral("Total Cash Value Added:"), shownFigure(v.cva, amounts)}},
        {{QStringLiteral("Total Created Value:"), shownFigure(v.createdPerShare, perShare)},
         {QStringLiteral("Total Demanded Value"), shownFigure(v.demandedPerShare, perShare)},
         {QStringLiteral("Total Cash Value Added:"), shownFigure(v.cvaPerShare, perShare)}},
    };
    const QStringList headings = {
        QStringLiteral("CVA Value Drivers for the period ") + period,
        QStringLiteral("Values for the period ") + period + QStringLiteral(" in today's value of Money"),
        QStringLiteral("Values per share for the selected period(") + g.Currency_Abbreviation.toString() +
            QLatin1Char(')'),
    };
    // The widths are taken over all blocks, so the columns line up from one block to the next. The
    // longest label, "Operating Cashflow Demand margin:", has 33 characters, so "CVA Index:" with
    // its 10 is followed by 23 blanks of padding.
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
        // The heading is printed even when the unit has no shares; one line then takes the place
        // of three empty values.
        if (b == 2 && !v.perShare) {
            s << "  (none: the unit has no shares)\n";
            continue;
        }
        // A negative width pads on the right and a positive one on the left, which puts labels
        // flush left and figures flush right.
        for (const Line &line : blocks.at(b))
            s << QStringLiteral("  %1  %2\n").arg(line.label, -labelWidth).arg(line.value, valueWidth);
    }
}

void printCsv(const Global_Variables &g, const Ratio &r)
{
    // Names and values are two separate lists joined by position, 21 entries each. A column added
    // to one must be added at the same place in the other, or the later values slide under wrong
    // headings.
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
    const RatioFields &f = r.fields;
    const ValueCreation &v = r.value;
    // Only the unit name and the currency abbreviation go through csvField. A missing number
    // becomes an empty field, so the count of commas stays the same.
    const QStringList values = {QString::number(g.Current_BU_ID),
                                csvField(g.Current_BU_Name),
                                csvField(g.Currency_Abbreviation.toString()),
                                g.Quantity_Suffix.toString(),
                                QString::number(r.startPeriod),
                                QString::number(r.endPeriod),
                                csvNumber(f.sales),
                                csvNumber(f.npvSales),
                                csvNumber(f.osm),
                                csvNumber(f.wcm),
                                csvNumber(f.nsim),
                                csvNumber(f.ocfdm),
                                csvNumber(f.cvai),
                                csvNumber(f.ocf),
                                csvNumber(f.ocfd),
                                csvFigure(v.cva),
                                csvNumber(f.quantity),
                                csvNumber(f.shares),
                                csvFigure(v.createdPerShare),
                                csvFigure(v.demandedPerShare),
                                csvFigure(v.cvaPerShare)};
    // One heading line and one data line; the command handles a single unit.
    out() << fields.join(QLatin1Char(',')) << "\n" << values.join(QLatin1Char(',')) << "\n";
}

void printJson(const Global_Variables &g, const Ratio &r, int currentYear, double unitRate, const QStringList &messages)
{
    const ValueCreation &v = r.value;
    // Missing figures are written as JSON null, so these keys are present in every document.
    // QJsonObject keeps its keys sorted, so the order written here does not show in the output.
    QJsonObject doc{
        {QStringLiteral("BU_id"), g.Current_BU_ID},
        {QStringLiteral("Business_Unit"), g.Current_BU_Name},
        {QStringLiteral("Currency_Abbreviation"), g.Currency_Abbreviation.toString()},
        {QStringLiteral("Quantity_Suffix"), g.Quantity_Suffix.toString()},
        {QStringLiteral("Current_Year"), currentYear},
        {QStringLiteral("Unit_Rate"), unitRate},
        {QStringLiteral("StartPeriod"), r.startPeriod},
        {QStringLiteral("EndPeriod"), r.endPeriod},
        {QStringLiteral("CVA"), jsonFigure(v.cva)},
        {QStringLiteral("OCF_Per_Share"), jsonFigure(v.createdPerShare)},
        {QStringLiteral("OCFD_Per_Share"), jsonFigure(v.demandedPerShare)},
        {QStringLiteral("CVA_Per_Share"), jsonFigure(v.cvaPerShare)},
        {QStringLiteral("messages"), QJsonArray::fromStringList(messages)},
    };
    // Adds the stored columns under their database names, next to the derived figures above.
    r.fields.addTo(doc);
    out() << QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

} // namespace

int drivers(Session &s)
{
    Global_Variables &g = s.g;
    StreamMessages &messages = s.messages;
    const Unit *unit = &s.unit;
    int refused = Ok;
    // refused is filled by the check and returned unchanged, so the check decides on the exit
    // code.
    if (!s.unitHasOutlays("there are no value drivers to calculate", refused))
        return refused;
    // The state as choosing the unit, the number format and the period leaves it, with the
    // value drivers view requested.
    s.chooseUnit();
    g.Menu_State = MenuState::ValueDrivers;
    g.Period_From = s.from;
    // The cast loses nothing for a year that passed checkTo, which accepts at most 9999, well
    // below the 16-bit limit of 32767.
    g.Period_To = qint16(s.to);

    Calculations calculations(s.ctx);
    // The context gets a plain pointer to a local object, which is valid only until this function
    // returns.
    s.ctx.calculations = &calculations;
    // The years a period may cover, checked before anything is written.
    if (!s.asOfWithinYears(calculations, s.unit, Session::Run::WithLedger, refused))
        return refused;
    // guarded reports a failure of the engine call as false, which ends the command with
    // EngineFailed. The step stands before the search for period limits and the full calculation.
    if (!calculations.guarded([&] { calculations.Find_Investment_Years(); }))
        return EngineFailed;
    PeriodLimitsResult limits = PeriodLimitsResult::Ok;
    // Two kinds of bad outcome are kept apart: a returned error is a database failure and gives
    // EngineFailed, while the values of limits tested below concern the user's data and give
    // BadInput.
    if (auto e = Find_Period_Limits(s.db.Main_Database, g, limits))
        return s.failed(*e, EngineFailed);
    if (limits == PeriodLimitsResult::NoCpi) {
        messages.plain(NoCpiForCurrencyMessage);
        return BadInput;
    }
    if (limits == PeriodLimitsResult::NoOverlap) {
        messages.plain(NoCpiForInvestmentPeriodMessage);
        return BadInput;
    }
    // Tested after the limits were found and before the calculation, so a period outside them is
    // refused with the allowed years named in the message.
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
    // Both calls share one guard, so a failure in either ends the command before the row is read.
    // readRatio looks at row 0 alone, so what these two leave there is what gets printed.
    if (!calculations.guarded([&] {
            calculations.Clear_Business_Ratio();
            calculations.Calculate_Value_Drivers();
        }))
        return EngineFailed;
    Ratio ratio;
    bool found = false;
    if (auto e = readRatio(s.db.Main_Database, ratio, found))
        return s.failed(*e, EngineFailed);
    // After a calculation that reported success, a missing row counts as an engine failure, not as
    // an empty answer.
    if (!found)
        return s.failed(Error::database(QStringLiteral("Business_Ratio holds no row")), EngineFailed);

    // writeStoredWorkbook reads the same stored result again for itself, so ratio served here only
    // to prove that there is a row.
    if (s.format == QLatin1String("xlsx"))
        return writeStoredWorkbook(s, CommandLineRows::Result::BusinessRatio, QStringLiteral("Value Drivers"));
    // The last branch stands for json without testing for it, relying on checkFormat to have let
    // through only the four known names.
    if (s.format == QLatin1String("table"))
        printTable(g, ratio);
    else if (s.format == QLatin1String("csv"))
        printCsv(g, ratio);
    else
        printJson(g, ratio, s.clock.currentYear(), calculations.Unit_Rate, messages.shown);
    return Ok;
}

} // namespace tarvik::cli
