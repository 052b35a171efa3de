#pragma once

#include "core/Context.h"
#include "store/Connections.h"

#include <QTemporaryDir>

#include <memory>

namespace tarvik::test {

// A working folder with both database files, the state opened on it, a message recorder
// and a clock pinned to `year`. The process works in the folder while the fixture lives.
class Fixture
{
public:
    enum class Data { Empty, Demo };
    explicit Fixture(Data data = Data::Empty, int year = 2026);
    ~Fixture();
    Fixture(const Fixture &) = delete;
    Fixture &operator=(const Fixture &) = delete;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString localPath() const;
    QString dataPath() const;
    bool ok() const { return m_ok; }

    // Runs a statement on the state's connection; fails the test on a database error.
    void exec(const QString &sql, const QVariantList &values = {});
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // Rows of a query, each row's values joined by "|".
    QStringList rows(const QString &sql, const QVariantList &values = {});
    // Adds a unit (and its currency when none of that abbreviation exists); returns its ID.
    int addUnit(const QString &name, const QString &currency = QStringLiteral("SEK"), double shares = 1000);
    int addInvestment(int unit, const QString &name, int category, double wacc, int inYear, int inMonth, int ofYear,
                      int ofMonth);
    void addOutlay(int investment, double amount, int year, int month);

    Global_Variables g;
    Connections db;
    RecordingMessages messages;
    Clock clock;
    Context ctx{g, db, messages, clock};

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
    bool m_ok = false;
};

// How many of the process's open files are `path` (Linux: /proc/self/fd).
int openHandlesOn(const QString &path);

} // namespace tarvik::test
