/*
 * Turns a report template into pages, a PDF or an HTML file. Report::open parses the template,
 * runs its queries, formats each cell once and checks the names the body uses; only then is a
 * report handed out. Later output works from that prepared data and does not query the database
 * again: buildTree arranges it as Nodes, toData converts them for Mustache, and the resulting HTML
 * is laid out by ReportPages or, when ownPages gives nothing, by QTextDocument. Counting pages and
 * printing choose between these two in the same order, so they agree on the page breaks.
 */
#include "ReportEngine.h"

#include "Print_Reports.h"
#include "ReportPages.h"
#include "core/NumberPattern.h"
#include "core/OutputFile.h"
#include "core/ShownText.h"
#include "store/Database.h"
#include "store/ReportQueries.h"
#include "store/Transaction.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <kainjow/mustache.hpp>

#include <cmath>
#include <map>
#include <vector>

namespace tarvik {

const QList<ReportKindInfo> &reportKinds()
{
    // Built on the first call and kept for the rest of the run, so references given out by
    // reportInfo stay valid. The first entry doubles as reportInfo's fallback.
    static const QList<ReportKindInfo> kinds = {
        {ReportKind::CashFlow, QStringLiteral("CASH_FR.RPT"), QStringLiteral("Cash Flow Report"),
         QStringLiteral("frm_Cash_Flow_Report"), QStringLiteral("cash-flow"), false},
        {ReportKind::Ledger, QStringLiteral("Sil.rpt"), QStringLiteral("Strategic Investment Ledger Report"),
         QStringLiteral("frm_SIL_Report"), QStringLiteral("ledger"), false},
        {ReportKind::DriversBenchmark, QStringLiteral("Tarvik_VDBM.rpt"), QStringLiteral("CVA Value Drivers BM"),
         QStringLiteral("frm_CVA_VD_BM_Report"), QStringLiteral("drivers-benchmark"), true},
        {ReportKind::ValueCreationBenchmark, QStringLiteral("VC_BM.RPT"), QStringLiteral("Value Creation BM Report"),
         QStringLiteral("frm_Value_Creation_BM_Report"), QStringLiteral("value-creation-benchmark"), true},
    };
    return kinds;
}

const ReportKindInfo &reportInfo(ReportKind kind)
{
    for (const ReportKindInfo &info : reportKinds())
        if (info.kind == kind)
            return info;
    // A kind without an entry gets the first one, because a reference has to be returned.
    return reportKinds().first();
}

namespace {

// The values handed to the Mustache body: texts, objects and lists. A list knows the shape
// of its items even when it is empty, so that the body's names can be checked against it.
struct Node
{
    enum class Kind { Text, Object, List };
    Kind kind = Kind::Object;
    QString text;
    std::map<QString, Node> fields;
    std::vector<Node> items;
    // Set by listOf. checkNames enters a list's section through it, so a List node made without
    // listOf would put a null scope on its stack. Copies of a node share the shape, while fields
    // and items are copied in full.
    std::shared_ptr<Node> shape;

