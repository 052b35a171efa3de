/*
 * Reads the ledger's lines for a year and provides four sums per category and over all lines.
 * rows() sets the ledger year and then fetches the lines; sums() sets no year of its own.
 * LedgerSums adds up lines already fetched, and its flag carries the kind of answer plainSums()
 * gives. Where of() returns nothing, the figure has to come from sums().
 */
#include "LedgerRows.h"

#include "Schema.h"
#include "Sql.h"

namespace tarvik {

// A null is neither added nor counted, so a column of nulls only keeps count at 0.
void LedgerSums::Sum::add(const QVariant &v)
{
    if (v.isNull())
        return;
    ++count;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int: {
        const qint64 i = v.toLongLong();
        // The double total runs along with the integers, so a double that comes later finds them
        // in it: 2, 3 and 0.5 give 5.5.
        real += double(i);
        // An overflow ends in an error, once no double was added.
        if (!approximate && qAddOverflow(integer, i, &integer))
            exact = false;
        break;
    }
    case QMetaType::Double:
        real += v.toDouble();
        approximate = true;
        break;
    default: // a text or blob: SQLite converts it its own way
        exact = false;
    }
}

// The order matches the columns selected in sums(), so either way gives the same list.
void LedgerSums::Group::add(const LedgerRow &row)
{
    sums[0].add(row.real);
    sums[1].add(row.ocfd);
    sums[2].add(row.margin);
    sums[3].add(row.perUnit);
}

std::optional<QVariantList> LedgerSums::Group::values() const
{
    QVariantList out;
    for (const Sum &s : sums) {
        // One sum that cannot be vouched for withholds all four.
        if (!s.exact)
            return std::nullopt;
        // No values give null, not 0, as SQL's sum() does.
        if (s.count == 0)
            out << QVariant();
        else if (s.approximate)
            out << QVariant(s.real);
        else
            out << QVariant(s.integer);
    }
    return out;
}

LedgerSums::LedgerSums(const QList<LedgerRow> &rows, bool plainAddition)
    : m_valid(plainAddition)
{
    if (!m_valid)
        return;
    qsizetype current = -1;
    for (const LedgerRow &row : rows) {
        // The lines of a category follow each other; one found apart joins its own group.
        if (current < 0 || m_categories.at(current).category != row.categoryId) {
            // With categories 1, 1, 2, 1 the fourth line searches the groups and goes back to the
            // first one.
            current = -1;
            for (qsizetype i = 0; i < m_categories.size() && current < 0; ++i)
                if (m_categories.at(i).category == row.categoryId)
                    current = i;
            if (current < 0) {
                m_categories.append(Group{row.categoryId, {}});
                current = m_categories.size() - 1;
            }
        }
        m_categories[current].add(row);
        m_all.add(row);
    }
}

std::optional<QVariantList> LedgerSums::of(const QVariant &category) const
{
    if (!m_valid)
        return std::nullopt;
    // Only an invalid variant asks for all lines; a null that has a type is looked up as a
    // category.
    if (!category.isValid())
        return m_all.values();
    for (const Group &g : m_categories)
        if (g.category == category)
            return g.values();
    // An unknown category gets four nulls, what the sum query gives over no lines.
    return QVariantList{QVariant(), QVariant(), QVariant(), QVariant()};
}

namespace LedgerRows {

std::optional<Error> rows(const QSqlDatabase &db, int ledgerYear, QList<LedgerRow> &out)
{
    out.clear();
    if (auto e = Schema::setLedgerYear(db, ledgerYear))
        return e;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (auto e = exec(q, QStringLiteral("SELECT Category_ID, Category, Name, real, nom, YI, In_Use_Year, "
                                        "Of_Use_Year, YIP, OCFD, OCFDMarg, OCFDPU FROM Q_SIL")))
        return e;
    while (q.next())
        out.append({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6), q.value(7),
                    q.value(8), q.value(9), q.value(10), q.value(11)});
    // next() also returns false on a failure, and `out` then holds the lines read so far.
    if (q.lastError().isValid())
        return errorOf(q);
    return std::nullopt;
}

std::optional<Error> sums(const QSqlDatabase &db, const QVariant &category, QVariantList &out)
{
    out = {QVariant(), QVariant(), QVariant(), QVariant()};
    const QString sql = QStringLiteral("SELECT sum(real), sum(OCFD), sum(OCFDMarg), sum(OCFDPU) FROM Q_SIL");
    QSqlQuery q(db);
    // IS instead of = lets a null category match the lines without one.
    const std::optional<Error> e =
        category.isValid() ? exec(q, sql + QStringLiteral(" WHERE Category_ID IS :category"), {{":category", category}})
                           : exec(q, sql);
    if (e)
        return e;
    if (q.next())
        for (int i = 0; i < 4; ++i)
            out[i] = q.value(i);
    return std::nullopt;
}

bool plainSums(const QSqlDatabase &db)
{
    // SQLite 3.43 made sum() a compensated (Kahan-Babuska-Neumaier) sum.
    QVariant version;
    if (scalar(db, QStringLiteral("SELECT sqlite_version()"), version))
        return false;
    const QList<QStringView> parts = QStringView(version.toString()).split(QLatin1Char('.'));
    if (parts.size() < 2)
        return false;
    const int major = parts[0].toInt(), minor = parts[1].toInt();
    // 3.42.0 passes and 3.43.1 does not; an unreadable version counts as not plain.
    return major == 3 && minor < 43;
}

} // namespace LedgerRows
} // namespace tarvik
