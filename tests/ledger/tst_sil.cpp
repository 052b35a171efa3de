#include "core/NumberPattern.h"
#include "engine/Calculations.h"
#include "ledger/frm_sil.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "support/Fixture.h"
#include "support/Screenshot.h"
#include "widgets/FlexGrid.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

using namespace tarvik;
using test::Fixture;

namespace {

const QColor Navy(0, 0, 128);
const QColor Peach(255, 224, 192);
const QColor Grey(224, 224, 224);
const QColor Red(255, 0, 0);

struct Ledger
{
    explicit Ledger(Fixture &fixture)
        : f(fixture)
    {
        unit = f.addUnit(QStringLiteral("Ledger Unit"), QStringLiteral("SEK"));
        f.g.Current_BU_ID = qint32(unit);
        f.g.Current_BU_Name = QStringLiteral("Ledger Unit");
        f.g.Currency_Abbreviation = Variant(QStringLiteral("SEK"));
    }
    // An investment and the SI_Ledger row the engine would write for it.
    int add(const QString &name, int category, double real, double nom, int yi, int inUse, int ofUse, double ocfd,
            double quantity = 1)
    {
        const int id = f.addInvestment(unit, name, category, 10, inUse, 1, ofUse, 12);
        f.exec(QStringLiteral(
                   "INSERT INTO SI_Ledger (Investment_ID, YI, Inom, IReal, OCFD, Quantity) VALUES (?, ?, ?, ?, ?, ?)"),
               {id, yi, nom, real, ocfd, quantity});
        return id;
    }
    void cashFlow(int year, const QVariant &sales, const QVariant &volume)
    {
        f.exec(QStringLiteral(
                   "INSERT OR REPLACE INTO Cash_Flow_Data (BU_id, Year, Sales, Production_Volume) VALUES (?, ?, ?, ?)"),
               {unit, year, sales, volume});
    }
    Fixture &f;
    int unit = 0;
};

QStringList rowTexts(const FlexGrid *g, int row)
{
    QStringList cells;
    for (int c = 1; c < g->cols(); ++c)
        cells << g->textMatrix(row, c);
    return cells;
}

} // namespace

class LedgerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void twoCategories();
    void rowPattern_data();
    void rowPattern();
    void emptyLedger();
    void headers_data();
    void headers();
    void margins_data();
    void margins();
    void queryGroupsByCategory();
    void totalsAreTheQuerySums_data();
    void totalsAreTheQuerySums();
    void amountsFollowDecimals();
    void headersStayInView();
    void refreshReadsAgain();
    void afterAnEngineRun();
};

void LedgerTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Two categories, two investments and one: the 14 rows, their texts, sums and colours.
void LedgerTest::twoCategories()
{
    Fixture f(Fixture::Data::Empty, 2026);
    Ledger l(f);
    l.add(QStringLiteral("Press"), 2, 1200, 1000, 2019, 2020, 2029, 150);
    l.add(QStringLiteral("Ad campaign"), 4, 330, 300, 2024, 2024, 2027, -40);
    l.add(QStringLiteral("Lathe"), 2, 450.4, 400, 2021, 2021, 2030, 60.2);
    l.cashFlow(2025, 10000, 200);
    l.cashFlow(2026, 99999, 9); // not the ledger's year
    frm_sil w(f.ctx);
    FlexGrid *g = w.flexData;

    QCOMPARE(w.windowTitle(), QStringLiteral("Strategic Investment Ledger"));
    QCOMPARE(w.lbl_BU->text(), QStringLiteral("Ledger Unit"));
    QCOMPARE(w.lbl_Currency->text(), QStringLiteral("Currency: SEK"));
    QCOMPARE(g->rows(), 14);
    QCOMPARE(g->cols(), 11);
    QCOMPARE(g->fixedRows(), 2);
    QCOMPARE(g->fixedCols(), 0);

    const QString e;
    const QStringList expected[] = {
        {"Investment", "Investment", "Investment", "Made in", "Start of", "Economic", "Years", "OCFD(2025)", "OCFD",
         "OCFD/P.U."},
        {"Name", "Sum (real)", "Sum (nom)", "Year", "Prod.", "Life to", "in Prod.", e, "margin", "(SEK)"},
        {e, e, e, e, e, e, e, e, e, e},
        {"Category Machinery", e, e, e, e, e, e, e, e, e},
        {"Lathe", "450", "400", "2021", "2021", "2030", "10", "60", "0.01", "0.30"},
        {"Press", "1,200", "1,000", "2019", "2020", "2029", "10", "150", "0.02", "0.75"},
        {"Total for the Category:", "1,650", e, e, e, e, e, "210", "0.02", "1.05"},
        {e, e, e, e, e, e, e, e, e, e},
        {"Category Marketing", e, e, e, e, e, e, e, e, e},
        {"Ad campaign", "330", "300", "2024", "2024", "2027", "4", "-40", "0.00", "-0.20"},
        {"Total for the Category:", "330", e, e, e, e, e, "-40", "0.00", "-0.20"},
        {e, e, e, e, e, e, e, e, e, e},
        {e, e, e, e, e, e, e, e, e, e},
        {"Total for the Business Unit:", "1,980", e, e, e, e, e, "170", "0.02", "0.85"},
    };
    for (int r = 0; r < 14; ++r)
        QCOMPARE(rowTexts(g, r), expected[r]);
    QCOMPARE(g->columnWidth(0), 0);

    // Headers bold navy on peach; the OCFD columns red throughout.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 11; ++c) {
            QVERIFY(g->cellFontBold(r, c));
            QCOMPARE(g->cellBackColor(r, c), Peach);
            QCOMPARE(g->cellForeColor(r, c), c >= 8 ? Red : Navy);
        }
    for (int r = 2; r < 14; ++r)
        for (int c = 8; c <= 10; ++c)
            QCOMPARE(g->cellForeColor(r, c), Red);
    // Headings and the unit total on light grey across all columns; category totals bare.
    for (int r : {3, 8, 13})
        for (int c = 0; c < 11; ++c)
            QCOMPARE(g->cellBackColor(r, c), Grey);
    for (int r : {3, 8, 6, 10}) {
        QVERIFY(g->cellFontBold(r, 1));
        QCOMPARE(g->cellForeColor(r, 1), Navy);
    }
    QVERIFY(g->cellFontBold(13, 1));
    QVERIFY(g->cellForeColor(13, 1) != Navy);
    for (int r : {6, 10, 13})
        for (int c : {2, 8, 9, 10})
            QVERIFY(g->cellFontBold(r, c));
    QVERIFY(!g->cellBackColor(6, 2).isValid() || g->cellBackColor(6, 2) != Grey);
    QVERIFY(!g->cellFontBold(4, 1));

    // Given widths, wider where a text needs it.
    const int widths[] = {0, 2500, 1300, 1300, 800, 800, 800, 800, 1200, 700, 1100};
    for (int c = 1; c < 11; ++c) {
        QVERIFY(g->columnWidth(c) >= twipsToPixels(g, widths[c]));
        for (int r = 0; r < 14; ++r) {
            QFont font = g->font();
            font.setBold(g->cellFontBold(r, c));
            QVERIFY2(g->columnWidth(c) >= QFontMetrics(font).horizontalAdvance(g->textMatrix(r, c)) + 6,
                     qPrintable(g->textMatrix(r, c)));
        }
    }
    w.resize(1200, 500);
    test::screenshot(&w, QStringLiteral("sil_two_categories"));
}

void LedgerTest::rowPattern_data()
{
    QTest::addColumn<QList<int>>("categories"); // of the investments, in the order they are added
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("headings");
    QTest::addColumn<QList<int>>("totals");
    // clang-format off
    QTest::newRow("one category of three") << QList<int>{1, 1, 1} << 11 << QList<int>{3} << QList<int>{7};
    QTest::newRow("one investment") << QList<int>{5} << 9 << QList<int>{3} << QList<int>{5};
    QTest::newRow("three categories") << QList<int>{7, 1, 3} << 17 << QList<int>{3, 7, 11} << QList<int>{5, 9, 13};
    QTest::newRow("a category added in between") << QList<int>{2, 6, 2} << 14 << QList<int>{3, 8} << QList<int>{6, 10};
    // clang-format on
}

