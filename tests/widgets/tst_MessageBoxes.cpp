/*
 * Checks how message boxes are set up and shown. A data-driven test configures a QMessageBox
 * without showing it, compares its default and escape buttons with the expected ones, and then
 * asks a RecordingMessages for its answer to the same button set. A second test shows a real box
 * and uses a timer to look at it and close it while the call that opened it is still waiting.
 */
#include "widgets/MessageBoxMessages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tarvik;

Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class MessageBoxesTest : public QObject
{
    Q_OBJECT

private slots:
    void defaultAndEscapeButtons_data();
    void defaultAndEscapeButtons();
    void hookRunsBeforeTheBoxOpens();
};

void MessageBoxesTest::defaultAndEscapeButtons_data()
{
    QTest::addColumn<Messages::Buttons>("buttons");
    QTest::addColumn<QMessageBox::StandardButton>("enter");
    QTest::addColumn<QMessageBox::StandardButton>("escape");
    QTest::addColumn<Messages::Answer>("recorded"); // what the test recorder answers unscripted
    // clang-format off
    QTest::newRow("delete question")   << Messages::Buttons::YesNoDefaultNo    << QMessageBox::No   << QMessageBox::No     << Messages::Answer::No;
    // Enter and Escape differ here: Enter gives Save, Escape gives Cancel, and the recorder
    // answers Save like Enter.
    QTest::newRow("unsaved changes")   << Messages::Buttons::SaveDiscardCancel << QMessageBox::Save << QMessageBox::Cancel << Messages::Answer::Save;
    // clang-format on
}

void MessageBoxesTest::defaultAndEscapeButtons()
{
    QFETCH(Messages::Buttons, buttons);
    QFETCH(QMessageBox::StandardButton, enter);
    QFETCH(QMessageBox::StandardButton, escape);
    QFETCH(Messages::Answer, recorded);
    QMessageBox box;
    MessageBoxMessages::configure(box, QStringLiteral("text"), QStringLiteral("title"), Messages::Icon::None, buttons);
    QCOMPARE(box.defaultButton(), box.button(enter));
    QCOMPARE(box.escapeButton(), box.button(escape));
    RecordingMessages recorder;
    QCOMPARE(recorder.show(QStringLiteral("text"), QStringLiteral("title"), Messages::Icon::None, buttons), recorded);
}

// The start-up closes its splash in the hook: no box may open behind it.
void MessageBoxesTest::hookRunsBeforeTheBoxOpens()
{
    MessageBoxMessages messages;
    QWidget splash;
    splash.show();
    // Starts as true so that the test also fails if the hook never runs.
    bool boxOpenInHook = true;
    messages.beforeShow = [&] {
        boxOpenInHook = QApplication::activeModalWidget() != nullptr;
        splash.close();
    };
    bool splashShownWithBox = true;
    // Must be started before show(), which returns only once the box is answered; the timer fires
    // inside the box's own event loop, and the click on Ok lets show() return.
    QTimer::singleShot(50, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            splashShownWithBox = splash.isVisible();
            box->button(QMessageBox::Ok)->click();
        }
    });
    QCOMPARE(messages.show(QStringLiteral("3024 Could not find file"), Messages::applicationTitle(),
                           Messages::Icon::None, Messages::Buttons::Ok),
             Messages::Answer::Ok);
    QVERIFY(!boxOpenInHook);
    QVERIFY(!splashShownWithBox);
}

QTEST_MAIN(MessageBoxesTest)
#include "tst_MessageBoxes.moc"
