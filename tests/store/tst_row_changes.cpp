/*
 * Makes changes through the store, records them with a RowChanges::Recorder and checks that
 * RowChanges::apply can undo and redo them. A change function opens its recorder before it writes
 * and calls finish afterwards; it gives nullopt when the store call fails, so a test stops at its
 * QVERIFY. The tests call these functions directly or take them as Change values from data rows,
 * and compare the file's tables before and after. Some tests alter the file in between, through a
 * second connection or by adding empty years, to see what stops an undo or redo and what does not.
 */
#include "core/CashFlowCsv.h"
#include "store/BusinessUnitRows.h"
#include "store/CashFlowImport.h"
#include "store/CpiRows.h"
#include "store/CurrencyRows.h"
#include "store/Database.h"
#include "store/InvestmentRows.h"
#include "store/RowChanges.h"
#include "store/RunStore.h"
#include "store/Sql.h"
#include "support/FileTables.h"
#include "support/Fixture.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <functional>

using namespace tarvik;
using test::Fixture;
using test::dataTablesOf;
using test::tablesOf;
using Kind = RowScope::Kind;

namespace {

int idOf(Fixture &f, const char *sql)
{
    return f.scalar(QString::fromLatin1(sql)).toInt();
}

// One change made through the store as a window makes it, recorded as the window records it.
using Change = std::function<std::optional<RowChange>(Fixture &)>;

// Reads the stored unit first and alters two fields of it, so the rest goes back to save as it
// was.
std::optional<RowChange> saveUnit(Fixture &f)
{
    const int id = idOf(f, "SELECT min(ID) FROM Business_Units");
    // The recorder has to exist before the save: finish can tell what changed only against the
    // rows as they were until then.
    RowChanges::Recorder r(f.db.Main_Database, {{Kind::BusinessUnit, id}});
    QList<BusinessUnitRow> units;
    BusinessUnitRows::all(f.db.Main_Database, units);
    // The first unit is just a starting value and needs a non-empty list; the loop then finds the
    // unit by ID, whatever order the list has.
    BusinessUnitRow unit = units.first();
    for (const BusinessUnitRow &u : units)
        if (u.id == id)
            unit = u;
    unit.name = QStringLiteral("Renamed");
    unit.debt = 1234.5;
    if (BusinessUnitRows::save(f.db.Main_Database, unit))
        return std::nullopt;
    return r.finish(QStringLiteral("Save Business Unit 'Renamed'"));
}

// A new row has no ID when the recorder is made, so the scope starts with 0. After the save,
// unit.id names the row, and finish is given that scope instead; without it the recorder would not
// know which row was added.
std::optional<RowChange> addUnit(Fixture &f)
{
    RowChanges::Recorder r(f.db.Main_Database, {{Kind::BusinessUnit, 0}});
    BusinessUnitRow unit{0, QStringLiteral("New Unit"), 1, 10, QVariant(), QStringLiteral("made now")};
    if (BusinessUnitRows::save(f.db.Main_Database, unit))
        return std::nullopt;
    return r.finish(QStringLiteral("Add Business Unit 'New Unit'"), {{Kind::BusinessUnit, unit.id}});
}

// Uses the BusinessUnitWithData scope because the rows the delete takes along must be recorded
// too, or an undo would bring back a bare unit. The version passed is 0, with
// WriteCheck::Overwrite, since no version was read beforehand.
std::optional<RowChange> deleteUnit(Fixture &f)
{
    // The unit with the most investments: the delete cascades to them, their outlays and figures.
    const int id = idOf(f, "SELECT BU_ID FROM Investment GROUP BY BU_ID ORDER BY count(*) DESC LIMIT 1");
    RowChanges::Recorder r(f.db.Main_Database, {{Kind::BusinessUnitWithData, id}});
    if (BusinessUnitRows::remove(f.db.Main_Database, id, 0, WriteCheck::Overwrite))
        return std::nullopt;
    return r.finish(QStringLiteral("Delete Business Unit"));
}

// The row is built from constants and not loaded, so it carries no version read from the file;
// hence WriteCheck::Overwrite.
std::optional<RowChange> saveCurrency(Fixture &f)
{
    const int id = idOf(f, "SELECT max(ID) FROM Currency");
    RowChanges::Recorder r(f.db.Main_Database, {{Kind::Currency, id}});
    CurrencyRow c{id, QStringLiteral("Changed"), QStringLiteral("CHG"), 0.5};
    if (CurrencyRows::save(f.db.Main_Database, c, WriteCheck::Overwrite))
        return std::nullopt;
    return r.finish(QStringLiteral("Save Currency 'Changed'"));
}

std::optional<RowChange> addCurrency(Fixture &f)
{
    RowChanges::Recorder r(f.db.Main_Database, {{Kind::Currency, 0}});
    CurrencyRow c{0, QStringLiteral("Krone"), QStringLiteral("NOK"), 0.09};
    if (CurrencyRows::save(f.db.Main_Database, c))
        return std::nullopt;
    return r.finish(QStringLiteral("Add Currency 'Krone'"), {{Kind::Currency, c.id}});
}

std::optional<RowChange> saveCpi(Fixture &f)
{
    // The cast makes the ID a number however the column stores it, and the next query casts
    // likewise so that the bound int matches.
    const int currency = idOf(f, "SELECT CAST(Currency_id AS INTEGER) FROM CPI LIMIT 1");
    const int last = f.scalar(QStringLiteral("SELECT max(Year) FROM CPI WHERE CAST(Currency_id AS INTEGER) = ?"),
                              {currency}).toInt();
    RowChanges::Recorder r(f.db.Main_Database, {{Kind::Cpi, currency}});
    // The last year changed, two years added.
    const QList<CpiYear> years{{last, 91.5, false}, {last + 1, 300.25, false}, {last + 2, 301, false}};
    bool locked = false;
    // A locked year is reported through the flag and not as an error, so both are tested. The call
    // stands left of the || and has set the flag by the time it is read.
    if (CpiRows::save(f.db.Main_Database, currency, years, locked, {}, WriteCheck::Overwrite) || locked)
        return std::nullopt;
    return r.finish(QStringLiteral("Save CPI"));
}

std::optional<RowChange> deleteCpiYears(Fixture &f)
{
    const int currency = idOf(f, "SELECT CAST(Currency_id AS INTEGER) FROM CPI LIMIT 1");
    // Starts at the lowest unlocked year; if remove still reports a locked one, no change is
    // returned.
    const int from = f.scalar(QStringLiteral("SELECT min(Year) FROM CPI WHERE CAST(Currency_id AS INTEGER) = ? AND "
                                             "Locked = 0"),
                              {currency}).toInt();
    RowChanges::Recorder r(f.db.Main_Database, {{Kind::Cpi, currency}});
    bool locked = false;
    if (CpiRows::remove(f.db.Main_Database, currency, from, from + 3, locked, {}, WriteCheck::Overwrite) || locked)
        return std::nullopt;
    return r.finish(QStringLiteral("Delete CPI"));
}

// Picks an investment that has outlays, since they are recorded under the investment's scope and
// this change is meant to touch them as well.
std::optional<RowChange> saveInvestment(Fixture &f)
{
    const int id = idOf(f, "SELECT ID FROM Investment WHERE ID IN (SELECT Investment_ID FROM Sub_Investment) LIMIT 1");
    const int unit = f.scalar(QStringLiteral("SELECT BU_ID FROM Investment WHERE ID = ?"), {id}).toInt();
    RowChanges::Recorder r(f.db.Main_Database, {{Kind::Investment, id}});
    InvestmentRow row;
    bool found = false;
    InvestmentRows::load(f.db.Main_Database, id, unit, row, found);
    row.name = QStringLiteral("Paper Machine 5");
    row.wacc = 7.25;
    // One outlay fewer, one changed, one new: the outlays are replaced as a whole.
    QList<OutlayRow> outlays;
    InvestmentRows::outlays(f.db.Main_Database, id, outlays);
    // With outlays A, B and C this leaves A and B, gives A the amount 1.5e6 and appends a new one
    // for June 2030: three again, but not the same three. first() needs an outlay left after the
    // removal, so the investment must have at least two.
    outlays.removeLast();
    outlays.first().amount = 1.5e6;
    outlays.append({2.5e6, 2030, 6});
    // found is tested first, so an investment that was not loaded never reaches save.
    if (!found || InvestmentRows::save(f.db.Main_Database, row, outlays))
        return std::nullopt;
    return r.finish(QStringLiteral("Save Investment 'Paper Machine 5'"));
}

// Like addUnit, the scope starts with ID 0 and finish gets row.id once the save has set it. The
// two outlays need no scope of their own.
std::optional<RowChange> addInvestment(Fixture &f)
{
    const int unit = idOf(f, "SELECT min(ID) FROM Business_Units");
    RowChanges::Recorder r(f.db.Main_Database, {{Kind::Investment, 0}});
    InvestmentRow row{0, unit, QStringLiteral("Dryer"), 2, 8.0, 2027, 1, 2040, 12};
    const QList<OutlayRow> outlays{{1e6, 2026, 3}, {2e6, 2026, 9}};
    if (InvestmentRows::save(f.db.Main_Database, row, outlays))
        return std::nullopt;
    return r.finish(QStringLiteral("Add Investment 'Dryer'"), {{Kind::Investment, row.id}});
}

std::optional<RowChange> deleteInvestment(Fixture &f)
{
    const int id = idOf(f, "SELECT ID FROM Investment WHERE ID IN (SELECT Investment_ID FROM Sub_Investment) LIMIT 1");
    const int unit = f.scalar(QStringLiteral("SELECT BU_ID FROM Investment WHERE ID = ?"), {id}).toInt();
    RowChanges::Recorder r(f.db.Main_Database, {{Kind::Investment, id}});
    if (InvestmentRows::remove(f.db.Main_Database, id, unit, 0, WriteCheck::Overwrite))
        return std::nullopt;
    return r.finish(QStringLiteral("Delete Investment"));
}

// Writes with plain SQL instead of a store call; the recorder works from the rows, so it does not
// matter how they were changed. Setting Costs to NULL makes the undo and redo carry a missing
// value as well as numbers.
std::optional<RowChange> editCashFlow(Fixture &f)
{
    const int unit = idOf(f, "SELECT BU_id FROM Cash_Flow_Data LIMIT 1");
    RowChanges::Recorder r(f.db.Main_Database, {{Kind::CashFlow, unit}});
    f.exec(QStringLiteral("UPDATE Cash_Flow_Data SET Sales = 1, Costs = NULL WHERE BU_id = ? AND Year = "
                          "(SELECT min(Year) FROM Cash_Flow_Data WHERE BU_id = ?)"),
           {unit, unit});
    return r.finish(QStringLiteral("Edit Cash Flow Data"));
}

// Builds a small file from the stored range. With years 2020 to 2025 the lines are "2020,5," with
// Costs left empty, and "2026,7,8" for a year not stored yet. The bounds given to parse end at
// last + 1, so that the new year lies within them.
std::optional<RowChange> importCashFlow(Fixture &f)
{
    const int unit = idOf(f, "SELECT BU_id FROM Cash_Flow_Data LIMIT 1");
    int first = 0, last = 0;
    CashFlowImport::years(f.db.Main_Database, unit, first, last);
    RowChanges::Recorder r(f.db.Main_Database, {{Kind::CashFlow, unit}});
    // One year changed, one beyond the stored ones (a new row).
    const auto file = CashFlowCsv::parse(QStringLiteral("Year,Sales,Costs\n%1,5,\n%2,7,8\n").arg(first).arg(last + 1),
                                         QLatin1Char('.'), first, last + 1);
    if (!file.problems.isEmpty() || CashFlowImport::write(f.db.Main_Database, unit, file))
        return std::nullopt;
    return r.finish(QStringLiteral("Import Cash Flow Data"));
}

// Runs a statement on the data file through a connection of its own: another program.
void outside(Fixture &f, const QString &sql)
{
    QSqlDatabase db;
    // A QVERIFY that fails here returns from this helper alone: the test is marked as failed, but
    // its caller goes on.
    QVERIFY(!Database::openPlain(f.dataPath(), false, db));
    const auto e = execute(db, sql);
    // Closed before the result is checked, because a failing QVERIFY2 would return and leave the
    // connection open.
    Database::close(db);
    QVERIFY2(!e, e ? qPrintable(e->description) : "");
}

// Years the unit lacks: one before its first stored year, two after the year beyond its last
// (which the import adds).
QList<QVariant> missingYears(Fixture &f, int unit)
{
    const int first = f.scalar(QStringLiteral("SELECT min(Year) FROM Cash_Flow_Data WHERE BU_id = ?"), {unit}).toInt();
    const int last = f.scalar(QStringLiteral("SELECT max(Year) FROM Cash_Flow_Data WHERE BU_id = ?"), {unit}).toInt();
    // With stored years 2020 to 2025 this gives 2019, 2027 and 2028; 2026 is left out for
    // importCashFlow.
    return {first - 1, last + 2, last + 3};
}

// Adds the years, empty, as the program does by itself: the Cash Flow Data window on opening
// and a run's missing-years step both go through this store call.
void addMissingYears(Fixture &f, int unit, const QList<QVariant> &years)
{
    RunStore store;
    const auto e = store.addCashFlowYears(f.db.Main_Database, unit, years);
    QVERIFY2(!e, e ? qPrintable(e->description) : "");
}

// Repeats the query of editCashFlow, so that the years added and the outside change go to the unit
// that was recorded.
int cashFlowUnit(Fixture &f)
{
    return idOf(f, "SELECT BU_id FROM Cash_Flow_Data LIMIT 1");
}

} // namespace