// The walk: heading, data rows, category total, one empty row, the next heading; at the end
// two empty rows and the unit's total. k investments in one category give k + 8 rows.
void LedgerTest::rowPattern()
{
    QFETCH(QList<int>, categories);
    QFETCH(int, rows);
    QFETCH(QList<int>, headings);
    QFETCH(QList<int>, totals);
    Fixture f;
    Ledger l(f);
    for (int i = 0; i < categories.size(); ++i)
        l.add(QStringLiteral("Inv %1").arg(i), categories[i], 10, 10, 2020, 2020, 2030, 1);
    frm_sil w(f.ctx);
    FlexGrid *g = w.flexData;
    QCOMPARE(g->rows(), rows);
    for (int r = 2; r < rows; ++r) {
        const QString label = g->textMatrix(r, 1);
        if (headings.contains(r))
            QVERIFY2(label.startsWith(QLatin1String("Category ")), qPrintable(label));
        else if (totals.contains(r))
            QCOMPARE(label, QStringLiteral("Total for the Category:"));
        else if (r == rows - 1)
            QCOMPARE(label, QStringLiteral("Total for the Business Unit:"));
        else if (r == 2 || r == rows - 2 || r == rows - 3 || headings.contains(r + 1))
            QCOMPARE(label, QString());
        else
            QVERIFY2(label.startsWith(QLatin1String("Inv ")),
                     qPrintable(QStringLiteral("row %1: %2").arg(r).arg(label)));
    }
    QCOMPARE(g->textMatrix(rows - 1, 2), QString::number(10 * categories.size()));
}

// No ledger rows: headers, an empty category total in row 2, two empty rows, an empty unit total.
void LedgerTest::emptyLedger()
{
    Fixture f;
    Ledger l(f);
    frm_sil w(f.ctx);
    FlexGrid *g = w.flexData;
    QCOMPARE(g->rows(), 6);
    const QString e;
    QCOMPARE(rowTexts(g, 2), (QStringList{"Total for the Category:", e, e, e, e, e, e, e, e, e}));
    QCOMPARE(rowTexts(g, 3), (QStringList{e, e, e, e, e, e, e, e, e, e}));
    QCOMPARE(rowTexts(g, 4), (QStringList{e, e, e, e, e, e, e, e, e, e}));
    QCOMPARE(rowTexts(g, 5), (QStringList{"Total for the Business Unit:", e, e, e, e, e, e, e, e, e}));
    QCOMPARE(g->cellBackColor(5, 4), Grey);
    QVERIFY(f.messages.records.isEmpty());
}

void LedgerTest::headers_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("ocfdHeading");
    // clang-format off
    QTest::newRow("2026") << 2026 << "OCFD(2025)";
    QTest::newRow("2001") << 2001 << "OCFD(2000)";
    // clang-format on
}

// The OCFD column names the year before the clock's year, as the margins' figures do.
void LedgerTest::headers()
{
    QFETCH(int, year);
    QFETCH(QString, ocfdHeading);
    Fixture f(Fixture::Data::Empty, year);
    Ledger l(f);
    l.add(QStringLiteral("Mill"), 3, 100, 100, 1995, 1996, 2040, 10);
    l.cashFlow(year - 1, 1000, 100);
    l.cashFlow(year, 50, 5);
    frm_sil w(f.ctx);
    QCOMPARE(w.flexData->textMatrix(0, 8), ocfdHeading);
    QCOMPARE(w.flexData->textMatrix(4, 9), QStringLiteral("0.01"));
    QCOMPARE(w.flexData->textMatrix(4, 10), QStringLiteral("0.10")); // two decimals, as on paper
    QCOMPARE(f.scalar(QStringLiteral("SELECT Year FROM Ledger_Year")).toInt(), year - 1);
}

