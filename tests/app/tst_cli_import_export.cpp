/*
 * Runs the command line on demo folders and checks the import of cash flow figures, the workbooks
 * it writes and the units listing in three formats. Each test makes its own Demo, so a change to
 * one database never reaches another test. Import tests write their input with Demo::file and read
 * the stored figures straight from the database with Demo::figures. For the listing, three readers
 * turn CSV, JSON and xlsx into the same table form, so that one set of checks serves all of them.
 */
#include "CliProcess.h"
#include "support/Xlsx.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik::test;

namespace {

// A demo folder made by the tool itself.
struct Demo
{
    // Must stay declared before dir, whose initializer asks it for a path. The folder and
    // everything in it go when the Demo does, so paths taken from it must not outlive it.
    QTemporaryDir tmp;
    QString dir = tmp.filePath(QStringLiteral("demo"));
    // Runs after the member initializers, when dir already names a path inside tmp. The year is
    // fixed because tests expect particular years, such as 2014-2042 in an import message.
    Demo() { QCOMPARE(cli({"init", "--demo", "--as-of", "2026", dir}).code, 0); }
    // Writes the bytes as given, with no line end translation, and closes the file on return, so
    // the command that gets the path finds all of it. A second call with the same name replaces
    // the first file.
    QString file(const QString &name, const QByteArray &text) const
    {
        const QString path = tmp.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    // The unit's figures of the years, as "year|sales|costs".
    QStringList figures(int unit, int from, int to) const
    {
        QStringList rows;
        {
            // The braces end the life of the query and the connection handle before
            // removeDatabase, which otherwise warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(QDir(dir).filePath(QStringLiteral("Tarvik_Data.mdb")));
            db.open();
            QSqlQuery q(db);
            // BETWEEN takes in both ends: 2019 to 2021 gives up to three rows, in year order,
            // which lets tests address a year by its index.
            q.prepare(QStringLiteral("SELECT Year, Sales, Costs FROM Cash_Flow_Data WHERE BU_id = ? AND Year BETWEEN ? "
                                     "AND ? ORDER BY Year"));
            q.addBindValue(unit);
            q.addBindValue(from);
            q.addBindValue(to);
            q.exec();
            // A NULL figure turns into an empty string, so a year without sales and with costs of
            // 7 reads "2021||7".
            while (q.next())
                rows << QStringLiteral("%1|%2|%3")
                            .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        }
        // Frees the name "check", which the next call registers again.
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return rows;
    }
};

// SHA-256 of the whole file, so two files can be compared by one short value.
QByteArray digest(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A table as the tests compare it: the heading fields, then each row's values, a missing
// value as "(missing)", a number as "n:VALUE" and a text as itself.
using Rows = QList<QStringList>;
// Used by all three readers, so a missing value compares alike in every format and cannot be taken
// for 0.
const QString Missing = QStringLiteral("(missing)");

// RFC 4180 fields of one line (no line breaks inside the fixture's texts).
QStringList csvFields(const QString &line)
{
    // Quotes switch a state in which commas are text. For the field "North, ""Mill""" the first
    // quote turns it on, the comma is kept, each doubled quote adds one quote and the last one
    // turns it off, leaving North, "Mill".
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype k = 0; k < line.size(); ++k) {
        const QChar c = line.at(k);
        // Has to be tested before the single quote: a pair would otherwise switch the state off
        // and on again and vanish from the text.
        if (quoted && c == QLatin1Char('"') && k + 1 < line.size() && line.at(k + 1) == QLatin1Char('"'))
            field += c, ++k;
        else if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(',') && !quoted)
            fields << field, field.clear();
        else
            field += c;
    }
    // The last field has no comma after it and is added here, so a line that ends in a comma
    // yields an empty last field.
    return fields << field;
}

// The CSV blocks parted by an empty line; figures are told from texts by reading as numbers,
// which the fixture's texts do not.
QList<Rows> fromCsv(const QString &text)
{
    // Starts with one empty table, so that tables.last() is valid from the first line on.
    QList<Rows> tables{{}};
    QStringList lines = text.split(QLatin1Char('\n'));
    // The line break at the end of the output leaves an empty piece after the split; kept, it
    // would open another, empty table.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : lines) {
        if (line.isEmpty()) {
            tables << Rows{};
            continue;
        }
        QStringList row = csvFields(line);
        // The first row of a table is its heading and stays as text; only later rows are sorted
        // into missing, number and text.
        if (!tables.last().isEmpty())
            for (QString &f : row) {
                bool number = false;
                const double v = f.toDouble(&number);
                // Emptiness is tested first, so an empty text and a missing value look the same
                // here. The 17 digits keep a double exact and give one spelling: "2" and "2.0"
                // both become "n:2".
                f = f.isEmpty() ? Missing : number ? QStringLiteral("n:") + QString::number(v, 'g', 17) : f;
            }
        tables.last() << row;
    }
    return tables;
}