    static Node textOf(const QString &t)
    {
        Node n;
        n.kind = Kind::Text;
        n.text = t;
        return n;
    }
    static Node listOf(Node itemShape)
    {
        Node n;
        n.kind = Kind::List;
        n.shape = std::make_shared<Node>(std::move(itemShape));
        return n;
    }
    const Node *field(const QString &name) const
    {
        const auto it = fields.find(name);
        return it == fields.end() ? nullptr : &it->second;
    }
};

// Converts the tree recursively. A list's shape is not passed on, as it serves checkNames alone;
// an empty list simply makes its Mustache section disappear.
kainjow::mustache::data toData(const Node &n)
{
    using kainjow::mustache::data;
    switch (n.kind) {
    case Node::Kind::Text:
        return data(n.text.toStdString());
    case Node::Kind::List: {
        // The items are moved in: push_back() and set() copy a whole subtree each time, which
        // for a ledger of thousands of rows cost more than rendering the body.
        data list(data::type::list);
        // list_value() gives a const reference. The cast writes into a list created two statements
        // earlier, which nothing else refers to yet.
        auto &items = const_cast<kainjow::mustache::list &>(list.list_value());
        items.reserve(n.items.size());
        for (const Node &item : n.items)
            items.push_back(toData(item));
        return list;
    }
    case Node::Kind::Object:
        break;
    }
    data object(data::type::object);
    for (const auto &[name, value] : n.fields)
        object[name.toStdString()] = toData(value);
    return object;
}

// Checks every name the body uses against the values it will be given: Mustache itself
// shows an unknown name as nothing, which would print an empty column without a word.
std::optional<QString> checkNames(const QString &body, const Node &root)
{
    // The innermost open section is at the back and the root stays at the front. The pointers lead
    // into `root`, which must not change while the check runs.
    std::vector<const Node *> scopes{&root};
    auto resolve = [&](const QString &name) -> const Node * {
        if (name == QLatin1String("."))
            return scopes.back();
        const QStringList parts = name.split(QLatin1Char('.'));
        // Searches from the innermost scope outwards, as Mustache does. The first part of a dotted
        // name alone picks the scope: inside a group, totals.X means the group's own totals, and
        // if X is missing there the name is unknown even when the query's totals have it.
        for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
            const Node *n = (*it)->kind == Node::Kind::Object ? (*it)->field(parts.first()) : nullptr;
            if (!n)
                continue;
            // Only objects can be stepped through, so a dotted path that leads through a list or a
            // text ends as unknown.
            for (int i = 1; n && i < parts.size(); ++i)
                n = n->kind == Node::Kind::Object ? n->field(parts.at(i)) : nullptr;
            return n;
        }
        return nullptr;
    };
    qsizetype pos = 0;
    while ((pos = body.indexOf(QLatin1String("{{"), pos)) >= 0) {
        const bool triple = body.mid(pos, 3) == QLatin1String("{{{");
        const qsizetype start = pos + (triple ? 3 : 2);
        const qsizetype end = body.indexOf(triple ? QLatin1String("}}}") : QLatin1String("}}"), start);
        if (end < 0)
            return QStringLiteral("a tag is not closed");
        QString tag = body.mid(start, end - start).trimmed();
        pos = end + (triple ? 3 : 2);
        // A triple tag counts as the unescaped form &. An empty tag gets a blank sigil and later
        // fails as an unknown field with an empty name.
        const QChar sigil = triple ? QLatin1Char('&') : (tag.isEmpty() ? QLatin1Char(' ') : tag.at(0));
        if (sigil == QLatin1Char('!'))
            continue;
        if (sigil == QLatin1Char('='))
            return QStringLiteral("changing the tag delimiters is not supported");
        if (sigil == QLatin1Char('>'))
            return QStringLiteral("partials are not supported");
        // Removes the sigil and the blanks after it: "# rows" becomes "rows". A triple tag keeps
        // its whole text, because its & was assigned above and is not part of the tag.
        const QString name = (!triple && QStringLiteral("#^/&").contains(sigil)) ? tag.mid(1).trimmed() : tag;
        if (sigil == QLatin1Char('/')) {
            // The closing name is not compared with the opening one, since Report::open has the
            // Mustache parser reject a malformed body before this check runs. The size test keeps
            // the root in place for resolve().
            if (scopes.size() > 1)
                scopes.pop_back();
            continue;
        }
        const Node *n = resolve(name);
        if (!n)
            return QStringLiteral("unknown field %1").arg(name);
        // Each opening tag pushes exactly one scope, so that its closing tag can pop one. A list
        // enters the shape of its items, which works without any rows; a text or an inverted
        // section repeats the current scope.
        if (sigil == QLatin1Char('#'))
            scopes.push_back(n->kind == Node::Kind::List ? n->shape.get()
                             : n->kind == Node::Kind::Object ? n : scopes.back());
        else if (sigil == QLatin1Char('^'))
            scopes.push_back(scopes.back());
    }
    return std::nullopt;
}

// Goes by the type the value was read with. A text such as "12" is no number here, so it is shown
// unchanged and left out of sums.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

QString formatted(const QVariant &v, FieldFormat format, const QString &amountPattern)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (format == FieldFormat::Text || !isNumber(v)) {
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3 instead of
        // 0.30000000000000004.
        if (isNumber(v) && v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        // A name with a line break or a right-to-left override must not break the page.
        return shownName(v.toString());
    }
    const double d = v.toDouble();
    switch (format) {
    case FieldFormat::Year:
        // Rounded to a whole number and written without a thousands separator, so a year read as
        // 2024.0 shows as 2024.
        return QString::number(std::llround(d));
    case FieldFormat::Amount:
        return formatNumber(d, amountPattern);
    case FieldFormat::Index:
        return formatNumber(d, QStringLiteral("0.00"));
    case FieldFormat::PerShare:
        return formatNumber(d, QStringLiteral("#,#0.00"));
    case FieldFormat::Text:
        break;
    }
    return v.toString();
}

ReportFailure failure(ReportFailure::Kind kind, const QString &shown, const QString &dbPath, const QString &detail)
{
    // A busy folder is not a broken one: the message says which it is.
    if (detail.contains(AnotherRunHolds))
        return {kind, AnotherRunHolds, detail};
    switch (kind) {
    case ReportFailure::Kind::NotFound:
        return {kind, QStringLiteral("Can't find ") + shown, detail};
    case ReportFailure::Kind::Access:
        return {kind, QStringLiteral("Can't access ") + dbPath, detail};
    case ReportFailure::Kind::Output:
        return {kind, QStringLiteral("Can't send output to window from ") + shown, detail};
    case ReportFailure::Kind::Start:
        break;
    }
    return {kind, QStringLiteral("Can't start the printing of ") + shown, detail};
}

} // namespace

