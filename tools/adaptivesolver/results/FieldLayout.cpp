/*
 * Turns a settings node into byte positions in a binary float file, and back into header keys.
 * Each constructor calls read with the names it knows; read fills the lists and offsets in one
 * walk over the node and calls back for every recognised field, so that the constructor can store
 * where it sits. fileOffset and writeHeader then use what was stored. The per-image lists run in
 * parallel: an index means the same image in all of them.
 */
#include "tools/adaptivesolver/results/FieldLayout.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/InputStage.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <sstream>

namespace tessaro::Ramix {

namespace {

// The first blank-separated word is "true" or "1".
bool enabledFlag(const std::string& text)
{
    // Case matters, and empty text gives false.
    std::istringstream in(text);
    std::string word;
    in >> word;
    return word == "true" || word == "1";
}

}  // namespace

std::uint64_t FieldLayout::fileOffset(std::size_t image, const std::array<std::int64_t, 3>& p) const
{
    const auto linear = static_cast<std::uint64_t>(box.periodicLinearIndex(p));
    // Four bytes a float: an image starting at 1024 with 3 fields has cell 10 at 1024 + 4 * 3 * 10
    // = 1144.
    return imageOffsets[image] + 4 * fieldCounts[image] * linear;
}

// found receives a reference to an element of names itself, not to a copy; FlowFieldLayout relies
// on that to work out the element's index.
template <typename Found>
void FieldLayout::read(const SettingsNode& node, std::uint64_t header, const Box& fileBox,
                       const std::vector<Recognised>& names, const Found& found)
{
    box = fileBox;
    headerLength = header;
    direction = fromString<std::uint64_t>(node.value("direction", "0"));
    // Starts with the first image's offset and gains one entry per image, so the extra last entry
    // is the end of the data. A header of 1024, 10 cells and images of 1 and 3 fields give 1024,
    // 1064, 1184.
    imageOffsets = {headerLength};
    // This count sizes the lists that the walk below indexes, so both must see the same entries.
    const auto n = static_cast<std::size_t>(SettingsNode::listCount(node, "image"));
    imageNames.assign(n, {});
    fieldNames.assign(n, {});
    units.assign(n, {});
    gridPositions.assign(n, {});
    fieldCounts.assign(n, 0);
    enabled.assign(n, false);
    const auto cells = static_cast<std::uint64_t>(box.volume());
    std::size_t i = 0;
    SettingsNode::forEachListEntry(node, "image", [&](const SettingsNode& image) {
        const auto count = static_cast<std::size_t>(SettingsNode::listCount(image, "field"));
        fieldCounts[i] = count;
        fieldNames[i].assign(count, {});
        units[i].assign(count, {});
        gridPositions[i].assign(count, {});
        imageNames[i] = image.value("name", "");
        enabled[i] = enabledFlag(image.value("enabled", ""));
        std::size_t j = 0;
        SettingsNode::forEachListEntry(image, "field", [&](const SettingsNode& field) {
            const Recognised* match = nullptr;
            for (const Recognised& r : names) {
                if (field.nodeValue() == r.name) {
                    match = &r;
                }
            }
            if (match != nullptr) {
                fieldNames[i][j] = match->name;
                units[i][j] = match->unit;
                gridPositions[i][j] = match->position;
                found(*match, i, j);
            }
            // An unrecognised field keeps an empty name and unit but still takes its place, so the
            // positions of the fields after it stay right.
            ++j;
        });
        imageOffsets.push_back(imageOffsets[i] + count * cells * 4);
        ++i;
    });
}

FlowFieldLayout::FlowFieldLayout(const SettingsNode& node, std::uint64_t header, const Box& fileBox)
{
    // The order matters: the callback takes entry 0 as the pressure and entries 1 to 3 as the x, y
    // and z velocity.
    const std::vector<Recognised> names{{"Pressure", "Pa", {0, 0, 0, 0}},
                                        {"VelocityX", "m/s", {-1, 0, 0, 0}},
                                        {"VelocityY", "m/s", {0, -1, 0, 0}},
                                        {"VelocityZ", "m/s", {0, 0, -1, 0}}};
    read(node, header, fileBox, names, [this, &names](const Recognised& r, std::size_t i, std::size_t j) {
        const auto k = static_cast<std::size_t>(&r - names.data());
        if (k == 0) {
            pressureImage = i;
            pressureField = j;
        } else {
            velocityImage[k - 1] = i;
            velocityField[k - 1] = j;
        }
    });
    // Indexed by face code like the face weights, but a value at the cell centre takes full weight
    // whatever the code.
    cellWeights.fill(1.0);
    // A face inside the box takes half from each of its two cells; one on
    // the box's lower side all of the cell inside, one on the upper side
    // nothing from the cell below it.
    for (std::size_t c = 0; c < 64; ++c) {
        // Code 1 gives x the pair {1, 0.5} and code 3 {1, 0}, while y and z stay at {0.5, 0.5}.
        const auto pair = [c](int axis) {
            return std::array<double, 2>{((c >> (2 * axis)) & 1u) != 0 ? 1.0 : 0.5,
                                         ((c >> (2 * axis + 1)) & 1u) != 0 ? 0.0 : 0.5};
        };
        faceWeightsX[c] = pair(0);
        faceWeightsY[c] = pair(1);
        faceWeightsZ[c] = pair(2);
    }
}

ScalarFieldLayout::ScalarFieldLayout(const SettingsNode& node, std::uint64_t header, const Box& fileBox,
                                     const Recognised& name)
{
    read(node, header, fileBox, {name}, [this](const Recognised&, std::size_t i, std::size_t j) {
        valueImage = i;
        valueField = j;
    });
    cellWeights.fill(1.0);
}

PressureFieldLayout::PressureFieldLayout(const SettingsNode& node, std::uint64_t header, const Box& fileBox)
    : ScalarFieldLayout(node, header, fileBox, {"Pressure", "Pa", {0, 0, 0, 0}})
{
}

ResistivityFieldLayout::ResistivityFieldLayout(const SettingsNode& node, std::uint64_t header, const Box& fileBox)
    : ScalarFieldLayout(node, header, fileBox, {"Resistivity", "kg/s/m^3", {0, 0, 0, 0}})
{
}

namespace {

template <typename T, typename Text>
std::string joined(const std::vector<T>& list, const Text& text)
{
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // An empty element still gets its comma, so unrecognised names show as gaps: a,,b.
        out += (i == 0 ? "" : ",") + text(list[i]);
    }
    return out;
}

}  // namespace

