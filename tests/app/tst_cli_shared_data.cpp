// tarvik-cli on master data kept on a server: init --data-server, copy-data both ways, every
// other command alike on a folder linked to the server, and who may change what.
#include "CliProcess.h"
#include "store/Database.h"
#include "store/ServerConnection.h"
#include "store/Sql.h"
#include "support/FileTables.h"
#include "support/PgServer.h"
#include "support/ServerGone.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;
using tarvik::test::PgServer;
using tarvik::test::Run;

namespace {

// Exit code, output and error text go into one string, so that a single comparison covers all
// three. The two texts are filled in by one arg() call: a "%3" that happens to stand in the output
// is not taken for a placeholder.
QString fullText(const Run &r)
{
    return QStringLiteral("exit %1\n%2%3").arg(r.code).arg(r.out, r.err);
}

// Every master table of a data file, row by row, values exactly.
QStringList tablesOf(const QString &dataFile)
{
    // The flag of openPlain is true where these tests just read a file and false where they change
    // it.
    QSqlDatabase db;
    // A file that does not open gives a list of one line, the error. Two such lists could compare
    // equal, which is why copyDataRoundTrip also checks the number of lines.
    if (auto e = Database::openPlain(dataFile, true, db))
        return {e->description};
    QStringList out;
    // The fixed sort order lets two files be compared line by line, whatever order their rows were
    // written in.
    for (const char *sql : {"SELECT * FROM Currency ORDER BY ID", "SELECT * FROM Category ORDER BY ID",
                            "SELECT * FROM Business_Units ORDER BY ID", "SELECT * FROM CPI ORDER BY ID",
                            "SELECT * FROM Investment ORDER BY ID", "SELECT * FROM Sub_Investment ORDER BY ID",
                            "SELECT * FROM Cash_Flow_Data ORDER BY BU_id, Year"}) {
        QSqlQuery q(db);
        // A failed query leaves its error text among the rows; next() then returns false at once
        // and the following table is read.
        if (!q.exec(QString::fromLatin1(sql)))
            out << q.lastError().text();
        while (q.next()) {
            QStringList values;
            // Doubles are written with 17 significant digits, enough to tell any two of them
            // apart: 0.1 + 0.2 comes out as 0.30000000000000004, not as 0.3.
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.value(i).typeId() == QMetaType::Double ? QString::number(q.value(i).toDouble(), 'g', 17)
                                                                     : q.value(i).toString());
            // "SELECT * FROM " is 14 characters long, so the 12 after it mark the table:
            // "Cash_Flow_Da" or "Currency ORD". Equal values in two tables thus still give
            // different lines.
            out << QLatin1String(sql).mid(14, 12) + values.join(QLatin1Char('|'));
        }
    }
    // The queries live inside the loop body, so none is left on the connection when it is closed.
    Database::close(db);
    return out;
}

} // namespace

// Runs tarvik-cli as a user would and checks the exit code, the printed text and what is left on
// the server and in the folders. Qt Test calls the private slots in the order declared, with a
// _data slot supplying the rows of the test it is named after. The tests share one server and one
// temporary directory but use databases and folders of their own. Roles are the exception: they
// belong to the whole server, so a role made in one test is still there in the next. The test that
// stops the server comes last.
class tst_cli_shared_data : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void linkedFolderRunsAlike();
    void initRefused_data();
    void initRefused();
    void copyDataRoundTrip();
    void rolesPrintedWhenNotPermitted();
    void readerMayNotImport();
    void serverGoneMidCommand_data();
    void serverGoneMidCommand();

private:
    // Started in initTestCase. serverGoneMidCommand may stop it and starts it again before reading
    // from it.
    PgServer m_server;
    // Holds the folders and files of all tests and is deleted with its contents when the test
    // object goes.
    QTemporaryDir m_dir;
};

void tst_cli_shared_data::initTestCase()
{
    TARVIK_START_PG_SERVER(m_server);
}

