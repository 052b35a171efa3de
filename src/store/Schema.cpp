#include "Schema.h"

#include "Database.h"
#include "SchemaVersion.h"
#include "Sql.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

namespace tarvik::Schema {

namespace {

// Yes/no fields hold -1 for yes and 0 for no. Row_Version counts the writes of a master row
// (an investment's also those of its outlays): a save names the version it read, and finds
// the row changed when that is no longer the stored one.
const char *const DataTables[] = {
    R"(CREATE TABLE Currency (
        ID INTEGER PRIMARY KEY AUTOINCREMENT,
        Name TEXT,
        Abbreviation TEXT,
        Rate_To_USD REAL,
        Row_Version INTEGER NOT NULL DEFAULT 1))",
    R"(CREATE TABLE Business_Units (
        ID INTEGER PRIMARY KEY AUTOINCREMENT,
        Name TEXT CHECK (Name IS NULL OR length(Name) <= 50),
        Currency_ID INTEGER,
        Shares REAL DEFAULT 0,
        Debt REAL DEFAULT 0,
        Comments TEXT,
        Qualified INTEGER NOT NULL DEFAULT 0,
        Selected INTEGER NOT NULL DEFAULT 0,
        Row_Version INTEGER NOT NULL DEFAULT 1))",
    R"(CREATE TABLE CPI (
        ID INTEGER PRIMARY KEY AUTOINCREMENT,
        Currency_id REAL NOT NULL,
        Year INTEGER NOT NULL,
        CPI REAL,
        Locked INTEGER NOT NULL DEFAULT 0,
        Row_Version INTEGER NOT NULL DEFAULT 1,
        UNIQUE (Currency_id, Year)))",
    R"(CREATE TABLE Category (
        ID INTEGER PRIMARY KEY,
        Category TEXT))",
    R"(CREATE TABLE Investment (
        ID INTEGER PRIMARY KEY AUTOINCREMENT,
        BU_ID INTEGER NOT NULL REFERENCES Business_Units (ID) ON DELETE CASCADE,
        Name TEXT,
        Category_ID INTEGER REFERENCES Category (ID),
        IWACC REAL,
        In_Use_Year INTEGER,
        In_Use_Month INTEGER,
        Of_Use_Year INTEGER,
        Of_Use_Month INTEGER,
        Row_Version INTEGER NOT NULL DEFAULT 1))",
    R"(CREATE INDEX Investment_BU ON Investment (BU_ID))",
    R"(CREATE TABLE Sub_Investment (
        ID INTEGER PRIMARY KEY AUTOINCREMENT,
        Investment_ID INTEGER NOT NULL REFERENCES Investment (ID) ON DELETE CASCADE,
        Amount REAL,
        YI INTEGER,
        MI INTEGER,
        Tmp INTEGER NOT NULL DEFAULT 0))",
    // The outlays of an investment in the order a run reads them, ties in the order entered.
    R"(CREATE INDEX Sub_Investment_Order ON Sub_Investment (Investment_ID, YI, MI))",
    R"(CREATE TABLE Cash_Flow_Data (
        BU_id INTEGER NOT NULL REFERENCES Business_Units (ID) ON DELETE CASCADE,
        Year INTEGER NOT NULL,
        Sales REAL DEFAULT 0,
        Costs REAL DEFAULT 0,
        Working_Capital REAL DEFAULT 0,
        N_S_I REAL DEFAULT 0,
        Production_Volume REAL DEFAULT 0,
        Row_Version INTEGER NOT NULL DEFAULT 1,
        PRIMARY KEY (BU_id, Year)))",
    // The years of all units' figures (the benchmarking periods) without a walk over them.
    R"(CREATE INDEX Cash_Flow_Data_Year ON Cash_Flow_Data (Year))",
};

// The value simulation's saved inputs, per unit of the data file (no key across the files).
const char *const ScenarioTable = R"(CREATE TABLE IF NOT EXISTS main.Simulation_Scenarios (
        ID INTEGER PRIMARY KEY,
        BU_ID INTEGER NOT NULL,
        Name TEXT NOT NULL CHECK (trim(Name) <> ''),
        OSM REAL NOT NULL, WCM REAL NOT NULL, NSI REAL NOT NULL, OCFD REAL NOT NULL, WACC REAL NOT NULL,
        SD_OSM REAL NOT NULL DEFAULT 0, SD_WCM REAL NOT NULL DEFAULT 0, SD_NSI REAL NOT NULL DEFAULT 0,
        SD_OCFD REAL NOT NULL DEFAULT 0, SD_WACC REAL NOT NULL DEFAULT 0,
        UNIQUE (BU_ID, Name)))";