std::string gridPositionName(const GridPosition& position)
{
    if (position.x != 0) {
        return position.x == -1 ? "left" : "right";
    }
    if (position.y != 0) {
        return position.y == -1 ? "front" : "back";
    }
    if (position.z != 0) {
        return position.z == -1 ? "bottom" : "top";
    }
    return "center";
}

std::string joinList(const std::vector<std::string>& list)
{
    return joined(list, [](const std::string& s) { return s; });
}

std::string joinList(const std::vector<std::uint64_t>& list)
{
    return joined(list, [](std::uint64_t n) { return std::to_string(n); });
}

std::string joinList(const std::vector<float>& list)
{
    // A stream drops trailing zeros, giving 0.5 where std::to_string gives 0.500000.
    return joined(list, [](float v) {
        std::ostringstream out;
        out << v;
        return out.str();
    });
}

std::string joinList(const std::vector<GridPosition>& list) { return joined(list, gridPositionName); }

void FlowFieldLayout::writeHeader(SettingsNode& node) const
{
    const auto set = [&node](const std::string& key, const std::string& value) { node.valueRef(key) = value; };
    // The extents are 16-bit differences, as the box's bounds are.
    const auto extent = [this](int a) {
        // The subtraction is done in int, so bounds -20000 and 20000 give 40000, which fits the
        // unsigned type but not the signed one. Only the size is written, not the lower corner.
        return std::to_string(static_cast<std::uint16_t>(box.upper[a] - box.lower[a]));
    };
    set("TufVersion", "VAP1");
    set("HeaderLength", std::to_string(headerLength));
    set("TessaroEdition", "2017");
    set("NameOfCreator", "Ramix");
    set("Nx", extent(0));
    set("Ny", extent(1));
    set("Nz", extent(2));
    set("ComputationDirection", directionName(static_cast<int>(direction)));
    set("NumberOfImages", std::to_string(imageCount()));
    set("NamesOfImages", joinList(imageNames));
    set("EntriesOfImages", joinList(fieldCounts));
    for (std::size_t i = 0; i < imageCount(); ++i) {
        const std::string prefix = "Image" + std::to_string(i + 1) + ":";
        // Decided by the number of fields alone, whatever their names.
        if (fieldNames[i].size() == 3) {
            set(prefix + "Meaning", "vector");
        }
        set(prefix + "Names", joinList(fieldNames[i]));
        set(prefix + "Types", joinList(std::vector<std::string>(static_cast<std::size_t>(fieldCounts[i]), "float")));
        set(prefix + "Grids", joinList(gridPositions[i]));
        set(prefix + "Units", joinList(units[i]));
    }
}

}  // namespace tessaro::Ramix