// Sets up the same demo data twice, once in a data file and once on the server, then runs each
// command on both folders and wants the same text and exit code.
void tst_cli_shared_data::linkedFolderRunsAlike()
{
    QVERIFY(m_server.createDatabase(QStringLiteral("alike")));
    const QString onFile = m_dir.filePath(QStringLiteral("alike-file"));
    const QString onServer = m_dir.filePath(QStringLiteral("alike-server"));
    // Both folders get the same --as-of year; otherwise their demo data could not be expected to
    // match.
    QCOMPARE(test::cli({QStringLiteral("init"), onFile, QStringLiteral("--demo"), QStringLiteral("--as-of"),
                        QStringLiteral("2026")})
                 .code,
             0);
    const Run init = test::cli({QStringLiteral("init"), onServer, QStringLiteral("--demo"), QStringLiteral("--as-of"),
                                QStringLiteral("2026"), QStringLiteral("--data-server"), m_server.uri(QStringLiteral("alike"))});
    QVERIFY2(init.code == 0, qPrintable(fullText(init)));
    QVERIFY2(init.out.contains(QLatin1String("set up with the demo data set")), qPrintable(init.out));
    QVERIFY2(init.out.contains(QLatin1String("tarvik_reader")), qPrintable(init.out));
    // No data file in the linked folder: the master data are on the server.
    QVERIFY(!QFile::exists(QDir(onServer).filePath(DataFileName)));
    // The commands are listed without their folder, which the loop puts in at index 1, right after
    // the command's name. For "units" that is the end of the list, which insert() allows.
    const QList<QStringList> commands{
        {QStringLiteral("units")},
        {QStringLiteral("calculate"), QStringLiteral("--unit"), QStringLiteral("1"), QStringLiteral("--as-of"),
         QStringLiteral("2026"), QStringLiteral("--format"), QStringLiteral("csv")},
        {QStringLiteral("drivers"), QStringLiteral("--unit"), QStringLiteral("Rhein Components"), QStringLiteral("--from"),
         QStringLiteral("2026"), QStringLiteral("--to"), QStringLiteral("2030"), QStringLiteral("--as-of"),
         QStringLiteral("2026"), QStringLiteral("--format"), QStringLiteral("json")},
        {QStringLiteral("benchmark"), QStringLiteral("--units"), QStringLiteral("1,2,3"), QStringLiteral("--currency"),
         QStringLiteral("USD"), QStringLiteral("--from"), QStringLiteral("2026"), QStringLiteral("--to"),
         QStringLiteral("2030"), QStringLiteral("--as-of"), QStringLiteral("2026"), QStringLiteral("--format"),
         QStringLiteral("csv")},
    };
    for (const QStringList &c : commands) {
        QStringList a = c, b = c;
        a.insert(1, onFile);
        b.insert(1, onServer);
        const Run want = test::cli(a);
        const Run got = test::cli(b);
        // The run on the file must succeed first, or two equal failures would pass the comparison
        // below.
        QVERIFY2(want.code == 0, qPrintable(c.first() + QLatin1Char(' ') + fullText(want)));
        // The folders have different paths, so this also holds the commands to printing nothing
        // that names the folder.
        QCOMPARE(fullText(got), fullText(want));
    }
}

// Each row is one init that must be refused. The conninfo either has a %1 for the URI of the
// test's database or is passed on as it stands.
void tst_cli_shared_data::initRefused_data()
{
    QTest::addColumn<QString>("setup");    // SQL on the fresh database first
    QTest::addColumn<QString>("conninfo"); // %1: the database's URI
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");  // a part of what is printed
    // A password is refused in both forms of connection text, URI and key=value, and the message
    // must point to ~/.pgpass instead.
    QTest::newRow("password in the text") << "" << "%1&password=Secret42" << QStringList() << "~/.pgpass";
    QTest::newRow("password in a key=value text") << "" << "dbname=x password='Secret42'" << QStringList() << "~/.pgpass";
    // A single foreign table is enough for the database to count as another program's.
    QTest::newRow("another program's tables") << "CREATE TABLE invoices (id integer)" << "%1" << QStringList()
                                              << "is not a Tarvik database";
    // The table tarvik_schema alone marks the database as holding Tarvik data. It is --demo that
    // makes this an error: readerMayNotImport runs init without it on a filled database and
    // succeeds.
    QTest::newRow("demo into data already there")
        << "CREATE TABLE tarvik_schema (row_id integer, version integer)" << "%1" << QStringList{"--demo"}
        << "holds Tarvik data already";
    // The host is a directory that does not exist, so there is no socket to connect to, whatever
    // servers the machine runs.
    QTest::newRow("no such database") << "" << "postgresql:///no_such_db?host=/nonexistent" << QStringList()
                                      << "Could not connect to the server";
}

