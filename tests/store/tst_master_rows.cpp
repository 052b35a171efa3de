// The master tables' store units on both back ends, a data file and a server database, from
// one table of cases: the same calls must leave the same rows.
#include "core/CashFlowCsv.h"
#include "store/BusinessUnitRows.h"
#include "store/CashFlowImport.h"
#include "store/CpiRows.h"
#include "store/CurrencyRows.h"
#include "store/DemoData.h"
#include "store/InvestmentRows.h"
#include "store/Sql.h"
#include "store/StateQueries.h"
#include "support/MasterStore.h"
#include "support/PgServer.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace tarvik;
using tarvik::test::MasterStore;
using tarvik::test::PgServer;

namespace {

// Text for a failed store call, such as "19 constraint failed": the number, a space, the
// description. An empty optional gives a null string, so it can be called whatever the result.
QString fail(const std::optional<Error> &e)
{
    return e ? QString::number(e->number) + QLatin1Char(' ') + e->description : QString();
}

// The call is evaluated once and its result held, since both the check and the message need it.
// QVERIFY2 returns from the enclosing function on failure, so the macro fits only functions
// returning void, and a failed step ends that test. The do/while makes it a single statement,
// usable as the body of a for without braces. Commas in braced lists do not split the macro's
// argument because they lie inside the call's own parentheses.
#define STORE_OK(call)                                                                                                 \
    do {                                                                                                               \
        const auto e_ = (call);                                                                                        \
        QVERIFY2(!e_, qPrintable(fail(e_)));                                                                           \
    } while (false)

// The rows of `sql`, each row's values joined by "|" (numbers as the shortest exact text).
QStringList rows(const QSqlDatabase &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q(db);
    // A failed query comes back as one line holding the database's message, so a comparison with
    // expected rows shows the cause.
    if (!q.exec(sql))
        return {QStringLiteral("error: ") + q.lastError().text()};
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i) {
            // Null is tested before the type, because a null QVariant can still have type Double
            // and would then print as 0. Seventeen significant digits tell any two doubles apart:
            // 0.1 reads 0.10000000000000001, while 100.0 reads plain 100, just like an integer, so
            // the column type a back end reports does not matter there.
            const QVariant v = q.value(i);
            if (v.isNull())
                values << QStringLiteral("NULL");
            else if (v.typeId() == QMetaType::Double)
                values << QString::number(v.toDouble(), 'g', 17);
            else
                values << v.toString();
        }
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// Each test opens its own MasterStore, so rows never need clearing between cases. Tests with a
// data function run once per row and take the back end from the "kind" column; demoDataAlike has
// none because it needs both back ends at the same time.
class tst_master_rows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unitsInNameOrder_data();
    void unitsInNameOrder();
    void unitSaveAndCascadingDelete_data() { bothBackEnds(); }
    void unitSaveAndCascadingDelete();
    void currencies_data() { bothBackEnds(); }
    void currencies();
    void cpiSeries_data();
    void cpiSeries();
    void investmentWithOutlays_data() { bothBackEnds(); }
    void investmentWithOutlays();
    void cashFlowImport_data() { bothBackEnds(); }
    void cashFlowImport();
    void demoDataAlike();

private:
    // Kept out of the slots, as Qt Test would otherwise run it as a test of its own.
    void bothBackEnds();
    // Shared by all the tests and handed to every MasterStore, the file ones too. As a member it
    // outlives the stores, which are locals of the test functions.
    PgServer m_server;
};

// Qt Test calls this once before the first test function, so the server has been dealt with before
// any MasterStore receives it.
void tst_master_rows::initTestCase()
{
    TARVIK_START_PG_SERVER(m_server);
}

// Data for the tests that vary only by back end. The column has to exist before rows are added; it
// holds an int that each test casts back to MasterStore::Kind.
void tst_master_rows::bothBackEnds()
{
    QTest::addColumn<int>("kind");
    TARVIK_BOTH_BACK_ENDS("");
}

