/*
 * Builds a temporary working folder whose database holds one synthetic business unit, sized by
 * investments and years, and sets up a calculation engine on it. The constructor works in a fixed
 * order: pin the clock, create both files, open the local one, insert the rows, select the unit in
 * the globals and only then make the engine. The rows follow from loop indices and the pinned
 * year, so equal sizes give equal data. A failed step ends the process through qFatal. The
 * calculation itself is left to the caller.
 */
#pragma once

// A working folder with one generated unit, shared by the benchmarks.

#include "core/Context.h"
#include "engine/Calculations.h"
#include "store/Connections.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/Transaction.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace tarvik::bench {

// The clock is pinned to this year and the generated years are counted from it, so the data does
// not shift with the date of the run.
constexpr int CurrentYear = 2026;

struct Size
{
    int investments;
    int years;
};

// Answers every message silently; a run that shows one is reported as failed.
class SilentMessages : public Messages
{
public:
    Answer show(const QString &text, const QString &, Icon, Buttons) override
    {
        last = text;
        ++count;
        return Answer::Ok;
    }
    QString last;
    int count = 0;
};

// Where the workspaces live: TARVIK_BENCH_DIR, else a memory file system when there is one,
// so that the figures measure the engine and not the disk's flush latency.
inline QString benchFolder()
{
    QString base = qEnvironmentVariable("TARVIK_BENCH_DIR");
    if (base.isEmpty())
        base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("tarvik-bench-XXXXXX"));
}

// A working folder with one generated unit: `investments` investments with two outlays
// each, spread over `years` years that end five years after the current one; CPI and cash
// flow figures for every year.
struct GeneratedUnit
{
    QTemporaryDir dir{benchFolder()};
    Global_Variables g;
    Connections db;
    SilentMessages messages;
    Clock clock;
    // Built from the four members above, so it must stay below them: members are initialised in
    // declaration order.
    Context ctx{g, db, messages, clock};
    std::unique_ptr<Calculations> engine;
    int firstYear = 0, lastYear = 0, investments = 0;

    explicit GeneratedUnit(Size size)
    {
        clock.pinYear(CurrentYear);
        investments = size.investments;
        lastYear = CurrentYear + 5;
        // Both ends count: 60 years give 2031 - 60 + 1 = 1972 as the first.
        firstYear = lastYear - size.years + 1;
        const QString data = dir.filePath(DataFileName), local = dir.filePath(LocalFileName);
        if (Schema::createDataFile(data) || Schema::createLocalFile(local, data))
            qFatal("cannot create the database files");
        if (Database::open(local, db.Main_Database))
            qFatal("cannot open the database");
        g.DB_Path = local;
        fill(size);
        g.Current_BU_ID = 1;
        g.Current_BU_Name = QStringLiteral("Generated");
        g.Current_Currency_ID = 1;
        g.Currency_Abbreviation = Variant(QStringLiteral("EUR"));
        engine = std::make_unique<Calculations>(ctx);
        ctx.calculations = engine.get();
    }
    ~GeneratedUnit()
    {
        // The engine goes before the connection is closed; the folder, as the first member, is
        // removed after both.
        engine.reset();
        Database::close(db.Main_Database);
    }
    GeneratedUnit(const GeneratedUnit &) = delete;
    GeneratedUnit &operator=(const GeneratedUnit &) = delete;

    void run(const QString &sql, const QVariantList &values)
    {
        QSqlQuery q(db.Main_Database);
        if (auto e = exec(q, sql, values))
            qFatal("%s: %s", qPrintable(sql), qPrintable(e->description));
    }

    void fill(Size size)
    {
        Transaction t(db.Main_Database);
        run(QStringLiteral(
                "INSERT INTO Currency (ID, Name, Abbreviation, Rate_To_USD) VALUES (1, 'Euro land', 'EUR', 1.1)"),
            {});
        run(QStringLiteral("INSERT INTO Business_Units (ID, Name, Currency_ID, Shares, Debt) VALUES (1, 'Generated', "
                           "1, 1000, 30)"),
            {});
        // One year beyond the span at either end. The index is 100 in CurrentYear and moves by 2%
        // a year, so 2027 gets 102.
        for (int y = firstYear - 1; y <= lastYear + 1; ++y)
            run(QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI) VALUES (1, ?, ?)"),
                {y, 100.0 * std::pow(1.02, y - CurrentYear)});
        // Start years cycle from firstYear + 1 up to lastYear - 7 when there are more than 8
        // years; for 60 years that is 1973 to 2024. The lower bound of 1 keeps the modulo below
        // from dividing by zero when there are exactly 8.
        const int spread = qMax(1, size.years - 8);
        for (int i = 0; i < size.investments; ++i) {
            const int inUse = firstYear + 1 + i % spread;
            // Only short spans need qMax: with 3 years inUse is 2030 while lastYear - 2 is 2029,
            // and the investment would end before it began.
            const int offUse = qMax(inUse, lastYear - i % 3);
            run(QStringLiteral(
                    "INSERT INTO Investment (ID, BU_ID, Name, Category_ID, IWACC, In_Use_Year, In_Use_Month, "
                    "Of_Use_Year, Of_Use_Month) VALUES (?, 1, ?, ?, ?, ?, ?, ?, 12)"),
                {i + 1, QStringLiteral("Investment %1").arg(i + 1), 1 + i % 7, 8.0 + i % 5, inUse, 1 + i % 12, offUse});
            run(QStringLiteral("INSERT INTO Sub_Investment (Investment_ID, Amount, YI, MI) VALUES (?, ?, ?, ?)"),
                {i + 1, 1000.0 + 10 * i, inUse - 1, 1 + (i * 5) % 12});
            run(QStringLiteral("INSERT INTO Sub_Investment (Investment_ID, Amount, YI, MI) VALUES (?, ?, ?, ?)"),
                {i + 1, 500.0 + i, inUse, 1 + (i * 7) % 12});
        }
        for (int y = firstYear; y <= lastYear; ++y) {
            const double sales = 1000.0 * size.investments * std::pow(1.03, y - firstYear);
            run(QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, N_S_I) "
                               "VALUES (1, ?, ?, ?, ?, ?)"),
                {y, sales, sales * 0.8, sales * 0.15, sales * 0.02});
        }
        if (t.commit())
            qFatal("cannot store the generated unit");
    }

    // The rows one run writes: Cash_Flow_Results, SI_Ledger, SI_Graphs.
    int resultRows() const { return (lastYear - firstYear + 1); }
    int ledgerRows() const { return investments; }
    // Each investment counts once for every year but the first: 60 years and 2000 investments make
    // 59 * 2000 = 118000.
    int graphRows() const { return (lastYear - (firstYear + 1) + 1) * investments; }
};

} // namespace tarvik::bench
