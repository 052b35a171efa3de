#pragma once

#include "core/Error.h"

#include <QList>
#include <QSqlDatabase>
#include <QVariant>

#include <optional>

namespace tarvik {

// One line of the strategic investment ledger (Q_SIL).
struct LedgerRow
{
    QVariant categoryId, category, name, real, nom, yi, inUse, ofUse, yip, ocfd, margin, perUnit;
};

// The sums of real, OCFD, OCFDMarg and OCFDPU per category and over all lines, taken from the
// lines as they were read instead of one sum query per category. They are what sum() over
// Q_SIL gives: SQLite (before 3.43) adds the doubles plainly and the integers exactly, in the
// order the view yields its rows, which is the order of the lines. A sum that SQLite works
// out otherwise (a text, an integer overflow, a later SQLite's compensated sum) is left to the
// sum query.
class LedgerSums
{
public:
    LedgerSums() = default;
    LedgerSums(const QList<LedgerRow> &rows, bool plainAddition);

    // The four sums over the lines of `category`, or over all lines when it is not valid;
    // nothing where only the sum query can tell.
    std::optional<QVariantList> of(const QVariant &category) const;

private:
    struct Sum
    {
        double real = 0;
        qint64 integer = 0;
        qint64 count = 0;
        bool approximate = false; // a double was added: the sum is `real`
        bool exact = true;        // false where SQLite would sum otherwise
        void add(const QVariant &v);
    };
    struct Group
    {
        QVariant category;
        Sum sums[4];
        void add(const LedgerRow &row);
        std::optional<QVariantList> values() const;
    };
    bool m_valid = false;
    QList<Group> m_categories;
    Group m_all;
};

namespace LedgerRows {

// The ledger's lines for the ledger year.
std::optional<Error> rows(const QSqlDatabase &db, int ledgerYear, QList<LedgerRow> &out);
// The sums of real, OCFD, OCFDMarg and OCFDPU over one category's lines, or over all lines
// when `category` is not valid; null sums when there are no lines.
std::optional<Error> sums(const QSqlDatabase &db, const QVariant &category, QVariantList &out);
// Whether this database's sum() adds plainly in row order, as LedgerSums does.
bool plainSums(const QSqlDatabase &db);

} // namespace LedgerRows
} // namespace tarvik
