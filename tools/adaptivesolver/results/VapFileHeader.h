#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tessaro::Ramix {

class SettingsNode;
struct FieldFile;

// What the header of a written velocity/pressure file reports of the run.
struct VapRunValues {
    double voxelLength = 1.0;
    double pressureDifference = 0.0;
    // Lane 0 of the tree's mean-velocity pairs, x, y, z.
    std::array<double, 3> meanVelocity{};
};

// The header text of the file: the layout's standard keys, then the
// run's keys ("VoxelLength", "Experiment", the pressure difference and
// mean velocity as input or output, the boundary, inlet and outlet keys of
// the node or else of the run), one line each, the value from column 41,
// CR LF line ends.
std::string vapHeaderText(const SettingsNode& node, const FieldFile& file, const VapRunValues& run);

// The folder whose free space the writer checks: the path up to its last
// "/" or "\", or the whole path when it has neither.
std::string diskCheckFolder(const std::string& path);

// The writer's steps before the values: the disk check (16 bytes a cell
// and the header), a header that fits in "HeaderLength", the file created
// or truncated and its header written. Each failure is a warning naming
// the file and false; none of them touches an existing file but the last.
bool createVapFile(const SettingsNode& node, const FieldFile& file, const VapRunValues& run);

}  // namespace tessaro::Ramix
