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

// A real field sampled from a set of loaded float images: the samples
// cover the field's box, are looked up at their periodic x-fastest index in
// the image grid, and are read from one entry of one image (entry k * entries
// + entry of its values); 0.0 where a wrap fails or the point lies outside
// the box.
struct FieldGrid {
    struct Image {
        std::vector<float> values;
        std::uint64_t entries = 1;
    };

    Box box;
    std::vector<Image> images;
    BoundarySetup boundary;
    Box grid;
    // The image and entry that valueAt() reads, and per axis those that
    // pairAt() reads (a velocity/pressure file keeps each component apart).
    std::uint64_t imageNumber = 0;
    std::uint64_t entryNumber = 0;
    std::array<std::uint64_t, 3> axisImageNumber{};
    std::array<std::uint64_t, 3> axisEntryNumber{};

    double valueAt(VoxelPoint point) const;
    // The value at the point and at the next voxel along the axis, that one
    // through the same periodic index; (0, 0) where valueAt() gives 0 for a
    // failed wrap or a point outside the box.
    std::pair<double, double> pairAt(VoxelPoint point, int axis) const;
    // The means of valueAt() and of pairAt() over the part of the cell box
    // inside the field's box; 0 where no voxel of the cell lies inside.
    double meanValue(const Box& cell) const;
    std::pair<double, double> meanPair(const Box& cell, int axis) const;
};

struct GeometryCriterion {
    int maxCellSize = 0;
    std::optional<StructureGrid> structure;
    std::optional<FieldGrid> field;

    // Open in every grid the criterion has (a NaN field value is not open).
    bool isOpen(const VoxelPoint& point) const;
};

// Some point of the box is not open; the walk (x, y, z, z innermost) ends
// at the first such point.
bool boxHasSolid(const GeometryCriterion& criterion, const Box& box);

// Some line of the box parallel to the axis holds two different values.
bool structureVariesAlong(const StructureGrid& grid, const Box& box, int axis);
// The same with exact comparison: a NaN differs from everything.
bool fieldVariesAlong(const FieldGrid& grid, const Box& box, int axis);

}  // namespace tessaro::Ramix
