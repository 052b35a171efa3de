/*
 * Runs one query on a raw SQLite statement borrowed from the cache and gives its rows as
 * QVariants, or hands the query to a QSqlQuery when the raw path declines it. The constructor
 * already steps to the first row; advance() then hands out that row, steps on, or walks the rows
 * that keepRows() stored. The reading methods take their values from whichever of these sources is
 * in use. The statement stays the cache's property, so the cache's generation is compared before
 * the pointer is used, and the statement is reset at the end of the rows. keepRows() has to come
 * before the first advance().
 */
#include "Snapshot.h"

#include "QtBinding.h"

#include <QSqlRecord>

#include <sqlite3.h>

namespace tarvik {

namespace {

// The record set's methods return values, so an Error can leave them only as an exception.
[[noreturn]] void raise(const Error &e)
{
    throw EngineError(e);
}

Error noCurrentRecord()
{
    return Error::database(QStringLiteral("No current record."));
}

Error connectionGone()
{
    return Error::database(QStringLiteral("The calculation needs an open SQLite connection"));
}

// ASCII without double quotes.
bool isPlainAscii(const char *text)
{
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // as below 0x80.
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80 || *text == '"')
            return false;
    return true;
}

// A column of the current row as Qt's SQLite driver gives it.
QVariant columnValue(sqlite3_stmt *s, int i)
{
    // The type is asked before any value is read, because SQLite leaves it undefined once a read
    // has converted the value.
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_BLOB: {
        const char *data = static_cast<const char *>(sqlite3_column_blob(s, i));
        // Copies the bytes, since SQLite's pointer ends with the next step or reset.
        return QByteArray(data, sqlite3_column_bytes(s, i));
    }
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(s, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(s, i));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default: {
        const auto *text = static_cast<const QChar *>(sqlite3_column_text16(s, i));
        // SQLite counts bytes and QString counts UTF-16 units, so 10 bytes make a length of 5.
        return QString(text, sqlite3_column_bytes16(s, i) / qsizetype(sizeof(QChar)));
    }
    }
}

} // namespace

Snapshot::Snapshot(StatementCache &kept, const QSqlDatabase &db, const QString &sql, std::initializer_list<Bind> binds)
    : m_kept(kept)
{
    sqlite3_stmt *s = kept.statement(db, sql);
    // Read after statement(), so that the number belongs to the pointer just obtained.
    m_generation = kept.generation();
    // A busy statement is in the middle of another reader's rows; binding to it would fail and
    // stepping it would take rows from that reader.
    if (s && !sqlite3_stmt_busy(s) && runDirect(s, binds))
        return;
    m_statement = nullptr;
    m_query.emplace(kept, db, sql, binds, true);
}

// Binds the values and takes the first step. False is returned only before that step, so the
// caller can still run the whole query through QSqlQuery without running it twice. True means the
// query ran, with or without a row; a failure is thrown.
bool Snapshot::runDirect(sqlite3_stmt *s, std::initializer_list<Bind> binds)
{
    sqlite3 *handle = sqlite3_db_handle(s);
    // Qt matches the values to the placeholders by name; a count that differs is its error.
    if (sqlite3_bind_parameter_count(s) != int(binds.size()))
        return false;
    for (const auto &[name, value] : binds) {
        const int position = sqlite3_bind_parameter_index(s, name);
        if (position == 0)
            return false;
        const Bound b = bindAsQt(s, position, value);
        if (b == Bound::NotDirect) {
            // Values bound before this one must not stay behind in a statement that the cache
            // keeps.
            sqlite3_clear_bindings(s);
            return false;
        }
        if (b == Bound::Failed) {
            // The message is read first, because a later call on the connection may replace it.
            const Error e = Error::database(QString::fromUtf8(sqlite3_errmsg(handle)));
            sqlite3_clear_bindings(s);
            raise(e);
        }
    }
    m_handle = handle;
    m_statement = s;
    // The query runs and fetches its first row, as QSqlQuery::exec() does.
    m_firstFetched = true;
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        m_firstIsRow = true;
        return true;
    }
    // For an empty result both flags work together: the first advance() finds m_firstIsRow false,
    // and later ones stop at m_afterLast.
    m_afterLast = true;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(s);
        return true;
    }
    QString message;
    // As in Qt's driver, the reset comes first for these two codes, since SQLite may give the
    // specific message only then. For other codes the message is read before the reset can change
    // it.
    if (rc == SQLITE_CONSTRAINT || rc == SQLITE_ERROR) {
        sqlite3_reset(s);
        message = QString::fromUtf8(sqlite3_errmsg(handle));
    } else {
        message = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_reset(s);
    }
    // The throw leaves the constructor, so the destructor will not run; the reset above is what
    // frees the statement for its next user.
    m_statement = nullptr;
    raise(Error::database(message));
}

