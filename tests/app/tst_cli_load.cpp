// Twenty tarvik-cli processes at once, each in a working folder of its own linked to one
// server, importing, calculating and reading the value drivers of ten shared units: every
// command ends with its result or a clear conflict message, none hangs, every run reads one
// import's figures whole, and each unit ends with exactly the figures of the import the
// server committed last.
#include "CliProcess.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "support/PgServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace tarvik;
using tarvik::test::PgServer;
using tarvik::test::Run;

namespace {

constexpr int Clients = 20;
constexpr int Rounds = 50;
constexpr int Units = 10;
// No client starts a round after this; the rounds done by then are checked all the same.
constexpr qint64 BudgetMs = 60000;
// A command still running after this hangs (the server's statement timeout is 10 s).
constexpr int HangMs = 120000;
const QString AsOf = QStringLiteral("2026");

QString fullText(const Run &r)
{
    return QStringLiteral("exit %1\n%2%3").arg(r.code).arg(r.out, r.err);
}

// Each import's figures are the unit's own plus its marker (1 and up, one per import); a
// run's or the final figures give the marker back, so one year of another import shows.
struct Base
{
    double sales = 0, costs = 0;
};
using UnitBase = QMap<int, Base>; // by year

qint64 markerOf(double value, double base)
{
    return qRound64(value - base);
}

struct Command
{
    enum Kind { Import, Calculate, Drivers } kind;
    int client = 0, round = 0, unit = 0;
    qint64 marker = 0;
    Run run;
};

QString describe(const Command &c)
{
    static const char *const names[] = {"import-cash-flow", "calculate", "drivers"};
    return QStringLiteral("client %1 round %2 %3 unit %4: %5")
        .arg(c.client)
        .arg(c.round)
        .arg(QLatin1String(names[c.kind]))
        .arg(c.unit)
        .arg(fullText(c.run).left(600));
}

// The rows of psql's unaligned output, split at '|'.
QList<QStringList> rowsOf(const QString &out)
{
    QList<QStringList> rows;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows << line.split(QLatin1Char('|'));
    return rows;
}

// The marker of the figures a calculation printed: -1 when its years hold more than one.
qint64 markerOfRun(const QString &csv, const UnitBase &base)
{
    const QStringList lines = csv.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return -1;
    const QStringList header = lines.first().split(QLatin1Char(','));
    const int year = int(header.indexOf(QStringLiteral("Year")));
    const int sales = int(header.indexOf(QStringLiteral("Sales")));
    if (year < 0 || sales < 0)
        return -1;
    QSet<qint64> seen;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = lines.at(i).split(QLatin1Char(','));
        const auto b = base.constFind(f.value(year).toInt());
        if (b != base.constEnd())
            seen.insert(markerOf(f.value(sales).toDouble(), b->sales));
    }
    return seen.size() == 1 ? *seen.begin() : -1;
}

} // namespace

class tst_cli_load : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void twentyClientsOnTenUnits();

private:
    bool readBase();

    PgServer m_server;
    QTemporaryDir m_dir;
    QString m_uri;
    QHash<int, UnitBase> m_base;    // by unit
    QHash<int, qint64> m_versions0; // the first Row_Version of each unit's rows (all alike)
};