// Besides the message, a refused init must leave no trace: no password in the output, no local
// file in the folder, no new table in the database.
void tst_cli_shared_data::initRefused()
{
    QFETCH(QString, setup);
    QFETCH(QString, conninfo);
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    // The rows share this name, and the test counts on a fresh database for each of them.
    QVERIFY(m_server.createDatabase(QStringLiteral("refused")));
    if (!setup.isEmpty())
        QVERIFY2(m_server.psql(setup, QStringLiteral("refused")), qPrintable(m_server.error()));
    // The number of tables before the command, 1 where the setup created one. The same count is
    // taken again at the end.
    QString before;
    QVERIFY(m_server.psql(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"),
                          QStringLiteral("refused"), &before));
    const QString dir = m_dir.filePath(QStringLiteral("refused-%1").arg(QTest::currentDataTag()));
    // Without a %1 to replace, arg() would print a warning, so such a text skips it.
    const Run r = test::cli(QStringList{QStringLiteral("init"), dir, QStringLiteral("--data-server"),
                                        conninfo.contains(QLatin1String("%1"))
                                            ? conninfo.arg(m_server.uri(QStringLiteral("refused")))
                                            : conninfo} +
                            options);
    // Refusals exit with 1, here even for a server that cannot be reached; serverGoneMidCommand
    // expects 2 when the server is lost during a command.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(fullText(r)));
    // Checked for both streams and in all rows, as an error message could easily quote the
    // connection text.
    QVERIFY2(!r.err.contains(QLatin1String("Secret42")) && !r.out.contains(QLatin1String("Secret42")),
             qPrintable(fullText(r)));
    // The local file is what would make the directory look like a folder already set up.
    QVERIFY(!QFile::exists(QDir(dir).filePath(LocalFileName)));
    QString after;
    QVERIFY(m_server.psql(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"),
                          QStringLiteral("refused"), &after));
    QCOMPARE(after, before);
}

