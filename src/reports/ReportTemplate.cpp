/*
 * Turns the text of a report template into a ReportTemplate or an error message. parse() first
 * runs readSections(), which stores the settings, query texts and body and keeps the lines of
 * format, group and pivot sections as PendingStep records. Once the queries are known, each record
 * goes to its reader, which writes into the query of the same name. The work is done on a local
 * ReportTemplate that is moved to the caller at the very end, so a failed parse leaves the
 * caller's object as it was. In parse() and the read functions an empty optional means success.
 */
#include "ReportTemplate.h"

#include <QRegularExpression>

namespace tarvik {

namespace {

// Group 1 is the section's kind and group 2 its optional name: "[ query Rows ]" gives "query" and
// "Rows". "[query 2x]" does not match, because a name cannot start with a digit, and is then read
// as an ordinary line of the section it stands in.
const QRegularExpression &sectionLine()
{
    static const QRegularExpression re(QStringLiteral(R"(^\[\s*([A-Za-z]+)(?:\s+([A-Za-z_][A-Za-z0-9_]*))?\s*\]\s*$)"));
    return re;
}

const QRegularExpression &identifier()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}

// Case does not matter here, so "Amount" and "amount" are the same format; an unknown name gives
// an empty optional, which readFormat() reports with its line.
std::optional<FieldFormat> formatNamed(const QString &name)
{
    static const QMap<QString, FieldFormat> names = {
        {QStringLiteral("text"), FieldFormat::Text},     {QStringLiteral("year"), FieldFormat::Year},
        {QStringLiteral("amount"), FieldFormat::Amount}, {QStringLiteral("index"), FieldFormat::Index},
        {QStringLiteral("pershare"), FieldFormat::PerShare},
    };
    const auto it = names.find(name.toLower());
    if (it == names.end())
        return std::nullopt;
    return *it;
}

// A run of blanks and commas counts as one separator, so "A, B  C" gives three words and a
// trailing comma adds no empty one.
QStringList words(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
}

// A "key = value" line: the key in lower case, the value trimmed; false when either is missing.
bool setting(const QString &text, QString &key, QString &value)
{
    // The first '=' splits the line, so "by = a=b" gives the key "by" and the value "a=b". Both -1
    // (no '=') and 0 (nothing before it) are refused.
    const int eq = int(text.indexOf(QLatin1Char('=')));
    if (eq <= 0)
        return false;
    key = text.left(eq).trimmed().toLower();
    value = text.mid(eq + 1).trimmed();
    return !key.isEmpty() && !value.isEmpty();
}

QString at(int line, const QString &what)
{
    return QStringLiteral("line %1: %2").arg(line).arg(what);
}

} // namespace

// The name is compared with its case. The pointer leads into `queries`, so it must not be kept
// across a change to that list.
const ReportQuery *ReportTemplate::query(const QString &name) const
{
    for (const ReportQuery &q : queries)
        if (q.name == name)
            return &q;
    return nullptr;
}

