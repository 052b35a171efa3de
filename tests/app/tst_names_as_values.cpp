/*
 * Saves a unit, a currency and an investment whose names contain SQL quotes, statements and
 * comment marks, and checks that they are stored and found as plain text. saveAndCalculate builds
 * a fresh fixture, saves and rereads the rows, then runs the command-line calculation on the
 * unit's name. The test calls it once with plain names and once with odd ones, and expects equal
 * figures from both.
 */
#include "CliProcess.h"
#include "store/BusinessUnitRows.h"
#include "store/CpiRows.h"
#include "store/CurrencyRows.h"
#include "store/InvestmentRows.h"
#include "support/Fixture.h"

#include <QTest>

using namespace tarvik;
using test::cli;
using test::Fixture;
using test::Run;

namespace {

struct Names
{
    QString unit, currency, investment;
};

// A unit with one investment, saved through the store units the windows call; the cash flow
// rows come from the fixture. Returns the output of `calculate --unit` on the unit's name.
Run saveAndCalculate(const Names &names)
{
    // Each call has its own fixture, so the two runs share no rows. A failed step returns an empty
    // Run, whose missing output the caller's startsWith check catches.
    Fixture f;
    if (!f.ok())
        return {};
    const QSqlDatabase &db = f.db.Main_Database;
    // The row goes in with id 0; the id it holds after the save is what the CPI years and the unit
    // refer to, so the currency must be saved first.
    CurrencyRow currency{0, names.currency, QStringLiteral("SEK"), 0.12};
    if (CurrencyRows::save(db, currency))
        return {};
    QList<CpiYear> years;
    for (int y = 1990; y <= 2000; ++y)
        years.append({y, 100.0 + y - 1990, false});
    bool locked = false;
    if (CpiRows::save(db, currency.id, years, locked) || locked)
        return {};
    BusinessUnitRow unit{0, names.unit, currency.id, 1000.0, 10.0, names.investment};
    if (BusinessUnitRows::save(db, unit))
        return {};
    InvestmentRow investment{0, unit.id, names.investment, 2, 10.0, 1996, 1, 1998, 12};
    const QList<OutlayRow> outlays{{1000.0, 1995, 12}, {250.0, 1996, 6}};
    if (InvestmentRows::save(db, investment, outlays))
        return {};
    for (int y = 1996; y <= 1998; ++y)
        f.exec(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, N_S_I) "
                              "VALUES (?, ?, 1500.5, 700, 200, 20)"),
               {unit.id, y});

    // What was saved reads back unchanged, and nothing else changed.
    QList<BusinessUnitRow> units;
    QList<CurrencyRow> currencies;
    QList<InvestmentSummaryRow> summary;
    // A name that had run as a statement would show here as a lost, extra or altered row. The
    // investment's name is also the unit's comment, which covers a fourth text field.
    if (BusinessUnitRows::named(db, units) || CurrencyRows::named(db, CurrencyRows::Order::Name, currencies) ||
        InvestmentRows::summary(db, unit.id, std::nullopt, summary))
        return {};
    if (units.size() != 1 || units[0].name != names.unit || units[0].comments != names.investment ||
        currencies.size() != 1 || currencies[0].name != names.currency || summary.size() != 1 ||
        summary[0].name.toString() != names.investment)
        return {};
    return test::cli({QStringLiteral("calculate"), f.path(QString()), QStringLiteral("--unit"), names.unit,
                QStringLiteral("--as-of"), QStringLiteral("1998")});
}

} // namespace

class NamesAsValuesTest : public QObject
{
    Q_OBJECT

private slots:
    void namesThatLookLikeSql_data();
    void namesThatLookLikeSql();
};

void NamesAsValuesTest::namesThatLookLikeSql_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("investment");
    // clang-format off
    QTest::newRow("quotes")    << "O'Neil \"Mills\""                << "Krona 'SE'"                     << "Line 'A'";
    // Pasted into a statement, x') would close the quoted value and the VALUES list, and the DROP
    // would run as a statement of its own.
    QTest::newRow("statement") << "x'); DROP TABLE Investment; --" << "y'; DELETE FROM CPI; --"        << "z\"; DROP TABLE Sub_Investment; --";
    QTest::newRow("comment")   << "Unit -- one; two"                << "Krona /* */ -- ; "             << "-- ;'\"";
    // clang-format on
}

void NamesAsValuesTest::namesThatLookLikeSql()
{
    QFETCH(QString, unit);
    QFETCH(QString, currency);
    QFETCH(QString, investment);
    const Run plain = saveAndCalculate({QStringLiteral("Plain"), QStringLiteral("Sweden"), QStringLiteral("Line")});
    QCOMPARE(plain.code, 0);
    const Run odd = saveAndCalculate({unit, currency, investment});
    QCOMPARE(odd.err, QString());
    QCOMPARE(odd.code, 0);
    // The same figures under the unit's own name.
    QVERIFY(odd.out.startsWith(unit + QLatin1Char('\n')));
    // The text after the name must match: 5 characters are cut for "Plain", and the odd name's own
    // length for the other run.
    QCOMPARE(odd.out.mid(unit.size()), plain.out.mid(QStringLiteral("Plain").size()));
}

QTEST_GUILESS_MAIN(NamesAsValuesTest)
#include "tst_names_as_values.moc"
