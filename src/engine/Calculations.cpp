#include "Calculations.h"

#include "CalculationsPrivate.h"
#include "store/Connections.h"
#include "store/SharedData.h"
#include "Finance.h"
#include "core/ShownText.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace tarvik {

namespace {

using namespace InvestmentAttribute;

[[noreturn]] void raise(const Error &e)
{
    throw EngineError(e);
}

void check(const std::optional<Error> &e)
{
    if (e)
        raise(*e);
}

// a / b, failing where the division has no value (a floating-point division does not).
double divide(double a, double b)
{
    if (b == 0.0)
        raise(Error::divisionByZero());
    return a / b;
}

// A field used in arithmetic: null is the invalid use of null, a text that is no number a
// type mismatch.
double numberOf(const QVariant &value)
{
    // The types a record set gives numbers in read as Variant::fromSql reads them. A stored
    // infinity (or a value out of range, which SQLite reads as one) is no number to the run.
    if (value.typeId() == QMetaType::Double) {
        const double d = *static_cast<const double *>(value.constData());
        if (!std::isfinite(d))
            raise(Error::typeMismatch());
        return d;
    }
    if (value.typeId() == QMetaType::LongLong)
        return double(*static_cast<const qlonglong *>(value.constData()));
    const Variant v = Variant::fromSql(value);
    if (v.isNull())
        raise(Error::invalidUseOfNull());
    const auto n = v.number();
    if (!n || !std::isfinite(*n))
        raise(Error::typeMismatch());
    return *n;
}

// The index of a field the step reads; a data file without it fails rather than reading 0.
int requiredField(const Snapshot &rows, const char *name)
{
    const int index = rows.indexOf(name);
    if (index < 0)
        raise(Error::database(QStringLiteral("Item not found in this collection: %1").arg(QLatin1String(name))));
    return index;
}

// numberOf(rows.field(index)), without the QVariant where SQLite holds a number.
double numberAt(const Snapshot &rows, int index)
{
    if (const std::optional<double> n = rows.number(index)) {
        if (!std::isfinite(*n))
            raise(Error::typeMismatch());
        return *n;
    }
    return numberOf(rows.field(index));
}

// The same for a field read by name, whose index is looked up once (-1: not there, which
// field(name) reports).
double numberAt(const Snapshot &rows, int index, const char *name)
{
    return index >= 0 ? numberAt(rows, index) : numberOf(rows.field(name));
}

// A field where an empty value counts as 0.
double numberOrZero(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong)
        return numberOf(value);
    return value.isNull() ? 0.0 : numberOf(value);
}

double numberOf(const Variant &v)
{
    if (v.isNull())
        raise(Error::invalidUseOfNull());
    const auto n = v.number();
    if (!n || !std::isfinite(*n))
        raise(Error::typeMismatch());
    return *n;
}

// A value stored into a 16-bit integer: rounded half to even, overflow beyond its range.
qint16 toInt16(double d)
{
    const double r = std::nearbyint(d);
    if (!(r >= -32768.0 && r <= 32767.0))
        raise(Error::overflow());
    return qint16(r);
}

// A stored year: a whole number (2020.5 is no year, not 2020).
double wholeYear(double d)
{
    if (d != std::trunc(d))
        raise(Error::typeMismatch());
    return d;
}

// An array index or loop bound taken from a number: rounded half to even; a value no array
// can hold is outside every range.
int toIndex(double d)
{
    const double r = std::nearbyint(d);
    if (!(r >= double(std::numeric_limits<int>::min() / 2) && r <= double(std::numeric_limits<int>::max() / 2)))
        raise(Error::indexOutOfRange());
    return int(r);
}

// Runs `rows`, which binds and stores the rows of `table`, then commits it. When `rows` fails,
// the rows it stored are inserted first, so that an insert that fails is reported rather than
// what failed after it, as when every row is inserted as it is stored.
template <typename Fill> void fillTable(TableRewrite &table, Fill &&rows)
{
    check(table.begun());
    try {
        rows();
    } catch (...) {
        check(table.flush());
        throw;
    }
    check(table.commit());
}

} // namespace

Calculations::Calculations(Context &ctx)
    : m_ctx(ctx)
    , d(std::make_unique<Private>())
{
}

Calculations::~Calculations() = default;

// ---- Drivers and state ------------------------------------------------------------------

bool Calculations::Calculate_All()
{
    Global_Variables &g = m_ctx.g;
    g.Exchange_Rate = 1.0;
    // The year range rows live for this run only, however it ends.
    struct YearRowsOfRun
    {
        Calculations &c;
        explicit YearRowsOfRun(Calculations &calculations)
            : c(calculations)
        {
            c.d->keepRunYearRows = true;
        }
        ~YearRowsOfRun()
        {
            c.d->keepRunYearRows = false;
            c.d->store.dropYearRows();
        }
    } yearRows(*this);
    const bool ok = guarded([&] {
        Find_Investment_Years();
        runInvestmentSteps();
        Build_NPV_Development();
        Calculate_Cash_Flow();
        Write_Cash_Flow_Results();
        Write_SI_Ledger();
        Write_SI_Graphs();
        Write_Report_Header();
    });
    if (ok)
        g.Recalc_Needed = false;
    return ok;
}

