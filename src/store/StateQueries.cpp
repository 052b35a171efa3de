/*
 * Holds small queries on the local file and the master data: the currency shown for a unit, the
 * last unit used, whether a unit has outlays, the local list of business units and the linked data
 * files. Most functions return an Error and fill a reference argument. The prefix main. names the
 * local file's own tables in SQLite. Refilling the unit list deletes and inserts inside one
 * transaction.
 */
#include "StateQueries.h"

#include "Database.h"
#include "Sql.h"

namespace tarvik {

// Failures go to `messages`, not to the caller, and g.Currency_Abbreviation then keeps its former
// value. The driver's error and a missing currency get different messages.
void Load_Currency_Abbreviation(const QSqlDatabase &db, Global_Variables &g, Messages &messages)
{
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("SELECT Abbreviation FROM Currency WHERE ID = :id ORDER BY ID"),
                      {{":id", g.Current_Currency_ID}})) {
        messages.error(*e, QStringLiteral(": "));
        return;
    }
    if (!q.next()) {
        messages.plain(QStringLiteral("There is no currency information for the selected Business Unit"));
        return;
    }
    g.Currency_Abbreviation = Variant::fromSql(q.value(0));
}

std::optional<Error> lastUnit(const QSqlDatabase &db, int &unitId)
{
    QVariant v;
    if (auto e = scalar(db, QStringLiteral("SELECT Unit_ID FROM main.Last_Unit WHERE Row_ID = 1"), v))
        return e;
    // A missing row or a NULL turns into 0 here.
    unitId = v.toInt();
    return std::nullopt;
}

// An UPDATE alone: if the row with Row_ID 1 is missing, nothing is stored and no error is
// returned.
std::optional<Error> saveLastUnit(const QSqlDatabase &db, int unitId)
{
    return execute(db, QStringLiteral("UPDATE main.Last_Unit SET Unit_ID = :unit WHERE Row_ID = 1"), {{":unit", unitId}});
}

// The inner joins need a row at each level, so a unit with investments but no Sub_Investment gives
// false, as does an unknown unit. LIMIT 1 stops at the first match.
std::optional<Error> unitHasOutlays(const QSqlDatabase &db, int unitId, bool &hasOutlays)
{
    QSqlQuery q(db);
    if (auto e = exec(q,
                      QStringLiteral("SELECT 1 FROM Business_Units b JOIN Investment i ON i.BU_ID = b.ID "
                                     "JOIN Sub_Investment s ON s.Investment_ID = i.ID WHERE b.ID = :unit LIMIT 1"),
                      {{":unit", unitId}}))
        return e;
    hasOutlays = q.next();
    return std::nullopt;
}

} // namespace tarvik

namespace tarvik {

// One statement cannot span two connections, so the rows are read on `master` and written one by
// one on `local`.
std::optional<Error> refillBusinessUnitsLocal(const QSqlDatabase &local, const QSqlDatabase &master)
{
    // With the same connection a single INSERT from a SELECT does the work.
    if (local.connectionName() == master.connectionName())
        return refillBusinessUnitsLocal(local);
    // The SELECT runs before the local transaction begins, so a master that cannot be read leaves
    // the old list in place.
    QSqlQuery read(master);
    if (auto e = exec(read, QStringLiteral("SELECT ID, Name, Qualified, Selected, Shares, Debt, Currency_ID "
                                           "FROM Business_Units ORDER BY ID")))
        return e;
    Transaction t(local);
    if (auto e = t.begun())
        return e;
    if (auto e = execute(local, QStringLiteral("DELETE FROM main.Business_Units_Local")))
        return e;
    QSqlQuery write(local);
    if (!write.prepare(QStringLiteral("INSERT INTO main.Business_Units_Local (ID, Name, Qualified, Selected, Shares, "
                                      "Debt, CashFlowCheck, Currency_id) VALUES (?, ?, ?, ?, ?, ?, 'Not Checked', ?)")))
        return errorOf(write);
    while (read.next()) {
        // The seven columns read match the seven placeholders in order. CashFlowCheck is a literal
        // in the text and takes none, so column 6, Currency_ID, goes to the last placeholder.
        for (int i = 0; i < 7; ++i)
            write.bindValue(i, read.value(i));
        if (!write.exec())
            return errorOf(write);
    }
    // Drops the prepared INSERT, so that it is not open on the local file during the commit.
    write = QSqlQuery();
    return t.commit();
}

std::optional<Error> refillBusinessUnitsLocal(const QSqlDatabase &db)
{
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    if (auto e = execute(db, QStringLiteral("DELETE FROM main.Business_Units_Local")))
        return e;
    if (auto e = execute(
            db,
            QStringLiteral("INSERT INTO main.Business_Units_Local (ID, Name, Qualified, Selected, Shares, Debt, "
                           "CashFlowCheck, Currency_id) SELECT ID, Name, Qualified, Selected, Shares, Debt, "
                           ":check, Currency_ID FROM Business_Units ORDER BY ID"),
            {{":check", QStringLiteral("Not Checked")}}))
        return e;
    return t.commit();
}

} // namespace tarvik

namespace tarvik {
std::optional<Error> linkedDataFiles(const QSqlDatabase &db, QStringList &paths)
{
    paths.clear();
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("SELECT Connect FROM main.Linked_Tables ORDER BY rowid")))
        return e;
    while (q.next()) {
        // Several linked tables may name the same file; each path is listed once, in the order of
        // its first link, and an empty path is skipped.
        const QString path = Database::connectPath(q.value(0).toString(), Database::localPathOf(db));
        if (!path.isEmpty() && !paths.contains(path))
            paths << path;
    }
    return std::nullopt;
}

std::optional<Error> probeLinkedTables(const QString &localPath)
{
    QSqlDatabase probe;
    if (auto e = Database::open(localPath, probe))
        return e;
    std::optional<Error> e;
    {
        // The block ends the query before the connection is closed, as Qt requires. The error is
        // held in `e`, so the probe is closed after a failed query too.
        QSqlQuery q(probe);
        e = exec(q, QStringLiteral("SELECT * FROM Business_Units LIMIT 1"));
    }
    Database::close(probe);
    return e;
}
} // namespace tarvik
