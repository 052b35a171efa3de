// Runs whose master data live on a server give the same result tables as the same data in
// a data file, and read the server as a snapshot: missing years added there once, a reader
// writing nothing, a lost server leaving the local file as it was.
#include "../../bench/GeneratedUnit.h"
#include "engine/Calculations.h"
#include "engine/ValueAnalysis.h"
#include "store/Database.h"
#include "store/ServerConnection.h"
#include "store/SharedData.h"
#include "store/Sql.h"
#include "store/StateQueries.h"
#include "support/Fixture.h"
#include "support/PgServer.h"
#include "support/SharedFolder.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <cstring>

using namespace tarvik;
using tarvik::test::Fixture;
using tarvik::test::PgServer;
using tarvik::test::SharedFolder;

namespace {

// The tables a run writes to the local file. Business_Ratio is filled by the value drivers or a
// benchmark, not by Calculate_All() alone, which is why generatedUnitEqual() has a shorter list of
// its own.
const char *const ResultTables[] = {"Cash_Flow_Results", "SI_Graphs", "SI_Ledger", "Report_Header", "Business_Ratio"};

// Every value of a table, in its stored order, exactly: the type and, for a double, its bits.
QStringList exactRows(const QSqlDatabase &db, const QString &table)
{
    // Reads through "main.", SQLite's name for the file the connection was opened on, so a table
    // of the same name in an attached file is not taken instead. Rows come in rowid order, which
    // makes a different order of writing count as a difference.
    QStringList out;
    QSqlQuery q(db);
    // A failed query gives one row with the error text rather than an empty list, so it cannot
    // pass for an empty table.
    if (!q.exec(QStringLiteral("SELECT * FROM main.%1 ORDER BY rowid").arg(table)))
        return {QStringLiteral("error: ") + q.lastError().text()};
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            if (v.typeId() == QMetaType::Double) {
                // The bits are copied and written as 16 hex digits, so 1.0 becomes
                // d3ff0000000000000. Decimal text could round two neighbouring doubles to the same
                // digits and hide a difference in the last place.
                const double d = v.toDouble();
                quint64 bits = 0;
                std::memcpy(&bits, &d, sizeof bits);
                values << QStringLiteral("d%1").arg(bits, 16, 16, QLatin1Char('0'));
            } else {
                // The type name keeps a whole number 5 apart from the text 5. An invalid variant
                // has no type name, hence the fallback.
                values << QStringLiteral("%1:%2").arg(v.typeName() ? v.typeName() : "null", v.toString());
            }
        }
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// An error comes back as text in place of the value. Callers that go on with toInt() get 0 from
// it, so a lost server does not stop choose().
QVariant scalarOn(const QSqlDatabase &db, const QString &sql)
{
    QVariant v;
    if (auto e = scalar(db, sql, v))
        return QStringLiteral("error: ") + e->description;
    return v;
}

// The state as choosing `unit` leaves it, read from wherever the master data live.
void choose(Context &ctx, int unit)
{
    Global_Variables &g = ctx.g;
    g.Current_BU_ID = qint32(unit);
    const QString id = QString::number(unit);
    g.Current_BU_Name =
        scalarOn(ctx.db.masterData(), QStringLiteral("SELECT Name FROM Business_Units WHERE ID = ") + id).toString();
    g.Current_Currency_ID =
        qint32(scalarOn(ctx.db.masterData(), QStringLiteral("SELECT Currency_ID FROM Business_Units WHERE ID = ") + id)
                   .toInt());
    // Has to follow the assignment of Current_Currency_ID, because the call learns the currency
    // through g alone.
    Load_Currency_Abbreviation(ctx.db.masterData(), g, ctx.messages);
    g.Quantity_Divisor = 1000;
    g.Decimals = 1;
    g.Recalc_Needed = true;
}

// A single-unit run with its value drivers over `from`..`to`.
bool analyse(Context &ctx, int unit, int from, int to)
{
    // The order matters: choosing the unit sets the state the run starts from, and the value
    // drivers work on the arrays that Calculate_All() leaves in c. If the calculation fails, &&
    // skips the value drivers and the result is false.
    choose(ctx, unit);
    Calculations c(ctx);
    ctx.calculations = &c;
    ctx.g.Menu_State = MenuState::ValueCreation;
    ctx.g.Period_From = from;
    ctx.g.Period_To = qint16(to);
    const bool ok = c.Calculate_All() && refillBusinessRatio(c);
    // c ends with this function, so the context must not keep pointing to it.
    ctx.calculations = nullptr;
    return ok;
}

// Runs a benchmark of the marked units in the currency whose ID is comparison. It returns false at
// the first step that fails.
bool benchmark(Context &ctx, int comparison, const QList<int> &marked, int from, int to)
{
    Global_Variables &g = ctx.g;
    // The store functions return an error that counts as true when there is one; that is why
    // success is tested with ! in this file. The local list of units is filled from the master
    // data first, so that the rows to be marked exist.
    if (refillBusinessUnitsLocal(ctx.db.Main_Database, ctx.db.masterData()))
        return false;
    for (int id : marked)
        if (execute(ctx.db.Main_Database,
                    QStringLiteral("UPDATE Business_Units_Local SET Selected = -1 WHERE ID = :id"), {{":id", id}}))
            return false;
    g.Current_Currency_ID = qint32(comparison);
    Load_Currency_Abbreviation(ctx.db.masterData(), g, ctx.messages);
    g.Menu_State = MenuState::Benchmarking;
    g.Quantity_Divisor = 1;
    g.Period_From = from;
    g.Period_To = qint16(to);
    Calculations c(ctx);
    return c.Calculate_Benchmark();
}

} // namespace

