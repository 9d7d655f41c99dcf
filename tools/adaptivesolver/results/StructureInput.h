#pragma once

#include "tools/adaptivesolver/setup/BoundarySetup.h"
#include "tools/adaptivesolver/setup/Interval.h"
#include "tools/adaptivesolver/setup/MaterialTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::Ramix {

class SettingsNode;

// The voxels of a structure file (.tst) over the box of a "tst" settings
// element ("name", "interval" defaulting to "domain", "materials"). The
// file's run-length pairs (count, material ID) are decoded z fastest, then
// y, x slowest. Binarised, a voxel is 1 when its material holds the run's
// fluid and is of type "Pore", else 0; otherwise it keeps its material ID.
// Fatal: "Could not open TST file", "Specified domain and file domain do
// not match" (the file's 32-bit extents against the box), and run data
// that ends before the box is full ("The TST file <name> holds fewer
// voxels than its domain").
class StructureInput {
public:
    explicit StructureInput(const SettingsNode& element, bool binarise = true);

    // The element's boundary settings, kept beside the voxels; filled by
    // the geometry input after reading (the structure output reads none).
    BoundarySetup boundaries;

    const Box& interval() const { return interval_; }
    const std::vector<std::uint8_t>& voxels() const { return voxels_; }

    // Voxel (x, y, z) in box coordinates (the box's lower corner included).
    std::uint8_t voxel(int x, int y, int z) const
    {
        const std::int64_t ny = interval_.extent(1);
        const std::int64_t nz = interval_.extent(2);
        return voxels_[static_cast<std::size_t>(((x - interval_.lower[0]) * ny + (y - interval_.lower[1])) * nz
                                                + (z - interval_.lower[2]))];
    }
    // Solid material in a binarised source.
    bool isSolid(int x, int y, int z) const { return voxel(x, y, z) == 0; }

    // Whether the value changes along the axis inside the box (clipped to
    // the source's box); the box is scanned with that axis innermost.
    bool changesAlong(const Box& box, int axis) const;

private:
    Box interval_;
    MaterialTable materials_;
    std::vector<std::uint8_t> voxels_;
};

}  // namespace tessaro::Ramix
