#pragma once

#include "PgServer.h"
#include "core/Context.h"
#include "store/Connections.h"

#include <QTemporaryDir>

namespace tarvik::test {

// A working folder whose master data live on the test server: a new server database filled
// from `dataFile` (a data file; empty: the schema alone), the local file linked to it, and
// the state opened on both as the program opens them (Main_Database, Data_Server,
// Data_Read_Only). `user` is the login the state connects as (the superuser by default).
class SharedFolder
{
public:
    SharedFolder(PgServer &server, const QString &database, const QString &dataFile = {}, int year = 2026,
                 const QString &user = {});
    ~SharedFolder();
    SharedFolder(const SharedFolder &) = delete;
    SharedFolder &operator=(const SharedFolder &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString localPath() const;
    QString conninfo() const { return m_conninfo; }
    // Opens the state on the folder again, as `user` (empty: the superuser); false with error().
    bool reopen(const QString &user = {});
    void close();

    Global_Variables g;
    Connections db;
    RecordingMessages messages;
    Clock clock;
    Context ctx{g, db, messages, clock};

private:
    QString m_database;
    QTemporaryDir m_dir;
    QString m_conninfo;
    QString m_error;
};

} // namespace tarvik::test
