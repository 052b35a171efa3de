/*
 * Reads the stored business units and currencies and prints them in the format the session asks
 * for. Both tables are fetched before any output starts, so a failed read of either one ends the
 * command with nothing printed here. CSV and JSON take the stored field names as they are and walk
 * the columns by position, while the text listing, used for every format not named in a branch,
 * picks its values by field name.
 */
#include "Command.h"

#include "core/ShownText.h"
#include "store/CommandLineRows.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tarvik::cli {

namespace {

// Goes by the stored type, not the content: a text value "12" is still text. Types not named here,
// a boolean for instance, go out as text too.
bool isNumber(const QVariant &v)
{
    const int type = v.typeId();
    return type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong;
}

// One block of stored field names and rows; a missing value is an empty field.
void printCsv(const CommandLineRows::Table &t)
{
    out() << t.fields.join(QLatin1Char(',')) << "\n";
    for (const QVariantList &row : t.rows) {
        QStringList line;
        for (const QVariant &v : row)
            line << (isNumber(v) ? csvNumber(v) : v.isNull() ? QString() : csvField(v.toString()));
        out() << line.join(QLatin1Char(',')) << "\n";
    }
}

// Each row an object by stored field name; a missing value is null.
QJsonArray jsonRows(const CommandLineRows::Table &t)
{
    QJsonArray rows;
    for (const QVariantList &row : t.rows) {
        // QJsonObject keeps its keys sorted, so the fields come out in alphabetical order, not in
        // the order of the table.
        QJsonObject o;
        // Both bounds are needed: a row shorter than the field list leaves out the last keys, and
        // surplus values in a longer row have no name to go under.
        for (qsizetype c = 0; c < t.fields.size() && c < row.size(); ++c) {
            const QVariant &v = row.at(c);
            o.insert(t.fields.at(c), isNumber(v)  ? jsonNumber(v)
                                     : v.isNull() ? QJsonValue()
                                                  : QJsonValue(v.toString()));
        }
        rows.append(o);
    }
    return rows;
}

} // namespace

int units(Session &s)
{
    const QSqlDatabase &db = s.db.masterData();
    CommandLineRows::Table units, currencies;
    if (auto e = CommandLineRows::unitOverview(db, units))
        return s.failed(*e, BadInput);
    if (auto e = CommandLineRows::currencyOverview(db, currencies))
        return s.failed(*e, BadInput);
    // The two tables one after the other: CSV as two blocks, each under its own heading line,
    // parted by an empty line; JSON as one object; a workbook as two sheets.
    if (s.format == QLatin1String("xlsx"))
        return writeWorkbook(s, {storedSheet(QStringLiteral("Business Units"), units.fields, units.rows),
                                 storedSheet(QStringLiteral("Currencies"), currencies.fields, currencies.rows)});
    if (s.format == QLatin1String("csv")) {
        printCsv(units);
        out() << "\n";
        printCsv(currencies);
        return Ok;
    }
    if (s.format == QLatin1String("json")) {
        const QJsonObject doc{{QStringLiteral("units"), jsonRows(units)},
                              {QStringLiteral("currencies"), jsonRows(currencies)}};
        // Indented output brings its own final line break, so none is added.
        out() << QJsonDocument(doc).toJson(QJsonDocument::Indented);
        return Ok;
    }
    // The first year alone decides: null gives "none", while 1995 and 2004 give "1995-2004".
    auto years = [](const QVariant &first, const QVariant &last) {
        return first.isNull() ? QStringLiteral("none") : QStringLiteral("%1-%2").arg(first.toInt()).arg(last.toInt());
    };
    // A positive width aligns right, a negative one left. The widths are repeated in the row
    // format below, and the two must change together.
    out() << QStringLiteral("%1  %2  %3  %4  %5  %6\n")
                 .arg(QStringLiteral("ID"), 4)
                 .arg(QStringLiteral("Business unit"), -28)
                 .arg(QStringLiteral("Cur"), -4)
                 .arg(QStringLiteral("Shares"), 14)
                 .arg(QStringLiteral("Investments"), 16)
                 .arg(QStringLiteral("Cash flow years"));
    for (qsizetype k = 0; k < units.rows.size(); ++k) {
        auto v = [&](const char *field) { return units.value(k, QLatin1String(field)); };
        // Format 'f' with no decimals keeps a large share count out of exponent notation: 25000000
        // prints as 25000000, not 2.5e+07.
        out() << QStringLiteral("%1  %2  %3  %4  %5  %6\n")
                     .arg(v("ID").toInt(), 4)
                     .arg(shownName(v("Name").toString()), -28)
                     .arg(v("Abbreviation").toString(), -4)
                     .arg(QString::number(v("Shares").toDouble(), 'f', 0), 14)
                     .arg(QStringLiteral("%1 (%2 with outlays)")
                              .arg(v("Investments").toInt())
                              .arg(v("WithOutlays").toInt()),
                          16)
                     .arg(years(v("FirstYear"), v("LastYear")));
    }
    out() << "\nCurrencies:\n";
    for (qsizetype k = 0; k < currencies.rows.size(); ++k) {
        auto v = [&](const char *field) { return currencies.value(k, QLatin1String(field)); };
        // The rate takes eight places with four decimals, so 1.25 prints as 1.2500 with two spaces
        // before it.
        out() << QStringLiteral("  %1  %2  rate to USD %3  units %4  CPI %5\n")
                     .arg(v("Abbreviation").toString(), -4)
                     .arg(shownName(v("Name").toString()), -16)
                     .arg(v("Rate_To_USD").toDouble(), 8, 'f', 4)
                     .arg(v("Units").toInt())
                     .arg(years(v("FirstYear"), v("LastYear")));
    }
    return Ok;
}

} // namespace tarvik::cli
