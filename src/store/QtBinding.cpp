/*
 * Binds one QVariant straight to a raw SQLite statement, choosing the bind call by the variant's
 * type. The result tells a refused bind (Failed) from a type not handled here (NotDirect), so a
 * caller can go through Qt instead.
 */
#include "QtBinding.h"

#include <sqlite3.h>

namespace tarvik {

Bound bindAsQt(sqlite3_stmt *s, int position, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid()) {
        rc = sqlite3_bind_null(s, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::Bool:
            rc = sqlite3_bind_int(s, position, value.toInt());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(s, position, value.toDouble());
            break;
        case QMetaType::UInt:
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(s, position, value.toLongLong());
            break;
        case QMetaType::QString: {
            const QString *text = static_cast<const QString *>(value.constData());
            // A null QString becomes NULL, while an empty one stays an empty text. The length is
            // in bytes: four characters make 8.
            rc = text->isNull() ? sqlite3_bind_null(s, position)
                                : sqlite3_bind_text16(s, position, text->unicode(), int(text->size() * sizeof(QChar)),
                                                      SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::Short: {
            const QString text = value.toString();
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed as this local string is
            // gone before the statement runs.
            rc = sqlite3_bind_text16(s, position, text.unicode(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
            break;
        }
        default:
            return Bound::NotDirect;
        }
    }
    return rc == SQLITE_OK ? Bound::Yes : Bound::Failed;
}

} // namespace tarvik