// What the queries gave, formatted once when the report opened.
struct Report::Prepared
{
    // `texts` and `values` share row and column indices, and `formats` shares the column index.
    // Grouping and sums use the values as read; what appears on the page comes from `texts`.
    struct Query
    {
        QString name;
        QStringList columns;
        QList<QStringList> texts;       // formatted, per row and column
        QList<QVariantList> values;     // as read, for the sums
        QList<FieldFormat> formats;     // per column
    };
    QList<Query> queries;
    QString amountPattern;
    QString file;
};

namespace {

// One empty text per column. It lets checkNames verify column names for a query without rows, and
// stands in for the first row in that case.
Node rowShape(const Report::Prepared::Query &q)
{
    Node shape;
    for (const QString &c : q.columns)
        shape.fields[c] = Node::textOf(QString());
    return shape;
}

Node rowNode(const Report::Prepared::Query &q, int row)
{
    Node n;
    for (int c = 0; c < q.columns.size(); ++c)
        n.fields[q.columns.at(c)] = Node::textOf(q.texts.at(row).at(c));
    return n;
}

// Sums of the given columns over `rows` (indices into the query's rows), formatted by each
// column's format; a column with no number in these rows sums to an empty text.
Node sumsNode(const Report::Prepared::Query &q, const QList<int> &sumColumns, const QList<int> &rows,
              const QString &amountPattern)
{
    Node n;
    for (int c : sumColumns) {
        double sum = 0;
        // Tells a sum of zero from nothing to add: 5 and -5 give a formatted zero, while a column
        // holding only nulls gives an empty text.
        bool any = false;
        for (int r : rows) {
            const QVariant &v = q.values.at(r).at(c);
            if (!v.isNull() && isNumber(v)) {
                sum += v.toDouble();
                any = true;
            }
        }
        // Text and Year columns have no format suited to a sum: Year would round 2.5 to 3, and
        // Text would ignore the amount pattern. Both use Amount instead.
        const FieldFormat f = q.formats.at(c) == FieldFormat::Text || q.formats.at(c) == FieldFormat::Year
                                  ? FieldFormat::Amount
                                  : q.formats.at(c);
        n.fields[q.columns.at(c)] = Node::textOf(any ? formatted(sum, f, amountPattern) : QString());
    }
    return n;
}

} // namespace

