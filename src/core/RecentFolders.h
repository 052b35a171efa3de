#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

namespace tarvik::RecentFolders {

// How many working folders File > Recent Folders offers.
inline constexpr int Kept = 5;

// The folders last worked in, the latest first, as absolute clean paths.
QStringList list(const QSettings &settings);
// Puts `folder` first, once, keeping the latest Kept.
void add(QSettings &settings, const QString &folder);
void remove(QSettings &settings, const QString &folder);

} // namespace tarvik::RecentFolders
