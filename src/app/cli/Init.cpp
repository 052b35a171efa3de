/*
 * Creates the two database files of a new working folder, on request with the demo data, and
 * refuses to touch a folder that already holds either file.
 */
#include "Command.h"

#include "store/Database.h"
#include "store/WorkingFolder.h"

#include <QFileInfo>

namespace tarvik::cli {

int init(Session &s)
{
    const QDir &dir = s.dir;
    // mkpath also creates missing parent folders.
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        return s.refuse(QStringLiteral("cannot create the folder ") + QDir::toNativeSeparators(dir.absolutePath()));
    const QString local = dir.absoluteFilePath(LocalFileName);
    const QString data = dir.absoluteFilePath(DataFileName);
    // Both paths are tested before anything is created, so finding the second file does not leave
    // a new first one behind.
    for (const QString &path : {local, data})
        if (QFileInfo::exists(path))
            return s.refuse(
                QStringLiteral("the file %1 already exists; nothing was changed").arg(QDir::toNativeSeparators(path)));
    // The same set-up as the program's per-user folder: both files, the demo set, the support files.
    const bool demo = s.isSet(QStringLiteral("demo"));
    if (auto e = WorkingFolder::create(dir.absolutePath(), demo, s.clock.currentYear()))
        return s.failed(*e, BadInput);
    out() << "Created " << QDir::toNativeSeparators(local) << " and " << QDir::toNativeSeparators(data)
          << (demo ? " with the demo data set" : "") << ".\n";
    return Ok;
}

} // namespace tarvik::cli
