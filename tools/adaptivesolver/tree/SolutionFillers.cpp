/*
 * Gives a cell's starting pressure from its midpoint along one axis: clamped outside the box,
 * otherwise taken from the layer profile or a linear fall.
 */
#include "tools/adaptivesolver/tree/SolutionFillers.h"

namespace tessaro::Ramix {

double PressureGuess::value(const Box& cell) const
{
    const auto a = static_cast<int>(axis);
    const double x = (cell.lower[a] + cell.upper[a]) / 2.0;
    const double lo = box.lower[a];
    const double hi = box.upper[a];
    if (lo >= x) {
        return scale;
    }
    if (x >= hi) {
        return 0.0;
    }
    if (profile != nullptr) {
        // The layer of the cell's lower bound, not of its midpoint.
        const double v = profile->values[static_cast<std::size_t>(cell.lower[a] - profile->firstLayer)];
        // A profile value of 0 gives the full scale, 1 gives zero.
        return (1.0 - v) * scale;
    }
    // With box 0 to 4 and scale 1, cell 0 to 1 has midpoint 0.5 and gets 3.5 / 4 = 0.875.
    return (hi - x) / static_cast<std::int16_t>(box.upper[a] - box.lower[a]) * scale;
}

}  // namespace tessaro::Ramix
