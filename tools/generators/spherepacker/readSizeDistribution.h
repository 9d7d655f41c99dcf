#pragma once

#include <string>

namespace tessaro::packer {

struct PackerSettings;

// Reads the .tsd file (one "diameter count material" line per size class,
// diameters in metres) into settings.classes and derives dmax, dmin, the
// volume, the pack mode 1 box height, scFactor, finalDiameter, the level-0
// bin counts and, in pack mode 0, the number of bin levels and the force
// range. Needs the pack mode, the box edges, the voxel length and the target
// density. Returns the number of classes. A file that cannot be opened, one
// without an accepted class and one with more than 4095 classes are fatal.
int readSizeDistribution(PackerSettings& settings, const std::string& fileName);

} // namespace tessaro::packer