void Calculations::runInvestmentSteps()
{
    Size_Engine_Arrays();
    Load_CPI_Series();
    Load_Investments();
    Load_Outlays();
    Compound_Outlays();
    Release_Working_Capital();
    Solve_Investment_Demand();
    Total_Investment_Flows();
    Find_Unit_Rate();
}

bool Calculations::guarded(const std::function<void()> &steps)
{
    // The outermost run reads the clock; nested steps keep its year.
    struct RunYear
    {
        Private &d;
        const bool outermost;
        RunYear(Private &p, int year)
            : d(p)
            , outermost(!p.runYear)
        {
            if (outermost)
                d.runYear = year;
        }
        ~RunYear()
        {
            if (outermost)
                d.runYear.reset();
        }
    } runYear(*d, m_ctx.clock.currentYear());
    d->failedAt.reset();
    std::optional<Error> failure;
    try {
        // The run is all or nothing over both files: one transaction around the steps (each
        // table rewrite a savepoint of it), undone as a whole when a step fails. It takes the
        // write lock at once, so that a second run on the folder waits rather than mixing its
        // rows with this one's. Inside a transaction already open it is a savepoint of it.
        Transaction run(m_ctx.db.Main_Database, &d->store.statements(), Transaction::Mode::Immediate);
        check(run.begun());
        try {
            // Master data on a server: the run reads the local copy, refreshed from one
            // snapshot of the server inside the run's transaction.
            const Global_Variables &g = m_ctx.g;
            if (runYear.outermost && m_ctx.db.Data_Server.isValid())
                check(SharedData::refreshForRun(m_ctx.db.Main_Database, m_ctx.db.Data_Server,
                                                d->sharedUnits.value_or(QList<int>{int(g.Current_BU_ID)}),
                                                !g.Data_Read_Only));
            steps();
        } catch (const EngineError &e) {
            failure = e;
        }
        if (failure)
            run.rollback();
        else
            check(run.commit());
    } catch (const EngineError &e) {
        if (!failure)
            failure = e;
    } catch (const std::bad_alloc &) {
        failure = Error{7, QStringLiteral("Out of memory")};
    }
    if (failure) {
        locate(*failure);
        reportError(*failure);
        return false;
    }
    return true;
}

void Calculations::locate(Error &e)
{
    const Global_Variables &g = m_ctx.g;
    QStringList where;
    if (const std::optional<RunPlace> at = std::exchange(d->failedAt, std::nullopt)) {
        if (at->investment > 0) {
            QVariant id;
            QString name;
            if (d->store.investmentAt(m_ctx.db.Main_Database, g.Current_BU_ID, at->investment, id, name))
                where << QStringLiteral("investment \"%1\" (ID %2)").arg(shownName(name), id.toString());
            else
                where << QStringLiteral("investment %1 of the unit").arg(at->investment);
        }
        if (at->table)
            where << QStringLiteral("table %1").arg(QLatin1String(at->table));
        if (at->year)
            where << QStringLiteral("year %1").arg(at->year);
        if (at->field)
            where << QStringLiteral("field %1").arg(QLatin1String(at->field));
        if (at->note)
            where << QLatin1String(at->note);
    }
    where << e.where;
    if (where.isEmpty())
        return; // a failure of no place in the unit's data (the database itself, memory)
    // The unit the run was computing: a benchmark run goes through several.
    const QString unit = d->store.unitName(m_ctx.db.Main_Database, g.Current_BU_ID);
    where.prepend(QStringLiteral("unit \"%1\"").arg(shownName(unit.isEmpty() ? g.Current_BU_Name : unit)));
    e.where = where;
    e.description = e.located();
    e.where.clear();
}

void Calculations::reportError(const Error &e)
{
    m_ctx.messages.error(e.number, QStringLiteral(" "), e.description);
}

int Calculations::currentYear() const
{
    return d->runYear ? *d->runYear : m_ctx.clock.currentYear();
}

int Calculations::startYear() const
{
    return m_ctx.g.Start_Year;
}

int Calculations::firstYear() const
{
    return toIndex(numberOf(m_ctx.g.First_Year));
}

int Calculations::lastYear() const
{
    return toIndex(numberOf(m_ctx.g.Last_Year));
}

int Calculations::investmentCount() const
{
    return m_ctx.g.Investment_Count;
}

// ---- Year range ---------------------------------------------------------------------------

