#pragma once

#include <cmath>

namespace tessaro {

// Whether a material's value agrees with a reference (data-base) value:
// |1 - value / reference| not above 1e-6. Written as "not greater" so that
// two zeros (0/0 is not a number) agree, while a zero on one side only does
// not.
inline bool valuesAgree(double value, double reference)
{
    return !(std::abs(1.0 - value / reference) > 1e-6);
}

}  // namespace tessaro
