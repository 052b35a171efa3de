// File > Database Connection... with a server: the test of the fields, the link to the
// server (the local file remembers it, never a password), and back to a data file.
#include "ShellFixture.h"
#include "shell/WinSeek.h"
#include "store/WorkingFolder.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "store/SharedData.h"
#include "support/Fixture.h"
#include "support/PgServer.h"
#include "support/SharedFolder.h"
#include "support/WindowTest.h"

#include <QComboBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Returns the single value of a query. A failing query gives its description as text, so the
// comparison that uses it fails with the reason in the output.
QVariant valueOf(const QSqlDatabase &db, const QString &sql)
{
    QVariant v;
    if (auto e = scalar(db, sql, v))
        return QStringLiteral("error: ") + e->description;
    return v;
}

// Fills the dialog as a user would. setText() does not send textEdited, the signal of typing, so
// it is emitted by hand once all the fields are set.
void fill(WinSeek &w, PgServer &server, const QString &database, const QString &user)
{
    w.Option_Server->click();
    // PostgreSQL's client takes a directory as host for the Unix socket in it.
    w.Txt_Host->setText(server.socketDir());
    w.Txt_Port->setText(QString::number(server.port()));
    w.Txt_Database->setText(database);
    w.Txt_User->setText(user);
    emit w.Txt_Database->textEdited(database);
}

} // namespace

// One server serves all the tests. Tests that change or count something there use a database of
// their own, so that they do not disturb each other.
class tst_connection_server : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void testTellsWhatItFound_data();
    void testTellsWhatItFound();
    void linkToServerAndBack();
    void anotherFolderEndsTheServerSession();

private:
    PgServer m_server;
};

void tst_connection_server::initTestCase()
{
    TARVIK_START_PG_SERVER(m_server);
    // The reader role comes first because the other two are made members of it. The editor role
    // thereby gets the reader's rights as well; the login role is a reader and nothing more.
    QVERIFY(m_server.psql(QStringLiteral("CREATE ROLE tarvik_reader NOLOGIN; CREATE ROLE tarvik_editor NOLOGIN IN ROLE "
                                         "tarvik_reader; CREATE ROLE ana LOGIN IN ROLE tarvik_reader")));
    // A database that exists but holds only a foreign table, for the case where the dialog must
    // refuse to connect.
    QVERIFY(m_server.createDatabase(QStringLiteral("not_ours")));
    QVERIFY(m_server.psql(QStringLiteral("CREATE TABLE invoices (id integer)"), QStringLiteral("not_ours")));
}

void tst_connection_server::testTellsWhatItFound_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("shown"); // the start of the result text
    QTest::newRow("editor") << "shared_data" << "postgres" << "Connected: Tarvik data that you may read and change.";
    QTest::newRow("reader") << "shared_data" << "ana" << "Connected: Tarvik data that you may read but not change.";
    QTest::newRow("another program's database") << "not_ours" << "postgres" << "Not connected: The server database 'not_ours' holds other tables";
    // No database of this name is created, so the connection itself fails, unlike the row above,
    // where it succeeds and the contents are refused.
    QTest::newRow("no such database") << "nowhere" << "postgres" << "Not connected: Could not connect to the server";
}

// Presses the test button for each kind of database and user, then checks that neither a link nor
// an open server connection is left behind.
void tst_connection_server::testTellsWhatItFound()
{
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, shown);
    Fixture f(Fixture::Data::Demo);
    QVERIFY(f.ok());
    // Puts the data of the fixture's file into a database on the server.
    SharedFolder shared(m_server, QStringLiteral("shared_data"), f.dataPath());
    QVERIFY2(shared.ok(), qPrintable(shared.error()));
    WinSeek w(f.ctx);
    QVERIFY(showActive(w));
    // Without a stored link the dialog starts on the data file; fill() switches it to the server.
    QVERIFY(w.Option_File->isChecked());
    fill(w, m_server, database, user);
    QVERIFY(w.Cmd_Update->isEnabled());
    click(w, "Cmd_Test");
    QVERIFY2(w.lbl_Test->text().startsWith(shown), qPrintable(w.lbl_Test->text()));
    // A test changes nothing.
    ServerConnection::Settings linked;
    // The call returns an error, if there is one, and puts the link into its argument. No error
    // together with empty settings means that nothing is linked.
    QVERIFY(!SharedData::serverLink(f.db.Main_Database, linked));
    QVERIFY(linked.isEmpty());
    QVERIFY(!f.db.Data_Server.isValid());
}

