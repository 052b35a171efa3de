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

QTEST_GUILESS_MAIN(TableRewriteTest)
#include "tst_TableRewrite.moc"
