/*
 * Checks option values and looks up business units for the commands. The readers share one
 * contract: they print their own message to err() and give false at the first bad value, so a
 * caller only has to stop. findUnit reports differently: its return value carries a database
 * error, while an unknown unit is no error and merely leaves found as it was, for the caller to
 * pass to noSuchUnit.
 */
#include "Cli.h"

#include "store/Sql.h"

#include <QDir>
#include <QSqlQuery>

namespace tarvik::cli {

namespace {

// findQuantity hands out pointers into this array; it lives as long as the program, so they may be
// kept.
const Quantity Quantities[] = {
    {"single", 1, ""}, {"thousand", 1000, "K"}, {"million", 1000000, "M"}, {"billion", 1000000000, "B"}};

} // namespace

bool readCommonOptions(const Arguments &a, const QString &command, CommonOptions &out)
{
    const QString prefix = QStringLiteral("tarvik-cli ") + command + QStringLiteral(": ");
    out.format = a.value(QStringLiteral("format"), QStringLiteral("table"));
    if (out.format != QLatin1String("table") && out.format != QLatin1String("csv") &&
        out.format != QLatin1String("json")) {
        err() << prefix << "--format is table, csv or json\n";
        return false;
    }
    out.quantity = findQuantity(a.value(QStringLiteral("quantity"), QStringLiteral("single")));
    if (!out.quantity) {
        err() << prefix << "--quantity is single, thousand, million or billion\n";
        return false;
    }
    // Decimals and the --as-of year are written only when given, so the values already in out
    // serve as their defaults.
    if (a.options.contains(QStringLiteral("decimals"))) {
        bool ok = false;
        const int d = a.value(QStringLiteral("decimals")).toInt(&ok);
        // An empty value or 2.5 fails the conversion, and 4 fails the range; 0 to 3 pass.
        if (!ok || d < 0 || d > 3) {
            err() << prefix << "--decimals needs a whole number from 0 to 3\n";
            return false;
        }
        out.decimals = qint16(d);
    }
    if (a.options.contains(QStringLiteral("as-of"))) {
        bool ok = false;
        const int year = a.value(QStringLiteral("as-of")).toInt(&ok);
        if (!ok || year < 1900 || year > 2100) {
            err() << prefix << "--as-of needs a year between 1900 and 2100\n";
            return false;
        }
        out.asOf = year;
    }
    return true;
}

bool readYear(const Arguments &a, const QString &command, const QString &option, int &year)
{
    bool ok = false;
    // The year is written even when the check fails, as 0 for text that is no number, so use it
    // only after true. Spaces around the number are accepted.
    year = a.value(option).trimmed().toInt(&ok);
    if (!ok || year < 1000 || year > 9999) {
        err() << "tarvik-cli " << command << ": --" << option << " needs a year, such as 2020\n";
        return false;
    }
    return true;
}

bool readPeriod(const Arguments &a, const QString &command, int &from, int &to)
{
    if (!readYear(a, command, QStringLiteral("from"), from) || !readYear(a, command, QStringLiteral("to"), to))
        return false;
    // Equal years pass: 2020 to 2020 is a period of one year.
    if (to < from) {
        err() << "tarvik-cli " << command << ": the period ends (" << to << ") before it starts (" << from << ")\n";
        return false;
    }
    return true;
}

const Quantity *findQuantity(const QString &name)
{
    for (const Quantity &q : Quantities)
        if (name == QLatin1String(q.name))
            return &q;
    return nullptr;
}

std::optional<Error> findUnit(const QSqlDatabase &db, const QString &key, std::optional<Unit> &found)
{
    QSqlQuery q(db);
    if (auto e = exec(q, QStringLiteral("SELECT ID, Name, Currency_ID FROM Business_Units ORDER BY ID")))
        return e;
    QList<Unit> all;
    while (q.next())
        all.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
    bool isNumber = false;
    const int id = key.toInt(&isNumber);
    // An ID wins over a name: the key 12 finds unit 12 even if another unit is called "12". Only
    // when no unit has that ID are the names tried.
    if (isNumber)
        for (const Unit &u : all)
            if (u.id == id) {
                found = u;
                return std::nullopt;
            }
    // Should two units share the exact name, the one with the lower ID is taken, because the query
    // sorts by ID.
    for (const Unit &u : all)
        if (u.name == key) {
            found = u;
            return std::nullopt;
        }
    QList<Unit> folded;
    for (const Unit &u : all)
        if (u.name.compare(key, Qt::CaseInsensitive) == 0)
            folded.append(u);
    // Ignoring case must leave a single unit. With "North" and "NORTH" stored, the key "north"
    // finds nothing rather than picking one.
    if (folded.size() == 1)
        found = folded.first();
    return std::nullopt;
}

int noSuchUnit(const QString &command, const QString &key, const QDir &dir)
{
    err() << "tarvik-cli " << command << ": there is no business unit '" << key << "' in "
          << QDir::toNativeSeparators(dir.absolutePath()) << " (tarvik-cli units lists them)\n";
    return BadInput;
}

} // namespace tarvik::cli