Snapshot::~Snapshot()
{
    // After a change of generation the pointer may be dead. With kept rows the statement was reset
    // long ago and may be serving another reader, whom a reset here would cut off.
    if (m_statement && !m_keeps && statementValid())
        sqlite3_reset(m_statement);
}

bool Snapshot::statementValid() const
{
    return m_kept.generation() == m_generation;
}

// With `shared` the caller promises that the columns below it depend on column 0 alone. Where
// column 0 repeats the integer of the row before, those cells are copied instead of read. With
// shared = 3 and keys 7, 7, 8, the second row copies columns 1 and 2 from the first, and the third
// reads all its columns. A value of 0 or 1 shares nothing.
bool Snapshot::keepRows(int shared)
{
    // Once advance() has handed out the first row, m_firstFetched is false and the rows can no
    // longer be kept from the start.
    if (m_query || !m_statement || m_keeps || !m_firstFetched || !statementValid())
        return false;
    m_columns = sqlite3_column_count(m_statement);
    m_keeps = true;
    m_firstFetched = false;
    bool atRow = m_firstIsRow;
    shared = std::min(shared, m_columns);
    while (atRow) {
        const std::size_t start = m_keptCells.size();
        for (int i = 0; i < m_columns; ++i) {
            if (i > 0 && i < shared && start > 0) {
                const Cell &key = m_keptCells[start];
                const Cell &keyBefore = m_keptCells[start - std::size_t(m_columns)];
                if (key.type == SQLITE_INTEGER && keyBefore.type == SQLITE_INTEGER && key.integer == keyBefore.integer) {
                    // A copied text or blob cell carries the same index into m_keptOther, so the
                    // value is stored once for a run of equal keys.
                    const Cell same = m_keptCells[start - std::size_t(m_columns) + std::size_t(i)];
                    m_keptCells.push_back(same);
                    continue;
                }
            }
            Cell c;
            c.type = sqlite3_column_type(m_statement, i);
            switch (c.type) {
            case SQLITE_INTEGER:
                c.integer = sqlite3_column_int64(m_statement, i);
                break;
            case SQLITE_FLOAT:
                c.real = sqlite3_column_double(m_statement, i);
                break;
            case SQLITE_NULL:
                c.integer = 0;
                break;
            default:
                // The size before the append is the place the new value gets: with 4 values
                // stored, this one becomes number 4.
                c.other = m_keptOther.size();
                m_keptOther.append(columnValue(m_statement, i));
            }
            m_keptCells.push_back(c);
        }
        if (m_afterLast)
            break;
        // The next row, as advance() fetches it; its failure is kept for the walk.
        const int rc = sqlite3_step(m_statement);
        atRow = rc == SQLITE_ROW;
        if (atRow)
            continue;
        m_afterLast = true;
        if (rc == SQLITE_DONE) {
            sqlite3_reset(m_statement);
        } else if (rc == SQLITE_CONSTRAINT || rc == SQLITE_ERROR) {
            sqlite3_reset(m_statement);
            m_failure = Error::database(QString::fromUtf8(sqlite3_errmsg(m_handle)));
        } else {
            m_failure = Error::database(QString::fromUtf8(sqlite3_errmsg(m_handle)));
            sqlite3_reset(m_statement);
        }
    }
    m_afterLast = true;
    m_row = -1;
    return true;
}