namespace {

// A step section as read; steps may come before or after their query and are matched up at the end.
struct PendingStep
{
    // `kind` is in lower case, `name` as written in the heading. `line` is the heading's line,
    // used for errors about the section as a whole; each entry of `lines` carries its own number
    // for errors about that line.
    QString kind, name;
    int line;
    QList<std::pair<int, QString>> lines;
};

// Reads the sections into `t` (settings, query texts, body) and collects the step sections' lines.
std::optional<QString> readSections(const QString &text, ReportTemplate &t, QList<PendingStep> &steps)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString kind;          // of the section being read
    QString name;
    bool sawBody = false;

    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines.at(i);
        // Query text is taken from `line`, not from `trimmed`, so the carriage return of a CRLF
        // file has to go here. The body is cut from `lines` further down and keeps its own.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // Headings are looked for before the current section is considered, so a line of a query
        // that consists only of a bracketed word is taken as a heading too.
        const auto m = sectionLine().match(trimmed);
        if (m.hasMatch()) {
            kind = m.captured(1).toLower();
            name = m.captured(2);
            if (kind == QLatin1String("body")) {
                if (!name.isEmpty())
                    return at(lineNo, QStringLiteral("[body] takes no name"));
                // Everything below the heading is body, unchanged: later lines that look like
                // headings or start with '#' belong to it. The [body] section therefore has to be
                // the last one.
                t.body = lines.mid(i + 1).join(QLatin1Char('\n'));
                sawBody = true;
                break;
            }
            if (kind == QLatin1String("report")) {
                if (!name.isEmpty())
                    return at(lineNo, QStringLiteral("[report] takes no name"));
                continue;
            }
            if (kind != QLatin1String("query") && kind != QLatin1String("format") && kind != QLatin1String("group")
                && kind != QLatin1String("pivot"))
                return at(lineNo, QStringLiteral("unknown section [%1]").arg(m.captured(1)));
            if (name.isEmpty())
                return at(lineNo, QStringLiteral("[%1] needs the name of a query").arg(kind));
            if (kind == QLatin1String("query")) {
                // Steps find their query by name alone, so two queries with one name could not be
                // told apart.
                if (t.query(name))
                    return at(lineNo, QStringLiteral("the query %1 is defined twice").arg(name));
                if (name == QLatin1String("report"))
                    return at(lineNo, QStringLiteral("the name report is kept for the report's own values"));
                t.queries.append(ReportQuery{name, QString(), lineNo, {}, {}, {}});
            } else {
                // Only the same kind for the same query is refused here. A query may have both a
                // format and a group section; group together with pivot is refused by their
                // readers.
                for (const PendingStep &p : steps)
                    if (p.kind == kind && p.name == name)
                        return at(lineNo, QStringLiteral("[%1 %2] is given twice").arg(kind, name));
                steps.append(PendingStep{kind, name, lineNo, {}});
            }
            continue;
        }
        if (kind.isEmpty()) {
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
                continue;
            return at(lineNo, QStringLiteral("text before the first section"));
        }
        if (kind == QLatin1String("query")) {
            if (trimmed.startsWith(QLatin1Char('#')))
                continue;
            // The heading appended its query last, so last() is the one being read. Blank lines
            // before the first text are dropped and later ones kept: "", "SELECT a", "", "FROM t"
            // becomes "SELECT a\n\nFROM t".
            QString &sql = t.queries.last().sql;
            if (!sql.isEmpty() || !trimmed.isEmpty())
                sql += (sql.isEmpty() ? QString() : QStringLiteral("\n")) + line;
            continue;
        }
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (kind == QLatin1String("report")) {
            QString key, value;
            if (!setting(trimmed, key, value))
                return at(lineNo, QStringLiteral("expected key = value"));
            // setting() has put the key in lower case but not the value, so "Orientation =
            // landscape" is accepted while "orientation = Landscape" ends in the error below.
            if (key == QLatin1String("title"))
                t.title = value;
            else if (key == QLatin1String("orientation") && (value == QLatin1String("portrait") || value == QLatin1String("landscape")))
                t.landscape = value == QLatin1String("landscape");
            else
                return at(lineNo, QStringLiteral("unknown setting %1").arg(trimmed));
            continue;
        }
        // Only format, group and pivot lines get this far, and their heading has just appended a
        // record, so last() exists and is the right one.
        steps.last().lines.append({lineNo, trimmed});
    }
    if (!sawBody)
        return QStringLiteral("the template has no [body] section");
    return std::nullopt;
}

// One line can name several fields: "DEBIT, CREDIT = amount" gives both the same format, and a
// later line for a field replaces the earlier one. The line is split by hand because setting()
// would put the field names in lower case.
std::optional<QString> readFormat(const PendingStep &p, ReportQuery &q)
{
    for (const auto &[lineNo, lineText] : p.lines) {
        const int eq = int(lineText.indexOf(QLatin1Char('=')));
        // A line without '=' must be caught before left(eq), since left(-1) returns the whole
        // string.
        const auto format = eq < 0 ? std::nullopt : formatNamed(lineText.mid(eq + 1).trimmed());
        const QStringList fields = eq < 0 ? QStringList() : words(lineText.left(eq));
        if (!format || fields.isEmpty())
            return at(lineNo, QStringLiteral("expected FIELD ... = text|year|amount|index|pershare"));
        for (const QString &f : fields)
            q.formats.insert(f, *format);
    }
    return std::nullopt;
}

