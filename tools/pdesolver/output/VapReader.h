#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tessaro {
class StringMap;
}

namespace tessaro::pdesolver {

// Reads the data of one velocity/pressure file (stream positioned after its
// header) into the box {x0, y0, z0, x1, y1, z1} of fields on a grid of dims
// voxels (index x + nx (y + ny z)): first the three velocity values of every
// voxel, then the pressures, each as 8-byte doubles when the header's
// Image1:Types / Image2:Types begin with "double", else as 4-byte floats.
// Values are stored as they are. A box that differs from the file's sizes or
// leaves the grid, and a data part shorter than announced, are fatal errors
// through logError naming the file (name).
void readVapBox(std::FILE* file, const StringMap& header, const std::array<std::int64_t, 3>& sizes,
                const std::array<std::int64_t, 6>& box, const std::array<std::uint64_t, 3>& dims, double* u,
                double* v, double* w, double* p, const std::string& name);

} // namespace tessaro::pdesolver
