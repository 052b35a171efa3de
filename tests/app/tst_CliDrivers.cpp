/*
 * Tests two commands of tarvik-cli: drivers, which reports value drivers for one unit over a
 * period, and benchmark, which sets several units side by side in one currency. drivers() and
 * benchmark() build the command lines, and the tests append the current year and the output
 * format. Exact results come from the example unit, whose totals can be worked out by hand. The
 * refusal tests also read the database afterwards to see that nothing was written. demo() ties the
 * two commands together by converting the drivers figures and comparing them with the benchmark.
 */
#include "CliProcess.h"
#include "CliUnits.h"
#include "support/Compare.h"
#include "support/Fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>

using tarvik::test::cli;
using tarvik::test::currencyOf;
using tarvik::test::exampleUnit;
using tarvik::test::Fixture;
using tarvik::test::json;
using tarvik::test::near;
using tarvik::test::Run;

namespace {

// unit may be a name or an ID in text form. The current year is left to the caller, because the
// example needs 1998 and the demo data 2026.
QStringList drivers(const Fixture &f, const QString &unit, int from, int to)
{
    return {QStringLiteral("drivers"), f.path(QString()),     QStringLiteral("--unit"), unit,
            QStringLiteral("--from"),  QString::number(from), QStringLiteral("--to"),   QString::number(to)};
}

// units is one comma-separated argument, so an empty piece in it reaches the command as a unit
// with an empty name.
QStringList benchmark(const Fixture &f, const QString &units, const QString &currency, int from, int to)
{
    return {QStringLiteral("benchmark"),  f.path(QString()),  QStringLiteral("--units"), units,
            QStringLiteral("--currency"), currency,           QStringLiteral("--from"),  QString::number(from),
            QStringLiteral("--to"),       QString::number(to)};
}

const QStringList AsOf1998{QStringLiteral("--as-of"), QStringLiteral("1998")};

} // namespace

class CliDriversTest : public QObject
{
    Q_OBJECT

private slots:
    void driversTable();
    void driversCsvAndJson();
    void driversRefusals_data();
    void driversRefusals();
    void driversWithoutShares();
    void benchmarkTable();
    void benchmarkRefusals_data();
    void benchmarkRefusals();
    void benchmarkSkipsAUnitWithoutCurrency();
    void demo_data();
    void demo();
};

void CliDriversTest::driversTable()
{
    Fixture f;
    exampleUnit(f);
    const Run r = cli(drivers(f, QStringLiteral("Example"), 1996, 1998) + AsOf1998 +
                      QStringList{QStringLiteral("--decimals"), QStringLiteral("1")});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    // The total demanded value is the outlay carried two years forward, 1000 * 1.1^2 = 1210. The
    // yearly figures agree: 402.1148 * (1.1 + 1 + 1/1.1) = 1210.0 and 780.5 * (1.1 + 1 + 1/1.1) =
    // 2348.6. The index is 2348.6 / 1210.0 = 1.94. Margins are shares of sales, such as 800.5 /
    // 1500.5 = 0.53, and 2348.6 against 2.35 per share means 1000 shares.
    QCOMPARE(r.out, QStringLiteral("Example\n"
                                   "Currency: SEK\n"
                                   "\n"
                                   "CVA Value Drivers for the period 1996 - 1998\n"
                                   "  Average Real Sales:                1,500.5\n"
                                   "  Operating Surplus margin:             0.53\n"
                                   "  Working Capital Movement margin:      0.00\n"
                                   "  Non-strategic Investment margin:     -0.01\n"
                                   "  Operating Cashflow Demand margin:     0.27\n"
                                   "  CVA Index:                            1.94\n"
                                   "\n"
                                   "Values for the period 1996 - 1998 in today's value of Money\n"
                                   "  Total Created Value:               2,348.6\n"
                                   "  Total Demanded Value               1,210.0\n"
                                   "  Total Cash Value Added:            1,138.6\n"
                                   "\n"
                                   "Values per share for the selected period(SEK)\n"
                                   "  Total Created Value:                  2.35\n"
                                   "  Total Demanded Value                  1.21\n"
                                   "  Total Cash Value Added:               1.14\n"));
}

