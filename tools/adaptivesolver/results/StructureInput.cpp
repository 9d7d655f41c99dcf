#include "tools/adaptivesolver/results/StructureInput.h"

#include "tools/adaptivesolver/results/BlockField.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace tessaro::Ramix {

StructureInput::StructureInput(const SettingsNode& element, bool binarise)
    : materials_(element.child("materials"))
{
    RuntimeTimer timer("ReadTST", "Other");
    interval_ = fromString<Box>(element.value("interval", element.value("domain", "")));
    std::cout << "interval " << toString(interval_) << std::endl;

    const std::string name = element.value("name", "");
    std::error_code ec;
    std::ifstream file(name, std::ios::binary);
    reportError(!file || std::filesystem::is_directory(name, ec), "Could not open TST file");
    // One read of the whole file: a byte-wise stream copy costs as much as the decoding.
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    std::vector<char> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));

    for (int k = 0; k < 3; ++k) {
        std::uint32_t extent = 0;
        const std::size_t at = 8 + 4 * static_cast<std::size_t>(k);
        for (std::size_t b = 0; b < 4 && at + b < bytes.size(); ++b) {
            extent |= std::uint32_t(static_cast<unsigned char>(bytes[at + b])) << (8 * b);
        }
        // All 32 bits: a file 65,536 voxels longer than the box is not the box.
        reportError(std::int64_t(extent) != interval_.extent(k), "Specified domain and file domain do not match");
    }
    voxels_.assign(static_cast<std::size_t>(std::max<std::int64_t>(0, interval_.volume())), 0);

    // Per material ID the value a voxel takes; IDs above 15 are solid.
    std::array<std::uint8_t, 256> value{};
    for (int m = 0; m < 256; ++m) {
        value[static_cast<std::size_t>(m)] = !binarise ? static_cast<std::uint8_t>(m)
            : (m <= 15 && materials_.holdsFluid(m) && materials_.isPore(m)) ? 1
                                                                               : 0;
    }
    std::size_t filled = 0;
    const std::size_t total = voxels_.size();
    for (std::size_t at = 20; filled < total && at + 1 < bytes.size(); at += 2) {
        const std::size_t run = std::min<std::size_t>(static_cast<unsigned char>(bytes[at]), total - filled);
        std::fill_n(voxels_.begin() + static_cast<std::ptrdiff_t>(filled), run,
                    value[static_cast<unsigned char>(bytes[at + 1])]);
        filled += run;
    }
    // The rest of the box would read as solid without a word.
    reportError(filled < total, "The TST file " + fileNameOf(name) + " holds fewer voxels than its domain");
}

bool StructureInput::changesAlong(const Box& box, int axis) const
{
    Box b = box;
    for (int k = 0; k < 3; ++k) {
        b.lower[k] = std::max(b.lower[k], interval_.lower[k]);
        b.upper[k] = std::min(b.upper[k], interval_.upper[k]);
        if (b.lower[k] >= b.upper[k]) {
            return false;
        }
    }
    const int a = (axis + 1) % 3;
    const int c = (axis + 2) % 3;
    int p[3];
    for (p[c] = b.lower[c]; p[c] < b.upper[c]; ++p[c]) {
        for (p[a] = b.lower[a]; p[a] < b.upper[a]; ++p[a]) {
            p[axis] = b.lower[axis];
            const std::uint8_t first = voxel(p[0], p[1], p[2]);
            for (++p[axis]; p[axis] < b.upper[axis]; ++p[axis]) {
                if (voxel(p[0], p[1], p[2]) != first) {
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace tessaro::Ramix
