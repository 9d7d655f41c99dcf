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

// How far a velocity/pressure file was written: Skipped when a check
// before any write refused it or its temporary could not be made (a
// warning; the run goes on), Failed when a write, the sync or the rename
// failed (the old file is kept, the temporary removed).
enum class VapOutcome { Written, Skipped, Failed };

// The writer's steps before the values: the disk check (16 bytes a cell
// and the header), a header that fits in "HeaderLength", the temporary
// beside the file (temporaryNameOf) created or truncated and the header
// written into it. Each failure is a warning naming the file; an existing
// file under the name itself is never touched. Written once the header is.
VapOutcome createVapFile(const SettingsNode& node, const FieldFile& file, const VapRunValues& run);

}  // namespace tessaro::Ramix
