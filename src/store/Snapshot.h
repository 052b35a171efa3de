#pragma once

#include "KeptQuery.h"

#include <QVariant>

#include <array>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace tarvik {

// A read-only, forward-only record set over one query: "move first" and "next", and field
// values of the current row; reading with no current row is the database failure.
//
// It reads a raw statement kept in `kept` and gives what QSqlQuery would: the values bound
// as Qt's SQLite driver binds them, the fields as the same QVariants (integers as qlonglong,
// reals as double, texts as QString, NULL as a null QString, blobs as QByteArray), the same
// failures. Where it cannot keep to that (a value of a type the driver converts in its own
// way, a statement that does not prepare, one still being read) it runs a QSqlQuery instead.
class Snapshot
{
public:
    // Runs the query; its failure throws the database EngineError.
    Snapshot(StatementCache &kept, const QSqlDatabase &db, const QString &sql, std::initializer_list<Bind> binds);
    ~Snapshot();
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;

    // true when there is a row.
    bool moveFirst() { return advance(); }
    bool moveNext() { return advance(); }
    bool eof() const { return !m_atRow; }
    QVariant field(const char *name) const;
    QVariant field(int index) const;
    // A field of the current row that SQLite holds as an integer or a real, as a double,
    // without making the QVariant of field(); nullopt for anything else, and wherever field()
    // would fail (read it with field() then).
    std::optional<double> number(int index) const;
    // The index of the field QSqlRecord::indexOf finds for `name`, or -1.
    int indexOf(const char *name) const;

private:
    bool runDirect(sqlite3_stmt *s, std::initializer_list<Bind> binds);
    bool advance();
    // The index field(name) reads, looked up once per name: the columns do not change
    // between the rows of one query.
    int fieldIndex(const char *name) const;

    // The statement is valid while the cache's generation stays (its connection open).
    bool statementValid() const;

    const StatementCache &m_kept;
    quint64 m_generation = 0;
    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    // The direct reading's state as QSqlQuery keeps it: the first row is fetched when the
    // query runs; after the last row (or a failure) nothing is fetched any more.
    bool m_firstFetched = false;
    bool m_firstIsRow = false;
    bool m_afterLast = false;
    std::optional<Error> m_failure;

    std::optional<KeptQuery> m_query;
    bool m_atRow = false;
    mutable std::array<std::pair<const char *, int>, 12> m_names{};
    mutable int m_named = 0;
};

// The first column of the first row, or a null QVariant without a row (scalar() on a kept
// statement).
QVariant scalarOf(StatementCache &kept, const QSqlDatabase &db, const QString &sql, std::initializer_list<Bind> binds);

} // namespace tarvik