const char *const LocalTables[] = {
    // Connect holds ";DATABASE=" and the data file's path; a relative path is taken from
    // the local file's folder.
    R"(CREATE TABLE Linked_Tables (
        Name TEXT PRIMARY KEY COLLATE NOCASE,
        Connect TEXT))",
    R"(CREATE TABLE Stored_Queries (
        Name TEXT PRIMARY KEY,
        SQL TEXT NOT NULL))",
    R"(CREATE TABLE Business_Units_Local (
        ID INTEGER,
        Name TEXT,
        Qualified INTEGER NOT NULL DEFAULT 0,
        Selected INTEGER NOT NULL DEFAULT 0,
        Shares REAL,
        Debt REAL,
        CashFlowCheck TEXT,
        Currency_id INTEGER))",
    R"(CREATE TABLE Years (Year INTEGER))",
    R"(CREATE TABLE Cash_Flow_Results (
        Year INTEGER, BU_id INTEGER, Sales REAL, Real_Sales REAL, Costs REAL, OS REAL, WC REAL,
        WCM REAL, NSI REAL, OCF REAL, OCFD REAL, CVA REAL, CVAI REAL, SI REAL, CF REAL,
        NPV_CFD REAL, NPV_CF REAL, InPeriod INTEGER))",
    R"(CREATE TABLE SI_Ledger (
        Investment_ID INTEGER, YI INTEGER, Inom REAL, IReal REAL, OCFD REAL, Quantity REAL))",
    R"(CREATE TABLE SI_Graphs (
        Year INTEGER, Category_ID INTEGER, OCFD REAL, SI REAL, InPeriod INTEGER))",
    R"(CREATE TABLE Business_Ratio (
        BU_id INTEGER, Sales REAL, NPV_Sales REAL, OSM REAL, WCM REAL, NSIM REAL, OCFDM REAL,
        CVAI REAL, OCF REAL, OCFD REAL, Quantity REAL, StartPeriod INTEGER, EndPeriod INTEGER,
        Shares REAL))",
    // Exactly one row, for ever: the key admits only 1 and the row cannot be deleted.
    R"(CREATE TABLE Report_Header (
        Row_ID INTEGER PRIMARY KEY CHECK (Row_ID = 1),
        Business_Unit TEXT, Currency TEXT, Currency_Abbreviation TEXT, Period TEXT))",
    R"(CREATE TRIGGER Report_Header_Keep BEFORE DELETE ON Report_Header
        BEGIN SELECT RAISE(ABORT, 'Report_Header keeps its single row'); END)",
    R"(INSERT INTO Report_Header (Row_ID, Business_Unit, Currency, Currency_Abbreviation, Period)
        VALUES (1, '', '', '', ''))",
    // The year whose OCFD the ledger shows (the one before the current calendar year), for
    // Q_SIL's margins: a view takes no parameters, and the year comes from the program's
    // clock. One row; the ledger's reader writes it before it opens Q_SIL, and a report
    // printed from the ledger then reads the same year.
    R"(CREATE TABLE Ledger_Year (
        Row_ID INTEGER PRIMARY KEY CHECK (Row_ID = 1),
        Year INTEGER))",
    R"(INSERT INTO Ledger_Year (Row_ID, Year) VALUES (1, NULL))",
    // The data files that passed the full check, by what they were then: a start trusts a file
    // with the same identity and reads only what does not grow with the data.
    R"(CREATE TABLE Data_File_Checks (
        Path TEXT PRIMARY KEY,
        Identity TEXT NOT NULL))",
    // The unit last chosen in this folder, chosen again at the next start. One row.
    R"(CREATE TABLE Last_Unit (
        Row_ID INTEGER PRIMARY KEY CHECK (Row_ID = 1),
        Unit_ID INTEGER))",
    R"(INSERT INTO Last_Unit (Row_ID, Unit_ID) VALUES (1, NULL))",
    ScenarioTable,
};

const char *const Categories[] = {"R & D", "Machinery", "Infrastructure", "Marketing",
                                  "Personnel Investments", "Environment", "Working Capital"};

std::optional<Error> refuseExisting(const QString &path)
{
    if (QFileInfo::exists(path))
        return Error{ErrorNumber::Database,
                     QStringLiteral("The file '%1' already exists; it is left as it is.").arg(QDir::toNativeSeparators(path))};
    return std::nullopt;
}

// SQLite creates the file on first write; an empty file is opened as a new database.
std::optional<Error> createEmpty(const QString &path, QSqlDatabase &db)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Error::database(QStringLiteral("Cannot create '%1': %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    f.close();
    if (auto e = Database::openPlain(path, false, db)) {
        QFile::remove(path);
        return e;
    }
    return std::nullopt;
}

std::optional<Error> stampVersion(QSqlDatabase &db)
{
    return execute(db, QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion::Current));
}

