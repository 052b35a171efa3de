#pragma once

#include "engine/Calculations.h"
#include "support/Fixture.h"

#include <initializer_list>

namespace tarvik::test {

// The arrays a finished run leaves for the value simulation, written by hand: investments
// with their net flows over `start`..`last`, the working-capital outlays and the future
// investments, for a unit with `shares` and `debt` (percent). The current year is `year`.
struct FutureRun
{
    FutureRun(int start, int last, int year, double shares = 1000000, double debt = 40)
        : f(Fixture::Data::Empty, year)
    {
        f.ctx.calculations = &calc;
        unit = f.addUnit(QStringLiteral("Mill"), QStringLiteral("SEK"), shares);
        f.exec(QStringLiteral("UPDATE Business_Units SET Debt = ? WHERE ID = ?"), {debt, unit});
        Global_Variables &g = f.g;
        g.Current_BU_ID = qint32(unit);
        g.Current_BU_Name = QStringLiteral("Mill");
        g.Currency_Abbreviation = Variant(QStringLiteral("SEK"));
        g.Start_Year = qint16(start);
        g.First_Year = start;
        g.Last_Year = last;
        g.Menu_State = MenuState::ValueSimulation;
        calc.WC_Outlay_Series.redim(IndexRange{start, last});
        if (last > year + 1)
            calc.Future_Investments.redim(IndexRange{year + 1, last});
    }

    // An investment in use from `inUse` with its net flows from `from` on.
    void investment(int inUse, int from, std::initializer_list<double> net)
    {
        const int n = int(investments.size()) + 1;
        investments.push_back({inUse, from, std::vector<double>(net)});
        Global_Variables &g = f.g;
        g.Investment_Count = qint16(n);
        const int start = g.Start_Year, last = int(g.Last_Year.toDouble());
        calc.Investment_Table.redim(IndexRange{1, n}, IndexRange{1, 8});
        calc.Investment_Flows.redim(IndexRange{1, 3}, IndexRange{1, n + 1}, IndexRange{start, last});
        for (int i = 1; i <= n; ++i) {
            const Investment &inv = investments[std::size_t(i - 1)];
            calc.Investment_Table(i, InvestmentAttribute::In_Use_Year) = inv.inUse;
            int y = inv.from;
            for (double v : inv.net)
                calc.Investment_Flows(FlowKind::Net, i, y++) = v;
        }
    }
    void workingCapital(int year, std::initializer_list<double> values)
    {
        for (double v : values)
            calc.WC_Outlay_Series(year++) = v;
    }
    void future(int year, std::initializer_list<double> values)
    {
        for (double v : values)
            calc.Future_Investments(year++) = v;
    }

    struct Investment
    {
        int inUse, from;
        std::vector<double> net;
    };
    Fixture f;
    Calculations calc{f.ctx};
    int unit = 0;
    std::vector<Investment> investments;
};

} // namespace tarvik::test
