#include "Command.h"

#include "core/NumberPattern.h"
#include "engine/Calculations.h"
#include "engine/ValueAnalysis.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tarvik::cli {

namespace {

// A margin or the WACC as the simulation window reads it (the first "," taken as the point),
// but refused unless the whole text is that number: a typed word is not 0 here.
bool typedNumber(Session &s, const char *option, double &value, int &code)
{
    QString text = s.value(QString::fromLatin1(option));
    value = Parse_Number(text);
    if (isWholeNumber(text) && std::isfinite(value))
        return true;
    code = s.refuse(QStringLiteral("--%1 needs a number, such as 0.12").arg(QLatin1String(option)));
    return false;
}

} // namespace

int simulate(Session &s)
{
    Global_Variables &g = s.g;
    int refused = Ok;
    double osm = 0, wcm = 0, nsi = 0, ocfd = 0, wacc = 0;
    if (!typedNumber(s, "osm", osm, refused) || !typedNumber(s, "wcm", wcm, refused) ||
        !typedNumber(s, "nsi", nsi, refused) || !typedNumber(s, "ocfd", ocfd, refused) ||
        !typedNumber(s, "wacc", wacc, refused))
        return refused;
    if (ocfd == 0.0)
        return s.refuse(QStringLiteral("--ocfd must not be 0: the margins give no CVA index"));
    // The window values the business with the index as it shows it, to two decimals.
    const std::optional<double> index = shownCvaIndex(osm, wcm, nsi, ocfd);
    if (!index)
        return s.failed(Error::overflow(), BadInput);
    const QString indexPattern = QStringLiteral("#0.00");
    const double shownIndex = *index;
    // Refused before the run, in the report's form the window gives it.
    if (!discountable(wacc))
        return s.failed(*valuationError(Valuation::WaccTooLow), BadInput);

    if (!s.unitHasOutlays("there is nothing to simulate", refused))
        return refused;
    s.chooseUnit();
    g.Menu_State = MenuState::ValueSimulation;
    Calculations calculations(s.ctx);
    s.ctx.calculations = &calculations;
    if (!s.asOfWithinYears(calculations, s.unit, Session::Run::WithLedger, refused))
        return refused;
    if (!calculations.Calculate_All())
        return EngineFailed;

    std::optional<SimulationResult> result;
    try {
        result = simulateValue(calculations, shownIndex, wacc);
    } catch (const EngineError &e) {
        // A point beyond a number is the inputs' fault, not the run's.
        return s.failed(e, e.number == ErrorNumber::Overflow ? BadInput : EngineFailed);
    }
    if (!result)
        return BadInput; // the unit has no future to value; its message is printed
    if (!result->perShare)
        s.messages.inform(QStringLiteral("Share or debt data missing for the selected business unit!"),
                          QStringLiteral("Data Missing"));

    const QString suffix = g.Quantity_Suffix.toString();
    const QString currency = g.Currency_Abbreviation.toString();
    if (s.format == QLatin1String("json")) {
        const QJsonObject doc{
            {QStringLiteral("cva_index"), shownIndex},
            {QStringLiteral("total_value"), result->total},
            {QStringLiteral("value_per_share"), result->perShare ? QJsonValue(*result->perShare) : QJsonValue()},
        };
        out() << QJsonDocument(doc).toJson(QJsonDocument::Indented);
    } else if (s.format == QLatin1String("csv")) {
        out() << "cva_index,total_value,value_per_share\n"
              << fullPrecision(shownIndex) << ',' << fullPrecision(result->total) << ','
              << (result->perShare ? fullPrecision(*result->perShare) : QString()) << "\n";
    } else {
        const QString tob =
            QStringLiteral("Total Value of Business today (") + suffix + currency + QStringLiteral("):");
        const QString vps = QStringLiteral("Value per Share (") + currency + QStringLiteral("):");
        const QList<std::pair<QString, QString>> lines = {
            {QStringLiteral("CVA Index:"), formatNumber(shownIndex, indexPattern)},
            {tob, formatNumber(result->total, Number_Format(g))},
            {vps, result->perShare ? formatNumber(*result->perShare, QStringLiteral("#,#0.00")) : QString()},
        };
        int labelWidth = 0, valueWidth = 0;
        for (const auto &[label, value] : lines) {
            labelWidth = qMax(labelWidth, int(label.size()));
            valueWidth = qMax(valueWidth, int(value.size()));
        }
        out() << g.Current_BU_Name << "\n";
        for (const auto &[label, value] : lines) {
            QString line = QStringLiteral("  %1  %2").arg(label, -labelWidth).arg(value, valueWidth);
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            out() << line << "\n";
        }
    }
    out().flush();
    return Ok;
}

} // namespace tarvik::cli