void tst_master_rows::unitsInNameOrder_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    // ASCII letters folded, everything else by its bytes; ties keep the order added.
    TARVIK_BOTH_BACK_ENDS("case folded") << QStringList{"beta", "Alpha", "alpha", "Gamma"}
                                         << QStringList{"Alpha", "alpha", "beta", "Gamma"};
    // Shows that letters are folded to lower case, not upper: "_" is byte 0x5F, before "b" (0x62)
    // but after "B" (0x42), so folding upwards would put "_a" behind the letters. "Z" folds to "z"
    // and precedes the longer "zz"; the UTF-8 bytes of "Ä" start at 0xC3, after every ASCII
    // character.
    TARVIK_BOTH_BACK_ENDS("non-letters by bytes") << QStringList{"b", "_a", "Z", "1x", "Äpfel", "zz"}
                                                  << QStringList{"1x", "_a", "b", "Z", "zz", "Äpfel"};
    // Only the list of named units drops the empty name; the row itself is stored, which the count
    // at the end of the test checks.
    TARVIK_BOTH_BACK_ENDS("empty names left out") << QStringList{"", "b", "a"} << QStringList{"a", "b"};
}

void tst_master_rows::unitsInNameOrder()
{
    QFETCH(int, kind);
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    MasterStore store(MasterStore::Kind(kind), m_server);
    QVERIFY2(store.ok(), qPrintable(store.error()));
    // A new row each turn, because save writes the new id into the row it is given, and a row that
    // has an id is updated instead of added.
    for (const QString &name : names) {
        BusinessUnitRow u;
        u.name = name;
        STORE_OK(BusinessUnitRows::save(store.db(), u));
    }
    QList<BusinessUnitRow> named;
    STORE_OK(BusinessUnitRows::named(store.db(), named));
    QStringList got;
    for (const BusinessUnitRow &u : named)
        got << u.name;
    QCOMPARE(got, expected);
    // The full list keeps units with empty names: in the third case three are stored, two are
    // named.
    QList<BusinessUnitRow> all;
    STORE_OK(BusinessUnitRows::all(store.db(), all));
    QCOMPARE(all.size(), names.size());
}

