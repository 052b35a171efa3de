/*
 * Runs the drivers command on an example unit as a table and as JSON, then opens the Value
 * Creation window on the same database and compares the three. The JSON numbers are the reference:
 * each is formatted with the window's pattern and looked for in the text box and in the printed
 * table. The command has to run before the window is built, because the window shows the row the
 * command leaves.
 */
#include "CliProcess.h"
#include "CliUnits.h"
#include "core/NumberPattern.h"
#include "views/FRM_Value_Creation.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

using namespace tarvik;
using test::Fixture;

// `tarvik-cli drivers` and the Value Creation window show a unit's value creation by one
// arithmetic: on the Business_Ratio row the command leaves, the window shows what the command
// printed, and a figure missing in one is missing in the other.
class ValueCreationAlikeTest : public QObject
{
    Q_OBJECT
private slots:
    void alike_data();
    void alike();
};

void ValueCreationAlikeTest::alike_data()
{
    QTest::addColumn<QVariant>("shares");
    QTest::addColumn<bool>("perShare");
    QTest::newRow("shares") << QVariant(1000) << true;
    QTest::newRow("no shares") << QVariant(0) << false;
}

void ValueCreationAlikeTest::alike()
{
    QFETCH(QVariant, shares);
    QFETCH(bool, perShare);
    Fixture f(Fixture::Data::Empty, 1998);
    const int unit = test::exampleUnit(f);
    // There is no WHERE, so every unit in the fixture gets this share count; 0 is the case without
    // per-share figures.
    f.exec(QStringLiteral("UPDATE Business_Units SET Shares = ?"), {shares});
    // A year of the period without figures.
    f.exec(QStringLiteral("DELETE FROM Cash_Flow_Data WHERE Year = 1997"));
    const QStringList args{"drivers", f.path(QString()), "--unit", "Example", "--from", "1996", "--to", "1998",
                           "--as-of", "1998"};
    const test::Run table = test::cli(args);
    QCOMPARE(table.code, 0);
    const test::Run doc = test::cli(args + QStringList{"--format", "json"});
    QCOMPARE(doc.code, 0);
    const QJsonObject j = test::json(doc);

    // The window takes its unit, currency and period from these globals, so they must repeat the
    // command's arguments before it is constructed.
    Global_Variables &g = f.g;
    g.Current_BU_ID = unit;
    g.Current_BU_Name = QStringLiteral("Example");
    g.Currency_Abbreviation = Variant(QStringLiteral("SEK"));
    g.Period_From = 1996;
    g.Period_To = 1998;
    FRM_Value_Creation view(f.ctx);
    const QString amounts = Number_Format(g);
    const QString perSharePattern = QStringLiteral("#,#0.00");
    const struct
    {
        QLineEdit *box;
        const char *field;
        const char *label;
    } lines[] = {{view.Txt_Value_Created, "OCF", "Total Created Value:"},
                 {view.Txt_Value_Demanded, "OCFD", "Total Demanded Value"},
                 {view.Txt_CVA, "CVA", "Total Cash Value Added:"}};
    for (const auto &line : lines) {
        const QString shown = formatNumber(j.value(QLatin1String(line.field)).toDouble(), amounts);
        QCOMPARE(line.box->text(), shown);
        // The figure is escaped because its dots would match any character, and the newline after
        // it keeps 12 from matching the start of 123.
        QVERIFY2(table.out.contains(QRegularExpression(QLatin1String(line.label) + QStringLiteral(" +") +
                                                       QRegularExpression::escape(shown) + QLatin1Char('\n'))),
                 qPrintable(table.out));
    }
    // QCOMPARE on doubles allows for rounding, so the difference need not agree to the last bit.
    QCOMPARE(j.value(QStringLiteral("CVA")).toDouble(),
             j.value(QStringLiteral("OCF")).toDouble() - j.value(QStringLiteral("OCFD")).toDouble());

    const struct
    {
        QLineEdit *box;
        const char *field;
    } perShareLines[] = {{view.Txt_Value_Created_S, "OCF_Per_Share"},
                         {view.Txt_Value_Demanded_S, "OCFD_Per_Share"},
                         {view.Txt_CVA_S, "CVA_Per_Share"}};
    for (const auto &line : perShareLines) {
        const QJsonValue value = j.value(QLatin1String(line.field));
        // A key absent from the object would be undefined, not null, so without shares the command
        // must still write the field, as null.
        QCOMPARE(value.isNull(), !perShare);
        QCOMPARE(line.box->text(), perShare ? formatNumber(value.toDouble(), perSharePattern) : QString());
    }
    QCOMPARE(table.out.contains(QStringLiteral("(none: the unit has no shares)")), !perShare);
}

QTEST_MAIN(ValueCreationAlikeTest)
#include "tst_value_creation_alike.moc"
