#pragma once

#include "tools/adaptivesolver/results/StructureInput.h"
#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/FieldDescriptor.h"
#include "tools/adaptivesolver/setup/FileReplacement.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/SlabSweep.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::Ramix {

// The "tst" result action: a structure file that pictures the tree's cells
// in a volume four times finer than the voxels. Each cell of the finest
// level is a hollow box, its one-voxel shell 15 and its inside 0; the
// outermost layer of the volume is 14; voxels no cell covers keep 1, or,
// when the structure file "name" exists, its material (each voxel a
// 4 x 4 x 4 block). Names resolve as output names with the extension "tst"
// ("enumerate", the default, numbers them); "output" defaults to the
// resolved "name", so the picture then replaces that file. One run pair
// (1, material) a voxel, x slowest, z fastest, and no settings block. Bounds beyond 8191 (they
// would not fit 16 bits four-fold) and an output that cannot be created
// are warnings; a write that fails once begun ends the run, the old file
// kept.
template <typename Tree>
void writeTreeStructureFile(const SettingsNode& node, Tree& tree)
{
    using Index = typename Tree::Index;
    const RuntimeTimer timer("writing tst");
    const std::string input = outputFileName(node.value("name", "enumerate"), "tst");
    const std::string output = outputFileName(node.value("output", input), "tst");
    Box box = tree.domain;
    bool fits = true;
    for (int a = 0; a < 3; ++a) {
        fits = fits && std::abs(box.lower[a]) <= 8191 && std::abs(box.upper[a]) <= 8191;
        box.lower[a] = static_cast<std::int16_t>(4 * box.lower[a]);
        box.upper[a] = static_cast<std::int16_t>(4 * box.upper[a]);
    }
    if (reportWarning(!fits, "The tree structure of the domain " + toString(tree.domain) + " cannot be written")) {
        return;
    }
    const std::int64_t n[3] = {box.extent(0), box.extent(1), box.extent(2)};
    std::vector<std::uint8_t> volume(static_cast<std::size_t>(n[0] * n[1] * n[2]), 1);
    const auto fill = [&](const std::int64_t lo[3], const std::int64_t hi[3], std::uint8_t value) {
        for (std::int64_t x = lo[0]; x < hi[0]; ++x) {
            for (std::int64_t y = lo[1]; y < hi[1]; ++y) {
                const auto row = static_cast<std::size_t>(((x - box.lower[0]) * n[1] + (y - box.lower[1])) * n[2]);
                std::fill(volume.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(lo[2] - box.lower[2])),
                          volume.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(hi[2] - box.lower[2])),
                          value);
            }
        }
    };
    // The test and the reader open the same name.
    if (std::ifstream(input, std::ios::binary).good()) {
        std::ostringstream content;
        for (const auto& child : node.children()) {
            child->writeTagged(content, "");
        }
        SettingsNode element(node.name(), content.str());
        element.valueRef("name") = input;
        const StructureInput background(element, false);
        const Box& s = background.interval();
        for (int x = s.lower[0]; x < s.upper[0]; ++x) {
            for (int y = s.lower[1]; y < s.upper[1]; ++y) {
                for (int z = s.lower[2]; z < s.upper[2]; ++z) {
                    const std::int64_t lo[3] = {4 * x, 4 * y, 4 * z};
                    const std::int64_t hi[3] = {4 * x + 4, 4 * y + 4, 4 * z + 4};
                    std::int64_t clo[3];
                    std::int64_t chi[3];
                    for (int a = 0; a < 3; ++a) {
                        clo[a] = std::max<std::int64_t>(lo[a], box.lower[a]);
                        chi[a] = std::min<std::int64_t>(hi[a], box.upper[a]);
                    }
                    fill(clo, chi, background.voxel(x, y, z));
                }
            }
        }
    }
    // Cells do not overlap, so the tasks draw disjoint voxels.
    std::function<void(const Tree&, SweepItemContext&, const FaceStencilBoxRef<Index>&, const Box&)> routine;
    SlabSweepPlan<Tree> plan(
        tree, [&routine](const Tree& t, SweepItemContext& s, const FaceStencilBoxRef<Index>& c, const Box& b) { routine(t, s, c, b); },
        {}, {});
    routine = slabCellRoutine(plan, [&](const SweepItemContext&, const FaceStencil<Index>&, const Box& cell) {
        std::int64_t lo[3];
        std::int64_t hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = 4 * std::int64_t(cell.lower[a]);
            hi[a] = 4 * std::int64_t(cell.upper[a]);
        }
        fill(lo, hi, 15);
        for (int a = 0; a < 3; ++a) {
            ++lo[a];
            --hi[a];
        }
        fill(lo, hi, 0);
    });
    runSweepPlan(plan, tree.domain, tree.maxLevel);
    std::int64_t lo[3];
    std::int64_t hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = box.lower[a] + (n[a] >= 2 ? 1 : 0);
        hi[a] = box.upper[a] - (n[a] >= 2 ? 1 : 0);
    }
    for (std::int64_t x = box.lower[0]; x < box.upper[0]; ++x) {
        for (std::int64_t y = box.lower[1]; y < box.upper[1]; ++y) {
            for (std::int64_t z = box.lower[2]; z < box.upper[2]; ++z) {
                const bool inside = x >= lo[0] && x < hi[0] && y >= lo[1] && y < hi[1] && z >= lo[2] && z < hi[2];
                if (!inside) {
                    volume[static_cast<std::size_t>(((x - box.lower[0]) * n[1] + (y - box.lower[1])) * n[2] +
                                                    (z - box.lower[2]))] = 14;
                }
            }
        }
    }
    // The picture may replace the structure file it was read from: written
    // beside it and renamed over it once whole.
    const std::string temporary = temporaryNameOf(output);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (reportWarning(!out.is_open(), "Could not open " + output)) {
        return;
    }
    std::string bytes = "tst1";
    const auto word = [&bytes](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) {
            bytes += static_cast<char>((v >> (8 * k)) & 0xff);
        }
    };
    // The word is where a settings block begins; the picture has none, and
    // 0 says so to the structure readers (an offset at the end of the file
    // would announce an empty block, which they refuse).
    word(0);
    for (const std::int64_t e : n) {
        word(static_cast<std::uint32_t>(static_cast<std::int32_t>(e)));
    }
    bytes.reserve(bytes.size() + 2 * volume.size());
    for (const std::uint8_t v : volume) {
        bytes += '\1';
        bytes += static_cast<char>(v);
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    reportError(!replaceWithTemporary(temporary, output, !out.fail()), "Could not write " + output);
}

}  // namespace tessaro::Ramix
