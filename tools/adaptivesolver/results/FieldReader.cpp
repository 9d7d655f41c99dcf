/*
 * Averages voxel values over the part of a cell that lies in a reader's box. Each mean clips the
 * cell, lets meanOver call back for each voxel left, and divides its sum by the voxel count that
 * meanOver returns. Voxels outside the box add to neither.
 */
#include "tools/adaptivesolver/results/FieldReader.h"

#include <algorithm>

namespace tessaro::Ramix {

namespace {

// With extents 4, 3, 2 from the origin, point (1, 2, 1) is element (1 * 3 + 2) * 4 + 1 = 21.
// Nothing wraps, so the point must lie in the box.
std::size_t linear(const Box& box, int x, int y, int z)
{
    return static_cast<std::size_t>(((std::int64_t(z - box.lower[2]) * box.extent(1)) + (y - box.lower[1])) *
                                        box.extent(0) +
                                    (x - box.lower[0]));
}

// Sums over the clipped box with x outermost, then divides by its size.
template <typename Add>
double meanOver(const Box& clip, Add add)
{
    // Rounding depends on the order of addition, so another nesting can change the last digits of
    // a mean.
    for (int x = clip.lower[0]; x < clip.upper[0]; ++x) {
        for (int y = clip.lower[1]; y < clip.upper[1]; ++y) {
            for (int z = clip.lower[2]; z < clip.upper[2]; ++z) {
                add(x, y, z);
            }
        }
    }
    return static_cast<double>(clip.volume());
}

}  // namespace

Box clipBox(const Box& cell, const Box& reader)
{
    Box clip;
    for (int a = 0; a < 3; ++a) {
        clip.lower[a] = std::max(cell.lower[a], reader.lower[a]);
        clip.upper[a] = std::min(cell.upper[a], reader.upper[a]);
    }
    return clip;
}

std::size_t FieldReader::indexOf(int x, int y, int z) const { return linear(box, x, y, z); }

double FieldReader::meanPressure(const Box& cell) const
{
    // The cell must share a voxel with the box, as the count is the divisor.
    double sum = 0.0;
    const double n = meanOver(clipBox(cell, box), [&](int x, int y, int z) { sum += pressure[indexOf(x, y, z)]; });
    return sum / n;
}

std::array<double, 2> FieldReader::meanPair(const std::vector<std::array<double, 2>>& values, const Box& cell) const
{
    std::array<double, 2> sum{};
    const double n = meanOver(clipBox(cell, box), [&](int x, int y, int z) {
        sum[0] += values[indexOf(x, y, z)][0];
        sum[1] += values[indexOf(x, y, z)][1];
    });
    return {sum[0] / n, sum[1] / n};
}

double ResistivityReader::meanValue(const Box& cell) const
{
    // A cell beside the reader's box has no voxel in it: no resistivity,
    // not 0/0.
    const Box clip = clipBox(cell, box);
    for (int a = 0; a < 3; ++a) {
        // Tested per axis, since two negative extents would multiply to a positive volume. A cell
        // that only touches the box has equal bounds.
        if (clip.lower[a] >= clip.upper[a]) {
            return 0.0;
        }
    }
    double sum = 0.0;
    const double n = meanOver(clipBox(cell, box), [&](int x, int y, int z) { sum += values[linear(box, x, y, z)]; });
    return sum / n;
}

}  // namespace tessaro::Ramix