QList<Rows> fromJson(const QString &text)
{
    // Text that is not valid JSON yields an empty object, then two tables without rows, which the
    // heading checks of the caller reject.
    const QJsonObject doc = QJsonDocument::fromJson(text.toUtf8()).object();
    QList<Rows> tables;
    // The order matters: callers take the units from index 0 and the currencies from index 1.
    for (const char *name : {"units", "currencies"}) {
        Rows rows;
        for (const QJsonValue &r : doc.value(QLatin1String(name)).toArray()) {
            const QJsonObject o = r.toObject();
            if (rows.isEmpty())
                rows << o.keys(); // the keys come sorted; the heading is compared as a set
            QStringList row;
            for (const QString &k : rows.first()) {
                // Only an explicit null counts as missing. A key that is absent from a later
                // object is undefined and comes out as an empty text, so leaving a field out is
                // not accepted as a missing value.
                const QJsonValue v = o.value(k);
                row << (v.isNull()     ? Missing
                        : v.isDouble() ? QStringLiteral("n:") + QString::number(v.toDouble(), 'g', 17)
                                       : v.toString());
            }
            rows << row;
        }
        tables << rows;
    }
    return tables;
}

// Returns the tables of the first two sheets and appends their names to `sheets`, in the same
// order.
QList<Rows> fromXlsx(const QString &path, QStringList &sheets)
{
    QList<Rows> tables;
    for (int sheet = 0; sheet < 2; ++sheet) {
        const QJsonObject book = readXlsx(path, sheet);
        sheets << book.value("sheet").toString();
        const QJsonObject cells = book.value("cells").toObject();
        Rows rows;
        // A row exists as long as its cell in column A does; the first gap in that column ends the
        // table.
        for (int r = 1; cells.contains(QStringLiteral("A%1").arg(r)); ++r) {
            QStringList row;
            // The heading sets the width: row 1 is read until a cell is absent, later rows exactly
            // that far. With eight headings each row covers A to H, and an absent cell inside that
            // range becomes a missing value instead of shortening the row.
            for (char col = 'A'; r == 1 ? cells.contains(QStringLiteral("%1%2").arg(QLatin1Char(col)).arg(r))
                                        : col < 'A' + rows.first().size();
                 ++col) {
                const QJsonObject c = cells.value(QStringLiteral("%1%2").arg(QLatin1Char(col)).arg(r)).toObject();
                // The number mark is for rows below the heading, so a heading that is a number
                // still compares as plain text.
                row << (c.isEmpty()                  ? Missing
                        : c.value("type").toString() == QLatin1String("n") && r > 1 ? QStringLiteral("n:") + QString::number(c.value("value").toDouble(), 'g', 17)
                                                     : c.value("value").toVariant().toString());
            }
            rows << row;
        }
        tables << rows;
    }
    return tables;
}

// The row of `table` whose field `key` is `value`; empty when none.
QStringList rowWith(const Rows &table, const QString &key, const QString &value)
{
    // An empty table or an unknown key gives -1, which keeps the loop from running. The search
    // starts at 1 to pass over the heading.
    const qsizetype k = table.isEmpty() ? -1 : table.first().indexOf(key);
    for (qsizetype r = 1; k >= 0 && r < table.size(); ++r)
        if (table.at(r).value(k) == value)
            return table.at(r);
    return {};
}

QString fieldOf(const Rows &table, const QStringList &row, const QString &key)
{
    // Index -1 for an unknown field, or an empty row from rowWith, yields an empty string, which
    // differs from Missing and so fails the callers' checks.
    return row.value(table.isEmpty() ? -1 : table.first().indexOf(key));
}

} // namespace

class CliImportExportTest : public QObject
{
    Q_OBJECT
private slots:
    void initCopiesTheHelp();
    void importWritesAllOrNothing();
    void importRefusesLinesThatAreNotWhole_data();
    void importRefusesLinesThatAreNotWhole();
    void workbooks_data();
    void workbooks();
    void workbookOptionsAreChecked_data();
    void workbookOptionsAreChecked();
    void unitsInEveryFormat_data();
    void unitsInEveryFormat();
};

