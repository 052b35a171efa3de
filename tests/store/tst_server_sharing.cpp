#include "store/BusinessUnitRows.h"
#include "store/Database.h"
#include "store/OutsideChanges.h"
#include "store/ServerConnection.h"
#include "store/Sql.h"
#include "support/MasterStore.h"
#include "support/PgServer.h"

#include <QSignalSpy>
#include <QSqlRecord>
#include <QTest>

using namespace tarvik;
using namespace tarvik::test;

namespace {

int errorNumber(const std::optional<Error> &e)
{
    return e ? e->number : 0;
}

QStringList rows(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    QStringList out;
    if (exec(q, sql))
        return out;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// Two analysts on one server: each with a connection of their own.
class tst_server_sharing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void laterSaveRefusedHistoryNamesTheServersUser();
    void historyCannotBeRewritten();
    void committedChangeReachesTheOtherConnection();

private:
    PgServer m_server;
};

void tst_server_sharing::initTestCase()
{
    TARVIK_START_PG_SERVER(m_server);
}

void tst_server_sharing::laterSaveRefusedHistoryNamesTheServersUser()
{
    MasterStore a(MasterStore::Kind::Server, m_server, QStringLiteral("sharing_versions"));
    QVERIFY2(a.ok(), qPrintable(a.error()));
    QSqlDatabase b;
    QVERIFY(!ServerConnection::open(a.where(), b));
    BusinessUnitRow unit{0, QStringLiteral("Alpha"), 1, 1000.0, 0.0, QString()};
    QVERIFY(!BusinessUnitRows::save(a.db(), unit));

    QList<BusinessUnitRow> seenByB;
    QVERIFY(!BusinessUnitRows::all(b, seenByB));
    unit.debt = 45.0;
    QVERIFY(!BusinessUnitRows::save(a.db(), unit));
    BusinessUnitRow stale = seenByB.value(0);
    stale.shares = 2000.0;
    QCOMPARE(errorNumber(BusinessUnitRows::save(b, stale)), ErrorNumber::ChangedByOther);
    QCOMPARE(rows(a.db(), QStringLiteral("SELECT Shares, Debt, Row_Version FROM Business_Units")),
             QStringList{QStringLiteral("1000|45|2")});
    QCOMPARE(errorNumber(BusinessUnitRows::remove(b, stale.id, stale.version)), ErrorNumber::ChangedByOther);

    // The server names its login and stamps its own time, whatever the client sends.
    QCOMPARE(rows(a.db(), QStringLiteral("SELECT User_Name, Action, Field, Old_Value, New_Value FROM Change_History "
                                         "WHERE Action = 'Changed' ORDER BY ID")),
             QStringList{QStringLiteral("%1|Changed|Debt|0|45").arg(m_server.superuser())});
    QCOMPARE(rows(a.db(), QStringLiteral("SELECT count(*) FROM Change_History WHERE Changed_At LIKE '____-__-__T%Z'")),
             QStringList{QStringLiteral("5")});
    Database::close(b);
}

void tst_server_sharing::historyCannotBeRewritten()
{
    MasterStore a(MasterStore::Kind::Server, m_server, QStringLiteral("sharing_history"));
    QVERIFY2(a.ok(), qPrintable(a.error()));
    BusinessUnitRow unit{0, QStringLiteral("Alpha"), 1, 1.0, 2.0, QString()};
    QVERIFY(!BusinessUnitRows::save(a.db(), unit));
    for (const QString &sql : {QStringLiteral("UPDATE Change_History SET User_Name = 'someone'"),
                               QStringLiteral("DELETE FROM Change_History")}) {
        const auto e = execute(a.db(), sql);
        QVERIFY2(e && e->description.contains(QLatin1String("Change_History is only added to")), qPrintable(sql));
    }
    QCOMPARE(rows(a.db(), QStringLiteral("SELECT count(*) FROM Change_History")), QStringList{QStringLiteral("4")});
}

// B's commit reaches A's watcher as one notice per table, A's own commits do not.
void tst_server_sharing::committedChangeReachesTheOtherConnection()
{
    MasterStore a(MasterStore::Kind::Server, m_server, QStringLiteral("sharing_notices"));
    QVERIFY2(a.ok(), qPrintable(a.error()));
    QSqlDatabase b;
    QVERIFY(!ServerConnection::open(a.where(), b));
    OutsideChanges watch;
    watch.watch(a.db(), a.db());
    QSignalSpy spy(&watch, &OutsideChanges::serverChanged);

    BusinessUnitRow own{0, QStringLiteral("Own"), 1, 1.0, 2.0, QString()};
    QVERIFY(!BusinessUnitRows::save(a.db(), own));
    BusinessUnitRow other{0, QStringLiteral("Other"), 1, 1.0, 2.0, QString()};
    QVERIFY(!BusinessUnitRows::save(b, other));
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 2000);
    QCOMPARE(spy.at(0).at(0).toString().toLower(), QStringLiteral("business_units"));
    QTest::qWait(200);
    QCOMPARE(spy.size(), 1);
    Database::close(b);
}

QTEST_GUILESS_MAIN(tst_server_sharing)
#include "tst_server_sharing.moc"