void tst_master_rows::unitSaveAndCascadingDelete()
{
    QFETCH(int, kind);
    MasterStore store(MasterStore::Kind(kind), m_server);
    QVERIFY2(store.ok(), qPrintable(store.error()));
    QSqlDatabase &db = store.db();
    // Id 0 marks a row not yet stored. The debt is a null of type Double and must come back as
    // NULL, not 0; the comment's line break must survive as well.
    BusinessUnitRow a{0, QStringLiteral("A"), 1, 1000.5, QVariant(QMetaType(QMetaType::Double)), QStringLiteral("x\ny")};
    BusinessUnitRow b{0, QStringLiteral("B"), 1, 20, 5, QString()};
    STORE_OK(BusinessUnitRows::save(db, a));
    STORE_OK(BusinessUnitRows::save(db, b));
    QVERIFY(a.id > 0);
    QCOMPARE(b.id, a.id + 1);
    // Saved again with its id set, the unit is updated in place: the query still finds two rows,
    // the renamed one first.
    a.name = QStringLiteral("A2");
    STORE_OK(BusinessUnitRows::save(db, a));
    QCOMPARE(rows(db, QStringLiteral("SELECT Name, Shares, Debt, Comments FROM Business_Units ORDER BY ID")),
             (QStringList{"A2|1000.5|NULL|x\ny", "B|20|5|NULL"}));

    // The unit gets an investment with two outlays and one year of cash flow, so that each
    // dependent table holds rows before the delete. Without them the zero counts below would prove
    // nothing.
    InvestmentRow inv;
    inv.unitId = a.id;
    inv.name = QStringLiteral("Mill");
    inv.categoryId = 2;
    inv.wacc = 8.0;
    inv.inUseYear = 2020;
    inv.inUseMonth = 1;
    inv.ofUseYear = 2030;
    inv.ofUseMonth = 12;
    const QList<OutlayRow> outlays{{1000.0, 2019, 6}, {250.0, 2020, 1}};
    STORE_OK(InvestmentRows::save(db, inv, outlays));
    CashFlowCsv::File file;
    // One entry per figure: its column in the file, or -1 if the file lacks it. Here only the
    // first figure, Sales, is present.
    file.columnOf = {1, -1, -1, -1, -1};
    file.rows = {{2, 2020, {100.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}};
    STORE_OK(CashFlowImport::write(db, a.id, file));

    // This single call has to empty the three dependent tables, as the test deletes nothing from
    // them itself. B staying behind shows that the delete keeps to one unit.
    STORE_OK(BusinessUnitRows::remove(db, a.id, a.version));
    QCOMPARE(rows(db, QStringLiteral("SELECT count(*) FROM Investment")), QStringList{"0"});
    QCOMPARE(rows(db, QStringLiteral("SELECT count(*) FROM Sub_Investment")), QStringList{"0"});
    QCOMPARE(rows(db, QStringLiteral("SELECT count(*) FROM Cash_Flow_Data")), QStringList{"0"});
    QCOMPARE(rows(db, QStringLiteral("SELECT Name FROM Business_Units")), QStringList{"B"});
    // A name longer than 50 characters is refused by the table itself.
    BusinessUnitRow tooLong{0, QString(51, QLatin1Char('n')), 1, 0, 0, QString()};
    // Here a returned error is the expected result, and 51 is the first length over the limit. The
    // one unit left is B.
    QVERIFY(BusinessUnitRows::save(db, tooLong));
    QCOMPARE(rows(db, QStringLiteral("SELECT count(*) FROM Business_Units")), QStringList{"1"});
}

void tst_master_rows::currencies()
{
    QFETCH(int, kind);
    MasterStore store(MasterStore::Kind(kind), m_server);
    QVERIFY2(store.ok(), qPrintable(store.error()));
    QSqlDatabase &db = store.db();
    CurrencyRow sek{0, QStringLiteral("sweden"), QStringLiteral("SEK"), 0.095};
    CurrencyRow eur{0, QStringLiteral("Germany"), QStringLiteral("EUR"), 1.08};
    CurrencyRow none{0, QString(), QStringLiteral("XXX"), 1.0};
    // Goes through pointers so that the ids written by save reach the variables themselves, which
    // are used below.
    for (CurrencyRow *c : {&sek, &eur, &none})
        STORE_OK(CurrencyRows::save(db, *c));
    QVERIFY(eur.id > sek.id);
    // The text is compared without regard to case or outer spaces, and the currency whose id is
    // passed is left out of the search. So " sek " is taken when asked for EUR, but SEK may keep
    // its own abbreviation.
    bool taken = false;
    STORE_OK(CurrencyRows::abbreviationTaken(db, QStringLiteral(" sek "), eur.id, taken));
    QVERIFY(taken);
    STORE_OK(CurrencyRows::abbreviationTaken(db, QStringLiteral("SEK"), sek.id, taken));
    QVERIFY(!taken);
    QList<CurrencyRow> byName, byId;
    // The currency without a country name is in neither list, hence two rows of three. By name
    // Germany comes before sweden; in table order SEK is first, having been saved first.
    STORE_OK(CurrencyRows::named(db, CurrencyRows::Order::Name, byName));
    STORE_OK(CurrencyRows::named(db, CurrencyRows::Order::Table, byId));
    QCOMPARE(byName.size(), 2);
    QCOMPARE(byName.at(0).abbreviation, QStringLiteral("EUR"));
    QCOMPARE(byId.at(0).abbreviation, QStringLiteral("SEK"));
    QCOMPARE(byName.at(1).rate.toDouble(), 0.095);
    sek.rate = 0.1;
    STORE_OK(CurrencyRows::save(db, sek));
    QCOMPARE(rows(db, QStringLiteral("SELECT Rate_To_USD FROM Currency WHERE Abbreviation = 'SEK'")), QStringList{"0.10000000000000001"});
}

void tst_master_rows::cpiSeries_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("storedId"); // Currency_id as another program may have stored it
    // The currency is the integer part: 2.7 belongs to currency 2, never rounded to 3.
    TARVIK_BOTH_BACK_ENDS("whole id") << 2.0;
    // 2.25 gives 2 whether it is cut or rounded. Only 2.75 tells the two apart: rounding would
    // move it to currency 3, whose series the test expects to be empty.
    TARVIK_BOTH_BACK_ENDS("fraction below half") << 2.25;
    TARVIK_BOTH_BACK_ENDS("fraction above half") << 2.75;
}

