/*
 * Values a business unit at a point given by four margins and a WACC, and on request explores the
 * surroundings of that point by a sensitivity grid, a tornado or a Monte Carlo run. simulate first
 * reads the options into a SimulationPoint and a SimulationAsked, then runs the unit's calculation
 * and takes from it the basis that the valuations share. printAsked picks the analysis and hands
 * its result to the printer for it. The printers write a text table, CSV, JSON or a workbook by
 * the session's format. The reading helpers print their own refusal, set code and give false, so
 * callers only pass code on.
 */
#include "Command.h"

#include "core/NumberPattern.h"
#include "engine/Calculations.h"
#include "engine/ValueAnalysis.h"
#include "engine/ValueUncertainty.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <random>

namespace tarvik::cli {

namespace {

// A margin or the WACC as the simulation window reads it (the first "," taken as the point),
// but refused unless the whole text is that number: a typed word is not 0 here.
bool typedNumber(Session &s, const char *option, double &value, int &code)
{
    QString text = s.value(QString::fromLatin1(option));
    // value is written even when the text is then refused, so callers have to go by the result.
    value = Parse_Number(text);
    if (isWholeNumber(text) && std::isfinite(value))
        return true;
    code = s.refuse(QStringLiteral("--%1 needs a number, such as 0.12").arg(QLatin1String(option)));
    return false;
}

// One NAME=VALUE[:COUNT] item of --sensitivity, --tornado or --sd.
struct NamedValue
{
    SimulationInput input;
    double value = 0.0;
    // Stays empty when no ":COUNT" is given; printAsked then takes defaultCount for the input.
    std::optional<int> count;
};

QString inputNames()
{
    return QStringLiteral("wacc, osm, wcm, nsi and ocfd");
}

// A number written with a point, nothing else around it.
std::optional<double> plainNumber(const QString &text)
{
    // The C locale is used whatever the user's own is, so 0.5 is read the same everywhere. Qt also
    // reads "inf" and "nan" as numbers, hence the test for a finite one. cellRows relies on the
    // same function to tell numbers from text.
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The items of `option`, each name once; `counts` allows the ":COUNT" of a sensitivity axis.
// A refusal is printed and gives false.
bool namedValues(Session &s, const char *option, const char *form, bool counts, QList<NamedValue> &items, int &code)
{
    // With counts allowed, "wacc=1:3,osm=0.01" gives two items: wacc with value 1 and count 3,
    // then osm with value 0.01 and no count.
    const QString name = QLatin1String(option);
    const QString text = s.value(name).trimmed();
    // An option that is absent or has an empty value passes with no items; readAsked refuses that
    // for a given --sensitivity but lets it stand for --tornado.
    if (text.isEmpty())
        return true;
    // split keeps empty parts, so a trailing comma gives a part without "=" and is refused.
    for (const QString &part : text.split(QLatin1Char(','))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0) {
            code = s.refuse(QStringLiteral("--%1 needs %2").arg(name, QLatin1String(form)));
            return false;
        }
        const QString key = part.left(eq).trimmed();
        const std::optional<SimulationInput> input = inputNamed(key);
        if (!input) {
            code = s.refuse(QStringLiteral("--%1: '%2' is no input; the names are %3").arg(name, key, inputNames()));
            return false;
        }
        // The inputs are compared, not the typed names. Because of this test a sensitivity with
        // two axes has two different inputs.
        for (const NamedValue &item : items)
            if (item.input == *input) {
                code = s.refuse(QStringLiteral("--%1 names %2 twice").arg(name, key));
                return false;
            }
        QString value = part.mid(eq + 1).trimmed();
        NamedValue item{*input, 0.0, std::nullopt};
        const qsizetype colon = value.indexOf(QLatin1Char(':'));
        // Without counts the colon stays in value, and plainNumber then refuses a text such as
        // "0.5:3".
        if (counts && colon >= 0) {
            bool ok = false;
            const int n = value.mid(colon + 1).trimmed().toInt(&ok);
            if (!ok || n < 1 || n > 50) {
                code = s.refuse(QStringLiteral("--%1: the count of %2 must be a whole number from 1 to 50").arg(name, key));
                return false;
            }
            item.count = n;
            value = value.left(colon).trimmed();
        }
        const std::optional<double> v = plainNumber(value);
        if (!v) {
            code = s.refuse(QStringLiteral("--%1 needs %2").arg(name, QLatin1String(form)));
            return false;
        }
        item.value = *v;
        items << item;
    }
    return true;
}

QString optionalNumber(const std::optional<double> &v)
{
    return v ? fullPrecision(*v) : QString();
}

// An absent figure becomes a JSON null. Minus zero equals 0.0 in the comparison and is replaced by
// plain 0.0, so a zero carries no minus sign.
QJsonValue jsonOptional(const std::optional<double> &v)
{
    return v ? QJsonValue(*v == 0.0 ? 0.0 : *v) : QJsonValue();
}

// What a line of the sensitivity or the tornado holds: the inputs and the figures, each figure
// empty where the cell has none.
struct CellFigures
{
    std::optional<double> index, total, perShare;
};

// The index and the value can fail separately. NoIndex leaves the index empty, while a cell that
// fails for another reason keeps its index and lacks only the total and the value per share. A
// value per share may also be missing beside a valid total.
CellFigures figuresOf(const SimulationResult &r)
{
    CellFigures f;
    if (r.status != Valuation::NoIndex)
        f.index = r.cvaIndex;
    if (r.ok()) {
        f.total = r.total;
        f.perShare = r.perShare;
    }
    return f;
}

// The first five names must stand in the order of AllSimulationInputs, because cellLine writes the
// inputs in that order and the headings are matched to them by position alone. cellObject stores
// by name and does not depend on it.
const QStringList CellFields{QStringLiteral("wacc"),     QStringLiteral("osm"),       QStringLiteral("wcm"),
                             QStringLiteral("nsi"),      QStringLiteral("ocfd"),      QStringLiteral("cva_index"),
                             QStringLiteral("total_value"), QStringLiteral("value_per_share")};

QStringList cellLine(const SensitivityCell &c)
{
    const CellFigures f = figuresOf(c.result);
    QStringList line;
    for (SimulationInput input : AllSimulationInputs)
        line << fullPrecision(inputValue(c.inputs, input));
    line << optionalNumber(f.index) << optionalNumber(f.total) << optionalNumber(f.perShare);
    return line;
}

QJsonObject cellObject(const SensitivityCell &c)
{
    const CellFigures f = figuresOf(c.result);
    QJsonObject o;
    for (SimulationInput input : AllSimulationInputs)
        o.insert(inputName(input), inputValue(c.inputs, input));
    o.insert(QStringLiteral("cva_index"), jsonOptional(f.index));
    o.insert(QStringLiteral("total_value"), jsonOptional(f.total));
    o.insert(QStringLiteral("value_per_share"), jsonOptional(f.perShare));
    return o;
}

// Turns the text lines back into typed cells, so that a workbook gets numbers it can calculate
// with: "0.12" becomes the number 0.12, an empty field a null QVariant, and a word such as "low"
// stays text.
QList<QVariantList> cellRows(const QList<QStringList> &lines)
{
    QList<QVariantList> rows;
    for (const QStringList &line : lines) {
        QVariantList row;
        for (const QString &field : line) {
            const std::optional<double> v = plainNumber(field);
            row << (v ? QVariant(*v) : field.isEmpty() ? QVariant() : QVariant(field));
        }
        rows << row;
    }
    return rows;
}

// Prints `lines` under `fields` as CSV, or as JSON an array of objects, or writes them as a
// sheet; `objects` gives the JSON objects in the same order.
int printLines(Session &s, const QString &sheet, const QStringList &fields, const QList<QStringList> &lines,
               const QJsonArray &objects)
{
    // The callers deal with the "table" format before they come here, so what is left for the last
    // branch is CSV.
    if (s.format == QLatin1String("json")) {
        out() << QJsonDocument(objects).toJson(QJsonDocument::Indented);
    } else if (s.format == QLatin1String("xlsx")) {
        return writeWorkbook(s, storedSheet(sheet, fields, cellRows(lines)));
    } else {
        // Fields are joined without quoting, so none may hold a comma; those passed here are fixed
        // names, numbers or empty.
        out() << fields.join(QLatin1Char(',')) << "\n";
        for (const QStringList &line : lines)
            out() << line.join(QLatin1Char(',')) << "\n";
    }
    out().flush();
    return Ok;
}

// A text table: columns right-aligned but the first, blanks at the ends of lines dropped.
void printTable(const QList<QStringList> &rows)
{
    // The widths have to be complete before the first line is printed, hence two passes. Rows may
    // differ in length: the list grows when a longer one comes, so the second pass finds a width
    // for each cell.
    QList<int> widths;
    for (const QStringList &row : rows)
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (widths.size() <= c)
                widths << 0;
            widths[c] = qMax(widths[c], int(row[c].size()));
        }
    for (const QStringList &row : rows) {
        QString line = QStringLiteral(" ");
        // Each cell brings its own leading blank on top of the one that starts the line, so a line
        // is indented by two and neighbouring columns stay at least one blank apart.
        for (qsizetype c = 0; c < row.size(); ++c)
            line += QStringLiteral(" ") + (c == 0 ? row[c].leftJustified(widths[c]) : row[c].rightJustified(widths[c]));
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        out() << line << "\n";
    }
}

QString inputText(SimulationInput input, double value)
{
    // Twelve digits: a step's sum shows as typed (0.19, not 0.19000000000000003).
    const QString text = QLocale().toString(value, 'g', 12);
    // The WACC is typed in percent already, so 8.5 only gets the sign and is not scaled.
    return input == SimulationInput::Wacc ? text + QStringLiteral(" %") : text;
}

int printSensitivity(Session &s, const SensitivityGrid &grid)
{
    const Global_Variables &g = s.g;
    if (s.format == QLatin1String("table")) {
        out() << g.Current_BU_Name << "\n"
              << "Total Value of Business today (" << g.Quantity_Suffix.toString()
              << g.Currency_Abbreviation.toString() << ") by " << inputCaption(grid.rows.input);
        if (grid.columns)
            out() << " (rows) and " << inputCaption(grid.columns->input) << " (columns)";
        out() << "\n";
        QList<QStringList> rows;
        QStringList heading{QString()};
        // This is the cell of the point as typed: rows.count rows and columns.count columns stand
        // before it. With wacc=1:3 as the only axis it is grid.cells[3][0]; a second axis
        // osm=0.01:2 makes it grid.cells[3][2].
        const SimulationInputs &typed = grid.cells[grid.rows.count][grid.columns ? grid.columns->count : 0].inputs;
        if (grid.columns)
            for (const SensitivityCell &c : grid.cells.first())
                heading << inputText(grid.columns->input, inputValue(c.inputs, grid.columns->input));
        else
            heading << QStringLiteral("value");
        rows << heading;
        for (int r = 0; r < grid.rowCount(); ++r) {
            const double rowValue = inputValue(grid.cells[r].first().inputs, grid.rows.input);
            // The star marks the row of the typed point. An exact comparison of doubles is enough,
            // since the typed value is read from a cell of that same row and so equals itself.
            QStringList line{inputText(grid.rows.input, rowValue) +
                             (rowValue == inputValue(typed, grid.rows.input) ? QStringLiteral(" *") : QString())};
            for (const SensitivityCell &c : grid.cells[r])
                line << (c.result.ok() ? formatNumber(c.result.total, Number_Format(g)) : QStringLiteral("-"));
            rows << line;
        }
        printTable(rows);
        out() << "(* the given value; - no value)\n";
        out().flush();
        return Ok;
    }
    if (s.format == QLatin1String("xlsx")) {
        // The grid as the window shows it: the row input down, the column input across.
        ExportTable t;
        t.name = QStringLiteral("Sensitivity");
        t.headerRows = 1;
        t.headerCols = 1;
        QList<ExportCell> heading{ExportCell{inputName(grid.rows.input) +
                                                 (grid.columns ? QStringLiteral(" \\ ") + inputName(grid.columns->input)
                                                               : QString()),
                                             std::nullopt, {}, true}};
        if (grid.columns)
            for (const SensitivityCell &c : grid.cells.first()) {
                ExportCell h = figureCell(inputValue(c.inputs, grid.columns->input), QStringLiteral("General"));
                h.bold = true;
                heading << h;
            }
        else
            heading << ExportCell{QStringLiteral("total_value"), std::nullopt, {}, true};
        t.rows << heading;
        for (const QList<SensitivityCell> &row : grid.cells) {
            ExportCell h = figureCell(inputValue(row.first().inputs, grid.rows.input), QStringLiteral("General"));
            h.bold = true;
            QList<ExportCell> line{h};
            // A cell without a value is left empty in the sheet, where the table has "-", so that
            // the figures are not mixed with text.
            for (const SensitivityCell &c : row)
                line << (c.result.ok() ? figureCell(c.result.total, Number_Format(g)) : ExportCell{});
            t.rows << line;
        }
        return writeWorkbook(s, t);
    }
    // CSV and JSON get the grid flattened, one entry per cell and row after row. Each entry
    // carries its five inputs, so a reader can place it without knowing the shape of the grid.
    QList<QStringList> lines;
    QJsonArray objects;
    for (const QList<SensitivityCell> &row : grid.cells)
        for (const SensitivityCell &c : row) {
            lines << cellLine(c);
            objects << cellObject(c);
        }
    return printLines(s, QStringLiteral("Sensitivity"), CellFields, lines, objects);
}

// point supplies the total in the table's heading; the other formats list the two ends of each bar
// and not the point itself.
int printTornado(Session &s, const SimulationResult &point, const QList<TornadoBar> &bars)
{
    const Global_Variables &g = s.g;
    if (s.format == QLatin1String("table")) {
        out() << g.Current_BU_Name << "\n"
              << "Total Value of Business today (" << g.Quantity_Suffix.toString()
              << g.Currency_Abbreviation.toString() << "): " << formatNumber(point.total, Number_Format(g)) << "\n";
        QList<QStringList> rows{{QStringLiteral("input"), QStringLiteral("low"), QStringLiteral("high"),
                                 QStringLiteral("value at low"), QStringLiteral("value at high"), QStringLiteral("width")}};
        const auto value = [&](const SensitivityCell &c) {
            return c.result.ok() ? formatNumber(c.result.total, Number_Format(g)) : QStringLiteral("-");
        };
        for (const TornadoBar &bar : bars)
            rows << QStringList{inputCaption(bar.input), inputText(bar.input, inputValue(bar.low.inputs, bar.input)),
                                inputText(bar.input, inputValue(bar.high.inputs, bar.input)), value(bar.low),
                                value(bar.high), formatNumber(bar.width(), Number_Format(g))};
        printTable(rows);
        out().flush();
        return Ok;
    }
    QList<QStringList> lines;
    QJsonArray objects;
    // Each bar gives two entries, low and then high. The two fields added at the end of a line
    // must keep the order of the names appended to CellFields in the call below, as the lines are
    // matched to them by position.
    for (const TornadoBar &bar : bars)
        for (const auto &[side, cell] : {std::pair{QStringLiteral("low"), &bar.low}, {QStringLiteral("high"), &bar.high}}) {
            lines << cellLine(*cell) + QStringList{inputName(bar.input), side};
            QJsonObject o = cellObject(*cell);
            o.insert(QStringLiteral("input"), inputName(bar.input));
            o.insert(QStringLiteral("side"), side);
            objects << o;
        }
    return printLines(s, QStringLiteral("Tornado"), CellFields + QStringList{QStringLiteral("input"), QStringLiteral("side")},
                      lines, objects);
}

int printMonteCarlo(Session &s, const MonteCarloResult &r)
{
    // The figures are listed once, and the CSV and the sheet write them in this order. The seed
    // goes in as text because a double does not hold every 64-bit value, and text() below sends
    // numbers through one.
    const QList<std::pair<QString, QJsonValue>> figures{
        {QStringLiteral("draws"), r.draws},
        {QStringLiteral("used"), r.used},
        {QStringLiteral("seed"), QString::number(r.seed)},
        {QStringLiteral("mean"), jsonOptional(r.mean)},
        {QStringLiteral("p10"), jsonOptional(r.p10)},
        {QStringLiteral("p50"), jsonOptional(r.p50)},
        {QStringLiteral("p90"), jsonOptional(r.p90)},
        {QStringLiteral("share_index_below_1"), jsonOptional(r.shareIndexBelow1)},
    };
    // Null becomes an empty field, and a string stays as it is, which keeps the digits of the
    // seed.
    const auto text = [](const QJsonValue &v) {
        return v.isNull() ? QString() : v.isString() ? v.toString() : fullPrecision(v.toDouble());
    };
    if (s.format == QLatin1String("json")) {
        QJsonObject o;
        // insert replaces a value under the same name, so the seed entered here as text can be
        // overwritten by the number below.
        for (const auto &[name, value] : figures)
            o.insert(name, value);
        // The seed as a number where a double holds it exactly, else as its digits.
        if (r.seed <= (std::uint64_t(1) << 53))
            o.insert(QStringLiteral("seed"), double(r.seed));
        QJsonArray bins;
        for (const HistogramBin &b : r.bins)
            bins << QJsonObject{{QStringLiteral("from"), b.from}, {QStringLiteral("to"), b.to}, {QStringLiteral("count"), b.count}};
        o.insert(QStringLiteral("bins"), bins);
        out() << QJsonDocument(o).toJson(QJsonDocument::Indented);
    } else if (s.format == QLatin1String("csv") || s.format == QLatin1String("xlsx")) {
        QList<QStringList> lines;
        for (const auto &[name, value] : figures)
            lines << QStringList{name, text(value)};
        for (const HistogramBin &b : r.bins)
            lines << QStringList{QStringLiteral("bin"), fullPrecision(b.from), fullPrecision(b.to), QString::number(b.count)};
        if (s.format == QLatin1String("xlsx"))
            return writeWorkbook(s, storedSheet(QStringLiteral("Monte Carlo"),
                                                {QStringLiteral("figure"), QStringLiteral("value"), QStringLiteral("to"),
                                                 QStringLiteral("count")},
                                                cellRows(lines)));
        out() << "figure,value\n";
        for (const QStringList &line : lines)
            out() << line.join(QLatin1Char(',')) << "\n";
    } else {
        const Global_Variables &g = s.g;
        const QString pattern = Number_Format(g);
        const auto amount = [&](const std::optional<double> &v) { return v ? formatNumber(*v, pattern) : QStringLiteral("-"); };
        out() << g.Current_BU_Name << "\n"
              << "Total Value of Business today (" << g.Quantity_Suffix.toString()
              << g.Currency_Abbreviation.toString() << "), " << r.draws << " draws, seed " << QString::number(r.seed)
              << "\n";
        printTable({{QStringLiteral("Draws used:"), QString::number(r.used)},
                    {QStringLiteral("Left out:"), QString::number(r.draws - r.used)},
                    {QStringLiteral("Mean:"), amount(r.mean)},
                    {QStringLiteral("P10:"), amount(r.p10)},
                    {QStringLiteral("P50:"), amount(r.p50)},
                    {QStringLiteral("P90:"), amount(r.p90)},
                    {QStringLiteral("CVA index below 1:"),
                     r.shareIndexBelow1 ? formatNumber(*r.shareIndexBelow1, QStringLiteral("0.0%")) : QStringLiteral("-")}});
        QList<QStringList> rows{{QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("draws")}};
        for (const HistogramBin &b : r.bins)
            rows << QStringList{formatNumber(b.from, pattern), formatNumber(b.to, pattern), QString::number(b.count)};
        out() << "\n";
        printTable(rows);
    }
    out().flush();
    return Ok;
}

// The point the window values: the four margins and the WACC, with the CVA index it values
// the business with (as it shows it, to two decimals).
struct SimulationPoint
{
    SimulationInputs inputs;
    double shownIndex = 0.0;
};

// Reads and checks the point's five options. A refusal is printed and gives false.
bool readPoint(Session &s, SimulationPoint &point, int &code)
{
    double osm = 0, wcm = 0, nsi = 0, ocfd = 0, wacc = 0;
    if (!typedNumber(s, "osm", osm, code) || !typedNumber(s, "wcm", wcm, code) || !typedNumber(s, "nsi", nsi, code) ||
        !typedNumber(s, "ocfd", ocfd, code) || !typedNumber(s, "wacc", wacc, code))
        return false;
    // Tested before shownCvaIndex is called, so that a zero gets its own message and the empty
    // index below is left to mean an overflow.
    if (ocfd == 0.0) {
        code = s.refuse(QStringLiteral("--ocfd must not be 0: the margins give no CVA index"));
        return false;
    }
    const std::optional<double> index = shownCvaIndex(osm, wcm, nsi, ocfd);
    if (!index) {
        code = s.failed(Error::overflow(), BadInput);
        return false;
    }
    // Refused before the run, in the report's form the window gives it.
    if (!discountable(wacc)) {
        code = s.failed(*valuationError(Valuation::WaccTooLow), BadInput);
        return false;
    }
    // The braces fill SimulationInputs by position, and the five values are of one type, so a
    // swapped pair would compile without notice. Here the WACC comes last, whereas CellFields
    // starts with it.
    point = {{osm, wcm, nsi, ocfd, wacc}, *index};
    return true;
}

// What is asked beside the point's value: at most one of the three analyses, with its items.
struct SimulationAsked
{
    enum class Analysis { None, Sensitivity, Tornado, MonteCarlo };
    // readAsked sets this as its last step, after the items have passed their checks, so until
    // then it stays None.
    Analysis analysis = Analysis::None;
    QList<NamedValue> axes;  // --sensitivity
    QList<NamedValue> steps; // --tornado
    MonteCarloSetup setup;   // --monte-carlo, --seed and --sd
};

// The draws, the seed (a random one when none is given) and the deviations of --monte-carlo.
bool readMonteCarlo(Session &s, const QList<NamedValue> &deviations, MonteCarloSetup &setup, int &code)
{
    bool ok = false;
    const QString n = s.value(QStringLiteral("monte-carlo")).trimmed();
    setup.draws = n.toInt(&ok);
    if (!ok || !isWholeNumber(n) || setup.draws < 1 || setup.draws > 10000000) {
        code = s.refuse(QStringLiteral("--monte-carlo needs a whole number of draws from 1 to 10000000"));
        return false;
    }
    const QString seed = s.value(QStringLiteral("seed")).trimmed();
    if (s.isSet(QStringLiteral("seed"))) {
        // ok is false for a number beyond 64 bits, and the digit test also refuses a sign, as in
        // "+5". An option given with an empty value is refused too, not replaced by a random seed.
        setup.seed = seed.toULongLong(&ok);
        if (!ok || seed.isEmpty() || !std::all_of(seed.begin(), seed.end(), [](QChar c) { return c.isDigit(); })) {
            code = s.refuse(QStringLiteral("--seed needs a whole number from 0 to 18446744073709551615"));
            return false;
        }
    } else {
        std::random_device device;
        // Two draws of 32 bits make one seed of 64: the shift leaves the lower half zero, and the
        // XOR fills it. Draws of 1 and 2 give 4294967296 + 2 = 4294967298. Each output format
        // shows the seed, so it can be given to --seed later.
        setup.seed = (std::uint64_t(device()) << 32) ^ std::uint64_t(device());
    }
    // Inputs that --sd does not name keep the deviation a new MonteCarloSetup has.
    for (const NamedValue &v : deviations)
        setInput(setup.sd, v.input, v.value);
    return true;
}

// Reads and checks what else is asked, before anything runs. A refusal is printed and gives false.
bool readAsked(Session &s, const SimulationInputs &point, SimulationAsked &asked, int &code)
{
    using Analysis = SimulationAsked::Analysis;
    const bool sensitivityAsked = s.isSet(QStringLiteral("sensitivity"));
    const bool tornadoAsked = s.isSet(QStringLiteral("tornado"));
    const bool monteCarloAsked = s.isSet(QStringLiteral("monte-carlo"));
    if (int(sensitivityAsked) + int(tornadoAsked) + int(monteCarloAsked) > 1) {
        code = s.refuse(QStringLiteral("give one of --sensitivity, --tornado and --monte-carlo"));
        return false;
    }
    for (const char *option : {"seed", "sd"})
        if (s.isSet(QLatin1String(option)) && !monteCarloAsked) {
            code = s.refuse(QStringLiteral("--%1 is for --monte-carlo").arg(QLatin1String(option)));
            return false;
        }
    QList<NamedValue> deviations;
    // The three options are read whatever was asked: an absent one yields no items, so the checks
    // on steps and deviations below simply find nothing for it.
    if (!namedValues(s, "sensitivity", "NAME=STEP[:COUNT], such as wacc=1:3,osm=0.01", true, asked.axes, code) ||
        !namedValues(s, "tornado", "NAME=STEP, such as wacc=0.5,ocfd=0.02", false, asked.steps, code) ||
        !namedValues(s, "sd", "NAME=X, such as wacc=1.5,osm=0.02", false, deviations, code))
        return false;
    // An empty list means that --sensitivity came without a value. Two is the limit because the
    // grid has one axis down and one across.
    if (sensitivityAsked && (asked.axes.isEmpty() || asked.axes.size() > 2)) {
        code = s.refuse(QStringLiteral("--sensitivity needs one or two inputs, such as wacc=1:3,osm=0.01"));
        return false;
    }
    for (const NamedValue &v : asked.axes + asked.steps)
        if (!(v.value > 0.0)) {
            code = s.refuse(QStringLiteral("the step of %1 must be above 0").arg(inputName(v.input)));
            return false;
        }
    // Zero is allowed here, unlike for a step, where it would put the same input into each cell.
    for (const NamedValue &v : deviations)
        if (v.value < 0.0) {
            code = s.refuse(
                QStringLiteral("--sd: the standard deviation of %1 must not be below 0").arg(inputName(v.input)));
            return false;
        }
    asked.setup.mean = point;
    if (monteCarloAsked && !readMonteCarlo(s, deviations, asked.setup, code))
        return false;
    asked.analysis = sensitivityAsked  ? Analysis::Sensitivity
                     : tornadoAsked    ? Analysis::Tornado
                     : monteCarloAsked ? Analysis::MonteCarlo
                                       : Analysis::None;
    return true;
}

// Runs the chosen unit's calculation as the simulation window opens on it and gives the
// future it values. A failure is printed and gives false.
bool runToBasis(Session &s, Calculations &calculations, std::optional<SimulationBasis> &basis, int &code)
{
    // Checked before Calculate_All, so that a year out of range ends the command without a full
    // run. WithLedger moves the lowest accepted year up by one.
    if (!s.asOfWithinYears(calculations, s.unit, Session::Run::WithLedger, code))
        return false;
    if (!calculations.Calculate_All()) {
        code = EngineFailed;
        return false;
    }
    // simulationBasis works on what Calculate_All left in calculations, so it cannot come before
    // it. It can fail in two ways: a thrown EngineError is turned into an exit code here, so that
    // it does not leave the command as an exception, and an empty basis is dealt with below.
    try {
        basis = simulationBasis(calculations);
    } catch (const EngineError &e) {
        code = s.failed(e, EngineFailed);
        return false;
    }
    if (!basis) {
        code = BadInput; // the unit has no future to value; its message is printed
        return false;
    }
    return true;
}

// The point's value alone, as the window shows it.
int printPoint(Session &s, double shownIndex, const SimulationResult &result)
{
    const Global_Variables &g = s.g;
    const QString suffix = g.Quantity_Suffix.toString();
    const QString currency = g.Currency_Abbreviation.toString();
    if (s.format == QLatin1String("json")) {
        // value_per_share stays in the object as null when there is none, so the set of keys is
        // the same for each unit.
        const QJsonObject doc{
            {QStringLiteral("cva_index"), shownIndex},
            {QStringLiteral("total_value"), result.total},
            {QStringLiteral("value_per_share"), result.perShare ? QJsonValue(*result.perShare) : QJsonValue()},
        };
        out() << QJsonDocument(doc).toJson(QJsonDocument::Indented);
    } else if (s.format == QLatin1String("xlsx")) {
        return writeWorkbook(
            s,
            storedSheet(QStringLiteral("Simulation"),
                        {QStringLiteral("cva_index"), QStringLiteral("total_value"), QStringLiteral("value_per_share")},
                        {{shownIndex, result.total, result.perShare ? QVariant(*result.perShare) : QVariant()}}));
    } else if (s.format == QLatin1String("csv")) {
        out() << "cva_index,total_value,value_per_share\n"
              << fullPrecision(shownIndex) << ',' << fullPrecision(result.total) << ','
              << (result.perShare ? fullPrecision(*result.perShare) : QString()) << "\n";
    } else {
        const QString tob =
            QStringLiteral("Total Value of Business today (") + suffix + currency + QStringLiteral("):");
        const QString vps = QStringLiteral("Value per Share (") + currency + QStringLiteral("):");
        const QList<std::pair<QString, QString>> lines = {
            {QStringLiteral("CVA Index:"), formatNumber(shownIndex, QStringLiteral("#0.00"))},
            {tob, formatNumber(result.total, Number_Format(g))},
            {vps, result.perShare ? formatNumber(*result.perShare, QStringLiteral("#,#0.00")) : QString()},
        };
        int labelWidth = 0, valueWidth = 0;
        for (const auto &[label, value] : lines) {
            labelWidth = qMax(labelWidth, int(label.size()));
            valueWidth = qMax(valueWidth, int(value.size()));
        }
        out() << g.Current_BU_Name << "\n";
        for (const auto &[label, value] : lines) {
            // A negative field width makes QString::arg pad on the right, so labels are aligned
            // left and values right. A missing value per share leaves only blanks after its label,
            // which the loop then cuts off.
            QString line = QStringLiteral("  %1  %2").arg(label, -labelWidth).arg(value, valueWidth);
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            out() << line << "\n";
        }
    }
    out().flush();
    return Ok;
}

// Prints what was asked: the analysis around the point, or the point's value.
int printAsked(Session &s, const SimulationBasis &basis, const SimulationPoint &point, const SimulationResult &result,
               const SimulationAsked &asked)
{
    switch (asked.analysis) {
    case SimulationAsked::Analysis::Sensitivity: {
        const auto axis = [](const NamedValue &v) {
            return SensitivityAxis{v.input, v.value, v.count.value_or(defaultCount(v.input))};
        };
        // The first item typed runs down the rows and the second, if there is one, across the
        // columns: in "wacc=1:3,osm=0.01" wacc goes down with count 3, and osm goes across with
        // its default count.
        return printSensitivity(
            s, sensitivity(basis, point.inputs, axis(asked.axes.first()),
                           asked.axes.size() > 1 ? std::optional(axis(asked.axes.last())) : std::nullopt));
    }
    case SimulationAsked::Analysis::Tornado: {
        // One slot per input, at its position in AllSimulationInputs. In the order that CellFields
        // shows, "ocfd=0.02" sets given[4] to 0.02. The slots of inputs without a typed step stay
        // empty, which leaves the step for them to tornado.
        std::array<std::optional<double>, 5> given;
        for (const NamedValue &v : asked.steps)
            given[std::size_t(std::find(AllSimulationInputs.begin(), AllSimulationInputs.end(), v.input) -
                              AllSimulationInputs.begin())] = v.value;
        return printTornado(s, result, tornado(basis, point.inputs, given));
    }
    case SimulationAsked::Analysis::MonteCarlo:
        return printMonteCarlo(s, monteCarlo(basis, asked.setup));
    case SimulationAsked::Analysis::None:
        break;
    }
    // Reached for None alone, as the other cases return.
    return printPoint(s, point.shownIndex, result);
}

} // namespace

