#pragma once

#include <QString>
#include <QStringList>

namespace tarvik {

// Distinct numbers per kind of failure, shown as "number description".
namespace ErrorNumber {
inline constexpr int InvalidArgument = 5;   // a helper called with an argument it cannot use
inline constexpr int Overflow = 6;
inline constexpr int IndexOutOfRange = 9;
inline constexpr int DivisionByZero = 11;
inline constexpr int TypeMismatch = 13;
inline constexpr int FileAccess = 75;        // a file that cannot be read or written
inline constexpr int InvalidUseOfNull = 94;
inline constexpr int Database = 3000;       // any failure reported by the database engine
inline constexpr int FileNotFound = 3024;
inline constexpr int ExternalProgram = 3100; // no program of the system opens an address
// A master row written since the caller read it (its Row_Version moved on), or deleted since:
// nothing was written. The window asks what to do.
inline constexpr int ChangedByOther = 3197;
inline constexpr int DeletedByOther = 3198;
// The shared data server stopped, cut off or not answering: the step was not done.
inline constexpr int ServerUnreachable = 3199;
} // namespace ErrorNumber

struct Error
{
    int number = 0;
    QString description;
    // Where a run failed, innermost last ("table Cash_Flow_Results", "year 2020", "field
    // Sales"); the run that reports the error adds its unit and joins them to the description.
    QStringList where = {};

    // The description with the places: "Type mismatch (unit Mill, field IWACC)".
    QString located() const
    {
        return where.isEmpty() ? description : description + QStringLiteral(" (") + where.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    static Error invalidArgument() { return {ErrorNumber::InvalidArgument, QStringLiteral("Invalid procedure call or argument")}; }
    static Error overflow() { return {ErrorNumber::Overflow, QStringLiteral("Overflow")}; }
    static Error indexOutOfRange() { return {ErrorNumber::IndexOutOfRange, QStringLiteral("Subscript out of range")}; }
    static Error divisionByZero() { return {ErrorNumber::DivisionByZero, QStringLiteral("Division by zero")}; }
    static Error typeMismatch() { return {ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch")}; }
    static Error invalidUseOfNull() { return {ErrorNumber::InvalidUseOfNull, QStringLiteral("Invalid use of Null")}; }
    static Error database(const QString &description) { return {ErrorNumber::Database, description}; }
    static Error changedByOther()
    {
        return {ErrorNumber::ChangedByOther, QStringLiteral("The row was changed by another user since it was read.")};
    }
    static Error deletedByOther()
    {
        return {ErrorNumber::DeletedByOther, QStringLiteral("The row was deleted by another user since it was read.")};
    }
};

// Thrown by the calculation engine's steps and caught by its drivers, which show the
// error report; never crosses into a window.
struct EngineError : Error
{
    EngineError(Error e) : Error(std::move(e)) {}
    EngineError(int n, QString d) : Error{n, std::move(d)} {}
};

} // namespace tarvik
