/*
 * Adds folders to a settings file in a temporary directory and compares the list that comes back,
 * latest first. The first test reads the list through a second QSettings, so it covers what was
 * stored and not just what is in memory. The second removes folders from an open one.
 */
#include "core/RecentFolders.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

class RecentFoldersTest : public QObject
{
    Q_OBJECT
private slots:
    void keepsTheLatestFiveOnceEach_data();
    void keepsTheLatestFiveOnceEach();
    void removeDropsOnlyThatFolder();
};

void RecentFoldersTest::keepsTheLatestFiveOnceEach_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("latest first") << QStringList{"/a", "/b", "/c"} << QStringList{"/c", "/b", "/a"};
    // The sixth folder pushes out the oldest, /a.
    QTest::newRow("six keep five") << QStringList{"/a", "/b", "/c", "/d", "/e", "/f"}
                                   << QStringList{"/f", "/e", "/d", "/c", "/b"};
    QTest::newRow("opened again moves first") << QStringList{"/a", "/b", "/c", "/a"} << QStringList{"/a", "/c", "/b"};
    // The three spellings all clean to /w/x, so they make one entry, kept in the clean form.
    QTest::newRow("one folder however spelt")
        << QStringList{"/w/x/", "/w/./x", "/w/y/../x"} << QStringList{"/w/x"};
}

void RecentFoldersTest::keepsTheLatestFiveOnceEach()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("settings.ini"));
    {
        // This object must be gone before the file is read again: its destructor writes pending
        // changes to the ini file.
        QSettings settings(file, QSettings::IniFormat);
        for (const QString &folder : added)
            RecentFolders::add(settings, folder);
    }
    // What the next start of the program reads.
    const QSettings again(file, QSettings::IniFormat);
    QCOMPARE(RecentFolders::list(again), expected);
}

void RecentFoldersTest::removeDropsOnlyThatFolder()
{
    QTemporaryDir tmp;
    QSettings settings(tmp.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    for (const char *folder : {"/a", "/b", "/c"})
        RecentFolders::add(settings, QString::fromLatin1(folder));
    // The trailing slash differs from the stored /b, so remove has to clean its argument as add
    // does.
    RecentFolders::remove(settings, QStringLiteral("/b/"));
    QCOMPARE(RecentFolders::list(settings), (QStringList{"/c", "/a"}));
    RecentFolders::remove(settings, QStringLiteral("/not-listed"));
    QCOMPARE(RecentFolders::list(settings), (QStringList{"/c", "/a"}));
}

QTEST_GUILESS_MAIN(RecentFoldersTest)
#include "tst_RecentFolders.moc"
