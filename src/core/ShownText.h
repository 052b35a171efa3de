#pragma once

#include <QString>

namespace tarvik {

// A stored text as tables, report headers and messages show it: control characters and the
// characters that reorder the text after them (bidirectional embeddings, overrides, isolates)
// become visible escapes ("\n", "\r", "\t", "\u202E"), so that a name can neither break a
// line or a grid row nor turn the rest of a page around. The stored text stays as it was.
QString shownName(const QString &text);

// Whether shownName changes the text.
bool needsEscapes(const QString &text);

} // namespace tarvik
