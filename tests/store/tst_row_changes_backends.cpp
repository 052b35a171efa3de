// Undo and redo of recorded changes on both back ends: a data file and the server.
#include "store/BusinessUnitRows.h"
#include "store/CpiRows.h"
#include "store/DemoData.h"
#include "store/InvestmentRows.h"
#include "store/RowChanges.h"
#include "store/Sql.h"
#include "store/VersionedWrite.h"
#include "support/MasterStore.h"
#include "support/PgServer.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace tarvik;
using tarvik::test::MasterStore;
using tarvik::test::PgServer;
using Kind = RowScope::Kind;

namespace {

// The master tables' rows without their versions (an undo moves them on), sorted.
QStringList masterRows(const QSqlDatabase &db)
{
    QStringList out;
    // Change_History is not in the list, since an undo adds lines to it and the lists would never
    // match again.
    for (const char *table : {"Currency", "Business_Units", "CPI", "Investment", "Sub_Investment", "Cash_Flow_Data"}) {
        QSqlQuery q(db);
        // A failed query becomes the whole result, so that a comparison with real rows fails and
        // shows the error text.
        if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(table))))
            return {QStringLiteral("error: ") + q.lastError().text()};
        QStringList lines;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i) {
                // Compared without regard to case because the server gives unquoted column names
                // in lower case.
                if (q.record().fieldName(i).compare(QLatin1String("Row_Version"), Qt::CaseInsensitive) == 0)
                    continue;
                const QVariant v = q.value(i);
                // NULL is spelled out to keep it apart from an empty string. Seventeen significant
                // digits tell any two different doubles apart, so a value that comes back slightly
                // off is noticed.
                values << (v.isNull() ? QStringLiteral("NULL")
                           : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                             : v.toString());
            }
            lines << QString::fromLatin1(table) + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
        // The query sets no order, and rows that were deleted and put back may come out in another
        // place.
        lines.sort();
        out << lines;
    }
    return out;
}

// The history lines after `from` as "table|key|unit|currency|action|field|old|new", each
// checked to name the user the store names.
QStringList historyAfter(const QSqlDatabase &db, qint64 from)
{
    // Reads the lines by ascending ID, the order they were filed in, which the tests compare as
    // well. A failed query returns its error text as the single line.
    QSqlQuery q(db);
    if (auto e = exec(q,
                      QStringLiteral("SELECT User_Name, Table_Name, Row_Key, BU_ID, Currency_ID, Action, Field, "
                                     "Old_Value, New_Value FROM Change_History WHERE ID > :from ORDER BY ID"),
                      {{":from", from}}))
        return {e->description};
    const QString user = VersionedWrite::userName(db);
    QStringList out;
    while (q.next()) {
        QStringList cells;
        // Column 0 is the user and is checked below; columns 1 to 8 become the eight cells, with
        // NULL as an empty one.
        for (int i = 1; i < 9; ++i)
            cells << (q.value(i).isNull() ? QString() : q.value(i).toString());
        // A line filed under the expected user gets no prefix. Any other name is put in front, so
        // the line no longer matches what a test expects.
        out << (q.value(0).toString() == user ? QString() : QStringLiteral("user ") + q.value(0).toString()) +
                   cells.join(QLatin1Char('|'));
    }
    return out;
}

// The lines that undo `lines`: old and new values swapped, an addition a deletion.
QStringList mirrored(const QStringList &lines)
{
    // "Changed|Debt|45|40" becomes "Changed|Debt|40|45", and "Deleted|CPI|104.5|" becomes
    // "Added|CPI||104.5". The order of the lines stays as it is.
    QStringList out;
    for (const QString &line : lines) {
        QStringList c = line.split(QLatin1Char('|'));
        // split keeps empty cells, so a proper line has eight even when its last value is empty.
        // Anything else, such as an error text, is returned alone and makes the comparison fail.
        if (c.size() != 8)
            return {line};
        c[4] = c[4] == QLatin1String("Added") ? QStringLiteral("Deleted")
               : c[4] == QLatin1String("Deleted") ? QStringLiteral("Added")
                                                   : c[4];
        std::swap(c[6], c[7]);
        out << c.join(QLatin1Char('|'));
    }
    return out;
}

