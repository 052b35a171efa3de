#pragma once

#include <QtGlobal>

#include <array>
#include <cstddef>

namespace tarvik {

// Menu_State: which row of the menu table is in force and which window a command opens.
// The numbers are the codes the system gives them.
enum class MenuState : qint16 {
    NoUnit = -1,
    UnitChosen = 0,
    InvestmentData = 1,
    CashFlowData = 2,
    CashFlowReport = 3,
    OcfOcfd = 4,
    NpvDevelopment = 5,
    Ledger = 6,
    CategorizedOcfd = 7,
    StrategicInvestments = 8,
    ValueDrivers = 9,
    RealSales = 10,
    Margins = 11,
    ValueCreation = 12,
    ValueSimulation = 13,
    Benchmarking = 14,
    NoOutlays = 1000,
};

// The views that are shown for an analysis period (Select Period is offered while one is open).
bool usesPeriod(MenuState state);

// The menu entries the table governs, named after their objectName without "mnu_".
enum class MenuEntry {
    Database,
    Print_Preview,
    Print_Setup,
    Print,
    Exit,
    Data,
    Business_Units,
    Select_Business_Units,
    Edit_Business_Units,
    Investment_Data,
    Cash_Flow_Data,
    Analysis,
    Cash_Flow_Analysis,
    Cash_Flow,
    OCF_OCFD,
    NPV_Development,
    SIL_Analysis,
    Categorized_OCFD,
    SI,
    Value,
    CVA_Value_Drivers,
    Margins,
    Real_Sales,
    Value_Creation,
    Value_Simulation,
    Benchmarking,
    Options,
    Format_Options,
    Select_Period,
    Reports,
    Maintenance,
    CPI,
    Currency,
    Help,
    Tarvik_Help,
    Support,
    Powerpoint,
    General_Information,
    About,
};
inline constexpr std::size_t MenuEntryCount = std::size_t(MenuEntry::About) + 1;

// One row of the menu table: the entry, its object name, and whether it is on with no unit
// chosen (-1), with a unit (0 to 6, 13, 14) and while a view of a period is open (7 to 12).
struct MenuRow
{
    MenuEntry entry;
    const char *objectName;
    bool noUnit;
    bool unit;
    bool period;
};

// The table itself, in the order its entries are applied.
// clang-format off
inline constexpr std::array<MenuRow, MenuEntryCount> Menu_Rows = {{
    //  entry                              objectName                    -1     unit   period
    {MenuEntry::Database,              "mnu_database",              true,  true,  true},
    {MenuEntry::Print_Preview,         "mnu_Print_Preview",         false, true,  true},
    {MenuEntry::Print_Setup,           "mnu_Print_Setup",           false, true,  true},
    {MenuEntry::Print,                 "mnu_Print",                 false, true,  true},
    {MenuEntry::Exit,                  "mnu_exit",                  true,  true,  true},
    {MenuEntry::Data,                  "mnu_Data",                  true,  true,  true},
    {MenuEntry::Business_Units,        "mnu_Business_Units",        true,  true,  true},
    {MenuEntry::Select_Business_Units, "mnu_Select_Business_Units", true,  true,  true},
    {MenuEntry::Edit_Business_Units,   "mnu_Edit_Business_Units",   true,  true,  true},
    {MenuEntry::Investment_Data,       "mnu_Investment_Data",       false, true,  true},
    {MenuEntry::Cash_Flow_Data,        "mnu_Cash_Flow_Data",        false, true,  true},
    {MenuEntry::Analysis,              "mnu_Analysis",              false, true,  true},
    {MenuEntry::Cash_Flow_Analysis,    "mnu_Cash_Flow_Analysis",    true,  true,  true},
    {MenuEntry::Cash_Flow,             "mnu_Cash_Flow",             true,  true,  true},
    {MenuEntry::OCF_OCFD,              "mnu_OCF_OCFD",              true,  true,  true},
    {MenuEntry::NPV_Development,       "mnu_NPV_Development",       true,  true,  true},
    {MenuEntry::SIL_Analysis,          "mnu_SIL_Analysis",          false, true,  true},
    {MenuEntry::Categorized_OCFD,      "mnu_Categorized_OCFD",      true,  true,  true},
    {MenuEntry::SI,                    "mnu_SI",                    true,  true,  true},
    {MenuEntry::Value,                 "mnu_Value",                 false, true,  true},
    {MenuEntry::CVA_Value_Drivers,     "mnu_CVA_Value_Drivers",     true,  true,  true},
    {MenuEntry::Margins,               "mnu_Margins",               true,  true,  true},
    {MenuEntry::Real_Sales,            "mnu_Real_Sales",            true,  true,  true},
    {MenuEntry::Value_Creation,        "mnu_Value_Creation",        false, true,  true},
    {MenuEntry::Value_Simulation,      "mnu_Value_Simulation",      false, true,  true},
    {MenuEntry::Benchmarking,          "mnu_Benchmarking",          true,  true,  true},
    {MenuEntry::Options,               "mnu_Options",               false, true,  true},
    {MenuEntry::Format_Options,        "mnu_Format_Options",        false, true,  true},
    {MenuEntry::Select_Period,         "mnu_Select_Period",         false, false, true},
    {MenuEntry::Reports,               "mnu_Reports",               false, false, false},
    {MenuEntry::Maintenance,           "mnu_Maintenance",           true,  true,  true},
    {MenuEntry::CPI,                   "mnu_CPI",                   true,  true,  true},
    {MenuEntry::Currency,              "mnu_Currency",              true,  true,  true},
    {MenuEntry::Help,                  "mnu_Help",                  true,  true,  true},
    {MenuEntry::Tarvik_Help,           "mnu_Tarvik_Help",           true,  true,  true},
    {MenuEntry::Support,               "mnu_support",               true,  true,  true},
    {MenuEntry::Powerpoint,            "mnu_Powerpoint",            true,  true,  true},
    {MenuEntry::General_Information,   "mnu_General_Information",   true,  true,  true},
    {MenuEntry::About,                 "mnu_about",                 true,  true,  true},
}};
// clang-format on

// Menu_Table: one enable flag per governed entry, all off until the first fill.
class MenuTable
{
public:
    bool isOn(MenuEntry entry) const { return m_on[std::size_t(entry)]; }
    void set(MenuEntry entry, bool on) { m_on[std::size_t(entry)] = on; }

private:
    std::array<bool, MenuEntryCount> m_on{};
};

// The per-state step: every row for -1 and for the codes of a window or a unit; NoOutlays
// switches off the Analysis menu, Cash Flow Data and the Options menu and leaves the rest as
// the state before left it; any other code leaves the table as it is.
void fillMenuTable(MenuTable &table, MenuState state);

} // namespace tarvik
