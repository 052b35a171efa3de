#pragma once

#include "DataEvents.h"
#include "MenuTable.h"
#include "NumberPattern.h"
#include "Variant.h"

#include <QString>

// The naming rule of the code: the windows, their controls' object names, the engine's
// procedures, the state's variables below, tables and fields keep the system's own names;
// everything else is today's C++ (PascalCase types, camelCase functions, m_ members, bool for
// a flag, enum class for a code). A stored -1/0 is translated to bool in store/ only.
namespace tarvik {

// The process-wide application state: one instance, made by the program (or a test) and
// handed to every window, the engine and the CLI. Every value starts from its default at
// each program start; nothing is kept between runs.
struct Global_Variables
{
    QString DB_Path; // the local file in the working folder, once the main window loads
    // Whether this login may only read the master data on their server (the connections
    // themselves are the store's Connections, handed on beside this state).
    bool Data_Read_Only = false;

    qint32 Current_BU_ID = 0;
    QString Current_BU_Name;
    qint32 Current_Currency_ID = 0;
    Variant Currency_Abbreviation;

    double Exchange_Rate = 0.0;
    qint32 Quantity_Divisor = 1;
    Variant Quantity_Suffix;
    qint16 Decimals = 0;

    Variant First_Year;
    Variant First_Outlay_Year;
    qint16 Start_Year = 0;
    Variant Last_Year;
    qint16 Investment_Count = 0;

    Variant CPI_First_Year;
    qint16 CPI_Last_Year = 0;
    qint16 Investment_From_Year = 0;
    Variant Period_Lower_Limit;
    qint16 Period_Upper_Limit = 0;
    Variant Period_From;
    qint16 Period_To = 0;

    bool Recalc_Needed = true;
    MenuState Menu_State = MenuState::NoUnit;
    MenuTable Menu_Table;
    bool Period_Dialog_Requested = false;
    quint8 Benchmark_Mode = 0;

    // Raised after every change of the data the results come from.
    DataEvents dataEvents;
};

// What a reader of shared master data is told when a save, a delete or an import is refused.
inline const QString ReadOnlyShared = QStringLiteral("You may read the shared data but not change it");

// Reads a typed number after turning its first "," into "." (the text is changed).
double Parse_Number(QString &text);
// The display pattern for Decimals: "#,#0" .. "#,#0.000", empty for any other value.
QString Number_Format(const Global_Variables &g);
QString Number_Format(int decimals);

// The per-state step of the menu table: fills Menu_Table for Menu_State (fillMenuTable).
void Fill_Menu_Table(Global_Variables &g);

} // namespace tarvik
