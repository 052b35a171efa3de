/*
 * Creates an empty master store on either back end and leaves an open connection to it in m_db.
 * Each step runs only if the one before succeeded; the first error text is kept and makes ok()
 * false.
 */
#include "MasterStore.h"

#include "store/Database.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "store/ServerSchema.h"

namespace tarvik::test {

MasterStore::MasterStore(Kind kind, PgServer &server, const QString &name)
    : m_kind(kind)
{
    if (kind == Kind::File) {
        m_where = m_dir.filePath(DataFileName);
        if (auto e = Schema::createDataFile(m_where))
            m_error = e->description;
        else if (auto o = Database::openPlain(m_where, false, m_db))
            m_error = o->description;
        return;
    }
    if (!server.isRunning()) {
        m_error = QStringLiteral("the test server is not running");
        return;
    }
    if (!server.createDatabase(name)) {
        m_error = server.error();
        return;
    }
    m_where = server.conninfo(name);
    if (auto e = ServerConnection::open(m_where, m_db))
        m_error = e->description;
    else if (auto c = ServerSchema::create(m_db))
        m_error = c->description;
}

MasterStore::~MasterStore()
{
    if (!m_db.isValid())
        return;
    if (m_kind == Kind::File) {
        Database::close(m_db);
        return;
    }
    // The name is read while the handle is still valid, and m_db is then reset, because
    // removeDatabase() expects no QSqlDatabase object to hold the connection any more.
    const QString connection = m_db.connectionName();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection);
}

} // namespace tarvik::test
