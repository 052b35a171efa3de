#include "ShellFixture.h"
#include "benchmarking/Frm_Benchmarking.h"
#include "store/WorkingFolder.h"
#include "support/WindowTest.h"
#include "widgets/FlexGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

using namespace tarvik;
using namespace tarvik::test;

class BenchmarkingOutputsTest : public QObject
{
    Q_OBJECT
private slots:
    void outputsOpenFromTheMainWindow_data();
    void outputsOpenFromTheMainWindow();
};

void BenchmarkingOutputsTest::outputsOpenFromTheMainWindow_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("closeByDataChange");
    // clang-format off
    QTest::newRow("value drivers")              << "Cmd_VD" << "frm_CVA_VD_BM_Report"         << false;
    QTest::newRow("value creation")             << "Cmd_VC" << "frm_Value_Creation_BM_Report" << false;
    QTest::newRow("value boxes")                << "Cmd_VB" << "Frm_Value_Boxes"              << false;
    QTest::newRow("report, data changed")       << "Cmd_VC" << "frm_Value_Creation_BM_Report" << true;
    QTest::newRow("value boxes, data changed")  << "Cmd_VB" << "Frm_Value_Boxes"              << true;
    // clang-format on
}

// Each output button runs the benchmark of the marked demo units and opens its window; the
// benchmarking window hides meanwhile and comes back when the output closes. Afterwards the
// chosen unit's own currency is in force again once the window is closed.
void BenchmarkingOutputsTest::outputsOpenFromTheMainWindow()
{
    QFETCH(QString, button);
    QFETCH(QString, window);
    QFETCH(bool, closeByDataChange);
    Fixture f(Fixture::Data::Demo, 2026);
    for (const QString &dir : WorkingFolder::supportDirs())
        for (const QFileInfo &file : QDir(dir).entryInfoList({QStringLiteral("*.RPT"), QStringLiteral("*.rpt")}))
            QFile::copy(file.absoluteFilePath(), f.path(file.fileName()));
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    choose(f, QStringLiteral("Nordic Paper Mills"));
    QCOMPARE(f.g.Currency_Abbreviation.toString(), QStringLiteral("SEK"));
    QCoreApplication::processEvents(); // the main window follows the unit chosen
    s.run("mnu_Benchmarking");
    QCOMPARE(s.children().size(), 1);
    QPointer<Frm_Benchmarking> w = qobject_cast<Frm_Benchmarking *>(s.children().first()->widget());
    QVERIFY(w);
    s.main.show();
    for (int row = 1; row <= 3; ++row) {
        w->Flexdata->setCurrentCell(row, 2);
        emit w->Flexdata->cellDoubleClicked(row, 2);
    }
    QVERIFY(pick(*w, "Cmb_Period_From", QStringLiteral("2020")));
    QVERIFY(pick(*w, "Cmb_Period_TO", QStringLiteral("2025")));
    QVERIFY(pick(*w, "Cmb_Currency", QStringLiteral("United States (USD)")));
    f.messages.clear();
    click(*w, button.toLatin1().constData());
    QCOMPARE(f.messages.texts(), QStringList());
    QPointer<QWidget> output = w->output();
    QVERIFY(output);
    QCOMPARE(output->objectName(), window);
    QVERIFY(output->isVisible());
    QVERIFY(!s.children().first()->isVisible());
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Business_Ratio")).toInt(), 3);

    if (closeByDataChange) {
        // The figures shown are one run's: a change of the data closes the output and the
        // window it came from.
        f.g.dataEvents.raise();
        QTRY_VERIFY(!output);
        QTRY_VERIFY(!w);
        QVERIFY(s.children().isEmpty());
        QCOMPARE(f.g.Currency_Abbreviation.toString(), QStringLiteral("SEK"));
        return;
    }
    output->close();
    QTRY_VERIFY(!output);
    QCOMPARE(s.children().size(), 1);
    QVERIFY(s.children().first()->isVisible());
    s.children().first()->close();
    QTRY_VERIFY(!w);
    QCOMPARE(f.g.Currency_Abbreviation.toString(), QStringLiteral("SEK"));
}

QTEST_MAIN(BenchmarkingOutputsTest)
#include "tst_benchmarking_outputs.moc"