void Calculations::Find_Investment_Years()
{
    Global_Variables &g = m_ctx.g;
    const QSqlDatabase &db = m_ctx.db.Main_Database;
    RunStore &store = d->store;
    // A run reads the range twice (first, and in Check_Cash_Flow_Years), both times inside
    // its transaction, where the rows cannot change: the second time takes the first's rows.
    const std::optional<RunStore::YearRows> seen = store.takeYearRows(db, g.Current_BU_ID);
    const bool keep = d->keepRunYearRows;
    d->keepRunYearRows = false;

    Locating at(d->failedAt, "Investment");
    RunStore::YearRows rows;
    // A run reads the investments' rows once, here, and takes the count and the range from
    // them where it can.
    if (seen)
        rows.count = seen->count;
    else if (!keep || !store.readYearsFromInvestments(db, g.Current_BU_ID, rows))
        rows.count = store.outlayInvestmentCount(db, g.Current_BU_ID);
    if (rows.count.toLongLong() == 0) {
        if (keep)
            store.keepYearRows(db, g.Current_BU_ID, rows);
        m_ctx.messages.plain(QStringLiteral("There are no Investments for this Business Unit!"));
        return;
    }
    at.place.note = "more than 32,767 investments with outlays";
    g.Investment_Count = toInt16(rows.count.toDouble());
    at.place.note = nullptr;

    if (seen && seen->ranged) {
        rows = *seen;
    } else if (!rows.ranged) {
        const auto range = store.yearRange(db, g.Current_BU_ID);
        range->moveFirst();
        rows.firstOutlay = range->field("YI");
        rows.inUse = range->field("In_Use_Year");
        rows.offUse = range->field("Of_Use_Year");
        rows.ranged = true;
    }
    if (keep)
        store.keepYearRows(db, g.Current_BU_ID, rows);
    g.First_Outlay_Year = Variant::fromSql(rows.firstOutlay);
    g.First_Year = Variant::fromSql(rows.inUse);
    const Variant &start = variantLessOrEqual(g.First_Outlay_Year, g.First_Year) ? g.First_Outlay_Year : g.First_Year;
    at.place.field = &start == &g.First_Year ? "In_Use_Year" : "YI";
    g.Start_Year = toInt16(wholeYear(numberOf(start)));
    g.Last_Year = Variant::fromSql(rows.offUse);
    at.place.field = "Of_Use_Year";
    if (const auto last = g.Last_Year.number())
        wholeYear(*last);
    at.place.field = "In_Use_Year";
    if (const auto first = g.First_Year.number())
        wholeYear(*first);
}

void Calculations::Check_Cash_Flow_Years()
{
    Find_Investment_Years();
    Global_Variables &g = m_ctx.g;
    const QVariant count =
        d->store.cashFlowYearCount(m_ctx.db.Main_Database, g.Current_BU_ID, g.First_Year.toSql(), g.Last_Year.toSql());
    // A null year makes the comparison untrue: the rows are then checked one by one.
    const auto first = g.First_Year.number();
    const auto last = g.Last_Year.number();
    if (count.toLongLong() > 0 && first && last && count.toDouble() >= *last - *first + 1)
        return;
    Build_Years_Table();
    Add_Missing_Cash_Flow_Years();
}

void Calculations::Build_Years_Table()
{
    Global_Variables &g = m_ctx.g;
    const QSqlDatabase &db = m_ctx.db.Main_Database;
    const auto range = d->store.investmentYears(db, g.Current_BU_ID);
    range->moveFirst();
    const QVariant inUse = range->field("InUseYear");
    const QVariant last = range->field("LastYear");
    if (inUse.isNull() || last.isNull()) {
        m_ctx.messages.plain(QStringLiteral("There is no Investment Data for this Business Unit!"));
        return;
    }
    g.First_Year = Variant::fromSql(inUse);
    const int from = toIndex(numberOf(inUse));
    const int to = toIndex(numberOf(last));
    check(d->store.writeYears(db, from, to));
}

void Calculations::Add_Missing_Cash_Flow_Years()
{
    Global_Variables &g = m_ctx.g;
    const QSqlDatabase &db = m_ctx.db.Main_Database;
    QList<QVariant> years;
    {
        const auto rows = d->store.years(db);
        for (bool at = rows->moveFirst(); at; at = rows->moveNext())
            years << rows->field("Year");
    }
    if (years.isEmpty()) {
        m_ctx.messages.plain(QStringLiteral("There are no Investments (Years) defined for the Business Unit"));
        return;
    }
    QSet<double> present;
    {
        const auto rows = d->store.cashFlowYears(db, g.Current_BU_ID);
        for (bool at = rows->moveFirst(); at; at = rows->moveNext())
            present.insert(numberOrZero(rows->field("Year")));
    }
    QList<QVariant> missing;
    for (const QVariant &year : years) {
        if (year.isNull() || present.contains(numberOf(year)))
            continue;
        missing << year;
        present.insert(numberOf(year));
    }
    if (!missing.isEmpty())
        check(d->store.addCashFlowYears(db, g.Current_BU_ID, missing));
}

bool Check_Cash_Flow_Years(Context &ctx)
{
    Calculations c(ctx);
    return c.guarded([&] { c.Check_Cash_Flow_Years(); });
}

// ---- Arrays -------------------------------------------------------------------------------

void Calculations::Size_Engine_Arrays()
{
    // The arrays no longer hold the values of the SI_Graphs rows (a benchmark run does not
    // rewrite the table).
    siGraphsRows = {};
    const int ic = investmentCount();
    const IndexRange years{startYear(), lastYear()};
    Investment_Flows.redim(IndexRange{1, 3}, IndexRange{1, ic + 1}, years);
    Investment_Table.redim(IndexRange{1, ic}, IndexRange{1, 8});
    CPI_Series.redim(years);
    Work_Series.redim(years);
    NPV_Demand_Series.redim(years);
    WC_Outlay_Series.redim(years);
    Demand_Trials.redim(IndexRange{1, ic}, IndexRange{1, 2}, IndexRange{1, 3});
    Nominal_Outlays.redim(IndexRange{1, ic}, years);
}

// ---- CPI and investments ------------------------------------------------------------------