// Lets a Change be held in a QVariant, which a test data column needs. It has to stand outside the
// namespaces and before the first addColumn<Change>.
Q_DECLARE_METATYPE(Change)

class RowChangesTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests and calls the one named with _data first to fill the
    // rows, so a plain helper must not be declared among them.
    void undoAndRedoGiveTheFileBack_data();
    void undoAndRedoGiveTheFileBack();
    void unchangedRowsRecordNothing();
    void outsideChangeRefusesUndo_data();
    void outsideChangeRefusesUndo();
    void outsideChangeRefusesRedo();
    void programAddedYearsKeepUndo_data();
    void programAddedYearsKeepUndo();
    void outsideChangeAfterAddedYearsRefuses_data();
    void outsideChangeAfterAddedYearsRefuses();
};

void RowChangesTest::undoAndRedoGiveTheFileBack_data()
{
    QTest::addColumn<Change>("change");
    // The function is wrapped in a Change by hand because the type streamed into a row must be
    // exactly the column's type; a bare function pointer would not match.
    QTest::newRow("save business unit") << Change(saveUnit);
    QTest::newRow("add business unit") << Change(addUnit);
    QTest::newRow("delete business unit with its data") << Change(deleteUnit);
    QTest::newRow("save currency") << Change(saveCurrency);
    QTest::newRow("add currency") << Change(addCurrency);
    QTest::newRow("save CPI series") << Change(saveCpi);
    QTest::newRow("delete CPI series") << Change(deleteCpiYears);
    QTest::newRow("save investment with outlays") << Change(saveInvestment);
    QTest::newRow("add investment with outlays") << Change(addInvestment);
    QTest::newRow("delete investment with outlays") << Change(deleteInvestment);
    QTest::newRow("edit cash flow figures") << Change(editCashFlow);
    QTest::newRow("import cash flow data") << Change(importCashFlow);
}

