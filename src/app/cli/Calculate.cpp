/*
 * Calculates the cash flow of one business unit and writes it in the chosen format. runCalculation
 * prepares the session and runs the engine, after which the results exist twice: in
 * Cash_Flow_Table in memory and as rows in the local database. The table and the workbook are
 * built from memory, following the layout in ReportLines, while CSV and JSON read the stored rows.
 * All the writers therefore depend on a finished calculation.
 */
#include "Command.h"

#include "core/Context.h"
#include "core/NumberPattern.h"
#include "engine/Calculations.h"
#include "store/CommandLineRows.h"
#include "store/Database.h"
#include "store/StateQueries.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarvik::cli {

namespace {

// The lines of the cash flow report, in its grid rows; a rule or a blank line between groups.
struct Line
{
    int row;
    const char *label;
    int column; // of Cash_Flow_Table; 0 for a rule, -1 for a blank line
};

// The table and the workbook both walk this list in order. An entry with no label has no figures,
// and its column only chooses between a rule and a blank line, so the label must be tested before
// the column is used as an index.
const Line ReportLines[] = {
    {3, "Sales", CashFlowColumn::Sales},
    {4, "Costs", CashFlowColumn::Costs},
    {5, nullptr, 0},
    {6, "Operating Surplus", CashFlowColumn::OS},
    {7, nullptr, -1},
    {8, "Working Capital Movement", CashFlowColumn::WCM},
    {9, "Non-strategic Investments", CashFlowColumn::NSI},
    {10, nullptr, 0},
    {11, "Operating Cash Flow", CashFlowColumn::OCF},
    {12, nullptr, -1},
    {13, "Operating Cash Flow Demand", CashFlowColumn::OCFD},
    {14, nullptr, 0},
    {15, "Cash Value Added", CashFlowColumn::CVA},
    {16, nullptr, -1},
    {17, "CVA Index", CashFlowColumn::CVAI},
    {18, nullptr, -1},
    {19, "Strategic Investments", CashFlowColumn::SI},
    {20, nullptr, 0},
    {21, "Cash Flow", CashFlowColumn::CF},
};

QJsonValue jsonOf(const QVariant &v)
{
    // Tested before the type, so that an empty field becomes a JSON null and not 0 or an empty
    // string.
    if (v.isNull())
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QJsonValue(v.toLongLong());
    case QMetaType::Double:
        // Negative zero compares equal to 0.0, so this writes it as plain 0 instead of -0.
        return QJsonValue(v.toDouble() == 0.0 ? 0.0 : v.toDouble());
    default:
        return QJsonValue(v.toString());
    }
}

// Pairs field names and values by position. QJsonObject keeps its keys sorted, so the column order
// of the table is not visible in the output.
QJsonArray jsonRows(const CommandLineRows::Table &table)
{
    QJsonArray out;
    for (const QVariantList &row : table.rows) {
        QJsonObject o;
        for (int i = 0; i < table.fields.size(); ++i)
            o.insert(table.fields.at(i), jsonOf(row.at(i)));
        out.append(o);
    }
    return out;
}

// The report as the window's Export writes it: the years as a bold heading row, the labels in
// the first column, every figure a number in the report's format.
ExportTable reportSheet(const Calculations &c, const Global_Variables &g)
{
    const int start = g.Start_Year;
    const int last = c.Cash_Flow_Table.upper(0);
    const QString pattern = Number_Format(g);
    ExportTable t;
    t.name = QStringLiteral("Cash Flow Report");
    t.headerRows = 1;
    t.headerCols = 1;
    // The empty first cell stands above the labels, so each year heads its own column of figures.
    QList<ExportCell> years{ExportCell{}};
    for (int y = start; y <= last; ++y)
        years << ExportCell{QString::number(y), double(y), QStringLiteral("0"), true};
    t.rows << years;
    for (const Line &line : ReportLines) {
        // Rules and blank lines get no row in the sheet; only the lines with figures are written.
        if (!line.label)
            continue;
        QList<ExportCell> cells{ExportCell{QString::fromLatin1(line.label), std::nullopt, {}, false}};
        for (int y = start; y <= last; ++y) {
            const CashFlowCell cell = c.Cash_Flow_Table(y, line.column);
            // A year without a value gives an empty cell, which differs from a figure of 0. CVAI
            // is a ratio, so it keeps two decimals whatever the report's format is.
            cells << (cell ? figureCell(*cell, line.column == CashFlowColumn::CVAI ? QStringLiteral("0.00") : pattern)
                           : ExportCell{});
        }
        t.rows << cells;
    }
    return t;
}