void LedgerTest::margins_data()
{
    QTest::addColumn<double>("ocfd"); // in the ledger's unit
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QVariant>("sales"); // unscaled, of the year before the current one
    QTest::addColumn<QVariant>("volume");
    QTest::addColumn<double>("margin");
    QTest::addColumn<double>("perUnit");
    // clang-format off
    QTest::newRow("units") << 50.0 << 1.0 << QVariant(1000.0) << QVariant(25.0) << 0.05 << 2.0;
    QTest::newRow("thousands") << 50.0 << 1000.0 << QVariant(2000000.0) << QVariant(500.0) << 0.025 << 100.0;
    QTest::newRow("no sales, no volume") << 50.0 << 1.0 << QVariant(0.0) << QVariant(0.0) << 0.0 << 0.0;
    QTest::newRow("empty figures") << 50.0 << 1.0 << QVariant() << QVariant() << 0.0 << 0.0;
    QTest::newRow("no row for the year") << 50.0 << 1.0 << QVariant(QStringLiteral("none")) << QVariant() << 0.0 << 0.0;
    // clang-format on
}

// Q_SIL's margins: OCFD x Quantity over the unscaled sales and production volume of the
// ledger's year.
void LedgerTest::margins()
{
    QFETCH(double, ocfd);
    QFETCH(double, quantity);
    QFETCH(QVariant, sales);
    QFETCH(QVariant, volume);
    QFETCH(double, margin);
    QFETCH(double, perUnit);
    Fixture f(Fixture::Data::Empty, 2026);
    Ledger l(f);
    l.add(QStringLiteral("Mill"), 3, 100, 100, 2020, 2020, 2030, ocfd, quantity);
    l.cashFlow(2024, 1.0, 1.0);
    if (sales.typeId() != QMetaType::QString)
        l.cashFlow(2025, sales, volume);
    QVERIFY(!Schema::setLedgerYear(f.db.Main_Database, 2025));
    const QStringList rows = f.rows(QStringLiteral("SELECT OCFDMarg, OCFDPU, YIP FROM Q_SIL"));
    QCOMPARE(rows.size(), 1);
    const QStringList v = rows[0].split(QLatin1Char('|'));
    QCOMPARE(v[0].toDouble(), margin);
    QCOMPARE(v[1].toDouble(), perUnit);
    QCOMPARE(v[2], QStringLiteral("11"));
}

// Categories in ID order, investments by name within them, whatever order they were added in.
void LedgerTest::queryGroupsByCategory()
{
    Fixture f;
    Ledger l(f);
    l.add(QStringLiteral("zeta"), 4, 1, 1, 2020, 2020, 2030, 1);
    l.add(QStringLiteral("Beta"), 1, 1, 1, 2020, 2020, 2030, 1);
    l.add(QStringLiteral("alpha"), 4, 1, 1, 2020, 2020, 2030, 1);
    l.add(QStringLiteral("Gamma"), 1, 1, 1, 2020, 2020, 2030, 1);
    QCOMPARE(f.rows(QStringLiteral("SELECT Category_ID, Category, Name FROM Q_SIL")),
             (QStringList{"1|R & D|Beta", "1|R & D|Gamma", "4|Marketing|alpha", "4|Marketing|zeta"}));
}

void LedgerTest::totalsAreTheQuerySums_data()
{
    // A change to the ledger query's text: its `real` field made of the outlays another way, or
    // its rows in another order.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QList<int>>("categories");      // of the category totals, top to bottom
    QTest::addColumn<QStringList>("categoryTotals"); // of real; "error" where the sum fails
    QTest::addColumn<QString>("unitTotal");
    const QString real = QStringLiteral("l.IReal AS real");
    const QString big = QStringLiteral("18,400,000,000,000,000,000");
    // clang-format off
    // In the rows' order 1e16 + 1 - 1e16 is 0: the 1 is lost (a compensated sum gives 1).
    QTest::newRow("the program's query") << real << real << QList<int>{2, 4} << QStringList{"0", big} << big;
    // Texts are SQLite's to convert: "1.0e+16 SEK" counts as 1e16.
    QTest::newRow("amounts as texts") << real << "l.IReal || ' SEK' AS real" << QList<int>{2, 4} << QStringList{"0", big} << big;
    // Integers add exactly, up to an overflow, which fails the sum.
    QTest::newRow("amounts as integers") << real << "CAST(l.IReal AS INTEGER) AS real" << QList<int>{2, 4} << QStringList{"1", "error"} << "error";
    // Rows not grouped: a category shows once per run of its rows, each time with the sum of all of them.
    QTest::newRow("categories apart") << "ORDER BY i.Category_ID," << "ORDER BY l.OCFD," << QList<int>{2, 4, 2, 4, 2} << QStringList{"0", big, "0", big, "0"} << big;
    // clang-format on
}

