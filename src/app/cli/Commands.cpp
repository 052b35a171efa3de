/*
 * Holds the one list that the help text, the lookup by name and the session set-up work from.
 * Cli.cpp walks it to print the summaries and to find a command, then passes the row to
 * Session::run, which prepares the folder and options as the row says before the body is called. A
 * body can therefore rely on the set-up its row asks for, and changing a row's folder mode or
 * options changes what that body may assume.
 */
#include "Command.h"

namespace tarvik::cli {

// Declared by hand, so each body must be defined in this namespace with the same parameter list; a
// mismatch shows up only when linking.
int init(Session &s);
int units(Session &s);
int calculate(Session &s);
int drivers(Session &s);
int benchmark(Session &s);
int report(Session &s);
int simulate(Session &s);
// Its row says Folder::Opened, not Folder::Run, so the session holds no transaction around it, and
// the all-or-none import its summary promises has to come from the body.
int importCashFlow(Session &s);
int chart(Session &s);
int check(Session &s);
int copyData(Session &s);

// Long but flat: the one table of commands; a new command is one row here and one file with its body.
const QList<Command> &commands()
{
    // Built once, on the first call, and kept until the process ends, so the row pointers
    // findCommand gives out and the reference a Session keeps stay valid. The values in a row
    // follow the member order of Command. An option written {"unit", true} is required, while
    // {"quantity"} leaves required at false. The two strings after the body name and describe the
    // second positional argument; a row that ends with its body leaves both null and takes none.
    static const QList<Command> list = {
        {"init",
         "Create the database files in DIR, optionally with the demo data set.",
         Folder::Created,
         {{"demo"}, {"data-server"}, {"as-of"}},
         init},
        {"units", "List the business units, currencies and CPI ranges of DIR.",
         Folder::Opened,
         {{"format"}, {"output"}},
         units},
        {"check",
         "Check the data files of DIR whole: every page, table, column and key.",
         Folder::Checked,
         {},
         check},
        {"calculate",
         "Run the calculation of one business unit and print its results.",
         Folder::Run,
         {{"unit", true}, {"quantity"}, {"decimals"}, {"as-of"}, {"format"}, {"output"}},
         calculate},
        {"drivers",
         "The value drivers and the created value of one business unit over a period.",
         Folder::Run,
         {{"unit", true}, {"from", true}, {"to", true}, {"quantity"}, {"decimals"}, {"as-of"}, {"format"}, {"output"}},
         drivers},
        {"benchmark",
         "The value drivers of several business units, compared in one currency.",
         Folder::Run,
         {{"units", true},
          {"currency", true},
          {"from", true},
          {"to", true},
          {"quantity"},
          {"decimals"},
          {"as-of"},
          {"format"},
          {"output"}},
         benchmark},
        {"simulate",
         "Today's value of one business unit from simulated value drivers.",
         Folder::Run,
         {{"unit", true},
          {"osm", true},
          {"wcm", true},
          {"nsi", true},
          {"ocfd", true},
          {"wacc", true},
          {"sensitivity"},
          {"tornado"},
          {"monte-carlo"},
          {"seed"},
          {"sd"},
          {"quantity"},
          {"decimals"},
          {"as-of"},
          {"format"},
          {"output"}},
         simulate},
        {"chart",
         "Draw a chart of a business unit, or the value boxes of several, into a PNG or SVG picture, headless.",
         Folder::Run,
         {{"unit"},
          {"units"},
          {"currency"},
          {"from"},
          {"to"},
          {"quantity"},
          {"decimals"},
          {"as-of"},
          {"png"},
          {"svg"},
          {"size"}},
         chart,
         "NAME",
         "The chart: ocf-ocfd, npv-development, categorized-ocfd, strategic-investments, margins or real-sales "
         "(of --unit), or value-boxes (the benchmark of --units in --currency over --from..--to)."},
        {"import-cash-flow",
         "Import the yearly figures of one business unit from a CSV file, all lines or none.",
         Folder::Opened,
         {{"unit", true}, {"decimal-point"}},
         importCashFlow,
         "FILE",
         "The CSV file: a header line naming the columns (Year, Sales, Costs, Working_Capital, N_S_I, "
         "Production_Volume or the grid's captions), then one line per year."},
        {"report",
         "Render one of the printed reports to a PDF or an HTML file.",
         Folder::Opened,
         {{"unit"}, {"units"}, {"currency"}, {"from"}, {"to"}, {"quantity"}, {"decimals"}, {"as-of"}, {"pdf"}, {"html"}},
         report,
         "NAME",
         "The report: cash-flow, ledger, drivers-benchmark or value-creation-benchmark."},
        {"copy-data",
         "Copy every master table from SOURCE into the empty TARGET (each a Tarvik_Data.mdb path or a "
         "postgresql:// connection string), IDs kept, and print the row counts.",
         Folder::None,
         {},
         copyData,
         "TARGET",
         "The data file or server database to fill; it must hold no master data."},
    };
    return list;
}

} // namespace tarvik::cli