// Compares the data tables after each undo with the state before the change, and after each redo
// with the state right after it. One recorded object serves all four calls to apply.
void RowChangesTest::undoAndRedoGiveTheFileBack()
{
    QFETCH(Change, change);
    Fixture f(Fixture::Data::Demo);
    QVERIFY(f.ok());
    const auto before = dataTablesOf(f.dataPath());
    auto recorded = change(f);
    QVERIFY(recorded);
    const auto after = dataTablesOf(f.dataPath());
    // Without this a change that did nothing would pass, as both states would be equal.
    QVERIFY(after != before);
    // Twice over: what one undo and redo wrote can be undone and redone again.
    for (int round = 0; round < 2; ++round) {
        auto e = RowChanges::apply(f.db.Main_Database, *recorded, RowChanges::Direction::Undo);
        QVERIFY2(!e, e ? qPrintable(e->description) : "");
        TARVIK_COMPARE_FILES(dataTablesOf(f.dataPath()), before);
        e = RowChanges::apply(f.db.Main_Database, *recorded, RowChanges::Direction::Redo);
        QVERIFY2(!e, e ? qPrintable(e->description) : "");
        TARVIK_COMPARE_FILES(dataTablesOf(f.dataPath()), after);
    }
}

// finish gives an empty optional when no row in the scope differs, so nothing is left to undo. The
// scope takes in the unit's data, so those rows must compare equal too.
void RowChangesTest::unchangedRowsRecordNothing()
{
    Fixture f(Fixture::Data::Demo);
    const int id = idOf(f, "SELECT min(ID) FROM Business_Units");
    RowChanges::Recorder r(f.db.Main_Database, {{Kind::BusinessUnitWithData, id}});
    QVERIFY(!r.finish(QStringLiteral("Save Business Unit")));
}

