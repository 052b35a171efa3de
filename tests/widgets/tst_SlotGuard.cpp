#include "widgets/SlotGuard.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace tarvik;

namespace {

// A dialog whose slot counts the times it ran after the dialog's destructor began.
class Probe : public QDialog
{
public:
    explicit Probe(int &lateCalls)
        : m_lateCalls(lateCalls)
    {
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        layout->addWidget(new QLineEdit(this));
        connect(edit, &QLineEdit::editingFinished, this, &Probe::finished);
    }
    ~Probe() override { m_destroying = true; }

    QLineEdit *edit = nullptr;

private:
    void finished()
    {
        if (m_destroying)
            ++m_lateCalls;
    }

    int &m_lateCalls;
    bool m_destroying = false;
    SlotGuard m_guard{this};
};

} // namespace

class SlotGuardTest : public QObject
{
    Q_OBJECT
private slots:
    void noSlotAfterTheDestructorBegan();
};

// A line edit with focus and typed text loses its focus while the QDialog part is torn down,
// and emits editingFinished then: the window's slot must not run any more.
void SlotGuardTest::noSlotAfterTheDestructorBegan()
{
    int lateCalls = 0;
    auto *probe = new Probe(lateCalls);
    probe->show();
    probe->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(probe));
    probe->edit->setFocus();
    QTest::keyClicks(probe->edit, QStringLiteral("2021"));
    QVERIFY(probe->edit->hasFocus());
    delete probe;
    QCOMPARE(lateCalls, 0);
}

QTEST_MAIN(SlotGuardTest)
#include "tst_SlotGuard.moc"
