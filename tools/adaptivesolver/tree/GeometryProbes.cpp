/*
 * Answers point and box questions about a voxel structure and a sampled field: the value at a
 * point, the mean over a cell, whether a box holds solid and whether it varies along an axis. A
 * point first goes through the boundary's wrapPoint and is then tested against the grid's box,
 * with fallback values for points that fail. The box queries walk their voxels with
 * forEachBoxPoint and call the point queries for each one.
 */
#include "tools/adaptivesolver/tree/GeometryProbes.h"

#include "tools/adaptivesolver/tree/BoxPointWalk.h"

#include <algorithm>
#include <type_traits>

namespace tessaro::Ramix {

namespace {

std::int64_t offsetIn(const Box& box, const VoxelPoint& p)
{
    for (int a = 0; a < 3; ++a) {
        if (p[static_cast<std::size_t>(a)] < box.lower[a] || p[static_cast<std::size_t>(a)] >= box.upper[a]) {
            return -1;
        }
    }
    // x varies slowest and z fastest: with extents (4, 3, 2) the offset (1, 2, 1) gives (1 * 3 +
    // 2) * 2 + 1 = 11. The leading cast keeps the products in 64 bits.
    return ((std::int64_t(p[0] - box.lower[0]) * box.extent(1)) + (p[1] - box.lower[1])) * box.extent(2) +
           (p[2] - box.lower[2]);
}

// Lines parallel to the axis, the tested axis innermost: each line's first
// value is kept and every value of the line, the first too, compared with it
// (so a NaN differs even from itself).
template <typename Value>
bool variesAlong(const Box& box, int axis, Value value)
{
    const std::int16_t order[3] = {static_cast<std::int16_t>(axis == 0 ? 1 : 0),
                                   static_cast<std::int16_t>(axis == 2 ? 1 : 2), static_cast<std::int16_t>(axis)};
    using Held = decltype(value(VoxelPoint{}));
    Held start{};
    VoxelPoint p{};
    return forEachBoxPoint(box, order, order + 3, p, [&](const VoxelPoint& q) {
        if (q[static_cast<std::size_t>(axis)] == box.lower[axis]) {
            // Refreshed at the start of each line, so a difference between two lines alone does
            // not count; this needs the tested axis to run innermost and upwards.
            start = value(q);
        }
        return !(value(q) == start);
    });
}

}  // namespace

int StructureGrid::value(VoxelPoint point) const
{
    if (!boundary.wrapPoint(point)) {
        // Bit 1 of the coordinate sum runs 0, 0, 2, 2, 0 along any axis, so a line of three voxels
        // out here already varies.
        return static_cast<std::int16_t>(point[0] + point[1] + point[2]) & 2;
    }
    const std::int64_t k = offsetIn(box, point);
    // A point that passes wrapPoint but lies outside the stored box reads as 1, which isOpen takes
    // as closed.
    return k < 0 ? 1 : values[static_cast<std::size_t>(k)];
}

namespace {

bool inside(const Box& box, const VoxelPoint& p)
{
    for (int a = 0; a < 3; ++a) {
        if (p[static_cast<std::size_t>(a)] < box.lower[a] || p[static_cast<std::size_t>(a)] >= box.upper[a]) {
            return false;
        }
    }
    return true;
}

double sample(const FieldGrid& field, std::uint64_t image, std::uint64_t entry, const VoxelPoint& p)
{
    const FieldGrid::Image& im = field.images[static_cast<std::size_t>(image)];
    const auto k = static_cast<std::uint64_t>(field.grid.periodicLinearIndex({p[0], p[1], p[2]}));
    // Entries are interleaved per voxel: voxel 4, entry 2 of 3 reads value 14. The range is not
    // checked here; valueAt and pairAt test the point first.
    return static_cast<double>(im.values[static_cast<std::size_t>(k * im.entries + entry)]);
}

// The cell box clipped to the field's box, walked x, y, z with z innermost;
// each point's sample is added to the sum, which is then divided by the
// clipped box's voxel count.
template <typename Sum, typename Add>
Sum meanOverBox(const Box& cell, const Box& box, Sum sum, Add add)
{
    Box clip;
    for (int a = 0; a < 3; ++a) {
        clip.lower[a] = std::max(cell.lower[a], box.lower[a]);
        clip.upper[a] = std::min(cell.upper[a], box.upper[a]);
        if (clip.lower[a] >= clip.upper[a]) {
            // No voxel inside: no value, not 0/0.
            return Sum{};
        }
    }
    const std::int16_t order[3] = {0, 1, 2};
    VoxelPoint p{};
    forEachBoxPoint(clip, order, order + 3, p, [&](const VoxelPoint& q) { add(sum, q); });
    const auto n = static_cast<double>(clip.volume());
    if constexpr (std::is_same_v<Sum, double>) {
        return sum / n;
    } else {
        return {sum.first / n, sum.second / n};
    }
}

}  // namespace

double FieldGrid::valueAt(VoxelPoint point) const
{
    if (!boundary.wrapPoint(point) || !inside(box, point)) {
        // Zero makes isOpen treat points beyond the field as open, unlike the structure's 1.
        return 0.0;
    }
    return sample(*this, imageNumber, entryNumber, point);
}

std::pair<double, double> FieldGrid::pairAt(VoxelPoint point, int axis) const
{
    if (!boundary.wrapPoint(point) || !inside(box, point)) {
        return {0.0, 0.0};
    }
    const auto a = static_cast<std::size_t>(axis);
    VoxelPoint next = point;
    // The second value is the one stored a voxel further up the axis; its index is left to
    // periodicLinearIndex.
    next[a] = static_cast<std::int16_t>(next[a] + 1);
    return {sample(*this, axisImageNumber[a], axisEntryNumber[a], point),
            sample(*this, axisImageNumber[a], axisEntryNumber[a], next)};
}

double FieldGrid::meanValue(const Box& cell) const
{
    return meanOverBox(cell, box, 0.0, [&](double& sum, const VoxelPoint& p) { sum += valueAt(p); });
}

std::pair<double, double> FieldGrid::meanPair(const Box& cell, int axis) const
{
    return meanOverBox(cell, box, std::pair<double, double>{},
                       [&](std::pair<double, double>& sum, const VoxelPoint& p) {
                           const auto v = pairAt(p, axis);
                           sum.first += v.first;
                           sum.second += v.second;
                       });
}

bool GeometryCriterion::isOpen(const VoxelPoint& point) const
{
    // Either grid may be null and is then skipped; with neither, every point is open.
    if (structure && structure->value(point) != 0) {
        return false;
    }
    // A NaN compares unequal to 0.0 and so counts as closed; -0.0 is open.
    return !(field && field->valueAt(point) != 0.0);
}

bool boxHasSolid(const GeometryCriterion& criterion, const Box& box)
{
    const std::int16_t order[3] = {0, 1, 2};
    VoxelPoint p{};
    return forEachBoxPoint(box, order, order + 3, p, [&](const VoxelPoint& q) { return !criterion.isOpen(q); });
}

bool structureVariesAlong(const StructureGrid& grid, const Box& box, int axis)
{
    // Compares raw values, so a 1 next to a 2 counts as a change although isOpen closes both.
    return variesAlong(box, axis, [&](const VoxelPoint& p) { return grid.value(p); });
}

bool fieldVariesAlong(const FieldGrid& grid, const Box& box, int axis)
{
    return variesAlong(box, axis, [&](const VoxelPoint& p) { return grid.valueAt(p); });
}

}  // namespace tessaro::Ramix
