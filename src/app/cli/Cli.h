#pragma once

#include "core/Error.h"

#include <QMap>
#include <QSqlDatabase>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace tarvik::cli {

// Exit codes: 0 done, 1 refused input, 2 a failed calculation run.
inline constexpr int Ok = 0;
inline constexpr int BadInput = 1;
inline constexpr int EngineFailed = 2;

QTextStream &out();
QTextStream &err();

// Options of the form --name value, and the positional arguments.
struct Arguments
{
    QStringList positional;
    QMap<QString, QString> options;
    QStringList flags;
    QString error;

    bool has(const QString &flag) const { return flags.contains(flag); }
    QString value(const QString &name, const QString &fallback = {}) const { return options.value(name, fallback); }
};
// `valueOptions` take a value; every other "--x" is a flag.
Arguments parse(const QStringList &args, const QStringList &valueOptions);

// A business unit as the commands name it.
struct Unit
{
    int id = 0;
    QString name;
    int currencyId = 0;   // 0 when the unit has none
};
// A unit by ID (an all-digit value that is an ID) or else by name, exactly or, when that
// finds none, ignoring case if only one unit matches. `found` stays empty when none does.
std::optional<Error> findUnit(const QSqlDatabase &db, const QString &key, std::optional<Unit> &found);

// The quantity choices of the Number Format dialog and the benchmarking window.
struct Quantity
{
    const char *name;
    qint32 divisor;
    const char *suffix;
};
// By its name (single, thousand, million, billion); null for any other.
const Quantity *findQuantity(const QString &name);

int init(const QStringList &args);
int units(const QStringList &args);
int calculate(const QStringList &args);

} // namespace tarvik::cli