void Calculations::Load_CPI_Series()
{
    const Global_Variables &g = m_ctx.g;
    const QSqlDatabase &db = m_ctx.db.Main_Database;
    QVariant currency;
    {
        const auto unit = d->store.unitCurrency(db, g.Current_BU_ID);
        unit->moveFirst();
        currency = unit->field("Currency_ID");
    }
    const int from = startYear();
    const int to = lastYear();
    const auto cpi = d->store.cpi(db, currency, from, to);
    QList<QVariant> values;
    for (bool at = cpi->moveFirst(); at; at = cpi->moveNext())
        values << cpi->field("CPI");
    if (values.isEmpty()) {
        m_ctx.messages.plain(QStringLiteral(" There is no CPI data for the selected currency and period!"));
        return;
    }
    if (values.size() < to - from + 1) {
        m_ctx.messages.plain(QStringLiteral("There is CPI data missing for the selected Period and Currency!"));
        return;
    }
    // One row per year, in year order.
    Locating at(d->failedAt, "CPI");
    at.place.field = "CPI";
    for (int y = from, k = 0; y <= to; ++y, ++k) {
        at.place.year = y;
        CPI_Series(y) = numberOf(values.at(k));
    }
}

void Calculations::Load_Investments()
{
    const Global_Variables &g = m_ctx.g;
    // Its own report: the step ends, the run goes on with what was not loaded left at 0.
    try {
        Locating at(d->failedAt, "Investment");
        const auto rows = d->store.takeInvestments(m_ctx.db.Main_Database, g.Current_BU_ID);
        Snapshot &inv = *rows;
        const char *const names[] = {"ID",          "Category_ID",  "IWACC",       "YI",
                                     "In_Use_Year", "In_Use_Month", "Of_Use_Year", "Of_Use_Month"};
        int index[std::size(names)];
        for (std::size_t k = 0; k < std::size(names); ++k)
            index[k] = inv.indexOf(names[k]);
        const auto number = [&](int k) {
            at.place.field = names[k];
            return numberAt(inv, index[k], names[k]);
        };
        const auto year = [&](int k) { return wholeYear(number(k)); };
        inv.moveFirst();
        const int ic = investmentCount();
        for (int i = 1; i <= ic; ++i) {
            at.place.investment = i;
            Demand_Trials(i, 1, 1) = 0.0;
            Demand_Trials(i, 2, 1) = 0.0;
            Investment_Table(i, ID) = number(0);
            Investment_Table(i, Category) = number(1);
            Investment_Table(i, IWACC) = number(2) / 100.0;
            Investment_Table(i, First_Outlay_Year) = year(3);
            Investment_Table(i, In_Use_Year) = year(4);
            Investment_Table(i, In_Use_Month) = number(5);
            Investment_Table(i, Of_Use_Year) = year(6);
            Investment_Table(i, Of_Use_Month) = number(7);
            inv.moveNext();
        }
    } catch (const EngineError &e) {
        Error located = e;
        locate(located);
        m_ctx.messages.error(located.number, QStringLiteral(": "), located.description);
    }
}

// ---- Outlay flows -------------------------------------------------------------------------

void Calculations::Load_Outlays()
{
    const Global_Variables &g = m_ctx.g;
    const auto outlays = d->store.takeOutlays(m_ctx.db.Main_Database, g.Current_BU_ID);
    Snapshot &rows = *outlays;
    const int idField = rows.indexOf("ID"), amountField = rows.indexOf("Amount"), yearField = rows.indexOf("YI"),
              monthField = rows.indexOf("MI");
    rows.moveFirst();
    Locating at(d->failedAt, "Sub_Investment");
    const int ic = investmentCount();
    for (int i = 1; i <= ic; ++i) {
        at.place.investment = i;
        // The investment's ID as a number where SQLite holds one (it always does for a key),
        // compared as field() values otherwise.
        const std::optional<double> idNumber = rows.number(idField);
        const QVariant id = idNumber ? QVariant() : rows.field(idField);
        const double r = Investment_Table(i, IWACC);
        for (;;) {
            at.place.field = "Amount";
            at.place.year = 0;
            const double a = numberAt(rows, amountField) * divide(g.Exchange_Rate, g.Quantity_Divisor);
            at.place.field = "YI";
            const int year = toIndex(wholeYear(numberAt(rows, yearField)));
            at.place.year = year;
            at.place.field = "MI";
            const double month = numberAt(rows, monthField);
            at.place.field = nullptr;
            // Stored as the year-end value divided by (1 + r); Compound_Outlays multiplies back.
            Investment_Flows(FlowKind::Outlay, i, year) += divide((1.0 + ((12.0 - month) * r) / 12.0) * a, r + 1.0);
            Nominal_Outlays(i, year) += a;
            if (!rows.moveNext())
                return;
            if (idNumber ? rows.number(idField) != idNumber : rows.field(idField) != id)
                break;
        }
    }
}

