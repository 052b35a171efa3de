/*
 * Defines the command-line options with their help texts and the checks on their values. The
 * Options table is the centre: each entry gives the name, the placeholder of its value (null for a
 * plain switch) and the help, and may add flags and a check function. A check reads the raw text
 * from the Session, stores the converted value there, or refuses with a message and returns false.
 * Since optionsOf lists a command's options in table order, a check may build on options that
 * stand earlier in the table, as checkTo does on --from.
 */
#include "Command.h"

namespace tarvik::cli {

namespace {

// Each entry holds the name typed by the user, the size of the unit and the suffix shown with
// amounts. The message in checkQuantity and the help of --quantity repeat the names, so a new
// entry has to be added there too.
const Quantity Quantities[] = {
    {"single", 1, ""}, {"thousand", 1000, "K"}, {"million", 1000000, "M"}, {"billion", 1000000000, "B"}};

// The refusal in checkFormat is built from this list, but the commands branch on the names
// themselves. The drivers command takes any name other than xlsx, table and csv as json, so a new
// format needs a branch there.
const QStringList Formats = {QStringLiteral("table"), QStringLiteral("csv"), QStringLiteral("json"),
                             QStringLiteral("xlsx")};

// A whole number in decimal ASCII digits within [low, high]; nothing else (no sign, no
// fraction, no exponent, no spaces inside).
std::optional<int> wholeNumber(const QString &text, int low, int high)
{
    const QString t = text.trimmed();
    // At most nine characters, so the largest value is 999999999 and n cannot overflow a 32-bit
    // int. Leading zeros count towards the nine.
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    int n = 0;
    for (const QChar c : t) {
        // Comparing with '0' and '9' keeps out the digits of other scripts, which QChar::isDigit
        // would accept.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // "2020" builds up as 2, 20, 202, 2020.
        n = n * 10 + (c.unicode() - '0');
    }
    if (n < low || n > high)
        return std::nullopt;
    return n;
}

bool checkFormat(Session &s)
{
    s.format = s.value(QStringLiteral("format"));
    // A command can write workbooks exactly when its own option list contains output, so no
    // separate list of such commands is kept.
    const bool writesBooks = std::any_of(s.command.options.cbegin(), s.command.options.cend(),
                                         [](const Takes &t) { return QLatin1String(t.option) == QLatin1String("output"); });
    if (s.format == QLatin1String("xlsx") && !writesBooks) {
        QStringList books;
        for (const Command &c : commands())
            for (const Takes &t : c.options)
                if (QLatin1String(t.option) == QLatin1String("output"))
                    books << QLatin1String(c.name);
        // The last name is split off to be joined with "and": a, b, c reads "a, b and c". takeLast
        // needs a list that is not empty, so at least one command must take output.
        const QString last = books.takeLast();
        s.refuse(QStringLiteral("--format xlsx is for ") + books.join(QStringLiteral(", ")) + QStringLiteral(" and ") +
                 last);
        return false;
    }
    // Together with checkOutput this ties the two options to each other: xlsx needs a file, and a
    // file needs xlsx.
    if (s.format == QLatin1String("xlsx") && !s.isSet(QStringLiteral("output"))) {
        s.refuse(QStringLiteral("--format xlsx needs --output FILE"));
        return false;
    }
    if (Formats.contains(s.format))
        return true;
    QStringList choices = Formats;
    const QString last = choices.takeLast();
    s.refuse(QStringLiteral("--format is ") + choices.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last);
    return false;
}

bool checkOutput(Session &s)
{
    // Reads the option itself and not s.format, because format and output are separate entries and
    // this check need not rely on the other having run.
    if (s.value(QStringLiteral("format")) == QLatin1String("xlsx"))
        return true;
    s.refuse(QStringLiteral("--output is for --format xlsx"));
    return false;
}

bool checkDecimalPoint(Session &s)
{
    // Only checks the value and stores nothing; importCashFlow reads the option again and falls
    // back to the locale when it is not set.
    const QString p = s.value(QStringLiteral("decimal-point"));
    if (p == QLatin1String(".") || p == QLatin1String(","))
        return true;
    s.refuse(QStringLiteral("--decimal-point is . or ,"));
    return false;
}

bool checkQuantity(Session &s)
{
    // s.quantity points into the static table, so nobody has to free it; null means that the name
    // is unknown.
    s.quantity = findQuantity(s.value(QStringLiteral("quantity")));
    if (s.quantity)
        return true;
    s.refuse(QStringLiteral("--quantity is single, thousand, million or billion"));
    return false;
}

// As the number format dialog takes it: 0 to 3 fixed decimals, 4 and above the general form;
// a 16-bit whole number.
bool checkDecimals(Session &s)
{
    // The upper bound is the largest qint16, so the cast below cannot change the value.
    const auto d = wholeNumber(s.value(QStringLiteral("decimals")), 0, 32767);
    if (!d) {
        s.refuse(QStringLiteral("--decimals needs a whole number: 0 to 3 fixed decimals, 4 or more the general "
                                "number form"));
        return false;
    }
    s.decimals = qint16(*d);
    return true;
}

bool checkAsOf(Session &s)
{
    // A narrower range than checkYear allows for a period: 1850 is accepted by --from but refused
    // here.
    const auto year = wholeNumber(s.value(QStringLiteral("as-of")), 1900, 2100);
    if (!year) {
        s.refuse(QStringLiteral("--as-of needs a year between 1900 and 2100"));
        return false;
    }
    s.asOf = *year;
    return true;
}

bool checkYear(Session &s, const QString &option, int &year)
{
    // Exactly the four-digit years. year is left untouched when the text is refused.
    const auto y = wholeNumber(s.value(option), 1000, 9999);
    if (!y) {
        s.refuse(QStringLiteral("--%1 needs a year, such as 2020").arg(option));
        return false;
    }
    year = *y;
    return true;
}

bool checkFrom(Session &s)
{
    return checkYear(s, QStringLiteral("from"), s.from);
}

// Runs after --from (table order), so the period is checked whole here.
bool checkTo(Session &s)
{
    if (!checkYear(s, QStringLiteral("to"), s.to))
        return false;
    // Compared only when --from was given, since s.from holds no year from the user otherwise.
    // Equal years pass, so 2020 to 2020 is a period of one year.
    if (s.isSet(QStringLiteral("from")) && s.to < s.from) {
        s.refuse(QStringLiteral("the period ends (%1) before it starts (%2)").arg(s.to).arg(s.from));
        return false;
    }
    return true;
}

// The order of the checks, and of the options in every --help.
const OptionDef Options[] = {
    {"demo", nullptr, "Fill the new files with the demo data set."},
    {"data-server", "CONNINFO",
     "Keep the master data in a PostgreSQL database (a postgresql:// URI or key=value pairs, as "
     "libpq reads them; the password comes from ~/.pgpass) instead of a data file."},
    {"unit", "NAME|ID", "The business unit, by its ID or its name."},
    {"units", "NAME|ID,...",
     "The business units, by ID or name, separated by commas; may be repeated. A value that "
     "is exactly one unit's name is that unit, commas and all.",
     true},
    {"currency", "ABBR", "The currency the units are compared in, by its abbreviation."},
    {"from", "YEAR", "The first year of the period.", false, checkFrom},
    {"to", "YEAR", "The last year of the period.", false, checkTo},
    {"osm", "X", "Simulated operating surplus margin, such as 0.20."},
    {"wcm", "X", "Simulated working capital movement margin, such as -0.02."},
    {"nsi", "X", "Simulated non-strategic investment margin, such as -0.03."},
    {"ocfd", "X", "Simulated operating cash flow demand margin, such as 0.10; not 0."},
    {"wacc", "PERCENT", "The future WACC in percent, such as 8.5."},
    {"sensitivity", "NAME=STEP[:COUNT],...",
     "The value over one or two inputs (wacc, osm, wcm, nsi, ocfd; rows, then columns), each moved by "
     "STEP, COUNT steps each way (default 3 for wacc, 2 for a margin): one line per cell."},
    {"tornado", "NAME=STEP,...",
     "Each input moved down and up by its step (default 1 point for wacc, 0.01 for a margin; "
     "NAME=STEP sets one): two lines per input, the widest first. The steps may be left out.",
     false, nullptr, true},
    {"monte-carlo", "N",
     "N draws of the inputs, each from a normal distribution around the given value with its --sd: "
     "mean, percentiles, histogram."},
    {"seed", "S", "The seed of the draws' generator, 0 to 18446744073709551615 (default: a new one, printed)."},
    {"sd", "NAME=X,...", "The standard deviation of an input for --monte-carlo (default 0: kept fixed)."},
    {"quantity", "Q", "The unit of the amounts: single, thousand, million or billion (default single).", false,
     checkQuantity},
    {"decimals", "N", "Decimals of the amounts: 0 to 3, or 4 and more for the general number form (default 0).", false,
     checkDecimals},
    {"as-of", "YEAR", "Take YEAR as the current year (default: the system date's year).", false, checkAsOf},
    {"pdf", "FILE", "Write the report to FILE as PDF."},
    {"html", "FILE", "Write the report's HTML to FILE."},
    {"format", "table|csv|json|xlsx",
     "The output: a table as the windows show it, or the stored values in full "
     "precision (default table); xlsx writes a workbook to the --output file.",
     false, checkFormat},
    {"output", "FILE", "The workbook file that --format xlsx writes.", false, checkOutput},
    {"decimal-point", "C", "The decimal separator of the file's numbers: . or , (default: the locale's).", false,
     checkDecimalPoint},
    {"png", "FILE", "Write the chart as a PNG picture to FILE."},
    {"svg", "FILE", "Write the chart as an SVG drawing to FILE."},
    {"size", "WxH", "The picture's size in pixels (default 1600x1000)."},
};

} // namespace

const OptionDef *findOption(const QString &name)
{
    // A linear search with an exact, case-sensitive match. The result points into the static table
    // and stays valid; null means that there is no such option.
    for (const OptionDef &o : Options)
        if (name == QLatin1String(o.name))
            return &o;
    return nullptr;
}

const Quantity *findQuantity(const QString &name)
{
    for (const Quantity &q : Quantities)
        if (name == QLatin1String(q.name))
            return &q;
    return nullptr;
}

// The options of a command in table order, so that a command's checks run in one order.
QList<const OptionDef *> optionsOf(const Command &c)
{
    // The table is the outer loop and the command's own list the inner one; swapping them would
    // return the command's order and break checks that rely on earlier ones.
    QList<const OptionDef *> list;
    for (const OptionDef &o : Options)
        for (const Takes &t : c.options)
            if (QLatin1String(o.name) == QLatin1String(t.option))
                list << &o;
    return list;
}

} // namespace tarvik::cli
