#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tarvik {

// The master rows one change can touch, named by what they belong to; the store knows which
// tables and rows each kind covers.
struct RowScope
{
    enum class Kind {
        BusinessUnit,         // the unit's row alone
        BusinessUnitWithData, // the unit with its investments, their outlays and its cash flow rows
        Investment,           // the investment with its outlays
        CashFlow,             // the unit's yearly figures
        Currency,             // the currency's row
        Cpi,                  // the currency's CPI series
    };
    Kind kind = Kind::BusinessUnit;
    qint64 id = 0;

    bool operator==(const RowScope &) const = default;
};

// The rows of one table that a scope held at one moment: every column, in key order.
struct TableRows
{
    QString table;
    QStringList columns;
    QList<QVariantList> rows;

    bool operator==(const TableRows &) const = default;
};

// The rows of the scopes of a change, parents before children.
using RowSnapshot = QList<TableRows>;

// One change to the master data as Undo and Redo replay it: the rows its scopes held before
// and after it.
struct RowChange
{
    QString text; // what the user did: "Delete Investment 'Paper Machine 4'"
    QList<RowScope> scopes;
    RowSnapshot before;
    RowSnapshot after;
};

} // namespace tarvik
