#pragma once

#include "app/cli/Cli.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QStringList>
#include <QTextStream>

namespace tarvik::test {

// What one run of tarvik-cli gave: its exit code (-1 when it did not finish in time)
// and its output.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// One command line run in this process, its output streams read into the result; in the C
// locale, as the program runs in C.UTF-8, whatever the test set as its own default.
inline Run cli(const QStringList &args)
{
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    Run r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    r.code = cli::run(args, out, err);
    out.flush();
    err.flush();
    QLocale::setDefault(before);
    return r;
}

// The real tarvik-cli process, for what only a process shows (exit codes as the shell sees
// them, signals, the terminal). It runs in the C.UTF-8 locale; one still running after
// `timeoutMs` is killed (code -1).
inline Run process(const QStringList &args, int timeoutMs = 60000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TARVIK_CLI), args);
    Run r;
    if (!p.waitForFinished(timeoutMs))
        return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The run's output read as one JSON object.
inline QJsonObject json(const Run &r)
{
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

} // namespace tarvik::test
