#include "store/ChartQueries.h"
#include "support/Fixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace tarvik;
using test::Fixture;

namespace {

// Year, category, OCFD: nulls and categories outside 1..7 among ordinary rows, and a year
// that comes back after another one.
void fill(Fixture &f)
{
    const QVariant null;
    const QList<QVariantList> rows = {
        {2000, 1, 10.0}, {2000, 1, null},  {2000, 2, null}, {2001, 3, null}, {null, 1, 5.0},
        {2002, null, 7}, {2002, 0, 1.0},   {2002, 8, 1.0},  {2002, 7, -2.5}, {2002, 7, 0.0},
        {1999, 1, 99.0}, {2004, 1, 99.0},  {2000, 1, 1.25}, {2002, 4, 3},    {2000, 6, 0.0},
    };
    for (const QVariantList &row : rows)
        f.exec(QStringLiteral("INSERT INTO SI_Graphs (Year, Category_ID, OCFD, SI, InPeriod) VALUES (?, ?, ?, 0, 1)"),
               row);
}

QStringList crossTab(const std::vector<CategoryYear> &years)
{
    QStringList rows;
    for (const CategoryYear &y : years) {
        QStringList v{QString::number(y.year)};
        for (const auto &sum : y.sums)
            v << (sum ? QVariant(*sum).toString() : QStringLiteral("NULL"));
        rows << v.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

class ChartQueriesTest : public QObject
{
    Q_OBJECT
private slots:
    void categorySumsAsSql_data();
    void categorySumsAsSql();
    void categorySumsFailure();
};

void ChartQueriesTest::categorySumsAsSql_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // clang-format off
    QTest::newRow("period with every kind of row") << 2000 << 2003;
    QTest::newRow("year of only a null OCFD")      << 2001 << 2001;
    QTest::newRow("year without rows")             << 2003 << 2003;
    QTest::newRow("reversed period")               << 2002 << 2000;
    QTest::newRow("all years")                     << 1900 << 2100;
    // clang-format on
}

// The sums are the cross-tab SQLite gives for SUM(CASE WHEN Category_ID = n THEN OCFD END):
// a category with only null OCFDs has no sum, a year whose rows give no sum is still a year.
void ChartQueriesTest::categorySumsAsSql()
{
    QFETCH(int, from);
    QFETCH(int, to);
    Fixture f;
    QVERIFY(f.ok());
    fill(f);
    QString columns;
    for (int n = 1; n <= 7; ++n)
        columns += QStringLiteral(", SUM(CASE WHEN Category_ID = %1 THEN OCFD END)").arg(n);
    const QStringList expected = f.rows(QStringLiteral("SELECT Year") + columns +
                                            QStringLiteral(" FROM SI_Graphs WHERE Year BETWEEN ? AND ? "
                                                           "GROUP BY Year ORDER BY Year"),
                                        {from, to});
    std::vector<CategoryYear> years{CategoryYear{}};
    QCOMPARE(categorizedOcfd(f.g.Main_Database, from, to, years), std::nullopt);
    QCOMPARE(crossTab(years), expected);
}

// A missing table is the database's message; the aggregate the read uses serves no other
// statement of the connection.
void ChartQueriesTest::categorySumsFailure()
{
    Fixture f;
    QVERIFY(f.ok());
    fill(f);
    f.exec(QStringLiteral("ALTER TABLE SI_Graphs RENAME TO Kept"));
    std::vector<CategoryYear> years{CategoryYear{}};
    const auto e = categorizedOcfd(f.g.Main_Database, 2000, 2003, years);
    QVERIFY(e);
    QVERIFY2(e->description.contains(QStringLiteral("no such table")), qPrintable(e->description));
    QVERIFY(years.empty());

    f.exec(QStringLiteral("ALTER TABLE Kept RENAME TO SI_Graphs"));
    QCOMPARE(categorizedOcfd(f.g.Main_Database, 2000, 2000, years), std::nullopt);
    QCOMPARE(crossTab(years), QStringList{QStringLiteral("2000|11.25|NULL|NULL|NULL|NULL|0|NULL")});

    QSqlQuery q(f.g.Main_Database);
    QVERIFY(!q.exec(QStringLiteral("SELECT tarvik_category_sums(Year, Category_ID, OCFD) FROM SI_Graphs")));
    QVERIFY(!q.lastError().text().isEmpty());
}

QTEST_MAIN(ChartQueriesTest)
#include "tst_chart_queries.moc"
