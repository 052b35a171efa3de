// The data windows on shared master data: a reader is refused every change before the
// window takes it, with nothing written; an editor's change reaches the server.
#include "support/WindowTest.h"

#include "masterdata/Frm_Currency.h"
#include "masterdata/Frm_Import_Cash_Flow.h"
#include "masterdata/frm_Business_Units.h"
#include "masterdata/frm_Cash_Flow_Data.h"
#include "store/ServerConnection.h"
#include "store/Sql.h"
#include "support/Fixture.h"
#include "support/PgServer.h"
#include "support/SharedFolder.h"

#include <QPushButton>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QTableWidget>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Returns the result as plain text, fields joined by '|' and rows by line breaks, so two states of
// a table compare as strings. A failed query gives its error text, which can't be mistaken for an
// empty table.
QString serverRows(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        return QStringLiteral("error: ") + q.lastError().text();
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

// These three queries sort their rows because PostgreSQL promises no order without ORDER BY, and
// the before and after texts must match to the letter.
const QString Units = QStringLiteral("SELECT ID, Name, Shares FROM Business_Units ORDER BY ID");
const QString Currencies = QStringLiteral("SELECT ID, Name, Abbreviation, Rate_To_USD FROM Currency ORDER BY ID");
const QString Figures = QStringLiteral("SELECT BU_id, Year, Sales, Costs FROM Cash_Flow_Data ORDER BY BU_id, Year");

} // namespace

// The tests share one server, and each test function gives its SharedFolder a name of its own.
// Where a test reads through psql, it passes that same name to reach the same data.
class tst_shared_windows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test and each data row, so typed and shown numbers use the decimal point
    // whatever the machine's locale.
    void init() { QLocale::setDefault(QLocale::c()); }
    void readerRefused_data();
    void readerRefused();
    void editorSavesOnServer();
    void serverGoneWhileSaving_data();
    void serverGoneWhileSaving();
    void serverGoneWhileImporting();

private:
    // Started once for the whole class. The tests that stop it start it again before their next
    // check, so that later rows find it running.
    PgServer m_server;
};

void tst_shared_windows::initTestCase()
{
    TARVIK_START_PG_SERVER(m_server);
    // Roles belong to the whole PostgreSQL server, not to one database, and creating one twice is
    // an error, so this is done once. ana gets the reader role only; ben gets the editor role and,
    // through it, the reader role.
    QVERIFY2(m_server.psql(QStringLiteral("CREATE ROLE tarvik_reader NOLOGIN; "
                                          "CREATE ROLE tarvik_editor NOLOGIN IN ROLE tarvik_reader; "
                                          "CREATE ROLE ana LOGIN IN ROLE tarvik_reader; "
                                          "CREATE ROLE ben LOGIN IN ROLE tarvik_editor")),
             qPrintable(m_server.error()));
}

// The text picks the branch in readerRefused: the prefix "unit" opens the business unit window,
// "currency add" the currency window, and anything else the cash flow grid.
void tst_shared_windows::readerRefused_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("business unit added") << "unit add";
    QTest::newRow("business unit typed into and saved") << "unit save";
    QTest::newRow("business unit deleted") << "unit delete";
    QTest::newRow("currency added") << "currency add";
    QTest::newRow("cash flow figure typed into the grid") << "figure";
}

