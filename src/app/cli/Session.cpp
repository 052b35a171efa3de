/*
 * Carries one command from its arguments to its exit code. run builds a Session on the stack and
 * calls setUp, which parses the options, opens the folder's databases and looks up the units; a
 * code of 0 or more from it ends the command there, and -1 lets it go on. The command's own
 * function then works on the filled session, inside a transaction if its folder kind asks for one.
 * Messages go through refuse and failed, which print the reason and give the exit code. The
 * destructor closes what was opened, whichever way the command ended.
 */
#include "Command.h"

#include "core/ShownText.h"
#include "engine/Calculations.h"
#include "store/BusinessUnitRows.h"
#include "store/DataFileCheck.h"
#include "store/Transaction.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "store/SharedData.h"
#include "store/StateQueries.h"
#include "store/Transaction.h"

namespace tarvik::cli {

QList<const OptionDef *> optionsOf(const Command &c);

namespace {

const QCommandLineOption HelpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));

// The usage line, wrapped below 100 columns under the command's name.
QString usageOf(const Command &c)
{
    const QString head = QStringLiteral("Usage: tarvik-cli ") + QLatin1String(c.name) + QLatin1Char(' ');
    QStringList parts{c.folder == Folder::None ? QStringLiteral("SOURCE") : QStringLiteral("DIR")};
    if (c.argument)
        parts << QLatin1String(c.argument);
    for (const Takes &t : c.options) {
        // The result is used without a null test, so an option named in a command's table must be
        // one that findOption knows.
        const OptionDef *o = findOption(QLatin1String(t.option));
        QString text = QStringLiteral("--") + QLatin1String(o->name);
        if (o->valueName && o->optionalValue)
            text += QStringLiteral(" [") + QLatin1String(o->valueName) + QLatin1Char(']');
        else if (o->valueName)
            text += QLatin1Char(' ') + QLatin1String(o->valueName);
        parts << (t.required ? text : QLatin1Char('[') + text + QLatin1Char(']'));
    }
    QString text = head;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // The 1 is the blank before the part: a line of 80 columns still takes a part of 18 (80 +
        // 1 + 18 = 99), while one of 19 starts a new line, indented to the width of head. The
        // first part is never wrapped, as that would leave head alone on its line.
        if (i > 0 && text.size() - lineStart + 1 + parts.at(i).size() > 99) {
            text += QLatin1Char('\n');
            lineStart = text.size();
            text += QString(head.size(), QLatin1Char(' '));
        } else if (i > 0) {
            text += QLatin1Char(' ');
        }
        text += parts.at(i);
    }
    return text;
}

// Qt's own help text without its first line (the usage line, which names the executable).
QString helpOf(const Command &c, const QCommandLineParser &parser)
{
    QString text = parser.helpText();
    // Without a line break indexOf gives -1, so nothing is removed and the text stays whole.
    text.remove(0, text.indexOf(QLatin1Char('\n')) + 1);
    return usageOf(c) + QStringLiteral("\n\n") + text;
}

std::optional<Error> allUnits(const QSqlDatabase &db, QList<Unit> &all)
{
    QList<BusinessUnitRow> rows;
    if (auto e = BusinessUnitRows::all(db, rows))
        return e;
    for (const BusinessUnitRow &r : rows)
        all.append({int(r.id), r.name, r.currencyId.toInt()});
    // By ID, so that an ambiguous name lists its IDs in order.
    std::sort(all.begin(), all.end(), [](const Unit &x, const Unit &y) { return x.id < y.id; });
    return std::nullopt;
}

QString idsOf(const QList<Unit> &units)
{
    QStringList ids;
    for (const Unit &u : units)
        ids << QString::number(u.id);
    return ids.join(QStringLiteral(", "));
}

} // namespace

// quantity starts at the entry for "single", so that chooseUnit has a divisor and a suffix to read
// even if no option sets another.
Session::Session(const Command &c, QCommandLineParser &p)
    : command(c)
    , parser(p)
    , quantity(findQuantity(QStringLiteral("single")))
{
}

