/*
 * Ties a file on disk to a layout and a buffer. The constructor needs the path first, because the
 * defaults for box and header length are read from that file, and the layout is then built from
 * both. A caller fills the block with load or readAll, may change values through pressureAt, and
 * writes it back with store.
 */
#include "tools/adaptivesolver/results/FieldFile.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace tessaro::Ramix {

namespace {

// The value of a header key as an unsigned number; 0 when it is missing or
// not a number.
std::uint64_t headerNumber(const std::string& path, const std::string& key)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return 0;
    }
    std::string header;
    char c = 0;
    while (in.get(c) && c != '\0') {
        header += c;
    }
    std::istringstream lines(header);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        std::string value;
        words >> name >> value;
        if (name != key) {
            continue;
        }
        std::uint64_t n = 0;
        // The whole word must be digits: 12a gives 0, and so does an absent value. The first line
        // with the key decides, even if a later one repeats it.
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
        return error == std::errc() && end == value.data() + value.size() ? n : 0;
    }
    return 0;
}

}  // namespace

std::uint64_t readTufHeaderLength(const std::string& path) { return headerNumber(path, "HeaderLength"); }

Box readTufBox(const std::string& path)
{
    Box box;
    const char* keys[3] = {"Nx", "Ny", "Nz"};
    for (int a = 0; a < 3; ++a) {
        box.upper[a] = static_cast<std::int16_t>(headerNumber(path, keys[a]));
    }
    return box;
}

// A file that exists gives the box and header length its header holds
// unless the node names them.
FieldFile::FieldFile(const SettingsNode& node)
    : path(node.value("name", ""))
    , box(fromString<Box>(node.value("interval", toString(readTufBox(path)))))
    , headerLength(fromString<std::uint64_t>(node.value("headerlength", std::to_string(readTufHeaderLength(path)))))
    , layout(std::make_unique<FlowFieldLayout>(node, headerLength, box))
{
}

// A header length named by the node counts too, so a file whose header lacks that key can pass.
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

bool FieldFile::readAll()
{
    block.allocate(*layout, layout->box);
    return readFieldFileAllLayers(block, *layout, path);
}

bool FieldFile::store() const { return writeFieldFile(block, *layout, path); }

float& FieldFile::pressureAt(const std::array<std::int16_t, 3>& point)
{
    const std::size_t image = layout->pressureImage;
    // Fields are interleaved, so with 4 fields per cell, index 10 and pressureField 3 the value is
    // element 43. The block must have been sized by load or readAll first.
    const auto index = static_cast<std::uint64_t>(block.extendedBox.periodicLinearIndex({point[0], point[1], point[2]}));
    return block.values[image][block.fieldCounts[image] * index + layout->pressureField];
}

}  // namespace tessaro::Ramix
