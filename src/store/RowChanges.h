#pragma once

#include "core/Error.h"
#include "core/RowChange.h"

#include <QSqlDatabase>

#include <optional>

namespace tarvik::RowChanges {

// The rows the scopes hold now, parents first.
std::optional<Error> capture(const QSqlDatabase &db, const QList<RowScope> &scopes, RowSnapshot &out);

// Records one change: made before it (the rows then), finished after it. A row that is new
// is recorded by starting with its scope's id 0 (no rows) and finishing with its new id.
class Recorder
{
public:
    Recorder(const QSqlDatabase &db, QList<RowScope> scopes);

    // The change, or nothing when the rows did not change (or could not be read: then
    // nothing can be undone either way).
    std::optional<RowChange> finish(const QString &text, const QList<RowScope> &scopes = {});

private:
    QSqlDatabase m_db;
    QList<RowScope> m_scopes;
    RowSnapshot m_before;
    bool m_ok = false;
};

// Files the rows of `before` (as capture read them for `scopes`) as deleted, as an undo files
// a row it takes away: for a delete whose keys take them along (a unit's investments,
// outlays and years), inside the delete's transaction.
std::optional<Error> recordRemoved(const QSqlDatabase &db, const QList<RowScope> &scopes, const RowSnapshot &before);

enum class Direction { Undo, Redo };

// Puts back the rows of one side of the change in one transaction (Undo: those before it),
// after checking that the scopes hold exactly the rows of the other side. When another
// program or user changed them since, nothing is written and the error says what changed.
// Rows with a Row_Version get a version above both sides', so that an editor still holding
// either side sees its save refused. The side written is read back into `change`.
std::optional<Error> apply(const QSqlDatabase &db, RowChange &change, Direction direction);

} // namespace tarvik::RowChanges