template<typename Fill>
std::optional<Error> createFile(const QString &path, Fill fill)
{
    if (auto e = refuseExisting(path))
        return e;
    QSqlDatabase db;
    if (auto e = createEmpty(path, db))
        return e;
    std::optional<Error> result;
    {
        Transaction t(db);
        result = t.begun();
        if (!result)
            result = fill(db);
        if (!result)
            result = t.commit();
    }
    Database::close(db);
    if (result)
        QFile::remove(path);
    return result;
}

} // namespace

QStringList changeHistoryStatements(const QString &schema)
{
    // Who changed which master row when: one row per changed field (an added or deleted row
    // gives one per field it had). Written by the store beside each write, in its
    // transaction; rows are only ever added.
    const QString table = QStringLiteral(R"(CREATE TABLE %1.Change_History (
        ID INTEGER PRIMARY KEY AUTOINCREMENT,
        Changed_At TEXT NOT NULL,
        User_Name TEXT NOT NULL,
        Table_Name TEXT NOT NULL,
        Row_Key TEXT NOT NULL,
        BU_ID INTEGER,
        Currency_ID INTEGER,
        Action TEXT NOT NULL,
        Field TEXT,
        Old_Value TEXT,
        New_Value TEXT))");
    const QString refuse = QStringLiteral("CREATE TRIGGER %1.Change_History_%2 BEFORE %3 ON Change_History "
                                          "BEGIN SELECT RAISE(ABORT, 'Change_History is only added to'); END");
    return {table.arg(schema),
            QStringLiteral("CREATE INDEX %1.Change_History_Unit ON Change_History (BU_ID, ID)").arg(schema),
            refuse.arg(schema, QStringLiteral("Kept"), QStringLiteral("UPDATE")),
            refuse.arg(schema, QStringLiteral("Not_Deleted"), QStringLiteral("DELETE"))};
}

QStringList versionedTableNames()
{
    return {QStringLiteral("Business_Units"), QStringLiteral("Currency"), QStringLiteral("CPI"),
            QStringLiteral("Investment"), QStringLiteral("Cash_Flow_Data")};
}

QStringList linkedTableNames()
{
    return {QStringLiteral("Business_Units"), QStringLiteral("Currency"), QStringLiteral("CPI"),
            QStringLiteral("Category"), QStringLiteral("Investment"), QStringLiteral("Sub_Investment"),
            QStringLiteral("Cash_Flow_Data")};
}

// One row per SI_Ledger row (the current unit's investments with outlays), grouped by
// category (in ID order), by name within it. YIP = years in production, both ends counted.
// The margins take the unit's Cash_Flow_Data of the year in Ledger_Year; those figures are
// unscaled, the ledger's amounts are divided by Quantity, so OCFD x Quantity brings the
// OCFD back to them:
//   OCFDMarg = OCFD x Quantity / Sales               (0 without sales that year)
//   OCFDPU   = OCFD x Quantity / Production_Volume   (0 without a volume that year)
// Both are linear in OCFD with one denominator per unit, so they add up over investments.
QString scenarioTableSql()
{
    return QLatin1String(ScenarioTable);
}

QString qSilSql()
{
    return QStringLiteral(
        "SELECT i.Category_ID AS Category_ID, c.Category AS Category, i.Name AS Name, "
        "l.IReal AS real, l.Inom AS nom, l.YI AS YI, i.In_Use_Year AS In_Use_Year, "
        "i.Of_Use_Year AS Of_Use_Year, i.Of_Use_Year - i.In_Use_Year + 1 AS YIP, l.OCFD AS OCFD, "
        "CASE WHEN d.Sales IS NULL OR d.Sales = 0 THEN 0.0 ELSE l.OCFD * l.Quantity / d.Sales END AS OCFDMarg, "
        "CASE WHEN d.Production_Volume IS NULL OR d.Production_Volume = 0 THEN 0.0 "
        "ELSE l.OCFD * l.Quantity / d.Production_Volume END AS OCFDPU "
        "FROM SI_Ledger l JOIN Investment i ON i.ID = l.Investment_ID "
        "LEFT JOIN Category c ON c.ID = i.Category_ID "
        "LEFT JOIN Cash_Flow_Data d ON d.BU_id = i.BU_ID AND d.Year = (SELECT Year FROM Ledger_Year WHERE Row_ID = 1) "
        "ORDER BY i.Category_ID, i.Name COLLATE NOCASE, i.ID");
}

