// The master data on a server against the same data in a data file, measured in one run on
// a private PostgreSQL server (Unix socket): Calculate_All of a 2000 x 60 unit (goal: within
// 1.3 times the data file's run), and the `units` command of tarvik-cli as a whole process
// (goal: within 30 ms more than on the data file). Medians of alternating runs.

#include "../GeneratedUnit.h"
#include "support/PgServer.h"
#include "support/SharedFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tarvik;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double timed(const std::function<bool()> &f)
{
    QElapsedTimer t;
    t.start();
    if (!f())
        qFatal("a measured run failed");
    return double(t.nsecsElapsed()) / 1e6;
}

bool cliUnits(const QString &dir)
{
    QProcess p;
    p.start(QStringLiteral(TARVIK_CLI), {QStringLiteral("units"), dir});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Both folders (and the server's own) where the generated unit's is: a fair floor.
    const QString place = QFileInfo(bench::benchFolder()).absolutePath();
    qputenv("TMPDIR", QFile::encodeName(place));
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    test::PgServer server;
    if (!server.start())
        qFatal("The server did not start: %s", qPrintable(server.error()));

    bench::GeneratedUnit file({2000, 60});
    test::SharedFolder shared(server, QStringLiteral("bench_shared"), file.dir.filePath(DataFileName),
                              bench::CurrentYear);
    if (!shared.ok())
        qFatal("%s", qPrintable(shared.error()));
    shared.g.Current_BU_ID = 1;
    shared.g.Current_BU_Name = file.g.Current_BU_Name;
    shared.g.Current_Currency_ID = 1;
    shared.g.Currency_Abbreviation = file.g.Currency_Abbreviation;
    Calculations onServer(shared.ctx);
    shared.ctx.calculations = &onServer;

    // One run each first: statements prepared, pages read.
    file.engine->Calculate_All();
    onServer.Calculate_All();
    std::vector<double> fileMs, serverMs, fileUnits, serverUnits;
    for (int i = 0; i < runs; ++i) {
        fileMs.push_back(timed([&] { return file.engine->Calculate_All(); }));
        serverMs.push_back(timed([&] { return onServer.Calculate_All(); }));
    }
    const QString sharedDir = QFileInfo(shared.localPath()).absolutePath();
    cliUnits(file.dir.path());
    cliUnits(sharedDir);
    for (int i = 0; i < runs; ++i) {
        fileUnits.push_back(timed([&] { return cliUnits(file.dir.path()); }));
        serverUnits.push_back(timed([&] { return cliUnits(sharedDir); }));
    }
    const double calcFile = median(fileMs), calcServer = median(serverMs);
    const double unitsFile = median(fileUnits), unitsServer = median(serverUnits);
    std::printf("Master data on a server (Unix socket) against a data file, median of %d alternating runs\n", runs);
    std::printf("  %-34s %10s %10s %10s  %s\n", "", "data file", "server", "ratio", "goal");
    std::printf("  %-34s %8.1fms %8.1fms %9.2fx  within 1.30x: %s\n", "calculate 2000 x 60", calcFile, calcServer,
                calcServer / calcFile, calcServer <= 1.3 * calcFile ? "yes" : "NO");
    std::printf("  %-34s %8.1fms %8.1fms %+8.1fms  within +30 ms: %s\n", "tarvik-cli units (whole process)",
                unitsFile, unitsServer, unitsServer - unitsFile, unitsServer - unitsFile <= 30.0 ? "yes" : "NO");
    return 0;
}
