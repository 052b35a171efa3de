#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik {

// How a field's value is shown.
enum class FieldFormat {
    Text,      // as stored
    Year,      // plain digits
    Amount,    // the number format in force (thousands separators, the chosen decimals)
    Index,     // "0.00"
    PerShare,  // "#,#0.00"
};

// Rows grouped by a field, in the order they come, with the sums of some fields per group
// and over all rows.
struct GroupStep
{
    QString by;
    QString heading;
    QStringList sums;
};

// One row per value of `across` turned into column blocks of at most `columns` values,
// each line of the block showing one field.
struct PivotStep
{
    struct Line
    {
        QString field;
        QString label;
        QString style;
    };
    QString across;
    int columns = 8;
    QList<Line> lines;
};

struct ReportQuery
{
    QString name;
    QString sql;
    int line = 0;
    QMap<QString, FieldFormat> formats;
    std::optional<GroupStep> group;
    std::optional<PivotStep> pivot;
};

// A report template as read from its file (format in the README): named read-only
// queries, the formats of their fields, optional steps, and a Mustache HTML body.
struct ReportTemplate
{
    QString title;
    bool landscape = false;
    QList<ReportQuery> queries;
    QString body;

    const ReportQuery *query(const QString &name) const;

    // Reads a template's text; the error names the line and what is wrong with it.
    static std::optional<QString> parse(const QString &text, ReportTemplate &out);
};

} // namespace tarvik
