/*
 * Checks two read-only views that show the one row of Business_Ratio: the value drivers, and the
 * value created, demanded and added, in total and per share. A Ratio prepares the globals for unit
 * and period, and its row() writes the figures to the database. The views read that row when they
 * are built and again on refresh(), so a test sets globals and row first, or calls refresh() after
 * a change. Texts are compared as displayed, under a fixed US locale.
 */
#include "support/Fixture.h"
#include "support/Screenshot.h"
#include "views/FRM_Value_Creation.h"
#include "views/frm_Value_Drivers.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tarvik;
using test::Fixture;

namespace {

// A fixture whose Business_Ratio holds one row, for the period 2021..2025 of unit "Mill".
struct Ratio
{
    // Sets the globals that the headers and currency labels are made from. The table stays empty
    // until row() is called, which noRow relies on.
    Ratio()
    {
        f.g.Current_BU_Name = QStringLiteral("Mill");
        f.g.Currency_Abbreviation = Variant(QStringLiteral("SEK"));
        f.g.Period_From = 2021;
        f.g.Period_To = 2025;
    }
    // Takes exactly ten values in the order of the placeholders: Sales, OSM, WCM, NSIM, OCFDM,
    // CVAI, OCF, OCFD, Quantity and, after the fixed period, Shares. Each call inserts another
    // row, so a test calls it once at most.
    void row(const QVariantList &values)
    {
        f.exec(QStringLiteral("INSERT INTO Business_Ratio (BU_id, Sales, OSM, WCM, NSIM, OCFDM, CVAI, OCF, OCFD, "
                              "Quantity, StartPeriod, EndPeriod, Shares) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, 2021, "
                              "2025, ?)"),
               values);
    }
    Fixture f;
};

// Returns the texts in the order the boxes are given, so one comparison covers a whole group and
// the expected list must follow the same order.
QStringList texts(std::initializer_list<QLineEdit *> boxes)
{
    QStringList out;
    for (QLineEdit *b : boxes)
        out << b->text();
    return out;
}

} // namespace

class ValueViewsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void drivers_data();
    void drivers();
    void driversLayout();
    void creation_data();
    void creation();
    void creationColours();
    void noRow();
    void refreshReadsTheRowAgain();
};

void ValueViewsTest::initTestCase()
{
    // The expected figures, such as 1,234,567.89, are written with US separators.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void ValueViewsTest::drivers_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("expected");
    // Halves round away from zero: -0.035 becomes -0.04, 0.105 becomes 0.11 and 1.355 becomes
    // 1.36.
    const QStringList ratios{"0.21", "-0.02", "-0.04", "0.11", "1.36"};
    // Only average real sales follows the decimals; margins and index keep two.
    // clang-format off
    QTest::newRow("0 decimals") << 0 << ""  << (QStringList{"1,234,568"} + ratios);
    // The suffix K changes the currency label alone; the sales figure is shown as stored and not
    // divided by 1000.
    QTest::newRow("2 decimals") << 2 << "K" << (QStringList{"1,234,567.89"} + ratios);
    QTest::newRow("3 decimals") << 3 << ""  << (QStringList{"1,234,567.891"} + ratios);
    // With 5 decimals set, the number appears in general form: no separators between thousands and
    // no more decimals than it has.
    QTest::newRow("general")    << 5 << ""  << (QStringList{"1234567.891"} + ratios);
    // clang-format on
}

void ValueViewsTest::drivers()
{
    QFETCH(int, decimals);
    QFETCH(QString, suffix);
    QFETCH(QStringList, expected);
    Ratio r;
    r.f.g.Decimals = qint16(decimals);
    r.f.g.Quantity_Suffix = Variant(suffix);
    r.row({1234567.891, 0.2149, -0.0151, -0.035, 0.105, 1.355, 0, 0, 1, 0});
    frm_Value_Drivers view(r.f.ctx);
    QCOMPARE(view.windowTitle(), QStringLiteral("CVA Value Drivers"));
    QCOMPARE(view.lbl_Header->text(), QStringLiteral("CVA Value Drivers for the period 2021 - 2025"));
    QCOMPARE(view.lbl_BU->text(), QStringLiteral("Mill"));
    QCOMPARE(view.lbl_Currency->text(), QStringLiteral("Currency: ") + suffix + QStringLiteral("SEK"));
    QCOMPARE(texts({view.Txt_Sales, view.Txt_OSM, view.Txt_WCM, view.Txt_NSI, view.Txt_OCFD, view.Txt_CVAI}), expected);
    for (QLineEdit *box : view.findChildren<QLineEdit *>()) {
        QVERIFY(box->isReadOnly());
        QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }
}

