#include "store/Snapshot.h"
#include "store/Database.h"
#include "support/Fixture.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace tarvik;
using tarvik::test::Fixture;

namespace {

// What QSqlQuery reads for `sql`: the first row's fields, or the error it reports.
struct Read
{
    QVariantList fields;
    QString error;
    // Snapshot::number() of each field, and of the first once past the last row.
    QList<std::optional<double>> numbers;
    std::optional<double> pastLast;
};

Read byQt(const QSqlDatabase &db, const QString &sql, std::initializer_list<Bind> binds)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (auto e = exec(q, sql, binds))
        return {{}, e->description, {}, {}};
    Read r;
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            r.fields << q.value(i);
    return r;
}

Read bySnapshot(StatementCache &kept, const QSqlDatabase &db, const QString &sql, std::initializer_list<Bind> binds,
                int columns)
{
    try {
        Snapshot rows(kept, db, sql, binds);
        Read r;
        if (rows.moveFirst())
            for (int i = 0; i < columns; ++i) {
                r.fields << rows.field(i);
                r.numbers << rows.number(i);
            }
        while (rows.moveNext()) {
        }
        r.pastLast = rows.number(0);
        return r;
    } catch (const EngineError &e) {
        return {{}, e.description, {}, {}};
    }
}

// Same type, same nullness, same value.
void compareFields(const QVariantList &actual, const QVariantList &expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        QCOMPARE(actual[i].metaType(), expected[i].metaType());
        QCOMPARE(actual[i].isNull(), expected[i].isNull());
        QCOMPARE(actual[i], expected[i]);
    }
}

} // namespace

class SnapshotTest : public QObject
{
    Q_OBJECT
private slots:
    void fieldsAsQt_data();
    void fieldsAsQt();
    void bindsAsQt_data();
    void bindsAsQt();
    void walkEndsOnce();
    void fieldNamesAsQt();
    void failuresAsQt_data();
    void failuresAsQt();
    void sameQueryTwiceAtOnce();
    void connectionClosedWhileRead();
    void keptRowsWalkAsRead_data();
    void keptRowsWalkAsRead();
};

void SnapshotTest::fieldsAsQt_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("integer") << "42";
    QTest::newRow("large integer") << "1099511627776";
    QTest::newRow("real") << "2.5";
    QTest::newRow("whole real") << "3.0";
    QTest::newRow("text") << "'abc'";
    QTest::newRow("numeric text") << "'12'";
    QTest::newRow("empty text") << "''";
    QTest::newRow("non-ASCII text") << "'Å€'";
    QTest::newRow("null") << "NULL";
    QTest::newRow("blob") << "x'00ff'";
}

// Every storage class reads as the QVariant QSqlQuery gives, from a table and from an
// expression.
void SnapshotTest::fieldsAsQt()
{
    QFETCH(QString, value);
    Fixture f;
    QVERIFY(f.ok());
    f.exec(QStringLiteral("CREATE TEMP TABLE Cells (k INTEGER, r REAL, v)"));
    f.exec(QStringLiteral("INSERT INTO Cells VALUES (%1, %1, %1)").arg(value));
    StatementCache kept;
    for (const QString &sql : {QStringLiteral("SELECT k, r, v FROM Cells"), QStringLiteral("SELECT %1").arg(value)}) {
        const Read qt = byQt(f.db.Main_Database, sql, {});
        QVERIFY2(qt.error.isEmpty(), qPrintable(qt.error));
        // Twice: the second read runs on the kept statement.
        for (int pass = 0; pass < 2; ++pass) {
            const Read snapshot = bySnapshot(kept, f.db.Main_Database, sql, {}, int(qt.fields.size()));
            QVERIFY2(snapshot.error.isEmpty(), qPrintable(snapshot.error));
            compareFields(snapshot.fields, qt.fields);
            // A number without the QVariant exactly where the field is an integer or a real.
            for (int i = 0; i < qt.fields.size(); ++i) {
                const QVariant &v = qt.fields[i];
                const bool numeric = v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double;
                QCOMPARE(snapshot.numbers[i], numeric ? std::optional<double>(v.toDouble()) : std::nullopt);
            }
            QCOMPARE(snapshot.pastLast, std::nullopt);
        }
    }
}

