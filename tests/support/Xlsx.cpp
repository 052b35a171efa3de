/*
 * Runs an embedded Python script as a child process, passing the path and sheet index as
 * arguments, and parses the JSON it prints.
 */
#include "Xlsx.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTest>

namespace tarvik::test {

QJsonObject readXlsx(const QString &path, int sheet)
{
    // Cells without a value are left out, so a missing key means an empty cell. A value json
    // cannot encode, such as a date, makes the script exit with an error.
    static const char *script = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[int(sys.argv[2])]
cells = {}
for row in sheet.iter_rows():
    for c in row:
        if c.value is None:
            continue
        cells[c.coordinate] = {"type": c.data_type, "value": c.value, "format": c.number_format,
                               "bold": bool(c.font and c.font.b)}
print(json.dumps({"sheet": sheet.title, "freeze": sheet.freeze_panes, "cells": cells}))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path, QString::number(sheet)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        QTest::qFail(
            qPrintable(QStringLiteral("reading %1 failed: %2").arg(path, QString::fromUtf8(p.readAllStandardError()))),
            __FILE__, __LINE__);
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace tarvik::test