void RowChangesTest::outsideChangeRefusesUndo_data()
{
    // After the investment was saved under a new name, another program changes its rows.
    QTest::addColumn<QString>("sql");
    // Holds one whole line of the refusal message. %1 in both columns is the investment's ID,
    // filled in by the test once the change is made.
    QTest::addColumn<QString>("what");
    QTest::newRow("a field of the row")
        << "UPDATE Investment SET IWACC = 11 WHERE ID = %1" << "Investment %1 'Paper Machine 5' was changed (IWACC)";
    QTest::newRow("an outlay added")
        << "INSERT INTO Sub_Investment (ID, Investment_ID, Amount, YI, MI) VALUES (9999, %1, 5, 2030, 1)"
        << "Sub_Investment 9999 was added";  // no name to give
    QTest::newRow("the row deleted")
        << "DELETE FROM Investment WHERE ID = %1" << "Investment %1 'Paper Machine 5' was deleted";
}

// Saves an investment, lets another connection change its rows and expects the undo to be refused
// with a message that names the difference, leaving their change in place.
void RowChangesTest::outsideChangeRefusesUndo()
{
    QFETCH(QString, sql);
    QFETCH(QString, what);
    Fixture f(Fixture::Data::Demo);
    auto recorded = saveInvestment(f);
    QVERIFY(recorded);
    const qint64 id = recorded->scopes.first().id;
    outside(f, QString(sql).replace(QStringLiteral("%1"), QString::number(id)));
    // Taken after the outside change, so the last comparison shows that the refused undo kept it
    // and wrote nothing.
    const auto changed = tablesOf(f.dataPath());
    const auto e = RowChanges::apply(f.db.Main_Database, *recorded, RowChanges::Direction::Undo);
    QVERIFY(e);
    const QString expected = QString(what).replace(QStringLiteral("%1"), QString::number(id));
    if (sql.startsWith(QLatin1String("DELETE")))
        // The outlays went with it.
        QVERIFY(e->description.contains(QStringLiteral("Sub_Investment ")));
    QVERIFY2(e->description.startsWith(QStringLiteral("Another program or user changed the data since:\n")),
             qPrintable(e->description));
    // Split into lines so that the expected text must be a whole line, while other lines may stand
    // beside it: deleting the investment also reports its outlays.
    QVERIFY2(e->description.split(QLatin1Char('\n')).contains(expected), qPrintable(e->description));
    QVERIFY(e->description.endsWith(QStringLiteral("\nNothing was changed.")));
    QCOMPARE(tablesOf(f.dataPath()), changed);
}

