/*
 * Sets up a temporary working folder with the data and local files, opens the state's connection
 * on the local one, and offers SQL helpers that run on that connection. The constructor returns at
 * the first step that fails and leaves m_ok false, so ok() has to be checked before the helpers
 * are used. A failed statement is recorded as a test failure, but the helper still returns to its
 * caller.
 */
#include "Fixture.h"

#include "store/Database.h"
#include "store/DemoData.h"
#include "store/Schema.h"
#include "store/Sql.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace tarvik::test {

Fixture::Fixture(Data data, int year)
{
    clock.pinYear(year);
    // Saved before the first early return, because the destructor goes back to it in any case.
    m_previousDir = QDir::currentPath();
    if (!m_dir.isValid())
        return;
    QDir::setCurrent(m_dir.path());
    // A returned value means an error, so the local file is made only once the data file it is
    // given exists.
    if (Schema::createDataFile(dataPath()) || Schema::createLocalFile(localPath(), dataPath()))
        return;
    if (data == Data::Demo) {
        QSqlDatabase demo;
        if (Database::openPlain(dataPath(), false, demo))
            return;
        // Kept in a flag so that the demo connection is closed on failure too, before the state's
        // own is opened.
        const bool failed = DemoData::fill(demo, year).has_value();
        Database::close(demo);
        if (failed)
            return;
    }
    // A bare file name, which resolves because the process now works in the folder.
    g.DB_Path = LocalFileName;
    m_ok = !Database::open(localPath(), db.Main_Database).has_value();
}

Fixture::~Fixture()
{
    // Invalid after an early return. Closing and leaving the folder come first, as m_dir deletes
    // it after this body.
    if (db.Main_Database.isValid())
        Database::close(db.Main_Database);
    QDir::setCurrent(m_previousDir);
}

QString Fixture::localPath() const
{
    return m_dir.filePath(LocalFileName);
}

QString Fixture::dataPath() const
{
    return m_dir.filePath(DataFileName);
}

void Fixture::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db.Main_Database);
    // Qualified, since the member exec() hides the free function.
    if (auto e = tarvik::exec(q, sql, values))
        QTest::qFail(qPrintable(QStringLiteral("%1: %2").arg(sql, e->description)), __FILE__, __LINE__);
}

QVariant Fixture::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db.Main_Database);
    if (auto e = tarvik::exec(q, sql, values)) {
        QTest::qFail(qPrintable(QStringLiteral("%1: %2").arg(sql, e->description)), __FILE__, __LINE__);
        return {};
    }
    // No row gives an invalid QVariant, a NULL cell a null one; addUnit() tests for both.
    return q.next() ? q.value(0) : QVariant();
}

QStringList Fixture::rows(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db.Main_Database);
    QStringList out;
    if (auto e = tarvik::exec(q, sql, values)) {
        QTest::qFail(qPrintable(QStringLiteral("%1: %2").arg(sql, e->description)), __FILE__, __LINE__);
        return out;
    }
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

int Fixture::addUnit(const QString &name, const QString &currency, double shares)
{
    QVariant id = scalar(QStringLiteral("SELECT ID FROM Currency WHERE Abbreviation = ?"), {currency});
    if (!id.isValid() || id.isNull()) {
        // An unknown "NOK" is added as "NOK land" with rate 1.0.
        exec(QStringLiteral("INSERT INTO Currency (Name, Abbreviation, Rate_To_USD) VALUES (?, ?, 1.0)"),
             {currency + QStringLiteral(" land"), currency});
        id = scalar(QStringLiteral("SELECT max(ID) FROM Currency"));
    }
    exec(QStringLiteral("INSERT INTO Business_Units (Name, Currency_ID, Shares, Debt) VALUES (?, ?, ?, 0)"),
         {name, id, shares});
    // Takes the highest ID as the new row's, which relies on IDs rising with each insert.
    return scalar(QStringLiteral("SELECT max(ID) FROM Business_Units")).toInt();
}

int Fixture::addInvestment(int unit, const QString &name, int category, double wacc, int inYear, int inMonth, int ofYear,
                           int ofMonth)
{
    exec(QStringLiteral("INSERT INTO Investment (BU_ID, Name, Category_ID, IWACC, In_Use_Year, In_Use_Month, Of_Use_Year, "
                        "Of_Use_Month) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
         {unit, name, category, wacc, inYear, inMonth, ofYear, ofMonth});
    return scalar(QStringLiteral("SELECT max(ID) FROM Investment")).toInt();
}

void Fixture::addOutlay(int investment, double amount, int year, int month)
{
    exec(QStringLiteral("INSERT INTO Sub_Investment (Investment_ID, Amount, YI, MI) VALUES (?, ?, ?, ?)"),
         {investment, amount, year, month});
}

int openHandlesOn(const QString &path)
{
    // The links under /proc hold resolved paths, so a path through a linked folder would not match
    // as given.
    const QString target = QFileInfo(path).canonicalFilePath();
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == target)
            ++n;
    return n;
}

} // namespace tarvik::test
