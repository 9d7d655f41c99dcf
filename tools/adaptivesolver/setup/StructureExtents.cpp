/*
 * Gets a box from the three counts in a structure file's header, computes the shift that centres a
 * box in its power-of-two hull, and looks up one value in a settings file. The functions share no
 * state, and the two readers open their file anew on each call. The extent limit enforced while
 * reading also serves the centring, since a hull of at most 16384 keeps the shifts within 16 bits.
 */
#include "tools/adaptivesolver/setup/StructureExtents.h"

#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tessaro::Ramix {

Box readStructureExtents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // A folder opens for reading here but holds no file to read.
    std::error_code ec;
    reportError(!file || std::filesystem::is_directory(path, ec), "Could not open TST file");
    file.seekg(8, std::ios::beg);
    std::uint32_t counts[3] = {0, 0, 0};
    for (std::uint32_t& count : counts) {
        unsigned char bytes[4] = {0, 0, 0, 0};
        // A failed read leaves this count at 0 and the stream failed, so later counts stay 0 too
        // and the check below rejects the file.
        if (file.read(reinterpret_cast<char*>(bytes), 4)) {
            count = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
                | std::uint32_t(bytes[3]) << 24;
        }
    }
    std::ostringstream found;
    found << "(" << counts[0] << "," << counts[1] << "," << counts[2] << ")";
    for (const std::uint32_t count : counts) {
        reportError(count == 0 || count > kMaxExtent,
                    "The structure file " + path + " has the extents " + found.str()
                        + "; each must lie between 1 and 16384 voxels");
    }
    Box box;
    for (int a = 0; a < 3; ++a) {
        box.upper[a] = static_cast<std::int16_t>(counts[a]);
    }
    return box;
}

std::array<std::int16_t, 3> centringShift(const Box& box)
{
    std::array<std::int16_t, 3> shift{0, 0, 0};
    for (int a = 0; a < 3; ++a) {
        const std::int64_t n = box.extent(a);
        // Integer doubling: the logarithm quotient of the formula is not
        // exact for every power of two.
        std::int64_t p = 1;
        // For n = 100, p stops at 128 and the shift is 14; for n = 5, p is 8 and the odd rest of 3
        // rounds down to 1.
        while (p < n) {
            p *= 2;
        }
        shift[static_cast<std::size_t>(a)] = n > 0 ? static_cast<std::int16_t>((p - n) / 2) : 0;
    }
    return shift;
}

std::string readFileValue(const std::string& path, const std::string& key, const std::string& defaultValue)
{
    std::ifstream file(path);
    if (!file) {
        return std::string();
    }
    const SettingsNode node(file);
    return node.value(key, defaultValue);
}

}  // namespace tessaro::Ramix