// The same refusal in the other direction: the delete is undone, another program renames the
// restored investment, and the redo must not delete it with their edit in it.
void RowChangesTest::outsideChangeRefusesRedo()
{
    Fixture f(Fixture::Data::Demo);
    auto recorded = deleteInvestment(f);
    QVERIFY(recorded);
    QVERIFY(!RowChanges::apply(f.db.Main_Database, *recorded, RowChanges::Direction::Undo));
    const qint64 id = recorded->scopes.first().id;
    // Read before the rename, since the message names the row as the undo left it: for ID 7 and
    // name Boiler, "Investment 7 'Boiler' was changed (Name)".
    const QString name = f.scalar(QStringLiteral("SELECT Name FROM Investment WHERE ID = ?"), {id}).toString();
    outside(f, QStringLiteral("UPDATE Investment SET Name = 'Theirs' WHERE ID = %1").arg(id));
    const auto changed = tablesOf(f.dataPath());
    const auto e = RowChanges::apply(f.db.Main_Database, *recorded, RowChanges::Direction::Redo);
    QVERIFY(e);
    QCOMPARE(e->description, QStringLiteral("Another program or user changed the data since:\nInvestment %1 '%2' "
                                            "was changed (Name)\nNothing was changed.")
                                 .arg(id)
                                 .arg(name));
    QCOMPARE(tablesOf(f.dataPath()), changed);
}

