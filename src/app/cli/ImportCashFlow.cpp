/*
 * Reads a CSV file of yearly cash flow figures and writes them to one business unit. The work runs
 * in stages: read the bytes, decode them, find the years of the unit, parse, write. A problem in
 * any stage ends the command before CashFlowImport::write is reached, so a file is imported
 * without problems or not at all.
 */
#include "Command.h"

#include "core/CashFlowCsv.h"
#include "core/ShownText.h"
#include "engine/Calculations.h"
#include "store/CashFlowImport.h"

#include <QFile>
#include <QLocale>

namespace tarvik::cli {

int importCashFlow(Session &s)
{
    if (s.g.Data_Read_Only)
        return s.refuse(ReadOnlyShared);
    s.chooseUnit();
    QFile file(s.argument);
    if (!file.open(QIODevice::ReadOnly))
        return s.refuse(
            QStringLiteral("cannot read %1: %2").arg(QDir::toNativeSeparators(s.argument), file.errorString()));
    QString problem;
    const QByteArray bytes = CashFlowCsv::read(file, problem);
    // Decoding is tried only when reading reported no problem, so the first message is not
    // overwritten.
    const QString text = problem.isEmpty() ? CashFlowCsv::decode(bytes, problem) : QString();
    if (!problem.isEmpty())
        return s.refuse(problem + QStringLiteral("; nothing was written"));
    const QString point =
        s.isSet(QStringLiteral("decimal-point")) ? s.value(QStringLiteral("decimal-point")) : QLocale().decimalPoint();

    // The years the cash flow data window shows, made as it makes them.
    Check_Cash_Flow_Years(s.ctx);
    // The starting values form an empty range, with last below first, until years fills them in.
    int first = 0, last = -1;
    if (auto e = CashFlowImport::years(s.db.masterData(), s.unit.id, first, last))
        return s.failed(*e, BadInput);
    const CashFlowCsv::File parsed = CashFlowCsv::parse(text, point.at(0), first, last);
    // The parser collects its problems, so the user sees the whole list in one run.
    if (!parsed.problems.isEmpty()) {
        for (const QString &p : parsed.problems)
            err() << "tarvik-cli " << s.name() << ": " << p << "\n";
        return s.refuse(QStringLiteral("nothing was written"));
    }
    if (auto e = CashFlowImport::write(s.db.masterData(), s.unit.id, parsed))
        return s.failed(*e, BadInput);
    out() << "Imported the figures of " << parsed.rows.size() << " year(s) into " << shownName(s.unit.name) << ".\n";
    out().flush();
    return Ok;
}

} // namespace tarvik::cli
