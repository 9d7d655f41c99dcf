#include "tools/adaptivesolver/driver/GeometryInput.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <algorithm>
#include <string>

namespace tessaro::Ramix {

GeometryInput::GeometryInput(const Box& partitionCube, const SettingsNode& input)
{
    std::int16_t edge = 0;
    for (int a = 0; a < 3; ++a) {
        edge = std::max(edge, partitionCube.extent(a));
    }
    for (int bit = 0; edge != 0 && ((edge >> bit) & 1) == 0; ++bit) {
        levels = bit + 1;
    }
    const std::string size = input.value("max_cell_size", "0");
    maxCellSize = fromString<std::int32_t>(size);
    // Outside 0 to 6 the limit 2^(6 - size) would be a fraction or wrap.
    reportError(maxCellSize < 0 || maxCellSize > 6, "MaxCellSize must lie between 0 and 6, not " + size);

    const auto count = fromString<std::uint64_t>(input.value("geometrys", "0"));
    for (std::uint64_t k = 1; k <= count; ++k) {
        const SettingsNode& entry = input.child("geometry" + std::to_string(k));
        if (entry.children().empty()) {
            continue;
        }
        const SettingsNode& source = *entry.children().front();
        if (source.name() == "tst") {
            structureEmbed = fromString<std::int16_t>(source.value("embed", "1"));
            structureSource = std::make_unique<StructureSource>(source);
        } else if (source.name() == "tfr") {
            resistivityEmbed = fromString<std::int16_t>(source.value("embed", "1"));
            resistivitySource = std::make_unique<ResistivitySource>(source);
        }
    }
}

namespace {

// The box clipped into the source's box; false when nothing is left.
bool clipInto(const Box& box, const Box& source, Box& clipped)
{
    for (int a = 0; a < 3; ++a) {
        clipped.lower[a] = std::max(box.lower[a], source.lower[a]);
        clipped.upper[a] = std::min(box.upper[a], source.upper[a]);
        if (clipped.upper[a] <= clipped.lower[a]) {
            return false;
        }
    }
    return true;
}

template <typename Test>
bool anyVoxel(const Box& b, const Test& test)
{
    for (int x = b.lower[0]; x < b.upper[0]; ++x) {
        for (int y = b.lower[1]; y < b.upper[1]; ++y) {
            for (int z = b.lower[2]; z < b.upper[2]; ++z) {
                if (test(x, y, z)) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool inside(const Box& box, const Box& source)
{
    for (int a = 0; a < 3; ++a) {
        if (box.lower[a] < source.lower[a] || box.upper[a] > source.upper[a] || box.upper[a] <= box.lower[a]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool GeometryInput::containsClosed(const Box& structureBox, const Box& resistivityBox) const
{
    Box b;
    if (structureSource && clipInto(structureBox, structureSource->interval(), b) &&
        anyVoxel(b, [&](int x, int y, int z) { return structureSource->isSolid(x, y, z); })) {
        return true;
    }
    return resistivitySource && clipInto(resistivityBox, resistivitySource->interval(), b) &&
        anyVoxel(b, [&](int x, int y, int z) { return resistivitySource->isResistive(x, y, z); });
}

bool GeometryInput::isBlank(const Box& box) const
{
    if (!structureSource || !inside(box, structureSource->interval())) {
        return false;
    }
    if (anyVoxel(box, [&](int x, int y, int z) { return !structureSource->isSolid(x, y, z); })) {
        return false;
    }
    Box b;
    return !(resistivitySource && clipInto(box, resistivitySource->interval(), b) &&
             anyVoxel(b, [&](int x, int y, int z) { return resistivitySource->isResistive(x, y, z); }));
}

}  // namespace tessaro::Ramix
