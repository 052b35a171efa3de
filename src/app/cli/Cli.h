#pragma once

#include "core/Error.h"

#include <QJsonValue>
#include <QMap>
#include <QSqlDatabase>
#include <QStringList>
#include <QTextStream>

#include <optional>

class QDir;

namespace tarvik {
struct Global_Variables;
}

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
// Whether the arguments name one folder, give no flags and every option of `required`; where
// they do not, the parse error (if any) and `usage` are printed.
bool argumentsComplete(const Arguments &a, const QString &command, const QStringList &required, const char *usage);

// A business unit as the commands name it.
struct Unit
{
    int id = 0;
    QString name;
    int currencyId = 0;   // 0 when the unit has none
};
// A unit by ID (an all-digit value that is an ID) or else by name, exactly or, when that
// finds none, ignoring case if only one unit matches. `found` stays empty when none does.
std::optional<Error> findUnit(const QSqlDatabase &db, const QString &key, std::optional<Unit> &found);
// Prints that the working folder `dir` holds no unit `key`; gives BadInput.
int noSuchUnit(const QString &command, const QString &key, const QDir &dir);

// The quantity choices of the Number Format dialog and the benchmarking window.
struct Quantity
{
    const char *name;
    qint32 divisor;
    const char *suffix;
};
// By its name (single, thousand, million, billion); null for any other.
const Quantity *findQuantity(const QString &name);

// A number in full precision for CSV and JSON: 17 significant digits, "0" for zero (also -0).
QString fullPrecision(double v);
// A stored value as a table shows it in `pattern`, a CSV field and a JSON value holds it;
// NULL is empty (null in JSON).
QString shown(const QVariant &v, const QString &pattern);
QString csvNumber(const QVariant &v);
QJsonValue jsonNumber(const QVariant &v);
// A text as one CSV field: quoted, with its quotes doubled, where it holds a comma, a quote or
// a line break.
QString csvField(const QString &text);

// The options the analysis commands share, checked; a refusal is printed, prefixed with
// "tarvik-cli COMMAND: ", and gives false.
struct CommonOptions
{
    const Quantity *quantity = nullptr;
    qint16 decimals = 0;
    std::optional<int> asOf;
    QString format;   // table, csv or json
};
bool readCommonOptions(const Arguments &a, const QString &command, CommonOptions &out);
// A year option (1000..9999); a refusal is printed and gives false.
bool readYear(const Arguments &a, const QString &command, const QString &option, int &year);
// The period of --from and --to, two years of which the first is not after the second; a
// refusal is printed and gives false.
bool readPeriod(const Arguments &a, const QString &command, int &from, int &to);

// Prints "tarvik-cli COMMAND: NUMBER DESCRIPTION" and gives `code`.
int failed(const QString &command, const Error &e, int code);

// The local file of a working folder opened on g.Main_Database (and named in DB_Path) while
// it lives. A failure to open is printed for the command.
class WorkingDatabase
{
public:
    WorkingDatabase(Global_Variables &g, const QDir &dir, const QString &command);
    ~WorkingDatabase();
    WorkingDatabase(const WorkingDatabase &) = delete;
    WorkingDatabase &operator=(const WorkingDatabase &) = delete;
    bool isOpen() const { return m_open; }

private:
    Global_Variables &m_g;
    bool m_open = false;
};

int init(const QStringList &args);
int units(const QStringList &args);
int calculate(const QStringList &args);
int drivers(const QStringList &args);
int benchmark(const QStringList &args);

} // namespace tarvik::cli
