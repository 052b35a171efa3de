/*
 * Builds the real main window, and the analysis windows it hosts, and reads the keyboard mnemonics
 * from their texts at run time. Offending entries are gathered in a string list that is compared
 * with an empty one at the end, so a single failure names every clash. The second test first needs
 * a chosen unit, prepared form data, period limits and filled ratios, in that order, before it
 * creates any window.
 */
#include "ShellFixture.h"
#include "engine/ValueAnalysis.h"
#include "shell/Period_Selection.h"
#include "store/PeriodLimits.h"
#include "support/Fixture.h"

#include <QAbstractButton>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <memory>

using namespace tarvik;
using namespace tarvik::test;

class AccessKeysTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void everyMenuEntryHasItsOwnKey();
    void childWindowsLeaveTheMenuKeys();
};

// Every entry of every menu can be reached by keyboard, and no two entries of one menu share
// a key.
void AccessKeysTest::everyMenuEntryHasItsOwnKey()
{
    Fixture f;
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    QList<QMenu *> menus{};
    for (QAction *a : s.main.menuBar()->actions())
        if (a->menu())
            menus << a->menu();
    // Submenus are not among the menu bar's own actions; the recursive search adds them, and the
    // check keeps a top-level menu from being listed twice.
    for (QMenu *m : s.main.menuBar()->findChildren<QMenu *>())
        if (!menus.contains(m))
            menus << m;
    QStringList missing;
    // The menu bar counts as an owner too, so its titles are checked against each other. The key
    // list starts empty for each owner: two different menus may use the same letter.
    for (QWidget *owner : QList<QWidget *>{s.main.menuBar()} + QList<QWidget *>(menus.begin(), menus.end())) {
        QList<QKeySequence> keys;
        for (QAction *a : owner->actions()) {
            if (a->isSeparator())
                continue;
            const QKeySequence key = QKeySequence::mnemonic(a->text());
            // "E&xit" gives Alt+X, while a text without an ampersand gives an empty sequence. With
            // "&Open" and "&Options" in one menu, the second is reported.
            if (key.isEmpty() || keys.contains(key))
                missing << a->objectName() + QStringLiteral(" \"") + a->text() + QLatin1Char('"');
            keys << key;
        }
    }
    QCOMPARE(missing, QStringList());
    QCOMPARE(s.main.findChild<QAction *>(QStringLiteral("mnu_exit"))->shortcut(), QKeySequence(QKeySequence::Quit));
}

// The windows that live inside the main window give their buttons keys that the menu bar's
// titles do not use.
void AccessKeysTest::childWindowsLeaveTheMenuKeys()
{
    Fixture f(Fixture::Data::Demo, 2026);
    Shell s(f);
    QVERIFY(s.main.Form_Load());
    choose(f, QStringLiteral("Nordic Paper Mills"));
    QVERIFY(s.main.Prepare_Form_Data());
    PeriodLimitsResult limits = PeriodLimitsResult::Ok;
    QVERIFY(!Find_Period_Limits(f.db.Main_Database, f.g, limits));
    QCOMPARE(limits, PeriodLimitsResult::Ok);
    // The widest period the unit's data allow.
    f.g.Period_From = f.g.Period_Lower_Limit;
    f.g.Period_To = f.g.Period_Upper_Limit;
    QVERIFY(refillBusinessRatio(s.main.calculations()));

    QList<QKeySequence> menuKeys;
    for (QAction *a : s.main.menuBar()->actions())
        if (a->isVisible() && !a->isSeparator())
            menuKeys << QKeySequence::mnemonic(a->text());
    // With too few titles the clash check below would have little to compare and pass for nothing.
    QCOMPARE(menuKeys.size(), 7);

    QStringList clashes;
    int windows = 0;
    for (auto n = qint16(MenuState::InvestmentData); n <= qint16(MenuState::ValueSimulation); ++n) {
        const auto code = MenuState(n);
        f.g.Menu_State = code;
        std::unique_ptr<QWidget> w(Period_Selection::createAnalysisForm(f.ctx, code));
        // Some codes in the range have no analysis form.
        if (!w)
            continue;
        ++windows;
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (menuKeys.contains(QKeySequence::mnemonic(b->text())))
                clashes << w->objectName() + QLatin1Char('.') + b->objectName() + QStringLiteral(" \"") + b->text() +
                               QLatin1Char('"');
    }
    QVERIFY(windows >= 4);
    QCOMPARE(clashes, QStringList());
}

QTEST_MAIN(AccessKeysTest)
#include "tst_access_keys.moc"
