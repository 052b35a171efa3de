/*
 * Converts a dynamically typed value to and from SQL, numbers and text, and compares two of them.
 * The numeric comparisons go through number(), so a side without a numeric value makes them false,
 * while operator== looks at the stored kind and content instead.
 */
#include "Variant.h"

#include "NumberPattern.h"

#include <cmath>

namespace tarvik {

Variant Variant::fromSql(const QVariant &value)
{
    if (value.isNull())
        return null();
    switch (value.typeId()) {
    // Text from the database stays text even when it looks like a number; number() reads "12" as
    // 12 when asked.
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return Variant(value.toString());
    default:
        break;
    }
    // Other types become numbers where Qt can convert them, else text.
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? Variant(d) : Variant(value.toString());
}

std::optional<double> Variant::number() const
{
    switch (m_kind) {
    case Kind::Empty:
        return 0.0;
    case Kind::Null:
        return std::nullopt;
    case Kind::Number:
        return m_number;
    case Kind::Text: {
        bool ok = false;
        // Qt's reading also takes "nan" and "inf", which are no numbers to the data.
        const double d = m_text.trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
        return std::nullopt;
    }
    }
    return std::nullopt;
}

QString Variant::toString() const
{
    switch (m_kind) {
    case Kind::Empty:
    case Kind::Null:
        return {};
    case Kind::Number:
        return generalNumber(m_number);
    case Kind::Text:
        return m_text;
    }
    return {};
}

QVariant Variant::toSql() const
{
    switch (m_kind) {
    // Empty is stored as NULL too, so it comes back through fromSql() as null.
    case Kind::Empty:
    case Kind::Null:
        return QVariant();
    case Kind::Number:
        return m_number;
    case Kind::Text:
        return m_text;
    }
    return {};
}

bool operator==(const Variant &a, const Variant &b)
{
    // Stricter than variantEqual(): empty differs from 0 here, and two nulls are equal.
    return a.m_kind == b.m_kind && a.m_number == b.m_number && a.m_text == b.m_text;
}

// Sets x and y only when it returns true; callers must test the result first, as their && does.
static bool comparable(const Variant &a, const Variant &b, double &x, double &y)
{
    const auto na = a.number();
    const auto nb = b.number();
    if (!na || !nb)
        return false;
    x = *na;
    y = *nb;
    return true;
}

bool variantLess(const Variant &a, const Variant &b)
{
    double x, y;
    return comparable(a, b, x, y) && x < y;
}

bool variantLessOrEqual(const Variant &a, const Variant &b)
{
    double x, y;
    return comparable(a, b, x, y) && x <= y;
}

bool variantEqual(const Variant &a, const Variant &b)
{
    double x, y;
    return comparable(a, b, x, y) && x == y;
}

QString generalNumber(double value)
{
    if (!std::isfinite(value))
        return NotANumberText;
    if (value == 0.0)
        return QStringLiteral("0");
    // Such a value has at most 15 digits and fits qint64 exactly.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    // The fewest digits from 15 on that read back as the same double; 17 always do.
    for (const int digits : {15, 16}) {
        // 0.1 passes with 15 digits, while 0.1 + 0.2 fails both tries and prints as
        // 0.30000000000000004.
        const QString text = QString::number(value, 'g', digits);
        if (text.toDouble() == value)
            return text;
    }
    return QString::number(value, 'g', 17);
}

} // namespace tarvik
