/*
 * Keeps a most-recent-first list of folders in the caller's QSettings. Each change reads the
 * stored value through list(), which cleans it, edits that copy and writes the whole list back
 * through store(), so entries are compared as normalized paths.
 */
#include "RecentFolders.h"

#include <QDir>

namespace tarvik::RecentFolders {

namespace {

const QString Key = QStringLiteral("recentFolders");

QString normal(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

void store(QSettings &settings, QStringList folders)
{
    folders.removeDuplicates();
    while (folders.size() > Kept)
        folders.removeLast();
    settings.setValue(Key, folders);
    settings.sync();
}

} // namespace

QStringList list(const QSettings &settings)
{
    QStringList out;
    // Blank entries must go before normal() sees them, since QDir turns an empty path into the
    // current directory.
    for (const QString &folder : settings.value(Key).toStringList())
        if (!folder.trimmed().isEmpty() && !out.contains(normal(folder)))
            out << normal(folder);
    return out.mid(0, Kept);
}

void add(QSettings &settings, const QString &folder)
{
    QStringList folders = list(settings);
    folders.removeAll(normal(folder));
    folders.prepend(normal(folder));
    store(settings, folders);
}

void remove(QSettings &settings, const QString &folder)
{
    QStringList folders = list(settings);
    folders.removeAll(normal(folder));
    store(settings, folders);
}

} // namespace tarvik::RecentFolders
