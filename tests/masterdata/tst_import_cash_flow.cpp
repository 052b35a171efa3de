#include "masterdata/Frm_Import_Cash_Flow.h"
#include "masterdata/frm_Cash_Flow_Data.h"
#include "support/Fixture.h"
#include "support/MillUnit.h"
#include "support/Screenshot.h"
#include "support/WindowTest.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// The mill unit, with a CSV file of figures to import.
struct Unit : MillUnit
{
    const int &id = unit;
    QString file(const QByteArray &text)
    {
        const QString path = f.path(QStringLiteral("figures.csv"));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(text);
        return path;
    }
};

// Types `text` into a cell of the cash flow data grid and leaves the row, as a user would.
void typeCell(QTableView *grid, int row, int col, const QString &text)
{
    grid->setCurrentIndex(grid->model()->index(row, col));
    QTest::keyClick(grid, Qt::Key_F2);
    // The delegate's editor is a child of the viewport. An editor closed earlier can linger hidden
    // until its deferred deletion runs, so the visible one is picked.
    for (auto *editor : grid->viewport()->findChildren<QLineEdit *>())
        if (editor->isVisible()) {
            editor->selectAll();
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
            // On Return the delegate commits through a queued call, so the value reaches the model
            // once events are processed.
            QCoreApplication::processEvents();
        }
}

QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class ImportCashFlowTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void badRowWritesNothingAndNamesIt();
    void goodImportEqualsTyping();
    void decimalSeparatorCanBeChosen();
    void bytesThatAreNoTextAreNamedNotShown_data();
    void bytesThatAreNoTextAreNamedNotShown();
};

// One failing line stops the whole import: it is listed with its line number, Import is not
// offered, and no row changes, not even the good ones.
void ImportCashFlowTest::badRowWritesNothingAndNamesIt()
{
    Unit u;
    Frm_Import_Cash_Flow w(u.f.ctx);
    const QStringList before = u.rows();
    QCOMPARE(before.size(), 8); // the window made the unit's rows, 1995 to 2002
    QVERIFY(w.loadFile(u.file("Year,Sales\n1996,10\n2010,20\n1997,abc\n")));
    QCOMPARE(items(w.lst_Problems), (QStringList{"Line 3: the year 2010 lies outside the unit's years 1995-2002",
                                                 "Line 4: Sales \"abc\" is not a number"}));
    QVERIFY(!w.Cmd_Import->isEnabled());
    // A click on the disabled button would do nothing, so the handler is called directly to show
    // that it refuses too.
    w.Cmd_Import_Click();
    QCOMPARE(u.rows(), before);
    QCOMPARE(u.f.messages.texts(), QStringList());
    QCOMPARE(w.lbl_Status->text(),
             QStringLiteral("Nothing can be imported until every line is right: 2 line(s) cannot be taken."));
}

void ImportCashFlowTest::bytesThatAreNoTextAreNamedNotShown_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    // clang-format off
    QTest::newRow("picture")         << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\x1b[2J", 17) << 1;
    QTest::newRow("escape in a row") << QByteArray("Year,Sales\n1996,1\x1b[31m0\n") << 2;
    QTest::newRow("broken UTF-8")    << QByteArray("Year,Sales\n1996,10\n1997,\xff\xfe\n") << 3;
    // clang-format on
}

// A file that is no text is refused with a reason a user can read; its bytes never reach the
// window, where control characters would show as garbage or act on a terminal.
void ImportCashFlowTest::bytesThatAreNoTextAreNamedNotShown()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    Unit u;
    Frm_Import_Cash_Flow w(u.f.ctx);
    const QStringList before = u.rows();
    QVERIFY(!w.loadFile(u.file(bytes)));
    QCOMPARE(items(w.lst_Problems),
             QStringList{QStringLiteral("Line %1 is not text in UTF-8: the file is not a CSV file of figures").arg(line)});
    QCOMPARE(w.lbl_Mapping->text(), QString());
    QCOMPARE(w.Grid_Preview->rowCount(), 0);
    QVERIFY(!w.Cmd_Import->isEnabled());
    w.Cmd_Import_Click();
    QCOMPARE(u.rows(), before);
    for (const QString &shown : {w.lbl_Mapping->text(), w.lbl_Status->text(), items(w.lst_Problems).join('\n')})
        for (const QChar c : shown)
            QVERIFY2(c == QLatin1Char('\n') || c.category() != QChar::Other_Control, qPrintable(shown));
    test::screenshot(&w, QStringLiteral("Frm_Import_Cash_Flow_binary_") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
}

