/*
 * Checks that the cash flow report in the program's window shows the same figures as the table of
 * tarvik-cli calculate. The command first creates a demo folder and prints the table, which
 * tableLines() takes apart into years and figures by label. The test then opens the main window on
 * the same folder, sets the same unit and number format, and compares the report's grid with the
 * parsed table. Both sides must work with the same year, or their columns would not match.
 */
#include "CliProcess.h"
#include "shell/ShellFixture.h"
#include "shell/frm_Main.h"
#include "store/Connections.h"
#include "store/Database.h"
#include "views/frm_Cash_Flow.h"
#include "widgets/FlexGrid.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

namespace {

// Used for creating the data, for the calculation and for the program's clock.
constexpr int Year = 2026;

// The label of a report line and its texts, year by year, as the CLI's table prints them.
QMap<QString, QStringList> tableLines(const QString &table, QStringList &years)
{
    QMap<QString, QStringList> lines;
    // The table pads its labels to the longest one, so the figures start at the same place in each
    // line. The width is worked out from the report's own labels and follows them when they
    // change.
    int labelWidth = 0;
    for (const auto &line : frm_Cash_Flow::Lines)
        labelWidth = qMax(labelWidth, int(qstrlen(line.label)));
    const QStringList text = table.split(QLatin1Char('\n'));
    for (int i = 3; i < text.size(); ++i) {
        const QString &l = text.at(i);
        if (i == 3) {
            years = l.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            continue;
        }
        // The label is cut off by width because it may contain blanks itself.
        const QString label = l.left(labelWidth).trimmed();
        // Blank lines and rules made of dashes carry no figures.
        if (label.isEmpty() || label.startsWith(QLatin1Char('-')))
            continue;
        // Figures are split at blanks, so none may contain one, for instance as a thousands
        // separator. A label that occurs twice would keep just its last line.
        lines.insert(label, l.mid(labelWidth).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
    return lines;
}

} // namespace

// The data slot supplies one row per unit, each with a different quantity and number of decimals.
class CashFlowReportCliTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void sameFiguresAsTheCli_data();
    void sameFiguresAsTheCli();
};

// The quantity word is for the command; divisor and suffix express the same choice as the program
// stores it, and have to agree with it.
void CashFlowReportCliTest::sameFiguresAsTheCli_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<qint32>("divisor");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("decimals");
    QTest::newRow("Nordic Paper Mills") << "Nordic Paper Mills"
                                        << "single" << 1 << "" << 0;
    QTest::newRow("Rhein Components in thousands") << "Rhein Components"
                                                   << "thousand" << 1000 << "K" << 2;
    QTest::newRow("Atlantic Foods in millions") << "Atlantic Foods"
                                                << "million" << 1000000 << "M" << 3;
}

// From a fresh folder made by init --demo: the report that the program opens through its menu
// shows, cell by cell, the figures of `tarvik-cli calculate --format table`.
void CashFlowReportCliTest::sameFiguresAsTheCli()
{
    QFETCH(QString, unit);
    QFETCH(QString, quantity);
    QFETCH(qint32, divisor);
    QFETCH(QString, suffix);
    QFETCH(int, decimals);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const test::Run init = test::cli({QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--as-of"),
                                      QString::number(Year), dir.path()});
    QCOMPARE(init.code, 0);
    const test::Run calculate = test::cli({QStringLiteral("calculate"), dir.path(), QStringLiteral("--unit"), unit,
                                           QStringLiteral("--quantity"), quantity, QStringLiteral("--decimals"),
                                           QString::number(decimals), QStringLiteral("--as-of"), QString::number(Year),
                                           QStringLiteral("--format"), QStringLiteral("table")});
    QCOMPARE(calculate.code, 0);
    const QString table = calculate.out;
    QStringList years;
    const QMap<QString, QStringList> expected = tableLines(table, years);
    // Guards the parser: a change in the table's layout shows up here rather than as a puzzling
    // difference in a cell.
    QCOMPARE(expected.size(), 11);

    const QString previous = QDir::currentPath();
    // The main window is given no path, so the current folder is what leads it to the new data.
    QDir::setCurrent(dir.path());
    {
        // The inner block ends the life of the window and the connections before the current
        // folder is set back and the temporary one is removed.
        Global_Variables g;
        Connections db;
        RecordingMessages messages;
        Clock clock;
        clock.pinYear(Year);
        // Context and window refer to each other, so the context is built first and receives its
        // shell once the window exists.
        Context ctx{g, db, messages, clock};
        frm_Main main(ctx);
        ctx.shell = &main;
        QVERIFY(main.Form_Load());
        test::choose(ctx, unit);
        // A failed check inside choose() leaves only that helper, so the test has to ask for the
        // failure and stop by itself.
        if (QTest::currentTestFailed())
            return;
        // As the Number Format dialog leaves the state.
        g.Quantity_Divisor = divisor;
        g.Quantity_Suffix = Variant(suffix);
        g.Decimals = qint16(decimals);
        main.findChild<QAction *>(QStringLiteral("mnu_Cash_Flow"))->trigger();
        // The menu action merely queues the command. Without this delivery there would be no
        // report window yet when the next lines look for it.
        QCoreApplication::sendPostedEvents(&main, QEvent::MetaCall); // commands run from the event loop
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
        auto *report = qobject_cast<frm_Cash_Flow *>(main.mdiArea()->subWindowList().first()->widget());
        QVERIFY(report);
        const FlexGrid *grid = report->Grid1;

        // The first two lines of the table are the unit and the currency, as on the report's
        // labels.
        QCOMPARE(table.section(QLatin1Char('\n'), 0, 0), report->lbl_BU->text());
        QCOMPARE(table.section(QLatin1Char('\n'), 1, 1), report->lbl_Currency->text());
        // The years fill columns 1 to n, with one more column on either side. Year c of the grid
        // is therefore entry c - 1 of the list.
        QCOMPARE(grid->cols(), years.size() + 2);
        for (int c = 1; c <= years.size(); ++c)
            QCOMPARE(grid->textMatrix(1, c), years.at(c - 1));
        for (const auto &line : frm_Cash_Flow::Lines) {
            QStringList shown;
            for (int c = 1; c <= years.size(); ++c)
                shown << grid->textMatrix(line.row, c);
            // A label missing from the table gives an empty list here and fails against the row's
            // texts.
            QCOMPARE(shown, expected.value(QString::fromLatin1(line.label)));
        }
        // Taken back before the window is destroyed, so the context does not keep a pointer to it.
        // The report is closed before its database.
        ctx.shell = nullptr;
        main.mdiArea()->closeAllSubWindows();
        Database::close(db.Main_Database);
    }
    QDir::setCurrent(previous);
}

QTEST_MAIN(CashFlowReportCliTest)
#include "tst_cash_flow_report_cli.moc"