Session::~Session()
{
    // Qt wants a connection closed and the last handle to it gone before removeDatabase, or it
    // warns that the connection is still in use. The name is therefore copied first, and the
    // member is overwritten with an empty QSqlDatabase.
    if (db.Data_Server.isValid()) {
        const QString name = db.Data_Server.connectionName();
        db.Data_Server.close();
        db.Data_Server = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    // m_open is set only once Database::open has succeeded, so a session refused before that has
    // no main database to close.
    if (m_open)
        Database::close(db.Main_Database);
}

// Passes only the options in the command's own table on to the parser. findUnits, for one, asks
// about unit and units whatever the command is, and gets false here, where QCommandLineParser
// would print a warning about an undefined option.
bool Session::isSet(const QString &option) const
{
    for (const Takes &t : command.options)
        if (option == QLatin1String(t.option))
            return parser.isSet(option);
    return false;
}

QString Session::value(const QString &option) const
{
    return isSet(option) ? parser.value(option) : QString();
}

// Gives the exit code as well as printing, so that a command can end with "return s.refuse(...)".
// Helpers that return a bool drop the code and leave it to their caller.
int Session::refuse(const QString &text) const
{
    err() << "tarvik-cli " << command.name << ": " << text << "\n";
    err().flush();
    return BadInput;
}

// code is the caller's view of the failure, but a busy folder or a lost server overrides it with
// EngineFailed. m_folderBusy keeps that verdict for openFolder and findUnits, which return only a
// bool, and setUp reads it to choose its exit code.
int Session::failed(const Error &e, int code) const
{
    err() << "tarvik-cli " << command.name << ": " << e.number << " " << e.description << "\n";
    err().flush();
    // A busy folder, or a server lost on the way, is a failed run whichever step met it.
    if (!isAnotherRunHolds(e) && !ServerConnection::isUnreachable(e))
        return code;
    m_folderBusy = true;
    return EngineFailed;
}

void Session::chooseUnit()
{
    g.Current_BU_ID = decltype(g.Current_BU_ID)(unit.id);
    g.Current_BU_Name = unit.name;
    g.Current_Currency_ID = decltype(g.Current_Currency_ID)(unit.currencyId);
    // The call is given g but no currency, so Current_Currency_ID has to be set before it.
    Load_Currency_Abbreviation(db.masterData(), g, messages);
    g.Quantity_Divisor = quantity->divisor;
    g.Quantity_Suffix = Variant(QString::fromLatin1(quantity->suffix));
    g.Decimals = decimals;
    g.Recalc_Needed = true;
}

// code is set only when the result is false: for a failed query, and for a unit without outlays,
// where the text in nothing completes the printed sentence. On true it is left as it was.
bool Session::unitHasOutlays(const char *nothing, int &code)
{
    bool has = false;
    if (auto e = tarvik::unitHasOutlays(db.masterData(), unit.id, has)) {
        code = failed(*e, BadInput);
        return false;
    }
    if (!has)
        code = refuse(QStringLiteral("the business unit '%1' has no investment outlays; %2")
                          .arg(shownName(unit.name), QLatin1String(nothing)));
    return has;
}

// Without --as-of any unit passes. With Start_Year 2010 and Last_Year 2020 a plain run accepts
// 2010 to 2020, and one with the ledger 2011 to 2020, as the ledger shows the year before the
// current one.
bool Session::asOfWithinYears(Calculations &calculations, const Unit &u, Run run, int &code)
{
    if (!asOf)
        return true;
    // Find_Investment_Years is given no unit, so u is put into g for the call. The former ID is
    // put back before ok is looked at, so that a failure leaves the choice unchanged too.
    const auto chosen = g.Current_BU_ID;
    g.Current_BU_ID = decltype(g.Current_BU_ID)(u.id);
    const bool ok = calculations.guarded([&] { calculations.Find_Investment_Years(); });
    g.Current_BU_ID = chosen;
    if (!ok) {
        code = EngineFailed;
        return false;
    }
    const int low = g.Start_Year + (run == Run::WithLedger ? 1 : 0);
    const int high = int(g.Last_Year.toDouble());
    if (*asOf >= low && *asOf <= high)
        return true;
    code = refuse(QStringLiteral("--as-of %1 lies outside the years of '%2' that may be the current year: %3 to %4")
                      .arg(*asOf)
                      .arg(u.name)
                      .arg(low)
                      .arg(high));
    return false;
}

// Tries the ID first, then the exact name, then the name in any case. With units "Alpha" and
// "ALPHA", the key "Alpha" finds the first by its exact name, while "alpha" matches both in the
// last round and is refused with their IDs. A number that is no ID goes on as a name, so a unit
// called "2020" can be found. found is written only when the result is true.
bool findUnit(const Session &s, const QList<Unit> &all, const QString &key, Unit &found)
{
    bool isNumber = false;
    const int id = key.toInt(&isNumber);
    if (isNumber)
        for (const Unit &u : all)
            if (u.id == id) {
                found = u;
                return true;
            }
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        QList<Unit> matching;
        for (const Unit &u : all)
            if (u.name.compare(key, cs) == 0)
                matching << u;
        if (matching.size() == 1) {
            found = matching.first();
            return true;
        }
        if (matching.size() > 1) {
            s.refuse(QStringLiteral("the name '%1' is that of several business units (IDs %2); give the ID")
                         .arg(shownName(key), idsOf(matching)));
            return false;
        }
    }
    s.refuse(QStringLiteral("there is no business unit '%1' in %2 (tarvik-cli units lists them)")
                 .arg(key, QDir::toNativeSeparators(s.dir.absolutePath())));
    return false;
}