// Links the local file to a server, checks what is read and what is stored, then links it to the
// data file again. One unit's name differs between the two sources and tells which one is in use.
void tst_connection_server::linkToServerAndBack()
{
    Fixture f(Fixture::Data::Demo);
    QVERIFY(f.ok());
    SharedFolder shared(m_server, QStringLiteral("shared_link"), f.dataPath());
    QVERIFY2(shared.ok(), qPrintable(shared.error()));
    // The server's data differ from the file's, so that it shows which one is read.
    QVERIFY(!execute(shared.db.Data_Server,
                     QStringLiteral("UPDATE Business_Units SET Name = 'On the server' WHERE ID = 1")));
    {
        // This dialog ends with the block, so the one opened later has to get the server from what
        // was stored and not from these fields.
        WinSeek w(f.ctx);
        QVERIFY(showActive(w));
        fill(w, m_server, QStringLiteral("shared_link"), QStringLiteral("postgres"));
        // Chosen explicitly because the same word is looked for later, in the stored link and in
        // the reopened dialog.
        w.Cmb_TLS->setCurrentIndex(w.Cmb_TLS->findText(QStringLiteral("disable")));
        click(w, "Cmd_Update");
        QVERIFY2(f.messages.texts().isEmpty(), qPrintable(f.messages.texts().join(QLatin1Char('\n'))));
        // The link is made at this point: there is nothing left to cancel or to update.
        QCOMPARE(w.cmd_Exit->text(), QStringLiteral("Close"));
        QVERIFY(!w.Cmd_Update->isEnabled());
    }
    QVERIFY(f.db.Data_Server.isValid());
    QVERIFY(!f.g.Data_Read_Only);
    QCOMPARE(valueOf(f.db.masterData(), QStringLiteral("SELECT Name FROM Business_Units WHERE ID = 1")).toString(),
             QStringLiteral("On the server"));
    // The local file remembers the server and its TLS mode, and no password.
    const QString connect =
        valueOf(f.db.Main_Database, QStringLiteral("SELECT group_concat(DISTINCT Connect) FROM main.Linked_Tables"))
            .toString();
    // The query joins the link texts of all linked tables and drops repeats, so a password in any
    // one of them would show here.
    QVERIFY2(connect.startsWith(SharedData::ServerPrefix) && connect.contains(QLatin1String("sslmode='disable'")) &&
                 !connect.contains(QLatin1String("password")),
             qPrintable(connect));
    // A dialog opened again shows the server.
    {
        WinSeek again(f.ctx);
        QVERIFY(again.Option_Server->isChecked());
        QCOMPARE(again.Txt_Database->text(), QStringLiteral("shared_link"));
        QCOMPARE(again.Cmb_TLS->currentText(), QStringLiteral("disable"));
        // Back to the data file of the folder.
        again.Option_File->click();
        // The folder is set before the file, which is selected by its bare name.
        again.setFolder(QFileInfo(f.dataPath()).absolutePath());
        again.selectFile(DataFileName);
        QVERIFY(again.Cmd_Update->isEnabled());
        click(again, "Cmd_Update");
        QVERIFY2(f.messages.texts().isEmpty(), qPrintable(f.messages.texts().join(QLatin1Char('\n'))));
    }
    QVERIFY(!f.db.Data_Server.isValid());
    // The new name was written on the server only, so the file still has the old one.
    QCOMPARE(valueOf(f.db.masterData(), QStringLiteral("SELECT Name FROM Business_Units WHERE ID = 1")).toString(),
             QStringLiteral("Nordic Paper Mills"));
    // The local copy of the master tables is gone: the data file's tables are read again.
    QCOMPARE(valueOf(f.db.Main_Database,
                     QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE name = 'Business_Units'"))
                 .toInt(),
             0);
}

// Counts the sessions open on a database. The question is asked from the database postgres, so its
// own session is not counted. A failed query gives -1, which can match neither of the expected
// counts, 0 and 1.
int sessionsOn(PgServer &server, const QString &database)
{
    QString out;
    if (!server.psql(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = '%1'").arg(database),
                     QStringLiteral("postgres"), &out))
        return -1;
    return out.trimmed().toInt();
}

// Opening another working folder must end the server session of the folder before it, seen both in
// the program's connection and in the server's own list of sessions.
void tst_connection_server::anotherFolderEndsTheServerSession()
{
    Fixture f(Fixture::Data::Demo);
    QVERIFY(f.ok());
    SharedFolder shared(m_server, QStringLiteral("shared_switch"), f.dataPath());
    QVERIFY2(shared.ok(), qPrintable(shared.error()));
    {
        WinSeek w(f.ctx);
        QVERIFY(showActive(w));
        fill(w, m_server, QStringLiteral("shared_switch"), QStringLiteral("postgres"));
        w.Cmb_TLS->setCurrentIndex(w.Cmb_TLS->findText(QStringLiteral("disable")));
        click(w, "Cmd_Update");
        QVERIFY2(f.messages.texts().isEmpty(), qPrintable(f.messages.texts().join(QLatin1Char('\n'))));
    }
    // The helper's own session would be counted too and make the 1 below a 2.
    shared.close();
    Shell s(f);
    // Shell has closed the local database and the load opens it again; the server must be in force
    // afterwards, with exactly one session.
    QVERIFY(s.main.Form_Load());
    QVERIFY(f.db.Data_Server.isValid());
    QCOMPARE(sessionsOn(m_server, QStringLiteral("shared_switch")), 1);
    QTemporaryDir other;
    // A new folder that has no link to the server.
    QVERIFY(!WorkingFolder::create(other.path(), false, 2026, {}));
    QVERIFY(s.main.openWorkingFolder(other.path()));
    QVERIFY(!f.db.Data_Server.isValid());
    // The server ends a session a moment after its client left.
    QTRY_COMPARE(sessionsOn(m_server, QStringLiteral("shared_switch")), 0);
}

QTEST_MAIN(tst_connection_server)
#include "tst_connection_server.moc"
