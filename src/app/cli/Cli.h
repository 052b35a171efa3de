#pragma once

#include "core/Error.h"

#include <QJsonValue>
#include <QSqlDatabase>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace tarvik::cli {

// Exit codes: 0 done, 1 refused input, 2 a failed calculation run, 130 a run stopped by
// Ctrl+C (nothing written).
inline constexpr int Ok = 0;
inline constexpr int BadInput = 1;
inline constexpr int EngineFailed = 2;
inline constexpr int Interrupted = 130;

// Runs one command line (the arguments after the program's name) with its output and its
// messages written to the streams given; gives the exit code. Needs a QCoreApplication, and a
// QApplication for the commands that draw (drawsPictures).
int run(QStringList args, QTextStream &out, QTextStream &err);
// Whether the command line draws a chart or lays out a report: it needs the widgets' classes.
bool drawsPictures(const QStringList &args);

// The streams of the run in progress (the process's standard streams outside one).
QTextStream &out();
QTextStream &err();

// A business unit as the commands name it.
struct Unit
{
    int id = 0;
    QString name;
    int currencyId = 0; // 0 when the unit has none
};

// The quantity choices of the Number Format dialog and the benchmarking window.
struct Quantity
{
    const char *name;
    qint32 divisor;
    const char *suffix;
};
// By its name (single, thousand, million, billion); null for any other.
const Quantity *findQuantity(const QString &name);

// A number in full precision for CSV and JSON: 17 significant digits, "0" for zero (also -0).
QString fullPrecision(double v);
// A stored value as a table shows it in `pattern`, a CSV field and a JSON value holds it;
// NULL is empty (null in JSON).
QString shown(const QVariant &v, const QString &pattern);
QString csvNumber(const QVariant &v);
QJsonValue jsonNumber(const QVariant &v);
// A figure that may be missing, shown, in CSV and in JSON as the stored values above.
QString shownFigure(std::optional<double> v, const QString &pattern);
QString csvFigure(std::optional<double> v);
QJsonValue jsonFigure(std::optional<double> v);
// A text as one CSV field: quoted, with its quotes doubled, where it holds a comma, a quote or
// a line break.
QString csvField(const QString &text);

} // namespace tarvik::cli
