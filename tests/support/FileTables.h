#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace tarvik::test {

// Every table of a database file, each row's values joined by "|", the rows sorted: what
// "equal table by table" compares. SQLite's own bookkeeping (sqlite_sequence) is not data.
using FileTables = QMap<QString, QStringList>;
FileTables tablesOf(const QString &path);
// The same without what an Undo never gives back: the change history (an undo is one more
// change) and the Row_Version columns (versions only rise).
FileTables dataTablesOf(const QString &path);
// The first table that differs, with both sides' rows, for a failure message.
QByteArray firstDifference(const FileTables &a, const FileTables &b);

} // namespace tarvik::test

#define TARVIK_COMPARE_FILES(actual, expected)                                                                       \
    do {                                                                                                             \
        const auto a_ = (actual);                                                                                    \
        const auto e_ = (expected);                                                                                  \
        QVERIFY2(a_ == e_, tarvik::test::firstDifference(a_, e_).constData());                                        \
    } while (false)
