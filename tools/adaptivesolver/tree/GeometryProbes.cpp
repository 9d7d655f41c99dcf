#include "tools/adaptivesolver/tree/GeometryProbes.h"

#include "tools/adaptivesolver/tree/BoxPointWalk.h"

namespace tessaro::Ramix {

namespace {

std::int64_t offsetIn(const Box& box, const VoxelPoint& p)
{
    for (int a = 0; a < 3; ++a) {
        if (p[static_cast<std::size_t>(a)] < box.lower[a] || p[static_cast<std::size_t>(a)] >= box.upper[a]) {
            return -1;
        }
    }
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
            start = value(q);
        }
        return !(value(q) == start);
    });
}

}  // namespace

int StructureGrid::value(VoxelPoint point) const
{
    if (!boundary.wrapPoint(point)) {
        return static_cast<std::int16_t>(point[0] + point[1] + point[2]) & 2;
    }
    const std::int64_t k = offsetIn(box, point);
    return k < 0 ? 1 : values[static_cast<std::size_t>(k)];
}

double FieldGrid::valueAt(VoxelPoint point) const
{
    if (!boundary.wrapPoint(point)) {
        return 0.0;
    }
    const std::int64_t k = offsetIn(box, point);
    return k < 0 ? 0.0 : static_cast<double>(values[static_cast<std::size_t>(k)]);
}

std::pair<double, double> FieldGrid::pairAt(VoxelPoint point, int axis) const
{
    if (!boundary.wrapPoint(point)) {
        return {0.0, 0.0};
    }
    const std::int64_t k = offsetIn(box, point);
    if (k < 0) {
        return {0.0, 0.0};
    }
    VoxelPoint next = point;
    auto& c = next[static_cast<std::size_t>(axis)];
    c = static_cast<std::int16_t>(c + 1 < box.upper[axis] ? c + 1 : box.lower[axis]);
    return {static_cast<double>(values[static_cast<std::size_t>(k)]),
            static_cast<double>(values[static_cast<std::size_t>(offsetIn(box, next))])};
}

bool GeometryCriterion::isOpen(const VoxelPoint& point) const
{
    if (structure && structure->value(point) != 0) {
        return false;
    }
    // A NaN compares unequal to 0.0 and so counts as closed; -0.0 is open.
    return !(field && field->valueAt(point) != 0.0);
}

bool structureVariesAlong(const StructureGrid& grid, const Box& box, int axis)
{
    return variesAlong(box, axis, [&](const VoxelPoint& p) { return grid.value(p); });
}

bool fieldVariesAlong(const FieldGrid& grid, const Box& box, int axis)
{
    return variesAlong(box, axis, [&](const VoxelPoint& p) { return grid.valueAt(p); });
}

}  // namespace tessaro::Ramix
