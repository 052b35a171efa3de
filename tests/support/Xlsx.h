#pragma once

#include <QJsonObject>
#include <QString>

namespace tarvik::test {

// A workbook read back by a spreadsheet reader (python3-openpyxl) that knows nothing of the
// writer: {"sheet": name, "freeze": "B2", "cells": {"A1": {"type": "n"|"s", "value": ...,
// "format": "#,##0.00", "bold": true}}}. Fails the test (and gives {}) when it cannot be read.
// `sheet` counts the sheets from 0.
QJsonObject readXlsx(const QString &path, int sheet = 0);

} // namespace tarvik::test
