#include "Command.h"

#include "store/Database.h"
#include "store/DemoData.h"
#include "store/Schema.h"

#include <QFileInfo>

namespace tarvik::cli {

int init(Session &s)
{
    const QDir &dir = s.dir;
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        return s.refuse(QStringLiteral("cannot create the folder ") + QDir::toNativeSeparators(dir.absolutePath()));
    const QString local = dir.absoluteFilePath(LocalFileName);
    const QString data = dir.absoluteFilePath(DataFileName);
    for (const QString &path : {local, data})
        if (QFileInfo::exists(path))
            return s.refuse(
                QStringLiteral("the file %1 already exists; nothing was changed").arg(QDir::toNativeSeparators(path)));
    auto fail = [&](const Error &e) {
        QFile::remove(local);
        QFile::remove(data);
        return s.failed(e, BadInput);
    };
    if (auto e = Schema::createDataFile(data))
        return fail(*e);
    if (auto e = Schema::createLocalFile(local, data))
        return fail(*e);
    const bool demo = s.isSet(QStringLiteral("demo"));
    if (demo) {
        QSqlDatabase db;
        if (auto e = Database::openPlain(data, false, db))
            return fail(*e);
        auto e = DemoData::fill(db, s.clock.currentYear());
        Database::close(db);
        if (e)
            return fail(*e);
    }
    out() << "Created " << QDir::toNativeSeparators(local) << " and " << QDir::toNativeSeparators(data)
          << (demo ? " with the demo data set" : "") << ".\n";
    return Ok;
}

} // namespace tarvik::cli