void CliDriversTest::driversCsvAndJson()
{
    Fixture f;
    const int unit = exampleUnit(f);
    // The unit is selected by its ID here, while driversTable() uses the name. CSV and JSON share
    // this base, so they must report the same calculation.
    const QStringList base = drivers(f, QString::number(unit), 1996, 1998) + AsOf1998 +
                             QStringList{QStringLiteral("--quantity"), QStringLiteral("thousand")};
    const Run csv = cli(base + QStringList{QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(csv.code, 0);
    const QStringList lines = csv.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0),
             QStringLiteral("BU_id,Business_Unit,Currency_Abbreviation,Quantity_Suffix,StartPeriod,EndPeriod,"
                            "Sales,NPV_Sales,OSM,WCM,NSIM,OCFDM,CVAI,OCF,OCFD,CVA,Quantity,Shares,"
                            "OCF_Per_Share,OCFD_Per_Share,CVA_Per_Share"));
    // The line is split at plain commas, which works as long as no field contains one; the unit
    // name "Example" does not.
    const QStringList cells = lines.at(1).split(QLatin1Char(','));
    QCOMPARE(cells.mid(0, 6), (QStringList{QString::number(unit), "Example", "SEK", "K", "1996", "1998"}));
    // Average sales in thousands: 1500.5 / 1000.
    QVERIFY(near(cells.at(6).toDouble(), 1.5005));
    QVERIFY(near(cells.at(14).toDouble(), 1.21));                                  // OCFD in thousands
    // The factor 2.1 + 1 / 1.1 sums the three yearly discount factors 1.1, 1 and 1/1.1. The
    // division by 1000 is for the shares and not for --quantity, since per-share values stay in
    // whole currency units: 2348.6 / 1000 - 1.21 = 1.14, the same as in driversTable().
    QVERIFY(near(cells.at(20).toDouble(), 780.5 * (2.1 + 1 / 1.1) / 1000 - 1.21)); // CVA per share
    QCOMPARE(cells.at(16), QStringLiteral("1000"));                                // Quantity

    const Run j = cli(base + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(j.code, 0);
    const QJsonObject doc = json(j);
    QCOMPARE(doc.value(QStringLiteral("Business_Unit")).toString(), QStringLiteral("Example"));
    QVERIFY(near(doc.value(QStringLiteral("OCFD_Per_Share")).toDouble(), 1.21));
    QVERIFY(near(doc.value(QStringLiteral("Unit_Rate")).toDouble(), 0.1));
    // A ratio of two amounts, so the choice of thousands cancels out.
    QVERIFY(near(doc.value(QStringLiteral("OSM")).toDouble(), 800.5 / 1500.5));
    QCOMPARE(doc.value(QStringLiteral("messages")).toArray().size(), 0);
    // Two runs have been made for the same unit by now, yet there is a single row, so the second
    // run must not add another.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Business_Ratio")).toInt(), 1);
}

void CliDriversTest::driversRefusals_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");
    QTest::newRow("unknown unit") << "Nobody" << 1996 << 1998 << 1
                                  << "tarvik-cli drivers: there is no business unit 'Nobody' in ";
    QTest::newRow("unit without outlays")
        << "Plans" << 1996 << 1998 << 1 << "tarvik-cli drivers: the business unit 'Plans' has no investment outlays";
    // The last year of use is 1998, so 1999 is one year too far. The next row does the same at the
    // lower end, where the outlay year 1995 does not count as a year that may be analysed.
    QTest::newRow("period past Last_Year") << "Example" << 1996 << 1999 << 1
                                           << "tarvik-cli drivers: the period 1996 - 1999 lies outside the years of "
                                              "'Example' that may be analysed: 1996 to 1998\n";
    QTest::newRow("period before the investment years")
        << "Example" << 1995 << 1998 << 1
        << "tarvik-cli drivers: the period 1995 - 1998 lies outside the years of 'Example' that may be analysed: 1996 "
           "to 1998\n";
    QTest::newRow("period reversed") << "Example" << 1998 << 1997 << 1
                                     << "tarvik-cli drivers: the period ends (1997) before it starts (1998)\n";
    // The two CPI messages come without the "tarvik-cli drivers: " prefix of the rows above. The
    // leading blank belongs to the text and counts in the comparison.
    QTest::newRow("no CPI") << "Without CPI" << 1996 << 1998 << 1
                            << " CPI data for the selected currency is missing!\n";
    // The currency of this unit has CPI figures from 1998 on, so the period asked for is covered
    // but the earlier years of the investment are not.
    QTest::newRow("CPI overlapping one year")
        << "Late CPI" << 1998 << 1998 << 1 << "There is no CPI data for the Investment Period\n";
}

