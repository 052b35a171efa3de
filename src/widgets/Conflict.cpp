/*
 * Compares field values and words the messages for a row that another user changed or deleted. The
 * functions keep no state and write nothing to the database: ask turns the answer into a Choice
 * for the caller to carry out, and the two tell functions only inform.
 */
#include "Conflict.h"

namespace tarvik::Conflict {

bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    bool aNumber = false, bNumber = false;
    const double x = a.toDouble(&aNumber);
    const double y = b.toDouble(&bNumber);
    // The text "1.50" and the number 1.5 are equal here. If either side is no number, both are
    // compared as text, case included.
    if (aNumber && bNumber)
        return x == y;
    return a.toString() == b.toString();
}

Choice ask(Messages &messages, const QString &what)
{
    switch (messages.show(QStringLiteral("This %1 was changed by another user since you opened it.").arg(what),
                          Messages::applicationTitle(), Messages::Icon::Exclamation,
                          Messages::Buttons::ReloadOverwriteCancel)) {
    case Messages::Answer::Reload:
        return Choice::Reload;
    case Messages::Answer::Overwrite:
        return Choice::Overwrite;
    // Any other answer counts as Cancel, so neither version is dropped without an explicit choice.
    default:
        return Choice::Cancel;
    }
}

void tellDeleted(Messages &messages, const QString &what)
{
    messages.inform(QStringLiteral("This %1 was deleted by another user since you opened it. Your changes have not "
                                   "been saved.")
                        .arg(what),
                    Messages::applicationTitle(), Messages::Icon::Exclamation);
}

void tellAlreadyDeleted(Messages &messages, const QString &what)
{
    messages.inform(QStringLiteral("This %1 was already deleted by another user.").arg(what),
                    Messages::applicationTitle(), Messages::Icon::Information);
}

} // namespace tarvik::Conflict