void RowChangesTest::programAddedYearsKeepUndo_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("afterUndo"); // the years are added between the undo and the redo
    QTest::newRow("edit cash flow figures, years added after") << Change(editCashFlow) << false;
    QTest::newRow("import cash flow data, years added after") << Change(importCashFlow) << false;
    QTest::newRow("edit cash flow figures, years added after its undo") << Change(editCashFlow) << true;
    // The delete is tried only with years added after its undo; before that there is no unit to
    // add them to.
    QTest::newRow("delete business unit, years added after its undo") << Change(deleteUnit) << true;
}

// The empty years the program adds are no one's change: the undo and the redo go through and
// keep them, neither deleted nor doubled.
void RowChangesTest::programAddedYearsKeepUndo()
{
    QFETCH(Change, change);
    QFETCH(bool, afterUndo);
    Fixture f(Fixture::Data::Demo);
    QVERIFY(f.ok());
    // The same file with the years added and nothing else changed: what the undo leaves.
    Fixture plain(Fixture::Data::Demo);
    QVERIFY(plain.ok());
    auto recorded = change(f);
    QVERIFY(recorded);
    const int unit = int(recorded->scopes.first().id);
    // Worked out from the untouched copy. After an import into 2020 to 2025, f already ends at
    // 2026 and would give 2028 and 2029 instead of 2027 and 2028; after deleteUnit it has no years
    // for the unit at all.
    const QList<QVariant> years = missingYears(plain, unit);
    addMissingYears(plain, unit, years);
    const auto beforeWithYears = dataTablesOf(plain.dataPath());
    const auto after = dataTablesOf(f.dataPath());

    if (afterUndo) {
        auto e = RowChanges::apply(f.db.Main_Database, *recorded, RowChanges::Direction::Undo);
        QVERIFY2(!e, e ? qPrintable(e->description) : "");
        addMissingYears(f, unit, years);
        // Checks the undo before the redo runs: the file must equal the copy that had just the
        // years added.
        TARVIK_COMPARE_FILES(dataTablesOf(f.dataPath()), beforeWithYears);
        e = RowChanges::apply(f.db.Main_Database, *recorded, RowChanges::Direction::Redo);
        QVERIFY2(!e, e ? qPrintable(e->description) : "");
    } else {
        addMissingYears(f, unit, years);
    }
    // A unit deleted again takes its years with it; the figures edited keep the years added.
    const bool unitGone = f.scalar(QStringLiteral("SELECT count(*) FROM Business_Units WHERE ID = ?"), {unit}).toInt() == 0;
    // For a unit that still exists the expected state is read from f itself, so it cannot prove
    // that the years survived; the count below does that.
    const auto afterWithYears = unitGone ? after : dataTablesOf(f.dataPath());
    // If the last added year is 2028, this looks at 2027 and 2028 and wants two rows with zero
    // Sales and Costs. Fewer would mean that a year was deleted, more that one was doubled. The
    // import's 2026 falls outside.
    if (!unitGone)
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Cash_Flow_Data WHERE BU_id = ? AND Sales = 0 AND "
                                         "Costs = 0 AND Year > (SELECT max(Year) - 2 FROM Cash_Flow_Data WHERE BU_id = ?)"),
                          {unit, unit})
                     .toInt(),
                 2);
    for (int round = 0; round < 2; ++round) {
        auto e = RowChanges::apply(f.db.Main_Database, *recorded, RowChanges::Direction::Undo);
        QVERIFY2(!e, e ? qPrintable(e->description) : "");
        // The unit's undone delete brings back the years it had when it was deleted again.
        TARVIK_COMPARE_FILES(dataTablesOf(f.dataPath()), beforeWithYears);
        e = RowChanges::apply(f.db.Main_Database, *recorded, RowChanges::Direction::Redo);
        QVERIFY2(!e, e ? qPrintable(e->description) : "");
        TARVIK_COMPARE_FILES(dataTablesOf(f.dataPath()), afterWithYears);
    }
}