// Cells lie row after row: with 4 columns, row 2 and column 1 is cell 2 * 4 + 1 = 9. The upper end
// of m_row is not tested here, so callers check m_atRow first.
const Snapshot::Cell *Snapshot::keptCell(int index) const
{
    if (index < 0 || index >= m_columns || m_row < 0)
        return nullptr;
    return &m_keptCells[std::size_t(m_row) * std::size_t(m_columns) + std::size_t(index)];
}

bool Snapshot::keptIntegers(int index, std::vector<std::optional<qint64>> &values) const
{
    values.clear();
    if (!m_keeps || index < 0 || index >= m_columns)
        return false;
    // Goes down one column by steps of a whole row: with 3 columns and index 1 it visits cells 1,
    // 4, 7. A real, text or blob ends the walk with `values` partly filled, so the list counts
    // only when the result is true.
    for (std::size_t at = std::size_t(index); at < m_keptCells.size(); at += std::size_t(m_columns)) {
        const Cell &c = m_keptCells[at];
        if (c.type == SQLITE_INTEGER)
            values.push_back(c.integer);
        else if (c.type == SQLITE_NULL)
            values.push_back(std::nullopt);
        else
            return false;
    }
    return true;
}

// Builds a smaller record set from chosen (row, column) cells, given row by row with names.size()
// cells to a row: 2 names and 6 cells make 3 rows. A column must lie below m_columns, as a larger
// one would land in a later row. The part has no statement, but it shares the cache and generation
// and so ends with the same connection.
std::unique_ptr<Snapshot> Snapshot::keptPart(std::vector<QByteArray> names,
                                             const std::vector<std::pair<int, int>> &cells) const
{
    // A part has no place for the kept failure, so none is made from rows that broke off.
    if (!m_keeps || m_failure || names.empty())
        return nullptr;
    std::unique_ptr<Snapshot> part(new Snapshot(m_kept));
    part->m_generation = m_generation;
    part->m_handle = m_handle;
    part->m_keeps = true;
    part->m_afterLast = true;
    part->m_columns = int(names.size());
    part->m_keptNames = std::move(names);
    part->m_keptCells.reserve(cells.size());
    for (const auto &[row, column] : cells) {
        Cell c = m_keptCells.at(std::size_t(row) * std::size_t(m_columns) + std::size_t(column));
        if (c.type != SQLITE_INTEGER && c.type != SQLITE_FLOAT && c.type != SQLITE_NULL) {
            // The index is renumbered for the part's own list: value 9 of the source may be value
            // 0 here.
            part->m_keptOther.append(m_keptOther.at(c.other));
            c.other = part->m_keptOther.size() - 1;
        }
        part->m_keptCells.push_back(c);
    }
    return part;
}

bool Snapshot::advance()
{
    if (m_keeps) {
        // Cleared before anything can throw, so that a failed move leaves no current row.
        m_atRow = false;
        if (!statementValid())
            raise(connectionGone());
        // Stops one past the last row: with 2 rows m_row goes 0, 1, 2 and then stays at 2, so
        // further calls keep reporting the end or the failure.
        if (m_row < keptRows())
            ++m_row;
        if (m_row < keptRows()) {
            m_atRow = true;
            return true;
        }
        if (m_failure)
            raise(*m_failure);
        return false;
    }
    if (m_query && !m_query->valid())
        raise(connectionGone());
    if (m_query) {
        QSqlQuery &q = m_query->query();
        m_atRow = q.next();
        // next() returns false both at the end and on a failure; lastError() tells them apart.
        if (!m_atRow && q.lastError().isValid())
            raise(errorOf(q));
        return m_atRow;
    }
    m_atRow = false;
    if (!statementValid())
        raise(connectionGone());
    // The constructor has already fetched this row; a step here would skip it.
    if (m_firstFetched) {
        m_firstFetched = false;
        m_atRow = m_firstIsRow;
        return m_atRow;
    }
    // SQLite would run a finished statement again from its first row if it were stepped once more.
    if (m_afterLast) {
        if (m_failure)
            raise(*m_failure);
        return false;
    }
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        m_atRow = true;
        return true;
    }
    m_afterLast = true;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_statement);
        return false;
    }
    if (rc == SQLITE_CONSTRAINT || rc == SQLITE_ERROR) {
        sqlite3_reset(m_statement);
        m_failure = Error::database(QString::fromUtf8(sqlite3_errmsg(m_handle)));
    } else {
        m_failure = Error::database(QString::fromUtf8(sqlite3_errmsg(m_handle)));
        sqlite3_reset(m_statement);
    }
    raise(*m_failure);
}