// All tests use one server, and each test function names a shared folder of its own on it. The
// usual pattern is a twin run: the same data once in a file and once on the server, put through
// the same steps, then compared value by value.
class tst_shared_runs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resultsEqual_data();
    void resultsEqual();
    void generatedUnitEqual();
    void serverChangesReachNextRun_data();
    void serverChangesReachNextRun();
    void missingYearsAddedOnce();
    void readerWritesNothing();
    void serverGoneChangesNothing();
    void copyOfAnOlderSchemaMadeAgain();

private:
    // Must be running whenever a test function starts, so a test that stops it has to start it
    // again before its first check that can fail.
    PgServer m_server;
};

void tst_shared_runs::initTestCase()
{
    // Roles in PostgreSQL belong to the whole server and not to one database, so making them once
    // here is enough for all tests. The editor role is a member of the reader role and so inherits
    // its rights; the two group roles cannot log in themselves.
    TARVIK_START_PG_SERVER(m_server);
    // A login of each role, for the tests of who may write.
    QVERIFY2(m_server.psql(QStringLiteral("CREATE ROLE tarvik_reader NOLOGIN; "
                                          "CREATE ROLE tarvik_editor NOLOGIN IN ROLE tarvik_reader; "
                                          "CREATE ROLE ana LOGIN IN ROLE tarvik_reader; "
                                          "CREATE ROLE ben LOGIN IN ROLE tarvik_editor")),
             qPrintable(m_server.error()));
}

void tst_shared_runs::resultsEqual_data()
{
    QTest::addColumn<QList<int>>("units"); // one: a single-unit run; several: a benchmark
    QTest::addColumn<int>("comparison");
    // The comparison currency is used by a benchmark only, so single-unit rows leave it at 0.
    QTest::newRow("demo unit 1") << QList<int>{1} << 0;
    QTest::newRow("demo unit 2 (no shares)") << QList<int>{2} << 0;
    QTest::newRow("demo unit 3 (a year missing)") << QList<int>{3} << 0;
    QTest::newRow("benchmark of the demo units in USD") << QList<int>{1, 2, 3} << 3;
}

void tst_shared_runs::resultsEqual()
{
    QFETCH(QList<int>, units);
    QFETCH(int, comparison);
    Fixture file(Fixture::Data::Demo, 2026);
    QVERIFY(file.ok());
    // Made from the data file before either run. A run adds missing Cash_Flow_Data years to its
    // master data, so a server filled after the file's run would already have them and the two
    // would not start alike.
    SharedFolder shared(m_server, QStringLiteral("results_equal"), file.dataPath(), 2026);
    QVERIFY2(shared.ok(), qPrintable(shared.error()));
    for (Context *ctx : {&file.ctx, &shared.ctx}) {
        const bool ok = units.size() == 1 ? analyse(*ctx, units.first(), 2026, 2030)
                                          : benchmark(*ctx, comparison, units, 2026, 2030);
        QVERIFY(ok);
    }
    // Two empty tables would compare equal, so make sure the runs did fill the one written last.
    QVERIFY(!exactRows(file.db.Main_Database, QStringLiteral("Business_Ratio")).isEmpty());
    for (const char *table : ResultTables) {
        const QStringList a = exactRows(file.db.Main_Database, QString::fromLatin1(table));
        QCOMPARE(exactRows(shared.db.Main_Database, QString::fromLatin1(table)), a);
    }
    // The messages the runs showed are the same too.
    QCOMPARE(shared.messages.texts(), file.messages.texts());
    // The ledger query reads the local copy of the master rows.
    const QString ledger = QStringLiteral("Q_SIL");
    QCOMPARE(exactRows(shared.db.Main_Database, ledger).size(), exactRows(file.db.Main_Database, ledger).size());
}