bool Session::openFolder()
{
    const QString local = dir.absoluteFilePath(LocalFileName);
    // A data file that is missing, no database, or lacks a table, a column or a key the
    // program relies on is refused before anything reads or writes either file (opening
    // upgrades both). A file that passed the full check as it is now is not read again whole,
    // so that a start costs the same with three units or three thousand.
    {
        // The probe has its own block and is closed before e is looked at, so that a refused file
        // is not left open and the real open below does not meet a second connection of this
        // command.
        QSqlDatabase probe;
        if (auto e = Database::openPlain(local, true, probe)) {
            failed(*e, BadInput);
            return false;
        }
        const auto depth = command.folder == Folder::Checked ? DataFileCheck::Depth::Full : DataFileCheck::Depth::Known;
        // m_fullyChecked is filled here and used much later: run hands it to recordChecked once
        // the command has succeeded.
        auto e = DataFileCheck::checkLinks(probe, depth, &m_fullyChecked);
        Database::close(probe);
        if (e) {
            failed(*e, BadInput);
            return false;
        }
    }
    if (auto e = Database::open(local, db.Main_Database)) {
        failed(*e, BadInput);
        return false;
    }
    g.DB_Path = local;
    m_open = true;
    // Master data on a server: opened beside the local file, with libpq's own password means.
    ServerConnection::Settings server;
    if (auto e = SharedData::serverLink(db.Main_Database, server)) {
        failed(*e, BadInput);
        return false;
    }
    if (!server.isEmpty()) {
        bool mayChange = false;
        if (auto e = SharedData::openServer(server, db.Data_Server, mayChange)) {
            failed(*e, BadInput);
            return false;
        }
        // One command: the steps after a loss of the server fail at once, and the next
        // command connects anew.
        ServerConnection::stayLost(db.Data_Server);
        g.Data_Read_Only = !mayChange;
    }
    return true;
}

