/*
 * Sets the extents of a pressure array and zeroes it.
 */
#include "modules/particles/PressureField.h"

#include <stdexcept>

namespace tessaro {

void PressureField::resize(std::int32_t nx_, std::int32_t ny_, std::int32_t nz_)
{
    if (nx_ < 0 || ny_ < 0 || nz_ < 0)
        throw std::invalid_argument("PressureField::resize: negative extent");
    nx = nx_;
    ny = ny_;
    nz = nz_;
    count = static_cast<std::int64_t>(nx) * ny * nz;
    // Swapping in a new vector also drops the old values and their capacity.
    std::vector<float>(static_cast<std::size_t>(count), 0.0f).swap(values);
}

}  // namespace tessaro
