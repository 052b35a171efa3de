#include "CliProcess.h"
#include "shell/ShellFixture.h"
#include "views/Frm_Value_Simulation.h"

#include "core/NumberPattern.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cmath>

using namespace tarvik;
using test::cli;
using test::Fixture;
using test::json;
using test::Run;

namespace {

QStringList simulate(const Fixture &f, const QString &unit, const QStringList &margins, const QString &wacc)
{
    return {QStringLiteral("simulate"), f.path(QString()),
            QStringLiteral("--unit"),   unit,
            QStringLiteral("--osm"),    margins[0],
            QStringLiteral("--wcm"),    margins[1],
            QStringLiteral("--nsi"),    margins[2],
            QStringLiteral("--ocfd"),   margins[3],
            QStringLiteral("--wacc"),   wacc,
            QStringLiteral("--as-of"),  QStringLiteral("2026")};
}

const QStringList Margins{"0.2", "-0.02", "-0.03", "0.1"};

// A line of the table: the label indented, then only blanks up to the value.
bool shows(const QString &line, const QString &label, const QString &value)
{
    const QString prefix = QStringLiteral("  ") + label;
    const bool ok = line.startsWith(prefix) && line.mid(prefix.size()).trimmed() == value;
    if (!ok)
        qWarning("%s | %s | %s", qPrintable(line), qPrintable(label), qPrintable(value));
    return ok;
}

} // namespace

class CliSimulateTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameAsTheWindow_data();
    void sameAsTheWindow();
    void refusals_data();
    void refusals();
    void noFutureData();
};

void CliSimulateTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void CliSimulateTest::sameAsTheWindow_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("wacc");
    // clang-format off
    QTest::newRow("thousands, 8 %")              << "Nordic Paper Mills" << "thousand" << 1000    << "1" << "8";
    QTest::newRow("single units, 8,5 %")         << "Atlantic Foods"     << "single"   << 1       << "2" << "8,5";
    QTest::newRow("no shares: null per share")   << "Rhein Components"   << "million"  << 1000000 << "0" << "10";
    // clang-format on
}

// The command and the window, on the same unit and inputs, show the same figures.
void CliSimulateTest::sameAsTheWindow()
{
    QFETCH(QString, unit);
    QFETCH(QString, quantity);
    QFETCH(int, divisor);
    QFETCH(QString, decimals);
    QFETCH(QString, wacc);
    Fixture f(Fixture::Data::Demo, 2026);
    const QStringList args =
        simulate(f, unit, Margins, wacc) + QStringList{"--quantity", quantity, "--decimals", decimals};
    const Run table = cli(args);
    const Run doc = cli(args + QStringList{"--format", "json"});
    QCOMPARE(table.code, 0);
    QCOMPARE(doc.code, 0);

    test::Shell s(f);
    QVERIFY(s.main.Form_Load());
    test::choose(f, unit);
    f.g.Quantity_Divisor = divisor;
    f.g.Quantity_Suffix = Variant(QString::fromLatin1(divisor == 1 ? "" : divisor == 1000 ? "K" : "M"));
    f.g.Decimals = qint16(decimals.toInt());
    f.messages.clear();
    s.run("mnu_Value_Simulation");
    auto *w = qobject_cast<Frm_Value_Simulation *>(s.children().value(0)->widget());
    QVERIFY(w);
    const QList<QLineEdit *> boxes{w->Txt_OSM, w->Txt_WCM, w->Txt_NSI, w->Txt_OCFD};
    for (int i = 0; i < 4; ++i) {
        boxes[i]->setText(Margins[i]);
        w->marginLeft(boxes[i]);
    }
    w->Txt_WACC->setText(wacc);
    w->Cmd_Calculate_Click();

    const QStringList lines = table.out.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 5); // the unit, three lines, the final line break
    QCOMPARE(lines[0], unit);
    QVERIFY(shows(lines[1], QStringLiteral("CVA Index:"), w->Txt_CVAI->text()));
    QVERIFY(shows(lines[2], w->lbl_TOB->text(), w->Txt_VOB->text()));
    QVERIFY(shows(lines[3], w->lblValuePerShare->text(), w->Txt_VPS->text()));
    const QJsonObject o = json(doc);
    QCOMPARE(QStringList(o.keys()), (QStringList{"cva_index", "total_value", "value_per_share"}));
    QCOMPARE(formatNumber(o.value("cva_index").toDouble(), "#0.00"), w->Txt_CVAI->text());
    QCOMPARE(formatNumber(o.value("total_value").toDouble(), Number_Format(f.g)), w->Txt_VOB->text());
    if (w->Txt_VPS->text().isEmpty()) {
        QVERIFY(o.value("value_per_share").isNull());
        QCOMPARE(f.messages.texts(), QStringList{"Share or debt data missing for the selected business unit!"});
        QVERIFY(doc.err.contains(QStringLiteral("Share or debt data missing for the selected business unit!")));
    } else {
        QCOMPARE(formatNumber(o.value("value_per_share").toDouble(), "#,#0.00"), w->Txt_VPS->text());
        QVERIFY(f.messages.records.isEmpty());
    }
}

