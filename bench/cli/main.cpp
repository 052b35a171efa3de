// tarvik-cli end to end, each process timed from start to exit, medians of alternating runs.
//  1. Start-up: `calculate --unit 1` in a folder of 3000 units against the same command in a
//     folder of the demo's 3 units (the 3000 are the demo's units repeated): what a start
//     costs beyond the unit it computes should not grow with the folder.
//  2. `calculate` of one generated unit of 2000 investments over 60 years against the sqlite3
//     shell writing the engine's exact rows (as the run stored them, 64 rows to an INSERT, in one
//     transaction) into the same file.

#include "../GeneratedUnit.h"
#include "store/WorkingFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tarvik;
using namespace tarvik::bench;

namespace {

// Milliseconds from start to exit of `program args`; stdin from `input` when given.
double timed(const QString &program, const QStringList &args, const QString &input = {})
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    if (!input.isEmpty())
        p.setStandardInputFile(input);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("%s %s failed", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))));
    return double(t.nsecsElapsed()) / 1e6;
}

QString output(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        qFatal("%s %s failed: %s", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))),
               p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Both sides alternating, so that they see the same machine load; one warm-up each.
std::pair<double, double> compare(int runs, const std::function<double()> &a, const std::function<double()> &b)
{
    a();
    b();
    QList<double> x, y;
    for (int i = 0; i < runs; ++i) {
        x << a();
        y << b();
    }
    return {median(x), median(y)};
}

// The demo's three units repeated `times` times, with their investments, outlays and figures.
void repeatDemo(const QString &data, int times)
{
    const QString sql = QStringLiteral(R"(PRAGMA foreign_keys = OFF;
BEGIN;
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1)
INSERT INTO Business_Units (ID, Name, Currency_ID, Shares, Debt, Comments)
    SELECT b.ID + 3 * k, b.Name || ' ' || k, b.Currency_ID, b.Shares, b.Debt, b.Comments FROM Business_Units b, n WHERE b.ID <= 3;
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1)
INSERT INTO Investment SELECT i.ID + 1000 * k, i.BU_ID + 3 * k, i.Name, i.Category_ID, i.IWACC, i.In_Use_Year,
    i.In_Use_Month, i.Of_Use_Year, i.Of_Use_Month FROM Investment i, n WHERE i.ID < 1000;
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1)
INSERT INTO Sub_Investment SELECT s.ID + 10000 * k, s.Investment_ID + 1000 * k, s.Amount, s.YI, s.MI, s.Tmp
    FROM Sub_Investment s, n WHERE s.ID < 10000;
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1)
INSERT INTO Cash_Flow_Data SELECT c.BU_id + 3 * k, c.Year, c.Sales, c.Costs, c.Working_Capital, c.N_S_I,
    c.Production_Volume FROM Cash_Flow_Data c, n WHERE c.BU_id <= 3;
COMMIT;
)")
                            .arg(times - 1);
    output(QStringLiteral("sqlite3"), {data, sql});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 11;
    const QStringList args = app.arguments();
    if (const qsizetype k = args.indexOf(QStringLiteral("--runs")); k >= 0 && k + 1 < args.size())
        runs = qMax(1, args.at(k + 1).toInt());
    const QString cli = QStringLiteral(TARVIK_CLI);
    const QString asOf = QString::number(CurrentYear);

    QTemporaryDir root(benchFolder());
    const QString small = root.filePath(QStringLiteral("small")), large = root.filePath(QStringLiteral("large"));
    for (const QString &dir : {small, large})
        output(cli, {QStringLiteral("init"), QStringLiteral("--demo"), dir});
    repeatDemo(QDir(large).filePath(DataFileName), 1000);
    const QStringList one{QStringLiteral("calculate"), QStringLiteral("--unit"), QStringLiteral("1"),
                          QStringLiteral("--format"), QStringLiteral("csv")};
    const auto [inLarge, inSmall] = compare(
        runs, [&] { return timed(cli, QStringList{one.first(), large} + one.mid(1)); },
        [&] { return timed(cli, QStringList{one.first(), small} + one.mid(1)); });
    const auto [unitsLarge, unitsSmall] = compare(
        runs, [&] { return timed(cli, {QStringLiteral("units"), large}); },
        [&] { return timed(cli, {QStringLiteral("units"), small}); });

    std::printf("%d runs each, median from process start to exit:\n", runs);
    std::printf("  calculate one unit, 3000-unit folder  %8.1f ms\n", inLarge);
    std::printf("  calculate one unit, 3-unit folder     %8.1f ms\n", inSmall);
    std::printf("  ratio (goal <= 1.20)                  %8.2f\n", inLarge / inSmall);
    std::printf("  units, 3000-unit folder               %8.1f ms (lists every unit)\n", unitsLarge);
    std::printf("  units, 3-unit folder                  %8.1f ms\n", unitsSmall);

    // 2. One large unit against the shell writing its rows.
    double engine = 0, shell = 0;
    QString rowsText;
    {
        GeneratedUnit unit(Size{2000, 60});
        const QString dir = unit.dir.path(), local = unit.dir.filePath(LocalFileName);
        const QStringList calculate{QStringLiteral("calculate"), dir, QStringLiteral("--unit"), QStringLiteral("1"),
                                    QStringLiteral("--as-of"), asOf, QStringLiteral("--format"), QStringLiteral("csv")};
        timed(cli, calculate);
        // The rows the run wrote, their stored values as SQL literals, 64 rows to an INSERT as
        // the engine batches them.
        QString script = QStringLiteral("BEGIN;\n");
        int rows = 0;
        for (const char *table : {"Cash_Flow_Results", "SI_Ledger", "SI_Graphs"}) {
            const QString name = QLatin1String(table);
            script += QStringLiteral("DELETE FROM %1;\n").arg(name);
            const QStringList values =
                output(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), QStringLiteral("-cmd"),
                                                   QStringLiteral(".mode quote"), local,
                                                   QStringLiteral("SELECT * FROM %1").arg(name)})
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            rows += int(values.size());
            for (qsizetype k = 0; k < values.size(); k += 64)
                script += QStringLiteral("INSERT INTO %1 VALUES (").arg(name) +
                          values.mid(k, 64).join(QStringLiteral("),(")) + QStringLiteral(");\n");
        }
        script += QStringLiteral("COMMIT;\n");
        const QString scriptPath = unit.dir.filePath(QStringLiteral("rows.sql"));
        QFile f(scriptPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(script.toUtf8()) < 0)
            qFatal("cannot write the rows");
        f.close();
        std::tie(engine, shell) = compare(
            runs, [&] { return timed(cli, calculate); },
            [&] { return timed(QStringLiteral("sqlite3"), {local}, scriptPath); });
        rowsText = QString::number(rows);
    }
    std::printf("\n  calculate 2000 x 60                   %8.1f ms\n", engine);
    std::printf("  sqlite3 shell writing its %s rows %8.1f ms\n", qPrintable(rowsText), shell);
    std::printf("  ratio (goal <= 1.30)                  %8.2f\n", engine / shell);
    return 0;
}