// Copies a data file to the server and from there into a second file, then compares the two files.
// On the way it checks the history lines, the next free ID and the refusal of a target that is not
// empty.
void tst_cli_shared_data::copyDataRoundTrip()
{
    const QString folder = m_dir.filePath(QStringLiteral("round-trip"));
    QCOMPARE(test::cli({QStringLiteral("init"), folder, QStringLiteral("--demo"), QStringLiteral("--as-of"),
                        QStringLiteral("2026")})
                 .code,
             0);
    // A unit added and deleted again: IDs with a gap must come back as they were.
    const QString original = QDir(folder).filePath(DataFileName);
    {
        QSqlDatabase db;
        QVERIFY(!Database::openPlain(original, false, db));
        // The demo data has units 1 to 3, so ID 9 leaves 4 to 8 unused. A copy that numbered the
        // rows afresh would turn 9 into 4.
        QVERIFY(!execute(db, QStringLiteral("INSERT INTO Business_Units (ID, Name, Currency_ID) VALUES (9, 'Gap', 1)")));
        // A sum that no short decimal represents: if either direction rounds it to 0.3, the 17
        // digits of tablesOf show it.
        QVERIFY(!execute(db, QStringLiteral("UPDATE Sub_Investment SET Amount = 0.1 + 0.2 WHERE ID = 1")));
        Database::close(db);
    }
    QVERIFY(m_server.createDatabase(QStringLiteral("round_trip")));
    const QString server = m_server.uri(QStringLiteral("round_trip"));
    const Run there = test::cli({QStringLiteral("copy-data"), original, server});
    QVERIFY2(there.code == 0, qPrintable(fullText(there)));
    // Three demo units and 'Gap'. The spaces are part of the text looked for, so a change to the
    // column width of the report breaks this line.
    QVERIFY2(there.out.contains(QLatin1String("Business_Units    4 rows")), qPrintable(there.out));
    const QString back = m_dir.filePath(QStringLiteral("back.mdb"));
    const Run again = test::cli({QStringLiteral("copy-data"), server, back});
    QVERIFY2(again.code == 0, qPrintable(fullText(again)));
    // The same counts back again.
    QCOMPARE(again.out.section(QLatin1String("Copied"), 0, 0), there.out.section(QLatin1String("Copied"), 0, 0));
    // Each copied unit and currency says once in the target's history where it came from.
    QString lines;
    // psql separates columns with "|" and prints NULL as nothing, which is where the "||" in the
    // expected lines comes from.
    QVERIFY(m_server.psql(QStringLiteral("SELECT table_name, row_key, bu_id, currency_id, action, new_value FROM "
                                         "change_history WHERE field = 'Copied from' ORDER BY id"),
                          QStringLiteral("round_trip"), &lines));
    QStringList expected;
    // For unit 9 this gives "Business_Units|ID=9|9||Added|" and the path of the source file: the
    // unit column is filled, the currency column empty. Currencies are the other way round. Sorted
    // by id, the units' lines must come before the currencies'.
    for (int unit : {1, 2, 3, 9})
        expected << QStringLiteral("Business_Units|ID=%1|%1||Added|%2").arg(unit).arg(original);
    for (int currency : {1, 2, 3, 4})
        expected << QStringLiteral("Currency|ID=%1||%1|Added|%2").arg(currency).arg(original);
    QCOMPARE(lines.trimmed().split(QLatin1Char('\n')), expected);
    {
        QSqlDatabase db;
        QVERIFY(!Database::openPlain(back, true, db));
        QSqlQuery q(db);
        // Equal smallest and largest values show that all the lines name the same source, without
        // reading them one by one.
        QVERIFY(q.exec(QStringLiteral("SELECT count(*), min(New_Value), max(New_Value) FROM Change_History WHERE "
                                      "Field = 'Copied from'")) &&
                q.next());
        // Four units and four currencies. The eight lines written on the server by the first copy
        // do not come along, or there would be 16.
        QCOMPARE(q.value(0).toInt(), 8);
        // A server is named by database, host and port, not by the URI given on the command line.
        QCOMPARE(q.value(1).toString(), QStringLiteral("round_trip on %1:%2").arg(m_server.socketDir()).arg(m_server.port()));
        QCOMPARE(q.value(2).toString(), q.value(1).toString());
        // The query still refers to the connection and would outlive the close; assigning an empty
        // one releases it first.
        q = QSqlQuery();
        Database::close(db);
    }
    const QStringList a = tablesOf(original);
    // Guards the comparison below: had tablesOf failed on both files, two short lists of errors
    // might be equal.
    QVERIFY(a.size() > 300);
    QCOMPARE(tablesOf(back), a);
    // The server hands out the next IDs after the copied ones.
    QString next;
    // The insert gives no ID, so the server picks one: 10, after the copied 9. A sequence left at
    // its start would give 1 and clash with a copied unit. The row stays and counts in the last
    // check.
    QVERIFY(m_server.psql(QStringLiteral("INSERT INTO business_units (name) VALUES ('New') RETURNING id"),
                          QStringLiteral("round_trip"), &next));
    QCOMPARE(next.trimmed(), QStringLiteral("10"));
    // Into a target that holds data: refused, nothing written.
    const Run refused = test::cli({QStringLiteral("copy-data"), original, server});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains(QLatin1String("holds master data already")), qPrintable(fullText(refused)));
    QString units;
    QVERIFY(m_server.psql(QStringLiteral("SELECT count(*) FROM business_units"), QStringLiteral("round_trip"), &units));
    // The four copied units and 'New'; a refused copy that had written units first would change
    // this number.
    QCOMPARE(units.trimmed(), QStringLiteral("5"));
}