void tst_master_rows::cpiSeries()
{
    QFETCH(int, kind);
    QFETCH(double, storedId);
    MasterStore store(MasterStore::Kind(kind), m_server);
    QVERIFY2(store.ok(), qPrintable(store.error()));
    QSqlDatabase &db = store.db();
    // Inserted with plain SQL because CpiRows::save takes a whole currency id and could not
    // produce the fractional one. Locked is stored as -1 and must read back as true.
    STORE_OK(execute(db, QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI, Locked) VALUES (:c, 2000, 90, -1)"),
                     {{":c", storedId}}));
    bool locked = false;
    const QList<CpiYear> years{{2001, 95.5, false}, {2002, 100.0, false}};
    // The locked year 2000 belongs to the same currency but is not among the years saved, so it
    // does not stop this save.
    STORE_OK(CpiRows::save(db, 2, years, locked));
    QVERIFY(!locked);
    QList<CpiYear> series;
    STORE_OK(CpiRows::series(db, 2, series));
    QCOMPARE(series.size(), 3);
    QCOMPARE(series.at(0).year, 2000);
    QVERIFY(series.at(0).locked);
    QCOMPARE(series.at(1).cpi, 95.5);
    // The list still holds three years from the read before, so this also checks that the call
    // empties it.
    STORE_OK(CpiRows::series(db, 3, series));
    QVERIFY(series.isEmpty());
    // A locked year stops a save and a delete that reach it; nothing changes.
    const QList<CpiYear> over{{2000, 1.0, false}, {2001, 1.0, false}};
    // A lock is reported through the flag, not as an error, so STORE_OK passes and the flag needs
    // its own check. The refusal covers the whole call: 2001 is not locked, yet it keeps 95.5
    // because 2000 is in the same save.
    STORE_OK(CpiRows::save(db, 2, over, locked));
    QVERIFY(locked);
    STORE_OK(CpiRows::remove(db, 2, 1999, 2001, locked));
    QVERIFY(locked);
    QCOMPARE(rows(db, QStringLiteral("SELECT Year, CPI FROM CPI ORDER BY Year")),
             (QStringList{"2000|90", "2001|95.5", "2002|100"}));
    STORE_OK(CpiRows::removeAll(db, 2, locked));
    QVERIFY(locked);
    STORE_OK(CpiRows::series(db, 2, series));
    // Both ends of the range are included: 2001 and 2002 go, and the locked 2000 just outside it
    // remains.
    STORE_OK(CpiRows::remove(db, 2, 2001, 2002, locked, series));
    QVERIFY(!locked);
    QCOMPARE(rows(db, QStringLiteral("SELECT Year FROM CPI")), QStringList{"2000"});
}