void CliImportExportTest::initCopiesTheHelp()
{
    Demo d;
    for (const char *name : {"Tarvik.qhc", "Tarvik.qch"}) {
        const QString copied = QDir(d.dir).filePath(QString::fromLatin1(name));
        QVERIFY2(QFile::exists(copied), name);
        // Compares the content with the help files in TARVIK_HELP_DIR, as a copy that exists could
        // still be cut short.
        QCOMPARE(digest(copied), digest(QStringLiteral(TARVIK_HELP_DIR "/") + QString::fromLatin1(name)));
    }
}

// One failing line: every failing line is named, exit 1, nothing written; the good file then
// writes its rows, mapped by the grid's captions in any case, with a chosen decimal comma.
void CliImportExportTest::importWritesAllOrNothing()
{
    Demo d;
    const QStringList before = d.figures(1, 2019, 2021);
    // All three years must be there, since before.at(1) stands for 2020 further down.
    QCOMPARE(before.size(), 3);
    const QString bad = d.file(QStringLiteral("bad.csv"), "Year,Sales,Costs\n2019,1,2\n2020,abc,3\n2099,1,1\n");
    const Run refused = cli({"import-cash-flow", d.dir, "--unit", "Nordic Paper Mills", bad});
    QCOMPARE(refused.code, 1);
    QCOMPARE(refused.err, QStringLiteral("tarvik-cli import-cash-flow: Line 3: Sales \"abc\" is not a number\n"
                                         "tarvik-cli import-cash-flow: Line 4: the year 2099 lies outside the unit's "
                                         "years 2014-2042\n"
                                         "tarvik-cli import-cash-flow: nothing was written\n"));
    QCOMPARE(d.figures(1, 2019, 2021), before);

    // Semicolons part the fields here because the comma is the decimal point: 1000,5 is stored as
    // 1000.5. The file has no row for 2020, which must keep its old figures, while the empty sales
    // field of 2021 must read back as no value.
    const QString good = d.file(QStringLiteral("good.csv"), "YEAR;sales;COSTS\n2019;1000,5;800\n2021;;7\n");
    const Run done = cli({"import-cash-flow", d.dir, "--unit", "1", "--decimal-point", ",", good});
    QCOMPARE(done.err, QString());
    QCOMPARE(done.code, 0);
    QCOMPARE(done.out, QStringLiteral("Imported the figures of 2 year(s) into Nordic Paper Mills.\n"));
    QCOMPARE(d.figures(1, 2019, 2021), (QStringList{"2019|1000.5|800", before.at(1), "2021||7"}));
}

void CliImportExportTest::importRefusesLinesThatAreNotWhole_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("problem");
    QTest::newRow("short line")      << QByteArray("Year,Sales\n2020\n") << "Line 2: 1 field where the header has 2";
    // The last line lacks its line break and its costs, as in a file that was only partly copied.
    // The 7 is a valid number, so only the count of fields gives the fault away.
    QTest::newRow("cut off")         << QByteArray("Year,Sales,Costs\n2019,1,2\n2020,7") << "Line 3: 2 fields where the header has 3";
    QTest::newRow("long line")       << QByteArray("Year,Sales\n2020,1,9\n") << "Line 2: 3 fields where the header has 2";
    // Dropping the quotes would join the two parts to 1005, a plausible but wrong figure.
    QTest::newRow("quote and digit") << QByteArray("Year,Sales\n2020,\"100\"5\n")
                                     << "Line 2: the field \"1005\" is not one value (text after its closing quote)";
    // The line has 5 + 200000 = 200005 characters, well over the limit of 65536 that the message
    // names.
    QTest::newRow("endless line")    << QByteArray("Year,Sales\n2020,") + QByteArray(200000, '7')
                                     << "Line 2 is longer than 65536 characters: the file is not a CSV file of figures; nothing was written";
}

// A line that is not whole never reaches the stored figures: the file is refused, nothing written.
void CliImportExportTest::importRefusesLinesThatAreNotWhole()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, problem);
    Demo d;
    const QStringList before = d.figures(1, 2019, 2021);
    const Run r = cli({"import-cash-flow", d.dir, "--unit", "1", d.file(QStringLiteral("f.csv"), csv)});
    QCOMPARE(r.code, 1);
    // Only the first line is compared, as further messages may follow it.
    QCOMPARE(r.err.split(QLatin1Char('\n')).first(), QStringLiteral("tarvik-cli import-cash-flow: ") + problem);
    QCOMPARE(d.figures(1, 2019, 2021), before);
}

