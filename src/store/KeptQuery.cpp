#include "KeptQuery.h"

namespace tarvik {

KeptQuery::KeptQuery(StatementCache &kept, const QSqlDatabase &db, const QString &sql,
                     std::initializer_list<Bind> binds, bool forwardOnly)
    : m_kept(kept)
    , m_query(kept.query(db, sql))
{
    m_generation = kept.generation();
    if (m_query && !m_query->isActive()) {
        if (auto e = execPrepared(*m_query, binds)) {
            // The driver may have given up the statement (it finalizes one it cannot reset).
            m_query = nullptr;
            kept.forget(sql);
            throw EngineError(*e);
        }
        return;
    }
    m_own.emplace(db);
    m_own->setForwardOnly(forwardOnly);
    m_query = &*m_own;
    if (auto e = exec(*m_query, sql, binds))
        throw EngineError(*e);
}

KeptQuery::~KeptQuery()
{
    if (m_query && !m_own && valid())
        m_query->finish();
}

} // namespace tarvik
