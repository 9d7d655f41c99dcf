/*
 * Gives the direction index as an axis name, clamped so that 5 counts as 2 and -1 as 0.
 */
#include "solverrun/solvers/RUZerori.h"

#include <algorithm>

namespace tessaro {

RUZerori::RUZerori() = default;

RUZerori::~RUZerori() = default;

QString RUZerori::directionName() const
{
    return directionNames[static_cast<std::size_t>(std::clamp(direction, 0, 2))];
}

}  // namespace tessaro
