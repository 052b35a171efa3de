#include "widgets/WindowPlacement.h"

#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace tarvik;

class WindowPlacementTest : public QObject
{
    Q_OBJECT
private slots:
    void centredOnFirstShowOnly();
};

// The first show centres the window on its screen; where the user then puts it, it stays
// when it is shown again.
void WindowPlacementTest::centredOnFirstShowOnly()
{
    QWidget w;
    w.resize(300, 200);
    centerOnFirstShow(&w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QPoint centre = w.screen()->availableGeometry().center();
    QVERIFY2((w.geometry().center() - centre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("window at %1,%2").arg(w.x()).arg(w.y())));

    w.move(10, 20);
    w.hide();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.pos(), QPoint(10, 20));
}

QTEST_MAIN(WindowPlacementTest)
#include "tst_WindowPlacement.moc"
