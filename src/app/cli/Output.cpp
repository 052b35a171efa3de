/*
 * Turns stored and derived values into text, CSV fields, JSON values and workbook cells for the
 * commands. One rule runs through all of them: a missing value stays missing (an empty string, a
 * JSON null or an empty cell) and is never shown as zero. Stored values arrive as QVariant and
 * derived ones as std::optional, which is why most conversions exist in two forms. The workbook
 * functions build ExportTable sheets from stored rows and write them to the --output file.
 */
#include "Command.h"

#include "core/NumberPattern.h"

namespace tarvik::cli {

QString fullPrecision(double v)
{
    // Negative zero compares equal to 0.0, so this test also keeps "-0" out of the output.
    if (v == 0.0)
        return QStringLiteral("0"); // also -0
    // Seventeen significant digits are enough to read back the same double, at the price of longer
    // text: 0.1 becomes 0.10000000000000001.
    return QString::number(v, 'g', 17);
}

QString shown(const QVariant &v, const QString &pattern)
{
    return v.isNull() ? QString() : formatNumber(v.toDouble(), pattern);
}

QString csvNumber(const QVariant &v)
{
    return v.isNull() ? QString() : fullPrecision(v.toDouble());
}

QJsonValue jsonNumber(const QVariant &v)
{
    // The comparison replaces negative zero by plain zero, as fullPrecision does for text.
    return v.isNull() ? QJsonValue() : QJsonValue(v.toDouble() == 0.0 ? 0.0 : v.toDouble());
}

QString shownFigure(std::optional<double> v, const QString &pattern)
{
    return v ? formatNumber(*v, pattern) : QString();
}

QString csvFigure(std::optional<double> v)
{
    return v ? fullPrecision(*v) : QString();
}

QJsonValue jsonFigure(std::optional<double> v)
{
    return v ? QJsonValue(*v == 0.0 ? 0.0 : *v) : QJsonValue();
}

RatioFields RatioFields::of(const CommandLineRows::Table &t, qsizetype row)
{
    auto v = [&](const char *field) { return t.value(row, QLatin1String(field)); };
    // The values fill the members by position, so this order has to follow the declaration of
    // RatioFields.
    return {v("Sales"), v("NPV_Sales"), v("OSM"),  v("WCM"),      v("NSIM"),  v("OCFDM"),
            v("CVAI"),  v("OCF"),       v("OCFD"), v("Quantity"), v("Shares")};
}

void RatioFields::addTo(QJsonObject &doc) const
{
    // Pairs each column name with the address of its member, so no variant is copied.
    const std::pair<const char *, const QVariant *> named[] = {
        {"Sales", &sales}, {"NPV_Sales", &npvSales}, {"OSM", &osm}, {"WCM", &wcm},
        {"NSIM", &nsim},   {"OCFDM", &ocfdm},        {"CVAI", &cvai}, {"OCF", &ocf},
        {"OCFD", &ocfd},   {"Quantity", &quantity},  {"Shares", &shares},
    };
    for (const auto &[name, value] : named)
        doc.insert(QLatin1String(name), jsonNumber(*value));
}

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    // Quotes inside are doubled and the whole is wrapped in quotes: 5" pipe, steel becomes "5""
    // pipe, steel".
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

int writeWorkbook(Session &s, const ExportTable &table)
{
    // The explicit list selects the other overload; passing table itself would call this one
    // again.
    return writeWorkbook(s, QList<ExportTable>{table});
}

int writeWorkbook(Session &s, const QList<ExportTable> &sheets)
{
    const QString path = s.value(QStringLiteral("output"));
    // A workbook that cannot be written counts as BadInput, since the path came from the user; a
    // failed read of stored rows below gives EngineFailed.
    if (auto e = writeXlsx(sheets, path))
        return s.failed(*e, BadInput);
    out() << "Wrote " << QDir::toNativeSeparators(path) << ".\n";
    out().flush();
    return Ok;
}

int writeStoredWorkbook(Session &s, CommandLineRows::Result which, const QString &sheet)
{
    CommandLineRows::Table t;
    if (auto e = CommandLineRows::read(s.db.Main_Database, which, t))
        return s.failed(*e, EngineFailed);
    return writeWorkbook(s, storedSheet(sheet, t.fields, t.rows));
}

ExportTable storedSheet(const QString &name, const QStringList &fields, const QList<QVariantList> &rows)
{
    ExportTable t;
    t.name = name;
    t.headerRows = 1;
    QList<ExportCell> heading;
    for (const QString &f : fields)
        heading << ExportCell{f, std::nullopt, {}, true};
    t.rows << heading;
    for (const QVariantList &row : rows) {
        QList<ExportCell> line;
        for (const QVariant &v : row) {
            ExportCell c;
            if (v.isNull()) { // a missing value stays an empty cell, whatever type its column has
                line << c;
                continue;
            }
            // These three types become real number cells, with the full-precision text beside the
            // number. Any other type is written as text.
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                c.number = v.toDouble();
                c.text = fullPrecision(*c.number);
                c.numberFormat = QStringLiteral("General");
            } else {
                c.text = v.toString();
            }
            line << c;
        }
        t.rows << line;
    }
    return t;
}

} // namespace tarvik::cli