std::variant<std::shared_ptr<Report>, ReportFailure> Report::open(Context &ctx, ReportKind kind,
                                                                  const ReportQueries::KeepGoing &keepGoing)
{
    // The bare file name is opened relative to the current directory. Messages show it with a
    // leading ./ in the platform's separators.
    const QString file = reportInfo(kind).fileName;
    return open(ctx, file, QDir::toNativeSeparators(QStringLiteral("./") + file), keepGoing);
}

std::variant<std::shared_ptr<Report>, ReportFailure> Report::open(Context &ctx, const QString &templatePath,
                                                                  const QString &shownName,
                                                                  const ReportQueries::KeepGoing &keepGoing)
{
    const QString dbPath = ctx.g.DB_Path;
    QFile f(templatePath);
    if (!QFileInfo(templatePath).isFile() || !f.open(QIODevice::ReadOnly))
        return failure(ReportFailure::Kind::NotFound, shownName, dbPath,
                       QStringLiteral("%1: %2").arg(shownName, f.exists() ? f.errorString() : QStringLiteral("no such file")));
    const QString text = QString::fromUtf8(f.readAll());
    f.close();

    std::shared_ptr<Report> report(new Report);
    if (auto e = ReportTemplate::parse(text, report->m_template))
        return failure(ReportFailure::Kind::Start, shownName, dbPath, shownName + QStringLiteral(", ") + *e);
    // This parse only rejects a malformed body before the database is opened; html() parses the
    // body again to render it.
    const kainjow::mustache::mustache syntax(report->m_template.body.toStdString());
    if (!syntax.is_valid())
        return failure(ReportFailure::Kind::Start, shownName, dbPath,
                       shownName + QStringLiteral(", [body]: ") + QString::fromStdString(syntax.error_message()));

    auto prepared = std::make_shared<Prepared>();
    // Read once, so that the cells and the sums made later in this report follow the same pattern.
    prepared->amountPattern = Number_Format(ctx.g);
    prepared->file = shownName;
    QSqlDatabase db;
    // An empty DB_Path stands for the local file.
    if (auto e = ReportQueries::open(dbPath.isEmpty() ? LocalFileName : dbPath, db))
        return failure(ReportFailure::Kind::Access, shownName, dbPath, e->description);
    // Remembered instead of returned at once, so that a failure inside the loop still reaches
    // Database::close below.
    std::optional<ReportFailure> failed;
    for (const ReportQuery &q : std::as_const(report->m_template.queries)) {
        ReportRows rows;
        if (auto e = ReportQueries::run(db, q.sql, rows, keepGoing)) {
            failed = failure(ReportFailure::Kind::Access, shownName, dbPath,
                             QStringLiteral("%1, query %2: %3").arg(shownName, q.name, e->description));
            break;
        }
        Prepared::Query pq;
        pq.name = q.name;
        pq.columns = rows.columns;
        // Gathers the columns that the formats, the group step and the pivot step refer to. Each
        // must be in the query's result, because addGroups and addBlocks later use indexOf() as an
        // index without testing for -1.
        QStringList named = q.formats.keys();
        if (q.group)
            named << q.group->by << q.group->heading << q.group->sums;
        if (q.pivot) {
            named << q.pivot->across;
            for (const PivotStep::Line &l : q.pivot->lines)
                named << l.field;
        }
        for (const QString &n : std::as_const(named))
            if (!rows.columns.contains(n)) {
                failed = failure(ReportFailure::Kind::Start, shownName, dbPath,
                                 QStringLiteral("%1, query %2: unknown field %3").arg(shownName, q.name, n));
                break;
            }
        // The break above leaves only the loop over names; this one leaves the loop over queries.
        if (failed)
            break;
        // Turns the formats, keyed by column name, into a list by column position. A column the
        // template gives no format is shown as Text.
        for (const QString &c : std::as_const(rows.columns))
            pq.formats << q.formats.value(c, FieldFormat::Text);
        for (const QVariantList &r : std::as_const(rows.rows)) {
            QStringList t;
            t.reserve(r.size());
            for (int c = 0; c < r.size(); ++c)
                t << formatted(r.at(c), pq.formats.at(c), prepared->amountPattern);
            pq.texts << t;
        }
        // Moved only after the loop above has formatted the rows, as `rows.rows` is not usable
        // afterwards.
        pq.values = std::move(rows.rows);
        prepared->queries << std::move(pq);
    }
    Database::close(db);
    if (failed)
        return *failed;
    // Must be set before checkBody(), which builds its tree from m_prepared.
    report->m_prepared = prepared;
    // A report shows the data of the moment it was made; the footer says which moment.
    report->m_printed = ctx.clock.today().toString(Qt::ISODate) + QLatin1Char(' ')
                        + QTime::currentTime().toString(QStringLiteral("HH:mm"));

    // The names of the body, checked once against the values it gets.
    if (auto e = report->checkBody())
        return failure(ReportFailure::Kind::Start, shownName, dbPath, shownName + QStringLiteral(", [body]: ") + *e);
    return report;
}