// The query's first value as an int; a NULL gives 0.
int number(const QSqlDatabase &db, const QString &sql)
{
    QVariant v;
    scalar(db, sql, v);
    return v.toInt();
}

} // namespace

// Runs the same checks against a data file and the server. The server is started once, before the
// first test, and a test opens a MasterStore of the kind its row names.
class tst_row_changes_backends : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TARVIK_START_PG_SERVER(m_server); }
    void undoAndRedo_data();
    void undoAndRedo();
    void refusedAfterAnotherChange_data();
    void refusedAfterAnotherChange();
    void undoAndRedoInTheHistory_data();
    void undoAndRedoInTheHistory();

private:
    // A member, so that it outlives the stores, which are local to the tests and are built with
    // it.
    PgServer m_server;
};

// The macro supplies the kind column, so only the change's name is streamed after it. The kind
// travels as an int and is cast back in the test.
void tst_row_changes_backends::undoAndRedo_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("change");
    for (const char *change : {"delete unit", "save investment", "save CPI"})
        TARVIK_BOTH_BACK_ENDS("") << QString::fromLatin1(change);
}

// Makes one of three changes to the demo data, then undoes and redoes it once, comparing the
// master tables with the states before and after the change.
void tst_row_changes_backends::undoAndRedo()
{
    QFETCH(int, kind);
    QFETCH(QString, change);
    MasterStore store(MasterStore::Kind(kind), m_server);
    QVERIFY2(store.ok(), qPrintable(store.error()));
    QSqlDatabase &db = store.db();
    QVERIFY(!DemoData::fill(db, 2026));
    const QStringList before = masterRows(db);
    // Declared outside the branches because the recorder ends with its branch, while the change is
    // still needed for the undo and redo.
    std::optional<RowChange> recorded;
    if (change == QLatin1String("delete unit")) {
        // Taken from Investment and not from Business_Units, so that the unit surely has an
        // investment for the delete to take along.
        const int id = number(db, QStringLiteral("SELECT min(BU_ID) FROM Investment"));
        RowChanges::Recorder r(db, {{Kind::BusinessUnitWithData, id}});
        QList<BusinessUnitRow> units;
        QVERIFY(!BusinessUnitRows::all(db, units));
        // remove is called without WriteCheck::Overwrite here, so it is given the version the unit
        // was read with.
        qint64 version = 0;
        for (const BusinessUnitRow &u : units)
            if (u.id == id)
                version = u.version;
        QVERIFY(!BusinessUnitRows::remove(db, id, version));
        recorded = r.finish(QStringLiteral("Delete Business Unit"));
    } else if (change == QLatin1String("save investment")) {
        // An investment found through its outlays has at least one, which removeFirst below needs.
        const int id = number(db, QStringLiteral("SELECT min(Investment_ID) FROM Sub_Investment"));
        const int unit = number(db, QStringLiteral("SELECT BU_ID FROM Investment WHERE ID = %1").arg(id));
        RowChanges::Recorder r(db, {{Kind::Investment, id}});
        InvestmentRow row;
        bool found = false;
        QVERIFY(!InvestmentRows::load(db, id, unit, row, found));
        QVERIFY(found);
        row.name = QStringLiteral("Changed");
        QList<OutlayRow> outlays;
        QVERIFY(!InvestmentRows::outlays(db, id, outlays));
        outlays.removeFirst();
        outlays.append({7.5e6, 2031, 2});
        QVERIFY(!InvestmentRows::save(db, row, outlays));
        recorded = r.finish(QStringLiteral("Save Investment"));
    } else {
        const int currency = number(db, QStringLiteral("SELECT min(ID) FROM Currency"));
        RowChanges::Recorder r(db, {{Kind::Cpi, currency}});
        bool locked = false;
        const QList<CpiYear> years{{2090, 300.5, false}, {2091, 301.25, false}};
        // A lock is not an error but comes back in the flag, hence the second check.
        QVERIFY(!CpiRows::save(db, currency, years, locked));
        QVERIFY(!locked);
        recorded = r.finish(QStringLiteral("Save CPI"));
    }
    QVERIFY(recorded);
    const QStringList after = masterRows(db);
    QVERIFY(after != before);
    auto e = RowChanges::apply(db, *recorded, RowChanges::Direction::Undo);
    QVERIFY2(!e, e ? qPrintable(e->description) : "");
    // The lines include the ID columns, so a restored row has to come back under its old ID and
    // not just with its old values.
    QCOMPARE(masterRows(db), before);
    e = RowChanges::apply(db, *recorded, RowChanges::Direction::Redo);
    QVERIFY2(!e, e ? qPrintable(e->description) : "");
    QCOMPARE(masterRows(db), after);
}

