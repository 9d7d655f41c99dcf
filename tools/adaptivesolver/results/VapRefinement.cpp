#include "tools/adaptivesolver/results/VapRefinement.h"

#include "tools/adaptivesolver/results/BlockField.h"
#include "tools/adaptivesolver/results/FieldFile.h"
#include "tools/adaptivesolver/results/VapFileHeader.h"
#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tessaro::Ramix {

namespace {

constexpr int kFactor = 4;

// The node with its children, a second time: the target's description.
std::string contentOf(const SettingsNode& node)
{
    std::ostringstream out;
    for (const auto& child : node.children()) {
        child->writeTagged(out, "");
    }
    return out.str();
}

std::string keyValueLines(const SettingsNode& node)
{
    std::string text;
    for (const auto& child : node.children()) {
        const std::size_t blanks = child->name().size() < 40 ? 40 - child->name().size() : 1;
        // The rewritten header ends its lines with a single line feed, as
        // every header reader of the system accepts.
        text += child->name() + std::string(blanks, ' ') + child->nodeValue() + "\n";
    }
    return text;
}

}  // namespace

void refineVapFile(const SettingsNode& node)
{
    const RuntimeTimer timer("RescaleVAP", "Output");
    FieldFile source(node);
    const std::string name = fileNameOf(source.path);
    if (reportWarning(!source.isReadable(), "Could not open " + name)) {
        return;
    }
    const FlowFieldLayout& from = *source.layout;
    std::uint64_t needed = from.headerLength;
    for (std::size_t k = 0; k < from.imageCount(); ++k) {
        needed = from.enabled[k] ? std::max(needed, from.imageOffsets[k + 1]) : needed;
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(source.path, error);
    if (reportWarning(error || size < needed, "The velocity/pressure file " + name + " is shorter than its layout")) {
        return;
    }
    Box box = from.box;
    bool fits = true;
    for (int a = 0; a < 3; ++a) {
        fits = fits && std::abs(box.lower[a]) <= 8191 && std::abs(box.upper[a]) <= 8191;
        box.lower[a] = static_cast<std::int16_t>(box.lower[a] * kFactor);
        box.upper[a] = static_cast<std::int16_t>(box.upper[a] * kFactor);
    }
    if (reportWarning(!fits, "The velocity/pressure file " + name + " cannot be refined: its interval " +
                                 toString(from.box) + " reaches beyond 8191")) {
        return;
    }
    SettingsNode copy(node.name(), contentOf(node));
    copy.valueRef("interval") = toString(box);
    copy.valueRef("headerlength") = std::to_string(from.headerLength);
    FieldFile target(copy);
    FlowFieldLayout& to = *target.layout;
    if (to.imageCount() > 0) {
        for (std::size_t j = 0; j < std::min<std::size_t>(3, to.gridPositions[0].size()); ++j) {
            to.gridPositions[0][j] = GridPosition{};
        }
    }
    std::ifstream in(source.path, std::ios::binary);
    SettingsNode header(in);
    to.writeHeader(header);
    const std::string text = keyValueLines(header);
    if (reportWarning(text.size() >= to.headerLength, "Could not write " + name)) {
        return;
    }
    const std::string temporary = source.path + ".tmp";
    std::uint64_t cells = 1;
    for (int a = 0; a < 3; ++a) {
        cells *= static_cast<std::uint64_t>(box.extent(a));
    }
    if (reportWarning(!enoughDiskSpace(diskCheckFolder(temporary), cells * 16 + to.headerLength),
                      "Not enough disk space available to write " + name)) {
        return;
    }
    source.readAll();
    bool written = false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // One target layer at a time: each source row along x repeated four
        // times, the row four times along y.
        const Box& s = from.box;
        const auto nx = static_cast<std::size_t>(s.extent(0));
        const auto ny = static_cast<std::size_t>(s.extent(1));
        for (std::size_t k = 0; k < to.imageCount() && out; ++k) {
            if (!to.enabled[k]) {
                continue;
            }
            const auto fields = static_cast<std::size_t>(to.fieldCounts[k]);
            const std::vector<float>& values = source.block.values[k];
            std::vector<float> layer(fields * nx * ny * kFactor * kFactor);
            for (std::int64_t z = box.lower[2]; z < box.upper[2] && out; ++z) {
                const auto sz = static_cast<std::size_t>((z - box.lower[2]) / kFactor);
                std::size_t at = 0;
                for (std::size_t y = 0; y < ny * kFactor; ++y) {
                    for (std::size_t x = 0; x < nx * kFactor; ++x) {
                        const std::size_t cell = (sz * ny + y / kFactor) * nx + x / kFactor;
                        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(cell * fields), fields,
                                    layer.begin() + static_cast<std::ptrdiff_t>(at));
                        at += fields;
                    }
                }
                out.seekp(static_cast<std::streamoff>(to.fileOffset(k, {box.lower[0], box.lower[1], z})));
                out.write(reinterpret_cast<const char*>(layer.data()), static_cast<std::streamsize>(4 * layer.size()));
            }
        }
        out.close();
        written = !out.fail();
    }
    if (written) {
        std::filesystem::rename(temporary, source.path, error);
        written = !error;
    }
    if (reportWarning(!written, "Could not write " + name)) {
        std::filesystem::remove(temporary, error);
    }
}

}  // namespace tessaro::Ramix
