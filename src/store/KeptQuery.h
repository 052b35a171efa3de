#pragma once

#include "store/Sql.h"
#include "store/StatementCache.h"

#include <QSqlQuery>

#include <optional>

namespace tarvik {

// A query run on a Qt statement kept in a StatementCache: the kept one, or, when none can be
// kept for the connection or the kept one is still being read, a query of its own, prepared
// and run as exec() does. A kept query is reset when done, so that it holds no row set; one
// that failed to run is dropped, so that the next run prepares it afresh. A failure throws
// the database EngineError, as exec() reports it. Should the kept query be dropped while it
// is in use (its connection closed), it is no longer touched: valid() tells.
class KeptQuery
{
public:
    KeptQuery(StatementCache &kept, const QSqlDatabase &db, const QString &sql, std::initializer_list<Bind> binds,
              bool forwardOnly);
    ~KeptQuery();
    KeptQuery(const KeptQuery &) = delete;
    KeptQuery &operator=(const KeptQuery &) = delete;

    QSqlQuery &query() { return *m_query; }
    const QSqlQuery &query() const { return *m_query; }
    bool valid() const { return m_own || m_kept.generation() == m_generation; }

private:
    const StatementCache &m_kept;
    quint64 m_generation = 0;
    QSqlQuery *m_query;
    std::optional<QSqlQuery> m_own;
};

} // namespace tarvik