// The user carl may log in but not create roles. init must still succeed and print the statements
// that remain to be run; the test then runs the printed grants and tries them out with a reader.
void tst_cli_shared_data::rolesPrintedWhenNotPermitted()
{
    // A server of its own: the roles belong to a whole server, and must not exist yet.
    PgServer own;
    TARVIK_START_PG_SERVER(own);
    QVERIFY2(own.psql(QStringLiteral("CREATE ROLE carl LOGIN")), qPrintable(own.error()));
    QVERIFY(own.createDatabase(QStringLiteral("carls"), QStringLiteral("carl")));
    const QString dir = m_dir.filePath(QStringLiteral("carl"));
    const Run r = test::cli({QStringLiteral("init"), dir, QStringLiteral("--data-server"),
                             own.uri(QStringLiteral("carls"), QStringLiteral("carl"))});
    // Not being allowed to create the roles is no failure: the folder is set up and the exit code
    // is 0.
    QVERIFY2(r.code == 0, qPrintable(fullText(r)));
    QVERIFY2(r.out.contains(QLatin1String("a database owner runs:\n  CREATE ROLE tarvik_reader NOLOGIN;\n")),
             qPrintable(r.out));
    QVERIFY(r.out.contains(QLatin1String("  GRANT INSERT, UPDATE, DELETE ON Currency, Business_Units, CPI, Investment, "
                                         "Sub_Investment, Cash_Flow_Data TO tarvik_editor;\n")));
    // The statements printed are what the owner runs: afterwards a reader may read, not write.
    QString sql = r.out.mid(r.out.indexOf(QLatin1String("  CREATE ROLE")));
    // Creating roles takes more rights than carl has, so the server's default user does it. An
    // editor is a member of tarvik_reader and so inherits the right to read.
    QVERIFY2(own.psql(QStringLiteral("CREATE ROLE tarvik_reader NOLOGIN; CREATE ROLE tarvik_editor NOLOGIN IN ROLE "
                                     "tarvik_reader"),
                      QStringLiteral("carls")),
             qPrintable(own.error()));
    // Cuts off the role statements, which have just been run. Everything from the first grant to
    // the end of the output is executed as SQL, so text that init might print after the grants
    // would end up in psql.
    sql = sql.mid(sql.indexOf(QLatin1String("  GRANT")));
    // The grants are run as carl, to show that the owner of the tables needs nobody's help for
    // them.
    QVERIFY2(own.psql(sql, QStringLiteral("carls"), nullptr, QStringLiteral("carl")), qPrintable(own.error()));
    // A member of tarvik_reader alone, so what dora may do comes from the printed grants.
    QVERIFY(own.psql(QStringLiteral("CREATE ROLE dora LOGIN IN ROLE tarvik_reader")));
    QVERIFY(own.psql(QStringLiteral("SELECT count(*) FROM currency"), QStringLiteral("carls"), nullptr,
                     QStringLiteral("dora")));
    // Here psql has to fail; the read just before shows that dora can connect and see the table.
    QVERIFY(!own.psql(QStringLiteral("INSERT INTO currency (name) VALUES ('x')"), QStringLiteral("carls"), nullptr,
                      QStringLiteral("dora")));
}