void CliSimulateTest::refusals_data()
{
    QTest::addColumn<QStringList>("margins");
    QTest::addColumn<QString>("wacc");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("margin as text")  << QStringList{"abc", "-0.02", "-0.03", "0.1"} << "8"   << "--osm needs a number, such as 0.12";
    QTest::newRow("OCFD margin 0")   << QStringList{"0.2", "-0.02", "-0.03", "0"}   << "8"   << "--ocfd must not be 0: the margins give no CVA index";
    QTest::newRow("WACC empty")      << Margins                                      << ""    << "--wacc needs a number, such as 0.12";
    QTest::newRow("WACC with text")  << Margins                                      << "8 %" << "--wacc needs a number, such as 0.12";
    QTest::newRow("WACC -100 %")     << Margins                                      << "-100" << "5 The future WACC must be above \u2212100 %";
    QTest::newRow("WACC below")      << Margins                                      << "-250,5" << "5 The future WACC must be above \u2212100 %";
    QTest::newRow("beyond a number") << QStringList{"1e306", "-0.02", "-0.03", "0.1"} << "8" << "6 The value is too large for a number with these inputs";
    // clang-format on
}

// Refused, or failed on inputs that value nothing: exit 1, one line, nothing written.
void CliSimulateTest::refusals()
{
    QFETCH(QStringList, margins);
    QFETCH(QString, wacc);
    QFETCH(QString, message);
    Fixture f(Fixture::Data::Demo, 2026);
    const Run r = cli(simulate(f, QStringLiteral("Nordic Paper Mills"), margins, wacc));
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QStringLiteral("tarvik-cli simulate: ") + message + QLatin1Char('\n'));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Cash_Flow_Results")).toInt(), 0);
}

// A unit whose investments end next year has no future to value: the message, no figures.
void CliSimulateTest::noFutureData()
{
    Fixture f(Fixture::Data::Empty, 2026);
    const int unit = f.addUnit(QStringLiteral("Short"));
    f.addOutlay(f.addInvestment(unit, QStringLiteral("Kiln"), 2, 10, 2025, 1, 2027, 12), 500, 2024, 6);
    for (int y = 2020; y <= 2030; ++y)
        f.exec(
            QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) SELECT Currency_ID, ?, 100 FROM Business_Units"),
            {y});
    const Run r =
        cli(simulate(f, QStringLiteral("Short"), Margins, QStringLiteral("8")) + QStringList{"--format", "json"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(QStringLiteral("There are no future investment data for the selected Business Unit")),
             qPrintable(r.err));
}

QTEST_MAIN(CliSimulateTest)
#include "tst_CliSimulate.moc"
