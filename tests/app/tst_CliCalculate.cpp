/*
 * Runs the calculate command through cli() on the data folder of a Fixture and checks its exit
 * code, standard error and output. The tests build their own Fixture, so none depends on what
 * another left behind. The small example unit has figures that can be worked out by hand, and the
 * exact checks of the table, CSV and JSON output rest on them. The demo units are held to
 * plausible ranges instead. A slot ending in _data supplies the rows for the slot named without
 * that ending.
 */
#include "CliProcess.h"
#include "support/Fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using tarvik::test::cli;
using tarvik::test::Fixture;
using tarvik::test::Run;

namespace {

// One investment: 1000 in December 1995, in use 1996..1998 at 10 %, constant CPI.
int exampleUnit(Fixture &f)
{
    const int unit = f.addUnit(QStringLiteral("Example"), QStringLiteral("SEK"));
    // The expected demand follows from these figures as a three-year annuity: 1000 * 0.1 / (1 -
    // 1.1^-3) = 402.1148 a year. Changing the amount, the rate or the years here moves the
    // expected values in table() and csvAndJson().
    const int inv = f.addInvestment(unit, QStringLiteral("Machine"), 2, 10.0, 1996, 1, 1998, 12);
    f.addOutlay(inv, 1000.0, 1995, 12);
    // CPI rows are keyed by currency and not by unit, so the currency that addUnit() gave the unit
    // has to be looked up first.
    const int currency =
        f.scalar(QStringLiteral("SELECT Currency_ID FROM Business_Units WHERE ID = ?"), {unit}).toInt();
    for (int y = 1990; y <= 2000; ++y)
        f.exec(QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (?, ?, 100)"), {currency, y});
    // The operating cash flow of a year is 1500.5 - 700 - 20 = 780.5. Working capital stays at
    // 200, and table() expects a movement of 0.0 even in 1996, the first year with a figure. 1995
    // gets no row, so its column shows zeros apart from the outlay.
    for (int y = 1996; y <= 1998; ++y)
        f.exec(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, N_S_I) "
                              "VALUES (?, ?, 1500.5, 700, 200, 20)"),
               {unit, y});
    // Callers may select the unit by this ID or by its name: csvAndJson() passes the number to
    // --unit, table() the name.
    return unit;
}

} // namespace

// Qt Test runs the private slots as tests and calls a matching _data slot first, then the test
// once per row. The class is defined in a .cpp file, so the moc output has to be included at the
// end.
class CliCalculateTest : public QObject
{
    Q_OBJECT

private slots:
    void table();
    void csvAndJson();
    void demoUnits_data();
    void demoUnits();
    void refusals_data();
    void refusals();
};

void CliCalculateTest::table()
{
    Fixture f;
    QVERIFY(f.ok());
    exampleUnit(f);
    const Run r =
        cli({QStringLiteral("calculate"), f.path(QString()), QStringLiteral("--unit"), QStringLiteral("Example"),
             QStringLiteral("--as-of"), QStringLiteral("1998"), QStringLiteral("--decimals"), QStringLiteral("1")});
    // Compared before the exit code, so that a failed run shows its message in the log and not
    // just a number.
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    // Cash Value Added is 780.5 - 402.1 = 378.4 and the index 780.5 / 402.1 = 1.94. --decimals 1
    // governs the amounts, while the index keeps two decimals. The comparison is exact, so a
    // change of column width or sign shows up here.
    const QString expected = QStringLiteral("Example\n"
                                            "Currency: SEK\n"
                                            "\n"
                                            "                                1995     1996     1997     1998\n"
                                            "Sales                            0.0  1,500.5  1,500.5  1,500.5\n"
                                            "Costs                            0.0   -700.0   -700.0   -700.0\n"
                                            "---------------------------------------------------------------\n"
                                            "Operating Surplus                0.0    800.5    800.5    800.5\n"
                                            "\n"
                                            "Working Capital Movement         0.0      0.0      0.0      0.0\n"
                                            "Non-strategic Investments        0.0    -20.0    -20.0    -20.0\n"
                                            "---------------------------------------------------------------\n"
                                            "Operating Cash Flow              0.0    780.5    780.5    780.5\n"
                                            "\n"
                                            "Operating Cash Flow Demand       0.0    402.1    402.1    402.1\n"
                                            "---------------------------------------------------------------\n"
                                            "Cash Value Added                 0.0    378.4    378.4    378.4\n"
                                            "\n"
                                            "CVA Index                       0.00     1.94     1.94     1.94\n"
                                            "\n"
                                            "Strategic Investments       -1,000.0      0.0      0.0      0.0\n"
                                            "---------------------------------------------------------------\n"
                                            "Cash Flow                   -1,000.0    780.5    780.5    780.5\n");
    QCOMPARE(r.out, expected);
}

