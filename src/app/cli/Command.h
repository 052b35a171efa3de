#pragma once

#include "Cli.h"

#include "core/Clock.h"
#include "core/Context.h"
#include "core/Global_Variables.h"
#include "core/Messages.h"
#include "core/TableExport.h"
#include "store/CommandLineRows.h"
#include "store/Connections.h"

#include <QCommandLineParser>
#include <QDir>
#include <QJsonObject>

#include <optional>

namespace tarvik {
class Calculations;
}

namespace tarvik::cli {

class Session;

// What a command does with its folder before its body runs.
enum class Folder {
    Opened,  // the working folder's local file is opened on db.Main_Database (DB_Path names it)
    Run,     // opened, and the body is one run: a single transaction over both files that holds
             // the folder's files for itself, committed only when the body gives Ok, so that a
             // refused or failed command changes nothing and prints only what its run wrote
    Created, // the folder is only named; the command makes it
    Checked, // opened after a full check of its data files, whatever the local file knows of them
    None,    // the first argument is no folder (SOURCE): the command reads its arguments itself
};

// An option a command takes, by its name in the option table (Options.cpp).
struct Takes
{
    const char *option;
    bool required = false;
};

// One subcommand: its line in `tarvik-cli help`, its options, and its body, which runs on a
// session the shared set-up has made (options checked, clock pinned, folder open, units found).
struct Command
{
    const char *name;
    const char *summary;
    Folder folder;
    QList<Takes> options;
    int (*run)(Session &);
    // A second positional argument after DIR: its name in the usage and its help; none when null.
    const char *argument = nullptr;
    const char *argumentHelp = nullptr;
};

// Every command, in the order `tarvik-cli help` lists them.
const QList<Command> &commands();

// An option of the table: how it is declared to the parser and checked into the session.
struct OptionDef
{
    const char *name;
    const char *valueName; // null for a flag
    const char *description;
    bool repeatable = false;
    // Checks the value given and keeps it in the session; a refusal is printed and gives false.
    // Null for an option a command reads itself (Session::value).
    bool (*check)(Session &) = nullptr;
    // The value may be left out; a following argument is taken as the value only when it
    // holds a "=" (or is empty) and is no option (--tornado, --tornado wacc=0.5).
    bool optionalValue = false;
};
const OptionDef *findOption(const QString &name);

// One run of one command.
class Session
{
public:
    Session(const Command &command, QCommandLineParser &parser);
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session();

    const Command &command;
    QCommandLineParser &parser;
    QDir dir;
    Global_Variables g;
    Connections db;
    StreamMessages messages{&err()};
    Clock clock;
    Context ctx{g, db, messages, clock};

    // The checked options; their defaults where one is not given.
    const Quantity *quantity = nullptr;
    qint16 decimals = 0;
    std::optional<int> asOf;
    QString format = QStringLiteral("table");
    int from = 0;
    int to = 0;
    QString argument;  // the command's second positional argument
    Unit unit;         // --unit
    QList<Unit> units; // --units: each named unit once, in the order given

    // Whether the option, one the command takes, was given; its value (empty when not given).
    bool isSet(const QString &option) const;
    QString value(const QString &option) const;
    QString name() const { return QString::fromLatin1(command.name); }

    // Prints "tarvik-cli COMMAND: TEXT" and gives BadInput.
    int refuse(const QString &text) const;
    // Prints "tarvik-cli COMMAND: NUMBER DESCRIPTION" and gives `code`.
    int failed(const Error &e, int code) const;
    // The state as choosing `unit` and the number format leaves it (Recalc_Needed set).
    void chooseUnit();
    // Whether `unit` has investment outlays; where not, the refusal ending in `nothing` is
    // printed (the program offers no analysis for such a unit, Menu_State 1000).
    bool unitHasOutlays(const char *nothing, int &code);

    // Whether --as-of, when given, lies in the years that the run of `u` can take as the current
    // year: its year range (Start_Year to Last_Year), from the year after Start_Year for a run
    // that writes the ledger (it reads the year before the current one). Checked before the
    // run writes anything; a refusal names the range.
    enum class Run { WithLedger, WithoutLedger };
    bool asOfWithinYears(Calculations &calculations, const Unit &u, Run run, int &code);

    // The shared set-up; the command's exit code, or the set-up's refusal.
    static int run(const Command &command, const QStringList &args);

private:
    int setUp(const QStringList &args);
    bool openFolder();
    bool findUnits();
    bool m_open = false;
    mutable bool m_folderBusy = false; // a failure was AnotherRunHolds, or the server lost
    // The data files that passed a full check at opening, recorded when the command succeeds.
    QStringList m_fullyChecked;
};

// The benchmark run over --units as the benchmarking window makes it: the comparison currency
// --currency, the period --from..--to, the quantity and decimals; Business_Ratio then holds the
// units' rows. On a terminal it shows its progress, and Ctrl+C stops it with nothing written.
// Ok, or the exit code of the refusal or failure (its message printed).
int benchmarkRun(Session &s);
// The single-unit run of --unit as the calculate command makes it: refused without outlays or
// with an --as-of outside the unit's years; -1 when it ran, else the exit code.
int runCalculation(Session &s, Calculations &calculations);

// The value driver fields of a Business_Ratio row, as `drivers` and `benchmark` print them.
struct RatioFields
{
    QVariant sales, npvSales, osm, wcm, nsim, ocfdm, cvai, ocf, ocfd, quantity, shares;
    // The fields of row `row` of a table read from Business_Ratio.
    static RatioFields of(const CommandLineRows::Table &t, qsizetype row);
    // Sales, NPV_Sales, OSM, WCM, NSIM, OCFDM, CVAI, OCF, OCFD, Quantity and Shares, null where
    // missing.
    void addTo(QJsonObject &doc) const;
};

// The workbook of --format xlsx, written to --output; "Wrote FILE." is printed. A failure is
// printed and gives BadInput, leaving no file.
int writeWorkbook(Session &s, const ExportTable &table);
int writeWorkbook(Session &s, const QList<ExportTable> &sheets);
// Stored result rows as a sheet: the field names as a bold heading, numbers as numbers.
ExportTable storedSheet(const QString &name, const QStringList &fields, const QList<QVariantList> &rows);
// The result table `which` as the run left it in the local file, written as the workbook's one
// sheet; a read failure is printed and gives EngineFailed.
int writeStoredWorkbook(Session &s, CommandLineRows::Result which, const QString &sheet);

// A unit by ID (an all-digit value that is an ID), else by its exact name, else by its name
// ignoring case; a name that two units match is refused with their IDs. A refusal is
// printed and gives false.
bool findUnit(const Session &s, const QList<Unit> &all, const QString &key, Unit &found);

} // namespace tarvik::cli
