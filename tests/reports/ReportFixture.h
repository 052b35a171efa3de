#pragma once

#include "engine/Calculations.h"
#include "store/Schema.h"
#include "store/StateQueries.h"
#include "store/WorkingFolder.h"
#include "support/Fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QSqlQuery>
#include <QTest>

namespace tarvik::test {

// The demo folder of 2026 with the report templates, a unit chosen and calculated.
struct ReportFixture
{
    ReportFixture()
    {
        for (const QString &dir : WorkingFolder::supportDirs())
            for (const QFileInfo &file : QDir(dir).entryInfoList({QStringLiteral("*.RPT"), QStringLiteral("*.rpt")}))
                QFile::copy(file.absoluteFilePath(), f.path(file.fileName()));
        f.ctx.calculations = &calc;
    }

    // The single-unit run of `unit` in its own currency, as a view would have it.
    bool calculate(int unit, qint32 divisor = 1, const QString &suffix = QString(), qint16 decimals = 0)
    {
        Global_Variables &g = f.g;
        g.Current_BU_ID = qint16(unit);
        g.Current_BU_Name = f.scalar(QStringLiteral("SELECT Name FROM Business_Units WHERE ID = ?"), {unit}).toString();
        g.Current_Currency_ID =
            qint16(f.scalar(QStringLiteral("SELECT Currency_ID FROM Business_Units WHERE ID = ?"), {unit}).toInt());
        Load_Currency_Abbreviation(f.db.masterData(), g, f.messages);
        g.Quantity_Divisor = divisor;
        g.Quantity_Suffix = Variant(suffix);
        g.Decimals = decimals;
        g.Recalc_Needed = true;
        g.Menu_State = MenuState::CashFlowReport;
        if (!calc.Calculate_All())
            return false;
        return !Schema::setLedgerYear(f.db.Main_Database, f.clock.currentYear() - 1).has_value();
    }

    // The benchmark of the demo units in USD over 2018..2022, in thousands with one decimal.
    bool benchmark(const QList<int> &units = {1, 2, 3})
    {
        Global_Variables &g = f.g;
        if (!calculate(units.first()))
            return false;
        if (refillBusinessUnitsLocal(f.db.Main_Database))
            return false;
        f.exec(QStringLiteral("UPDATE Business_Units_Local SET Selected = 0"));
        for (int id : units)
            f.exec(QStringLiteral("UPDATE Business_Units_Local SET Selected = -1 WHERE ID = ?"), {id});
        g.Current_Currency_ID = qint16(f.scalar(QStringLiteral("SELECT ID FROM Currency WHERE Abbreviation = 'USD'")).toInt());
        Load_Currency_Abbreviation(f.db.masterData(), g, f.messages);
        g.Quantity_Divisor = 1000;
        g.Quantity_Suffix = Variant(QStringLiteral("K"));
        g.Decimals = 1;
        g.Period_From = 2018;
        g.Period_To = 2022;
        g.Menu_State = MenuState::Benchmarking;
        return calc.Calculate_Benchmark();
    }

    // A hash of both database files, to show that something changed nothing.
    QByteArray filesHash() const
    {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (const QString &path : {f.localPath(), f.dataPath()}) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                h.addData(file.readAll());
        }
        return h.result();
    }

    void writeTemplate(const QString &name, const QString &text)
    {
        QFile file(f.path(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    Fixture f{Fixture::Data::Demo, 2026};
    Calculations calc{f.ctx};
};

// The text of a PDF as pdftotext gives it, pages split at form feeds; empty when the tool
// is missing or fails.
inline QStringList pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The size of every page of a PDF in points, as pdfinfo gives it; empty when the tool is
// missing or fails.
inline QList<QSizeF> pdfPageSizes(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                        QStringLiteral("9999"), pdf});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QList<QSizeF> sizes;
    static const QRegularExpression line(QStringLiteral("^Page +\\d+ size: +([0-9.]+) x ([0-9.]+) pts"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); it.hasNext();) {
        const auto m = it.next();
        sizes << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
}

} // namespace tarvik::test