void CliDriversTest::driversRefusals()
{
    QFETCH(QString, unit);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, code);
    QFETCH(QString, err);
    Fixture f;
    exampleUnit(f);
    // This unit has an investment but no outlay, so it reaches the outlay check with something to
    // look at.
    f.addInvestment(f.addUnit(QStringLiteral("Plans")), QStringLiteral("Plan"), 2, 10.0, 1996, 1, 1998, 12);
    // Inserted directly and not through currencyOf(), whose currencies come with CPI rows, as the
    // DELETE below relies on. The "no CPI" row holds as long as exampleUnit() uses this currency
    // as it finds it and adds no index.
    f.exec(QStringLiteral("INSERT INTO Currency (Name, Abbreviation, Rate_To_USD) VALUES ('No CPI land', 'NOC', 1)"));
    exampleUnit(f, QStringLiteral("Without CPI"), QStringLiteral("NOC"));
    const int late = currencyOf(f, QStringLiteral("LAT"), 1.0);
    f.exec(QStringLiteral("DELETE FROM CPI WHERE Currency_id = ? AND Year < 1998"), {late});
    exampleUnit(f, QStringLiteral("Late CPI"), QStringLiteral("LAT"));
    // All rows share this setup, and the snapshot is taken after it, so a difference later can
    // come from the command alone.
    const QStringList before = f.rows(QStringLiteral("SELECT * FROM Cash_Flow_Results"));
    const Run r = cli(drivers(f, unit, from, to) + AsOf1998);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    // Refused before anything is written.
    QCOMPARE(f.rows(QStringLiteral("SELECT * FROM Cash_Flow_Results")), before);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Business_Ratio")).toInt(), 0);
}

void CliDriversTest::driversWithoutShares()
{
    Fixture f;
    exampleUnit(f);
    f.exec(QStringLiteral("UPDATE Business_Units SET Shares = 0"));
    // One year without sales is enough for the warning. It goes to standard error while the exit
    // code stays 0, so a caller cannot tell from the code that figures were incomplete.
    f.exec(QStringLiteral("UPDATE Cash_Flow_Data SET Sales = 0 WHERE Year = 1997"));
    const Run r = cli(drivers(f, QStringLiteral("Example"), 1996, 1998) + AsOf1998);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QStringLiteral("Warning: There is not a complete set of sales figures for the selected period!\n"));
    // With 0 shares there is nothing to divide by, so a remark takes the place of the three
    // per-share lines.
    QVERIFY2(r.out.endsWith(QStringLiteral("Values per share for the selected period(SEK)\n"
                                           "  (none: the unit has no shares)\n")),
             qPrintable(r.out));
    // Two years with sales: their average.
    QVERIFY2(r.out.contains(QStringLiteral("  Average Real Sales:                1,501\n")), qPrintable(r.out));
}

void CliDriversTest::benchmarkTable()
{
    Fixture f;
    // At 0.125 USD to the krona the amounts shrink to an eighth: sales 1500.5 * 0.125 = 187.6,
    // shown as 188, and demand 1210 * 0.125 = 151.25, shown as 151. The margins and the index are
    // ratios and match those of the other unit.
    exampleUnit(f, QStringLiteral("Nordic"), QStringLiteral("SEK"), 0.125);
    exampleUnit(f, QStringLiteral("States"), QStringLiteral("USD"), 1.0);
    // The units are asked for in the reverse of the order in which they were created, and the
    // table still lists Nordic first.
    const Run r = cli(benchmark(f, QStringLiteral("States,Nordic"), QStringLiteral("USD"), 1996, 1998) + AsOf1998);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    // The summary adds unrounded amounts: 293.57 + 2348.60 = 2642.17 prints as 2,642, although the
    // rounded cells 294 and 2,349 would give 2,643. Its index is the ratio of the two sums, not an
    // average of the indexes. Real sales have no total.
    QCOMPARE(r.out, QStringLiteral("Benchmarking: CVA Value Boxes\n"
                                   "Period: 1996 - 1998\n"
                                   "Currency: USD\n"
                                   "\n"
                                   "   Business Unit  Currency  Cash Flow  Real Sales   OSM   WCM   NSIM  OCFDM  CVAI  "
                                   " OCFD    OCF  CVA Index\n"
                                   "1  Nordic         SEK       OK                188  0.53  0.00  -0.01   0.27  1.94  "
                                   "  151    294       1.94\n"
                                   "2  States         USD       OK              1,501  0.53  0.00  -0.01   0.27  1.94  "
                                   "1,210  2,349       1.94\n"
                                   "   Summary                                                                         "
                                   "1,361  2,642       1.94\n"));
}

