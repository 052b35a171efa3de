/*
 * Turns stored values into text, JSON values and workbook cells for the commands' output. A null
 * stays distinct from zero throughout: it becomes an empty text, a JSON null or a blank cell.
 */
#include "Command.h"

#include "core/NumberPattern.h"

namespace tarvik::cli {

QString fullPrecision(double v)
{
    if (v == 0.0)
        return QStringLiteral("0"); // also -0
    // Seventeen significant digits are enough to read back the same double, at the price of 0.1
    // appearing as 0.10000000000000001.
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
    // The comparison with 0.0 also holds for -0, which is thereby written as plain 0.
    return v.isNull() ? QJsonValue() : QJsonValue(v.toDouble() == 0.0 ? 0.0 : v.toDouble());
}

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    // The copy is needed because replace works in place. The text a "b", c becomes "a ""b"", c".
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

int writeWorkbook(Session &s, const ExportTable &table)
{
    const QString path = s.value(QStringLiteral("output"));
    if (auto e = writeXlsx(table, path))
        return s.failed(*e, BadInput);
    out() << "Wrote " << QDir::toNativeSeparators(path) << ".\n";
    out().flush();
    return Ok;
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
            // Numeric types become number cells that a workbook can calculate with; other values
            // are stored as text.
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                c.number = v.toDouble();
                c.text = fullPrecision(*c.number);
                c.numberFormat = QStringLiteral("General");
            } else if (!v.isNull()) {
                c.text = v.toString();
            }
            line << c;
        }
        t.rows << line;
    }
    return t;
}

} // namespace tarvik::cli