void SnapshotTest::bindsAsQt_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("int") << QVariant(7);
    QTest::newRow("short") << QVariant::fromValue(qint16(7));
    QTest::newRow("bool") << QVariant(true);
    QTest::newRow("unsigned") << QVariant(7u);
    QTest::newRow("long long") << QVariant(qlonglong(1) << 40);
    QTest::newRow("double") << QVariant(2.5);
    QTest::newRow("text") << QVariant(QStringLiteral("7"));
    QTest::newRow("empty text") << QVariant(QString(""));
    QTest::newRow("null text") << QVariant(QString());
    QTest::newRow("typed null") << QVariant(QMetaType::fromType<QString>());
    QTest::newRow("no value") << QVariant();
    QTest::newRow("date") << QVariant(QDate(2026, 3, 1));
}

// A bound value reaches SQLite with the storage class and value QSqlQuery gives it.
void SnapshotTest::bindsAsQt()
{
    QFETCH(QVariant, value);
    Fixture f;
    QVERIFY(f.ok());
    const QString sql = QStringLiteral("SELECT typeof(x), x, x = 7 FROM (SELECT :value AS x)");
    const Read qt = byQt(f.db.Main_Database, sql, {{":value", value}});
    QVERIFY2(qt.error.isEmpty(), qPrintable(qt.error));
    StatementCache kept;
    for (int pass = 0; pass < 2; ++pass)
        compareFields(bySnapshot(kept, f.db.Main_Database, sql, {{":value", value}}, 3).fields, qt.fields);
}

// After its last row a record set stays at its end; it does not start over.
void SnapshotTest::walkEndsOnce()
{
    Fixture f;
    QVERIFY(f.ok());
    StatementCache kept;
    const QString sql = QStringLiteral("SELECT value FROM json_each('[1, 2]') WHERE value >= :from");
    for (int pass = 0; pass < 2; ++pass) {
        Snapshot rows(kept, f.db.Main_Database, sql, {{":from", 1}});
        QVERIFY(rows.moveFirst());
        QCOMPARE(rows.field("value"), QVariant(qlonglong(1)));
        QVERIFY(rows.moveNext());
        QCOMPARE(rows.field(rows.indexOf("VALUE")), QVariant(qlonglong(2)));
        QVERIFY(!rows.moveNext());
        QVERIFY(rows.eof());
        QVERIFY(!rows.moveNext());
        QVERIFY_THROWS_EXCEPTION(EngineError, rows.field("value"));
    }
    Snapshot none(kept, f.db.Main_Database, sql, {{":from", 3}});
    QVERIFY(!none.moveFirst());
    QVERIFY(!none.moveNext());
    QCOMPARE(none.indexOf("value"), 0);
    QCOMPARE(none.indexOf("missing"), -1);
}

// Fields are found by name as QSqlRecord finds them: without case, double quotes dropped.
void SnapshotTest::fieldNamesAsQt()
{
    Fixture f;
    QVERIFY(f.ok());
    const QString sql = QStringLiteral(R"(SELECT 1 AS Year, 2 AS "Mixed Case", 3 AS "a""b", 4 AS year)");
    QSqlQuery q(f.db.Main_Database);
    QVERIFY(!exec(q, sql));
    QVERIFY(q.next());
    StatementCache kept;
    Snapshot rows(kept, f.db.Main_Database, sql, {});
    QVERIFY(rows.moveFirst());
    for (const char *name : {"year", "YEAR", "mixed case", "ab", "a\"b", "Mixed", "missing"})
        QCOMPARE(rows.indexOf(name), q.record().indexOf(QString::fromLatin1(name)));
}

void SnapshotTest::failuresAsQt_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("failure while running") << "SELECT abs(-9223372036854775807 - 1)";
    QTest::newRow("no such table") << "SELECT x FROM Nowhere";
    QTest::newRow("no such column") << "SELECT Nothing FROM Years";
}

// A failure gives the description QSqlQuery reports, the first time and on the kept statement.
void SnapshotTest::failuresAsQt()
{
    QFETCH(QString, sql);
    Fixture f;
    QVERIFY(f.ok());
    const Read qt = byQt(f.db.Main_Database, sql, {});
    QVERIFY(!qt.error.isEmpty());
    StatementCache kept;
    for (int pass = 0; pass < 2; ++pass)
        QCOMPARE(bySnapshot(kept, f.db.Main_Database, sql, {}, 1).error, qt.error);
}