// Maximized as the main window would show it: every label and figure fits, the boxes line
// up on their right edge.
void ValueViewsTest::driversLayout()
{
    Ratio r;
    r.f.g.Decimals = 3;
    // The header takes its years from these globals, while the stored row still carries 2021 and
    // 2025. The usual header therefore also shows that the row is found without a matching period.
    r.f.g.Period_From = 2024;
    r.f.g.Period_To = 2024;
    // With three decimals this sales figure becomes 987,654,321,987.123, a long text that puts the
    // width of the box to the test.
    r.row({987654321987.123, 0.2, -0.02, -0.03, 0.1, 1.5, 0, 0, 1, 0});
    frm_Value_Drivers view(r.f.ctx);
    QCOMPARE(view.lbl_Header->text(), QStringLiteral("CVA Value Drivers for the period 2024 - 2024"));
    view.resize(1000, 700);
    view.show();
    // Geometry is read only after the window is exposed, when the layout has given the widgets
    // their final places.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int right = view.Txt_Sales->geometry().right();
    for (QLineEdit *box : {view.Txt_OSM, view.Txt_WCM, view.Txt_NSI, view.Txt_OCFD, view.Txt_CVAI})
        QCOMPARE(box->geometry().right(), right);
    // The 8 pixels leave room for the frame and inner margins of the box, which the text cannot
    // use.
    QVERIFY(view.Txt_Sales->fontMetrics().horizontalAdvance(view.Txt_Sales->text()) < view.Txt_Sales->width() - 8);
    // A label that wraps may be narrower than its size hint without losing text, so it is let
    // through.
    for (QLabel *label : view.findChildren<QLabel *>())
        QVERIFY2(label->width() >= label->sizeHint().width() || label->wordWrap(), qPrintable(label->text()));
    test::screenshot(&view, QStringLiteral("value_drivers"));
}

// The value added is OCF - OCFD, taken before rounding: 1500.5 - 2000.25 = -499.75 shows as -500
// with no decimals, although the displayed 1,501 and 2,000 differ by 499. Values per share keep
// two decimals whatever the setting.
void ValueViewsTest::creation_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QVariant>("quantity");
    QTest::addColumn<QVariant>("shares");
    QTest::addColumn<QStringList>("totals");
    QTest::addColumn<QStringList>("perShare");
    const QVariant none;
    const QStringList empty{"", "", ""};
    // OCF 1500.5, OCFD 2000.25 in the display quantity.
    // clang-format off
    QTest::newRow("per share in single units")   << 0 << QVariant(1)    << QVariant(1000)   << QStringList{"1,501", "2,000", "-500"}        << QStringList{"1.50", "2.00", "-0.50"};
    // Per share the stored quantity is multiplied back in: 1500.5 * 1000 / 400 = 3751.25, and
    // -499.75 * 1000 / 400 = -1249.375, shown as -1,249.38.
    QTest::newRow("thousands back to units")     << 2 << QVariant(1000) << QVariant(400)    << QStringList{"1,500.50", "2,000.25", "-499.75"} << QStringList{"3,751.25", "5,000.63", "-1,249.38"};
    QTest::newRow("no shares")                   << 1 << QVariant(1)    << QVariant(0)      << QStringList{"1,500.5", "2,000.3", "-499.8"}  << empty;
    // An invalid QVariant is bound as NULL. It has the same effect as zero or negative shares: the
    // totals stay and the three boxes per share are empty.
    QTest::newRow("shares empty")                << 0 << QVariant(1)    << none             << QStringList{"1,501", "2,000", "-500"}        << empty;
    QTest::newRow("negative shares")             << 0 << QVariant(1)    << QVariant(-5)     << QStringList{"1,501", "2,000", "-500"}        << empty;
    // clang-format on
}

void ValueViewsTest::creation()
{
    QFETCH(int, decimals);
    QFETCH(QVariant, quantity);
    QFETCH(QVariant, shares);
    QFETCH(QStringList, totals);
    QFETCH(QStringList, perShare);
    Ratio r;
    r.f.g.Decimals = qint16(decimals);
    // The suffix belongs to the totals; the label for values per share is expected with plain SEK.
    r.f.g.Quantity_Suffix = Variant(QStringLiteral("K"));
    r.row({0, 0, 0, 0, 0, 0, 1500.5, 2000.25, quantity, shares});
    FRM_Value_Creation view(r.f.ctx);
    QCOMPARE(view.windowTitle(), QStringLiteral("Value Creation"));
    QCOMPARE(view.lbl_Header->text(), QStringLiteral("Values for the period 2021 - 2025 in today's value of Money"));
    QCOMPARE(view.lbl_Currency->text(), QStringLiteral("Currency: KSEK"));
    QCOMPARE(view.lbl_per_share->text(), QStringLiteral("Values per share for the selected period(SEK)"));
    QCOMPARE(texts({view.Txt_Value_Created, view.Txt_Value_Demanded, view.Txt_CVA}), totals);
    QCOMPARE(texts({view.Txt_Value_Created_S, view.Txt_Value_Demanded_S, view.Txt_CVA_S}), perShare);
}