void tst_shared_windows::readerRefused()
{
    QFETCH(QString, action);
    Fixture file(Fixture::Data::Demo, 2026);
    QVERIFY(file.ok());
    SharedFolder shared(m_server, QStringLiteral("reader_windows"), file.dataPath(), 2026, QStringLiteral("ana"));
    QVERIFY2(shared.ok(), qPrintable(shared.error()));
    // ana is only in tarvik_reader, so the data must open read only; without this flag the
    // refusals below would not be what is tested.
    QVERIFY(shared.g.Data_Read_Only);
    QSqlDatabase &server = shared.db.Data_Server;
    // All three tables go into the snapshot, so a write to a table the action does not aim at is
    // noticed as well.
    const QString before = serverRows(server, Units) + serverRows(server, Currencies) + serverRows(server, Figures);
    // The current unit is set before a window is built, as the cash flow window has none chosen in
    // it here.
    shared.g.Current_BU_ID = 1;
    shared.g.Current_BU_Name = QStringLiteral("Nordic Paper Mills");

    if (action.startsWith(QLatin1String("unit"))) {
        frm_Business_Units w(shared.ctx);
        QVERIFY(showActive(w));
        if (action == QLatin1String("unit add")) {
            click(w, "Cmd_Add");
        } else if (action == QLatin1String("unit save")) {
            type(w, "Txt_Name", QStringLiteral("Renamed"));
            click(w, "Cmd_Save");
        } else {
            // A Yes is queued in case the delete question comes up; even a confirmed delete must
            // end in the refusal.
            shared.messages.script = {Messages::Answer::Yes};
            click(w, "Cmd_Delete");
        }
    } else if (action == QLatin1String("currency add")) {
        Frm_Currency w(shared.ctx);
        QVERIFY(showActive(w));
        click(w, "Cmd_Add");
    } else {
        frm_Cash_Flow_Data w(shared.ctx);
        QVERIFY(showActive(w));
        QSqlTableModel *model = w.Data1;
        // A row is needed for the check below to mean anything: on an empty model the index would
        // be invalid and setData would return false for that reason alone.
        QVERIFY2(model && model->rowCount() > 0, qPrintable(shared.messages.texts().join(QLatin1Char(10))));
        // The grid writes through its model: the edit is refused before the model takes it.
        QVERIFY(!model->setData(model->index(0, model->fieldIndex(QStringLiteral("Sales"))), 123.0));
        // A false return is not enough: a change left pending in the model could still be sent by
        // a later submit.
        QVERIFY(!model->isDirty());
    }
    QStringList texts = shared.messages.texts();
    // Looks for the refusal among the messages instead of counting them, so typing and saving may
    // each raise one.
    QVERIFY2(texts.contains(ReadOnlyShared), qPrintable(texts.join(QLatin1Char('\n'))));
    // The check above leaves the function when no message was shown, so last() has a record to
    // read.
    QCOMPARE(shared.messages.records.last().title, QStringLiteral("Tarvik"));
    QCOMPARE(serverRows(server, Units) + serverRows(server, Currencies) + serverRows(server, Figures), before);
}

// Does as ben what ana is refused: adds a unit through the window, changes a figure through the
// grid's model, and reads both back with SQL on the server connection and not from the windows.
void tst_shared_windows::editorSavesOnServer()
{
    Fixture file(Fixture::Data::Demo, 2026);
    QVERIFY(file.ok());
    SharedFolder shared(m_server, QStringLiteral("editor_windows"), file.dataPath(), 2026, QStringLiteral("ben"));
    QVERIFY2(shared.ok(), qPrintable(shared.error()));
    // The editor role must lift the read only state; otherwise the saves below would be refused.
    QVERIFY(!shared.g.Data_Read_Only);
    {
        // The block destroys this window before the current unit is changed for the next one.
        frm_Business_Units w(shared.ctx);
        QVERIFY(showActive(w));
        click(w, "Cmd_Add");
        type(w, "Txt_Name", QStringLiteral("Baltic Timber"));
        QVERIFY(pick(w, "Cmb_Currency", QStringLiteral("SEK (Sweden)")));
        click(w, "Cmd_Save");
    }
    // A refusal or a failed save would have left a message, so silence is part of the expected
    // result.
    QVERIFY2(shared.messages.texts().isEmpty(), qPrintable(shared.messages.texts().join(QLatin1Char('\n'))));
    QVariant id;
    // scalar puts the value into its last output argument and returns something that tests true on
    // failure, hence the negation.
    QVERIFY(!scalar(shared.db.Data_Server, QStringLiteral("SELECT ID FROM Business_Units WHERE Name = 'Baltic Timber'"),
                    id));
    QCOMPARE(id.toInt(), 4);
    // Written on the server, not into the local file's copy.
    QVariant local;
    QVERIFY(!scalar(shared.db.Main_Database,
                    QStringLiteral("SELECT count(*) FROM Business_Units WHERE Name = 'Baltic Timber'"), local));
    QCOMPARE(local.toInt(), 0);

    // A figure typed into the cash flow grid is written to the server's row.
    shared.g.Current_BU_ID = 1;
    {
        frm_Cash_Flow_Data w(shared.ctx);
        QVERIFY(showActive(w));
        QSqlTableModel *model = w.Data1;
        QVERIFY2(model && model->rowCount() > 0, qPrintable(shared.messages.texts().join(QLatin1Char('\n'))));
        // The year is taken from the model's first row, so the query below names the very row that
        // is edited, whichever year the demo data begins with.
        const int year = model->data(model->index(0, model->fieldIndex(QStringLiteral("Year")))).toInt();
        QVERIFY(model->setData(model->index(0, model->fieldIndex(QStringLiteral("Sales"))), 4321.5));
        // setData may only change the model's own copy; submitAll sends what is pending, and its
        // error is shown if the server turns it down.
        QVERIFY2(model->submitAll(), qPrintable(model->lastError().text()));
        QVariant sales;
        QVERIFY(!scalar(shared.db.Data_Server,
                        QStringLiteral("SELECT Sales FROM Cash_Flow_Data WHERE BU_id = 1 AND Year = :y"), sales,
                        {{":y", year}}));
        QCOMPARE(sales.toDouble(), 4321.5);
    }
}

