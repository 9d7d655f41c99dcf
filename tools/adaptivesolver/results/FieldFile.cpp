#include "tools/adaptivesolver/results/FieldFile.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <fstream>

namespace tessaro::Ramix {

FieldFile::FieldFile(const SettingsNode& node)
    : path(node.value("name", ""))
    , box(fromString<Box>(node.value("interval", "(0,0,0)(0,0,0)")))
    , headerLength(fromString<std::uint64_t>(node.value("headerlength", "0")))
    , layout(std::make_unique<FlowFieldLayout>(node, headerLength, box))
{
}

bool FieldFile::isReadable() const
{
    const std::ifstream in(path, std::ios::binary);
    return in.good() && headerLength != 0;
}

void FieldFile::load(const Box& slab)
{
    block.allocate(*layout, slab);
    readFieldFile(block, *layout, path, true);
}

bool FieldFile::store() const { return writeFieldFile(block, *layout, path); }

float& FieldFile::pressureAt(const std::array<std::int16_t, 3>& point)
{
    const std::size_t image = layout->pressureImage;
    const auto index = static_cast<std::uint64_t>(block.extendedBox.periodicLinearIndex({point[0], point[1], point[2]}));
    return block.values[image][block.fieldCounts[image] * index + layout->pressureField];
}

}  // namespace tessaro::Ramix
