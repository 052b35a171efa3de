#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <cmath>

namespace tarvik::test {

// Whether `a` equals `b` within `relative` of b's size (of 1 for a smaller b).
inline bool near(double a, double b, double relative = 1e-9)
{
    return std::fabs(a - b) <= relative * std::max(1.0, std::fabs(b));
}

// Every table of a database file as the sqlite3 shell dumps it: schema and rows, byte for
// byte; the shell's error where it fails.
inline QByteArray dumpOf(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), path, QStringLiteral(".dump")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return "sqlite3 failed: " + p.readAllStandardError();
    return p.readAllStandardOutput();
}

} // namespace tarvik::test
