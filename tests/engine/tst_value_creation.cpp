/*
 * Checks valueCreation() against a table of inputs and expected figures. Each row of
 * figures_data() feeds one run of figures(), which makes one call and compares all of its results.
 * The inputs are QVariants so that a row can leave one null or give a text in place of a number.
 */
#include "engine/ValueAnalysis.h"

#include <QTest>

using namespace tarvik;

using Figure = std::optional<double>;
// Lets a column hold an optional through Qt's meta-type system, so a row can expect no figure at
// all.
Q_DECLARE_METATYPE(Figure)

// The value creation of a Business_Ratio row: a missing input makes the figures that need it
// missing, never 0.
class ValueCreationTest : public QObject
{
    Q_OBJECT
private slots:
    void figures_data();
    void figures();
};

void ValueCreationTest::figures_data()
{
    QTest::addColumn<QVariant>("ocf");
    QTest::addColumn<QVariant>("ocfd");
    QTest::addColumn<QVariant>("quantity");
    QTest::addColumn<QVariant>("shares");
    QTest::addColumn<Figure>("cva");
    QTest::addColumn<Figure>("cvaPerShare");
    QTest::addColumn<Figure>("createdPerShare");
    // True when shares are above zero and a quantity is given; a missing OCF or OCFD leaves it
    // true even where the per-share figures are empty.
    QTest::addColumn<bool>("perShare");
    const QVariant null;
    // clang-format off
    QTest::newRow("all given")         << QVariant(1500.0) << QVariant(1200.0) << QVariant(1000) << QVariant(500) << Figure(300.0) << Figure(600.0) << Figure(3000.0) << true;
    // With all given, 1500 - 1200 is 300, 300 x 1000 / 500 is 600 and 1500 x 1000 / 500 is 3000.
    // Without OCF none of the three can be made.
    QTest::newRow("no OCF")            << null << QVariant(1200.0) << QVariant(1000) << QVariant(500) << Figure() << Figure() << Figure() << true;
    QTest::newRow("OCF not a number")  << QVariant(QStringLiteral("n/a")) << QVariant(1200.0) << QVariant(1) << QVariant(500) << Figure() << Figure() << Figure() << true;
    // Created value per share does not need OCFD: 1500 x 1 / 500 is 3.
    QTest::newRow("no OCFD")           << QVariant(1500.0) << null << QVariant(1) << QVariant(500) << Figure() << Figure() << Figure(3.0) << true;
    QTest::newRow("no shares")         << QVariant(1500.0) << QVariant(1200.0) << QVariant(1) << null << Figure(300.0) << Figure() << Figure() << false;
    QTest::newRow("zero shares")       << QVariant(1500.0) << QVariant(1200.0) << QVariant(1) << QVariant(0) << Figure(300.0) << Figure() << Figure() << false;
    QTest::newRow("negative shares")   << QVariant(1500.0) << QVariant(1200.0) << QVariant(1) << QVariant(-5) << Figure(300.0) << Figure() << Figure() << false;
    QTest::newRow("no quantity")       << QVariant(1500.0) << QVariant(1200.0) << null << QVariant(500) << Figure(300.0) << Figure() << Figure() << false;
    // clang-format on
}

void ValueCreationTest::figures()
{
    QFETCH(QVariant, ocf);
    QFETCH(QVariant, ocfd);
    QFETCH(QVariant, quantity);
    QFETCH(QVariant, shares);
    QFETCH(Figure, cva);
    QFETCH(Figure, cvaPerShare);
    QFETCH(Figure, createdPerShare);
    QFETCH(bool, perShare);
    const ValueCreation v = valueCreation(ocf, ocfd, quantity, shares);
    // Optionals compare by ==, so an empty figure matches only an empty one and never 0.
    QCOMPARE(v.cva, cva);
    QCOMPARE(v.cvaPerShare, cvaPerShare);
    QCOMPARE(v.createdPerShare, createdPerShare);
    QCOMPARE(v.perShare, perShare);
}

QTEST_APPLESS_MAIN(ValueCreationTest)
#include "tst_value_creation.moc"