// Every total is what sum() over the ledger query gives for the same rows, to the last bit:
// order, integers, texts and failures included.
void LedgerTest::totalsAreTheQuerySums()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QList<int>, categories);
    QFETCH(QStringList, categoryTotals);
    QFETCH(QString, unitTotal);
    Fixture f(Fixture::Data::Empty, 2026);
    Ledger l(f);
    l.add(QStringLiteral("a"), 2, 1e16, 1, 2020, 2020, 2030, 1e16);
    l.add(QStringLiteral("b"), 2, 1, 1, 2020, 2020, 2030, 1);
    l.add(QStringLiteral("c"), 2, -1e16, 1, 2020, 2020, 2030, -1e16);
    l.add(QStringLiteral("d"), 4, 9.2e18, 1, 2020, 2020, 2030, 4.5);
    l.add(QStringLiteral("e"), 4, 9.2e18, 1, 2020, 2020, 2030, 0.25);
    QString sql = Schema::qSilSql();
    QVERIFY(sql.contains(from));
    sql.replace(from, to);
    f.exec(QStringLiteral("UPDATE Stored_Queries SET SQL = ? WHERE Name = 'Q_SIL'"), {sql});
    frm_sil w(f.ctx);
    FlexGrid *g = w.flexData;

    // The same sums, the same way, on the fixture's own connection.
    f.exec(QStringLiteral("DROP VIEW temp.Q_SIL"));
    f.exec(QStringLiteral("CREATE TEMP VIEW Q_SIL AS ") + sql);
    QStringList errors;
    auto sumOf = [&](const QString &column, const QVariant &category) {
        QSqlQuery q(f.db.Main_Database);
        const QString select = QStringLiteral("SELECT sum(%1) FROM Q_SIL").arg(column);
        const auto e = category.isValid()
                           ? exec(q, select + QStringLiteral(" WHERE Category_ID = :c"), {{":c", category}})
                           : exec(q, select);
        if (e) {
            errors << QString::number(e->number) + QStringLiteral(": ") + e->description;
            return QStringLiteral("error");
        }
        return q.next() ? formatNumber(q.value(0).toDouble(), QStringLiteral("#,#0")) : QString();
    };
    QList<int> totals;
    for (int r = 2; r < g->rows(); ++r)
        if (g->textMatrix(r, 1) == QLatin1String("Total for the Category:"))
            totals << r;
    QCOMPARE(totals.size(), categories.size());
    const int unit = g->rows() - 1;
    QStringList shown;
    for (int i = 0; i < totals.size(); ++i) {
        const int category = categories[i];
        const QString real = sumOf(QStringLiteral("real"), category);
        const QString ocfd = sumOf(QStringLiteral("OCFD"), category);
        // The four sums are one query: when one fails, the row shows none.
        const bool failed = real == QLatin1String("error");
        QCOMPARE(g->textMatrix(totals[i], 2), failed ? QString() : real);
        QCOMPARE(g->textMatrix(totals[i], 8), failed ? QString() : ocfd);
        shown << real;
    }
    QCOMPARE(shown, categoryTotals);
    const QString real = sumOf(QStringLiteral("real"), QVariant());
    const QString ocfd = sumOf(QStringLiteral("OCFD"), QVariant());
    const bool failed = real == QLatin1String("error");
    QCOMPARE(real, unitTotal);
    QCOMPARE(g->textMatrix(unit, 2), failed ? QString() : real);
    QCOMPARE(g->textMatrix(unit, 8), failed ? QString() : ocfd);
    QCOMPARE(g->textMatrix(totals[0], 8), QStringLiteral("0"));
    // A failed sum is reported once for each total it leaves empty, and nothing else is.
    QCOMPARE(f.messages.texts(), errors);
}

