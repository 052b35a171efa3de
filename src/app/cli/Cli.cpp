#include "Cli.h"

#include "core/Clock.h"
#include "core/Global_Variables.h"
#include "store/Database.h"
#include "store/DemoData.h"
#include "store/Schema.h"
#include "store/WorkingFolder.h"
#include "store/Sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tarvik::cli {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

int failed(const QString &command, const Error &e, int code)
{
    err() << "tarvik-cli " << command << ": " << e.number << " " << e.description << "\n";
    return code;
}

WorkingDatabase::WorkingDatabase(Global_Variables &g, const QDir &dir, const QString &command)
    : m_g(g)
{
    const QString local = dir.absoluteFilePath(LocalFileName);
    if (auto e = Database::open(local, g.Main_Database)) {
        failed(command, *e, BadInput);
        return;
    }
    g.DB_Path = local;
    m_open = true;
}

WorkingDatabase::~WorkingDatabase()
{
    if (m_open)
        Database::close(m_g.Main_Database);
}

Arguments parse(const QStringList &args, const QStringList &valueOptions)
{
    Arguments a;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg.startsWith(QLatin1String("--"))) {
            QString name = arg.mid(2);
            QString value;
            const int eq = name.indexOf(QLatin1Char('='));
            if (eq >= 0) {
                value = name.mid(eq + 1);
                name = name.left(eq);
                a.options[name] = value;
            } else if (valueOptions.contains(name)) {
                if (i + 1 >= args.size()) {
                    a.error = QStringLiteral("option --%1 needs a value").arg(name);
                    return a;
                }
                a.options[name] = args.at(++i);
            } else {
                a.flags << name;
            }
        } else {
            a.positional << arg;
        }
    }
    return a;
}

bool argumentsComplete(const Arguments &a, const QString &command, const QStringList &required, const char *usage)
{
    if (a.error.isEmpty() && a.positional.size() == 1 && a.flags.isEmpty() &&
        std::all_of(required.cbegin(), required.cend(), [&](const QString &o) { return a.options.contains(o); }))
        return true;
    if (!a.error.isEmpty())
        err() << "tarvik-cli " << command << ": " << a.error << "\n";
    err() << usage;
    return false;
}

int init(const QStringList &args)
{
    const Arguments a = parse(args, {QStringLiteral("as-of")});
    if (!a.error.isEmpty() || a.positional.size() != 1) {
        err() << "Usage: tarvik-cli init [--demo] [--as-of YEAR] DIR\n";
        return BadInput;
    }
    const QDir dir(a.positional.first());
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        err() << "Cannot create the folder " << QDir::toNativeSeparators(dir.absolutePath()) << "\n";
        return BadInput;
    }
    const QString local = dir.absoluteFilePath(LocalFileName);
    const QString data = dir.absoluteFilePath(DataFileName);
    for (const QString &path : {local, data})
        if (QFileInfo::exists(path)) {
            err() << "The file " << QDir::toNativeSeparators(path) << " already exists; nothing was changed.\n";
            return BadInput;
        }
    Clock clock;
    if (a.options.contains(QStringLiteral("as-of"))) {
        bool ok = false;
        const int year = a.value(QStringLiteral("as-of")).toInt(&ok);
        if (!ok || year < 1900 || year > 2060) {
            err() << "--as-of needs a year between 1900 and 2060\n";
            return BadInput;
        }
        clock.pinYear(year);
    }
    auto fail = [&](const Error &e) {
        QFile::remove(local);
        QFile::remove(data);
        err() << "tarvik-cli init: " << e.number << " " << e.description << "\n";
        return BadInput;
    };
    if (auto e = Schema::createDataFile(data))
        return fail(*e);
    if (auto e = Schema::createLocalFile(local, data))
        return fail(*e);
    if (a.has(QStringLiteral("demo"))) {
        QSqlDatabase db;
        if (auto e = Database::openPlain(data, false, db))
            return fail(*e);
        auto e = DemoData::fill(db, clock.currentYear());
        Database::close(db);
        if (e)
            return fail(*e);
    }
    // The report templates (and help) of the installed or built program.
    if (auto e = WorkingFolder::refreshSupportFiles(dir.absolutePath(), QCoreApplication::applicationVersion()))
        return fail(*e);
    out() << "Created " << QDir::toNativeSeparators(local) << " and " << QDir::toNativeSeparators(data)
          << (a.has(QStringLiteral("demo")) ? " with the demo data set" : "") << ".\n";
    return Ok;
}