void printTable(const Calculations &c, const Global_Variables &g)
{
    const int start = g.Start_Year;
    const int last = c.Cash_Flow_Table.upper(0);
    const QString pattern = Number_Format(g);
    QTextStream &s = out();
    s << g.Current_BU_Name << "\n";
    s << "Currency: " << g.Quantity_Suffix.toString() << g.Currency_Abbreviation.toString() << "\n\n";

    int labelWidth = 0;
    for (const Line &line : ReportLines)
        if (line.label)
            labelWidth = qMax(labelWidth, int(qstrlen(line.label)));
    // Each column as wide as its widest text.
    QList<QStringList> columns;
    // Every entry of ReportLines adds a text here, an empty one for rules and blank lines, so that
    // the printing loop can use the same index n for both lists.
    QList<int> widths;
    for (int y = start; y <= last; ++y) {
        QStringList texts;
        int width = int(QString::number(y).size());
        for (const Line &line : ReportLines) {
            QString text;
            if (line.label) {
                const CashFlowCell cell = c.Cash_Flow_Table(y, line.column);
                if (cell)
                    text = formatNumber(*cell, line.column == CashFlowColumn::CVAI ? QStringLiteral("0.00") : pattern);
            }
            width = qMax(width, int(text.size()));
            texts << text;
        }
        columns << texts;
        widths << width;
    }
    int totalWidth = labelWidth;
    // Two is the gap before each column. A label width of 26 and two columns of 8 give rules of 26
    // + 10 + 10 = 46 dashes.
    for (int w : widths)
        totalWidth += 2 + w;

    s << QString(labelWidth, QLatin1Char(' '));
    for (int k = 0; k < columns.size(); ++k)
        s << "  " << QStringLiteral("%1").arg(start + k, widths.at(k));
    s << "\n";
    for (int n = 0; n < int(std::size(ReportLines)); ++n) {
        const Line &line = ReportLines[n];
        if (!line.label) {
            s << (line.column == 0 ? QString(totalWidth, QLatin1Char('-')) : QString()) << "\n";
            continue;
        }
        // A negative field width aligns to the left, so labels are padded behind, while the
        // positive widths of the figures pad in front.
        s << QStringLiteral("%1").arg(QString::fromLatin1(line.label), -labelWidth);
        for (int k = 0; k < columns.size(); ++k)
            s << "  " << QStringLiteral("%1").arg(columns.at(k).at(n), widths.at(k));
        s << "\n";
    }
}

} // namespace

// Returns -1 when the calculation is done and the caller should go on; a code from 0 up ends the
// command. The unit is chosen before its years are checked, and both come before Calculate_All.
// The calculations object belongs to the caller and stays referenced from the session's context
// after the return, so it must outlive that use.
int runCalculation(Session &s, Calculations &calculations)
{
    int refused = Ok;
    if (!s.unitHasOutlays("there is nothing to calculate", refused))
        return refused;
    s.chooseUnit();
    s.g.Menu_State = MenuState::CashFlowReport;
    s.ctx.calculations = &calculations;
    if (!s.asOfWithinYears(calculations, s.unit, Session::Run::WithLedger, refused))
        return refused;
    if (!calculations.Calculate_All())
        return EngineFailed;
    return -1;
}

int calculate(Session &s)
{
    Global_Variables &g = s.g;
    StreamMessages &messages = s.messages;
    const Clock &clock = s.clock;
    const Unit *unit = &s.unit;
    const QString &format = s.format;
    Calculations calculations(s.ctx);
    if (const int code = runCalculation(s, calculations); code >= 0)
        return code;

    if (format == QLatin1String("xlsx"))
        return writeWorkbook(s, reportSheet(calculations, g));
    if (format == QLatin1String("table")) {
        printTable(calculations, g);
        out().flush();
        return Ok;
    }

    using CommandLineRows::Result;
    CommandLineRows::Table results;
    if (auto e = CommandLineRows::read(s.db.Main_Database, Result::CashFlowResults, results))
        return s.failed(*e, EngineFailed);
    if (format == QLatin1String("csv")) {
        // The header comes from the stored field names, so it follows the table without a list to
        // maintain here. A null becomes an empty cell, and doubles are written in full precision,
        // not in the report's format.
        out() << results.fields.join(QLatin1Char(',')) << "\n";
        for (const QVariantList &row : results.rows) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << (v.isNull()                        ? QString()
                          : v.typeId() == QMetaType::Double ? fullPrecision(v.toDouble())
                                                            : v.toString());
            out() << cells.join(QLatin1Char(',')) << "\n";
        }
        out().flush();
        return Ok;
    }

    // The document is completed before anything is written, so a read that fails further down
    // leaves no partial JSON on the output.
    QJsonObject doc;
    doc.insert(QStringLiteral("Business_Unit"),
               QJsonObject{{QStringLiteral("ID"), unit->id},
                           {QStringLiteral("Name"), unit->name},
                           {QStringLiteral("Currency_ID"), unit->currencyId},
                           {QStringLiteral("Currency_Abbreviation"), g.Currency_Abbreviation.toString()},
                           {QStringLiteral("Quantity_Divisor"), g.Quantity_Divisor},
                           {QStringLiteral("Quantity_Suffix"), g.Quantity_Suffix.toString()}});
    doc.insert(QStringLiteral("Current_Year"), clock.currentYear());
    doc.insert(QStringLiteral("Start_Year"), g.Start_Year);
    doc.insert(QStringLiteral("First_Year"), g.First_Year.toDouble());
    doc.insert(QStringLiteral("Last_Year"), g.Last_Year.toDouble());
    doc.insert(QStringLiteral("Investment_Count"), g.Investment_Count);
    doc.insert(QStringLiteral("Unit_Rate"), calculations.Unit_Rate);
    doc.insert(QStringLiteral("Cash_Flow_Results"), jsonRows(results));
    const std::pair<const char *, Result> others[] = {
        {"SI_Ledger", Result::SILedger}, {"SI_Graphs", Result::SIGraphs}, {"Report_Header", Result::ReportHeader}};
    for (const auto &[name, which] : others) {
        CommandLineRows::Table table;
        if (auto e = CommandLineRows::read(s.db.Main_Database, which, table))
            return s.failed(*e, EngineFailed);
        // The header is stored as a plain object, or as null when its table is empty; the other
        // tables stay arrays even with one row or none.
        const QJsonArray rows = jsonRows(table);
        // The report header is one row.
        if (which == Result::ReportHeader)
            doc.insert(QString::fromLatin1(name), rows.isEmpty() ? QJsonValue() : rows.first());
        else
            doc.insert(QString::fromLatin1(name), rows);
    }
    doc.insert(QStringLiteral("messages"), QJsonArray::fromStringList(messages.shown));
    out() << QJsonDocument(doc).toJson(QJsonDocument::Indented);
    out().flush();
    return Ok;
}

} // namespace tarvik::cli
