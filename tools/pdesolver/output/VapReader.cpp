/*
 * Copies the data part of an open velocity/pressure stream into a box of larger grid fields. The
 * extents, the position of the box and the number of bytes left are checked first, and a mismatch
 * ends in a logged exception before a field value is written. The copy then runs through the
 * stream once from front to back, each value being widened to double and stored at its grid index.
 */
#include "tools/pdesolver/output/VapReader.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSUtilityLib/Logger.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace tessaro::pdesolver {

namespace {

[[noreturn]] void fatal(const std::string& text)
{
    // The text goes in as an argument, not as the format, so a percent sign in a file name is
    // printed as it stands.
    logError("%s", text.c_str());
    throw std::runtime_error(text);
}

double readValue(std::FILE* file, bool asDouble)
{
    if (asDouble) {
        double value = 0.0;
        std::fread(&value, sizeof value, 1, file);
        return value;
    }
    float value = 0.0f;
    std::fread(&value, sizeof value, 1, file);
    return static_cast<double>(value);
}

} // namespace

void readVapBox(std::FILE* file, const StringMap& header, const std::array<std::int64_t, 3>& sizes,
                const std::array<std::int64_t, 6>& box, const std::array<std::uint64_t, 3>& dims, double* u,
                double* v, double* w, double* p, const std::string& name)
{
    // The box is half open: its upper corner is the first voxel not filled.
    const std::int64_t ex = box[3] - box[0], ey = box[4] - box[1], ez = box[5] - box[2];
    if (sizes[0] != ex || sizes[1] != ey || sizes[2] != ez)
        fatal(formattedText("The data size [%d %d %d] in .vap does not fit the asked domain [%d %d %d]!",
                     static_cast<int>(sizes[0]), static_cast<int>(sizes[1]), static_cast<int>(sizes[2]),
                     static_cast<int>(ex), static_cast<int>(ey), static_cast<int>(ez)));
    // Matching extents say nothing about where the box lies, so each axis is held against the grid
    // too. Negative starts must go here, because the index below is computed unsigned.
    for (std::size_t d = 0; d < 3; ++d) {
        // Nothing outside the grid is ever written.
        if (box[d] < 0 || box[d + 3] < box[d] || box[d + 3] > static_cast<std::int64_t>(dims[d]))
            fatal(formattedText("The data size [%d %d %d] in .vap does not fit the asked domain [%d %d %d]!",
                         static_cast<int>(sizes[0]), static_cast<int>(sizes[1]), static_cast<int>(sizes[2]),
                         static_cast<int>(dims[0]), static_cast<int>(dims[1]), static_cast<int>(dims[2])));
    }
    const bool velocityDouble = std::strncmp(header.get("Image1:Types", ""), "double", 6) == 0;
    const bool pressureDouble = std::strncmp(header.get("Image2:Types", ""), "double", 6) == 0;
    const std::uint64_t voxels = static_cast<std::uint64_t>(ex) * static_cast<std::uint64_t>(ey)
                                 * static_cast<std::uint64_t>(ez);
    const long here = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    // For example, 2 voxels with double velocities and float pressures need 2 * (3 * 8 + 4) = 56
    // bytes.
    const std::uint64_t need = voxels * (3u * (velocityDouble ? 8u : 4u) + (pressureDouble ? 8u : 4u));
    if (here < 0 || end < here || static_cast<std::uint64_t>(end - here) < need)
        fatal(formattedText("The data part of %s is shorter than its header announces!", name.c_str()));
    for (int image = 0; image < 2; ++image)
        for (std::int64_t z = box[2]; z < box[5]; ++z)
            for (std::int64_t y = box[1]; y < box[4]; ++y)
                for (std::int64_t x = box[0]; x < box[3]; ++x) {
                    // On a 4 x 3 x 2 grid voxel (1, 2, 1) lands at 1 + 4 * (2 + 3 * 1) = 21.
                    const std::uint64_t c = static_cast<std::uint64_t>(x)
                                            + dims[0] * (static_cast<std::uint64_t>(y)
                                                         + dims[1] * static_cast<std::uint64_t>(z));
                    if (image == 0) {
                        u[c] = readValue(file, velocityDouble);
                        v[c] = readValue(file, velocityDouble);
                        w[c] = readValue(file, velocityDouble);
                    } else {
                        p[c] = readValue(file, pressureDouble);
                    }
                }
}

} // namespace tessaro::pdesolver