int units(const QStringList &args)
{
    const Arguments a = parse(args, {});
    if (!a.error.isEmpty() || a.positional.size() != 1) {
        err() << "Usage: tarvik-cli units DIR\n";
        return BadInput;
    }
    const QDir dir(a.positional.first());
    QSqlDatabase db;
    if (auto e = Database::open(dir.absoluteFilePath(LocalFileName), db)) {
        err() << e->number << " " << e->description << "\n";
        return BadInput;
    }
    int rc = Ok;
    {
        QSqlQuery q(db);
        if (auto e = exec(q, QStringLiteral(
                                 "SELECT b.ID, b.Name, c.Abbreviation, b.Shares, "
                                 "(SELECT count(*) FROM Investment i WHERE i.BU_ID = b.ID) AS Investments, "
                                 "(SELECT count(*) FROM Investment i WHERE i.BU_ID = b.ID AND EXISTS "
                                 " (SELECT 1 FROM Sub_Investment s WHERE s.Investment_ID = i.ID)) AS WithOutlays, "
                                 "(SELECT min(Year) FROM Cash_Flow_Data f WHERE f.BU_id = b.ID) AS FirstYear, "
                                 "(SELECT max(Year) FROM Cash_Flow_Data f WHERE f.BU_id = b.ID) AS LastYear "
                                 "FROM Business_Units b LEFT JOIN Currency c ON c.ID = b.Currency_ID ORDER BY b.Name, b.ID"))) {
            err() << e->number << " " << e->description << "\n";
            rc = BadInput;
        } else {
            out() << QStringLiteral("%1  %2  %3  %4  %5  %6\n")
                         .arg(QStringLiteral("ID"), 4)
                         .arg(QStringLiteral("Business unit"), -28)
                         .arg(QStringLiteral("Cur"), -4)
                         .arg(QStringLiteral("Shares"), 14)
                         .arg(QStringLiteral("Investments"), 16)
                         .arg(QStringLiteral("Cash flow years"));
            while (q.next()) {
                const QString years = q.value(6).isNull() ? QStringLiteral("none")
                                                          : QStringLiteral("%1-%2").arg(q.value(6).toInt()).arg(q.value(7).toInt());
                out() << QStringLiteral("%1  %2  %3  %4  %5  %6\n")
                             .arg(q.value(0).toInt(), 4)
                             .arg(q.value(1).toString(), -28)
                             .arg(q.value(2).toString(), -4)
                             .arg(QString::number(q.value(3).toDouble(), 'f', 0), 14)
                             .arg(QStringLiteral("%1 (%2 with outlays)").arg(q.value(4).toInt()).arg(q.value(5).toInt()), 16)
                             .arg(years);
            }
            QSqlQuery c(db);
            if (!exec(c, QStringLiteral("SELECT c.Abbreviation, c.Name, c.Rate_To_USD, "
                                        "(SELECT count(*) FROM Business_Units b WHERE b.Currency_ID = c.ID), "
                                        "(SELECT min(Year) FROM CPI p WHERE p.Currency_id = c.ID), "
                                        "(SELECT max(Year) FROM CPI p WHERE p.Currency_id = c.ID) "
                                        "FROM Currency c ORDER BY c.Abbreviation"))) {
                out() << "\nCurrencies:\n";
                while (c.next())
                    out() << QStringLiteral("  %1  %2  rate to USD %3  units %4  CPI %5\n")
                                 .arg(c.value(0).toString(), -4)
                                 .arg(c.value(1).toString(), -16)
                                 .arg(c.value(2).toDouble(), 8, 'f', 4)
                                 .arg(c.value(3).toInt())
                                 .arg(c.value(4).isNull() ? QStringLiteral("none")
                                                          : QStringLiteral("%1-%2").arg(c.value(4).toInt()).arg(c.value(5).toInt()));
            }
        }
    }
    out().flush();
    Database::close(db);
    return rc;
}

} // namespace tarvik::cli
