#pragma once

#include <span>

namespace tarvik {

// The net present value at `rate` (a fraction, 0.1 = 10 %) of the series x(1)..x(n) taken
// in order, each value discounted at the end of its period:
//     NPV = sum over k = 1..n of x(k) / (1 + rate)^k
// so the first value is discounted by one full period. An empty series or rate = -1 throws
// the invalid-argument EngineError.
double NPV(double rate, std::span<const double> values);

// The internal rate of return of x(0)..x(n-1): the rate r with sum x(k) / (1 + r)^k = 0, the
// first value undiscounted, searched from the guess 0.1. Throws the invalid-argument
// EngineError when the series has no such rate (all values of one sign, an empty series)
// or none is found; never returns a rate that is not a root.
double IRR(std::span<const double> values, double guess = 0.1);

} // namespace tarvik