void tst_cli_load::initTestCase()
{
    TARVIK_START_PG_SERVER(m_server);
    // Ten units from the demo's three: the copies keep their investments, outlays and
    // figures, so that every unit runs.
    const QString seed = m_dir.filePath(QStringLiteral("seed"));
    const Run init = test::cli({QStringLiteral("init"), seed, QStringLiteral("--demo"), QStringLiteral("--as-of"), AsOf});
    QVERIFY2(init.code == 0, qPrintable(fullText(init)));
    const QString dataFile = QDir(seed).filePath(DataFileName);
    {
        QSqlDatabase db;
        QVERIFY(!Database::openPlain(dataFile, false, db));
        for (int k = 4; k <= Units; ++k) {
            const int from = (k - 1) % 3 + 1;
            const QString sql[] = {
                QStringLiteral("INSERT INTO Business_Units (ID, Name, Currency_ID, Shares, Debt, Comments) SELECT %1, "
                               "Name || ' %1', Currency_ID, Shares, Debt, Comments FROM Business_Units WHERE ID = %2"),
                QStringLiteral("INSERT INTO Investment (ID, BU_ID, Name, Category_ID, IWACC, In_Use_Year, "
                               "In_Use_Month, Of_Use_Year, Of_Use_Month) SELECT ID + 100 * %1, %1, Name, Category_ID, "
                               "IWACC, In_Use_Year, In_Use_Month, Of_Use_Year, Of_Use_Month FROM Investment WHERE "
                               "BU_ID = %2"),
                QStringLiteral("INSERT INTO Sub_Investment (Investment_ID, Amount, YI, MI) SELECT s.Investment_ID + "
                               "100 * %1, s.Amount, s.YI, s.MI FROM Sub_Investment s JOIN Investment i ON i.ID = "
                               "s.Investment_ID WHERE i.BU_ID = %2"),
                QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, N_S_I, "
                               "Production_Volume) SELECT %1, Year, Sales, Costs, Working_Capital, N_S_I, "
                               "Production_Volume FROM Cash_Flow_Data WHERE BU_id = %2"),
            };
            for (const QString &s : sql)
                if (auto e = execute(db, s.arg(k).arg(from)))
                    QFAIL(qPrintable(e->description));
        }
        Database::close(db);
    }
    QVERIFY(m_server.createDatabase(QStringLiteral("load")));
    m_uri = m_server.uri(QStringLiteral("load"));
    const Run copy = test::cli({QStringLiteral("copy-data"), dataFile, m_uri});
    QVERIFY2(copy.code == 0, qPrintable(fullText(copy)));
    for (int c = 0; c < Clients; ++c) {
        const Run r = test::cli({QStringLiteral("init"), m_dir.filePath(QStringLiteral("client%1").arg(c)),
                                 QStringLiteral("--data-server"), m_uri, QStringLiteral("--as-of"), AsOf});
        QVERIFY2(r.code == 0, qPrintable(fullText(r)));
    }
    // A first run of each unit adds the cash flow years it needs: the imports then cover them.
    for (int unit = 1; unit <= Units; ++unit) {
        const Run r = test::cli({QStringLiteral("calculate"), m_dir.filePath(QStringLiteral("client0")),
                                 QStringLiteral("--unit"), QString::number(unit), QStringLiteral("--as-of"), AsOf});
        QVERIFY2(r.code == 0, qPrintable(fullText(r)));
    }
    QVERIFY(readBase());
}

bool tst_cli_load::readBase()
{
    QString out;
    if (!m_server.psql(QStringLiteral("SELECT bu_id, year, sales, costs, row_version FROM cash_flow_data ORDER BY 1, 2"),
                       QStringLiteral("load"), &out))
        return false;
    for (const QStringList &row : rowsOf(out)) {
        m_base[row.at(0).toInt()].insert(row.at(1).toInt(), {row.at(2).toDouble(), row.at(3).toDouble()});
        m_versions0.insert(row.at(0).toInt(), row.at(4).toLongLong());
    }
    return m_base.size() == Units;
}