void Calculations::Compound_Outlays()
{
    const int ic = investmentCount();
    Locating at(d->failedAt);
    for (int i = 1; i <= ic; ++i) {
        at.place.investment = i;
        const double r = Investment_Table(i, IWACC);
        const bool workingCapital = Investment_Table(i, Category) == WorkingCapitalCategory;
        const int from = toIndex(Investment_Table(i, First_Outlay_Year));
        const int to = toIndex(Investment_Table(i, Of_Use_Year));
        for (int y = from; y <= to; ++y) {
            at.place.year = y;
            double &flow = Investment_Flows(FlowKind::Outlay, i, y);
            flow = -flow * (r + 1.0);
            if (workingCapital)
                WC_Outlay_Series(y) += flow;
        }
    }
    const int y0 = currentYear();
    const int last = lastYear();
    if (last > y0 + 1) {
        Future_Investments.redim(IndexRange{y0 + 1, last});
        for (int i = 1; i <= ic; ++i)
            for (int y = y0 + 1; y <= last; ++y)
                Future_Investments(y) -= Investment_Flows(FlowKind::Outlay, i, y);
    }
}

void Calculations::Release_Working_Capital()
{
    const int ic = investmentCount();
    Locating at(d->failedAt);
    for (int i = 1; i <= ic; ++i) {
        if (Investment_Table(i, Category) != WorkingCapitalCategory)
            continue;
        at.place.investment = i;
        const int o = toIndex(Investment_Table(i, Of_Use_Year));
        const int from = toIndex(Investment_Table(i, First_Outlay_Year));
        // Outlays of the off-use year itself are not released.
        for (int y = from; y <= o - 1; ++y) {
            Investment_Flows(FlowKind::Outlay, i, o) =
                Investment_Flows(FlowKind::Outlay, i, o) -
                divide(CPI_Series(o) * Investment_Flows(FlowKind::Outlay, i, y), CPI_Series(y));
            Nominal_Outlays(i, o) = Nominal_Outlays(i, o) - Nominal_Outlays(i, y);
        }
    }
}

// ---- Demand, totals, unit rate ------------------------------------------------------------

void Calculations::Solve_Investment_Demand()
{
    const int ic = investmentCount();
    const int start = startYear();
    Locating at(d->failedAt);
    // The price change of each year against the one before, the same for every investment
    // and pass: CPI_Series(y) / CPI_Series(y - 1), divided once (none where the divisor is 0).
    const IndexRange cpiYears = CPI_Series.isDimensioned() ? CPI_Series.range() : IndexRange{};
    std::vector<double> change;
    std::vector<char> noChange;
    for (int y = cpiYears.lower + 1; y <= cpiYears.upper; ++y) {
        const double previousCpi = CPI_Series(y - 1);
        noChange.push_back(previousCpi == 0.0);
        change.push_back(previousCpi == 0.0 ? 0.0 : CPI_Series(y) / previousCpi);
    }
    for (int p = 1; p <= 3; ++p) {
        for (int i = 1; i <= ic; ++i) {
            at.place.investment = i;
            at.place.year = 0;
            const double r = Investment_Table(i, IWACC);
            const double u = Investment_Table(i, In_Use_Year);
            const double m = Investment_Table(i, In_Use_Month);
            const int o = toIndex(Investment_Table(i, Of_Use_Year));
            const double level = Demand_Trials(i, 1, p);
            Work_Series.redim(IndexRange{start, o});
            // The demand rule: nothing before the in-use year; the months in use of the in-use
            // year; then the larger of last year's demand and the level, carried forward by one
            // year of price change.
            const auto carried = [&](int y) { return !(y < u) && !(y == std::trunc(u)); };
            // Where every year the rule reads lies in the arrays (the run's own years), the
            // rows are walked without a check per year; otherwise year by year, failing where
            // a year is missing.
            const bool inRange = Investment_Flows.contains(FlowKind::Net, i, start) &&
                                 Investment_Flows.contains(FlowKind::Net, i, o) && CPI_Series.contains(o) &&
                                 CPI_Series.contains(start) &&
                                 (!carried(start) ||
                                  (Investment_Flows.contains(FlowKind::Demand, i, start - 1) &&
                                   CPI_Series.contains(start - 1)));
            if (inRange) {
                double *demand = &Investment_Flows(FlowKind::Demand, i, start);
                double *net = &Investment_Flows(FlowKind::Net, i, start);
                const double *outlay = &Investment_Flows(FlowKind::Outlay, i, start);
                double *work = Work_Series.values().data();
                // Last year's demand, kept from the year before rather than read back.
                double previous = carried(start) ? demand[-1] : 0.0;
                const double inUse = std::trunc(u);
                for (int y = start, k = 0; y <= o; ++y, ++k) {
                    double value;
                    if (y < u) {
                        value = 0.0;
                    } else if (y == inUse) {
                        value = (12.0 - m + 1.0) * level / 12.0;
                    } else {
                        const auto c = std::size_t(y - cpiYears.lower - 1);
                        if (noChange[c]) {
                            at.place.year = y;
                            raise(Error::divisionByZero());
                        }
                        value = previous < level ? change[c] * level : change[c] * previous;
                    }
                    demand[k] = value;
                    net[k] = value + outlay[k];
                    work[k] = net[k];
                    previous = value;
                }
            } else {
                for (int y = start; y <= o; ++y) {
                    at.place.year = y;
                    double value;
                    if (y < u) {
                        value = 0.0;
                    } else if (y == std::trunc(u)) {
                        value = (12.0 - m + 1.0) * level / 12.0;
                    } else {
                        const double previous = Investment_Flows(FlowKind::Demand, i, y - 1);
                        const double c = divide(CPI_Series(y), CPI_Series(y - 1));
                        value = previous < level ? c * level : c * previous;
                    }
                    Investment_Flows(FlowKind::Demand, i, y) = value;
                    Investment_Flows(FlowKind::Net, i, y) = value + Investment_Flows(FlowKind::Outlay, i, y);
                    Work_Series(y) = Investment_Flows(FlowKind::Net, i, y);
                }
            }
            at.place.year = 0;
            Demand_Trials(i, 2, p) = NPV(r, Work_Series.values());
            if (p == 1) {
                Demand_Trials(i, 1, 2) = 1000.0;
            } else if (p == 2) {
                // The NPV is a straight line in the level: one secant step gives its zero.
                const double t1 = Demand_Trials(i, 1, 1), t2 = Demand_Trials(i, 1, 2);
                const double n1 = Demand_Trials(i, 2, 1), n2 = Demand_Trials(i, 2, 2);
                Demand_Trials(i, 1, 3) = t2 - divide((t2 - t1) * n2, n2 - n1);
            }
        }
    }
}