// With two decimals an amount of 123.5 shows as 123.50, larger ones grouped; years stay plain.
void LedgerTest::amountsFollowDecimals()
{
    Fixture f;
    f.g.Decimals = 2;
    Ledger l(f);
    l.add(QStringLiteral("Mill"), 3, 123.5, 1234.5, 2020, 2021, 2030, 1000000.125);
    frm_sil w(f.ctx);
    QCOMPARE(rowTexts(w.flexData, 4),
             (QStringList{"Mill", "123.50", "1,234.50", "2020", "2021", "2030", "10", "1,000,000.13", "0.00", "0.00"}));
    QCOMPARE(w.flexData->textMatrix(5, 2), QStringLiteral("123.50"));
}

// The two header rows stay in view while a long ledger scrolls, one whole row at a time, and
// follow the columns when it scrolls sideways.
void LedgerTest::headersStayInView()
{
    Fixture f(Fixture::Data::Empty, 2026);
    Ledger l(f);
    for (int i = 0; i < 40; ++i)
        l.add(QStringLiteral("Investment %1").arg(i, 2, 10, QLatin1Char('0')), 1 + i % 7, 1000 + i, 900, 2020, 2021,
              2030, 10);
    frm_sil w(f.ctx);
    w.resize(600, 500);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    FlexGrid *g = w.flexData;
    QScrollBar *bar = g->verticalScrollBar();
    QVERIFY(bar->maximum() > bar->minimum());
    const QRect strip(g->viewport()->x(), g->frameWidth(), g->viewport()->width(), g->rowHeight(0) + g->rowHeight(1));
    QCOMPARE(g->viewport()->y(), strip.bottom() + 1);
    const QImage first = g->grab(strip).toImage();
    // The strip shows the headers: navy text on peach.
    bool peach = false, navy = false;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QColor p = first.pixelColor(x, y);
            peach = peach || p == Peach;
            navy = navy || (p.blue() > p.red() + 60 && p.blue() > p.green() + 60);
        }
    QVERIFY(peach && navy);
    QCOMPARE(g->rowAt(0), 2);
    QCOMPARE(g->rowViewportPosition(2), 0);

    for (int value : {bar->minimum() + 5, bar->maximum()}) {
        bar->setValue(value);
        QApplication::processEvents();
        QCOMPARE(g->grab(strip).toImage(), first);
        QCOMPARE(g->rowViewportPosition(g->rowAt(0)), 0); // no row cut off under the headers
    }
    const int last = g->rows() - 1;
    QCOMPARE(g->textMatrix(last, 1), QStringLiteral("Total for the Business Unit:"));
    QVERIFY(g->rowViewportPosition(last) + g->rowHeight(last) <= g->viewport()->height());

    // Sideways the headers move with their columns.
    QScrollBar *across = g->horizontalScrollBar();
    QVERIFY(across->maximum() > across->minimum());
    across->setValue(across->maximum());
    QApplication::processEvents();
    auto *headers = g->findChild<QTableView *>(QStringLiteral("flexData_FixedRows"));
    QVERIFY(headers);
    for (int c = 1; c < frm_sil::Columns; ++c)
        QCOMPARE(headers->columnViewportPosition(c), g->columnViewportPosition(c));
    QCOMPARE(g->columnViewportPosition(g->columnAt(0)), 0); // no figure cut off at the left
    QVERIFY(g->columnViewportPosition(frm_sil::PerUnit) + g->columnWidth(frm_sil::PerUnit) <= g->viewport()->width());
    test::screenshot(&w, QStringLiteral("sil_scrolled"));
}

