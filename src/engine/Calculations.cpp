#include "Calculations.h"

#include "Finance.h"

namespace tarvik {

Calculations::Calculations(Context &ctx) : m_ctx(ctx) {}

bool Calculations::Calculate_All() { return false; }
void Calculations::Find_Investment_Years() {}
void Calculations::Size_Engine_Arrays() {}
void Calculations::Load_CPI_Series() {}
void Calculations::Load_Investments() {}
void Calculations::Load_Outlays() {}
void Calculations::Compound_Outlays() {}
void Calculations::Release_Working_Capital() {}
void Calculations::Solve_Investment_Demand() {}
void Calculations::Total_Investment_Flows() {}
void Calculations::Find_Unit_Rate() {}
void Calculations::Build_NPV_Development() {}
void Calculations::Calculate_Cash_Flow() {}
void Calculations::Write_Cash_Flow_Results() {}
void Calculations::Write_SI_Ledger() {}
void Calculations::Write_SI_Graphs() {}
void Calculations::Write_Report_Header() {}
void Calculations::Check_Cash_Flow_Years() {}
void Calculations::Build_Years_Table() {}
void Calculations::Add_Missing_Cash_Flow_Years() {}
bool Calculations::guarded(const std::function<void()> &) { return false; }
void Calculations::reportError(const Error &) {}
int Calculations::currentYear() const { return m_ctx.clock.currentYear(); }
int Calculations::startYear() const { return 0; }
int Calculations::firstYear() const { return 0; }
int Calculations::lastYear() const { return 0; }
int Calculations::investmentCount() const { return 0; }

bool Check_Cash_Flow_Years(Context &) { return false; }

} // namespace tarvik
