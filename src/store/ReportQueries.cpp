/*
 * Opens a database for report queries and runs them under two checks. The text must begin with
 * SELECT, which is tested before anything is prepared, and the prepared statement must be one
 * SQLite calls read-only, which is tested before it is executed. Rows are gathered completely
 * before the caller sees them.
 */
#include "ReportQueries.h"

#include "Database.h"
#include "Sql.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

namespace tarvik::ReportQueries {

namespace {

// The text with its comments and leading blanks taken off, as far as the first keyword.
QString firstKeyword(const QString &sql)
{
    int i = 0;
    const int n = int(sql.size());
    while (i < n) {
        if (sql.at(i).isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            // Stops at the line break, which the next round skips as a blank.
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            // A comment that is never closed takes the rest of the text, which leaves an empty
            // keyword and so a refusal.
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    int j = i;
    // Ends at the first other character, so "select*" gives SELECT; a query that starts with WITH
    // gives WITH and is refused.
    while (j < n && (sql.at(j).isLetter() || sql.at(j) == QLatin1Char('_')))
        ++j;
    return sql.mid(i, j - i).toUpper();
}

sqlite3_stmt *statementOf(const QSqlQuery &q)
{
    const QVariant v = q.result() ? q.result()->handle() : QVariant();
    // The cast below holds only for this exact pointer type, so a handle of another kind gives
    // null, which run() refuses.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(v.constData());
}

} // namespace

std::optional<Error> open(const QString &localPath, QSqlDatabase &out)
{
    QSqlDatabase db;
    if (auto e = Database::openPlain(localPath, true, db))
        return e;
    QStringList names;
    if (auto e = Database::linkedTables(db, names)) {
        // `out` is not set yet, so the connection has to be closed here.
        Database::close(db);
        return e;
    }
    Database::applyLinks(db);
    out = db;
    return std::nullopt;
}

std::optional<QString> refusal(const QString &sql)
{
    if (firstKeyword(sql) != QLatin1String("SELECT"))
        return QStringLiteral("A report query must be a SELECT statement.");
    return std::nullopt;
}

std::optional<Error> run(const QSqlDatabase &db, const QString &sql, ReportRows &out)
{
    if (auto why = refusal(sql))
        return Error::database(*why);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return errorOf(q.lastError());
    // A SELECT can still call a function that writes; SQLite knows which statements do.
    sqlite3_stmt *stmt = statementOf(q);
    if (!stmt || !sqlite3_stmt_readonly(stmt))
        return Error::database(QStringLiteral("A report query must only read."));
    if (!q.exec())
        return errorOf(q.lastError());
    // Taken before the first next(), so the column names are there even when no row follows.
    const QSqlRecord record = q.record();
    ReportRows rows;
    for (int c = 0; c < record.count(); ++c)
        rows.columns << record.fieldName(c);
    while (q.next()) {
        QVariantList row;
        row.reserve(rows.columns.size());
        for (int c = 0; c < rows.columns.size(); ++c)
            row << q.value(c);
        rows.rows << std::move(row);
    }
    if (q.lastError().isValid())
        return errorOf(q.lastError());
    // Reached only when reading ended without an error; until then the caller's `out` is
    // unchanged.
    out = std::move(rows);
    return std::nullopt;
}

} // namespace tarvik::ReportQueries