// A second record set over the same query while the first is still read walks on its own.
void SnapshotTest::sameQueryTwiceAtOnce()
{
    Fixture f;
    QVERIFY(f.ok());
    StatementCache kept;
    const QString sql = QStringLiteral("SELECT value FROM json_each('[1, 2, 3]')");
    Snapshot outer(kept, f.db.Main_Database, sql, {});
    QVERIFY(outer.moveFirst());
    {
        Snapshot inner(kept, f.db.Main_Database, sql, {});
        QVERIFY(inner.moveFirst());
        QVERIFY(inner.moveNext());
        QCOMPARE(inner.field(0), QVariant(qlonglong(2)));
    }
    QCOMPARE(outer.field(0), QVariant(qlonglong(1)));
    QVERIFY(outer.moveNext());
    QCOMPARE(outer.field(0), QVariant(qlonglong(2)));
}

// Closing the connection drops the statement a record set reads: the record set fails from
// then on instead of reading a statement that is gone.
void SnapshotTest::connectionClosedWhileRead()
{
    Fixture f;
    QVERIFY(f.ok());
    StatementCache kept;
    // On the kept statement, then on a QSqlQuery (a type of value Qt converts on its own).
    for (const QVariant &from : {QVariant(1), QVariant(QDate(2026, 1, 1))}) {
        QSqlDatabase db;
        QVERIFY(!Database::open(f.localPath(), db));
        Snapshot rows(kept, db, QStringLiteral("SELECT value FROM json_each('[1, 2]') WHERE :from IS NOT NULL"),
                      {{":from", from}});
        QVERIFY(rows.moveFirst());
        Database::close(db);
        QVERIFY_THROWS_EXCEPTION(EngineError, rows.field(0));
        QVERIFY_THROWS_EXCEPTION(EngineError, rows.moveNext());
    }
}

void SnapshotTest::keptRowsWalkAsRead_data()
{
    QTest::addColumn<QString>("values");
    QTest::addColumn<bool>("integers"); // every value of the first field an integer or null
    QTest::newRow("every storage class") << R"([1, 2.5, "x", null, 1099511627776])" << false;
    QTest::newRow("integers and nulls") << "[7, null, -3]" << true;
    QTest::newRow("no rows") << "[]" << true;
    // The fourth row fails to come: the rows before it are read, then the failure.
    QTest::newRow("failure in a row") << R"([1, 2, 3, "fail", 5])" << true;
}

// Kept rows walk as the record set reads them: the same fields and numbers row by row, the
// same failure after the same rows, again after a rewind; meanwhile the statement is free
// for another record set of the same query.
void SnapshotTest::keptRowsWalkAsRead()
{
    QFETCH(QString, values);
    QFETCH(bool, integers);
    Fixture f;
    QVERIFY(f.ok());
    const QString sql = QStringLiteral("SELECT CASE WHEN value = 'fail' THEN abs(-9223372036854775807 - 1) ELSE value "
                                       "END AS v, key FROM json_each(:values)");
    StatementCache kept;
    const auto walk = [](Snapshot &rows) {
        QStringList read;
        try {
            for (bool at = rows.moveFirst(); at; at = rows.moveNext()) {
                const QVariant v = rows.field(0);
                const std::optional<double> n = rows.number(0);
                read << QStringLiteral("%1 %2 %3 %4")
                            .arg(QString::fromLatin1(v.metaType().name()), v.isNull() ? QStringLiteral("null") : v.toString(),
                                 n ? QString::number(*n, 'g', 17) : QStringLiteral("-"), rows.field(1).toString());
            }
        } catch (const EngineError &e) {
            read << e.description;
        }
        return read;
    };
    Snapshot direct(kept, f.db.Main_Database, sql, {{":values", values}});
    const QStringList expected = walk(direct);
    if (QByteArray(QTest::currentDataTag()) == "failure in a row")
        QCOMPARE(expected.mid(2), (QStringList{QStringLiteral("qlonglong 3 3 2"), QStringLiteral("integer overflow")}));
    Snapshot rows(kept, f.db.Main_Database, sql, {{":values", values}});
    QVERIFY(rows.keepRows());
    QVERIFY(!rows.keepRows());
    {
        Snapshot meanwhile(kept, f.db.Main_Database, sql, {{":values", QStringLiteral("[9]")}});
        QCOMPARE(walk(meanwhile), QStringList{QStringLiteral("qlonglong 9 9 0")});
    }
    QCOMPARE(walk(rows), expected);
    rows.rewind();
    QCOMPARE(walk(rows), expected);
    std::vector<std::optional<qint64>> kept0;
    QCOMPARE(rows.keptIntegers(0, kept0), integers);
    if (integers)
        QCOMPARE(int(kept0.size()), rows.keptRows());
}

QTEST_GUILESS_MAIN(SnapshotTest)
#include "tst_Snapshot.moc"
