#pragma once

#include <QVariant>

struct sqlite3_stmt;

namespace tarvik {

enum class Bound { Yes, Failed, NotDirect };

// Binds `value` as Qt's SQLite driver binds a value of its type (a value that is null to Qt
// as NULL, a short as its text); NotDirect for the types that driver converts otherwise.
Bound bindAsQt(sqlite3_stmt *s, int position, const QVariant &value);

} // namespace tarvik