bool Session::findUnits()
{
    const bool one = isSet(QStringLiteral("unit"));
    const bool several = isSet(QStringLiteral("units"));
    if (!one && !several)
        return true;
    if (one && !several) {
        // One unit by its ID or exact name needs no list of them all.
        const QString key = value(QStringLiteral("unit"));
        bool isNumber = false;
        const int id = key.toInt(&isNumber);
        QList<BusinessUnitRow> rows;
        if (auto e = BusinessUnitRows::withIdOrName(db.Main_Database,
                                                    isNumber ? std::optional<qint32>(id) : std::nullopt, key, rows)) {
            failed(*e, BadInput);
            return false;
        }
        QList<Unit> found;
        for (const BusinessUnitRow &r : rows)
            found.append({int(r.id), r.name, r.currencyId.toInt()});
        // An ID or an exact name decides as the whole list would; only a name in another case
        // (or no unit at all) needs the list.
        if (!found.isEmpty())
            return findUnit(*this, found, key, unit);
    }
    QList<Unit> all;
    if (auto e = allUnits(db.masterData(), all)) {
        failed(*e, BadInput);
        return false;
    }
    if (one && !findUnit(*this, all, value(QStringLiteral("unit")), unit))
        return false;
    if (!several)
        return true;
    for (const QString &given : parser.values(QStringLiteral("units"))) {
        // A value that is exactly one unit's name is that unit, commas and all.
        QStringList keys;
        if (std::count_if(all.cbegin(), all.cend(), [&](const Unit &u) { return u.name == given; }) == 1)
            keys << given;
        else
            for (const QString &key : given.split(QLatin1Char(',')))
                keys << key.trimmed();
        // An empty part, as in "A,,B", is looked up like another and refused unless a unit has an
        // empty name. A unit given twice, say by ID and by name, is kept once, at its first place.
        for (const QString &key : keys) {
            Unit u;
            if (!findUnit(*this, all, key, u))
                return false;
            if (std::none_of(units.cbegin(), units.cend(), [&](const Unit &x) { return x.id == u.id; }))
                units << u;
        }
    }
    return true;
}