// Label and box of a line share its colour: created green, demanded red, added blue (also
// when negative).
void ValueViewsTest::creationColours()
{
    Ratio r;
    // 100 created against 250 demanded gives -150, so the blue of the added value is checked on a
    // negative figure.
    r.row({0, 0, 0, 0, 0, 0, 100, 250, 1, 10});
    FRM_Value_Creation view(r.f.ctx);
    view.resize(1000, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const struct
    {
        QLineEdit *box;
        QColor colour;
    } lines[] = {{view.Txt_Value_Created, QColor(0, 128, 0)},
                 {view.Txt_Value_Demanded, QColor(255, 0, 0)},
                 {view.Txt_CVA, QColor(0, 0, 255)},
                 {view.Txt_Value_Created_S, QColor(0, 128, 0)},
                 {view.Txt_Value_Demanded_S, QColor(255, 0, 0)},
                 {view.Txt_CVA_S, QColor(0, 0, 255)}};
    for (const auto &line : lines) {
        QCOMPARE(line.box->palette().color(QPalette::Text), line.colour);
        // A label is found by the object name of its box plus _Label, so renaming a box means
        // renaming its label too. QVERIFY stops the test before a null pointer could be used.
        auto *label = view.findChild<QLabel *>(line.box->objectName() + QStringLiteral("_Label"));
        QVERIFY(label);
        QCOMPARE(label->palette().color(QPalette::WindowText), line.colour);
    }
    QCOMPARE(view.Txt_CVA->text(), QStringLiteral("-150"));
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("Txt_Value_Demanded_Label"))->text(),
             QStringLiteral("Total Demanded Value"));
    test::screenshot(&view, QStringLiteral("value_creation"));
}

// An empty Business_Ratio: empty boxes, and the header says why.
void ValueViewsTest::noRow()
{
    Ratio r;
    frm_Value_Drivers drivers(r.f.ctx);
    QCOMPARE(drivers.lbl_Header->text(),
             QStringLiteral("No value drivers could be computed for the period 2021 - 2025"));
    for (QLineEdit *box : drivers.findChildren<QLineEdit *>())
        QVERIFY(box->text().isEmpty());
    FRM_Value_Creation creation(r.f.ctx);
    QCOMPARE(creation.lbl_Header->text(), QStringLiteral("No values could be computed for the period 2021 - 2025"));
    for (QLineEdit *box : creation.findChildren<QLineEdit *>())
        QVERIFY(box->text().isEmpty());
    // A missing row is an ordinary state: the header explains it and no message is raised.
    QVERIFY(r.f.messages.records.isEmpty());
}

// In place: a row that came or went since the view opened shows, boxes of the old row go.
void ValueViewsTest::refreshReadsTheRowAgain()
{
    Ratio r;
    // Both views are built on an empty table, so whatever they show later can only have come
    // through refresh().
    frm_Value_Drivers drivers(r.f.ctx);
    FRM_Value_Creation creation(r.f.ctx);
    r.row({1000, 0.2, -0.02, -0.03, 0.1, 1.5, 300, 200, 1, 100});
    drivers.refresh();
    creation.refresh();
    QCOMPARE(drivers.lbl_Header->text(), QStringLiteral("CVA Value Drivers for the period 2021 - 2025"));
    QCOMPARE(drivers.Txt_CVAI->text(), QStringLiteral("1.50"));
    QCOMPARE(creation.lbl_Header->text(),
             QStringLiteral("Values for the period 2021 - 2025 in today's value of Money"));
    QCOMPARE(creation.Txt_CVA_S->text(), QStringLiteral("1.00"));

    // With shares at 0 the total 300 - 200 = 100 remains, while the 1.00 per share from the
    // previous refresh has to disappear.
    r.f.exec(QStringLiteral("UPDATE Business_Ratio SET Shares = 0, CVAI = 2"));
    drivers.refresh();
    creation.refresh();
    QCOMPARE(drivers.Txt_CVAI->text(), QStringLiteral("2.00"));
    QCOMPARE(creation.Txt_CVA->text(), QStringLiteral("100"));
    QVERIFY(creation.Txt_CVA_S->text().isEmpty());

    r.f.exec(QStringLiteral("DELETE FROM Business_Ratio"));
    drivers.refresh();
    creation.refresh();
    // The boxes were filled a moment ago, so this shows that refresh() clears them when it finds
    // no row.
    for (QLineEdit *box : drivers.findChildren<QLineEdit *>() + creation.findChildren<QLineEdit *>())
        QVERIFY(box->text().isEmpty());
}

// Supplies main() with a QApplication, which the widgets need; the moc include below completes the
// Q_OBJECT class declared in this .cpp.
QTEST_MAIN(ValueViewsTest)
#include "tst_value_views.moc"