void tst_row_changes_backends::refusedAfterAnotherChange_data()
{
    QTest::addColumn<int>("kind");
    TARVIK_BOTH_BACK_ENDS("");
}

// Both updates go through the same connection as the undo. The refusal therefore rests on the rows
// differing from what was recorded, not on who wrote them.
void tst_row_changes_backends::refusedAfterAnotherChange()
{
    QFETCH(int, kind);
    MasterStore store(MasterStore::Kind(kind), m_server);
    QVERIFY2(store.ok(), qPrintable(store.error()));
    QSqlDatabase &db = store.db();
    QVERIFY(!DemoData::fill(db, 2026));
    const int id = number(db, QStringLiteral("SELECT min(ID) FROM Business_Units"));
    RowChanges::Recorder r(db, {{Kind::BusinessUnit, id}});
    QVERIFY(!execute(db, QStringLiteral("UPDATE Business_Units SET Name = 'Ours' WHERE ID = :id"), {{":id", id}}));
    auto recorded = r.finish(QStringLiteral("Save Business Unit 'Ours'"));
    QVERIFY(recorded);
    // Changes a field the recorded change did not touch; a difference anywhere in the row is
    // enough to refuse.
    QVERIFY(!execute(db, QStringLiteral("UPDATE Business_Units SET Debt = 1 WHERE ID = :id"), {{":id", id}}));
    const QStringList changed = masterRows(db);
    const auto e = RowChanges::apply(db, *recorded, RowChanges::Direction::Undo);
    QVERIFY(e);
    // Only the debt is listed, as the name still is what the recorded change left. The field is
    // spelled as the back end reports it, so the server's is in lower case.
    QCOMPARE(e->description, QStringLiteral("Another program or user changed the data since:\nBusiness_Units %1 'Ours' "
                                            "was changed (%2)\nNothing was changed.")
                                 .arg(id)
                                 .arg(MasterStore::Kind(kind) == MasterStore::Kind::File ? QStringLiteral("Debt")
                                                                                        : QStringLiteral("debt")));
    QCOMPARE(masterRows(db), changed);
}

