/*
 * Keeps prepared statements so that repeated SQL on one connection is parsed once. Each lookup
 * first lets follow() compare the connection with the one the cache serves, which empties the
 * cache on a change, and then finds or prepares the statement. Caches enter themselves in a
 * registry guarded by a mutex, through which dropConnection() reaches them by connection name.
 * Kept statements belong to the cache: callers reset them but must not finalize them.
 */
#include "StatementCache.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace tarvik {

namespace {

// Every live cache, so that closing a connection reaches the statements kept for it.
std::mutex &registryMutex()
{
    static std::mutex m;
    return m;
}

std::vector<StatementCache *> &registry()
{
    static std::vector<StatementCache *> caches;
    return caches;
}

} // namespace

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // The driver hands out its handle as an untyped QVariant; the type name is what makes the cast
    // below valid, as another driver would put a different pointer there.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

StatementCache::StatementCache()
{
    const std::lock_guard lock(registryMutex());
    registry().push_back(this);
}

StatementCache::~StatementCache()
{
    {
        // The cache leaves the registry before its statements go, so dropConnection() cannot find
        // it half destroyed.
        const std::lock_guard lock(registryMutex());
        auto &caches = registry();
        caches.erase(std::remove(caches.begin(), caches.end(), this), caches.end());
    }
    clear();
}

bool StatementCache::follow(const QSqlDatabase &db, sqlite3 *handle)
{
    // Name and handle are both compared: a connection reopened under its old name can have a new
    // handle, for which the old statements are of no use.
    if (handle != m_handle || db.connectionName() != m_connection) {
        clear();
        m_handle = handle;
        m_connection = handle ? db.connectionName() : QString();
    }
    return m_handle != nullptr;
}

QSqlQuery *StatementCache::query(const QSqlDatabase &db, const QString &sql)
{
    if (!follow(db, sqliteHandle(db)))
        return nullptr;
    const auto found = m_queries.find(sql);
    if (found != m_queries.end())
        return found->second.get();
    auto q = std::make_unique<QSqlQuery>(db);
    q->setForwardOnly(true);
    if (!q->prepare(sql))
        return nullptr;
    return m_queries.emplace(sql, std::move(q)).first->second.get();
}

sqlite3_stmt *StatementCache::statement(const QSqlDatabase &db, const char *sql)
{
    // The text serves as its own key in the map that keyed statements also use, so a key must not
    // equal the text of a different statement.
    return statement(db, std::string(sql), [sql] { return QByteArray(sql); });
}

sqlite3_stmt *StatementCache::statement(const QSqlDatabase &db, const QString &sql)
{
    sqlite3 *handle = sqliteHandle(db);
    if (!follow(db, handle))
        return nullptr;
    const auto found = m_textStatements.find(sql);
    if (found != m_textStatements.end())
        return found->second;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &s, nullptr) != SQLITE_OK) {
        // After a failed preparation `s` is null, which sqlite3_finalize() accepts. Nothing is
        // stored, so the next call tries again.
        sqlite3_finalize(s);
        return nullptr;
    }
    m_textStatements.emplace(sql, s);
    return s;
}

sqlite3_stmt *StatementCache::statement(const QSqlDatabase &db, const std::string &key,
                                        const std::function<QByteArray()> &sql)
{
    sqlite3 *handle = sqliteHandle(db);
    if (!follow(db, handle))
        return nullptr;
    const auto found = m_statements.find(key);
    if (found != m_statements.end())
        return found->second;
    const QByteArray text = sql();
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    m_statements.emplace(key, s);
    return s;
}

void StatementCache::forget(const QString &sql)
{
    m_queries.erase(sql);
}

void StatementCache::clear()
{
    // Counted even when nothing was kept. Holders of raw pointers compare this number before using
    // them, because the statements finalized below leave those pointers dangling.
    ++m_generation;
    m_queries.clear();
    for (const auto &[sql, s] : m_statements)
        sqlite3_finalize(s);
    m_statements.clear();
    for (const auto &[sql, s] : m_textStatements)
        sqlite3_finalize(s);
    m_textStatements.clear();
    m_handle = nullptr;
    m_connection.clear();
}

void StatementCache::dropConnection(const QString &connectionName)
{
    // The lock is held while the caches are emptied; that works because clear() does not take it
    // itself.
    const std::lock_guard lock(registryMutex());
    for (StatementCache *cache : registry())
        if (!cache->m_connection.isEmpty() && cache->m_connection == connectionName)
            cache->clear();
}

} // namespace tarvik