void Calculations::Total_Investment_Flows()
{
    const int ic = investmentCount();
    const int start = startYear();
    const int last = lastYear();
    Work_Series.redim(IndexRange{start, last});
    if (ic < 1 || !Investment_Flows.contains(1, 1, start) || !Investment_Flows.contains(3, ic + 1, last)) {
        // Years outside the arrays: the failure where the first of them is touched.
        for (int i = 1; i <= ic; ++i)
            for (int y = start; y <= last; ++y) {
                for (int k = 1; k <= 3; ++k)
                    Investment_Flows(k, ic + 1, y) += Investment_Flows(k, i, y);
                Work_Series(y) += Investment_Flows(FlowKind::Net, i, y);
            }
        return;
    }
    // Row by row; each sum still takes the investments in ascending order.
    const int years = last - start + 1;
    double *work = Work_Series.values().data();
    for (int i = 1; i <= ic; ++i) {
        for (int k = 1; k <= 3; ++k) {
            double *total = &Investment_Flows(k, ic + 1, start);
            const double *flow = &Investment_Flows(k, i, start);
            for (int y = 0; y < years; ++y)
                total[y] += flow[y];
        }
        const double *net = &Investment_Flows(FlowKind::Net, i, start);
        for (int y = 0; y < years; ++y)
            work[y] += net[y];
    }
}

void Calculations::Find_Unit_Rate()
{
    Unit_Rate = IRR(Work_Series.values());
}

void Calculations::Build_NPV_Development()
{
    const int total = investmentCount() + 1;
    const int start = startYear();
    const int last = lastYear();
    for (int y = start; y <= last; ++y) {
        if (y == start) {
            NPV_Demand_Series(y) = Investment_Flows(FlowKind::Net, total, start);
            continue;
        }
        Work_Series.redim(IndexRange{start + 1, y});
        for (int k = start + 1; k <= y; ++k)
            Work_Series(k) = Investment_Flows(FlowKind::Net, total, k);
        NPV_Demand_Series(y) = NPV(Unit_Rate, Work_Series.values()) + NPV_Demand_Series(start);
    }
}

// ---- Cash flow table ----------------------------------------------------------------------

