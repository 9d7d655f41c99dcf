/*
 * Holds one velocity vector per grid point and converts cell values into node values, each the
 * mean of the eight cells around the node. The field is treated as periodic on all three axes.
 */
#include "modules/particles/VelocityField.h"

#include <stdexcept>

namespace tessaro {

void VelocityField::resize(std::int32_t nx_, std::int32_t ny_, std::int32_t nz_)
{
    if (nx_ < 0 || ny_ < 0 || nz_ < 0)
        throw std::invalid_argument("VelocityField::resize: negative extent");
    nx = nx_;
    ny = ny_;
    nz = nz_;
    count = static_cast<std::int64_t>(nx) * ny * nz;
    std::vector<Value>(static_cast<std::size_t>(count), Value{{0.0f, 0.0f, 0.0f}}).swap(values);
}

// Converts in place and keeps no record of it, so a second call would average the node values
// again.
void VelocityField::toNodeValues()
{
    if (count == 0)
        return;
    // The cell values are read from a copy, so that the wrapped neighbours
    // still hold their values from before the conversion.
    const std::vector<Value> cells = values;
    for (std::int32_t k = 0; k < nz; ++k) {
        // The lower neighbour of index 0 is the last cell: with nz = 4, k = 0 uses slices 0 and 3.
        // With nz = 1 both are the same slice.
        const std::int32_t km = k == 0 ? nz - 1 : k - 1;
        for (std::int32_t j = 0; j < ny; ++j) {
            const std::int32_t jm = j == 0 ? ny - 1 : j - 1;
            for (std::int32_t i = 0; i < nx; ++i) {
                const std::int32_t im = i == 0 ? nx - 1 : i - 1;
                // Node (i, j, k) is the lower corner of cell (i, j, k).
                const std::int64_t around[8] = {index(i, j, k),   index(im, j, k),   index(i, jm, k),
                                                index(im, jm, k), index(i, j, km),   index(im, j, km),
                                                index(i, jm, km), index(im, jm, km)};
                Value& out = values[static_cast<std::size_t>(index(i, j, k))];
                for (int c = 0; c < 3; ++c) {
                    float sum = 0.0f;
                    for (std::int64_t a : around)
                        sum += cells[static_cast<std::size_t>(a)].v[c];
                    out.v[c] = sum / 8.0f;
                }
            }
        }
    }
}

}  // namespace tessaro
