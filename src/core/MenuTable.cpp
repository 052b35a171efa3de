/*
 * Turns a menu state into the on/off flags of the menu entries. A state is first mapped to one
 * column of Menu_Rows, and that column is then copied into the caller's table. NoOutlays has no
 * column: it clears three flags in the table as it stands, so its result depends on the fill
 * before it.
 */
#include "MenuTable.h"

namespace tarvik {

namespace {

// The rows stand in the order of the entries, so that a row is found by its entry.
constexpr bool rowsInEntryOrder()
{
    // Checked while compiling: a row added or moved out of the enum's order stops the build.
    for (std::size_t i = 0; i < Menu_Rows.size(); ++i)
        if (std::size_t(Menu_Rows[i].entry) != i)
            return false;
    return true;
}
static_assert(rowsInEntryOrder());

enum class Column { NoUnit, Unit, Period, None };

Column columnOf(MenuState state)
{
    switch (state) {
    case MenuState::NoUnit:
        return Column::NoUnit;
    case MenuState::UnitChosen:
    case MenuState::InvestmentData:
    case MenuState::CashFlowData:
    case MenuState::CashFlowReport:
    case MenuState::OcfOcfd:
    case MenuState::NpvDevelopment:
    case MenuState::Ledger:
    case MenuState::ValueSimulation:
    case MenuState::Benchmarking:
        return Column::Unit;
    case MenuState::CategorizedOcfd:
    case MenuState::StrategicInvestments:
    case MenuState::ValueDrivers:
    case MenuState::RealSales:
    case MenuState::Margins:
    case MenuState::ValueCreation:
        return Column::Period;
    case MenuState::NoOutlays:
        break;
    }
    // Reached by NoOutlays and by a number cast to MenuState that no case names, such as 99.
    return Column::None;
}

} // namespace

bool usesPeriod(MenuState state)
{
    return columnOf(state) == Column::Period;
}

void fillMenuTable(MenuTable &table, MenuState state)
{
    if (state == MenuState::NoOutlays) {
        table.set(MenuEntry::Analysis, false);
        table.set(MenuEntry::Cash_Flow_Data, false);
        table.set(MenuEntry::Options, false);
        return;
    }
    const Column column = columnOf(state);
    if (column == Column::None)
        return;
    // Select_Period is false, false, true in its row, so Ledger (6) switches it off and Margins
    // (11) switches it on.
    for (const MenuRow &row : Menu_Rows)
        table.set(row.entry, column == Column::NoUnit ? row.noUnit : column == Column::Unit ? row.unit : row.period);
}

} // namespace tarvik