void tst_cli_load::twentyClientsOnTenUnits()
{
    std::vector<std::vector<Command>> done(Clients);
    std::vector<std::thread> threads;
    QElapsedTimer clock;
    clock.start();
    for (int c = 0; c < Clients; ++c) {
        threads.emplace_back([this, c, &clock, &out = done[size_t(c)]] {
            const QString dir = m_dir.filePath(QStringLiteral("client%1").arg(c));
            const QString csv = QDir(dir).filePath(QStringLiteral("figures.csv"));
            for (int r = 0; r < Rounds && clock.elapsed() < BudgetMs; ++r) {
                // Two clients on each unit at a time, and each client over all units.
                const int unit = (c + r) % Units + 1;
                const QString id = QString::number(unit);
                const qint64 marker = 1 + qint64(c) * Rounds + r;
                QFile f(csv);
                if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    return;
                QByteArray text = "Year,Sales,Costs\n";
                const UnitBase &base = m_base.value(unit);
                for (auto y = base.constBegin(); y != base.constEnd(); ++y)
                    text += QByteArray::number(y.key()) + ',' + QByteArray::number(y->sales + double(marker), 'g', 17) +
                            ',' + QByteArray::number(y->costs + double(marker), 'g', 17) + '\n';
                f.write(text);
                f.close();
                const auto run = [&](Command::Kind kind, const QStringList &args) {
                    out.push_back({kind, c, r, unit, marker, test::process(args, HangMs)});
                };
                run(Command::Import,
                    {QStringLiteral("import-cash-flow"), dir, csv, QStringLiteral("--unit"), id,
                     QStringLiteral("--decimal-point"), QStringLiteral(".")});
                run(Command::Calculate, {QStringLiteral("calculate"), dir, QStringLiteral("--unit"), id,
                                         QStringLiteral("--as-of"), AsOf, QStringLiteral("--format"), QStringLiteral("csv")});
                run(Command::Drivers,
                    {QStringLiteral("drivers"), dir, QStringLiteral("--unit"), id, QStringLiteral("--from"), AsOf,
                     QStringLiteral("--to"), QStringLiteral("2030"), QStringLiteral("--as-of"), AsOf,
                     QStringLiteral("--format"), QStringLiteral("csv")});
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    const double seconds = double(clock.elapsed()) / 1000.0;

    // Every command ended, with its result or a conflict it names.
    QStringList wrong;
    QHash<int, QSet<qint64>> imported; // by unit: the markers of the imports reported done
    qsizetype commands = 0;
    int conflicts = 0;
    for (const auto &list : done) {
        for (const Command &c : list) {
            ++commands;
            const Run &r = c.run;
            bool fine = false;
            if (c.kind == Command::Import) {
                if (r.code == 0 && r.out.startsWith(QLatin1String("Imported the figures of "))) {
                    imported[c.unit].insert(c.marker);
                    fine = true;
                } else if (r.code == 1 && r.err.contains(QLatin1String("changed by another user"))) {
                    ++conflicts;
                    fine = true;
                }
            } else if (c.kind == Command::Calculate) {
                fine = r.code == 0 && markerOfRun(r.out, m_base.value(c.unit)) >= 0;
            } else {
                fine = r.code == 0 && r.out.contains(QStringLiteral("\n%1,").arg(c.unit));
            }
            if (!fine)
                wrong << describe(c);
        }
    }
    qInfo("%lld commands of %d clients in %.1f s: %.1f commands per second (%d imports refused as changed by another "
          "user)",
          qlonglong(commands), Clients, seconds, double(commands) / seconds, conflicts);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 commands went wrong, the first:\n").arg(wrong.size()) +
                                         wrong.mid(0, 5).join(QLatin1Char('\n'))));
    for (const auto &list : done)
        QVERIFY2(!list.empty(), "a client did no round within the time");

    // The order the server committed the imports of each unit in: its history lines, by ID.
    QString out;
    QVERIFY2(m_server.psql(QStringLiteral("SELECT bu_id, row_key, new_value FROM change_history WHERE table_name = "
                                          "'Cash_Flow_Data' AND action = 'Changed' AND field = 'Sales' "
                                          "ORDER BY id"),
                           QStringLiteral("load"), &out),
             qPrintable(m_server.error()));
    QHash<int, QList<qint64>> order; // by unit: one marker per import, oldest first
    for (const QStringList &line : rowsOf(out)) {
        const int unit = line.at(0).toInt();
        const int year = line.at(1).section(QLatin1String("Year="), 1).toInt();
        const qint64 marker = markerOf(line.at(2).toDouble(), m_base.value(unit).value(year).sales);
        QList<qint64> &o = order[unit];
        if (o.isEmpty() || o.last() != marker)
            o << marker;
    }
    QString finalRows;
    QVERIFY(m_server.psql(QStringLiteral("SELECT bu_id, year, sales, costs, row_version FROM cash_flow_data ORDER BY 1, 2"),
                          QStringLiteral("load"), &finalRows));
    QHash<int, QList<QStringList>> rows;
    for (const QStringList &row : rowsOf(finalRows))
        rows[row.at(0).toInt()] << row;
    for (int unit = 1; unit <= Units; ++unit) {
        const QList<qint64> &o = order.value(unit);
        // Each import committed whole and once; exactly the imports reported done.
        QCOMPARE(QSet<qint64>(o.begin(), o.end()).size(), o.size());
        QCOMPARE(QSet<qint64>(o.begin(), o.end()), imported.value(unit));
        const qint64 last = o.isEmpty() ? 0 : o.last();
        const UnitBase &base = m_base.value(unit);
        QCOMPARE(rows.value(unit).size(), base.size());
        for (const QStringList &row : rows.value(unit)) {
            const Base b = base.value(row.at(1).toInt());
            QVERIFY2(markerOf(row.at(2).toDouble(), b.sales) == last && markerOf(row.at(3).toDouble(), b.costs) == last,
                     qPrintable(QStringLiteral("unit %1 year %2 holds %3|%4, not the figures of import %5")
                                    .arg(unit)
                                    .arg(row.at(1), row.at(2), row.at(3))
                                    .arg(last)));
            // Each import raised each row's version once.
            QCOMPARE(row.at(4).toLongLong(), m_versions0.value(unit) + o.size());
        }
    }

    // Each run read one import's figures whole: one the server had committed, and no older
    // than the import its own client had just done on the unit.
    for (const auto &list : done) {
        for (size_t i = 0; i < list.size(); ++i) {
            const Command &c = list[i];
            if (c.kind != Command::Calculate)
                continue;
            const qint64 seen = markerOfRun(c.run.out, m_base.value(c.unit));
            const QList<qint64> &o = order.value(c.unit);
            const qsizetype at = seen == 0 ? -1 : o.indexOf(seen);
            QVERIFY2(seen == 0 || at >= 0, qPrintable(QStringLiteral("%1\nreads import %2, which was never committed")
                                                          .arg(describe(c))
                                                          .arg(seen)));
            const Command &before = list[i - 1];
            if (before.run.code == 0)
                QVERIFY2(at >= o.indexOf(before.marker),
                         qPrintable(QStringLiteral("%1\nreads import %2, older than its own import %3")
                                        .arg(describe(c))
                                        .arg(seen)
                                        .arg(before.marker)));
        }
    }
}

QTEST_GUILESS_MAIN(tst_cli_load)
#include "tst_cli_load.moc"