namespace {

// The group step's values of one query: its groups and the totals over all rows.
void addGroups(Node &n, const Report::Prepared::Query &q, const GroupStep &group, const Node &shape,
               const QString &amountPattern)
{
    // Neither this lookup nor those below can give -1: Report::open refuses a template whose group
    // fields are missing from the query's columns.
    const int by = int(q.columns.indexOf(group.by));
    const int heading = int(q.columns.indexOf(group.heading));
    QList<int> sumColumns;
    for (const QString &s : group.sums)
        sumColumns << int(q.columns.indexOf(s));
    Node totalsShape;
    for (const QString &s : group.sums)
        totalsShape.fields[s] = Node::textOf(QString());
    // Must name the same fields as the groups built below. checkNames sees only this shape, so a
    // field added to `g` alone would be reported as unknown.
    Node groupShape;
    groupShape.fields[QStringLiteral("heading")] = Node::textOf(QString());
    groupShape.fields[QStringLiteral("rows")] = Node::listOf(shape);
    groupShape.fields[QStringLiteral("totals")] = totalsShape;
    Node groups = Node::listOf(groupShape);
    QList<int> all;
    // A new group starts wherever the field changes: the query's order decides.
    int r = 0;
    // With the field reading A, A, B, A the groups are rows 0-1, row 2 and row 3: the later A does
    // not join the first group. A query that wants one group per value has to sort by the field.
    while (r < q.values.size()) {
        QList<int> members;
        // Compared as read, not as shown: 1.001 and 1.004 both print as 1.00 in an Index column
        // but start separate groups.
        const QVariant key = q.values.at(r).at(by);
        while (r < q.values.size() && q.values.at(r).at(by) == key)
            members << r++;
        Node g;
        // The heading comes from the group's first row; differing headings further down in the
        // group are not shown.
        g.fields[QStringLiteral("heading")] = Node::textOf(q.texts.at(members.first()).at(heading));
        Node memberRows = Node::listOf(shape);
        for (int m : members)
            memberRows.items.push_back(rowNode(q, m));
        g.fields[QStringLiteral("rows")] = memberRows;
        g.fields[QStringLiteral("totals")] = sumsNode(q, sumColumns, members, amountPattern);
        groups.items.push_back(std::move(g));
        all << members;
    }
    n.fields[QStringLiteral("groups")] = groups;
    // Added up from the rows themselves, not from the groups' formatted sums, so rounding in the
    // groups does not carry over.
    n.fields[QStringLiteral("totals")] = sumsNode(q, sumColumns, all, amountPattern);
}

// The pivot step's values of one query: blocks of at most `columnsCap` (if above 0) rows.
void addBlocks(Node &n, const Report::Prepared::Query &q, const PivotStep &pv, int columnsCap)
{
    // The cap can only narrow a block: with 5 columns in the template, a cap of 3 gives 3, while 8
    // or 0 gives 5. The result is the step of the loop below, so pv.columns has to be above 0.
    const int per = columnsCap > 0 ? qMin(columnsCap, pv.columns) : pv.columns;
    const int across = int(q.columns.indexOf(pv.across));
    Node cellShape;
    cellShape.fields[QStringLiteral("value")] = Node::textOf(QString());
    Node lineShape;
    lineShape.fields[QStringLiteral("label")] = Node::textOf(QString());
    lineShape.fields[QStringLiteral("style")] = Node::textOf(QString());
    lineShape.fields[QStringLiteral("cells")] = Node::listOf(cellShape);
    Node blockShape;
    blockShape.fields[QStringLiteral("headings")] = Node::listOf(cellShape);
    blockShape.fields[QStringLiteral("lines")] = Node::listOf(lineShape);
    Node blocks = Node::listOf(blockShape);
    // Turns the table on its side: each query row becomes a column headed by its `across` value,
    // and each template line becomes a printed row. Seven rows at three per block give rows 0-2,
    // 3-5 and 6, the last block being narrower.
    for (int from = 0; from < q.texts.size(); from += per) {
        const int to = qMin(int(q.texts.size()), from + per);
        // Starting from the shape gives the block its empty lists together with their item shapes;
        // the same goes for each line below.
        Node block = blockShape;
        Node &headings = block.fields[QStringLiteral("headings")];
        for (int r = from; r < to; ++r) {
            Node cell;
            cell.fields[QStringLiteral("value")] = Node::textOf(q.texts.at(r).at(across));
            headings.items.push_back(cell);
        }
        Node &lines = block.fields[QStringLiteral("lines")];
        for (const PivotStep::Line &l : pv.lines) {
            const int c = int(q.columns.indexOf(l.field));
            Node line = lineShape;
            line.fields[QStringLiteral("label")] = Node::textOf(l.label);
            line.fields[QStringLiteral("style")] = Node::textOf(l.style);
            Node &cells = line.fields[QStringLiteral("cells")];
            for (int r = from; r < to; ++r) {
                Node cell;
                cell.fields[QStringLiteral("value")] = Node::textOf(q.texts.at(r).at(c));
                cells.items.push_back(cell);
            }
            lines.items.push_back(std::move(line));
        }
        blocks.items.push_back(std::move(block));
    }
    n.fields[QStringLiteral("blocks")] = blocks;
}

// The body finds `report` at the top and each query under its own name, with rows, count and
// first, plus groups and totals or blocks where the template has those steps. `columnsCap` affects
// pivot blocks only.
Node buildTree(const ReportTemplate &t, const Report::Prepared &p, int columnsCap)
{
    Node root;
    Node report;
    report.fields[QStringLiteral("title")] = Node::textOf(t.title);
    report.fields[QStringLiteral("file")] = Node::textOf(p.file);
    root.fields[QStringLiteral("report")] = report;

    for (int qi = 0; qi < p.queries.size(); ++qi) {
        const Report::Prepared::Query &q = p.queries.at(qi);
        // Dereferenced without a test because the prepared queries were made from this same
        // template's queries.
        const ReportQuery &tq = *t.query(q.name);
        const Node shape = rowShape(q);
        Node n;
        Node rows = Node::listOf(shape);
        for (int r = 0; r < q.texts.size(); ++r)
            rows.items.push_back(rowNode(q, r));
        n.fields[QStringLiteral("rows")] = rows;
        n.fields[QStringLiteral("count")] = Node::textOf(QString::number(q.texts.size()));
        // Without rows the empty shape is used, so names under `first` still resolve and show as
        // nothing.
        n.fields[QStringLiteral("first")] = q.texts.isEmpty() ? shape : rowNode(q, 0);

        if (tq.group)
            addGroups(n, q, *tq.group, shape, p.amountPattern);
        if (tq.pivot)
            addBlocks(n, q, *tq.pivot, columnsCap);
        root.fields[q.name] = std::move(n);
    }
    return root;
}

// Whether the table's laid-out rectangle crosses from one page to the next.
bool acrossPages(const QTextDocument &doc, QTextTable *table)
{
    const qreal page = doc.pageSize().height();
    const QRectF r = doc.documentLayout()->frameBoundingRect(table);
    // The half unit keeps a table that ends exactly at the page's edge on its page: with a page
    // height of 1000, a table from 800 to 1000 gives page 0 for both ends, where an unreduced
    // bottom would give page 1.
    return std::floor(r.top() / page) != std::floor((r.bottom() - 0.5) / page);
}

// A table that fits on a page is never split across two (a year block of a pivot leaving its
// first line alone at the foot of a page): it starts on the next page instead. A table taller
// than a page breaks where the page ends, its heading rows repeated.
void keepTablesWhole(QTextDocument &doc)
{
    // Without a page height there are no pages to cross, and acrossPages would divide by zero.
    if (doc.pageSize().height() <= 0)
        return;
    QList<QTextTable *> tables;
    for (QTextFrame *frame : doc.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            tables << table;
    // In document order: moving one lays out everything after it again.
    for (QTextTable *table : std::as_const(tables)) {
        if (!acrossPages(doc, table))
            continue;
        QTextTableFormat format = table->format();
        const auto policy = format.pageBreakPolicy();
        format.setPageBreakPolicy(policy | QTextFormat::PageBreak_AlwaysBefore);
        table->setFormat(format);
        // Still crossing after the move means that the table is taller than a page. The forced
        // break would then only leave a gap before it, so the former policy is restored.
        if (acrossPages(doc, table)) {
            format.setPageBreakPolicy(policy);
            table->setFormat(format);
        }
    }
}

} // namespace

std::optional<QString> Report::checkBody() const
{
    // One check covers every later layout: the cap changes how many blocks there are and how wide
    // they get, not which names exist.
    return checkNames(m_template.body, buildTree(m_template, *m_prepared, 0));
}

QString Report::html(int columns) const
{
    // Parses, builds and renders afresh on each call, which layout() repeats for every width it
    // tries.
    kainjow::mustache::mustache tmpl(m_template.body.toStdString());
    return QString::fromStdString(tmpl.render(toData(buildTree(m_template, *m_prepared, columns))));
}

std::unique_ptr<QTextDocument> Report::layout(QPaintDevice *device, const QSizeF &body) const
{
    // Starting at the widest pivot means that the first attempt caps nothing. Without a pivot it
    // stays 0 and the loop ends after one pass.
    int most = 0;
    for (const ReportQuery &q : m_template.queries)
        if (q.pivot)
            most = qMax(most, q.pivot->columns);
    // With a widest pivot of 6, caps of 6, 5, 4 and so on are tried until the document fits the
    // width. At 1 the result is accepted even if it is too wide, so the loop ends and the document
    // returned is never null.
    for (int columns = most;; --columns) {
        auto doc = std::make_unique<QTextDocument>();
        // Set before the text, so that it is measured with the printer's font metrics instead of
        // the screen's. The layout keeps the pointer, so the device must outlive the document.
        doc->documentLayout()->setPaintDevice(device);
        doc->setDocumentMargin(0);
        doc->setHtml(html(columns));
        doc->setPageSize(body);
        // Wide figures wrap into more blocks of fewer years rather than run off the page.
        if (columns <= 1 || doc->size().width() <= body.width() + 0.5) {
            keepTablesWhole(*doc);
            return doc;
        }
    }
}

// A null result is an ordinary answer, not an error: pageCount() and print() then use layout().
// `why` may be null; otherwise it receives the reason.
std::unique_ptr<ReportPages> Report::ownPages(QPaintDevice *device, const QSizeF &body, QString *why) const
{
    // Column blocks that narrow to fit the page are QTextDocument's to lay out.
    for (const ReportQuery &q : m_template.queries)
        if (q.pivot) {
            if (why)
                *why = QStringLiteral("column blocks");
            return nullptr;
        }
    return ReportPages::lay(html(), device, body, why);
}

int Report::pageCount(QPrinter &printer) const
{
    // Takes the same steps as print(), so that the number given here matches the pages printed. A
    // change to the choice of layout belongs in both.
    const QSizeF body = Print_Reports::bodySize(printer);
    if (body.isEmpty())
        return 0;
    if (const auto pages = ownPages(&printer, body))
        return pages->pageCount();
    return layout(&printer, body)->pageCount();
}

bool Report::print(QPrinter &printer) const
{
    const QSizeF body = Print_Reports::bodySize(printer);
    if (body.isEmpty())
        return false;
    // Without a title the footer begins at "printed". The time in it is when the report was
    // opened, not when this runs.
    const QString footer = (m_template.title.isEmpty() ? QString() : m_template.title + QStringLiteral(" \u2013 "))
                           + QStringLiteral("printed ") + m_printed;
    if (const auto pages = ownPages(&printer, body))
        return Print_Reports::printPages(printer, pages->pageCount(), footer,
                                         [&pages](QPainter &painter, int page) { pages->paint(painter, page); });
    const auto doc = layout(&printer, body);
    return Print_Reports::printDocument(*doc, printer, footer);
}

std::optional<QString> Report::writePdf(const QString &path, QPrinter *pageSetup) const
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    QPrinter printer(QPrinter::HighResolution);
    // Comes before the switch to PDF, since copyPageSetup takes over the printer's name only while
    // the target is in the native format.
    if (pageSetup)
        copyPageSetup(*pageSetup, printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // A window's page setup is what its preview shows, orientation included.
    if (!pageSetup)
        printer.setPageOrientation(landscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(title());
    printer.setCreator(QStringLiteral("Tarvik"));
    // An empty reason means that print() returned false, so a fixed sentence takes its place. Any
    // other reason comes without a full stop and gets one here.
    if (auto e = Print_Reports::printWhole(printer, [this](QPrinter &p) { return print(p); }))
        return QStringLiteral("Cannot write %1: %2").arg(shown, e->isEmpty() ? QStringLiteral("the page has no room for the report.") : *e + QLatin1Char('.'));
    return std::nullopt;
}

std::optional<QString> Report::writeHtml(const QString &path) const
{
    OutputFile f(path);
    const QString shown = f.shownTarget();
    if (auto e = f.open())
        return QStringLiteral("Cannot write %1: %2.").arg(shown, *e);
    // No page is measured for HTML, so pivot blocks are not narrowed step by step as they are in
    // layout().
    f.device()->write(html().toUtf8());
    if (auto e = f.commit())
        return QStringLiteral("Cannot write %1: %2.").arg(shown, *e);
    return std::nullopt;
}

void copyPageSetup(const QPrinter &from, QPrinter &to)
{
    // In Qt, naming a valid printer switches to the native format and an empty name switches to
    // PDF. The two tests keep the target's output format as it was.
    if (to.outputFormat() == QPrinter::NativeFormat && !from.printerName().isEmpty())
        to.setPrinterName(from.printerName());
    // Set after the name, so that the layout applies to the printer just chosen.
    to.setPageLayout(from.pageLayout());
}

} // namespace tarvik
