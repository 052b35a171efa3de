/*
 * Produces one report file from the command line: it checks the arguments, runs the calculation
 * the report reads, then opens the template and writes it out as PDF or HTML. Bad options and an
 * unusable target path are refused first, because the calculation writes to the result tables. The
 * calculation in turn has to finish before the template is opened, since the report reads what it
 * left.
 */
#include "Command.h"

#include "engine/Calculations.h"
#include "reports/ReportEngine.h"
#include "store/Transaction.h"
#include "store/Schema.h"

#include <QDir>

namespace tarvik::cli {

// Runs what the report reads (the unit's calculation, or the benchmark), then renders the
// report headless from the template in DIR.
int report(Session &s)
{
    const QString name = s.parser.positionalArguments().value(1);
    const ReportKindInfo *info = nullptr;
    QStringList names;
    // The loop runs on after a match so that names is complete for the refusal below; info stays
    // null when no kind has the given name.
    for (const ReportKindInfo &k : reportKinds()) {
        names << k.cliName;
        if (k.cliName == name)
            info = &k;
    }
    if (!info)
        return s.refuse(QStringLiteral("there is no report '%1'; NAME is one of %2").arg(name, names.join(QStringLiteral(", "))));
    const bool pdf = s.isSet(QStringLiteral("pdf"));
    // The two flags are equal when both or neither is given, so one comparison refuses both cases,
    // and pdf alone then tells the format.
    if (pdf == s.isSet(QStringLiteral("html")))
        return s.refuse(QStringLiteral("give one of --pdf FILE and --html FILE"));
    const QStringList needed = info->benchmark ? QStringList{QStringLiteral("units"), QStringLiteral("currency"),
                                                             QStringLiteral("from"), QStringLiteral("to")}
                                               : QStringList{QStringLiteral("unit")};
    for (const QString &option : needed)
        if (!s.isSet(option))
            return s.refuse(QStringLiteral("the %1 report needs --%2").arg(name, option));
    const QString other = info->benchmark ? QStringLiteral("unit") : QStringLiteral("units");
    if (s.isSet(other))
        return s.refuse(QStringLiteral("the %1 report takes --%2, not --%3").arg(name, needed.first(), other));

    // A file that cannot be written is refused before the run writes the result tables.
    const QString path = s.value(pdf ? QStringLiteral("pdf") : QStringLiteral("html"));
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (target.isDir() || !folder.isDir() || !folder.isWritable())
        return s.refuse(QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(target.absoluteFilePath())));

    Calculations calculations(s.ctx);
    // The two calls signal "go on" differently: benchmarkRun gives Ok, runCalculation a negative
    // code, so 0 or more from the latter is already the exit code.
    if (info->benchmark) {
        if (const int code = benchmarkRun(s); code != Ok)
            return code;
    } else if (const int code = runCalculation(s, calculations); code >= 0) {
        return code;
    }
    // The ledger shows the OCFD of the year before the current one, as its window does.
    if (info->kind == ReportKind::Ledger)
        if (auto e = Schema::setLedgerYear(s.db.Main_Database, s.clock.currentYear() - 1))
            return s.failed(*e, EngineFailed);

    const QString templatePath = s.dir.absoluteFilePath(info->fileName);
    auto opened = Report::open(s.ctx, templatePath, QDir::toNativeSeparators(templatePath));
    if (auto *failure = std::get_if<ReportFailure>(&opened)) {
        // refuse prints the text and gives BadInput; a folder held by another run is no fault of
        // the arguments, so that one case is turned into EngineFailed.
        const int code = s.refuse(failure->message + QStringLiteral(" (") + failure->detail + QLatin1Char(')'));
        return failure->message == AnotherRunHolds ? int(EngineFailed) : code;
    }
    const auto &rendered = std::get<std::shared_ptr<Report>>(opened);
    if (auto e = pdf ? rendered->writePdf(path) : rendered->writeHtml(path))
        return s.refuse(*e);
    out() << "Wrote " << QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) << "\n";
    return Ok;
}

} // namespace tarvik::cli