void CliImportExportTest::workbooks_data()
{
    // Each row names a command and what its sheet must show: the text of B1 and A2, and the
    // address of one cell that must hold a figure above a million.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("heading"); // B1
    QTest::addColumn<QString>("label");   // A2
    QTest::addColumn<QString>("figure");  // a cell of the first row of figures
    // clang-format off
    QTest::newRow("calculate") << QStringList{"calculate", "--unit", "1"} << "Cash Flow Report" << "2013" << "Sales" << "C2";
    QTest::newRow("drivers")   << QStringList{"drivers", "--unit", "1", "--from", "2020", "--to", "2025"} << "Value Drivers" << "Sales" << "1" << "B2";
    QTest::newRow("benchmark") << QStringList{"benchmark", "--units", "1,2", "--currency", "EUR", "--from", "2020", "--to", "2025"} << "Benchmark" << "Name" << "1" << "E2";
    // clang-format on
}

// --format xlsx --output FILE writes the results as numbers under a bold, frozen heading.
void CliImportExportTest::workbooks()
{
    QFETCH(QStringList, args);
    QFETCH(QString, sheet);
    QFETCH(QString, heading);
    QFETCH(QString, label);
    QFETCH(QString, figure);
    Demo d;
    const QString path = d.tmp.filePath(QStringLiteral("out.xlsx"));
    QStringList all = args;
    // The folder goes right after the command name. It cannot be part of the data rows, since the
    // Demo is made afresh for each of them.
    all.insert(1, d.dir);
    all << "--as-of"
        << "2026"
        << "--format"
        << "xlsx"
        << "--output" << path;
    const Run r = cli(all);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("Wrote %1.\n").arg(QDir::toNativeSeparators(path)));
    const QJsonObject book = readXlsx(path);
    QCOMPARE(book.value("sheet").toString(), sheet);
    const QJsonObject cells = book.value("cells").toObject();
    const QJsonObject head = cells.value("B1").toObject();
    QCOMPARE(head.value("bold").toBool(), true);
    // Goes through a variant so that a cell stored as a number, such as the year 2013 or the label
    // 1, compares with the expected text too.
    QCOMPARE(head.value("value").toVariant().toString(), heading);
    QCOMPARE(cells.value("A2").toObject().value("value").toVariant().toString(), label);
    // A figure is a number, not text.
    QCOMPARE(cells.value(figure).toObject().value("type").toString(), QStringLiteral("n"));
    QVERIFY(cells.value(figure).toObject().value("value").toDouble() > 1e6);
    // The frozen part ends above the cell named here, so a cell in row 2 keeps the heading row in
    // view.
    QVERIFY(book.value("freeze").toString().endsWith(QLatin1Char('2')));
}

void CliImportExportTest::workbookOptionsAreChecked_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err");
    // clang-format off
    QTest::newRow("xlsx without file") << QStringList{"calculate", "--unit", "1", "--format", "xlsx"} << "tarvik-cli calculate: --format xlsx needs --output FILE\n";
    QTest::newRow("file without xlsx") << QStringList{"calculate", "--unit", "1", "--output", "x.xlsx"} << "tarvik-cli calculate: --output is for --format xlsx\n";
    QTest::newRow("simulate too")      << QStringList{"simulate", "--unit", "1", "--osm", "0.2", "--wcm", "0", "--nsi", "0", "--ocfd", "0.1", "--wacc", "8", "--format", "xlsx"} << "tarvik-cli simulate: --format xlsx needs --output FILE\n";
    QTest::newRow("unwritable")        << QStringList{"calculate", "--unit", "1", "--format", "xlsx", "--output", "/no/such/folder/r.xlsx"} << "tarvik-cli calculate: 75 The file /no/such/folder/r.xlsx could not be written: the folder does not exist\n";
    // clang-format on
}

void CliImportExportTest::workbookOptionsAreChecked()
{
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    // The folder is a valid one, so the refusal can only come from the options under test.
    Demo d;
    QStringList all = args;
    all.insert(1, d.dir);
    const Run r = cli(all);
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, err);
    // Results must not have been printed before the refusal.
    QCOMPARE(r.out, QString());
}

void CliImportExportTest::unitsInEveryFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("csv") << "csv";
    QTest::newRow("json") << "json";
    QTest::newRow("xlsx") << "xlsx";
}

