// The main window over master data on a server that stops and starts again under it: it says
// so without a dialog, connects again by itself, and follows the other users' notices again.
#include "ShellFixture.h"
#include "store/ServerConnection.h"
#include "store/SharedData.h"
#include "store/Sql.h"
#include "support/Fixture.h"
#include "support/PgServer.h"
#include "support/SharedFolder.h"

#include <QStatusBar>
#include <QTest>

using namespace tarvik;
using namespace tarvik::test;

class tst_server_restart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { QLocale::setDefault(QLocale::c()); }
    void restartedServerIsFollowedAgain();

private:
    PgServer m_server;
};

void tst_server_restart::initTestCase()
{
    TARVIK_START_PG_SERVER(m_server);
}

void tst_server_restart::restartedServerIsFollowedAgain()
{
    Fixture f(Fixture::Data::Demo, 2026);
    QVERIFY(f.ok());
    SharedFolder shared(m_server, QStringLiteral("restart"), f.dataPath(), 2026);
    QVERIFY2(shared.ok(), qPrintable(shared.error()));
    ServerConnection::Settings settings;
    QVERIFY(!ServerConnection::parse(m_server.conninfo(QStringLiteral("restart")), settings));
    QVERIFY(!SharedData::linkServer(f.db.Main_Database, settings));
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    const QSqlDatabase server = f.db.Data_Server;
    QVERIFY(server.isValid());
    const QString status = QStringLiteral("%1 Tarvik connects again as soon as it answers.");
    const QString changed = QStringLiteral("The shared data were changed by another user or program.");

    QVERIFY(m_server.stop());
    // Seen by the notices' closed socket and the window's timer, and told once.
    QTRY_VERIFY_WITH_TIMEOUT(s.main.statusBar()->currentMessage().startsWith(ServerConnection::UnreachablePrefix), 5000);
    QVERIFY2(s.main.statusBar()->currentMessage().endsWith(status.arg(QString())), qPrintable(s.main.statusBar()->currentMessage()));
    // Coming back to the window asks nothing while the server is away.
    QVERIFY(!s.main.Open_Database());
    QCOMPARE(f.messages.texts(), QStringList());

    QVERIFY(m_server.start());
    QTRY_COMPARE_WITH_TIMEOUT(s.main.statusBar()->currentMessage(), QStringLiteral("The shared data server answers again."),
                              10000);
    QVERIFY(!ServerConnection::lost(server.driver()));
    QVERIFY(f.g.Recalc_Needed);
    QVERIFY(s.main.Open_Database());

    // Another user's change reaches this program again through the notices.
    QVERIFY(m_server.psql(QStringLiteral("UPDATE business_units SET debt = debt + 1 WHERE id = 1"),
                          QStringLiteral("restart")));
    f.g.Recalc_Needed = false;
    QTRY_VERIFY_WITH_TIMEOUT(s.main.statusBar()->currentMessage().startsWith(changed), 5000);
    QVERIFY(f.g.Recalc_Needed);
    QCOMPARE(f.messages.texts(), QStringList());
}

QTEST_MAIN(tst_server_restart)
#include "tst_server_restart.moc"
