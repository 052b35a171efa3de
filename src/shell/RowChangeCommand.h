#pragma once

#include "core/Error.h"
#include "core/RowChange.h"

#include <QSqlDatabase>
#include <QUndoCommand>

#include <optional>

namespace tarvik {

// One recorded change of the master data on the undo stack. Its first redo is the change
// itself, already written when it is pushed.
class RowChangeCommand : public QUndoCommand
{
public:
    RowChangeCommand(const QSqlDatabase &db, RowChange change);

    // Writes the undo (or the redo) now, so that a refusal can be shown before the stack
    // moves; the stack's own undo() or redo() that follows then writes nothing.
    std::optional<Error> write(bool undo);

    void undo() override;
    void redo() override;

private:
    const QSqlDatabase &m_db;
    RowChange m_change;
    bool m_pushed = false;
    bool m_written = false;
};

} // namespace tarvik
