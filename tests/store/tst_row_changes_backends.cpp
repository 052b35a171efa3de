// Undo and redo of recorded changes on both back ends: a data file and the server.
#include "store/BusinessUnitRows.h"
#include "store/CpiRows.h"
#include "store/DemoData.h"
#include "store/InvestmentRows.h"
#include "store/RowChanges.h"
#include "store/Sql.h"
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
    for (const char *table : {"Currency", "Business_Units", "CPI", "Investment", "Sub_Investment", "Cash_Flow_Data"}) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(table))))
            return {QStringLiteral("error: ") + q.lastError().text()};
        QStringList lines;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i) {
                if (q.record().fieldName(i).compare(QLatin1String("Row_Version"), Qt::CaseInsensitive) == 0)
                    continue;
                const QVariant v = q.value(i);
                values << (v.isNull() ? QStringLiteral("NULL")
                           : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                             : v.toString());
            }
            lines << QString::fromLatin1(table) + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
        lines.sort();
        out << lines;
    }
    return out;
}

int number(const QSqlDatabase &db, const QString &sql)
{
    QVariant v;
    scalar(db, sql, v);
    return v.toInt();
}

} // namespace

class tst_row_changes_backends : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TARVIK_START_PG_SERVER(m_server); }
    void undoAndRedo_data();
    void undoAndRedo();
    void refusedAfterAnotherChange_data();
    void refusedAfterAnotherChange();

private:
    PgServer m_server;
};

void tst_row_changes_backends::undoAndRedo_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("change");
    for (const char *change : {"delete unit", "save investment", "save CPI"})
        TARVIK_BOTH_BACK_ENDS("") << QString::fromLatin1(change);
}

void tst_row_changes_backends::undoAndRedo()
{
    QFETCH(int, kind);
    QFETCH(QString, change);
    MasterStore store(MasterStore::Kind(kind), m_server);
    QVERIFY2(store.ok(), qPrintable(store.error()));
    QSqlDatabase &db = store.db();
    QVERIFY(!DemoData::fill(db, 2026));
    const QStringList before = masterRows(db);
    std::optional<RowChange> recorded;
    if (change == QLatin1String("delete unit")) {
        const int id = number(db, QStringLiteral("SELECT min(BU_ID) FROM Investment"));
        RowChanges::Recorder r(db, {{Kind::BusinessUnitWithData, id}});
        QList<BusinessUnitRow> units;
        QVERIFY(!BusinessUnitRows::all(db, units));
        qint64 version = 0;
        for (const BusinessUnitRow &u : units)
            if (u.id == id)
                version = u.version;
        QVERIFY(!BusinessUnitRows::remove(db, id, version));
        recorded = r.finish(QStringLiteral("Delete Business Unit"));
    } else if (change == QLatin1String("save investment")) {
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
        QVERIFY(!CpiRows::save(db, currency, years, locked));
        QVERIFY(!locked);
        recorded = r.finish(QStringLiteral("Save CPI"));
    }
    QVERIFY(recorded);
    const QStringList after = masterRows(db);
    QVERIFY(after != before);
    auto e = RowChanges::apply(db, *recorded, RowChanges::Direction::Undo);
    QVERIFY2(!e, e ? qPrintable(e->description) : "");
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
    QVERIFY(!execute(db, QStringLiteral("UPDATE Business_Units SET Debt = 1 WHERE ID = :id"), {{":id", id}}));
    const QStringList changed = masterRows(db);
    const auto e = RowChanges::apply(db, *recorded, RowChanges::Direction::Undo);
    QVERIFY(e);
    QCOMPARE(e->description, QStringLiteral("Another program or user changed the data since:\nBusiness_Units %1 'Ours' "
                                            "was changed (%2)\nNothing was changed.")
                                 .arg(id)
                                 .arg(MasterStore::Kind(kind) == MasterStore::Kind::File ? QStringLiteral("Debt")
                                                                                        : QStringLiteral("debt")));
    QCOMPARE(masterRows(db), changed);
}

QTEST_GUILESS_MAIN(tst_row_changes_backends)
#include "tst_row_changes_backends.moc"