void Calculations::Calculate_Cash_Flow()
{
    using namespace CashFlowColumn;
    Check_Cash_Flow_Years();

    const Global_Variables &g = m_ctx.g;
    const int start = startYear();
    const int first = firstYear();
    const int last = lastYear();
    const int total = investmentCount() + 1;

    // Cash_Flow_Input: read for First_Year..Last_Year, 0 elsewhere.
    OffsetArray<double, 1> unitId, sales, costs, workingCapital, nsi;
    for (auto *a : {&unitId, &sales, &costs, &workingCapital, &nsi})
        a->redim(IndexRange{start, last});
    {
        const auto data = d->store.cashFlowData(m_ctx.db.Main_Database, g.Current_BU_ID, first, last);
        Snapshot &rows = *data;
        const int unitField = requiredField(rows, "BU_id"), yearField = requiredField(rows, "Year"),
                  salesField = requiredField(rows, "Sales"), costsField = requiredField(rows, "Costs"),
                  wcField = requiredField(rows, "Working_Capital"), nsiField = requiredField(rows, "N_S_I");
        rows.moveFirst();
        const double f = divide(g.Exchange_Rate, g.Quantity_Divisor);
        Locating at(d->failedAt, "Cash_Flow_Data");
        for (int n = 1; n <= last - first + 1; ++n) {
            at.place.year = 0;
            at.place.field = "Year";
            const int y = toIndex(wholeYear(numberOf(rows.field(yearField))));
            at.place.year = y;
            at.place.field = "BU_id";
            unitId(y) = numberOrZero(rows.field(unitField));
            at.place.field = "Sales";
            sales(y) = numberOrZero(rows.field(salesField)) * f;
            at.place.field = "Costs";
            costs(y) = numberOrZero(rows.field(costsField)) * f;
            at.place.field = "Working_Capital";
            workingCapital(y) = numberOrZero(rows.field(wcField)) * f;
            at.place.field = "N_S_I";
            nsi(y) = numberOrZero(rows.field(nsiField)) * f;
            at.place.field = nullptr;
            rows.moveNext();
        }
    }

    Cash_Flow_Table.redim(IndexRange{start, last}, IndexRange{1, Count});
    Cash_Flow_Series.redim(IndexRange{start, last});
    // Once a year in use has no cash flow data at all, no later year has an NPV_CF.
    bool gap = false;
    for (int y = start; y <= last; ++y) {
        auto cell = [&](int c) -> double { return *Cash_Flow_Table(y, c); };
        Cash_Flow_Table(y, Unit_ID) = unitId(y);
        Cash_Flow_Table(y, Sales) = sales(y);
        Cash_Flow_Table(y, Costs) = -costs(y);
        Cash_Flow_Table(y, OS) = cell(Sales) + cell(Costs);
        Cash_Flow_Table(y, WC) = workingCapital(y);
        // A fall in working capital is a positive movement; where last year's level is
        // missing, last year's working-capital investment stands in for it.
        double wcm = 0.0;
        if (y != start) {
            if (workingCapital(y - 1) != 0.0 && workingCapital(y) != 0.0)
                wcm = workingCapital(y - 1) - workingCapital(y);
            else if (workingCapital(y - 1) == 0.0 && WC_Outlay_Series(y - 1) != 0.0)
                wcm = -WC_Outlay_Series(y - 1) - workingCapital(y);
        }
        Cash_Flow_Table(y, WCM) = wcm;
        Cash_Flow_Table(y, NSI) = -nsi(y);
        Cash_Flow_Table(y, OCF) = (cell(OS) + cell(WCM)) + cell(NSI);
        Cash_Flow_Table(y, OCFD) = Investment_Flows(FlowKind::Demand, total, y);
        Cash_Flow_Table(y, CVA) = cell(OCF) == 0.0 ? 0.0 : cell(OCF) - cell(OCFD);
        Cash_Flow_Table(y, CVAI) = cell(OCFD) == 0.0 ? 0.0 : cell(OCF) / cell(OCFD);
        Cash_Flow_Table(y, SI) = Investment_Flows(FlowKind::Outlay, total, y);
        Cash_Flow_Table(y, CF) = cell(OCF) + cell(SI);
        Cash_Flow_Series(y) = cell(CF);
        Cash_Flow_Table(y, NPV_CFD) = NPV_Demand_Series(y);

        CashFlowCell npvCf;
        if (y == start) {
            npvCf = Cash_Flow_Series(start);
        } else {
            Work_Series.redim(IndexRange{start + 1, y});
            for (int k = start + 1; k <= y; ++k)
                Work_Series(k) = Cash_Flow_Series(k);
            if (cell(OCFD) != 0.0) {
                const bool hasData =
                    cell(Sales) != 0.0 || cell(Costs) != 0.0 || cell(WC) != 0.0 || cell(WCM) != 0.0 || cell(NSI) != 0.0;
                if (hasData)
                    npvCf = NPV(Unit_Rate, Work_Series.values()) + Cash_Flow_Series(start);
                else
                    gap = true;
            }
        }
        if (gap)
            npvCf.reset();
        Cash_Flow_Table(y, NPV_CF) = npvCf;
    }
}

// ---- Result tables ------------------------------------------------------------------------

void Calculations::Write_Cash_Flow_Results()
{
    using namespace CashFlowColumn;
    const Global_Variables &g = m_ctx.g;
    const auto rewrite = d->store.rewriteCashFlowResults(m_ctx.db.Main_Database);
    TableRewrite &table = *rewrite;
    const int start = startYear();
    const int last = lastYear();
    fillTable(table, [&] {
        for (int y = start; y <= last; ++y) {
            const int y0 = currentYear();
            table.bind(1, y);
            table.bind(2, cashFlowValue(y, Sales));
            // Sales in prices of the current year.
            const double realSales = divide(CPI_Series(y0) * cashFlowValue(y, Sales), CPI_Series(y));
            if (realSales == 0.0)
                table.bindNull(3);
            else
                table.bind(3, realSales);
            table.bind(4, cashFlowValue(y, Costs));
            table.bind(5, cashFlowValue(y, OS));
            table.bind(6, cashFlowValue(y, WC));
            table.bind(7, cashFlowValue(y, WCM));
            table.bind(8, cashFlowValue(y, NSI));
            table.bind(9, cashFlowValue(y, OCF));
            table.bind(10, cashFlowValue(y, OCFD));
            table.bind(11, cashFlowValue(y, CVA));
            table.bind(12, cashFlowValue(y, CVAI));
            table.bind(13, cashFlowValue(y, SI));
            table.bind(14, cashFlowValue(y, CF));
            table.bind(15, int(g.Current_BU_ID));
            table.bind(16, cashFlowValue(y, NPV_CFD));
            if (const CashFlowCell npvCf = Cash_Flow_Table(y, NPV_CF))
                table.bind(17, *npvCf);
            else
                table.bindNull(17);
            table.bind(18, 1);
            check(table.store());
        }
    });
}

