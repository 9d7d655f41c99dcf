#pragma once

#include <cmath>

namespace tessaro {

// Whether a material's value agrees with a reference (data-base) value:
// |1 - value / reference| not above 1e-6. Two equal values agree (two
// zeros too, whose quotient is not a number), a zero on one side only does
// not, and a value that is not a number agrees with nothing.
inline bool valuesAgree(double value, double reference)
{
    if (std::isnan(value) || std::isnan(reference))
        return false;
    if (value == reference)
        return true;
    return !(std::abs(1.0 - value / reference) > 1e-6);
}

}  // namespace tessaro
