/*
 * Writes a fixed demo set from constant tables, with every year held as an offset from the year
 * given to fill(). Rows go in from parent to child: currencies, their CPI series, then each unit
 * with its investments and outlays, where the ID returned by one insert feeds the rows that refer
 * to it. Cash flow figures aren't listed but computed over the years the unit's investments are in
 * use. Nothing is random, so the same year gives the same figures.
 */
#include "DemoData.h"

#include "Sql.h"

#include <QSqlQuery>
#include <QString>

#include <cmath>

namespace tarvik::DemoData {

namespace {

struct Currency
{
    const char *country;
    const char *abbreviation;
    // US dollars for one unit of the currency: at 0.095, 100 SEK are 9.5 USD.
    double rateToUsd;
    double inflation;   // yearly CPI change
};

// The order counts, because Unit::currency is a position in this table. A new currency goes at the
// end, or the units after the insertion point would change theirs.
const Currency Currencies[] = {
    {"Sweden", "SEK", 0.095, 0.021},
    {"Germany", "EUR", 1.08, 0.018},
    {"United States", "USD", 1.0, 0.025},
    {"United Kingdom", "GBP", 1.27, 0.023},   // no unit uses it
};

struct Outlay
{
    int yearOffset;     // from the current year
    int month;
    double amount;
};

struct Investment
{
    const char *name;
    // Written as Category_ID unchanged. fill() adds no categories, so the file must already hold
    // those with IDs 1 to 7.
    int category;
    // In percent, 9.0 for nine, whereas Unit::growth and Unit::costRatio are fractions such as
    // 0.03.
    double wacc;
    // The years are offsets, the months calendar months. With 2024 as the current year, -12 and 16
    // give 2012 and 2040.
    int inUseOffset, inUseMonth, ofUseOffset, ofUseMonth;
    // An initializer_list refers to its elements without owning them. That works here because
    // Units lives as long as the program.
    std::initializer_list<Outlay> outlays;
};

struct Unit
{
    const char *name;
    int currency;           // index into Currencies, from 1
    double shares;
    double debt;
    const char *comments;
    double sales;           // sales of the current year
    double growth;
    // Costs as a share of sales, around which fill() lets each year vary by up to 0.01.
    double costRatio;
    // 99 works as "none" because the largest ofUseOffset below is 17, so the year loop never gets
    // that far. A real offset has to lie within the unit's span to leave a gap, as -4 does in -11
    // to 15.
    int missingYearOffset;  // a year without cash flow figures, or 99 for none
    std::initializer_list<Investment> investments;
};

// Each investment has at least one outlay; InvestmentRows::summary() joins the outlays and would
// not list an investment without them.
const Unit Units[] = {
    {"Nordic Paper Mills", 1, 12000000, 35, "Pulp and paper, two mills.\nFigures in SEK.",
     2400000000.0, 0.03, 0.82, 99,
     {
         {"Mill No. 1 rebuild", 2, 9.0, -12, 1, 16, 12, {{-13, 3, 800000000}, {-13, 9, 800000000}}},
         {"Paper machine PM4", 2, 9.5, -8, 3, 14, 12, {{-10, 4, 180000000}, {-9, 9, 240000000}, {-8, 2, 60000000}}},
         {"Recovery boiler", 6, 9.0, -5, 1, 16, 12, {{-6, 6, 150000000}, {-5, 1, 90000000}}},
         {"Mill infrastructure", 3, 8.5, -12, 1, 13, 6, {{-13, 5, 75000000}, {-12, 1, 25000000}}},
         {"Coating research", 1, 11.0, -3, 7, 5, 6, {{-4, 3, 22000000}, {-3, 3, 18000000}}},
         {"Brand campaign", 4, 12.0, -1, 1, 4, 12, {{-1, 1, 30000000}, {0, 2, 15000000}}},
         {"Operator training", 5, 10.0, -2, 9, 6, 8, {{-2, 8, 12000000}}},
         {"Inventory build-up", 7, 9.0, -6, 1, 13, 12, {{-6, 1, 95000000}, {-2, 6, 40000000}}},
         {"Wood yard extension", 3, 8.5, 1, 4, 15, 3, {{0, 5, 45000000}, {1, 3, 30000000}}},
     }},
    {"Rhein Components", 2, 0, 20, "Automotive parts supplier.\nNo shares are issued.",
     310000000.0, 0.03, 0.85, -4,
     {
         {"Forging shop", 2, 8.0, -11, 1, 15, 12, {{-12, 5, 220000000}}},
         {"CNC machining line", 2, 8.0, -7, 6, 13, 5, {{-8, 10, 14000000}, {-7, 4, 6000000}}},
         {"Test laboratory", 1, 10.5, -4, 1, 14, 12, {{-5, 2, 4500000}, {-4, 1, 2500000}}},
         {"Plant hall", 3, 7.5, -11, 1, 15, 12, {{-12, 3, 21000000}}},
         {"Trade fair programme", 4, 12.5, -2, 3, 3, 12, {{-2, 2, 1800000}, {-1, 2, 1200000}, {0, 2, 1300000}}},
         {"Apprentice school", 5, 9.0, -6, 9, 13, 8, {{-7, 9, 2200000}}},
         {"Solvent recovery", 6, 8.0, -3, 5, 12, 4, {{-3, 1, 3100000}}},
         {"Working capital Asia", 7, 8.0, -1, 7, 14, 6, {{-1, 6, 7500000}, {1, 6, 2500000}}},
     }},
    {"Atlantic Foods", 3, 25000000, 45, "Frozen food, three plants.\nUS dollars.",
     820000000.0, 0.035, 0.84, 99,
     {
         {"Processing plant", 3, 9.0, -9, 1, 17, 12, {{-10, 4, 300000000}, {-10, 10, 260000000}}},
         {"Freezing tunnels", 2, 9.0, -9, 4, 13, 3, {{-10, 11, 38000000}, {-9, 3, 22000000}}},
         {"Distribution centre", 3, 8.0, -6, 1, 17, 12, {{-7, 5, 55000000}, {-6, 1, 15000000}}},
         {"Recipe development", 1, 12.0, -2, 1, 5, 12, {{-3, 6, 6000000}, {-2, 6, 4000000}}},
         {"Retail launch", 4, 13.0, 0, 3, 4, 2, {{-1, 10, 9000000}, {0, 2, 6000000}}},
         {"Food safety staff", 5, 10.0, -4, 1, 14, 12, {{-4, 1, 5000000}}},
         {"Waste water plant", 6, 8.5, -5, 7, 15, 6, {{-6, 7, 12000000}, {-5, 7, 3000000}}},
         {"Seasonal stock", 7, 9.0, -8, 1, 16, 12, {{-8, 1, 28000000}, {-3, 1, 9000000}}},
     }},
};

} // namespace

std::optional<Error> fill(QSqlDatabase &db, int currentYear)
{
    // Every error below returns before commit(), so a partly filled set is never committed.
    Transaction t(db);
    if (auto e = t.begun())
        return e;
    QSqlQuery q(db);
    // Filled in the order of Currencies, so an index into that table also finds the ID the
    // database gave.
    QList<qint64> currencyIds;
    for (const Currency &c : Currencies) {
        qint64 id = 0;
        if (auto e = insertReturningId(q, QStringLiteral("INSERT INTO Currency (Name, Abbreviation, Rate_To_USD) VALUES (:n, :a, :r)"),
                          {{":n", QString::fromUtf8(c.country)}, {":a", QString::fromUtf8(c.abbreviation)}, {":r", c.rateToUsd}}, id))
            return e;
        currencyIds << id;
    }
    // CPI from 30 years back to 30 years ahead, 100 in the current year; the years more
    // than five back are locked, as published figures would be.
    for (int i = 0; i < int(std::size(Currencies)); ++i) {
        for (int y = currentYear - 30; y <= currentYear + 30; ++y) {
            // Compounds from 100 and rounds to two decimals. At 0.021 the next year is 102.1 and
            // the tenth year back 81.23, since a negative exponent divides.
            const double cpi = std::round(100.0 * std::pow(1.0 + Currencies[i].inflation, y - currentYear) * 100.0) / 100.0;
            // Locked is stored as -1, open as 0. The comparison is strict: with 2024 as the
            // current year, 2018 is locked and 2019 is not.
            if (auto e = exec(q, QStringLiteral("INSERT INTO CPI (Currency_id, Year, CPI, Locked) VALUES (:c, :y, :v, :l)"),
                              {{":c", currencyIds[i]}, {":y", y}, {":v", cpi}, {":l", y < currentYear - 5 ? -1 : 0}}))
                return e;
        }
    }
    for (const Unit &u : Units) {
        qint64 unitId = 0;
        if (auto e = insertReturningId(q, QStringLiteral("INSERT INTO Business_Units (Name, Currency_ID, Shares, Debt, Comments) "
                                            "VALUES (:n, :c, :s, :d, :m)"),
                          {{":n", QString::fromUtf8(u.name)}, {":c", currencyIds[u.currency - 1]}, {":s", u.shares},
                           {":d", u.debt}, {":m", QString::fromUtf8(u.comments)}}, unitId))
            return e;
        // Both ends start at the current year, so it lies in the span whatever the investments
        // say.
        int first = currentYear, last = currentYear;
        for (const Investment &inv : u.investments) {
            qint64 invId = 0;
            if (auto e = insertReturningId(q, QStringLiteral("INSERT INTO Investment (BU_ID, Name, Category_ID, IWACC, In_Use_Year, "
                                                "In_Use_Month, Of_Use_Year, Of_Use_Month) VALUES (:b, :n, :c, :w, :iy, :im, :oy, :om)"),
                              {{":b", unitId}, {":n", QString::fromUtf8(inv.name)}, {":c", inv.category}, {":w", inv.wacc},
                               {":iy", currentYear + inv.inUseOffset}, {":im", inv.inUseMonth},
                               {":oy", currentYear + inv.ofUseOffset}, {":om", inv.ofUseMonth}}, invId))
                return e;
            // Only the years in use widen the span, not the outlays: the first unit has outlays at
            // -13, but its figures start at -12.
            first = qMin(first, currentYear + inv.inUseOffset);
            last = qMax(last, currentYear + inv.ofUseOffset);
            for (const Outlay &o : inv.outlays)
                if (auto e = exec(q, QStringLiteral("INSERT INTO Sub_Investment (Investment_ID, Amount, YI, MI) VALUES (:i, :a, :y, :m)"),
                                  {{":i", invId}, {":a", o.amount}, {":y", currentYear + o.yearOffset}, {":m", o.month}}))
                    return e;
        }
        // Figures for every year in use; the plans ahead grow steadily.
        for (int y = first; y <= last; ++y) {
            if (y == currentYear + u.missingYearOffset)
                continue;
            // The sine and cosine make the years uneven in a repeatable way, sales by up to 2
            // percent. In the current year k is 0, the sine is 0 and the cosine 1. The first unit
            // then gets sales of exactly 2400000000, costs at 0.82 + 0.01 of that, 1992000000,
            // working capital of 384000000 and a volume of 2400000.
            const int k = y - currentYear;
            const double wave = 1.0 + 0.02 * std::sin(k * 1.3);
            const double sales = std::round(u.sales * std::pow(1.0 + u.growth, k) * wave);
            // Costs and the figures after them derive from the rounded sales, so they follow the
            // same ups and downs.
            const double costs = std::round(sales * (u.costRatio + 0.01 * std::cos(k * 0.9)));
            const double wc = std::round(sales * 0.16);
            const double nsi = std::round(sales * 0.018);
            const double volume = std::round(sales / 1000.0);
            if (auto e = exec(q, QStringLiteral("INSERT INTO Cash_Flow_Data (BU_id, Year, Sales, Costs, Working_Capital, N_S_I, "
                                                "Production_Volume) VALUES (:b, :y, :s, :c, :w, :n, :p)"),
                              {{":b", unitId}, {":y", y}, {":s", sales}, {":c", costs}, {":w", wc}, {":n", nsi}, {":p", volume}}))
                return e;
        }
    }
    return t.commit();
}

} // namespace tarvik::DemoData