void CliCalculateTest::csvAndJson()
{
    Fixture f;
    const int unit = exampleUnit(f);
    const QStringList base{QStringLiteral("calculate"),  f.path(QString()),         QStringLiteral("--unit"),
                           QString::number(unit),        QStringLiteral("--as-of"), QStringLiteral("1998"),
                           QStringLiteral("--quantity"), QStringLiteral("thousand")};
    const Run csv = cli(base + QStringList{QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(csv.code, 0);
    const QStringList lines = csv.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The header and the years 1995 to 1998. SkipEmptyParts drops the empty piece after the last
    // newline, which would otherwise count as a sixth line.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(0), QStringLiteral("Year,BU_id,Sales,Real_Sales,Costs,OS,WC,WCM,NSI,OCF,OCFD,CVA,CVAI,SI,CF,"
                                         "NPV_CFD,NPV_CF,InPeriod"));
    // In the outlay year Sales and Costs are 0, but Real_Sales is an empty field and not 0.
    QCOMPARE(lines.at(1).section(QLatin1Char(','), 0, 4), QStringLiteral("1995,%1,0,,0").arg(unit));
    // Full precision: the demand level in thousands.
    QVERIFY(qAbs(lines.at(2).section(QLatin1Char(','), 10, 10).toDouble() - 0.40211480362537765) < 1e-12);

    const Run json = cli(base + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(json.code, 0);
    const QJsonObject doc = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(doc.value(QStringLiteral("Cash_Flow_Results")).toArray().size(), 4);
    QCOMPARE(doc.value(QStringLiteral("SI_Ledger")).toArray().size(), 1);
    QCOMPARE(doc.value(QStringLiteral("SI_Graphs")).toArray().size(), 3);
    // The ledger carries the quantity as the factor 1000, while the report header expresses it as
    // the K in KSEK.
    QCOMPARE(doc.value(QStringLiteral("SI_Ledger"))
                 .toArray()
                 .first()
                 .toObject()
                 .value(QStringLiteral("Quantity"))
                 .toDouble(),
             1000.0);
    QCOMPARE(doc.value(QStringLiteral("Report_Header")).toObject().value(QStringLiteral("Currency")).toString(),
             QStringLiteral("Currency: KSEK"));
    QCOMPARE(doc.value(QStringLiteral("messages")).toArray().size(), 0);
    QCOMPARE(doc.value(QStringLiteral("Unit_Rate")).toDouble(), 0.1);
}

void CliCalculateTest::demoUnits_data()
{
    QTest::addColumn<int>("asOf");
    for (int y : {2026, 2031, 2036})
        QTest::newRow(qPrintable(QString::number(y))) << y;
}

// Every demo unit calculates, now and for the next ten years, with sensible figures.
void CliCalculateTest::demoUnits()
{
    QFETCH(int, asOf);
    // The Fixture gets 2026 in all rows while --as-of moves on, so the later rows calculate 5 and
    // 10 years beyond it.
    Fixture f(Fixture::Data::Demo, 2026);
    QVERIFY(f.ok());
    const QStringList units = f.rows(QStringLiteral("SELECT ID FROM Business_Units ORDER BY ID"));
    QCOMPARE(units.size(), 3);
    for (const QString &unit : units) {
        const Run r =
            cli({QStringLiteral("calculate"), f.path(QString()), QStringLiteral("--unit"), unit,
                 QStringLiteral("--as-of"), QString::number(asOf), QStringLiteral("--format"), QStringLiteral("json")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
        const double rate = doc.value(QStringLiteral("Unit_Rate")).toDouble();
        QVERIFY2(rate > 0.05 && rate < 0.15, qPrintable(QString::number(rate)));
        for (const QJsonValue &v : doc.value(QStringLiteral("Cash_Flow_Results")).toArray()) {
            const QJsonObject row = v.toObject();
            const double cvai = row.value(QStringLiteral("CVAI")).toDouble();
            // The index divides by the demand, so years without demand are left out, as are years
            // without sales. The message names unit and year because the first failure ends the
            // whole row.
            if (row.value(QStringLiteral("OCFD")).toDouble() > 0 && row.value(QStringLiteral("Sales")).toDouble() > 0)
                QVERIFY2(cvai > 0.5 && cvai < 3.0, qPrintable(QStringLiteral("unit %1 year %2 CVAI %3")
                                                                  .arg(unit)
                                                                  .arg(row.value(QStringLiteral("Year")).toInt())
                                                                  .arg(cvai)));
        }
    }
}

void CliCalculateTest::refusals_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");
    QTest::newRow("unknown unit") << QStringList{"--unit", "Nobody"} << 1
                                  << QStringLiteral("tarvik-cli calculate: there is no business unit 'Nobody' in ");
    QTest::newRow("unit without outlays")
        << QStringList{"--unit", "Empty"} << 1
        << QStringLiteral("tarvik-cli calculate: the business unit 'Empty' has no investment outlays");
    QTest::newRow("bad quantity") << QStringList{"--unit", "Example", "--quantity", "dozen"} << 1
                                  << QStringLiteral(
                                         "tarvik-cli calculate: --quantity is single, thousand, million or billion");
    // The outlay year 1995 appears in the results but is not accepted as the current year; the
    // range starts with the first year of use.
    QTest::newRow("current year outside the range")
        << QStringList{"--unit", "Example", "--as-of", "2001"} << 1
        << QStringLiteral("tarvik-cli calculate: --as-of 2001 lies outside the years of 'Example' that may be the "
                          "current year: 1996 to 1998\n");
}

void CliCalculateTest::refusals()
{
    QFETCH(QStringList, options);
    QFETCH(int, code);
    QFETCH(QString, err);
    Fixture f;
    exampleUnit(f);
    // Added for all rows, though just one asks for it. It has no investment at all, which is
    // enough for the "no investment outlays" message.
    f.addUnit(QStringLiteral("Empty"));
    const Run r = cli(QStringList{QStringLiteral("calculate"), f.path(QString())} + options);
    QCOMPARE(r.code, code);
    // A prefix match, because some rows stop before the end of the message, such as after "in "
    // where the text goes on.
    QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
    QCOMPARE(r.out, QString());
}

QTEST_GUILESS_MAIN(CliCalculateTest)
#include "tst_CliCalculate.moc"