void tst_shared_runs::generatedUnitEqual()
{
    bench::GeneratedUnit generated({120, 30});
    // Takes the generated data file as it is before the calculation, like the other twin runs.
    SharedFolder shared(m_server, QStringLiteral("generated"), generated.dir.filePath(DataFileName), bench::CurrentYear);
    QVERIFY2(shared.ok(), qPrintable(shared.error()));
    QVERIFY(generated.engine->Calculate_All());
    // The state is set by hand rather than through choose(), copying the names from the generated
    // unit, so both calculations start from the same values.
    shared.g.Current_BU_ID = 1;
    shared.g.Current_BU_Name = generated.g.Current_BU_Name;
    shared.g.Current_Currency_ID = 1;
    shared.g.Currency_Abbreviation = generated.g.Currency_Abbreviation;
    Calculations c(shared.ctx);
    QVERIFY(c.Calculate_All());
    for (const char *table : {"Cash_Flow_Results", "SI_Graphs", "SI_Ledger", "Report_Header"})
        QCOMPARE(exactRows(shared.db.Main_Database, QString::fromLatin1(table)),
                 exactRows(generated.db.Main_Database, QString::fromLatin1(table)));
}

void tst_shared_runs::serverChangesReachNextRun_data()
{
    QTest::addColumn<QString>("change"); // run on the data file and the server alike between two runs
    QTest::addColumn<int>("unit");       // the unit of the second run
    QTest::newRow("an outlay's amount") << "UPDATE Sub_Investment SET Amount = Amount * 2 WHERE ID = 2" << 1;
    // Touches the Investment row and leaves its Sub_Investment rows alone, so a local copy renewed
    // just when outlays change would give old results here.
    QTest::newRow("an investment's years, not its outlays")
        << "UPDATE Investment SET Of_Use_Year = Of_Use_Year - 1 WHERE ID = 1" << 1;
    QTest::newRow("a CPI value") << "UPDATE CPI SET CPI = CPI * 1.01 WHERE Year = 2027" << 1;
    QTest::newRow("a unit's shares") << "UPDATE Business_Units SET Shares = 5 WHERE ID = 1" << 1;
    // Changes no data. The second run is for another unit and must not work on rows the first one
    // left in the local file.
    QTest::newRow("nothing, another unit") << "SELECT 1" << 2;
}

void tst_shared_runs::serverChangesReachNextRun()
{
    QFETCH(QString, change);
    QFETCH(int, unit);
    Fixture file(Fixture::Data::Demo, 2026);
    QVERIFY(file.ok());
    SharedFolder shared(m_server, QStringLiteral("changes"), file.dataPath(), 2026);
    QVERIFY2(shared.ok(), qPrintable(shared.error()));
    // These first runs leave the local file of the shared folder with a copy of the master rows.
    // Without them the second run would have nothing outdated to renew.
    QVERIFY(analyse(file.ctx, 1, 2026, 2030));
    QVERIFY(analyse(shared.ctx, 1, 2026, 2030));
    QVERIFY(!executeDirect(file.db.Main_Database, change));
    // Written straight to the server, past the local copy, as a change by another user would be.
    // The next run has to notice it by itself.
    QVERIFY(!executeDirect(shared.db.Data_Server, change));
    QVERIFY(analyse(file.ctx, unit, 2026, 2030));
    QVERIFY(analyse(shared.ctx, unit, 2026, 2030));
    for (const char *table : ResultTables)
        QCOMPARE(exactRows(shared.db.Main_Database, QString::fromLatin1(table)),
                 exactRows(file.db.Main_Database, QString::fromLatin1(table)));
}