// Spells out the history lines expected from the undo, for rows whose IDs and values the test
// inserts itself.
void tst_row_changes_backends::undoAndRedoInTheHistory_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("undone"); // the undo's lines
    QTest::addColumn<bool>("redoAsSaved");   // whether the redo's lines are the change's own
    // The change raised the debt from 40 to 45, so the undo's old value is 45 and its new value
    // 40.
    const QStringList debt{"Business_Units|ID=1|1||Changed|Debt|45|40"};
    // The outlays are filed as one field of the investment, written as year/month and amount and
    // joined by semicolons, not as lines for Sub_Investment.
    const QStringList investment{"Investment|ID=1|1||Changed|Name|Press 2|Press",
                                 "Investment|ID=1|1||Changed|Outlays|2019/6 500|2019/6 500; 2020/3 250"};
    // Undoing an added year deletes it, with one line for each field and the new value empty.
    const QStringList cpi{"CPI|Currency_id=1, Year=2021||1|Deleted|CPI|104.5|",
                          "CPI|Currency_id=1, Year=2021||1|Deleted|Locked|0|"};
    // The deleted rows come back parent first: the unit, then its investment, then its figures. A
    // line's old value is empty because the row did not exist.
    const QStringList unit{"Business_Units|ID=1|1||Added|Name||Mill",
                           "Business_Units|ID=1|1||Added|Currency_ID||1",
                           "Business_Units|ID=1|1||Added|Shares||1000",
                           "Business_Units|ID=1|1||Added|Debt||40",
                           "Business_Units|ID=1|1||Added|Qualified||0",
                           "Business_Units|ID=1|1||Added|Selected||0",
                           "Investment|ID=1|1||Added|BU_ID||1",
                           "Investment|ID=1|1||Added|Name||Press",
                           "Investment|ID=1|1||Added|Category_ID||1",
                           "Investment|ID=1|1||Added|IWACC||8.5",
                           "Investment|ID=1|1||Added|In_Use_Year||2020",
                           "Investment|ID=1|1||Added|In_Use_Month||1",
                           "Investment|ID=1|1||Added|Of_Use_Year||2030",
                           "Investment|ID=1|1||Added|Of_Use_Month||12",
                           "Investment|ID=1|1||Added|Outlays||2019/6 500; 2020/3 250",
                           "Cash_Flow_Data|BU_id=1, Year=2020|1||Added|Sales||100",
                           "Cash_Flow_Data|BU_id=1, Year=2020|1||Added|Costs||60",
                           "Cash_Flow_Data|BU_id=1, Year=2020|1||Added|Working_Capital||10.25",
                           "Cash_Flow_Data|BU_id=1, Year=2020|1||Added|N_S_I||5",
                           "Cash_Flow_Data|BU_id=1, Year=2020|1||Added|Production_Volume||0"};
    TARVIK_BOTH_BACK_ENDS("unit's debt") << "debt" << debt << true;
    TARVIK_BOTH_BACK_ENDS("investment and outlays") << "investment" << investment << true;
    // With false the redo is not compared with the save's own lines; it is still held against the
    // mirrored undo.
    TARVIK_BOTH_BACK_ENDS("CPI year added") << "cpi" << cpi << false;
    TARVIK_BOTH_BACK_ENDS("unit deleted with its data") << "delete" << unit << false;
}