void tst_shared_windows::serverGoneWhileSaving_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("business unit") << "unit";
    QTest::newRow("currency") << "currency";
    QTest::newRow("cash flow grid") << "figure";
}

// The server stops under a window with a typed edit: Save says so, writes nothing and keeps the
// edit; once the server is back, Save again reaches it without anything else done.
void tst_shared_windows::serverGoneWhileSaving()
{
    QFETCH(QString, window);
    Fixture file(Fixture::Data::Demo, 2026);
    QVERIFY(file.ok());
    SharedFolder shared(m_server, QStringLiteral("gone_windows"), file.dataPath(), 2026, QStringLiteral("ben"));
    QVERIFY2(shared.ok(), qPrintable(shared.error()));
    shared.g.Current_BU_ID = 1;
    shared.g.Current_BU_Name = QStringLiteral("Nordic Paper Mills");
    // Read on a session of its own, as another user would see the shared data.
    const auto rows = [this] {
        // The three queries go in one call and come back as one text. An error is returned as text
        // too, so a failed read differs from a good one in the comparisons below.
        QString out;
        if (!m_server.psql(Units + QLatin1Char(';') + Currencies + QLatin1Char(';') + Figures,
                           QStringLiteral("gone_windows"), &out))
            return QStringLiteral("error: ") + m_server.error();
        return out;
    };
    const QString before = rows();
    const QString unreachable = QStringLiteral("%1: %2").arg(ErrorNumber::ServerUnreachable).arg(ServerConnection::UnreachablePrefix);

    // The steps after the branches are the same for all three windows and work only through these
    // functions. They hold plain pointers into the window that w owns, so none may be called once
    // w is reset.
    std::unique_ptr<QWidget> w;
    std::function<void()> save;
    std::function<QString()> typed; // what the window shows of the edit
    std::function<bool()> unsaved;
    if (window == QLatin1String("unit")) {
        auto *units = new frm_Business_Units(shared.ctx);
        w.reset(units);
        QVERIFY(showActive(*w));
        type(*w, "Txt_Name", QStringLiteral("Nordic Paper Works"));
        save = [units] { click(*units, "Cmd_Save"); };
        typed = [units] { return units->Txt_Name->text(); };
        unsaved = [units] { return units->hasUnsavedChanges(); };
    } else if (window == QLatin1String("currency")) {
        auto *currency = new Frm_Currency(shared.ctx);
        w.reset(currency);
        QVERIFY(showActive(*w));
        auto *grid = control<QTableView>(*w, "DBGrid1");
        // The click makes the first currency the current one, so the name typed next changes an
        // existing row. It goes to the viewport, where a table view takes its mouse events.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
        type(*w, "Txt_Name", QStringLiteral("Federal Germany"));
        save = [currency] { click(*currency, "Cmd_Save"); };
        typed = [currency] { return currency->Txt_Name->text(); };
        unsaved = [currency] { return currency->hasUnsavedChanges(); };
    } else {
        auto *grid = new frm_Cash_Flow_Data(shared.ctx);
        w.reset(grid);
        QVERIFY(showActive(*w));
        QSqlTableModel *model = grid->Data1;
        QVERIFY2(model && model->rowCount() > 0, qPrintable(shared.messages.texts().join(QLatin1Char('\n'))));
        // A QModelIndex is just a row and a column in its model, so after the select() further
        // down it reads whatever the first row then holds.
        const QModelIndex cell = model->index(0, model->fieldIndex(QStringLiteral("Sales")));
        QVERIFY(model->setData(cell, 4321.5));
        // The grid writes a row when it is left, through the model's submit().
        save = [grid] {
            grid->Data1->submit();
            QCoreApplication::processEvents(); // the failure is reported once the view is done
        };
        typed = [grid, cell] { return grid->Data1->data(cell).toString(); };
        unsaved = [grid] { return grid->Data1->isDirty(); };
    }
    // Taken through the same function that is used later, so the comparisons don't depend on how
    // the window formats the value.
    const QString edit = typed();
    QVERIFY(unsaved());
    // Drops what opening the window may have said, so that the count of one below belongs to the
    // save.
    shared.messages.clear();
    // No check stands between stop and start: a failed check returns at once and would leave the
    // server down for the following rows and tests.
    QVERIFY(m_server.stop());
    save();
    QVERIFY(m_server.start());
    QStringList texts = shared.messages.texts();
    // Exactly one message may appear. Its start (error number and prefix) and its end (the advice)
    // are fixed; whatever stands between them is left open.
    QVERIFY2(texts.size() == 1 && texts.first().startsWith(unreachable) &&
                 texts.first().endsWith(QLatin1String("\n\nTry again once the server answers: Tarvik connects again by itself.")),
             qPrintable(texts.join(QLatin1Char('\n'))));
    QCOMPARE(typed(), edit);
    QVERIFY(unsaved());
    // Read after the restart, so this is what the server kept on disk and not what the window
    // believes.
    QCOMPARE(rows(), before);

    shared.messages.clear();
    save();
    texts = shared.messages.texts();
    QVERIFY2(texts.isEmpty(), qPrintable(texts.join(QLatin1Char('\n'))));
    QVERIFY(!unsaved());
    QCOMPARE(typed(), edit); // shown as saved, read back on the new session
    // For the grid, typed() reads the model's cache, so select() fetches the rows anew to show
    // that the figure came from the server. For the other two windows the cast gives null and the
    // step is skipped.
    if (auto *grid = qobject_cast<frm_Cash_Flow_Data *>(w.get())) {
        QVERIFY2(grid->Data1->select(), qPrintable(grid->Data1->lastError().text()));
        QCOMPARE(typed(), edit);
    }
    const QString after = rows();
    // A changed snapshot alone would not prove the right change, so the edit itself must be found
    // in it: the new name, or 4321.5 for the grid.
    QVERIFY2(after != before && after.contains(window == QLatin1String("figure") ? QStringLiteral("4321.5") : edit),
             qPrintable(after));
}