// refresh() reads the ledger again, totals included, and stays where the user scrolled to.
void LedgerTest::refreshReadsAgain()
{
    Fixture f(Fixture::Data::Empty, 2026);
    Ledger l(f);
    for (int i = 0; i < 40; ++i)
        l.add(QStringLiteral("Investment %1").arg(i, 2, 10, QLatin1Char('0')), 1 + i % 2, 100, 90, 2020, 2021, 2030,
              10);
    frm_sil w(f.ctx);
    w.resize(600, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    FlexGrid *g = w.flexData;
    QCOMPARE(g->textMatrix(g->rows() - 1, 2), QStringLiteral("4,000"));
    g->verticalScrollBar()->setValue(10);

    l.add(QStringLiteral("Late addition"), 1, 1234, 1000, 2024, 2025, 2030, 5);
    w.refresh();
    QCOMPARE(g->rows(), 2 + 1 + 41 + 3 * 2 + 2);
    QCOMPARE(g->textMatrix(g->rows() - 1, 2), QStringLiteral("5,234"));
    QCOMPARE(g->textMatrix(g->rows() - 1, 8), QStringLiteral("405"));
    const int firstTotal = 4 + 21; // after the headers, an empty row, the heading and 21 rows
    QCOMPARE(g->textMatrix(firstTotal, 1), QStringLiteral("Total for the Category:"));
    QCOMPARE(g->textMatrix(firstTotal, 2), QStringLiteral("3,234"));
    QCOMPARE(g->verticalScrollBar()->value(), 10);
    QVERIFY(f.messages.records.isEmpty());
}

// The ledger of a real run: one data row per SI_Ledger row, totals equal to the table's sums.
void LedgerTest::afterAnEngineRun()
{
    Fixture f(Fixture::Data::Demo, 2026);
    f.g.Current_BU_ID = 1;
    f.g.Current_BU_Name = f.scalar(QStringLiteral("SELECT Name FROM Business_Units WHERE ID = 1")).toString();
    f.g.Currency_Abbreviation = Variant(QStringLiteral("SEK"));
    f.g.Quantity_Divisor = 1000;
    f.g.Quantity_Suffix = Variant(QStringLiteral("K"));
    Calculations calc(f.ctx);
    f.ctx.calculations = &calc;
    QVERIFY(calc.Calculate_All());
    frm_sil w(f.ctx);
    FlexGrid *g = w.flexData;
    const int n = f.scalar(QStringLiteral("SELECT count(*) FROM SI_Ledger")).toInt();
    const int categories = f.scalar(QStringLiteral("SELECT count(DISTINCT Category_ID) FROM SI_Ledger l "
                                                   "JOIN Investment i ON i.ID = l.Investment_ID"))
                               .toInt();
    QCOMPARE(g->rows(), 2 + 1 + n + 3 * categories + 2);
    QCOMPARE(g->textMatrix(g->rows() - 1, 2),
             formatNumber(f.scalar(QStringLiteral("SELECT sum(IReal) FROM SI_Ledger")).toDouble(), "#,#0"));
    QCOMPARE(g->textMatrix(g->rows() - 1, 8),
             formatNumber(f.scalar(QStringLiteral("SELECT sum(OCFD) FROM SI_Ledger")).toDouble(), "#,#0"));
    const double sales2025 =
        f.scalar(QStringLiteral("SELECT Sales FROM Cash_Flow_Data WHERE BU_id = 1 AND Year = 2025")).toDouble();
    QVERIFY(sales2025 > 0);
    const double margin =
        f.scalar(QStringLiteral("SELECT sum(OCFD) * 1000 / ? FROM SI_Ledger"), {sales2025}).toDouble();
    QCOMPARE(g->textMatrix(g->rows() - 1, 9), formatNumber(margin, "0.00"));
    QVERIFY(f.messages.records.isEmpty());
    w.resize(1300, 700);
    test::screenshot(&w, QStringLiteral("sil_demo_unit_1"));
}

QTEST_MAIN(LedgerTest)
#include "tst_sil.moc"
