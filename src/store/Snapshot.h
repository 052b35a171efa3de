#pragma once

#include "KeptQuery.h"

#include <QVariant>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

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

    // Reads every row now and keeps them, so that the record set can be walked later, from
    // before its first row, with the same values and the same failure where a row failed to
    // come; the statement is then free. false where the record set does not read a raw
    // statement or is walked already (then nothing was read).
    bool keepRows();
    // With keepRows(): the rows kept (up to a failure), whether one failed to come, and the
    // record set walked again from before its first row.
    int keptRows() const { return int(m_keptCells.size() / std::size_t(std::max(m_columns, 1))); }
    bool keptFailure() const { return m_failure.has_value(); }
    void rewind() { m_row = -1; }
    // The kept value of a field in a row when every row holds an integer or null there
    // (nullopt for null, in `values` in row order); false otherwise.
    bool keptIntegers(int index, std::vector<std::optional<qint64>> &values) const;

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
    // The kept rows: each value's SQLite type and number, a text or blob in m_keptOther;
    // m_row the current one (-1 before the first); m_columns per row.
    struct Cell
    {
        int type = 0;
        union {
            qint64 integer;
            double real;
            qsizetype other;
        };
    };
    bool m_keeps = false;
    std::vector<Cell> m_keptCells;
    QList<QVariant> m_keptOther;
    int m_columns = 0;
    int m_row = -1;
    const Cell *keptCell(int index) const;
    mutable std::array<std::pair<const char *, int>, 12> m_names{};
    mutable int m_named = 0;
};

// The first column of the first row, or a null QVariant without a row (scalar() on a kept
// statement).
QVariant scalarOf(StatementCache &kept, const QSqlDatabase &db, const QString &sql, std::initializer_list<Bind> binds);

} // namespace tarvik