// The import window's file is written whole or not at all: with the server gone nothing of it
// is, the preview stays, and Import once the server is back writes it all.
void tst_shared_windows::serverGoneWhileImporting()
{
    Fixture file(Fixture::Data::Demo, 2026);
    QVERIFY(file.ok());
    SharedFolder shared(m_server, QStringLiteral("gone_import"), file.dataPath(), 2026, QStringLiteral("ben"));
    QVERIFY2(shared.ok(), qPrintable(shared.error()));
    shared.g.Current_BU_ID = 1;
    shared.g.Current_BU_Name = QStringLiteral("Nordic Paper Mills");
    const auto figures = [this] {
        QString out;
        if (!m_server.psql(Figures, QStringLiteral("gone_import"), &out))
            return QStringLiteral("error: ") + m_server.error();
        return out;
    };
    const QString before = figures();
    const QString csv = shared.path(QStringLiteral("figures.csv"));
    {
        // The block closes the file, which writes out its buffer, before the import window reads
        // it.
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Year,Sales,Costs\n2015,1111.5,111\n2016,2222.5,222\n2017,3333.5,333\n");
    }
    Frm_Import_Cash_Flow w(shared.ctx);
    QVERIFY(w.loadFile(csv));
    QVERIFY(w.Cmd_Import->isEnabled());
    // One cell is remembered as text, to show later that the failed import did not clear or reload
    // the preview.
    const QString preview = w.Grid_Preview->item(0, 2)->text();

    // As in the save test, nothing is checked until the server runs again, so a failure can't
    // leave it stopped.
    QVERIFY(m_server.stop());
    QTest::mouseClick(w.Cmd_Import, Qt::LeftButton);
    QVERIFY(m_server.start());
    QStringList texts = shared.messages.texts();
    QVERIFY2(texts.size() == 1 && texts.first().contains(ServerConnection::UnreachablePrefix),
             qPrintable(texts.join(QLatin1Char('\n'))));
    QCOMPARE(figures(), before);
    // The button has to stay enabled, since the second import below is nothing but another click
    // on it.
    QVERIFY(w.Cmd_Import->isEnabled());
    QCOMPARE(w.Grid_Preview->item(0, 2)->text(), preview);

    shared.messages.clear();
    QTest::mouseClick(w.Cmd_Import, Qt::LeftButton);
    texts = shared.messages.texts();
    // Unlike a save in the other windows, a finished import reports itself. The 3 stands for the
    // three data lines of the file; the heading line is not counted.
    QCOMPARE(texts, QStringList{QStringLiteral("The figures of 3 year(s) have been imported.")});
    const QString after = figures();
    // Each row reads unit, year, sales, costs, so the line "2015,1111.5,111" becomes
    // "1|2015|1111.5|111" with the current unit 1 in front. The rows are searched for one by one
    // because the table may hold other years and units.
    for (const char *row : {"1|2015|1111.5|111", "1|2016|2222.5|222", "1|2017|3333.5|333"})
        QVERIFY2(after.contains(QLatin1String(row)), qPrintable(after));
}

QTEST_MAIN(tst_shared_windows)
#include "tst_shared_windows.moc"
