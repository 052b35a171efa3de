/*
 * Copies the results of fixed SELECTs whole into a Table, and prepares the benchmarking work
 * table. read() picks its statement by Result and the two overviews build theirs; all three pass
 * the text to readAll(), so the caller holds no open query afterwards. markBenchmarkUnits() is the
 * one writer: it refills Business_Units_Local, then sets marks and cash flow checks in a
 * transaction. BenchmarkRatios joins that work table, so its CashFlowCheck column shows what is
 * stored there at the time.
 */
#include "CommandLineRows.h"

#include "Sql.h"
#include "StateQueries.h"
#include "Transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace tarvik::CommandLineRows {

namespace {

std::optional<Error> readAll(const QSqlDatabase &db, const QString &sql, Table &out)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (auto e = exec(q, sql))
        return e;
    const QSqlRecord r = q.record();
    // `out` is replaced once the statement has run, so a failing one leaves the caller's table as
    // it was. The field names come from the record, not from a row, so an empty result still has
    // its fields.
    out = {};
    for (int i = 0; i < r.count(); ++i)
        out.fields << r.fieldName(i);
    while (q.next()) {
        QVariantList row;
        row.reserve(r.count());
        for (int i = 0; i < r.count(); ++i)
            row << q.value(i);
        out.rows << row;
    }
    return std::nullopt;
}

QString sqlOf(Result which)
{
    switch (which) {
    case Result::CashFlowResults:
        return QStringLiteral(
            "SELECT Year, BU_id, Sales, Real_Sales, Costs, OS, WC, WCM, NSI, OCF, OCFD, CVA, CVAI, SI, "
            "CF, NPV_CFD, NPV_CF, InPeriod FROM main.Cash_Flow_Results ORDER BY Year");
    case Result::SILedger:
        return QStringLiteral(
            "SELECT Investment_ID, YI, Inom, IReal, OCFD, Quantity FROM main.SI_Ledger ORDER BY rowid");
    case Result::SIGraphs:
        return QStringLiteral("SELECT Year, Category_ID, OCFD, SI, InPeriod FROM main.SI_Graphs ORDER BY rowid");
    case Result::ReportHeader:
        return QStringLiteral("SELECT Business_Unit, Currency, Currency_Abbreviation, Period FROM main.Report_Header");
    case Result::BusinessRatio:
        return QStringLiteral("SELECT BU_id, Sales, NPV_Sales, OSM, WCM, NSIM, OCFDM, CVAI, OCF, OCFD, Quantity, "
                              "StartPeriod, EndPeriod, Shares FROM Business_Ratio ORDER BY rowid");
    case Result::BenchmarkRatios:
        // The inner join drops ratio rows whose unit is not in Business_Units; the left joins keep
        // a unit without a currency or work table row, with null in those columns.
        return QStringLiteral("SELECT r.BU_id, b.Name, c.Abbreviation, l.CashFlowCheck, r.Sales, r.NPV_Sales, r.OSM, "
                              "r.WCM, r.NSIM, r.OCFDM, r.CVAI, r.OCFD, r.OCF, r.Quantity, r.Shares "
                              "FROM Business_Ratio r JOIN Business_Units b ON b.ID = r.BU_id "
                              "LEFT JOIN Currency c ON c.ID = b.Currency_ID "
                              "LEFT JOIN main.Business_Units_Local l ON l.ID = r.BU_id ORDER BY b.ID");
    }
    return {};
}

} // namespace

QVariant Table::value(qsizetype row, const QString &field) const
{
    // A server gives unquoted names in lower case.
    qsizetype column = fields.indexOf(field);
    // Runs only when the exact spelling was not found, and stops at the first match because
    // `column` is then no longer negative: FirstYear against a field firstyear gives -1 above and
    // is found here.
    for (qsizetype i = 0; column < 0 && i < fields.size(); ++i)
        if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            column = i;
    return column < 0 ? QVariant() : rows.at(row).at(column);
}

std::optional<Error> read(const QSqlDatabase &db, Result which, Table &out)
{
    return readAll(db, sqlOf(which), out);
}

std::optional<Error> unitOverview(const QSqlDatabase &db, Table &out)
{
    // The counts and years are subqueries rather than joins, so that several investments or years
    // do not multiply a unit's row. A unit without investments shows 0, one without cash flow rows
    // has null years.
    return readAll(
        db,
        QStringLiteral("SELECT b.ID, b.Name, c.Abbreviation, b.Shares, "
                       "(SELECT count(*) FROM Investment i WHERE i.BU_ID = b.ID) AS Investments, "
                       "(SELECT count(*) FROM Investment i WHERE i.BU_ID = b.ID AND EXISTS "
                       " (SELECT 1 FROM Sub_Investment s WHERE s.Investment_ID = i.ID)) AS WithOutlays, "
                       "(SELECT min(Year) FROM Cash_Flow_Data f WHERE f.BU_id = b.ID) AS FirstYear, "
                       "(SELECT max(Year) FROM Cash_Flow_Data f WHERE f.BU_id = b.ID) AS LastYear "
                       "FROM Business_Units b LEFT JOIN Currency c ON c.ID = b.Currency_ID ORDER BY ") +
            byteOrder(db, QStringLiteral("b.Name")) + QStringLiteral(", b.ID"),
        out);
}

std::optional<Error> currencyOverview(const QSqlDatabase &db, Table &out)
{
    return readAll(db,
                   QStringLiteral("SELECT c.Abbreviation, c.Name, c.Rate_To_USD, "
                                  "(SELECT count(*) FROM Business_Units b WHERE b.Currency_ID = c.ID) AS Units, "
                                  "(SELECT min(Year) FROM CPI p WHERE p.Currency_id = c.ID) AS FirstYear, "
                                  "(SELECT max(Year) FROM CPI p WHERE p.Currency_id = c.ID) AS LastYear "
                                  "FROM Currency c ORDER BY ") +
                       byteOrder(db, QStringLiteral("c.Abbreviation")),
                   out);
}

std::optional<Error> markBenchmarkUnits(const QSqlDatabase &db, const QList<int> &units, int from, int to)
{
    if (auto e = refillBusinessUnitsLocal(db))
        return e;
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    // Makes the marks independent of what the refill left in Selected. An ID in `units` without a
    // row changes nothing afterwards.
    if (auto e = execute(db, QStringLiteral("UPDATE main.Business_Units_Local SET Selected = 0")))
        return e;
    for (int id : units)
        if (auto e = execute(db, QStringLiteral("UPDATE main.Business_Units_Local SET Selected = -1 WHERE ID = :id"),
                             {{":id", id}}))
            return e;
    // For 2020 to 2024, :years is 5, so a unit with figures above 0 in four of these years gets
    // 'Data Missing'. One positive figure is enough for a year to count. The equality relies on
    // one Cash_Flow_Data row per unit and year, and on `from` not being after `to`. Unmarked units
    // are checked too.
    if (auto e =
            execute(db,
                    QStringLiteral("UPDATE main.Business_Units_Local SET CashFlowCheck = CASE WHEN "
                                   "(SELECT count(Year) FROM Cash_Flow_Data f WHERE f.BU_id = Business_Units_Local.ID "
                                   " AND f.Year BETWEEN :from AND :to AND (f.Sales > 0 OR f.Costs > 0 "
                                   " OR f.Working_Capital > 0 OR f.N_S_I > 0)) = :years "
                                   "THEN 'OK' ELSE 'Data Missing' END"),
                    {{":from", from}, {":to", to}, {":years", to - from + 1}}))
        return e;
    return t.commit();
}

} // namespace tarvik::CommandLineRows
