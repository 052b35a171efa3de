#include "Finance.h"

#include "core/Error.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace tarvik {

double NPV(double rate, std::span<const double> values)
{
    if (values.empty() || rate == -1.0)
        throw EngineError(Error::invalidArgument());
    double sum = 0.0;
    double factor = 1.0;
    for (double x : values) {
        factor *= 1.0 + rate;
        sum += x / factor;
    }
    return sum;
}

namespace {

// The present value at r of x(0)..x(n-1), the first value undiscounted, and its derivative.
struct Value
{
    double f;
    double df;
    double magnitude; // sum of |x(k)| / (1 + r)^k: the scale of the rounding in f
};

Value presentValue(std::span<const double> x, double r)
{
    // Horner in v = 1 / (1 + r): f = sum x(k) v^k, df/dr = -v * sum k x(k) v^k.
    const double v = 1.0 / (1.0 + r);
    double f = 0.0, g = 0.0, m = 0.0;
    for (std::size_t k = x.size(); k-- > 0;) {
        f = f * v + x[k];
        g = g * v + double(k) * x[k];
        m = m * v + std::fabs(x[k]);
    }
    return {f, -v * g, m};
}

// Whether r makes the present value zero up to the rounding of the sum.
bool isRoot(std::span<const double> x, double r)
{
    if (!std::isfinite(r) || r <= -1.0)
        return false;
    const Value p = presentValue(x, r);
    return std::isfinite(p.f) && std::fabs(p.f) <= 1e-9 * p.magnitude;
}

std::optional<double> newton(std::span<const double> x, double guess)
{
    double r = guess;
    for (int round = 0; round < 100; ++round) {
        const Value p = presentValue(x, r);
        if (!std::isfinite(p.f) || !std::isfinite(p.df) || p.df == 0.0)
            return std::nullopt;
        double next = r - p.f / p.df;
        if (!std::isfinite(next))
            return std::nullopt;
        if (next <= -1.0)
            next = (r - 1.0) / 2.0; // stay above -1, halfway to it
        const double step = std::fabs(next - r);
        r = next;
        if (step <= 1e-15 * std::max(1.0, std::fabs(r)))
            return r;
    }
    return std::nullopt;
}

// Bisection on [a, b] where the present value changes sign.
double bisect(std::span<const double> x, double a, double b)
{
    double fa = presentValue(x, a).f;
    for (int round = 0; round < 200; ++round) {
        const double m = (a + b) / 2.0;
        if (m == a || m == b)
            break;
        const double fm = presentValue(x, m).f;
        if (fm == 0.0)
            return m;
        if ((fm < 0.0) == (fa < 0.0)) {
            a = m;
            fa = fm;
        } else {
            b = m;
        }
    }
    return (a + b) / 2.0;
}

// The root nearest the guess among the sign changes on a grid of rates above -1.
std::optional<double> bracketed(std::span<const double> x, double guess)
{
    std::vector<double> grid;
    for (double r = -0.999; r < 0.0; r += 0.001)
        grid.push_back(r);
    for (double r = 0.0; r <= 1.0; r += 0.001)
        grid.push_back(r);
    for (double r = 1.0; r <= 1000.0; r *= 1.01)
        grid.push_back(r);
    std::optional<double> best;
    double prevR = grid.front();
    double prevF = presentValue(x, prevR).f;
    for (std::size_t k = 1; k < grid.size(); ++k) {
        const double r = grid[k];
        const double f = presentValue(x, r).f;
        if (std::isfinite(f) && std::isfinite(prevF) && (f < 0.0) != (prevF < 0.0)) {
            const double root = bisect(x, prevR, r);
            if (!best || std::fabs(root - guess) < std::fabs(*best - guess))
                best = root;
        }
        prevR = r;
        prevF = f;
    }
    return best;
}

} // namespace

double IRR(std::span<const double> values, double guess)
{
    bool positive = false, negative = false, finite = true;
    for (double x : values) {
        positive = positive || x > 0.0;
        negative = negative || x < 0.0;
        finite = finite && std::isfinite(x);
    }
    // A rate that zeroes the present value needs values of both signs.
    if (!positive || !negative || !finite)
        throw EngineError(Error::invalidArgument());
    // Leading zeros move no root but make the present value vanish at high rates.
    while (values.front() == 0.0)
        values = values.subspan(1);
    if (const auto r = newton(values, guess); r && isRoot(values, *r))
        return *r;
    if (const auto r = bracketed(values, guess); r && isRoot(values, *r)) {
        // Polish the bracketed root.
        if (const auto polished = newton(values, *r);
            polished && isRoot(values, *polished) && std::fabs(*polished - *r) < 1e-6)
            return *polished;
        return *r;
    }
    throw EngineError(Error::invalidArgument());
}

} // namespace tarvik
