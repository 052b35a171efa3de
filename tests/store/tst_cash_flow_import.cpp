#include "core/CashFlowCsv.h"
#include "store/CashFlowImport.h"
#include "support/Fixture.h"

#include <QTest>

using namespace tarvik;
using test::Fixture;

namespace {

// A unit with figures for 2020 to 2022 and a second unit that must never change.
struct Unit
{
    Fixture f;
    int id = 0;
    int other = 0;
    Unit()
    {
        id = f.addUnit(QStringLiteral("Mill"));
        other = f.addUnit(QStringLiteral("Other"));
        for (int y = 2020; y <= 2022; ++y)
            f.exec(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, N_S_I, "
                                  "Production_Volume) VALUES (?, ?, 100, 50, 20, 5, 9)"),
                   {id, y});
        f.exec(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales) VALUES (?, 2021, 77)"), {other});
    }
    QStringList rows(int unit)
    {
        return f.rows(QStringLiteral("SELECT Year, Sales, Costs, Working_Capital, N_S_I, Production_Volume FROM "
                                     "Cash_Flow_Data WHERE BU_id = ? ORDER BY Year"),
                      {unit});
    }
};

} // namespace

class CashFlowImportTest : public QObject
{
    Q_OBJECT
private slots:
    void writesTheFileColumnsOnly();
    void refusedFileWritesNothing();
    void failureMidwayWritesNothing();
};

// The columns of the file are written (an empty field empties the figure), the others stay;
// a year without a row gets one; other units are untouched.
void CashFlowImportTest::writesTheFileColumnsOnly()
{
    Unit u;
    const auto file =
        CashFlowCsv::parse(QStringLiteral("Year,Costs,Sales\n2021,60,\n2023,1.5,2\n"), QLatin1Char('.'), 2020, 2023);
    QVERIFY(file.problems.isEmpty());
    QVERIFY(!CashFlowImport::write(u.f.db.Main_Database, u.id, file));
    QCOMPARE(u.rows(u.id),
             (QStringList{"2020|100|50|20|5|9", "2021|NULL|60|20|5|9", "2022|100|50|20|5|9", "2023|2|1.5|0|0|0"}));
    QCOMPARE(u.rows(u.other), QStringList{"2021|77|0|0|0|0"});

    QMap<int, CashFlowImport::Figures> stored;
    QVERIFY(!CashFlowImport::stored(u.f.db.Main_Database, u.id, stored));
    QCOMPARE(stored.keys(), (QList<int>{2020, 2021, 2022, 2023}));
    QVERIFY(stored[2021][0].isNull());
    QCOMPARE(stored[2021][1].toDouble(), 60.0);
}

// A file with a line that cannot be taken is not written at all.
void CashFlowImportTest::refusedFileWritesNothing()
{
    Unit u;
    const QStringList before = u.rows(u.id);
    const auto file =
        CashFlowCsv::parse(QStringLiteral("Year,Sales\n2020,1\n2021,x\n2022,3\n"), QLatin1Char('.'), 2020, 2022);
    QCOMPARE(file.problems, QStringList{"Line 3: Sales \"x\" is not a number"});
    QVERIFY(CashFlowImport::write(u.f.db.Main_Database, u.id, file));
    QCOMPARE(u.rows(u.id), before);
}

// The database refusing one row undoes the rows written before it.
void CashFlowImportTest::failureMidwayWritesNothing()
{
    Unit u;
    const QStringList before = u.rows(u.id);
    u.f.exec(QStringLiteral("CREATE TEMP TRIGGER refuse_2022 BEFORE UPDATE ON Cash_Flow_Data WHEN NEW.Year = 2022 "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const auto file =
        CashFlowCsv::parse(QStringLiteral("Year,Sales\n2020,1\n2021,2\n2022,3\n"), QLatin1Char('.'), 2020, 2022);
    const auto e = CashFlowImport::write(u.f.db.Main_Database, u.id, file);
    QVERIFY(e);
    QVERIFY2(e->description.contains(QStringLiteral("refused")), qPrintable(e->description));
    QCOMPARE(u.rows(u.id), before);
}

QTEST_GUILESS_MAIN(CashFlowImportTest)
#include "tst_cash_flow_import.moc"
