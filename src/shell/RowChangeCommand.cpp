/*
 * Undoes and redoes a recorded row change through RowChanges, skipping the write when a successful
 * write() has just done it.
 */
#include "RowChangeCommand.h"

#include "store/RowChanges.h"

namespace tarvik {

RowChangeCommand::RowChangeCommand(const QSqlDatabase &db, RowChange change)
    : m_db(db)
    , m_change(std::move(change))
{
    setText(m_change.text);
}

std::optional<Error> RowChangeCommand::write(bool undo)
{
    auto e = RowChanges::apply(m_db, m_change, undo ? RowChanges::Direction::Undo : RowChanges::Direction::Redo);
    m_written = !e;
    return e;
}

void RowChangeCommand::undo()
{
    if (!std::exchange(m_written, false))
        write(true);
    // write() set the flag again; left true, the next redo would skip its write.
    m_written = false;
}

void RowChangeCommand::redo()
{
    // QUndoStack::push calls redo() at once, so the first call only marks the command as pushed.
    if (!std::exchange(m_pushed, true))
        return;
    if (!std::exchange(m_written, false))
        write(false);
    m_written = false;
}

} // namespace tarvik
