/*
 * Runs texts as typed in the investment boxes through checkInvestmentInput and compares the answer
 * with the one expected. Each data row carries six texts and the expected kind, message and box;
 * the test reorders the texts into an InvestmentInput and ends early when no refusal is due. A
 * refused row spoils one rule and keeps the other texts valid, so the refusal can come from that
 * rule alone.
 */
#include "masterdata/frm_Investment_Data.h"

#include <QTest>

using namespace tarvik;
using Box = InvestmentRefusal::Box;
using Kind = InvestmentRefusal::Kind;

// QTest stores column values by meta type, so both enums are declared here, before addColumn and
// QFETCH use them.
Q_DECLARE_METATYPE(InvestmentRefusal::Box)
Q_DECLARE_METATYPE(InvestmentRefusal::Kind)

// The investment boxes' checks without a window: the first refusal, its message and its box.
class InvestmentInputTest : public QObject
{
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
};

void InvestmentInputTest::refusals_data()
{
    QTest::addColumn<QStringList>("boxes"); // in use year, month, off use year, month, WACC, category ID
    QTest::addColumn<bool>("refused");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Box>("box");
    const QString years = QStringLiteral("Valid Years are between 1850 and 2100");
    const QString months = QStringLiteral("Valid Month data is between 1 and 12");
    // clang-format off
    QTest::newRow("accepted")          << QStringList{"2015", "1", "2020", "12", "9,5", "2"} << false << Kind::Inform << QString() << Box::None;
    // An empty text is refused as a whole and names no box, unlike the rows that follow.
    QTest::newRow("empty box")         << QStringList{"2015", "", "2020", "12", "9.5", "2"} << true << Kind::Inform << "You must enter values in all fields!" << Box::None;
    QTest::newRow("no category")       << QStringList{"2015", "1", "2020", "12", "9.5", "0"} << true << Kind::Inform << "Select an investment category!" << Box::Category;
    QTest::newRow("year too early")    << QStringList{"1849", "1", "2020", "12", "9.5", "2"} << true << Kind::Inform << years << Box::InUseYear;
    QTest::newRow("month 13")          << QStringList{"2015", "13", "2020", "12", "9.5", "2"} << true << Kind::Inform << months << Box::InUseMonth;
    QTest::newRow("end year too late") << QStringList{"2015", "1", "2101", "12", "9.5", "2"} << true << Kind::Inform << years << Box::OffUseYear;
    QTest::newRow("end month 0")       << QStringList{"2015", "1", "2020", "0", "9.5", "2"} << true << Kind::Inform << months << Box::OffUseMonth;
    QTest::newRow("ends in its year")  << QStringList{"2015", "1", "2015", "12", "9.5", "2"} << true << Kind::Inform << "Economic life mest be at least 13 months!" << Box::OffUseYear;
    // The months strictly between the two dates count: from 6/2015 to 7/2016 that is July to June,
    // 12 months. One month later gives 13, the smallest life accepted, as the next row shows.
    QTest::newRow("12 months")         << QStringList{"2015", "6", "2016", "7", "9.5", "2"} << true << Kind::Inform << "Economic life must be at least 13 months!" << Box::OffUseYear;
    QTest::newRow("13 months")         << QStringList{"2015", "6", "2016", "8", "9.5", "2"} << false << Kind::Inform << QString() << Box::None;
    // A trailing letter makes the text no number, which is a TypeMismatch and not an Inform. A
    // decimal comma does pass, as in the first row.
    QTest::newRow("WACC not a number") << QStringList{"2015", "1", "2020", "12", "9.5x", "2"} << true << Kind::TypeMismatch << "WACC takes the required return in percent, such as 9.5." << Box::WACC;
    QTest::newRow("half a year")       << QStringList{"2015.5", "1", "2020", "12", "9.5", "2"} << true << Kind::TypeMismatch << "The in-use year takes a whole year, such as 2015." << Box::InUseYear;
    // clang-format on
}

void InvestmentInputTest::refusals()
{
    QFETCH(QStringList, boxes);
    QFETCH(bool, refused);
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    QFETCH(Box, box);
    // The boxes are not in the order of the struct: category ID (5) and WACC (4) go in before the
    // four date texts (0 to 3).
    const InvestmentInput input{QStringLiteral("Press"), QStringLiteral("Machinery"), boxes.at(5), boxes.at(4),
                                boxes.at(0), boxes.at(1), boxes.at(2), boxes.at(3)};
    const std::optional<InvestmentRefusal> r = checkInvestmentInput(input);
    // Compared first, since QCOMPARE leaves the function on a mismatch: a missing refusal fails
    // here and r is dereferenced only when it holds one.
    QCOMPARE(r.has_value(), refused);
    if (!r)
        return;
    QCOMPARE(r->kind, kind);
    QCOMPARE(r->text, text);
    QCOMPARE(r->box, box);
    // The title is checked for Inform refusals only; the TypeMismatch rows leave it open.
    if (kind == Kind::Inform)
        QCOMPARE(r->title, QStringLiteral("Invalid Data"));
}

QTEST_APPLESS_MAIN(InvestmentInputTest)
#include "tst_investment_input.moc"