void CliDriversTest::benchmarkRefusals_data()
{
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("err");
    QTest::newRow("unknown unit") << "Example,Nobody"
                                  << "SEK" << 1996 << 1998
                                  << "tarvik-cli benchmark: there is no business unit 'Nobody' in ";
    // Splitting at the commas leaves empty pieces after "Example", and they are refused as unknown
    // units instead of being dropped.
    QTest::newRow("empty unit name") << "Example,,"
                                     << "SEK" << 1996 << 1998
                                     << "tarvik-cli benchmark: there is no business unit '' in ";
    // The message lists the currencies present, so adding one to the setup in benchmarkRefusals()
    // changes this text. NUL comes before SEK although it is added later.
    QTest::newRow("unknown currency") << "Example"
                                      << "XYZ" << 1996 << 1998
                                      << "tarvik-cli benchmark: there is no currency 'XYZ'; choose one of NUL, SEK\n";
    // Amounts are converted by dividing by the rate of the comparison currency, so a rate of 0
    // cannot be used.
    QTest::newRow("comparison rate 0") << "Example"
                                       << "NUL" << 1996 << 1998
                                       << "Missing Data: Missing/bad data for the selected currency!\n";
    QTest::newRow("period outside the cash flow years")
        << "Example"
        << "SEK" << 1996 << 1999
        << "tarvik-cli benchmark: the period 1996 - 1999 lies outside the cash flow years, 1996 to 1998\n";
    QTest::newRow("period reversed") << "Example"
                                     << "SEK" << 1998 << 1996
                                     << "tarvik-cli benchmark: the period ends (1996) before it starts (1998)\n";
}

void CliDriversTest::benchmarkRefusals()
{
    QFETCH(QString, units);
    QFETCH(QString, currency);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, err);
    Fixture f;
    exampleUnit(f);
    currencyOf(f, QStringLiteral("NUL"), 0.0);
    // A marker row in the table of benchmark units. A refused command must neither clear the table
    // nor add to it, so this row has to be the sole content afterwards.
    f.exec(QStringLiteral("INSERT INTO Business_Units_Local (ID, Name, CashFlowCheck) VALUES (77, 'kept', 'OK')"));
    const Run r = cli(benchmark(f, units, currency, from, to) + AsOf1998);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    // rows() joins the columns of a record with a vertical bar, hence "77|kept".
    QCOMPARE(f.rows(QStringLiteral("SELECT ID, Name FROM Business_Units_Local")),
             QStringList{QStringLiteral("77|kept")});
}

void CliDriversTest::benchmarkSkipsAUnitWithoutCurrency()
{
    Fixture f;
    exampleUnit(f);
    const int lost = exampleUnit(f, QStringLiteral("Lost"));
    // The currency is removed after the unit is complete, so that the rest of its data is in order
    // and the missing currency is the one thing wrong with it.
    f.exec(QStringLiteral("UPDATE Business_Units SET Currency_ID = NULL WHERE ID = ?"), {lost});
    const Run r = cli(benchmark(f, QStringLiteral("Lost,Example"), QStringLiteral("SEK"), 1996, 1998) + AsOf1998 +
                      QStringList{QStringLiteral("--format"), QStringLiteral("json")});
    // A unit that cannot be computed does not fail the command: the others are still reported, the
    // skipped one is named under Not_Computed and the message goes to standard error.
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QStringLiteral("Missing Data: Missing/bad data for one of the selected Business Units!\n"));
    const QJsonObject doc = json(r);
    QCOMPARE(doc.value(QStringLiteral("units")).toArray().size(), 1);
    QCOMPARE(doc.value(QStringLiteral("Not_Computed")).toArray(), QJsonArray{QStringLiteral("Lost")});
}

void CliDriversTest::demo_data()
{
    QTest::addColumn<QString>("currency");
    for (const char *c : {"SEK", "EUR", "USD", "GBP"})
        QTest::newRow(c) << QString::fromLatin1(c);
}

