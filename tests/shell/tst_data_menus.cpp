/*
 * Checks two data commands of the main window from the user's side: which grid an export would
 * take, and whether imported figures show up in a data window that is already open. Both tests
 * build a demo Fixture, put a Shell on it, load the main window with Form_Load and choose a unit
 * before any command runs. What the program tells the user is read from the fixture's message
 * record, which is cleared just before the step whose message is compared.
 */
#include "ShellFixture.h"
#include "masterdata/Frm_Import_Cash_Flow.h"
#include "widgets/GridExport.h"

#include <QApplication>
#include <QSqlTableModel>
#include <QTableView>

using namespace tarvik;
using test::Fixture;
using test::Shell;

class DataMenusTest : public QObject
{
    Q_OBJECT
private slots:
    void exportActsOnTheActiveChild_data();
    void exportActsOnTheActiveChild();
    void importShowsInTheOpenCashFlowWindow();
};

void DataMenusTest::exportActsOnTheActiveChild_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("grid"); // empty: no child, the message
    // clang-format off
    QTest::newRow("no child")         << ""                    << "";
    QTest::newRow("cash flow report") << "mnu_Cash_Flow"       << "Cash Flow Report";
    QTest::newRow("ledger")           << "mnu_SIL"             << "Strategic Investment Ledger";
    QTest::newRow("cash flow data")   << "mnu_Cash_Flow_Data"  << "Cash Flow Data";
    QTest::newRow("investment data")  << "mnu_Investment_Data" << "Investments";
    // clang-format on
}

// File > Export... reaches the grid of the window in front; without one it says so.
void DataMenusTest::exportActsOnTheActiveChild()
{
    QFETCH(QString, command);
    QFETCH(QString, grid);
    Fixture f(Fixture::Data::Demo);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    test::choose(f, QStringLiteral("Nordic Paper Mills"));
    // The "no child" row skips this, so the lookup below must find no GridExport and the name
    // compares as an empty string.
    if (!command.isEmpty())
        s.run(command.toLatin1().constData());
    GridExport *found = GridExport::find(s.main.activeChild());
    QCOMPARE(found ? found->name() : QString(), grid);
    // Export is run only in the row without a grid; the other rows end with the lookup.
    if (grid.isEmpty()) {
        f.messages.clear();
        s.run("mnu_Export");
        QCOMPARE(f.messages.texts(), QStringList{"The active window has no table to export."});
    }
}

// An import while the cash flow data window is open: the window comes back showing the
// imported figures.
void DataMenusTest::importShowsInTheOpenCashFlowWindow()
{
    Fixture f(Fixture::Data::Demo);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    test::choose(f, QStringLiteral("Nordic Paper Mills"));
    s.run("mnu_Cash_Flow_Data");
    QVERIFY(s.main.findChild<QAction *>(QStringLiteral("mnu_Import_Cash_Flow"))->isEnabled());
    s.run("mnu_Import_Cash_Flow");
    auto *dialog = qobject_cast<Frm_Import_Cash_Flow *>([] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Frm_Import_Cash_Flow") && w->isVisible())
                return w;
        // A lambda with a deduced return type needs the same type from each return, hence the cast
        // of the null pointer.
        return static_cast<QWidget *>(nullptr);
    }());
    QVERIFY(dialog);
    const QString path = f.path(QStringLiteral("figures.csv"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("Year,Sales\n2020,123456\n");
    // Closing flushes the buffered text, so loadFile sees both lines.
    out.close();
    QVERIFY(dialog->loadFile(path));
    f.messages.clear();
    QTest::mouseClick(dialog->Cmd_Import, Qt::LeftButton);
    QCOMPARE(f.messages.texts(), QStringList{"The figures of 1 year(s) have been imported."});
    QWidget *child = s.main.activeChild();
    QVERIFY(child);
    QCOMPARE(child->objectName(), QStringLiteral("frm_Cash_Flow_Data"));
    // In this model column 1 is read as the year and column 2 as the sales figure.
    auto *model = child->findChild<QTableView *>(QStringLiteral("DBGrid1"))->model();
    bool shown = false;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 1).data().toInt() == 2020)
            shown = model->index(r, 2).data().toDouble() == 123456.0;
    QVERIFY(shown);
}

QTEST_MAIN(DataMenusTest)
#include "tst_data_menus.moc"