void tst_cli_shared_data::readerMayNotImport()
{
    QVERIFY(m_server.createDatabase(QStringLiteral("readers")));
    const QString editorDir = m_dir.filePath(QStringLiteral("editor"));
    // The editor's init comes first: it puts the demo data on the server, and the role
    // tarvik_reader has to exist before erik can join it.
    QVERIFY(test::cli({QStringLiteral("init"), editorDir, QStringLiteral("--demo"), QStringLiteral("--as-of"),
                       QStringLiteral("2026"), QStringLiteral("--data-server"), m_server.uri(QStringLiteral("readers"))})
                .code == 0);
    // Roles outlive the database they were made for, so an erik already on the server is dropped
    // first.
    QVERIFY(m_server.psql(QStringLiteral("DROP ROLE IF EXISTS erik; CREATE ROLE erik LOGIN IN ROLE tarvik_reader")));
    const QString readerDir = m_dir.filePath(QStringLiteral("reader"));
    // Without --demo, init on a filled database links the folder to the data found there, which a
    // reader is allowed to do.
    const Run init = test::cli({QStringLiteral("init"), readerDir, QStringLiteral("--data-server"),
                                m_server.uri(QStringLiteral("readers"), QStringLiteral("erik"))});
    QVERIFY2(init.code == 0, qPrintable(fullText(init)));
    QVERIFY2(init.out.contains(QLatin1String("holds Tarvik data already")), qPrintable(init.out));
    const QString csv = m_dir.filePath(QStringLiteral("figures.csv"));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Year,Sales\n2026,1\n");
    // Writes the buffered lines out before the command reads the file.
    f.close();
    QString before;
    // The sum of the sales stands for the whole table: an import of this file would set the 2026
    // sales of unit 1 to 1 and so shift it.
    QVERIFY(m_server.psql(QStringLiteral("SELECT sum(sales) FROM cash_flow_data"), QStringLiteral("readers"), &before));
    const Run r = test::cli({QStringLiteral("import-cash-flow"), readerDir, csv, QStringLiteral("--unit"), QStringLiteral("1")});
    QCOMPARE(r.code, 1);
    // Compared as a whole, so no database error text may be printed beside the message.
    QCOMPARE(r.err, QStringLiteral("tarvik-cli import-cash-flow: You may read the shared data but not change it\n"));
    QString after;
    QVERIFY(m_server.psql(QStringLiteral("SELECT sum(sales) FROM cash_flow_data"), QStringLiteral("readers"), &after));
    QCOMPARE(after, before);
    // The reader runs every analysis as the editor does.
    const QStringList calc{QStringLiteral("--unit"), QStringLiteral("3"), QStringLiteral("--as-of"), QStringLiteral("2026"),
                           QStringLiteral("--format"), QStringLiteral("csv")};
    // Both runs come before the editor's import, so they work on the same data.
    const Run asReader = test::cli(QStringList{QStringLiteral("calculate"), readerDir} + calc);
    const Run asEditor = test::cli(QStringList{QStringLiteral("calculate"), editorDir} + calc);
    QVERIFY2(asReader.code == 0, qPrintable(fullText(asReader)));
    QCOMPARE(fullText(asReader), fullText(asEditor));
    // And the editor may import.
    const Run imported = test::cli({QStringLiteral("import-cash-flow"), editorDir, csv, QStringLiteral("--unit"), QStringLiteral("1")});
    QVERIFY2(imported.code == 0, qPrintable(fullText(imported)));
}

void tst_cli_shared_data::serverGoneMidCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<test::ServerGone::How>("how");
    // Stop takes the whole server away, Cut the connection. Afterwards the test starts the server
    // again if it finds it not running.
    QTest::newRow("calculate, server stopped") << "calculate" << test::ServerGone::How::Stop;
    QTest::newRow("benchmark, server stopped") << "benchmark" << test::ServerGone::How::Stop;
    QTest::newRow("import, server stopped") << "import-cash-flow" << test::ServerGone::How::Stop;
    QTest::newRow("import, connection cut") << "import-cash-flow" << test::ServerGone::How::Cut;
}