// Every demo unit on its own, then all of them in one currency: plausible figures, and the
// benchmark's amounts are each unit's own converted at the ratio of the two rates.
void CliDriversTest::demo()
{
    QFETCH(QString, currency);
    Fixture f(Fixture::Data::Demo, 2026);
    QVERIFY(f.ok());
    const QStringList asOf{QStringLiteral("--as-of"), QStringLiteral("2026"), QStringLiteral("--format"),
                           QStringLiteral("json")};
    const double comparisonRate =
        f.scalar(QStringLiteral("SELECT Rate_To_USD FROM Currency WHERE Abbreviation = ?"), {currency}).toDouble();
    // Both maps are keyed by unit ID. QMap keeps its keys sorted, and the comparison with the
    // benchmark below depends on that order.
    QMap<int, QJsonObject> own;
    QMap<int, double> factor;
    for (const QString &row : f.rows(QStringLiteral("SELECT b.ID, c.Rate_To_USD FROM Business_Units b "
                                                    "JOIN Currency c ON c.ID = b.Currency_ID ORDER BY b.ID"))) {
        const int unit = row.section(QLatin1Char('|'), 0, 0).toInt();
        const Run r = cli(drivers(f, QString::number(unit), 2020, 2025) + asOf);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QJsonObject d = json(r);
        // Positive values matter beyond plausibility: the relative tolerance further down is a
        // multiple of the expected value and would turn negative with it.
        for (const char *field : {"Sales", "OCF", "OCFD"})
            QVERIFY2(d.value(QLatin1String(field)).toDouble() > 0, field);
        QVERIFY2(d.value(QStringLiteral("CVAI")).toDouble() > 0.8 && d.value(QStringLiteral("CVAI")).toDouble() < 2.5,
                 qPrintable(QString::number(d.value(QStringLiteral("CVAI")).toDouble())));
        QVERIFY(d.value(QStringLiteral("OSM")).toDouble() > 0 && d.value(QStringLiteral("OSM")).toDouble() < 0.5);
        // Non-strategic investments are money going out, so their margin carries a minus sign.
        QVERIFY(d.value(QStringLiteral("NSIM")).toDouble() < 0);
        own[unit] = d;
        // The factor turns the unit's currency into the comparison currency by way of the dollar.
        // With rates of 0.125 and 1.0 it is 0.125, and for a unit already in the comparison
        // currency it is 1.
        factor[unit] = row.section(QLatin1Char('|'), 1, 1).toDouble() / comparisonRate;
    }
    // Also catches an empty query result or a unit lost in the join, in which case the loop above
    // would have checked too little without failing.
    QCOMPARE(own.size(), 3);

    QStringList ids;
    // Prepending turns the ascending keys into a descending list for the command line.
    for (int id : own.keys())
        ids.prepend(QString::number(id)); // the output follows unit IDs, not this order
    const Run r = cli(benchmark(f, ids.join(QLatin1Char(',')), currency, 2020, 2025) + asOf);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.err, QString());
    const QJsonObject doc = json(r);
    const QJsonArray units = doc.value(QStringLiteral("units")).toArray();
    QCOMPARE(units.size(), 3);
    double ocf = 0.0, ocfd = 0.0;
    for (int k = 0; k < 3; ++k) {
        const QJsonObject u = units.at(k).toObject();
        const int id = u.value(QStringLiteral("BU_id")).toInt();
        // keys() is ascending, so this check fails if the output kept the order of the command
        // line.
        QCOMPARE(id, own.keys().at(k));
        for (const char *field : {"Sales", "OCF", "OCFD"}) {
            const double expected = own[id].value(QLatin1String(field)).toDouble() * factor[id];
            // Relative tolerance, since the amounts differ widely in size between currencies.
            QVERIFY2(std::fabs(u.value(QLatin1String(field)).toDouble() - expected) <= 1e-6 * expected,
                     qPrintable(QStringLiteral("%1 %2").arg(id).arg(QLatin1String(field))));
        }
        // Demand and cash flow are converted by the same factor, so the index must come out the
        // same in all comparison currencies.
        QVERIFY(std::fabs(u.value(QStringLiteral("CVAI")).toDouble() -
                          own[id].value(QStringLiteral("CVAI")).toDouble()) < 1e-6);
        ocf += u.value(QStringLiteral("OCF")).toDouble();
        ocfd += u.value(QStringLiteral("OCFD")).toDouble();
    }
    const QJsonObject summary = doc.value(QStringLiteral("Summary")).toObject();
    QVERIFY(near(summary.value(QStringLiteral("OCF")).toDouble(), ocf));
    QVERIFY(near(summary.value(QStringLiteral("OCFD")).toDouble(), ocfd));
    // The overall index is the total cash flow over the total demand, so larger units weigh more
    // than in a mean of the three indexes.
    QVERIFY(near(summary.value(QStringLiteral("Index")).toDouble(), ocf / ocfd));
}

// The checks read text and JSON, so a plain QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(CliDriversTest)
#include "tst_CliDrivers.moc"
