#pragma once

#include "core/Error.h"
#include "core/Messages.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace tarvik {

// What a data window does when a save or delete met another user's write (Row_Version).
namespace Conflict {

// Whether the failure is another user's change or delete rather than an engine error.
inline bool changed(const std::optional<Error> &e)
{
    return e && e->number == ErrorNumber::ChangedByOther;
}
inline bool deleted(const std::optional<Error> &e)
{
    return e && e->number == ErrorNumber::DeletedByOther;
}

// Whether two field values are the same: null equals only null, numbers compare as numbers.
bool sameValue(const QVariant &a, const QVariant &b);

enum class Choice { Reload, Overwrite, Cancel };

// "This <what> was changed by another user since you opened it." with Reload (show the other
// version, the typed edit offered again), Overwrite and Cancel.
Choice ask(Messages &messages, const QString &what);
// A save of a row that is gone: says so; the window keeps the typed edit.
void tellDeleted(Messages &messages, const QString &what);
// A delete of a row that is gone already.
void tellAlreadyDeleted(Messages &messages, const QString &what);

} // namespace Conflict
} // namespace tarvik
