#pragma once

#include "Snapshot.h"
#include "StatementCache.h"
#include "TableRewrite.h"
#include "core/Error.h"

#include <QList>
#include <QSqlDatabase>
#include <QVariant>

#include <memory>
#include <optional>

struct sqlite3;

namespace tarvik {

// The reads and writes of the calculation run, the value drivers and the benchmark run, on
// statements prepared once and kept for the next runs on the same connection.
//
// The record sets (Snapshot) and the single values are read as the run reads them: a failure
// throws the run's EngineError there, so that a step ends exactly where its read failed.
// Everything else gives its failure as a value.
class RunStore
{
public:
    RunStore();
    ~RunStore();
    RunStore(const RunStore &) = delete;
    RunStore &operator=(const RunStore &) = delete;

    StatementCache &statements() { return m_statements; }

    // ---- Year range ----
    // How many of the unit's investments have outlays.
    QVariant outlayInvestmentCount(const QSqlDatabase &db, int unit);
    // Fields YI (the first outlay year), In_Use_Year (the first in-use year), Of_Use_Year (the
    // last off-use year) over the unit's investments with outlays.
    std::unique_ptr<Snapshot> yearRange(const QSqlDatabase &db, int unit);
    // What the year range read, kept for a second reading inside the same transaction.
    struct YearRows
    {
        QVariant count;
        bool ranged = false;
        QVariant firstOutlay, inUse, offUse;
    };
    // Keeps `rows` for the next takeYearRows() of `unit` inside the transaction open now.
    void keepYearRows(const QSqlDatabase &db, int unit, YearRows rows);
    // The rows kept for `unit`, when still in the transaction they were read in; drops them.
    std::optional<YearRows> takeYearRows(const QSqlDatabase &db, int unit);
    void dropYearRows()
    {
        m_yearRows.reset();
        m_investments.reset();
    }
    // The year range of a run read from the unit's investments (the record set of
    // investments(), kept for the run's takeInvestments()) rather than by queries of its own:
    // the count and, where every year is a whole number or empty, the range (`ranged`), as
    // those queries give them. false where the record set cannot be kept (a failure reading
    // it, a record set not read directly); then nothing is kept.
    bool readYearsFromInvestments(const QSqlDatabase &db, int unit, YearRows &rows);

    // ---- Years and Cash_Flow_Data ----
    QVariant cashFlowYearCount(const QSqlDatabase &db, int unit, const QVariant &first, const QVariant &last);
    // Fields InUseYear and LastYear of the unit's investments (outlays or not).
    std::unique_ptr<Snapshot> investmentYears(const QSqlDatabase &db, int unit);
    // Rewrites the work table Years with from..to.
    std::optional<Error> writeYears(const QSqlDatabase &db, int from, int to);
    // Field Year of the work table Years, in its order.
    std::unique_ptr<Snapshot> years(const QSqlDatabase &db);
    // Field Year of the unit's Cash_Flow_Data rows.
    std::unique_ptr<Snapshot> cashFlowYears(const QSqlDatabase &db, int unit);
    // Adds an empty Cash_Flow_Data row of the unit for each year, all or none, each filed in
    // the change history of the data file it goes to.
    std::optional<Error> addCashFlowYears(const QSqlDatabase &db, int unit, const QList<QVariant> &years);
    // Every field of the unit's Cash_Flow_Data rows of first..last, by year.
    std::unique_ptr<Snapshot> cashFlowData(const QSqlDatabase &db, int unit, int first, int last);

    // ---- CPI and investments ----
    // Field Currency_ID of the unit.
    std::unique_ptr<Snapshot> unitCurrency(const QSqlDatabase &db, int unit);
    // Field CPI of the currency's years from..to, by year.
    std::unique_ptr<Snapshot> cpi(const QSqlDatabase &db, const QVariant &currency, int from, int to);
    // One row per investment with outlays, by ID: ID, Category_ID, IWACC, In_Use_Year,
    // In_Use_Month, Of_Use_Year, Of_Use_Month and YI (its first outlay year).
    std::unique_ptr<Snapshot> investments(const QSqlDatabase &db, int unit);
    // The record set of investments() that readYearsFromInvestments() kept, from before its
    // first row, when still in the transaction it was read in; else investments().
    std::unique_ptr<Snapshot> takeInvestments(const QSqlDatabase &db, int unit);
    // Fields ID, Amount, YI, MI of the unit's outlays, by investment, year, month.
    std::unique_ptr<Snapshot> outlays(const QSqlDatabase &db, int unit);

    // ---- Result tables ----
    // Year, Sales, Real_Sales, Costs, OS, WC, WCM, NSI, OCF, OCFD, CVA, CVAI, SI, CF, BU_id,
    // NPV_CFD, NPV_CF, InPeriod.
    std::unique_ptr<TableRewrite> rewriteCashFlowResults(const QSqlDatabase &db);
    // Inom, IReal, Investment_ID, OCFD, YI, Quantity.
    std::unique_ptr<TableRewrite> rewriteSILedger(const QSqlDatabase &db);
    // Year, SI, OCFD, Category_ID, InPeriod.
    std::unique_ptr<TableRewrite> rewriteSIGraphs(const QSqlDatabase &db);
    struct ReportHeader
    {
        QVariant unit, currency, abbreviation, period;
    };
    // Updates the single row of Report_Header; a table without a row is "No current record."
    std::optional<Error> writeReportHeader(const QSqlDatabase &db, const ReportHeader &header);

    // ---- Value drivers and the benchmark run ----
    std::optional<Error> clearBusinessRatio(const QSqlDatabase &db);
    struct BusinessRatio
    {
        QVariant unit, sales, npvSales, osm, wcm, nsim, ocfdm, cvai, ocf, ocfd, quantity, start, end, shares;
    };
    std::optional<Error> addBusinessRatio(const QSqlDatabase &db, const BusinessRatio &row);
    // The unit's Shares field; a unit that does not exist is "No current record."
    std::optional<Error> shares(const QSqlDatabase &db, int unit, QVariant &out);
    // The `position`-th (from 1) of the unit's investments with outlays, as the run reads
    // them: its ID and name, for an error report; false when there is none.
    bool investmentAt(const QSqlDatabase &db, int unit, int position, QVariant &id, QString &name);
    // The unit's name, empty when there is none.
    QString unitName(const QSqlDatabase &db, int unit);
    struct CurrencyRate
    {
        int id = 0;
        double rate = 0.0;
    };
    // The rates above 0 of the two currencies, by ID.
    std::optional<Error> ratesAboveZero(const QSqlDatabase &db, const QVariant &comparison, int unitCurrency,
                                        QList<CurrencyRate> &out);
    struct MarkedUnit
    {
        int id = 0;
        int currencyId = 0; // 0 when the unit has none
        QString name;
    };
    // The units marked in Business_Units_Local, by ID.
    std::optional<Error> markedUnits(const QSqlDatabase &db, QList<MarkedUnit> &out);

private:
    StatementCache m_statements;
    struct KeptYearRows
    {
        sqlite3 *handle = nullptr;
        int unit = 0;
        YearRows rows;
    };
    std::optional<KeptYearRows> m_yearRows;
    struct KeptInvestments
    {
        sqlite3 *handle = nullptr;
        int unit = 0;
        std::unique_ptr<Snapshot> rows;
    };
    std::optional<KeptInvestments> m_investments;
};

} // namespace tarvik
