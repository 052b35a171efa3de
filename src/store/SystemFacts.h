#pragma once

#include "core/Error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace tarvik {

// What a bug report needs to know of the database files a connection has open.
struct DatabaseFile
{
    QString schema; // "main" for the local file, "link1" ... for the data files linked into it
    QString path;
    int schemaVersion = 0;
};

struct StoreFacts
{
    QString sqliteVersion;
    QList<DatabaseFile> files;
};

// The SQLite library's version and every file open on `db` with its schema version.
std::optional<Error> storeFacts(const QSqlDatabase &db, StoreFacts &out);

} // namespace tarvik