// Both tables of `units`, every unit and currency, with stored field names; a name holding a
// comma and quotes comes back whole, and a missing Shares stays missing rather than 0.
void CliImportExportTest::unitsInEveryFormat()
{
    QFETCH(QString, format);
    Demo d;
    // Holds both characters that force a CSV writer to quote a field and double its quotes.
    const QString odd = QStringLiteral("North, \"Mill\"");
    {
        // Edits the database directly. As in Demo::figures, the block ends the query and
        // connection before the name is removed, and here also before the command opens the same
        // file.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
        db.setDatabaseName(QDir(d.dir).filePath(QStringLiteral("Tarvik_Data.mdb")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE Business_Units SET Name = ?, Shares = NULL WHERE ID = 2"));
        q.addBindValue(odd);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("edit"));

    // The plain listing supplies the expected numbers of rows, so the test does not depend on how
    // many units and currencies the demo has.
    const Run table = cli({"units", d.dir});
    QCOMPARE(table.code, 0);
    const QStringList blocks = table.out.split(QStringLiteral("\nCurrencies:\n"));
    QCOMPARE(blocks.size(), 2);
    // One line of the first part is not a unit and is taken off; in the second part each line is a
    // currency, as its title went with the split.
    const qsizetype unitCount = blocks.at(0).count(QLatin1Char('\n')) - 1;
    const qsizetype currencyCount = blocks.at(1).count(QLatin1Char('\n'));

    QStringList args{"units", d.dir, "--format", format};
    const QString path = d.tmp.filePath(QStringLiteral("units.xlsx"));
    // The xlsx format is refused without --output; the other two print to standard output.
    if (format == QLatin1String("xlsx"))
        args << "--output" << path;
    const Run r = cli(args);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QList<Rows> tables;
    if (format == QLatin1String("csv")) {
        tables = fromCsv(r.out);
    } else if (format == QLatin1String("json")) {
        tables = fromJson(r.out);
    } else {
        QCOMPARE(r.out, QStringLiteral("Wrote %1.\n").arg(QDir::toNativeSeparators(path)));
        QStringList sheets;
        tables = fromXlsx(path, sheets);
        QCOMPARE(sheets, (QStringList{"Business Units", "Currencies"}));
    }
    // Guards the two at() calls below, which need both tables.
    QCOMPARE(tables.size(), 2);
    const Rows &units = tables.at(0);
    const Rows &currencies = tables.at(1);

    QStringList unitFields{"ID", "Name", "Abbreviation", "Shares", "Investments", "WithOutlays", "FirstYear", "LastYear"};
    QStringList currencyFields{"Abbreviation", "Name", "Rate_To_USD", "Units", "FirstYear", "LastYear"};
    QStringList gotUnitFields = units.value(0), gotCurrencyFields = currencies.value(0);
    // JSON object keys come back sorted, so for this format the names are checked but not their
    // order.
    if (format == QLatin1String("json")) {
        unitFields.sort();
        currencyFields.sort();
    }
    QCOMPARE(gotUnitFields, unitFields);
    QCOMPARE(gotCurrencyFields, currencyFields);
    // The heading is row 0 of each table and is not counted.
    QCOMPARE(units.size() - 1, unitCount);
    QCOMPARE(currencies.size() - 1, currencyCount);

    const QStringList edited = rowWith(units, QStringLiteral("ID"), QStringLiteral("n:2"));
    QCOMPARE(fieldOf(units, edited, QStringLiteral("Name")), odd);
    QCOMPARE(fieldOf(units, edited, QStringLiteral("Shares")), Missing);
    // A unit left unedited shows that numbers do come through, so the missing Shares above is not
    // simply lost in every row.
    const QStringList first = rowWith(units, QStringLiteral("ID"), QStringLiteral("n:1"));
    QVERIFY(fieldOf(units, first, QStringLiteral("Shares")).startsWith(QStringLiteral("n:")));
    QVERIFY(fieldOf(units, first, QStringLiteral("FirstYear")).startsWith(QStringLiteral("n:")));
    // The dollar's rate to itself is 1, a value known without looking into the demo data.
    const QStringList usd = rowWith(currencies, QStringLiteral("Abbreviation"), QStringLiteral("USD"));
    QCOMPARE(fieldOf(currencies, usd, QStringLiteral("Rate_To_USD")), QStringLiteral("n:1"));
}

// Supplies a main without a GUI, so no display is needed. The class is declared in this source
// file, which is why the generated moc code is included after it.
QTEST_GUILESS_MAIN(CliImportExportTest)
#include "tst_cli_import_export.moc"