void tst_shared_runs::missingYearsAddedOnce()
{
    Fixture file(Fixture::Data::Demo, 2026);
    QVERIFY(file.ok());
    // Deleted before the server is filled from this file, so both sides lack the same years.
    file.exec(QStringLiteral("DELETE FROM Cash_Flow_Data WHERE BU_id = 3 AND Year IN (2027, 2029)"));
    SharedFolder shared(m_server, QStringLiteral("missing_years"), file.dataPath(), 2026);
    QVERIFY2(shared.ok(), qPrintable(shared.error()));
    const QString count = QStringLiteral("SELECT count(*) FROM Cash_Flow_Data");
    // Counted on the server, but it is also the file's count before its run, as both hold the same
    // rows at this point.
    const int before = scalarOn(shared.db.Data_Server, count).toInt();
    QVERIFY(analyse(file.ctx, 3, 2026, 2030));
    const int inFile = scalarOn(file.db.Main_Database, count).toInt();
    QVERIFY(inFile > before); // the demo leaves a year of unit 3 out
    QVERIFY(analyse(shared.ctx, 3, 2026, 2030));
    QCOMPARE(scalarOn(shared.db.Data_Server, count).toInt(), inFile);
    // Added on the server as the run adds them: only the unit and year, figures at their defaults.
    const QString rows = QStringLiteral("SELECT BU_id, Year, Sales, Costs, Working_Capital, N_S_I, Production_Volume "
                                        "FROM Cash_Flow_Data ORDER BY BU_id, Year");
    // Both results are walked in step, in the same order of unit and year. A missing row fails
    // inside the loop and a surplus one at the check after it.
    QSqlQuery a(file.db.Main_Database), b(shared.db.Data_Server);
    QVERIFY(a.exec(rows) && b.exec(rows));
    while (a.next()) {
        QVERIFY(b.next());
        // Compared as doubles because the SQLite and PostgreSQL drivers need not return the same
        // type for the same figure.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(b.value(i).toDouble(), a.value(i).toDouble());
    }
    QVERIFY(!b.next());
    // Each year added is in the history, alike on both: one line naming the year.
    const auto added = [](const QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT Row_Key, BU_ID, Action, Field, Old_Value, New_Value FROM Change_History "
                                   "WHERE Table_Name = 'Cash_Flow_Data' ORDER BY ID")))
            return QStringList{q.lastError().text()};
        QStringList lines;
        while (q.next())
            lines << QStringLiteral("%1|%2|%3|%4|%5|%6")
                         .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                              q.value(4).toString(), q.value(5).toString());
        return lines;
    };
    const QStringList lines = added(file.db.Main_Database);
    // One line for each year added and none besides.
    QCOMPARE(lines.size(), inFile - before);
    QVERIFY2(lines.contains(QStringLiteral("BU_id=3, Year=2027|3|Added|Year||2027")), qPrintable(lines.join('\n')));
    QCOMPARE(added(shared.db.Data_Server), lines);
    // A second run adds nothing.
    QVERIFY(analyse(shared.ctx, 3, 2026, 2030));
    QCOMPARE(scalarOn(shared.db.Data_Server, count).toInt(), inFile);
    // The history is compared again as well as the count: a year deleted and added anew would
    // leave the count alone but not the history.
    QCOMPARE(added(shared.db.Data_Server), lines);
}

void tst_shared_runs::readerWritesNothing()
{
    Fixture file(Fixture::Data::Demo, 2026);
    QVERIFY(file.ok());
    // Both sides lack the year, but just the file's run may add it. The reader's run has to reach
    // the same results without the row.
    file.exec(QStringLiteral("DELETE FROM Cash_Flow_Data WHERE BU_id = 3 AND Year = 2027"));
    SharedFolder shared(m_server, QStringLiteral("reader"), file.dataPath(), 2026, QStringLiteral("ana"));
    QVERIFY2(shared.ok(), qPrintable(shared.error()));
    QVERIFY(shared.g.Data_Read_Only);
    const QString count = QStringLiteral("SELECT count(*) FROM Cash_Flow_Data");
    // Taken after the deletion, so an added year would show as a higher count on the server.
    const int before = scalarOn(shared.db.Data_Server, count).toInt();
    // The missing year is used as empty: the results are those of the editor's run.
    QVERIFY(analyse(file.ctx, 3, 2026, 2030));
    QVERIFY(analyse(shared.ctx, 3, 2026, 2030));
    QCOMPARE(scalarOn(shared.db.Data_Server, count).toInt(), before);
    for (const char *table : ResultTables)
        QCOMPARE(exactRows(shared.db.Main_Database, QString::fromLatin1(table)),
                 exactRows(file.db.Main_Database, QString::fromLatin1(table)));
    // The server itself refuses a reader's write.
    QVERIFY(execute(shared.db.Data_Server, QStringLiteral("UPDATE Business_Units SET Name = 'x'")));
    // An editor may write.
    QVERIFY(shared.reopen(QStringLiteral("ben")));
    // The flag follows the login with which the folder is opened, so the same folder becomes
    // writable for an editor.
    QVERIFY(!shared.g.Data_Read_Only);
}

