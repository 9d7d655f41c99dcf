#pragma once

#include "tools/adaptivesolver/setup/BoundarySetup.h"
#include "tools/adaptivesolver/setup/Interval.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tessaro::Ramix {

using VoxelPoint = std::array<std::int16_t, 3>;

// The structure as the geometry criteria read it: one byte per voxel of
// its box, x slowest and z fastest; 0 is open pore space.
struct StructureGrid {
    Box box;
    std::vector<std::uint8_t> values;
    BoundarySetup boundary;

    // Beyond a face that neither repeats nor mirrors: 0 or 2 in diagonal
    // stripes two voxels wide; inside the boundary box but outside the grid: 1.
    int value(VoxelPoint point) const;
};

// A real field on its own box (same order as the structure); 0.0 where a
// wrap fails or the point lies outside its box.
struct FieldGrid {
    Box box;
    std::vector<float> values;
    BoundarySetup boundary;

    double valueAt(VoxelPoint point) const;
    // The value at the point and at the next voxel along the axis, that one
    // wrapped round the field's own box; (0, 0) where valueAt() gives 0 for a
    // failed wrap or a point outside the box.
    std::pair<double, double> pairAt(VoxelPoint point, int axis) const;
};

struct GeometryCriterion {
    int maxCellSize = 0;
    std::optional<StructureGrid> structure;
    std::optional<FieldGrid> field;

    // Open in every grid the criterion has (a NaN field value is not open).
    bool isOpen(const VoxelPoint& point) const;
};

// Some line of the box parallel to the axis holds two different values.
bool structureVariesAlong(const StructureGrid& grid, const Box& box, int axis);
// The same with exact comparison: a NaN differs from everything.
bool fieldVariesAlong(const FieldGrid& grid, const Box& box, int axis);

}  // namespace tessaro::Ramix