// The server goes away while a command waits on it (another session holds the yearly figures
// locked): the command fails with the message, writes nothing on the server or in the local
// file, and the same command afterwards connects again and is done.
void tst_cli_shared_data::serverGoneMidCommand()
{
    QFETCH(QString, command);
    QFETCH(test::ServerGone::How, how);
    // A row that failed halfway may have left the server stopped; without this the rows after it
    // would fail too.
    if (!m_server.isRunning())
        QVERIFY(m_server.start());
    QVERIFY(m_server.createDatabase(QStringLiteral("gone")));
    // The row's name becomes part of the path, with its spaces replaced:
    // "gone-import,_connection_cut".
    const QString dir = m_dir.filePath(QStringLiteral("gone-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    const Run init = test::cli({QStringLiteral("init"), dir, QStringLiteral("--demo"), QStringLiteral("--as-of"),
                                QStringLiteral("2026"), QStringLiteral("--data-server"), m_server.uri(QStringLiteral("gone"))});
    QVERIFY2(init.code == 0, qPrintable(fullText(init)));
    // A first run, so that the local file holds results the failed one must leave alone.
    const QStringList calculate{QStringLiteral("calculate"), dir, QStringLiteral("--unit"), QStringLiteral("2"),
                                QStringLiteral("--as-of"), QStringLiteral("2026"), QStringLiteral("--format"),
                                QStringLiteral("csv")};
    // Run for unit 2, while the commands tested below work on unit 1 or on units 1 to 3.
    QCOMPARE(test::cli(calculate).code, 0);
    const QString csv = QDir(dir).filePath(QStringLiteral("figures.csv"));
    {
        // The block ends before any command runs, and with it the QFile, which closes the file and
        // writes out its buffer.
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Three years, so that an import broken off partway would show as a difference in
        // cash_flow_data.
        f.write("Year,Sales,Costs\n2024,111,11\n2025,222,22\n2026,333,33\n");
    }
    QStringList args;
    if (command == QLatin1String("calculate"))
        args = {command, dir, QStringLiteral("--unit"), QStringLiteral("1"), QStringLiteral("--as-of"), QStringLiteral("2026")};
    else if (command == QLatin1String("benchmark"))
        args = {command, dir, QStringLiteral("--units"), QStringLiteral("1,2,3"), QStringLiteral("--currency"),
                QStringLiteral("USD"), QStringLiteral("--from"), QStringLiteral("2026"), QStringLiteral("--to"),
                QStringLiteral("2030"), QStringLiteral("--as-of"), QStringLiteral("2026")};
    else
        args = {command, dir, csv, QStringLiteral("--unit"), QStringLiteral("1"), QStringLiteral("--decimal-point"),
                QStringLiteral(".")};
    // One text for the state on the server. Of the history the number of lines is enough, since
    // any added line changes it.
    const QString master = QStringLiteral("SELECT * FROM business_units ORDER BY id; SELECT * FROM investment ORDER BY id; "
                                          "SELECT * FROM cash_flow_data ORDER BY bu_id, year; "
                                          "SELECT count(*) FROM change_history");
    QString serverBefore;
    QVERIFY(m_server.psql(master, QStringLiteral("gone"), &serverBefore));
    const QString local = QDir(dir).filePath(LocalFileName);
    // Taken after the first calculate, so that its results are part of what must stay the same.
    const test::FileTables localBefore = test::tablesOf(local);

    // Declared outside the block, because the result is checked after the lock and the ServerGone
    // object are gone.
    Run r;
    {
        // The order matters. The lock must be held before the command starts, or the command could
        // finish before the server goes. ServerGone is set up before the call as well, because
        // test::cli returns only when the command has ended. At the end of the block they are
        // destroyed in reverse order, before the server is started again.
        test::HeldLock lock(m_server, QStringLiteral("gone"), QStringLiteral("cash_flow_data"));
        QVERIFY2(lock.ok(), qPrintable(lock.error()));
        test::ServerGone gone(m_server, how);
        r = test::cli(args);
        // Makes sure the failure checked below was caused by the server going away and not by
        // something else.
        QVERIFY2(gone.happened(), qPrintable(gone.error()));
    }
    if (!m_server.isRunning())
        QVERIFY(m_server.start());
    // Exit code 2 sets a lost server apart from the refusals, which exit with 1.
    QVERIFY2(r.code == 2 && r.err.contains(ServerConnection::UnreachablePrefix), qPrintable(fullText(r)));
    QString serverAfter;
    QVERIFY(m_server.psql(master, QStringLiteral("gone"), &serverAfter));
    QCOMPARE(serverAfter, serverBefore);
    // Compares the content of the local file's tables, so results stored by the failed command
    // would show up.
    TARVIK_COMPARE_FILES(test::tablesOf(local), localBefore);

    // The same arguments without a new init: the folder is still linked, and the lock went with
    // the block above.
    const Run again = test::cli(args);
    QVERIFY2(again.code == 0, qPrintable(fullText(again)));
}

// Provides main(). The moc file has to be included because the Q_OBJECT class is declared in this
// .cpp and not in a header.
QTEST_MAIN(tst_cli_shared_data)
#include "tst_cli_shared_data.moc"