// The same figures typed into the cash flow data grid and imported from a file leave the
// same rows, and both mark the results stale.
void ImportCashFlowTest::goodImportEqualsTyping()
{
    Unit typed;
    {
        frm_Cash_Flow_Data w(typed.f.ctx);
        QVERIFY(showActive(w));
        auto *grid = w.findChild<QTableView *>(QStringLiteral("DBGrid1"));
        typeCell(grid, 1, 2, QStringLiteral("2500.5"));
        typeCell(grid, 1, 3, QStringLiteral("1200"));
        typeCell(grid, 1, 4, QStringLiteral("300"));
        typeCell(grid, 2, 5, QStringLiteral("40"));
        typeCell(grid, 2, 6, QStringLiteral("12"));
        grid->setCurrentIndex(grid->model()->index(5, 2));
    }
    QCOMPARE(typed.f.messages.texts(), QStringList());

    Unit imported;
    imported.f.g.Recalc_Needed = false;
    Frm_Import_Cash_Flow w(imported.f.ctx);
    QVERIFY(w.loadFile(imported.file("Sales;Costs;Year;Working Capital;N_S_I;production volume\n"
                                     "2500.5;1200;1996;300;0;0\n0;0;1997;0;40;12\n")));
    QCOMPARE(items(w.lst_Problems), QStringList());
    QCOMPARE(
        w.lbl_Mapping->text(),
        QStringLiteral("Columns: Year \u2190 \"Year\", Sales \u2190 \"Sales\", Costs \u2190 \"Costs\", Working "
                       "Capital \u2190 \"Working Capital\", Non-strategic Investments \u2190 \"N_S_I\", Production "
                       "Volume \u2190 \"production volume\""));
    // The preview shows what changes: the stored 0 becomes the file's figure.
    QCOMPARE(w.Grid_Preview->item(0, 2)->text(), QStringLiteral("0.00 \u2192 2,500.50"));
    QCOMPARE(w.Grid_Preview->item(0, 5)->text(), QStringLiteral("0.00"));
    QCOMPARE(w.lbl_Status->text(), QStringLiteral("2 year(s) will be written, 5 figure(s) change."));
    QVERIFY(w.Cmd_Import->isEnabled());
    w.show();
    test::screenshot(&w, QStringLiteral("import_cash_flow"));
    QTest::mouseClick(w.Cmd_Import, Qt::LeftButton);
    QCOMPARE(imported.rows(), typed.rows());
    QCOMPARE(imported.rows().at(1), QStringLiteral("1996|2500.5|1200|300|0|0"));
    QCOMPARE(imported.f.g.Recalc_Needed, true);
    QCOMPARE(imported.f.messages.texts(), QStringList{"The figures of 2 year(s) have been imported."});
}

void ImportCashFlowTest::decimalSeparatorCanBeChosen()
{
    Unit u;
    Frm_Import_Cash_Flow w(u.f.ctx);
    QVERIFY(w.loadFile(u.file("Year;Sales\n1996;2500,5\n")));
    QCOMPARE(items(w.lst_Problems), QStringList{"Line 2: Sales \"2500,5\" is not a number"});
    // Changing the separator evaluates the loaded file again without a second loadFile, so the
    // problem goes and 2500,5 reads as 2500.5.
    w.Cmb_Decimal->setCurrentIndex(w.Cmb_Decimal->findData(QStringLiteral(",")));
    QCOMPARE(items(w.lst_Problems), QStringList());
    QCOMPARE(*w.file().rows.at(0).values[0], 2500.5);
}

QTEST_MAIN(ImportCashFlowTest)
#include "tst_import_cash_flow.moc"