QVariant Snapshot::field(const char *name) const
{
    if (!m_atRow)
        raise(noCurrentRecord());
    const int index = fieldIndex(name);
    // A missing field is no empty value: a file made elsewhere may lack a column.
    if (index < 0)
        raise(Error::database(QStringLiteral("Item not found in this collection: %1").arg(QLatin1String(name))));
    return field(index);
}

QVariant Snapshot::field(int index) const
{
    if (!m_atRow)
        raise(noCurrentRecord());
    if (m_query ? !m_query->valid() : !statementValid())
        raise(connectionGone());
    if (m_query)
        return m_query->query().value(index);
    if (m_keeps) {
        const Cell *c = keptCell(index);
        if (!c)
            return {};
        switch (c->type) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(c->integer));
        case SQLITE_FLOAT:
            return QVariant(c->real);
        case SQLITE_NULL:
            return QVariant(QMetaType::fromType<QString>());
        default:
            return m_keptOther.at(c->other);
        }
    }
    // An index out of range gives an invalid QVariant, whereas a NULL field gives a null QString.
    if (index < 0 || index >= sqlite3_column_count(m_statement))
        return {};
    return columnValue(m_statement, index);
}

// An integer beyond 2^53 may be rounded in the double; field() gives it exactly.
std::optional<double> Snapshot::number(int index) const
{
    if (m_keeps) {
        const Cell *c = m_atRow && statementValid() ? keptCell(index) : nullptr;
        if (c && c->type == SQLITE_INTEGER)
            return double(c->integer);
        if (c && c->type == SQLITE_FLOAT)
            return c->real;
        return std::nullopt;
    }
    if (!m_atRow || m_query || !statementValid() || index < 0 || index >= sqlite3_column_count(m_statement))
        return std::nullopt;
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_INTEGER:
        return double(sqlite3_column_int64(m_statement, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, index);
    default:
        return std::nullopt;
    }
}

int Snapshot::indexOf(const char *name) const
{
    if (m_query ? !m_query->valid() : !statementValid())
        raise(connectionGone());
    if (m_query)
        return m_query->query().record().indexOf(QString::fromLatin1(name));
    // As the driver names the fields (without double quotes) and QSqlRecord looks them up,
    // ignoring case; for ASCII names that is comparing their bytes without case.
    const QString wanted = QString::fromLatin1(name);
    // A record set made by keptPart() has no statement and takes its names from m_keptNames.
    const int n = m_statement ? sqlite3_column_count(m_statement) : int(m_keptNames.size());
    for (int i = 0; i < n; ++i) {
        const char *column = m_statement ? sqlite3_column_name(m_statement, i) : m_keptNames[std::size_t(i)].constData();
        if (isPlainAscii(column) && isPlainAscii(name)) {
            if (qstricmp(column, name) == 0)
                return i;
            // Both names are plain, so the slower comparison below could not match either. Among
            // columns of the same name the first one wins.
            continue;
        }
        QString text = QString::fromUtf8(column);
        text.remove(QLatin1Char('"'));
        if (text.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Remembered names are compared by address, not by text, so callers should pass string literals or
// other pointers whose text does not change. The same text at another address merely takes another
// slot. A result of -1 is remembered too, and once the array is full further names are looked up
// at each call.
int Snapshot::fieldIndex(const char *name) const
{
    for (int k = 0; k < m_named; ++k)
        if (m_names[k].first == name)
            return m_names[k].second;
    const int index = indexOf(name);
    if (m_named < int(m_names.size()))
        m_names[m_named++] = {name, index};
    return index;
}

// The destructor of `rows` resets the statement, which is still standing on its first row here.
QVariant scalarOf(StatementCache &kept, const QSqlDatabase &db, const QString &sql, std::initializer_list<Bind> binds)
{
    Snapshot rows(kept, db, sql, binds);
    return rows.moveFirst() ? rows.field(0) : QVariant();
}

} // namespace tarvik
