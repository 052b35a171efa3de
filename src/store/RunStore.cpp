/*
 * The SQL of a calculation run: it reads a unit's investments, outlays, years and CPI rows, and
 * writes the year list, the result tables and the report header. Inside a transaction one joined
 * query can serve several steps: readYearsFromInvestments keeps the investments and, where it can,
 * the outlays, and takeInvestments and takeOutlays hand them out once. When the unit, the
 * connection or the transaction does not fit, they query again. Most reads share the statements
 * kept in m_statements. The last part serves the value drivers and the benchmark run with small
 * reads and writes.
 */
#include "RunStore.h"

#include <cmath>

#include "KeptQuery.h"
#include "QtBinding.h"
#include "Sql.h"
#include "VersionedWrite.h"

#include <QSqlQuery>

#include <sqlite3.h>

namespace tarvik {

namespace {

// The three methods for the result tables differ only in the table and the column list they pass
// here.
std::unique_ptr<TableRewrite> rewrite(StatementCache &kept, const QSqlDatabase &db, const char *table,
                                      const char *columns)
{
    return std::make_unique<TableRewrite>(kept, db, table, columns);
}

} // namespace

RunStore::RunStore() = default;
RunStore::~RunStore() = default;

// ---- Year range ---------------------------------------------------------------------------

QVariant RunStore::outlayInvestmentCount(const QSqlDatabase &db, int unit)
{
    return scalarOf(m_statements, db,
                    // The investments with an outlay; EXISTS needs no temporary table for the distinct count.
                    QStringLiteral("SELECT count(*) FROM Investment i WHERE i.BU_ID = :unit AND "
                                   "EXISTS (SELECT 1 FROM Sub_Investment s WHERE s.Investment_ID = i.ID)"),
                    {{":unit", unit}});
}

// The join leaves out investments without an outlay; one with several outlays is met several
// times, which does not matter to min and max. Without a GROUP BY there is one row even when
// nothing matches, with NULL in all three columns. readYearsFromInvestments works out the same
// three values from rows already read.
std::unique_ptr<Snapshot> RunStore::yearRange(const QSqlDatabase &db, int unit)
{
    return std::make_unique<Snapshot>(
        m_statements, db,
        QStringLiteral("SELECT min(i.In_Use_Year) AS In_Use_Year, max(i.Of_Use_Year) AS Of_Use_Year, "
                       "min(s.YI) AS YI FROM Investment i JOIN Sub_Investment s ON s.Investment_ID = i.ID "
                       "WHERE i.BU_ID = :unit"),
        std::initializer_list<Bind>{{":unit", unit}});
}

void RunStore::keepYearRows(const QSqlDatabase &db, int unit, YearRows rows)
{
    // Rows kept earlier are dropped even when the new ones are not kept. Outside a transaction
    // nothing is kept, because another writer could change the tables before the rows are taken.
    m_yearRows.reset();
    if (inTransaction(db))
        m_yearRows = KeptYearRows{sqliteHandle(db), unit, std::move(rows)};
}

std::optional<RunStore::YearRows> RunStore::takeYearRows(const QSqlDatabase &db, int unit)
{
    // Moving from an optional does not empty it, so the reset does. The rows are given out once at
    // most, and a call for another unit or connection drops them as well.
    std::optional<KeptYearRows> kept = std::move(m_yearRows);
    m_yearRows.reset();
    // Only inside the transaction they were read in could the rows not have changed since.
    if (!kept || kept->unit != unit || kept->handle != sqliteHandle(db) || !inTransaction(db))
        return std::nullopt;
    return std::move(kept->rows);
}

// Reads the investments once for the count, the year range and the later takeInvestments. True
// means that rows.count is set and the investments are kept; rows.ranged tells whether the range
// was worked out too. On false nothing is kept, and the separate queries have to do the work.
bool RunStore::readYearsFromInvestments(const QSqlDatabase &db, int unit, YearRows &rows)
{
    // Cleared before the first return, so that rows of an earlier call cannot be taken after this
    // one has failed.
    m_investments.reset();
    m_outlays.reset();
    if (!inTransaction(db))
        return false;
    std::unique_ptr<Snapshot> investmentRows = investmentsWithOutlays(db, unit);
    try {
        // A failure here is left to the step that reads the investments, as before.
        if (!investmentRows) {
            // The plain query brings no outlays, so m_outlays stays empty on this path and
            // takeOutlays reads them itself.
            investmentRows = investments(db, unit);
            if (!investmentRows->keepRows() || investmentRows->keptFailure())
                return false;
        }
    } catch (const EngineError &) {
        return false;
    }
    const Snapshot &kept = *investmentRows;
    // One row per investment with outlays: what outlayInvestmentCount() counts.
    rows.count = QVariant(qlonglong(kept.keptRows()));
    // The range over the same rows: min() and max() of whole numbers, empty values left out,
    // none when all are empty. Other values are compared as SQL compares them: the query then.
    const auto extreme = [](const std::vector<std::optional<qint64>> &values, bool largest) {
        // Of 2021, an empty value and 2018 the smallest is 2018 and the largest 2021. The first
        // value found is taken as it is, so no starting limit is needed.
        std::optional<qint64> best;
        for (const std::optional<qint64> &v : values)
            if (v && (!best || (largest ? *v > *best : *v < *best)))
                best = v;
        // With no value at all the result is a null variant of text type, not an invalid one.
        return best ? QVariant(qlonglong(*best)) : QVariant(QMetaType::fromType<QString>());
    };
    std::vector<std::optional<qint64>> inUse, offUse, firstOutlay;
    // Each of the three columns must hold whole numbers or empty values throughout. If one does
    // not, none of the range is set, while the count above still holds.
    if (kept.keptIntegers(kept.indexOf("In_Use_Year"), inUse) && kept.keptIntegers(kept.indexOf("Of_Use_Year"), offUse) &&
        kept.keptIntegers(kept.indexOf("YI"), firstOutlay)) {
        // The same choice as in yearRange: the earliest year in use, the latest year of the end of
        // use and the earliest outlay.
        rows.inUse = extreme(inUse, false);
        rows.offUse = extreme(offUse, true);
        rows.firstOutlay = extreme(firstOutlay, false);
        rows.ranged = true;
    }
    m_investments = KeptInvestments{sqliteHandle(db), unit, std::move(investmentRows)};
    return true;
}

// Reads investments and outlays in one join and cuts the result into the two snapshots that
// investments() and outlays() would give. The outlays go to m_outlays, the investments to the
// caller. Null stands for a failure or any doubt about the order, and m_outlays is then left as it
// was.
std::unique_ptr<Snapshot> RunStore::investmentsWithOutlays(const QSqlDatabase &db, int unit)
{
    // The rows of outlays(), each with its investment's fields.
    std::unique_ptr<Snapshot> joined;
    try {
        // Columns 0 to 6 belong to the investment, 7 to 9 are the outlay's amount, year and month.
        // The column numbers used further down depend on this order.
        joined = std::make_unique<Snapshot>(
            m_statements, db,
            QStringLiteral("SELECT i.ID AS ID, i.Category_ID AS Category_ID, i.IWACC AS IWACC, "
                           "i.In_Use_Year AS In_Use_Year, i.In_Use_Month AS In_Use_Month, "
                           "i.Of_Use_Year AS Of_Use_Year, i.Of_Use_Month AS Of_Use_Month, s.Amount AS Amount, "
                           "s.YI AS YI, s.MI AS MI FROM Business_Units b JOIN Investment i ON i.BU_ID = b.ID "
                           "JOIN Sub_Investment s ON s.Investment_ID = i.ID WHERE b.ID = :unit "
                           "ORDER BY i.ID, s.YI, s.MI"),
            std::initializer_list<Bind>{{":unit", unit}});
        // No rows: perhaps no unit row, which outlays() joins and investments() does not.
        // The investment's fields (after its ID) are one row's in each of its outlays.
        if (!joined->keepRows(7) || joined->keptFailure() || joined->keptRows() == 0)
            return nullptr;
    } catch (const EngineError &) {
        return nullptr;
    }
    // Only where the order of the outlays is the order of their keys (whole years and months,
    // no two alike in one investment) are they in the order outlays() reads them, whatever
    // the plan; and the first outlay of each investment then holds the min(YI) of investments().
    std::vector<std::optional<qint64>> ids, years, months;
    if (!joined->keptIntegers(0, ids) || !joined->keptIntegers(8, years) || !joined->keptIntegers(9, months))
        return nullptr;
    // Cells are listed as row and column. With investment 4 in rows 0 and 1 and investment 6 in
    // row 2, the investments get 8 cells each from rows 0 and 2, 16 in all, and the outlays 4
    // cells from each row, 12 in all.
    std::vector<std::pair<int, int>> investmentCells, outlayCells;
    const int n = joined->keptRows();
    for (int r = 0; r < n; ++r) {
        if (!ids[r] || !years[r] || !months[r])
            return nullptr;
        const bool first = r == 0 || *ids[r] != *ids[r - 1];
        // Each row is checked against the one before. A new investment must have a higher ID.
        // Within one, year and month must rise: 2023/11 followed by 2024/2 passes, but a second
        // 2024/2 fails, since two outlays of one month could come in either order.
        if (r > 0 && (first ? *ids[r] < *ids[r - 1]
                            : *years[r] < *years[r - 1] || (*years[r] == *years[r - 1] && *months[r] <= *months[r - 1])))
            return nullptr;
        if (first) {
            for (int c = 0; c < 7; ++c)
                investmentCells.emplace_back(r, c);
            // Added last because the cells of a row must follow the column names given to
            // keptPart, where YI stands at the end.
            investmentCells.emplace_back(r, 8);
        }
        for (const int c : {0, 7, 8, 9})
            outlayCells.emplace_back(r, c);
    }
    std::unique_ptr<Snapshot> outlayRows = joined->keptPart({"ID", "Amount", "YI", "MI"}, outlayCells);
    std::unique_ptr<Snapshot> investmentRows =
        joined->keptPart({"ID", "Category_ID", "IWACC", "In_Use_Year", "In_Use_Month", "Of_Use_Year", "Of_Use_Month", "YI"},
                         investmentCells);
    // Nothing is stored until both parts exist, so outlays are not kept without the investments
    // cut from the same rows.
    if (!outlayRows || !investmentRows)
        return nullptr;
    m_outlays = KeptInvestments{sqliteHandle(db), unit, std::move(outlayRows)};
    return investmentRows;
}

// ---- Years and Cash_Flow_Data -------------------------------------------------------------

QVariant RunStore::cashFlowYearCount(const QSqlDatabase &db, int unit, const QVariant &first, const QVariant &last)
{
    // Both ends are included: 2020 to 2024 gives 5 when each year has one row. If either end is
    // NULL, no row matches and the count is 0.
    return scalarOf(
        m_statements, db,
        QStringLiteral("SELECT count(*) FROM Cash_Flow_Data WHERE BU_id = :unit AND Year BETWEEN :first AND :last"),
        {{":unit", unit}, {":first", first}, {":last", last}});
}

// Unlike yearRange this takes in investments without outlays. A unit with no investments still
// gives one row, with both years NULL.
std::unique_ptr<Snapshot> RunStore::investmentYears(const QSqlDatabase &db, int unit)
{
    return std::make_unique<Snapshot>(
        m_statements, db,
        QStringLiteral("SELECT min(i.In_Use_Year) AS InUseYear, max(i.Of_Use_Year) AS LastYear "
                       "FROM Business_Units b JOIN Investment i ON i.BU_ID = b.ID WHERE b.ID = :unit"),
        std::initializer_list<Bind>{{":unit", unit}});
}

// Replaces the whole list, both ends included: 2022 to 2025 gives four rows. With `from` above
// `to` the list ends up empty. The delete and the inserts share one transaction, so a list half
// written is not committed.
std::optional<Error> RunStore::writeYears(const QSqlDatabase &db, int from, int to)
{
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    if (auto e = execute(db, QStringLiteral("DELETE FROM main.Years")))
        return e;
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO main.Years (Year) VALUES (?)")))
        return errorOf(insert);
    for (int y = from; y <= to; ++y) {
        insert.bindValue(0, y);
        if (!insert.exec())
            return errorOf(insert);
    }
    // The statement is finished first, so that it is no longer active on the connection when the
    // transaction ends.
    insert.finish();
    return t.commit();
}

// Reads in the order of rowid, which for the rows of writeYears is ascending by year, as it
// inserts them so.
std::unique_ptr<Snapshot> RunStore::years(const QSqlDatabase &db)
{
    return std::make_unique<Snapshot>(m_statements, db, QStringLiteral("SELECT Year FROM main.Years ORDER BY rowid"),
                                      std::initializer_list<Bind>{});
}

// No order is asked for, so the caller must not rely on the years coming sorted.
std::unique_ptr<Snapshot> RunStore::cashFlowYears(const QSqlDatabase &db, int unit)
{
    return std::make_unique<Snapshot>(m_statements, db,
                                      QStringLiteral("SELECT Year, BU_ID FROM Cash_Flow_Data WHERE BU_ID = :unit"),
                                      std::initializer_list<Bind>{{":unit", unit}});
}

// Only the year and the unit are given, so the other columns take the defaults of the table. The
// rows and their history entries are committed together, and an error on any year returns before
// the commit.
std::optional<Error> RunStore::addCashFlowYears(const QSqlDatabase &db, int unit, const QList<QVariant> &years)
{
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    // The rows go to the local file's own tables only when it holds the copy of a server's
    // (a server's years are added and filed there first): that copy keeps no history.
    QSqlQuery where(db);
    if (auto e = exec(where, QStringLiteral("SELECT count(CASE WHEN name = 'Cash_Flow_Data' THEN 1 END), "
                                            "count(CASE WHEN name = 'Change_History' THEN 1 END) "
                                            "FROM main.sqlite_master WHERE type = 'table'")))
        return e;
    // The years go unfiled in one case: the local file has a Cash_Flow_Data table of its own but
    // no Change_History, counts 1 and 0. With 1 and 1, or with 0 for the first because the table
    // is not the file's own, they are filed.
    const bool filed = !where.next() || where.value(0).toInt() == 0 || where.value(1).toInt() > 0;
    where.finish();
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO Cash_Flow_Data (Year, BU_id) VALUES (?, ?)")))
        return errorOf(insert);
    for (const QVariant &year : years) {
        insert.bindValue(0, year);
        insert.bindValue(1, unit);
        if (!insert.exec())
            return errorOf(insert);
        if (filed)
            if (auto e = VersionedWrite::recordAddedYear(db, unit, year))
                return e;
    }
    insert.finish();
    return t.commit();
}

// Both ends are included. A year without a row is simply missing from the result, so the caller
// cannot count on one row for each year of the range.
std::unique_ptr<Snapshot> RunStore::cashFlowData(const QSqlDatabase &db, int unit, int first, int last)
{
    return std::make_unique<Snapshot>(
        m_statements, db,
        QStringLiteral("SELECT * FROM Cash_Flow_Data WHERE BU_id = :unit AND Year BETWEEN :first AND :last "
                       "ORDER BY Year"),
        std::initializer_list<Bind>{{":unit", unit}, {":first", first}, {":last", last}});
}

// ---- CPI and investments ------------------------------------------------------------------

std::unique_ptr<Snapshot> RunStore::unitCurrency(const QSqlDatabase &db, int unit)
{
    // No row means that there is no such unit, while a NULL means a unit without a currency.
    return std::make_unique<Snapshot>(m_statements, db,
                                      QStringLiteral("SELECT Currency_ID FROM Business_Units WHERE ID = :unit"),
                                      std::initializer_list<Bind>{{":unit", unit}});
}

// The currency is compared as the value given, without cutting Currency_id to its integer part.
// Years without a figure in the table are missing from the result.
std::unique_ptr<Snapshot> RunStore::cpi(const QSqlDatabase &db, const QVariant &currency, int from, int to)
{
    return std::make_unique<Snapshot>(
        m_statements, db,
        QStringLiteral("SELECT Year, Currency_id, CPI FROM CPI WHERE Currency_id = :currency "
                       "AND Year BETWEEN :from AND :to ORDER BY Year"),
        std::initializer_list<Bind>{{":currency", currency}, {":from", from}, {":to", to}});
}

// The columns and their order must stay the same as in the investment part cut by
// investmentsWithOutlays, because takeInvestments may return either. The join leaves out
// investments without an outlay. Grouping by ID is enough for the other columns of Investment, as
// they are alike in all rows of a group.
std::unique_ptr<Snapshot> RunStore::investments(const QSqlDatabase &db, int unit)
{
    return std::make_unique<Snapshot>(
        m_statements, db,
        QStringLiteral("SELECT i.ID AS ID, i.Category_ID AS Category_ID, i.IWACC AS IWACC, "
                       "i.In_Use_Year AS In_Use_Year, i.In_Use_Month AS In_Use_Month, "
                       "i.Of_Use_Year AS Of_Use_Year, i.Of_Use_Month AS Of_Use_Month, min(s.YI) AS YI "
                       "FROM Investment i JOIN Sub_Investment s ON s.Investment_ID = i.ID "
                       "WHERE i.BU_ID = :unit GROUP BY i.ID ORDER BY i.ID"),
        std::initializer_list<Bind>{{":unit", unit}});
}

// Hands over the kept rows or, failing that, runs the query; the caller owns the snapshot either
// way. The kept rows are gone after one call, so a second call queries again.
std::unique_ptr<Snapshot> RunStore::takeInvestments(const QSqlDatabase &db, int unit)
{
    std::optional<KeptInvestments> kept = std::move(m_investments);
    m_investments.reset();
    // Only inside the transaction they were read in could the rows not have changed since.
    if (kept && kept->unit == unit && kept->handle == sqliteHandle(db) && inTransaction(db)) {
        // The caller reads from the first row on, whatever has been read from the snapshot before.
        kept->rows->rewind();
        return std::move(kept->rows);
    }
    return investments(db, unit);
}

// The outlays of one investment come together, by year and month; two of the same month have no
// fixed order between them. A change to the columns or the order has to be made in
// investmentsWithOutlays too, which cuts out the same rows.
std::unique_ptr<Snapshot> RunStore::outlays(const QSqlDatabase &db, int unit)
{
    return std::make_unique<Snapshot>(
        m_statements, db,
        QStringLiteral("SELECT i.ID AS ID, s.Amount AS Amount, s.YI AS YI, s.MI AS MI FROM Business_Units b "
                       "JOIN Investment i ON i.BU_ID = b.ID JOIN Sub_Investment s ON s.Investment_ID = i.ID "
                       "WHERE b.ID = :unit ORDER BY i.ID, s.YI, s.MI"),
        std::initializer_list<Bind>{{":unit", unit}});
}

// Works like takeInvestments but on its own slot, so the two can be called in either order. The
// slot is also empty when the investments had to come from the plain query; outlays() runs then.
std::unique_ptr<Snapshot> RunStore::takeOutlays(const QSqlDatabase &db, int unit)
{
    std::optional<KeptInvestments> kept = std::move(m_outlays);
    m_outlays.reset();
    // Only inside the transaction they were read in could the rows not have changed since.
    if (kept && kept->unit == unit && kept->handle == sqliteHandle(db) && inTransaction(db)) {
        kept->rows->rewind();
        return std::move(kept->rows);
    }
    return outlays(db, unit);
}

// ---- Result tables ------------------------------------------------------------------------

std::unique_ptr<TableRewrite> RunStore::rewriteCashFlowResults(const QSqlDatabase &db)
{
    // In SQLite a name without a schema finds a temporary table or view first; "main." makes sure
    // that the file's own table is meant.
    return rewrite(m_statements, db, "main.Cash_Flow_Results",
                   "Year, Sales, Real_Sales, Costs, OS, WC, WCM, NSI, OCF, OCFD, CVA, CVAI, SI, CF, BU_id, "
                   "NPV_CFD, NPV_CF, InPeriod");
}

std::unique_ptr<TableRewrite> RunStore::rewriteSILedger(const QSqlDatabase &db)
{
    return rewrite(m_statements, db, "main.SI_Ledger", "Inom, IReal, Investment_ID, OCFD, YI, Quantity");
}

std::unique_ptr<TableRewrite> RunStore::rewriteSIGraphs(const QSqlDatabase &db)
{
    return rewrite(m_statements, db, "main.SI_Graphs", "Year, SI, OCFD, Category_ID, InPeriod");
}

// Updates the row with the lowest rowid and inserts none, so an empty table gives an error instead
// of a new header.
std::optional<Error> RunStore::writeReportHeader(const QSqlDatabase &db, const ReportHeader &header)
{
    const QString sql = QStringLiteral("UPDATE main.Report_Header SET Business_Unit = :unit, Currency = :currency, "
                                       "Currency_Abbreviation = :abbreviation, Period = :period "
                                       "WHERE rowid = (SELECT min(rowid) FROM main.Report_Header)");
    const std::initializer_list<Bind> binds{{":unit", header.unit},
                                            {":currency", header.currency},
                                            {":abbreviation", header.abbreviation},
                                            {":period", header.period}};
    // An UPDATE that matches no row is a success to SQLite, so the count of rows has to tell.
    const auto updated = [](int rows) {
        return rows < 1 ? std::optional<Error>(Error::database(QStringLiteral("No current record."))) : std::nullopt;
    };
    // Raw where every value binds as the Qt driver would bind it; through Qt otherwise.
    sqlite3_stmt *s = m_statements.statement(db, sql);
    sqlite3 *handle = sqliteHandle(db);
    // A statement that is still being stepped cannot take new values, so a busy one is left alone.
    bool direct = s && handle && !sqlite3_stmt_busy(s);
    // Once `direct` is false no further value is bound. Those bound until then are cleared below,
    // before the other way is tried.
    for (const auto &[name, value] : binds)
        direct = direct && bindAsQt(s, sqlite3_bind_parameter_index(s, name), value) == Bound::Yes;
    if (direct) {
        // Worked out before the reset, because the error text describes the latest call on the
        // connection.
        const std::optional<Error> failure = sqlite3_step(s) == SQLITE_DONE
                                                 ? updated(sqlite3_changes(handle))
                                                 : Error::database(QString::fromUtf8(sqlite3_errmsg(handle)));
        sqlite3_reset(s);
        // sqlite3_reset keeps the bound values, so they are cleared separately. The kept statement
        // goes back idle and without this header's values.
        sqlite3_clear_bindings(s);
        return failure;
    }
    if (s)
        sqlite3_clear_bindings(s);
    // This way reports a failure by an exception, which is turned into the returned error.
    try {
        KeptQuery q(m_statements, db, sql, binds, false);
        return updated(q.query().numRowsAffected());
    } catch (const EngineError &e) {
        return Error(e);
    }
}

// ---- Value drivers and the benchmark run --------------------------------------------------

std::optional<Error> RunStore::clearBusinessRatio(const QSqlDatabase &db)
{
    // Removes the rows of all units, not of one.
    return execute(db, QStringLiteral("DELETE FROM Business_Ratio"));
}

// Checks nine figures before anything is written and returns the first that is not finite as an
// overflow, with the table and a text such as "field OSM = +infinity". Quantity, periods and
// shares are stored without this check.
std::optional<Error> RunStore::addBusinessRatio(const QSqlDatabase &db, const BusinessRatio &row)
{
    // A figure out of range would be stored as one and read back as a result.
    const std::pair<const char *, const QVariant *> figures[] = {
        {"Sales", &row.sales}, {"NPV_Sales", &row.npvSales}, {"OSM", &row.osm},   {"WCM", &row.wcm}, {"NSIM", &row.nsim},
        {"OCFDM", &row.ocfdm}, {"CVAI", &row.cvai},          {"OCF", &row.ocf},   {"OCFD", &row.ocfd}};
    for (const auto &[field, value] : figures) {
        // Only a value held as a double is tested; an empty or whole-number value goes on to the
        // insert.
        if (value->typeId() != QMetaType::Double || std::isfinite(value->toDouble()))
            continue;
        const double v = value->toDouble();
        Error e = Error::overflow();
        // NaN is asked for first: it is not greater than 0 and would otherwise be reported as
        // -infinity.
        e.where = QStringList{QStringLiteral("table Business_Ratio"),
                              QStringLiteral("field %1 = %2").arg(QLatin1String(field),
                                                                  std::isnan(v) ? QStringLiteral("NaN")
                                                                  : v > 0       ? QStringLiteral("+infinity")
                                                                                : QStringLiteral("-infinity"))};
        return e;
    }
    return execute(
        db,
        QStringLiteral("INSERT INTO Business_Ratio (BU_id, Sales, NPV_Sales, OSM, WCM, NSIM, OCFDM, CVAI, OCF, OCFD, "
                       "Quantity, StartPeriod, EndPeriod, Shares) VALUES (:unit, :sales, :npvSales, :osm, :wcm, "
                       ":nsim, :ocfdm, :cvai, :ocf, :ocfd, :quantity, :start, :end, :shares)"),
        {{":unit", row.unit},
         {":sales", row.sales},
         {":npvSales", row.npvSales},
         {":osm", row.osm},
         {":wcm", row.wcm},
         {":nsim", row.nsim},
         {":ocfdm", row.ocfdm},
         {":cvai", row.cvai},
         {":ocf", row.ocf},
         {":ocfd", row.ocfd},
         {":quantity", row.quantity},
         {":start", row.start},
         {":end", row.end},
         {":shares", row.shares}});
}

// Positions start at 1 and follow the ID: position 3 skips two rows. The condition is that of
// outlayInvestmentCount, so its count is the last valid position. False means a failed query as
// well as a position past the end, and `id` and `name` are then left as they were.
bool RunStore::investmentAt(const QSqlDatabase &db, int unit, int position, QVariant &id, QString &name)
{
    QSqlQuery q(db);
    if (exec(q,
             QStringLiteral("SELECT i.ID, i.Name FROM Investment i WHERE i.BU_ID = :unit AND EXISTS "
                            "(SELECT 1 FROM Sub_Investment s WHERE s.Investment_ID = i.ID) ORDER BY i.ID LIMIT 1 OFFSET :skip"),
             {{":unit", unit}, {":skip", position - 1}})
        || !q.next())
        return false;
    id = q.value(0);
    name = q.value(1).toString();
    return true;
}

// An empty name can mean a failed query, an unknown unit or a unit without a name; the caller
// cannot tell them apart.
QString RunStore::unitName(const QSqlDatabase &db, int unit)
{
    QSqlQuery q(db);
    if (exec(q, QStringLiteral("SELECT Name FROM Business_Units WHERE ID = :unit"), {{":unit", unit}}) || !q.next())
        return {};
    return q.value(0).toString();
}

// A missing unit is an error, but a unit whose Shares is NULL succeeds with a null value in `out`,
// so the caller still has to look at it.
std::optional<Error> RunStore::shares(const QSqlDatabase &db, int unit, QVariant &out)
{
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("SELECT ID, Shares FROM Business_Units WHERE ID = :unit"), {{":unit", unit}}))
        return e;
    if (!q.next())
        return Error::database(QStringLiteral("No current record."));
    out = q.value(1);
    return std::nullopt;
}

