/*
 * Checks NPV and IRR against figures that can be worked out by hand, and checks that bad input
 * ends in an EngineError instead of a number. A table function fills named rows, and the test
 * function of the same name runs once per row, fetching the columns by name. The IRR test does not
 * rely on a listed rate alone: it puts the returned rate back into the present value sum and
 * requires the sum to vanish.
 */
#include "core/Error.h"
#include "engine/Finance.h"

#include <QTest>

#include <cmath>
#include <vector>

using namespace tarvik;

// The tables pass these vectors through Qt's meta type system, so the type is declared before
// addColumn and QFETCH use it.
Q_DECLARE_METATYPE(std::vector<double>)

class FinanceTest : public QObject
{
    Q_OBJECT

private slots:
    void npv_data();
    void npv();
    void npvFailures_data();
    void npvFailures();
    void irr_data();
    void irr();
    void irrFailures_data();
    void irrFailures();
};

void FinanceTest::npv_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<double>("expected");
    QTest::newRow("first value discounted one full period") << 0.1 << std::vector<double>{110.0} << 100.0;
    QTest::newRow("two periods") << 0.1 << std::vector<double>{0.0, 121.0} << 100.0;
    // The first value sits at the end of period one: -1000 / 1.1 gives -909.09, and the trailing
    // zeros add nothing.
    QTest::newRow("mixed signs") << 0.1 << std::vector<double>{-1000.0, 0.0, 0.0, 0.0} << -909.09090909090909;
    QTest::newRow("zero rate is the plain sum") << 0.0 << std::vector<double>{1.0, 2.0, 3.0} << 6.0;
    // Discount factors below one enlarge the values: 1 / 0.5 + 1 / 0.25 = 2 + 4 = 6.
    QTest::newRow("negative rate") << -0.5 << std::vector<double>{1.0, 1.0} << 6.0;
}

void FinanceTest::npv()
{
    QFETCH(double, rate);
    QFETCH(std::vector<double>, values);
    QFETCH(double, expected);
    // The tolerance is relative for results above 1 in size and absolute below that, so an
    // expected value near zero does not demand an exact match.
    QVERIFY(std::fabs(NPV(rate, values) - expected) < 1e-9 * std::max(1.0, std::fabs(expected)));
}

void FinanceTest::npvFailures_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<std::vector<double>>("values");
    QTest::newRow("empty series") << 0.1 << std::vector<double>{};
    // At this rate 1 + rate is zero, so there is no discount factor to divide by.
    QTest::newRow("rate -1") << -1.0 << std::vector<double>{1.0, 2.0};
}

void FinanceTest::npvFailures()
{
    QFETCH(double, rate);
    QFETCH(std::vector<double>, values);
    try {
        NPV(rate, values);
        // QFAIL returns from the test, so a value that comes back never reaches the error check
        // below.
        QFAIL("NPV gave a value");
    } catch (const EngineError &e) {
        QCOMPARE(e.number, ErrorNumber::InvalidArgument);
    }
}

void FinanceTest::irr_data()
{
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<double>("expected"); // NaN: any root will do, checked by its present value
    QTest::newRow("one period") << std::vector<double>{-100.0, 110.0} << 0.1;
    QTest::newRow("annuity") << std::vector<double>{-1000.0, 300.0, 400.0, 500.0} << 0.0889633947;
    QTest::newRow("leading zeros do not move the root") << std::vector<double>{0.0, 0.0, -100.0, 110.0} << 0.1;
    QTest::newRow("negative rate") << std::vector<double>{-100.0, 50.0, 30.0} << -0.14792027106;
    QTest::newRow("far from the guess") << std::vector<double>{-100.0, 0, 0, 0, 0, 0, 0, 0, 0, 1000000.0}
                                        << std::pow(10000.0, 1.0 / 9.0) - 1.0;
    QTest::newRow("demand example") << std::vector<double>{-1000.0, 402.11480362537765, 402.11480362537765,
                                                           402.11480362537765}
                                    << 0.1;
    // The plain sum is -150 + 170 = 20, while a very high rate leaves about -50, so a root lies at
    // a positive rate.
    QTest::newRow("late sign change") << std::vector<double>{-50.0, -80.0, -20.0, 10.0, 10.0, 10.0, 10.0,
                                                             10.0,  10.0,  10.0,  10.0, 10.0, 10.0, 10.0,
                                                             10.0,  10.0,  10.0,  10.0, 10.0, 10.0}
                                      << qQNaN();
}

void FinanceTest::irr()
{
    QFETCH(std::vector<double>, values);
    QFETCH(double, expected);
    const double r = IRR(values);
    double pv = 0.0, scale = 0.0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        // The first value is not discounted here, unlike in NPV. That changes the sum by a factor
        // of 1 + r and leaves its roots where they are.
        pv += values[k] / std::pow(1.0 + r, double(k));
        scale += std::fabs(values[k]);
    }
    // The limit grows with the size of the flows. A NaN rate fails too, because a comparison with
    // NaN is false.
    QVERIFY2(std::fabs(pv) < 1e-9 * scale, qPrintable(QString::number(r, 'g', 17)));
    if (!std::isnan(expected))
        QVERIFY2(std::fabs(r - expected) < 1e-7, qPrintable(QString::number(r, 'g', 17)));
}

void FinanceTest::irrFailures_data()
{
    QTest::addColumn<std::vector<double>>("values");
    QTest::newRow("empty") << std::vector<double>{};
    QTest::newRow("all negative") << std::vector<double>{-1.0, -2.0, -3.0};
    QTest::newRow("all positive") << std::vector<double>{1.0, 2.0};
    // The present value is zero at any rate here, so no single rate can be the answer.
    QTest::newRow("all zero") << std::vector<double>{0.0, 0.0, 0.0};
    // Both signs, yet the present value stays above zero at every rate above -1.
    QTest::newRow("no root") << std::vector<double>{100.0, -150.0, 100.0};
}

void FinanceTest::irrFailures()
{
    QFETCH(std::vector<double>, values);
    try {
        const double r = IRR(values);
        QFAIL(qPrintable(QStringLiteral("IRR gave %1").arg(r)));
    } catch (const EngineError &e) {
        QCOMPARE(e.number, ErrorNumber::InvalidArgument);
    }
}

QTEST_APPLESS_MAIN(FinanceTest)
#include "tst_Finance.moc"