// An undo and a redo are changes like any other: the rows they put back and take away are
// filed under the same user, table, key and fields as a save files them.
void tst_row_changes_backends::undoAndRedoInTheHistory()
{
    QFETCH(int, kind);
    QFETCH(QString, change);
    QFETCH(QStringList, undone);
    QFETCH(bool, redoAsSaved);
    MasterStore store(MasterStore::Kind(kind), m_server);
    QVERIFY2(store.ok(), qPrintable(store.error()));
    QSqlDatabase &db = store.db();
    // Fixed IDs let the expected lines be written out in full. The order matters: a row is
    // inserted after the one it refers to.
    for (const char *sql :
         {"INSERT INTO Currency (ID, Name, Abbreviation, Rate_To_USD) VALUES (1, 'Euro', 'EUR', 1.08)",
          "INSERT INTO Business_Units (ID, Name, Currency_ID, Shares, Debt) VALUES (1, 'Mill', 1, 1000, 40)",
          "INSERT INTO Investment (ID, BU_ID, Name, Category_ID, IWACC, In_Use_Year, In_Use_Month, Of_Use_Year, "
          "Of_Use_Month) VALUES (1, 1, 'Press', 1, 8.5, 2020, 1, 2030, 12)",
          "INSERT INTO Sub_Investment (ID, Investment_ID, Amount, YI, MI) VALUES (1, 1, 500, 2019, 6)",
          "INSERT INTO Sub_Investment (ID, Investment_ID, Amount, YI, MI) VALUES (2, 1, 250, 2020, 3)",
          "INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, N_S_I, Production_Volume) "
          "VALUES (1, 2020, 100, 60, 10.25, 5, 0)",
          "INSERT INTO CPI (Currency_id, Year, CPI) VALUES (1, 2020, 100)"})
        QVERIFY2(!execute(db, QString::fromLatin1(sql)), sql);
    // History up to here belongs to the setup and is left out. coalesce covers an empty table,
    // where max gives NULL.
    const qint64 start = number(db, QStringLiteral("SELECT coalesce(max(ID), 0) FROM Change_History"));
    std::optional<RowChange> recorded;
    if (change == QLatin1String("debt")) {
        RowChanges::Recorder r(db, {{Kind::BusinessUnit, 1}});
        BusinessUnitRow u;
        bool found = false;
        // found is read after load has set it, since && goes from left to right.
        QVERIFY(!BusinessUnitRows::load(db, 1, u, found) && found);
        u.debt = 45.0;
        QVERIFY(!BusinessUnitRows::save(db, u));
        recorded = r.finish(QStringLiteral("Save Business Unit"));
    } else if (change == QLatin1String("investment")) {
        RowChanges::Recorder r(db, {{Kind::Investment, 1}});
        InvestmentRow row;
        bool found = false;
        QVERIFY(!InvestmentRows::load(db, 1, 1, row, found) && found);
        row.name = QStringLiteral("Press 2");
        // Leaves out the stored outlay of 250 for 2020/3, which gives the change its Outlays line.
        const QList<OutlayRow> outlays{{500.0, 2019, 6}};
        QVERIFY(!InvestmentRows::save(db, row, outlays));
        recorded = r.finish(QStringLiteral("Save Investment"));
    } else if (change == QLatin1String("cpi")) {
        RowChanges::Recorder r(db, {{Kind::Cpi, 1}});
        bool locked = false;
        // The setup stores only 2020, so 2021 is a new row and its undo a deletion.
        QVERIFY(!CpiRows::save(db, 1, QList<CpiYear>{{2021, 104.5, false}}, locked) && !locked);
        recorded = r.finish(QStringLiteral("Save CPI"));
    } else {
        RowChanges::Recorder r(db, {{Kind::BusinessUnitWithData, 1}});
        BusinessUnitRow u;
        bool found = false;
        QVERIFY(!BusinessUnitRows::load(db, 1, u, found) && found);
        QVERIFY(!BusinessUnitRows::remove(db, 1, u.version));
        recorded = r.finish(QStringLiteral("Delete Business Unit"));
    }
    QVERIFY(recorded);
    // Read before the undo, which files lines of its own after these.
    const QStringList saved = historyAfter(db, start);
    QVERIFY(!saved.isEmpty());
    const qint64 beforeUndo = number(db, QStringLiteral("SELECT max(ID) FROM Change_History"));
    auto e = RowChanges::apply(db, *recorded, RowChanges::Direction::Undo);
    QVERIFY2(!e, e ? qPrintable(e->description) : "");
    QCOMPARE(historyAfter(db, beforeUndo), undone);
    // Marks the end of the undo's lines, so that the redo's can be read by themselves.
    const qint64 beforeRedo = number(db, QStringLiteral("SELECT max(ID) FROM Change_History"));
    e = RowChanges::apply(db, *recorded, RowChanges::Direction::Redo);
    QVERIFY2(!e, e ? qPrintable(e->description) : "");
    QCOMPARE(historyAfter(db, beforeRedo), mirrored(undone));
    if (redoAsSaved)
        QCOMPARE(historyAfter(db, beforeRedo), saved);
    // A unit's delete files the rows its keys take along as the redo does.
    if (change == QLatin1String("delete")) {
        // Takes its list by value because removeIf works in place. The unit's own lines are
        // dropped, so just those of its investment and figures are compared.
        const auto children = [](QStringList lines) {
            lines.removeIf([](const QString &l) { return l.startsWith(QLatin1String("Business_Units|")); });
            return lines;
        };
        QCOMPARE(children(saved), children(historyAfter(db, beforeRedo)));
    }
}

QTEST_GUILESS_MAIN(tst_row_changes_backends)
#include "tst_row_changes_backends.moc"