void Calculations::Write_SI_Ledger()
{
    const Global_Variables &g = m_ctx.g;
    const auto rewrite = d->store.rewriteSILedger(m_ctx.db.Main_Database);
    TableRewrite &table = *rewrite;
    const int ic = investmentCount();
    Ledger_Totals.redim(IndexRange{1, ic}, IndexRange{1, 2});
    fillTable(table, [&] {
        for (int i = 1; i <= ic; ++i) {
            if (g.Last_Year.isEmpty()) {
                m_ctx.messages.plain(QStringLiteral(" FirstYear and/or LastYear are not defined"));
                return;
            }
            const int y0 = currentYear();
            const int start = startYear();
            const int last = lastYear();
            const bool workingCapital = Investment_Table(i, InvestmentAttribute::Category) == WorkingCapitalCategory;
            const int offUse = toIndex(Investment_Table(i, InvestmentAttribute::Of_Use_Year));
            for (int y = start; y <= last; ++y) {
                // The release of a working-capital investment is not an outlay.
                if (workingCapital && y == offUse)
                    continue;
                Ledger_Totals(i, 1) += Nominal_Outlays(i, y);
                Ledger_Totals(i, 2) += divide(CPI_Series(y0 - 1) * Nominal_Outlays(i, y), CPI_Series(y));
            }
            table.bind(1, Ledger_Totals(i, 1));
            table.bind(2, Ledger_Totals(i, 2));
            table.bindWhole(3, Investment_Table(i, InvestmentAttribute::ID));
            const bool lastYearInRange = start <= y0 - 1 && y0 - 1 <= last;
            table.bind(4, lastYearInRange ? Investment_Flows(FlowKind::Net, i, y0 - 1) : 0.0);
            table.bindWhole(5, Investment_Table(i, InvestmentAttribute::First_Outlay_Year));
            table.bind(6, double(g.Quantity_Divisor));
            check(table.store());
        }
    });
}

void Calculations::Write_SI_Graphs()
{
    siGraphsRows = {};
    const auto rewrite = d->store.rewriteSIGraphs(m_ctx.db.Main_Database);
    TableRewrite &table = *rewrite;
    const int ic = investmentCount();
    const int first = firstYear();
    const int last = lastYear();
    const int y0 = currentYear();
    fillTable(table, [&] {
        for (int y = first; y <= last && ic >= 1; ++y) {
            // In prices of the current year (as siGraphsOcfd gives the OCFD); the year's price
            // index is read once, and fails where the year's first row would.
            const double now = CPI_Series(y0), then = CPI_Series(y);
            for (int i = 1; i <= ic; ++i) {
                table.bind(1, y);
                const double outlays = now * Nominal_Outlays(i, y);
                if (then == 0.0)
                    raise(Error::divisionByZero());
                table.bind(2, outlays / then);
                table.bind(3, now * Investment_Flows(FlowKind::Demand, i, y) / then);
                table.bindWhole(4, Investment_Table(i, InvestmentAttribute::Category));
                table.bind(5, 1);
                check(table.store());
            }
        }
    });
    siGraphsRows = {first, last, ic, y0};
}

double Calculations::siGraphsOcfd(int investment, int year, int y0) const
{
    return divide(CPI_Series(y0) * Investment_Flows(FlowKind::Demand, investment, year), CPI_Series(year));
}

std::optional<Error> Calculations::categorizedOcfd(int from, int to, std::vector<CategoryYear> &years) const
{
    years.clear();
    const SIGraphsRows &rows = siGraphsRows;
    if (rows.investments < 1)
        return std::nullopt;
    const int lower = std::max(from, rows.first);
    const int upper = std::min(to, rows.last);
    if (lower > upper)
        return std::nullopt;
    try {
        years.resize(size_t(upper - lower + 1));
        for (int y = lower; y <= upper; ++y)
            years[size_t(y - lower)].year = y;
        for (int i = 1; i <= rows.investments; ++i) {
            // The category as its INTEGER column holds it: only a whole number 1..7 matches
            // one of the categories (NaN is stored as NULL, 2.5 stays 2.5).
            const double category = Investment_Table(i, InvestmentAttribute::Category);
            if (!(category >= 1.0 && category <= 7.0 && category == std::trunc(category)))
                continue;
            const size_t c = size_t(category) - 1;
            // Each sum still takes its investments in ascending order, as the rows come.
            for (int y = lower; y <= upper; ++y) {
                const double ocfd = siGraphsOcfd(i, y, rows.currentYear);
                // NaN is stored as NULL, which the sum leaves out.
                if (std::isnan(ocfd))
                    continue;
                std::optional<double> &sum = years[size_t(y - lower)].sums[c];
                sum = sum.value_or(0.0) + ocfd;
            }
        }
    } catch (const EngineError &e) {
        years.clear();
        return e;
    } catch (const std::bad_alloc &) {
        years.clear();
        return Error{7, QStringLiteral("Out of memory")};
    }
    // A sum that ends in NaN (infinities of both signs) comes back from SQL as NULL.
    for (CategoryYear &year : years)
        for (std::optional<double> &sum : year.sums)
            if (sum && std::isnan(*sum))
                sum.reset();
    return std::nullopt;
}

void Calculations::Write_Report_Header()
{
    const Global_Variables &g = m_ctx.g;
    check(d->store.writeReportHeader(
        m_ctx.db.Main_Database,
        {g.Current_BU_Name,
         QStringLiteral("Currency: ") + g.Quantity_Suffix.toString() + g.Currency_Abbreviation.toString(),
         g.Currency_Abbreviation.toSql(),
         QStringLiteral("Period: ") + g.Period_From.toString() + QStringLiteral(" - ") +
             QString::number(g.Period_To)}));
}

} // namespace tarvik