std::optional<Error> setLedgerYear(const QSqlDatabase &db, int year)
{
    // Written only when it changes (once a year), so that opening the ledger rarely needs
    // the local file's write lock.
    QVariant stored;
    if (auto e = scalar(db, QStringLiteral("SELECT Year FROM main.Ledger_Year WHERE Row_ID = 1"), stored))
        return e;
    if (!stored.isNull() && stored.toInt() == year)
        return std::nullopt;
    return execute(db, QStringLiteral("UPDATE main.Ledger_Year SET Year = :year WHERE Row_ID = 1"), {{":year", year}});
}

std::optional<Error> createMasterCopy(const QSqlDatabase &local)
{
    // Master_Copy holds what each table of the copy was last refreshed from
    // (SharedData::refreshForRun), and under "(schema)" the schema version the copy was made
    // in. Only read when the copy is as it should be: opening a file writes nothing then.
    QVariant present, made;
    if (auto e = scalar(local, QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND "
                                              "name IN ('Business_Units', 'Master_Copy')"),
                        present))
        return e;
    if (present.toInt() == 2)
        if (auto e = scalar(local, QStringLiteral("SELECT Stamp FROM main.Master_Copy WHERE Name = '(schema)'"), made))
            return e;
    const QString current = QString::number(SchemaVersion::Current);
    if (present.toInt() == 2 && made.toString() == current)
        return std::nullopt;
    // A copy of an older schema is only a cache of the server: made again, filled by the next run.
    if (auto e = dropMasterCopy(local))
        return e;
    if (auto e = execute(local, QStringLiteral("CREATE TABLE main.Master_Copy (Name TEXT PRIMARY KEY, Stamp TEXT)")))
        return e;
    for (const char *sql : DataTables) {
        // Into the local file's own schema, whatever is attached.
        QString text = QString::fromUtf8(sql);
        text.replace(QStringLiteral("CREATE TABLE "), QStringLiteral("CREATE TABLE main."));
        text.replace(QStringLiteral("CREATE INDEX "), QStringLiteral("CREATE INDEX main."));
        // A copy refreshed table by table: no key of one reaches into another.
        static const QRegularExpression references(QStringLiteral(" REFERENCES \\w+ \\(ID\\)( ON DELETE CASCADE)?"));
        text.remove(references);
        if (auto e = execute(local, text))
            return e;
    }
    return execute(local, QStringLiteral("INSERT INTO main.Master_Copy (Name, Stamp) VALUES ('(schema)', :v)"),
                   {{":v", current}});
}

std::optional<Error> dropMasterCopy(const QSqlDatabase &local)
{
    // Children first: the foreign keys are on.
    for (const char *name : {"Cash_Flow_Data", "Sub_Investment", "Investment", "Category", "CPI", "Business_Units",
                             "Currency", "Master_Copy"})
        if (auto e = execute(local, QStringLiteral("DROP TABLE IF EXISTS main.%1").arg(QLatin1String(name))))
            return e;
    return std::nullopt;
}

std::optional<Error> createDataFile(const QString &path)
{
    return createFile(path, [](QSqlDatabase &db) -> std::optional<Error> {
        for (const char *sql : DataTables)
            if (auto e = execute(db, QString::fromUtf8(sql)))
                return e;
        for (const QString &sql : changeHistoryStatements(QStringLiteral("main")))
            if (auto e = execute(db, sql))
                return e;
        QSqlQuery q(db);
        for (int id = 1; id <= 7; ++id)
            if (auto e = exec(q, QStringLiteral("INSERT INTO Category (ID, Category) VALUES (:id, :name)"),
                              {{":id", id}, {":name", QString::fromUtf8(Categories[id - 1])}}))
                return e;
        return stampVersion(db);
    });
}

std::optional<Error> createLocalFile(const QString &path, const QString &dataPath)
{
    return createFile(path, [&](QSqlDatabase &db) -> std::optional<Error> {
        for (const char *sql : LocalTables)
            if (auto e = execute(db, QString::fromUtf8(sql)))
                return e;
        QSqlQuery q(db);
        for (const QString &name : linkedTableNames())
            if (auto e = exec(q, QStringLiteral("INSERT INTO Linked_Tables (Name, Connect) VALUES (:name, :connect)"),
                              {{":name", name}, {":connect", Database::connectText(dataPath, path)}}))
                return e;
        if (auto e = exec(q, QStringLiteral("INSERT INTO Stored_Queries (Name, SQL) VALUES ('Q_SIL', :sql)"), {{":sql", qSilSql()}}))
            return e;
        return stampVersion(db);
    });
}

} // namespace tarvik::Schema
