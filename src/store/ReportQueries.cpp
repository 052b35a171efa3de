/*
 * Opens a database for reports and runs a single reading SELECT on it, bounded in time and rows.
 * run() checks the text first, then has SQLite split off the first statement, and asks the
 * prepared statement whether it only reads. While it executes, a progress handler watches the
 * clock and the caller's wish to go on. The result reaches the caller only when complete.
 */
#include "ReportQueries.h"

#include "Database.h"
#include "Sql.h"
#include "StatementCache.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

namespace tarvik::ReportQueries {

namespace {

// The text with its comments and leading blanks taken off, as far as the first keyword.
QString firstKeyword(const QString &sql)
{
    // A comment that is never closed runs to the end of the text, which leaves an empty keyword.
    int i = 0;
    const int n = int(sql.size());
    while (i < n) {
        if (sql.at(i).isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    int j = i;
    while (j < n && (sql.at(j).isLetter() || sql.at(j) == QLatin1Char('_')))
        ++j;
    return sql.mid(i, j - i).toUpper();
}

sqlite3_stmt *statementOf(const QSqlQuery &q)
{
    const QVariant v = q.result() ? q.result()->handle() : QVariant();
    // constData() is untyped, so the type name must be checked before the cast.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(v.constData());
}

// Whether anything but blanks, semicolons and comments follows the first statement; `first`
// gets that statement's text (Qt's driver refuses any text after it).
bool moreThanOneStatement(const QSqlDatabase &db, const QString &sql, QString &first)
{
    // The early returns below leave the whole text here, for the caller to prepare.
    first = sql;
    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        return false;
    // The tail points into these UTF-8 bytes, so the statement is cut by bytes, not by QString
    // positions. The array must outlive the tail.
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false; // the prepare proper reports it
    }
    sqlite3_finalize(stmt);
    if (tail)
        first = QString::fromUtf8(text.constData(), tail - text.constData());
    // A tail that prepares to nothing is blanks or comments.
    while (tail && *tail) {
        // "SELECT 1; -- end" leaves a tail without a statement and passes; "SELECT 1; SELECT 2"
        // does not. A tail that fails to prepare counts as a second statement. Nothing is stepped
        // here, so nothing runs.
        sqlite3_stmt *next = nullptr;
        const char *rest = nullptr;
        if (sqlite3_prepare_v2(handle, tail, -1, &next, &rest) != SQLITE_OK || next) {
            sqlite3_finalize(next);
            return true;
        }
        if (rest == tail)
            break;
        tail = rest;
    }
    return false;
}

// Stops a query that has run too long or that the window cancelled: SQLite asks every
// thousand steps of its virtual machine.
struct Watch
{
    QElapsedTimer clock;
    const KeepGoing *keepGoing = nullptr;
    qint64 lastAsked = 0;
    bool tooLong = false;
    bool cancelled = false;

    // A nonzero return makes SQLite interrupt the running statement; the flags keep the reason for
    // stopped() to report.
    static int ask(void *self)
    {
        auto *w = static_cast<Watch *>(self);
        const qint64 now = w->clock.elapsed();
        if (now > qint64(QuerySeconds) * 1000) {
            w->tooLong = true;
            return 1;
        }
        // The caller is asked at most every 50 ms, since its answer may cost more than the steps
        // between. An empty function is never called.
        if (w->keepGoing && *w->keepGoing && now - w->lastAsked >= 50) {
            w->lastAsked = now;
            if (!(*w->keepGoing)()) {
                w->cancelled = true;
                return 1;
            }
        }
        return 0;
    }
};

} // namespace

const QString Cancelled = QStringLiteral("The report was cancelled.");

std::optional<Error> open(const QString &localPath, QSqlDatabase &out)
{
    QSqlDatabase db;
    if (auto e = Database::openPlain(localPath, true, db))
        return e;
    QStringList names;
    // On failure the connection is closed here, as `out` does not receive it.
    if (auto e = Database::linkedTables(db, names)) {
        Database::close(db);
        return e;
    }
    Database::applyLinks(db);
    out = db;
    return std::nullopt;
}

std::optional<QString> refusal(const QString &sql)
{
    // Only the first keyword counts, so a query that begins with WITH is refused as well.
    if (firstKeyword(sql) != QLatin1String("SELECT"))
        return QStringLiteral("A report query must be a SELECT statement.");
    return std::nullopt;
}

std::optional<Error> run(const QSqlDatabase &db, const QString &sql, ReportRows &out, const KeepGoing &keepGoing)
{
    if (auto why = refusal(sql))
        return Error::database(*why);
    QString statement;
    if (moreThanOneStatement(db, sql, statement))
        return Error::database(QStringLiteral("A report query must be one statement."));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(statement))
        return errorOf(q);
    // A SELECT can still call a function that writes; SQLite knows which statements do.
    sqlite3_stmt *stmt = statementOf(q);
    // Without a statement handle the question cannot be put to SQLite, so the query is refused.
    if (!stmt || !sqlite3_stmt_readonly(stmt))
        return Error::database(QStringLiteral("A report query must only read."));
    Watch watch;
    watch.keepGoing = &keepGoing;
    watch.clock.start();
    sqlite3 *handle = sqliteHandle(db);
    if (handle)
        sqlite3_progress_handler(handle, 1000, &Watch::ask, &watch);
    // Takes the handler off on every return. Declared after `watch`, it is destroyed before it, so
    // SQLite never keeps a pointer to a Watch that is gone.
    struct Unwatch
    {
        sqlite3 *handle;
        ~Unwatch()
        {
            if (handle)
                sqlite3_progress_handler(handle, 0, nullptr, nullptr);
        }
    } unwatch{handle};
    // An interrupted statement fails with the driver's own error; this puts the reason in its
    // place. The stop can come in exec() or in a later next(), so both places ask.
    const auto stopped = [&]() -> std::optional<Error> {
        if (watch.cancelled)
            return Error::database(Cancelled);
        if (watch.tooLong)
            return Error::database(QStringLiteral("The query ran longer than %1 seconds and was stopped.").arg(QuerySeconds));
        return std::nullopt;
    };
    if (!q.exec())
        return stopped() ? stopped() : errorOf(q);
    // The names come from the statement, so a result without rows still has its columns.
    const QSqlRecord record = q.record();
    ReportRows rows;
    for (int c = 0; c < record.count(); ++c)
        rows.columns << record.fieldName(c);
    while (q.next()) {
        // Exactly QueryRows rows are accepted; one more is an error, not a shortened result.
        if (rows.rows.size() == QueryRows)
            return Error::database(QStringLiteral("The query gives more than %1 rows.").arg(QueryRows));
        QVariantList row;
        row.reserve(rows.columns.size());
        for (int c = 0; c < rows.columns.size(); ++c)
            row << q.value(c);
        rows.rows << std::move(row);
    }
    if (auto e = stopped())
        return e;
    if (q.lastError().isValid())
        return errorOf(q);
    // Every failure above returns before this, leaving `out` as it was.
    out = std::move(rows);
    return std::nullopt;
}

} // namespace tarvik::ReportQueries