void tst_master_rows::investmentWithOutlays()
{
    QFETCH(int, kind);
    MasterStore store(MasterStore::Kind(kind), m_server);
    QVERIFY2(store.ok(), qPrintable(store.error()));
    QSqlDatabase &db = store.db();
    BusinessUnitRow unit{0, QStringLiteral("U"), 1, 0, 0, QString()};
    STORE_OK(BusinessUnitRows::save(db, unit));
    QList<CategoryRow> categories;
    // The test adds no categories; a new store already has seven. Environment being first shows
    // that the list is not in id order, since category 1 is R & D, as Lab's summary row below
    // shows.
    STORE_OK(InvestmentRows::categories(db, categories));
    QCOMPARE(categories.size(), 7);
    QCOMPARE(categories.at(0).name, QStringLiteral("Environment"));

    // Captures the unit by reference and reads its id, so the unit must have been saved before the
    // first call.
    auto make = [&](const char *name, int category, int inUse) {
        InvestmentRow r;
        r.unitId = unit.id;
        r.name = QString::fromLatin1(name);
        r.categoryId = category;
        r.wacc = 7.5;
        r.inUseYear = inUse;
        r.inUseMonth = 3;
        r.ofUseYear = inUse + 10;
        r.ofUseMonth = 9;
        return r;
    };
    // Mill and Idle share category 2, Lab has category 1. Idle is saved without outlays and should
    // therefore be absent from the summary.
    InvestmentRow mill = make("Mill", 2, 2021), lab = make("Lab", 1, 2020), idle = make("Idle", 2, 2019);
    STORE_OK(InvestmentRows::save(db, mill, QList<OutlayRow>{{100.25, 2020, 1}, {0.5, 2021, 12}}));
    STORE_OK(InvestmentRows::save(db, lab, QList<OutlayRow>{{40.0, 2019, 5}}));
    STORE_OK(InvestmentRows::save(db, idle, {}));
    QVERIFY(mill.id > 0 && lab.id == mill.id + 1);

    QList<InvestmentSummaryRow> summary;
    STORE_OK(InvestmentRows::summary(db, unit.id, std::nullopt, summary));
    // Only investments with outlays, by category name, amounts summed.
    QCOMPARE(summary.size(), 2);
    // Mill leads although Lab's category id is lower, because the order is by category name. Its
    // amount is the sum of its outlays, 100.25 + 0.5 = 100.75.
    QCOMPARE(summary.at(0).name.toString(), QStringLiteral("Mill"));
    QCOMPARE(summary.at(0).amount.toDouble(), 100.75);
    QCOMPARE(summary.at(1).category.toString(), QStringLiteral("R & D"));
    // The optional argument narrows the summary to one category id; only Lab is in category 1.
    STORE_OK(InvestmentRows::summary(db, unit.id, 1, summary));
    QCOMPARE(summary.size(), 1);

    // A save replaces the outlays in one transaction; an update of a gone investment fails.
    mill.name = QStringLiteral("Mill 2");
    STORE_OK(InvestmentRows::save(db, mill, QList<OutlayRow>{{7.0, 2022, 2}}));
    QList<OutlayRow> outlays;
    STORE_OK(InvestmentRows::outlays(db, mill.id, outlays));
    QCOMPARE(outlays.size(), 1);
    QCOMPARE(outlays.at(0).amount.toDouble(), 7.0);
    InvestmentRow loaded;
    bool found = false;
    STORE_OK(InvestmentRows::load(db, mill.id, unit.id, loaded, found));
    QVERIFY(found);
    QCOMPARE(loaded.name.toString(), QStringLiteral("Mill 2"));
    QCOMPARE(loaded.ofUseMonth.toInt(), 9);
    STORE_OK(InvestmentRows::remove(db, mill.id, unit.id, mill.version));
    // The copy keeps the id of the deleted row, so saving it is an update that finds nothing and
    // must fail rather than add the investment anew. Its outlay must not stay behind either: the
    // one row counted is Lab's.
    InvestmentRow gone = mill;
    QVERIFY(InvestmentRows::save(db, gone, QList<OutlayRow>{{1.0, 2022, 2}}));
    QCOMPARE(rows(db, QStringLiteral("SELECT count(*) FROM Sub_Investment")), QStringList{"1"});
    // Lab and Idle are left. Lab is expected although Idle comes first by name and by year in use;
    // Lab has the lower id.
    int first = 0;
    STORE_OK(InvestmentRows::first(db, unit.id, first));
    QCOMPARE(first, lab.id);
    bool has = false;
    STORE_OK(unitHasOutlays(db, unit.id, has));
    QVERIFY(has);
}

