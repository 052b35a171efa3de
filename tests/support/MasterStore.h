#pragma once

#include "PgServer.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tarvik::test {

// A fresh master data store with the schema and the seven categories, on either back end:
// a data file in a temporary folder, or a new database on the test server. For tests that
// run one table of cases on both.
class MasterStore
{
public:
    enum class Kind { File, Server };
    // `server` must be running for Kind::Server; `name` names the server database.
    MasterStore(Kind kind, PgServer &server, const QString &name = QStringLiteral("master_store"));
    ~MasterStore();
    MasterStore(const MasterStore &) = delete;
    MasterStore &operator=(const MasterStore &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    Kind kind() const { return m_kind; }
    // The connection the store functions take.
    QSqlDatabase &db() { return m_db; }
    // The data file's path, or the server database's connection text.
    QString where() const { return m_where; }

private:
    Kind m_kind;
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    QString m_where;
    QString m_error;
};

// The two back ends as test data rows: adds "file: <row>" and "server: <row>", the second
// column being the MasterStore::Kind. For use inside a _data() function, per case.
#define TARVIK_BOTH_BACK_ENDS(row)                                                                                     \
    for (auto kind_ : {tarvik::test::MasterStore::Kind::File, tarvik::test::MasterStore::Kind::Server})                \
    QTest::newRow(qPrintable(QStringLiteral("%1: %2")                                                                  \
                                 .arg(kind_ == tarvik::test::MasterStore::Kind::File ? QStringLiteral("file")           \
                                                                                     : QStringLiteral("server"),        \
                                      QStringLiteral(row))))                                                           \
        << int(kind_)

} // namespace tarvik::test