// A currency whose rate is missing, 0 or negative is left out, so the list may be shorter than
// expected and has to be searched by ID, not by position. When both currencies are the same, it
// comes once.
std::optional<Error> RunStore::ratesAboveZero(const QSqlDatabase &db, const QVariant &comparison, int unitCurrency,
                                              QList<CurrencyRate> &out)
{
    QSqlQuery q(db);
    if (auto e = exec(q,
                      QStringLiteral("SELECT ID, Rate_To_USD, Abbreviation FROM Currency "
                                     "WHERE Rate_To_USD > 0 AND (ID = :comparison OR ID = :unit) ORDER BY ID"),
                      {{":comparison", comparison}, {":unit", unitCurrency}}))
        return e;
    // Cleared only after the query has succeeded, so an error leaves the caller's list as it was.
    out.clear();
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toDouble()});
    return std::nullopt;
}

// Any value of Selected other than 0 counts as marked, so 1 and -1 both do, while NULL does not. A
// unit without a currency gets 0 as its currency.
std::optional<Error> RunStore::markedUnits(const QSqlDatabase &db, QList<MarkedUnit> &out)
{
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("SELECT ID, Currency_id, Name FROM main.Business_Units_Local "
                                        "WHERE Selected <> 0 ORDER BY ID")))
        return e;
    out.clear();
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).isNull() ? 0 : q.value(1).toInt(), q.value(2).toString()});
    return std::nullopt;
}

} // namespace tarvik
