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

// The place of a cell's field value in a loaded block; null when the image
// is not held.
float* fieldValue(FieldFile& file, const std::array<std::int16_t, 3>& cell, std::uint64_t image, std::uint64_t field)
{
    std::vector<float>& values = file.block.values[image];
    if (values.empty()) {
        return nullptr;
    }
    const auto index = static_cast<std::uint64_t>(file.block.extendedBox.periodicLinearIndex({cell[0], cell[1], cell[2]}));
    return &values[file.block.fieldCounts[image] * index + field];
}

// The four fields of a cell as (image, field) pairs, in the order of the
// refined values.
std::array<std::array<std::uint64_t, 2>, 4> refinedFields(const FlowFieldLayout& layout)
{
    return {{{layout.pressureImage, layout.pressureField},
             {layout.velocityImage[2], layout.velocityField[2]},
             {layout.velocityImage[1], layout.velocityField[1]},
             {layout.velocityImage[0], layout.velocityField[0]}}};
}

}  // namespace

void storeTargetCell(FieldFile& target, const std::array<std::int16_t, 3>& cell, const RefinedCellValues& values)
{
    const auto fields = refinedFields(*target.layout);
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (float* to = fieldValue(target, cell, fields[f][0], fields[f][1])) {
            *to = values[f];
        }
    }
}

void copySourceCell(FieldFile& source, FieldFile& target, const std::array<std::int16_t, 3>& cell)
{
    RefinedCellValues values{};
    const auto fields = refinedFields(*source.layout);
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const float* from = fieldValue(source, cell, fields[f][0], fields[f][1]);
        values[f] = from != nullptr ? *from : 0.0f;
    }
    std::array<std::int16_t, 3> to{};
    for (int dz = 0; dz < kFactor; ++dz) {
        to[2] = static_cast<std::int16_t>(cell[2] * kFactor + dz);
        for (int dy = 0; dy < kFactor; ++dy) {
            to[1] = static_cast<std::int16_t>(cell[1] * kFactor + dy);
            for (int dx = 0; dx < kFactor; ++dx) {
                to[0] = static_cast<std::int16_t>(cell[0] * kFactor + dx);
                storeTargetCell(target, to, values);
            }
        }
    }
}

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
        std::ofstream header(temporary, std::ios::binary | std::ios::trunc);
        header << text;
        header.close();
        written = !header.fail();
    }
    {
        // One source layer at a time: its cells fill four target layers,
        // which go into the new file before the next source layer.
        std::fstream out(temporary, std::ios::binary | std::ios::in | std::ios::out);
        const Box& s = from.box;
        for (std::int16_t z = s.lower[2]; z < s.upper[2] && written && out; ++z) {
            Box slab = box;
            slab.lower[2] = static_cast<std::int16_t>(z * kFactor);
            slab.upper[2] = static_cast<std::int16_t>(z * kFactor + kFactor);
            target.block.allocate(to, slab);
            for (auto& values : target.block.values) {
                std::fill(values.begin(), values.end(), 0.0f);
            }
            for (std::int16_t y = s.lower[1]; y < s.upper[1]; ++y) {
                for (std::int16_t x = s.lower[0]; x < s.upper[0]; ++x) {
                    copySourceCell(source, target, {x, y, z});
                }
            }
            const auto cells = static_cast<std::size_t>(slab.volume());
            for (std::size_t k = 0; k < to.imageCount() && out; ++k) {
                if (!to.enabled[k]) {
                    continue;
                }
                out.seekp(static_cast<std::streamoff>(to.fileOffset(k, {slab.lower[0], slab.lower[1], slab.lower[2]})));
                out.write(reinterpret_cast<const char*>(target.block.values[k].data()),
                          static_cast<std::streamsize>(4 * cells * to.fieldCounts[k]));
            }
        }
        out.close();
        written = written && !out.fail();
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
