#pragma once

#include <QMap>
#include <QStringList>
#include <QTextStream>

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

int init(const QStringList &args);
int units(const QStringList &args);
int calculate(const QStringList &args);

} // namespace tarvik::cli