std::optional<QString> readGroup(const PendingStep &p, ReportQuery &q)
{
    // readPivot() has the mirror image of this check, so the pair is refused whichever section
    // comes first in the template.
    if (q.pivot)
        return at(p.line, QStringLiteral("the query %1 cannot be grouped and pivoted").arg(p.name));
    GroupStep g;
    for (const auto &[lineNo, lineText] : p.lines) {
        QString key, value;
        if (!setting(lineText, key, value))
            return at(lineNo, QStringLiteral("expected key = value"));
        if (key == QLatin1String("by"))
            g.by = value;
        else if (key == QLatin1String("heading"))
            g.heading = value;
        else if (key == QLatin1String("sum"))
            g.sums = words(value);
        else
            return at(lineNo, QStringLiteral("unknown setting %1").arg(key));
    }
    if (g.by.isEmpty())
        return at(p.line, QStringLiteral("[group %1] needs by = FIELD").arg(p.name));
    // Without a heading of its own the group is headed by the field it is grouped by.
    if (g.heading.isEmpty())
        g.heading = g.by;
    q.group = g;
    return std::nullopt;
}

std::optional<QString> readPivot(const PendingStep &p, ReportQuery &q)
{
    if (q.group)
        return at(p.line, QStringLiteral("the query %1 cannot be grouped and pivoted").arg(p.name));
    PivotStep pv;
    for (const auto &[lineNo, lineText] : p.lines) {
        QString key, value;
        if (!setting(lineText, key, value))
            return at(lineNo, QStringLiteral("expected key = value"));
        if (key == QLatin1String("across")) {
            pv.across = value;
        } else if (key == QLatin1String("columns")) {
            bool ok = false;
            // toInt() gives 0 for text that is no number, so `ok` tells the two errors apart from
            // a valid value; without a columns setting the default of PivotStep stays.
            pv.columns = value.toInt(&ok);
            if (!ok || pv.columns < 1)
                return at(lineNo, QStringLiteral("columns must be a whole number above 0"));
        } else if (key == QLatin1String("line")) {
            const QStringList parts = value.split(QLatin1Char('|'));
            if (parts.size() > 3 || parts.at(0).trimmed().isEmpty())
                return at(lineNo, QStringLiteral("expected line = FIELD | label | style"));
            // value() gives an empty string for a part that is not there, where at() would assert.
            // "AMT | Amount" gives an empty style, and "AMT" alone also gets "AMT" as its label
            // below.
            PivotStep::Line l{parts.at(0).trimmed(), parts.value(1).trimmed(), parts.value(2).trimmed()};
            if (l.label.isEmpty())
                l.label = l.field;
            pv.lines.append(l);
        } else {
            return at(lineNo, QStringLiteral("unknown setting %1").arg(key));
        }
    }
    if (pv.across.isEmpty() || pv.lines.isEmpty())
        return at(p.line, QStringLiteral("[pivot %1] needs across = FIELD and at least one line").arg(p.name));
    q.pivot = pv;
    return std::nullopt;
}

} // namespace

std::optional<QString> ReportTemplate::parse(const QString &text, ReportTemplate &out)
{
    ReportTemplate t;
    QList<PendingStep> steps;
    if (auto error = readSections(text, t, steps))
        return error;
    for (const ReportQuery &q : std::as_const(t.queries)) {
        if (q.sql.trimmed().isEmpty())
            return at(q.line, QStringLiteral("the query %1 has no text").arg(q.name));
    }

    for (const PendingStep &p : std::as_const(steps)) {
        ReportQuery *q = nullptr;
        // The pointer stays valid while the reader runs, because the readers change the query but
        // never the list it is in.
        for (ReportQuery &candidate : t.queries)
            if (candidate.name == p.name)
                q = &candidate;
        if (!q)
            return at(p.line, QStringLiteral("unknown query %1").arg(p.name));
        // readSections() lets no other kinds through, so what is neither format nor group is a
        // pivot.
        const auto error = p.kind == QLatin1String("format") ? readFormat(p, *q)
                           : p.kind == QLatin1String("group") ? readGroup(p, *q)
                                                              : readPivot(p, *q);
        if (error)
            return error;
    }
    for (const ReportQuery &q : std::as_const(t.queries))
        if (!identifier().match(q.name).hasMatch())
            return at(q.line, QStringLiteral("bad query name %1").arg(q.name));
    out = std::move(t);
    return std::nullopt;
}

} // namespace tarvik
