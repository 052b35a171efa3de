#include "core/Error.h"
#include "store/TableRewrite.h"
#include "support/Fixture.h"

#include <QTest>

using namespace tarvik;
using tarvik::test::Fixture;

namespace {

// Rewrites main.Rows with `count` rows: a whole number, a real, and every third row a null.
// The failure of the first step that fails.
std::optional<Error> rewrite(StatementCache &kept, const QSqlDatabase &db, int count, int offset = 0)
{
    TableRewrite table(kept, db, "main.Rows", "Whole, Real, Maybe");
    if (auto e = table.begun())
        return e;
    for (int r = 0; r < count; ++r) {
        table.bind(1, r + offset);
        table.bind(2, (r + offset) * 0.5);
        if (r % 3 == 0)
            table.bindNull(3);
        else
            table.bind(3, r);
        if (auto e = table.store())
            return e;
    }
    return table.commit();
}

QStringList expected(int count, int offset = 0)
{
    QStringList rows;
    for (int r = 0; r < count; ++r)
        rows << QStringLiteral("%1|integer|%2|%3")
                    .arg(r + offset)
                    .arg((r + offset) * 0.5)
                    .arg(r % 3 == 0 ? QStringLiteral("NULL") : QString::number(r));
    return rows;
}

const QString RowsQuery = QStringLiteral("SELECT Whole, typeof(Whole), Real, Maybe FROM Rows ORDER BY rowid");

} // namespace

class TableRewriteTest : public QObject
{
    Q_OBJECT
private slots:
    void rowsInOrder_data();
    void rowsInOrder();
    void refusedRowLeavesThePreviousRows();
    void wholeNumbersStoredAsSqliteStoresThem();
};

void TableRewriteTest::rowsInOrder_data()
{
    QTest::addColumn<int>("count");
    for (int count : {0, 1, 3, 4, 5, 16, 21, 63, 64, 65, 150})
        QTest::addRow("%d rows", count) << count;
}

// Whatever the number of rows, each is stored once, in order, with its values and types.
void TableRewriteTest::rowsInOrder()
{
    QFETCH(int, count);
    Fixture f;
    QVERIFY(f.ok());
    f.exec(QStringLiteral("CREATE TABLE main.Rows (Whole INTEGER, Real REAL, Maybe REAL)"));
    StatementCache kept;
    QCOMPARE(rewrite(kept, f.db.Main_Database, 7, 1000), std::nullopt);
    QCOMPARE(rewrite(kept, f.db.Main_Database, count), std::nullopt);
    QCOMPARE(f.rows(RowsQuery), expected(count));
    // Again on the kept statements.
    QCOMPARE(rewrite(kept, f.db.Main_Database, count, 5), std::nullopt);
    QCOMPARE(f.rows(RowsQuery), expected(count, 5));
}

// A row refused in the middle of a batch: its failure is reported, the table keeps the rows
// it had.
void TableRewriteTest::refusedRowLeavesThePreviousRows()
{
    Fixture f;
    QVERIFY(f.ok());
    f.exec(QStringLiteral("CREATE TABLE main.Rows (Whole INTEGER, Real REAL, Maybe REAL)"));
    StatementCache kept;
    QCOMPARE(rewrite(kept, f.db.Main_Database, 10), std::nullopt);
    f.exec(QStringLiteral("CREATE TRIGGER main.Refuse BEFORE INSERT ON Rows WHEN NEW.Whole = 40 "
                          "BEGIN SELECT RAISE(ABORT, 'row refused'); END"));
    const std::optional<Error> failure = rewrite(kept, f.db.Main_Database, 100);
    QVERIFY(failure);
    QCOMPARE(failure->description, QStringLiteral("row refused"));
    QCOMPARE(f.rows(RowsQuery), expected(10));
}

// A number bound for a column of integer affinity is stored exactly as SQLite stores the
// real itself, in a column of every affinity: a whole number in range as that integer,
// anything else (a fraction, the ends of the 64-bit range, beyond it) as the real.
void TableRewriteTest::wholeNumbersStoredAsSqliteStoresThem()
{
    Fixture f;
    QVERIFY(f.ok());
    f.exec(QStringLiteral("CREATE TABLE main.Numbers (Whole INTEGER, Big BIGINT, Real REAL, Untyped, Text TEXT)"));
    const double values[] = {3.0, -0.0, 0.0, -42.0, 2.5, -0.5, 4503599627370497.0, 9007199254740993.0,
                             9223372036854774784.0, -9223372036854775808.0, 9223372036854775808.0, 1e300, -1e300};
    const QString query = QStringLiteral("SELECT typeof(Whole) || ' ' || quote(Whole), typeof(Big) || ' ' || quote(Big), "
                                         "typeof(Real) || ' ' || quote(Real), typeof(Untyped) || ' ' || quote(Untyped), "
                                         "typeof(Text) || ' ' || Text FROM Numbers ORDER BY rowid");
    StatementCache kept;
    QStringList stored[2]; // bound as reals, bound as whole numbers
    for (const bool whole : {false, true}) {
        TableRewrite table(kept, f.db.Main_Database, "main.Numbers", "Whole, Big, Real, Untyped, Text");
        QCOMPARE(table.begun(), std::nullopt);
        for (const double v : values) {
            for (int p = 1; p <= 5; ++p) {
                if (whole)
                    table.bindWhole(p, v);
                else
                    table.bind(p, v);
            }
            QCOMPARE(table.store(), std::nullopt);
        }
        QCOMPARE(table.commit(), std::nullopt);
        stored[whole] = f.rows(query);
    }
    QCOMPARE(stored[0].size(), qsizetype(std::size(values)));
    QCOMPARE(stored[0].first(), QStringLiteral("integer 3|integer 3|real 3.0|real 3.0|text 3.0"));
    QCOMPARE(stored[1], stored[0]);
}

QTEST_GUILESS_MAIN(TableRewriteTest)
#include "tst_TableRewrite.moc"
