/*
 * Swaps characters that could break a line or reorder text for visible escapes, one UTF-16 unit at
 * a time. The same predicate decides whether a text needs escapes and which units are replaced, so
 * the two public functions agree.
 */
#include "ShownText.h"

#include <algorithm>

namespace tarvik {

namespace {

bool escaped(char16_t c)
{
    // The tested values all fit in one UTF-16 unit; surrogate halves match none of them and pass
    // through unchanged.
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)      // C0, DEL, C1
           || c == 0x061C || c == 0x200E || c == 0x200F          // letter marks
           || (c >= 0x202A && c <= 0x202E)                       // embeddings, overrides
           || (c >= 0x2066 && c <= 0x2069)                       // isolates
           || c == 0x2028 || c == 0x2029;                        // line and paragraph separators
}

} // namespace

bool needsEscapes(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return escaped(c.unicode()); });
}

QString shownName(const QString &text)
{
    if (!needsEscapes(text))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!escaped(c))
            out += ch;
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else
            out += QStringLiteral("\\u") + QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    }
    return out;
}

} // namespace tarvik
