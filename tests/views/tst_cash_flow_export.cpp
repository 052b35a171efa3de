/*
 * Runs the engine on the demo data, opens the cash flow report, exports its grid to a workbook and
 * reads that workbook back with a separate reader. Each stored result is then looked up under its
 * cell name and compared by type, value and number format. The run has to come before the window,
 * and the window before the export, since each step works on what the one before it left.
 */
#include "engine/Calculations.h"
#include "support/Fixture.h"
#include "support/Xlsx.h"
#include "views/frm_Cash_Flow.h"
#include "widgets/GridExport.h"

#include <QJsonObject>
#include <QTest>

using namespace tarvik;
using test::Fixture;

class CashFlowExportTest : public QObject
{
    Q_OBJECT
private slots:
    void workbookOfTheDemoReport();
};

// The report of a demo unit, exported: every figure cell holds a number, the value the run
// stored, in the report's number format; labels and headings are text and bold headings.
void CashFlowExportTest::workbookOfTheDemoReport()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Fixture f(Fixture::Data::Demo);
    f.g.Current_BU_ID = 1;
    f.g.Current_BU_Name = QStringLiteral("Nordic Paper Mills");
    f.g.Quantity_Divisor = 1000;
    f.g.Quantity_Suffix = QStringLiteral("k");
    f.g.Decimals = 1;
    Calculations calc(f.ctx);
    f.ctx.calculations = &calc;
    QVERIFY(calc.Calculate_All());
    frm_Cash_Flow w(f.ctx);
    GridExport *grid = GridExport::find(&w);
    QVERIFY(grid);
    const QString path = f.path(QStringLiteral("report.xlsx"));
    QVERIFY(grid->exportTo(path));
    QCOMPARE(f.messages.records.size(), 0);

    const QJsonObject cells = test::readXlsx(path).value("cells").toObject();
    QVERIFY(!cells.isEmpty());
    // Heading row: the years; first column: the labels.
    QCOMPARE(cells.value("A2").toObject().value("value").toString(), QStringLiteral("Sales"));
    QCOMPARE(cells.value("B1").toObject().value("value").toInt(), f.g.Start_Year);
    QVERIFY(cells.value("B1").toObject().value("bold").toBool());

    const QStringList fields = {"Sales", "Costs", "OS", "WCM", "NSI", "OCF", "OCFD", "CVA", "CVAI", "SI", "CF"};
    // No year is selected, so the rows depend on ORDER BY to match the workbook's columns from
    // left to right.
    const QStringList rows = f.rows(QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) +
                                    QStringLiteral(" FROM Cash_Flow_Results ORDER BY Year"));
    QVERIFY(rows.size() > 10);
    int figures = 0;
    for (int y = 0; y < rows.size(); ++y) {
        const QStringList stored = rows[y].split(QLatin1Char('|'));
        for (int k = 0; k < fields.size(); ++k) {
            if (stored[k].isEmpty())
                continue;
            // Column B is the first year, row 2 the first line.
            QString ref;
            // Turns a column index counted from 0 into letters, last letter first. The first year
            // has index 1 and gives "B"; index 26 gives "A", then 26 / 26 - 1 = 0 gives another
            // "A", hence "AA".
            int col = 1 + y;
            while (col >= 0) {
                ref.prepend(QChar('A' + col % 26));
                col = col / 26 - 1;
            }
            ref += QString::number(2 + k);
            const QJsonObject cell = cells.value(ref).toObject();
            QVERIFY2(cell.value("type").toString() == QLatin1String("n"), qPrintable(ref));
            // The exported value may be rounded as shown, so it can differ from the stored one by
            // half a unit of the last decimal.
            const double precision = k == 8 ? 0.005 : 0.05; // shown with 2 and with 1 decimal
            QVERIFY2(qAbs(cell.value("value").toDouble() - stored[k].toDouble()) <= precision + 1e-9, qPrintable(ref));
            QCOMPARE(cell.value("format").toString(), k == 8 ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0.0"));
            ++figures;
        }
    }
    // Guards against a loop that skipped nearly every field and so compared next to nothing.
    QVERIFY(figures > 100);
}

QTEST_MAIN(CashFlowExportTest)
#include "tst_cash_flow_export.moc"
