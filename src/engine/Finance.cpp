#include "Finance.h"

#include "core/Error.h"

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

double IRR(std::span<const double>, double)
{
    throw EngineError(Error::invalidArgument());
}

} // namespace tarvik