void tst_master_rows::cashFlowImport()
{
    QFETCH(int, kind);
    MasterStore store(MasterStore::Kind(kind), m_server);
    QVERIFY2(store.ok(), qPrintable(store.error()));
    QSqlDatabase &db = store.db();
    BusinessUnitRow unit{0, QStringLiteral("U"), 1, 0, 0, QString()};
    STORE_OK(BusinessUnitRows::save(db, unit));
    // A year already stored, with Costs 5, so that the import has one row to update and one to
    // add.
    STORE_OK(execute(db, QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Costs) VALUES (:u, 2021, 5)"),
                     {{":u", unit.id}}));
    CashFlowCsv::File file;
    file.columnOf = {1, 2, -1, -1, -1}; // Sales and Costs only
    // The file has a Costs column and its cell for 2021 is empty, so the stored 5 becomes NULL.
    // Working_Capital is not in the file and reads 0 in both years, also in the row added for
    // 2022.
    file.rows = {{2, 2021, {10.5, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
                 {3, 2022, {1.0 / 3.0, 2.0, std::nullopt, std::nullopt, std::nullopt}}};
    STORE_OK(CashFlowImport::write(db, unit.id, file));
    // Columns the file lacks keep their values; an empty cell is a null.
    QCOMPARE(rows(db, QStringLiteral("SELECT Year, Sales, Costs, Working_Capital FROM Cash_Flow_Data ORDER BY Year")),
             (QStringList{"2021|10.5|NULL|0", "2022|0.33333333333333331|2|0"}));
    int firstYear = 0, lastYear = 0;
    STORE_OK(CashFlowImport::years(db, unit.id, firstYear, lastYear));
    QCOMPARE(firstYear, 2021);
    QCOMPARE(lastYear, 2022);
    // Figures are indexed in the same order as columnOf: 0 is Sales, 1 is Costs. The emptied cost
    // has to come back as null, not as 0.
    QMap<int, CashFlowImport::Figures> stored;
    STORE_OK(CashFlowImport::stored(db, unit.id, stored));
    QCOMPARE(stored.value(2022)[0].toDouble(), 1.0 / 3.0);
    QVERIFY(stored.value(2021)[1].isNull());
}

void tst_master_rows::demoDataAlike()
{
    MasterStore file(MasterStore::Kind::File, m_server);
    MasterStore server(MasterStore::Kind::Server, m_server);
    QVERIFY2(file.ok() && server.ok(), qPrintable(file.error() + server.error()));
    // Both stores are filled for the same fixed year, so the rows can be compared and do not
    // depend on the day the test runs.
    STORE_OK(DemoData::fill(file.db(), 2026));
    STORE_OK(DemoData::fill(server.db(), 2026));
    // Each query has an ORDER BY, as SQL promises no row order without one. SELECT * brings the
    // generated ids and the order of the columns into the comparison too.
    for (const char *sql : {"SELECT * FROM Currency ORDER BY ID", "SELECT * FROM Business_Units ORDER BY ID",
                            "SELECT * FROM CPI ORDER BY ID", "SELECT * FROM Category ORDER BY ID",
                            "SELECT * FROM Investment ORDER BY ID", "SELECT * FROM Sub_Investment ORDER BY ID",
                            "SELECT * FROM Cash_Flow_Data ORDER BY BU_id, Year"}) {
        const QStringList a = rows(file.db(), QString::fromLatin1(sql));
        // Two empty tables would compare equal, so the file's rows must exist before they serve as
        // the expected ones.
        QVERIFY2(!a.isEmpty(), sql);
        QCOMPARE(rows(server.db(), QString::fromLatin1(sql)), a);
    }
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_master_rows)
#include "tst_master_rows.moc"