int simulate(Session &s)
{
    int code = Ok;
    SimulationPoint point;
    SimulationAsked asked;
    // The point and the options are checked from their text before unitHasOutlays asks the
    // database. The chain stops at the first step that gives false, and that step has set code.
    if (!readPoint(s, point, code) || !readAsked(s, point.inputs, asked, code) ||
        !s.unitHasOutlays("there is nothing to simulate", code))
        return code;
    // Has to precede the calculation: Calculate_All is given no unit and takes it from the globals
    // that are filled here.
    s.chooseUnit();
    s.g.Menu_State = MenuState::ValueSimulation;
    Calculations calculations(s.ctx);
    s.ctx.calculations = &calculations;
    std::optional<SimulationBasis> basis;
    if (!runToBasis(s, calculations, basis, code))
        return code;
    // Worked out even when an analysis is asked for: a point without a value ends the command
    // before the analysis starts, and the tornado table prints this total in its heading. The
    // index passed is the shown one, to two decimals, so that the total agrees with the index
    // printed beside it.
    const SimulationResult result = valueAt(*basis, point.shownIndex, point.inputs.wacc);
    // A point beyond a number is the inputs' fault, not the run's.
    if (auto e = valuationError(result.status))
        return s.failed(*e, BadInput);
    // Monte Carlo is left out because its output has no value per share that could be missing.
    if (!result.perShare && asked.analysis != SimulationAsked::Analysis::MonteCarlo)
        s.messages.inform(QStringLiteral("Share or debt data missing for the selected business unit!"),
                          QStringLiteral("Data Missing"));
    return printAsked(s, *basis, point, result, asked);
}

} // namespace tarvik::cli
