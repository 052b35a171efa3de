#include "Cli.h"

#include "core/NumberPattern.h"

namespace tarvik::cli {

QString fullPrecision(double v)
{
    if (v == 0.0)
        return QStringLiteral("0"); // also -0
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
    return v.isNull() ? QJsonValue() : QJsonValue(v.toDouble() == 0.0 ? 0.0 : v.toDouble());
}

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace tarvik::cli