void RowChangesTest::outsideChangeAfterAddedYearsRefuses_data()
{
    // After the figures were edited and the program added empty years, another program:
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("what");
    // With 2019 added before a first stored year of 2020, the lowest year plus two is 2021.
    // editCashFlow changed 2020, so this is a recorded year that the edit itself left alone, and
    // it still stops the undo.
    QTest::newRow("changes a figure of a recorded year")
        << "UPDATE Cash_Flow_Data SET Costs = 3 WHERE BU_id = %1 AND Year = (SELECT min(Year) + 2 FROM "
           "Cash_Flow_Data WHERE BU_id = %1)"
        << "was changed (Costs";
    // A year the program added is passed over only while it is empty; with a figure in it, it
    // counts as a row added by someone else.
    QTest::newRow("puts a figure into a year the program added")
        << "UPDATE Cash_Flow_Data SET Sales = 9 WHERE BU_id = %1 AND Year = (SELECT max(Year) FROM Cash_Flow_Data "
           "WHERE BU_id = %1)"
        << "was added";
    QTest::newRow("adds a year with figures")
        << "INSERT INTO Cash_Flow_Data (BU_id, Year, Sales) SELECT %1, max(Year) + 1, 4 FROM Cash_Flow_Data WHERE "
           "BU_id = %1"
        << "was added";
}

// The counterpart of programAddedYearsKeepUndo: the added years alone would let the undo through,
// so the refusal must come from the outside statement.
void RowChangesTest::outsideChangeAfterAddedYearsRefuses()
{
    QFETCH(QString, sql);
    QFETCH(QString, what);
    Fixture f(Fixture::Data::Demo);
    auto recorded = editCashFlow(f);
    QVERIFY(recorded);
    const int unit = cashFlowUnit(f);
    // The edit adds no row, so here the years can be worked out from f itself.
    addMissingYears(f, unit, missingYears(f, unit));
    outside(f, QString(sql).replace(QStringLiteral("%1"), QString::number(unit)));
    const auto changed = tablesOf(f.dataPath());
    const auto e = RowChanges::apply(f.db.Main_Database, *recorded, RowChanges::Direction::Undo);
    QVERIFY(e);
    QVERIFY2(e->description.startsWith(QStringLiteral("Another program or user changed the data since:\n")),
             qPrintable(e->description));
    // The text is a fragment and not a whole line, so the row's key and further field names may
    // surround it.
    QVERIFY2(e->description.contains(what), qPrintable(e->description));
    QCOMPARE(tablesOf(f.dataPath()), changed);
}

// Needs no display: the tests run under a QCoreApplication. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(RowChangesTest)
#include "tst_row_changes.moc"
