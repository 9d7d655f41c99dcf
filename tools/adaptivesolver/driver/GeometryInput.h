#pragma once

#include "tools/adaptivesolver/results/ResistivityFieldInput.h"
#include "tools/adaptivesolver/results/StructureInput.h"
#include "tools/adaptivesolver/setup/Interval.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tessaro::Ramix {

class SettingsNode;

// The geometry description of a run ("input" node): the partition level,
// the largest cell size and the sources of the numbered "geometry" list.
// It lives only for the geometry analysis, which reads the sources.
struct GeometryInput {
    // partitionCube: the power-of-two cube of the parallel domain, whose
    // largest edge gives the number of halvings down to one partition.
    GeometryInput(const Box& partitionCube, const SettingsNode& input);

    std::int64_t levels = 0;
    // A cell is split on every axis longer than 2^(6 - maxCellSize).
    std::int64_t maxCellSize = 0;
    std::unique_ptr<StructureInput> structureSource;
    // Loaded by the geometry analysis.
    std::unique_ptr<ResistivityFieldInput> resistivitySource;
    std::int16_t structureEmbed = 0;
    std::int16_t resistivityEmbed = 0;

    // Whether a voxel of the box widened by each source's embed margin is
    // closed: solid in the structure source or of non-zero resistivity
    // (voxels outside a source's box are open), where
    // the parts beyond a side of the domain on one of the periodic axes
    // (bit a: axis a) are read at the domain's other end.
    bool closedNear(const Box& box, const Box& domain, std::uint8_t periodicAxes) const;
    // Whether a source sees its value change along the axis in that
    // widened box; a change across a periodic side counts.
    bool changesNear(const Box& box, const Box& domain, std::uint8_t periodicAxes, int axis) const;
    // Whether every voxel of the box is solid structure without resistivity:
    // such a child of a split is left out of the tree, so no cell computes
    // inside the solid. Without a structure source, or partly outside its
    // box, nothing is.
    bool isBlank(const Box& box) const;
    // Whether the open voxels (those that are not solid structure without
    // resistivity) join the structure's two end planes along the axis
    // through face neighbours, across the sides of the periodic axes (bit
    // a: axis a) too. Without a structure source, or one that does not span
    // the domain across the axis, the answer is yes. Cost: one pass over
    // the voxels, one bit each and the breadth-first front.
    bool joinsEndPlanes(int axis, const Box& domain, std::uint8_t periodicAxes) const;
    // The structure file's name, for messages.
    std::string structureName;
};

}  // namespace tessaro::Ramix
