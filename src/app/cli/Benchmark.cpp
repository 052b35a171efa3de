/*
 * Runs the benchmark calculation for the chosen units, currency and period, then prints the stored
 * ratios as a table, CSV, JSON or a workbook. benchmarkRun checks all input first, sets the shared
 * global state, marks the units in the local database and starts the engine, with a progress line
 * and a Ctrl+C flag in force only during that run. Afterwards benchmark reads the result rows back
 * from the same database, adds up the totals and hands both to one of the writers. The figures
 * therefore pass from the engine to the output through the database and not through memory.
 */
#include "Command.h"

#include "store/SharedData.h"

#include "core/Context.h"
#include "core/NumberPattern.h"
#include "engine/Calculations.h"
#include "store/BenchmarkingRows.h"
#include "store/CommandLineRows.h"
#include "store/CurrencyRows.h"
#include "store/Database.h"
#include "store/StateQueries.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace tarvik::cli {

namespace {

struct Currency
{
    int id = 0;
    QString abbreviation;
    // Kept as a variant so that a missing rate can be told from a rate of 0; benchmarkRun refuses
    // both.
    QVariant rate;
};

// The comparison currencies the benchmarking window offers (those with a name), by
// abbreviation: exactly, or ignoring case when only one matches.
std::optional<Error> findCurrency(const QSqlDatabase &db, const QString &key, std::optional<Currency> &found,
                                  QStringList &known)
{
    QList<CurrencyRow> rows;
    if (auto e = CurrencyRows::named(db, CurrencyRows::Order::Table, rows))
        return e;
    QList<Currency> all;
    for (const CurrencyRow &r : rows)
        all.append({int(r.id), r.abbreviation, r.rate});
    // The id breaks ties, so of two currencies with the same abbreviation the exact search below
    // takes the one with the lower id. The order is also the one in which the choices are listed
    // to the user.
    std::sort(all.begin(), all.end(), [](const Currency &x, const Currency &y) {
        return x.abbreviation != y.abbreviation ? x.abbreviation < y.abbreviation : x.id < y.id;
    });
    // Filled before the search can return, because the caller names these choices when nothing was
    // found.
    for (const Currency &c : all)
        known << c.abbreviation;
    // An exact match wins over a folded one. With "EUR" and "Eur" stored, the key "Eur" finds the
    // second, while "eur" matches both only by folding and finds none.
    for (const Currency &c : all)
        if (c.abbreviation == key) {
            found = c;
            return std::nullopt;
        }
    QList<Currency> folded;
    for (const Currency &c : all)
        if (c.abbreviation.compare(key, Qt::CaseInsensitive) == 0)
            folded.append(c);
    if (folded.size() == 1)
        found = folded.first();
    // No error is returned here even when nothing matched, so the caller has to test found as
    // well.
    return std::nullopt;
}

// One unit's result as read back from the database. The fields stay variants, so a null can still
// reach the writers as such; only index() turns them into numbers.
struct Row
{
    int id = 0;
    QString name;
    QString currency; // the unit's own
    QString check;    // the cash flow check
    RatioFields fields;
    // As the value boxes legend shows it.
    double index() const
    {
        // A demand of 0 gives an index of 0 instead of a division by zero, and a null demand does
        // the same because it converts to 0. An OCF of 150 over an OCFD of 120 gives 1.25.
        return fields.ocfd.toDouble() == 0.0 ? 0.0 : fields.ocf.toDouble() / fields.ocfd.toDouble();
    }
};

// Appends to rows in the order the table delivers them. The running numbers in the table and the
// CSV come from this order, not from the unit ids.
std::optional<Error> readRows(const QSqlDatabase &db, QList<Row> &rows)
{
    CommandLineRows::Table t;
    if (auto e = CommandLineRows::read(db, CommandLineRows::Result::BenchmarkRatios, t))
        return e;
    for (qsizetype k = 0; k < t.rows.size(); ++k) {
        auto v = [&](const char *field) { return t.value(k, QLatin1String(field)); };
        // The values fill the members of Row by position, so a member added or moved there needs
        // the same change here.
        rows.append({v("BU_id").toInt(), v("Name").toString(), v("Abbreviation").toString(),
                     v("CashFlowCheck").toString(), RatioFields::of(t, k)});
    }
    return std::nullopt;
}

// Sums over all rows. The index is the ratio of the sums and not the mean of the unit indices: OCF
// 150 and 10 over OCFD 100 and 50 give 160 / 150, about 1.07, where the mean of 1.5 and 0.2 would
// be 0.85.
struct Totals
{
    double ocfd = 0.0;
    double ocf = 0.0;
    double index() const { return ocfd == 0.0 ? 0.0 : ocf / ocfd; }
};

// One line per unit and the "Summary" line of the value boxes legend, with the value drivers
// of each unit beside them.
void printTable(const Global_Variables &g, const QList<Row> &rows, const Totals &totals, const QStringList &skipped)
{
    const QString amounts = Number_Format(g);
    const QString ratio = QStringLiteral("0.00");
    const QStringList headings = {"",     "Business Unit", "Currency", "Cash Flow", "Real Sales", "OSM",      "WCM",
                                  "NSIM", "OCFDM",         "CVAI",     "OCFD",      "OCF",        "CVA Index"};
    const int textColumns = 4; // left-aligned; the figures are right-aligned
    QList<QStringList> lines;
    for (int k = 0; k < rows.size(); ++k) {
        const Row &r = rows.at(k);
        lines << QStringList{QString::number(k + 1),
                             r.name,
                             r.currency,
                             r.check,
                             shown(r.fields.sales, amounts),
                             shown(r.fields.osm, ratio),
                             shown(r.fields.wcm, ratio),
                             shown(r.fields.nsim, ratio),
                             shown(r.fields.ocfdm, ratio),
                             shown(r.fields.cvai, ratio),
                             shown(r.fields.ocfd, amounts),
                             shown(r.fields.ocf, amounts),
                             formatNumber(r.index(), ratio)};
    }
    // The summary needs a cell for each of the 13 headings, empty ones included, because the width
    // loop below reads every line at every heading's position.
    lines << QStringList{QString(),
                         QStringLiteral("Summary"),
                         QString(),
                         QString(),
                         QString(),
                         QString(),
                         QString(),
                         QString(),
                         QString(),
                         QString(),
                         formatNumber(totals.ocfd, amounts),
                         formatNumber(totals.ocf, amounts),
                         formatNumber(totals.index(), ratio)};
    // Widths can be settled only when all lines, the summary included, exist as text; the lines
    // are therefore collected first and printed afterwards.
    QList<int> widths;
    for (int c = 0; c < headings.size(); ++c) {
        int w = int(headings.at(c).size());
        for (const QStringList &line : lines)
            w = qMax(w, int(line.at(c).size()));
        widths << w;
    }
    auto print = [&](const QStringList &cells) {
        QString text;
        for (int c = 0; c < cells.size(); ++c) {
            if (c > 0)
                text += QStringLiteral("  ");
            // Column 0, the running number, is right-aligned although it lies below textColumns,
            // so that 9 and 10 end in the same place. Only columns 1 to 3 are padded on the right.
            text += c > 0 && c < textColumns ? cells.at(c).leftJustified(widths.at(c))
                                             : cells.at(c).rightJustified(widths.at(c));
        }
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        out() << text << "\n";
    };
    QTextStream &s = out();
    s << "Benchmarking: CVA Value Boxes\n";
    s << "Period: " << g.Period_From.toString() << " - " << g.Period_To << "\n";
    s << "Currency: " << g.Quantity_Suffix.toString() << g.Currency_Abbreviation.toString() << "\n\n";
    print(headings);
    for (const QStringList &line : lines)
        print(line);
    if (!skipped.isEmpty())
        s << "\nNot computed: " << skipped.join(QStringLiteral(", ")) << "\n";
}

// Writes the same units as the table but with the unit id, NPV_Sales, quantity and shares added,
// and with the figures free of the display pattern. The list in each row has to follow the order
// of the header text by hand.
void printCsv(const Global_Variables &g, const QList<Row> &rows, const Totals &totals)
{
    out()
        << "No,BU_id,Business_Unit,Unit_Currency,CashFlowCheck,Sales,NPV_Sales,OSM,WCM,NSIM,OCFDM,CVAI,OCFD,OCF,Index,"
           "Quantity,Shares,StartPeriod,EndPeriod,Currency_Abbreviation\n";
    // One list item that fills two columns, StartPeriod and EndPeriod, by the comma inside it.
    // That is why 19 items per row make up the 20 columns of the header, and why it is not passed
    // through csvField.
    const QString period = g.Period_From.toString() + QLatin1Char(',') + QString::number(g.Period_To);
    const QString currency = csvField(g.Currency_Abbreviation.toString());
    for (int k = 0; k < rows.size(); ++k) {
        const Row &r = rows.at(k);
        out() << QStringList{QString::number(k + 1),
                             QString::number(r.id),
                             csvField(r.name),
                             csvField(r.currency),
                             csvField(r.check),
                             csvNumber(r.fields.sales),
                             csvNumber(r.fields.npvSales),
                             csvNumber(r.fields.osm),
                             csvNumber(r.fields.wcm),
                             csvNumber(r.fields.nsim),
                             csvNumber(r.fields.ocfdm),
                             csvNumber(r.fields.cvai),
                             csvNumber(r.fields.ocfd),
                             csvNumber(r.fields.ocf),
                             fullPrecision(r.index()),
                             csvNumber(r.fields.quantity),
                             csvNumber(r.fields.shares),
                             period,
                             currency}
                     .join(QLatin1Char(','))
              << "\n";
    }
    // The nine empty items after "Summary" bring the OCFD total to the 13th column, under its
    // heading. The unit's ratios have no total and stay empty.
    out() << QStringList{QString(),
                         QString(),
                         QStringLiteral("Summary"),
                         QString(),
                         QString(),
                         QString(),
                         QString(),
                         QString(),
                         QString(),
                         QString(),
                         QString(),
                         QString(),
                         fullPrecision(totals.ocfd),
                         fullPrecision(totals.ocf),
                         fullPrecision(totals.index()),
                         QString::number(g.Quantity_Divisor),
                         QString(),
                         period,
                         currency}
                 .join(QLatin1Char(','))
          << "\n";
}

// Unlike the CSV, it also carries the skipped units and the messages of the run, so a reader of
// the JSON needs nothing from standard error.
void printJson(const Global_Variables &g, const QList<Row> &rows, const Totals &totals, const QStringList &skipped,
               int currentYear, const QStringList &messages)
{
    QJsonArray units;
    for (const Row &r : rows) {
        QJsonObject unit{
            {QStringLiteral("BU_id"), r.id},
            {QStringLiteral("Business_Unit"), r.name},
            {QStringLiteral("Unit_Currency"), r.currency},
            {QStringLiteral("CashFlowCheck"), r.check},
            {QStringLiteral("Index"), r.index()},
        };
        // Adds the stored figures to the same object, beside the index, which is worked out here
        // and not read from a field.
        r.fields.addTo(unit);
        units.append(unit);
    }
    const QJsonObject doc{
        {QStringLiteral("Currency_Abbreviation"), g.Currency_Abbreviation.toString()},
        {QStringLiteral("Quantity_Suffix"), g.Quantity_Suffix.toString()},
        {QStringLiteral("Quantity_Divisor"), g.Quantity_Divisor},
        {QStringLiteral("Period_From"), g.Period_From.toDouble()},
        {QStringLiteral("Period_To"), g.Period_To},
        {QStringLiteral("Current_Year"), currentYear},
        {QStringLiteral("units"), units},
        {QStringLiteral("Summary"), QJsonObject{{QStringLiteral("OCFD"), totals.ocfd},
                                                {QStringLiteral("OCF"), totals.ocf},
                                                {QStringLiteral("Index"), totals.index()}}},
        {QStringLiteral("Not_Computed"), QJsonArray::fromStringList(skipped)},
        {QStringLiteral("messages"), QJsonArray::fromStringList(messages)},
    };
    out() << QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

// A signal handler may portably write only an object of this type, and volatile makes the run read
// it afresh before each unit.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int)
{
    // Sets the flag and does nothing else, since database calls or output are not permitted inside
    // a signal handler. The progress callback in benchmarkRun picks it up.
    interrupted = 1;
}

// Ctrl+C while it lives asks the run to stop at the next unit, whose transaction it then
// leaves without committing.
class InterruptScope
{
public:
    InterruptScope()
    {
        // Cleared before the handler is installed. The other way round, a Ctrl+C arriving between
        // the two statements would be wiped out, and a flag left from an earlier run would stop
        // the new one at once.
        interrupted = 0;
        m_previous = std::signal(SIGINT, onInterrupt);
    }
    // Puts back the handler found at the start. If installing failed, m_previous holds SIG_ERR,
    // which is no handler, and the default action is set instead.
    ~InterruptScope() { std::signal(SIGINT, m_previous == SIG_ERR ? SIG_DFL : m_previous); }
    // A copy would restore the handler a second time, and perhaps while the first object still
    // needs its own.
    InterruptScope(const InterruptScope &) = delete;
    InterruptScope &operator=(const InterruptScope &) = delete;

private:
    void (*m_previous)(int) = SIG_DFL;
};

// The unit being computed, on one line of standard error rewritten in place, when standard
// error is a terminal; nothing otherwise, so that logs and pipes get only the messages.
class ProgressLine
{
public:
    ProgressLine()
        : m_shown(isatty(STDERR_FILENO) == 1)
    {
    }
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // Called before each unit. No newline is written, so the cursor stays on the line and the next
    // call can replace it.
    void show(int unit, int units, const QString &name)
    {
        if (!m_shown)
            return;
        // The name goes in last: a place marker inside it, as in a unit called "Plant %1", would
        // otherwise be filled by a later argument.
        const QByteArray line =
            QStringLiteral("Benchmarking: unit %1 of %2, %3").arg(unit).arg(units).arg(name).toUtf8();
        // Returns to the first column and erases to the end of the line, so that a short name
        // leaves no rest of a longer one before it.
        std::fprintf(stderr, "\r\033[K%s", line.constData());
        std::fflush(stderr);
        m_written = true;
    }
    // Takes the line away before a message or the result is written.
    void clear()
    {
        // The escape sequence goes out only when a line was really written, which keeps it out of
        // redirected output. Calling this twice is harmless, and the destructor relies on that
        // after an explicit call.
        if (m_written)
            std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_written = false;
    }

private:
    bool m_shown;
    bool m_written = false;
};

// Messages of the run, each on a line of its own under the progress line.
class ProgressMessages : public Messages
{
public:
    ProgressMessages(Messages &inner, ProgressLine &line)
        : m_inner(inner)
        , m_line(line)
    {
    }
    // The progress line has no newline of its own, so without the clearing the message would start
    // behind it. The answer of the inner object is passed on unchanged; the line comes back with
    // the next unit.
    Answer show(const QString &text, const QString &title, Icon icon, Buttons buttons) override
    {
        m_line.clear();
        return m_inner.show(text, title, icon, buttons);
    }

private:
    // Both are borrowed, so the message target and the progress line have to outlive this object.
    Messages &m_inner;
    ProgressLine &m_line;
};

} // namespace

// Returns Ok when the ratios are stored, otherwise the exit code for a failure that has already
// been reported. The checks of currency, period and current year all come before the units are
// marked, so refused input leaves the earlier marks as they were.
int benchmarkRun(Session &s)
{
    Global_Variables &g = s.g;
    StreamMessages &messages = s.messages;
    const int from = s.from;
    const int to = s.to;
    const QList<Unit> &units = s.units;
    std::optional<Currency> currency;
    QStringList known;
    if (auto e = findCurrency(s.db.masterData(), s.value(QStringLiteral("currency")), currency, known))
        return s.failed(*e, BadInput);
    if (!currency) {
        return s.refuse(QStringLiteral("there is no currency '") + s.value(QStringLiteral("currency")) +
                        (known.isEmpty() ? QStringLiteral("'; the database has none")
                                         : QStringLiteral("'; choose one of ") + known.join(QStringLiteral(", "))));
    }
    if (currency->rate.isNull() || currency->rate.toDouble() <= 0.0) {
        // Every unit would fail alike; refused before anything is written.
        messages.inform(QStringLiteral("Missing/bad data for the selected currency!"), QStringLiteral("Missing Data"));
        return BadInput;
    }
    // The period boxes of the benchmarking window offer the cash flow years of all units.
    QVariant firstYear, lastYear;
    if (auto e = cashFlowYearRange(s.db.masterData(), firstYear, lastYear))
        return s.failed(*e, BadInput);
    // No cash flow years at all. This has to be tested before the comparison below, where a null
    // year would convert to 0 and give a misleading range.
    if (firstYear.isNull()) {
        messages.inform(QStringLiteral("There is no cash flow data available!"), QStringLiteral("Data missing"),
                        Messages::Icon::None);
        return BadInput;
    }
    // Both ends must lie within the years, limits included: with data for 2015 to 2024, 2015 -
    // 2024 passes and 2014 - 2020 is refused.
    if (from < firstYear.toInt() || to > lastYear.toInt()) {
        return s.refuse(QStringLiteral("the period %1 - %2 lies outside the cash flow years, %3 to %4")
                            .arg(from)
                            .arg(to)
                            .arg(firstYear.toInt())
                            .arg(lastYear.toInt()));
    }

    // The state as the benchmarking window leaves it.
    g.Current_Currency_ID = decltype(g.Current_Currency_ID)(currency->id);
    Load_Currency_Abbreviation(s.db.masterData(), g, messages);
    g.Quantity_Divisor = s.quantity->divisor;
    g.Quantity_Suffix = Variant(QString::fromLatin1(s.quantity->suffix));
    g.Decimals = s.decimals;
    g.Period_From = from;
    g.Period_To = qint16(to);
    g.Menu_State = MenuState::Benchmarking;
    Calculations calculations(s.ctx);
    s.ctx.calculations = &calculations;
    // The run skips a unit without outlays; every other one must take the current year.
    for (const Unit &u : units) {
        bool hasOutlays = false;
        if (auto e = unitHasOutlays(s.db.masterData(), u.id, hasOutlays))
            return s.failed(*e, BadInput);
        int refused = Ok;
        // The first unit that fails ends the command, with the code that asOfWithinYears left in
        // refused.
        if (hasOutlays && !s.asOfWithinYears(calculations, u, Session::Run::WithoutLedger, refused))
            return refused;
    }
    // Units without outlays are included too. They get no result row in the run, and benchmark
    // later names them by that.
    QList<int> ids;
    for (const Unit &u : units)
        ids << u.id;
    // The marks and their cash flow check read the local copy of the master rows: from a
    // server it is refreshed for these units first.
    if (s.db.Data_Server.isValid())
        if (auto e = SharedData::refreshForRun(s.db.Main_Database, s.db.Data_Server, ids, !g.Data_Read_Only))
            return s.failed(*e, EngineFailed);
    // Calculate_Benchmark is given no list of units, so the marks and the period have to be stored
    // before it starts.
    if (auto e = CommandLineRows::markBenchmarkUnits(s.db.Main_Database, ids, from, to))
        return s.failed(*e, EngineFailed);

    {
        // The order of these declarations matters: each object refers to one before it, and
        // destruction runs backwards. The run gets a context of its own so that its messages pass
        // through ProgressMessages and clear the progress line first.
        ProgressLine line;
        ProgressMessages runMessages(messages, line);
        Context runContext{g, s.db, runMessages, s.clock};
        Calculations run(runContext);
        // Set only now because the context and the calculation refer to each other, and the
        // calculation needs the context to be built.
        runContext.calculations = &run;
        InterruptScope interrupt;
        const bool ok = run.Calculate_Benchmark([&](int unit, int unitCount, const QString &name) {
            // Returning false asks the engine to stop. The flag is looked at only when a unit is
            // about to start, so a Ctrl+C in the middle of a unit takes effect at the next one.
            if (interrupted)
                return false;
            line.show(unit, unitCount, name);
            return true;
        });
        // Not left to the destructor, which would run only after the text below had been written
        // behind the progress line.
        line.clear();
        // Tested before ok, so that an interrupted run ends with its own exit code and not with
        // EngineFailed.
        if (run.benchmarkCancelled()) {
            err() << "tarvik-cli " << s.name() << ": interrupted; nothing was written\n";
            err().flush();
            return Interrupted;
        }
        if (!ok)
            return EngineFailed;
    }
    return Ok;
}

int benchmark(Session &s)
{
    if (const int code = benchmarkRun(s); code != Ok)
        return code;
    Global_Variables &g = s.g;
    // A copy, because it is sorted below and the session's own list should keep its order.
    QList<Unit> units = s.units;
    QList<Row> rows;
    if (auto e = readRows(s.db.Main_Database, rows))
        return s.failed(*e, EngineFailed);
    Totals totals;
    for (const Row &r : rows) {
        // Unrounded values are added, and a null counts as 0. The printed total can thus differ in
        // the last digit from the sum of the printed figures.
        totals.ocfd += r.fields.ocfd.toDouble();
        totals.ocf += r.fields.ocf.toDouble();
    }
    QStringList skipped;
    std::sort(units.begin(), units.end(), [](const Unit &x, const Unit &y) { return x.id < y.id; });
    // A unit that was asked for but has no row was not computed. With units 1, 2 and 3 and rows
    // for 1 and 3, the name of unit 2 is listed.
    for (const Unit &u : units)
        if (std::none_of(rows.cbegin(), rows.cend(), [&](const Row &r) { return r.id == u.id; }))
            skipped << u.name;

    // The workbook is made from the stored result itself, so the totals and the skipped names
    // worked out above are not passed on.
    if (s.format == QLatin1String("xlsx"))
        return writeStoredWorkbook(s, CommandLineRows::Result::BenchmarkRatios, QStringLiteral("Benchmark"));
    if (s.format == QLatin1String("table"))
        printTable(g, rows, totals, skipped);
    else if (s.format == QLatin1String("csv"))
        printCsv(g, rows, totals);
    else
        printJson(g, rows, totals, skipped, s.clock.currentYear(), s.messages.shown);
    return Ok;
}

} // namespace tarvik::cli
