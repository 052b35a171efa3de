#pragma once

#include <QString>
#include <QVariant>

namespace tarvik {

// A dynamically typed value: empty, null, a number or a text. Empty counts as 0 and prints
// as nothing; any comparison with null is not true.
class Variant
{
public:
    enum class Kind { Empty, Null, Number, Text };

    Variant() = default;
    Variant(double number) : m_kind(Kind::Number), m_number(number) {}
    Variant(int number) : m_kind(Kind::Number), m_number(number) {}
    Variant(const QString &text) : m_kind(Kind::Text), m_text(text) {}
    static Variant null() { Variant v; v.m_kind = Kind::Null; return v; }
    // A database field's value; SQL NULL becomes null, numbers stay numbers.
    static Variant fromSql(const QVariant &value);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isNumber() const { return m_kind == Kind::Number; }

    // The value used in arithmetic: empty gives 0; null, or a text that is not a number,
    // gives no value (the caller reports invalid use of null or a type mismatch).
    std::optional<double> number() const;
    // Like number(), for callers where a missing value is already ruled out.
    double toDouble() const { return number().value_or(0.0); }
    // Display text: empty and null print as nothing, numbers in their general form.
    QString toString() const;
    QVariant toSql() const;

    friend bool operator==(const Variant &a, const Variant &b);

private:
    Kind m_kind = Kind::Empty;
    double m_number = 0.0;
    QString m_text;
};

// Comparisons under the variant rules: false whenever either side is null or not a number.
bool variantLess(const Variant &a, const Variant &b);
bool variantLessOrEqual(const Variant &a, const Variant &b);
bool variantEqual(const Variant &a, const Variant &b);

// The general form of a number: no grouping, "." as point, 15 significant digits where they
// read back as the same double, else 16 or 17 (which always do); "#NUM!" for NaN and
// infinities.
QString generalNumber(double value);

} // namespace tarvik