// Returns -1 when the command may run; 0 or more is the exit code, Ok after --help included. Help
// is answered before the argument count and the required options are checked, so that --help works
// on its own.
int Session::setUp(const QStringList &args)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QString::fromLatin1(command.summary));
    parser.addOption(HelpOption);
    const QList<const OptionDef *> options = optionsOf(command);
    for (const OptionDef *o : options)
        parser.addOption(o->valueName ? QCommandLineOption(QLatin1String(o->name), QLatin1String(o->description),
                                                           QLatin1String(o->valueName))
                                      : QCommandLineOption(QLatin1String(o->name), QLatin1String(o->description)));
    if (command.folder == Folder::None)
        parser.addPositionalArgument(QStringLiteral("SOURCE"),
                                     QStringLiteral("The data file or server database to copy from."));
    else
        parser.addPositionalArgument(QStringLiteral("DIR"), command.folder == Folder::Created
                                                                ? QStringLiteral("The folder to create the files in.")
                                                                : QStringLiteral("The working folder."));
    if (command.argument)
        parser.addPositionalArgument(QLatin1String(command.argument), QLatin1String(command.argumentHelp));
    const QString usage = usageOf(command) + QStringLiteral("\n(tarvik-cli ") + QLatin1String(command.name) +
                          QStringLiteral(" --help lists the options)");

    // An option whose value may be left out gets an empty one, which the parser cannot give.
    QStringList given = args;
    for (const OptionDef *o : options) {
        if (!o->optionalValue)
            continue;
        const QString name = QLatin1String(o->name);
        for (qsizetype i = 0; i < given.size(); ++i) {
            if (given[i] != QStringLiteral("--") + name && given[i] != QStringLiteral("-") + name)
                continue;
            // The next argument counts as the value only if it is empty or holds "=", and does not
            // begin with "-". For such an option X, "--X DIR" becomes "--X=" and DIR stays a
            // positional argument, while "--X wacc=0.5" is left alone.
            const bool valued = i + 1 < given.size() && !given[i + 1].startsWith(QLatin1Char('-')) &&
                                (given[i + 1].contains(QLatin1Char('=')) || given[i + 1].isEmpty());
            if (!valued)
                given[i] = QStringLiteral("--") + name + QLatin1Char('=');
        }
    }
    if (!parser.parse(QStringList{QStringLiteral("tarvik-cli")} + given)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return refuse(QStringLiteral("unknown option --%1\n").arg(unknown.first()) + usage);
        return refuse(parser.errorText() + QLatin1Char('\n') + usage);
    }
    if (parser.isSet(HelpOption)) {
        out() << helpOf(command, parser);
        out().flush();
        return Ok;
    }
    // optionNames lists an option once per occurrence, which the count below relies on.
    const QStringList named = parser.optionNames();
    for (const OptionDef *o : options)
        if (!o->repeatable && named.count(QLatin1String(o->name)) > 1)
            return refuse(QStringLiteral("--%1 is given more than once").arg(QLatin1String(o->name)));
    const QStringList positional = parser.positionalArguments();
    if (command.argument && positional.size() == 1)
        return refuse(QStringLiteral("%1 is missing\n").arg(QLatin1String(command.argument)) + usage);
    if (positional.size() != (command.argument ? 2 : 1))
        return refuse((positional.isEmpty() ? QStringLiteral("the folder DIR is missing\n")
                       : command.argument   ? QStringLiteral("give one folder DIR and one %1, not %2 arguments\n")
                                                .arg(QLatin1String(command.argument))
                                                .arg(positional.size())
                                          : QStringLiteral("give one folder DIR, not %1\n").arg(positional.size())) +
                      usage);
    if (command.argument)
        argument = positional.at(1);
    for (const Takes &t : command.options)
        if (t.required && !parser.isSet(QLatin1String(t.option)))
            return refuse(QStringLiteral("--%1 is missing\n").arg(QLatin1String(t.option)) + usage);
    // Nothing is printed here for a failed check, so a check that gives false has to print its own
    // reason. The checks must stay ahead of the use of asOf below, as nothing earlier in setUp
    // sets it.
    for (const OptionDef *o : options)
        if (o->check && parser.isSet(QLatin1String(o->name)) && !o->check(*this))
            return BadInput;
    if (asOf)
        clock.pinYear(*asOf);
    dir = QDir(parser.positionalArguments().first());
    // findUnits reads the databases that openFolder opens, so the order of the two matters. A
    // folder yet to be created, or a command that takes a source instead of a folder, has nothing
    // to open here.
    if (command.folder != Folder::Created && command.folder != Folder::None && (!openFolder() || !findUnits()))
        return m_folderBusy ? EngineFailed : BadInput;
    return -1;
}

int Session::run(const Command &command, const QStringList &args)
{
    // Locals are destroyed in reverse order: first the transaction, while the database is still
    // open, then the session, then the parser that the session refers to. Moving a declaration
    // changes that.
    QCommandLineParser parser;
    Session s(command, parser);
    const int code = s.setUp(args);
    if (code >= 0)
        return code;
    std::optional<Transaction> run;
    if (command.folder == Folder::Run) {
        run.emplace(s.db.Main_Database, nullptr, Transaction::Mode::Immediate);
        if (auto e = run->begun())
            return s.failed(*e, EngineFailed);
    }
    int result = command.run(s);
    // Remembered only by a command that succeeds (inside its run), so that a refused or failed
    // one changes nothing. Not remembering costs the next start a full check, nothing more.
    if (result == Ok && !s.m_fullyChecked.isEmpty())
        static_cast<void>(DataFileCheck::recordChecked(s.db.Main_Database, s.m_fullyChecked));
    // Within a transaction the command's writes are kept only on Ok, and another result rolls them
    // back. A failed commit replaces Ok, so that the caller is not told of a success that was not
    // stored.
    if (run && result == Ok) {
        if (auto e = run->commit())
            result = s.failed(*e, EngineFailed);
    } else if (run) {
        run->rollback();
    }
    out().flush();
    err().flush();
    return result;
}

} // namespace tarvik::cli