void tst_shared_runs::serverGoneChangesNothing()
{
    Fixture file(Fixture::Data::Demo, 2026);
    QVERIFY(file.ok());
    SharedFolder shared(m_server, QStringLiteral("gone"), file.dataPath(), 2026);
    QVERIFY2(shared.ok(), qPrintable(shared.error()));
    QVERIFY(analyse(shared.ctx, 1, 2026, 2030));
    QStringList before;
    for (const char *table : ResultTables)
        before << exactRows(shared.db.Main_Database, QString::fromLatin1(table));
    // The copied master rows must survive too, and not just the results: a copy emptied before the
    // server is asked would be lost.
    const QStringList copyBefore = exactRows(shared.db.Main_Database, QStringLiteral("Investment"));
    QVERIFY(m_server.stop());
    // Another unit than in the run before, so that anything written for it would differ from the
    // stored results. The master data cannot be read now, so the name and currency are not filled
    // properly; the run must fail anyway.
    choose(shared.ctx, 2);
    // Choosing a unit without the server may show messages of its own. They are dropped here so
    // that the count below is about the run alone.
    shared.messages.clear();
    Calculations c(shared.ctx);
    const bool ran = c.Calculate_All();
    // Started again before the result is checked: a failing QVERIFY leaves the function at once,
    // and the tests after this one would find no server.
    QVERIFY(m_server.start());
    QVERIFY(!ran);
    // One message for the whole failed run, not one for each table or query that could not be
    // read.
    QCOMPARE(shared.messages.records.size(), 1);
    QVERIFY2(shared.messages.records.first().text.contains(ServerConnection::UnreachablePrefix),
             qPrintable(shared.messages.records.first().text));
    QStringList after;
    for (const char *table : ResultTables)
        after << exactRows(shared.db.Main_Database, QString::fromLatin1(table));
    QCOMPARE(after, before);
    QCOMPARE(exactRows(shared.db.Main_Database, QStringLiteral("Investment")), copyBefore);
}

void tst_shared_runs::copyOfAnOlderSchemaMadeAgain()
{
    Fixture file(Fixture::Data::Demo, 2026);
    QVERIFY(file.ok());
    SharedFolder shared(m_server, QStringLiteral("older_copy"), file.dataPath(), 2026);
    QVERIFY2(shared.ok(), qPrintable(shared.error()));
    QVERIFY(analyse(shared.ctx, 1, 2026, 2030));
    // The copy as an older program made it: a table short of a column, an older stamp.
    const QSqlDatabase &local = shared.db.Main_Database;
    // The new table has no rows and lacks columns, so the next run cannot get the unit's
    // investments from it. Equal results below mean that the copy was made again from the server.
    QVERIFY(!execute(local, QStringLiteral("DROP TABLE main.Investment")));
    QVERIFY(!execute(local, QStringLiteral("CREATE TABLE main.Investment (ID INTEGER PRIMARY KEY, BU_ID INTEGER, Name TEXT)")));
    QVERIFY(!execute(local, QStringLiteral("UPDATE main.Master_Copy SET Stamp = '2' WHERE Name = '(schema)'")));
    // The stamp is changed while the folder is open; opening it again makes the program meet the
    // old copy as it would at a start.
    QVERIFY2(shared.reopen(), qPrintable(shared.error()));
    QVERIFY(analyse(file.ctx, 1, 2026, 2030));
    QVERIFY(analyse(shared.ctx, 1, 2026, 2030));
    for (const char *table : ResultTables)
        QCOMPARE(exactRows(shared.db.Main_Database, QString::fromLatin1(table)),
                 exactRows(file.db.Main_Database, QString::fromLatin1(table)));
}

// No window is needed, so a core application is enough and the tests run without a display.
QTEST_GUILESS_MAIN(tst_shared_runs)
#include "tst_shared_runs.moc"
