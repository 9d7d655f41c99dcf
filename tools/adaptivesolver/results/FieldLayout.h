#pragma once

#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/setup/Interval.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::Ramix {

class SettingsNode;

// The place of a field's value in its cell: per axis 0 the centre, -1 the
// lower face, +1 the upper face.
using GridPosition = DirectionTriple;

// Where the values of a binary field file lie: after the header, image
// after image; within an image cell after cell (x fastest, then y, then z)
// with the image's fields interleaved, each a 32-bit float. Built from the
// node that describes the file; the kinds differ in the field names they
// recognise. Read-only once built.
class FieldLayout {
public:
    Box box;
    std::uint64_t headerLength = 0;
    std::uint64_t direction = 0;
    std::vector<std::string> imageNames;
    std::vector<std::vector<std::string>> fieldNames;
    std::vector<std::vector<std::string>> units;
    std::vector<std::vector<GridPosition>> gridPositions;
    std::vector<std::uint64_t> imageOffsets;
    std::vector<std::uint64_t> fieldCounts;
    std::vector<bool> enabled;

    std::size_t imageCount() const { return imageNames.size(); }
    // The byte offset of image k's first value at point p, wrapped once per
    // axis into the box.
    std::uint64_t fileOffset(std::size_t image, const std::array<std::int64_t, 3>& p) const;

protected:
    struct Recognised {
        const char* name;
        const char* unit;
        GridPosition position;
    };
    // Reads the common part; found(r, image, field) is told each recognised
    // field (the last one of a name wins).
    template <typename Found>
    void read(const SettingsNode& node, std::uint64_t header, const Box& fileBox, const std::vector<Recognised>& names,
              const Found& found);
};

// "Pressure", "VelocityX", "VelocityY", "VelocityZ"; the face weights of
// the writers by face code (bit 2a: the cell's lower bound on axis a is the
// box's, bit 2a+1 the upper bound).
class FlowFieldLayout : public FieldLayout {
public:
    FlowFieldLayout(const SettingsNode& node, std::uint64_t header, const Box& fileBox);

    std::array<std::uint64_t, 3> velocityImage{};
    std::uint64_t pressureImage = 0;
    std::array<std::uint64_t, 3> velocityField{};
    std::uint64_t pressureField = 0;
    std::array<double, 64> cellWeights{};
    std::array<std::array<double, 2>, 64> faceWeightsZ{};
    std::array<std::array<double, 2>, 64> faceWeightsY{};
    std::array<std::array<double, 2>, 64> faceWeightsX{};

    // Sets the standard keys of a velocity/pressure file's header in the
    // node, in their order; a key the node holds keeps its place.
    void writeHeader(SettingsNode& node) const;
};

// One recognised scalar field: "Pressure" or "Resistivity".
class ScalarFieldLayout : public FieldLayout {
public:
    std::uint64_t valueImage = 0;
    std::uint64_t valueField = 0;
    std::array<double, 64> cellWeights{};

protected:
    ScalarFieldLayout(const SettingsNode& node, std::uint64_t header, const Box& fileBox, const Recognised& name);
};

class PressureFieldLayout : public ScalarFieldLayout {
public:
    PressureFieldLayout(const SettingsNode& node, std::uint64_t header, const Box& fileBox);
};

class ResistivityFieldLayout : public ScalarFieldLayout {
public:
    ResistivityFieldLayout(const SettingsNode& node, std::uint64_t header, const Box& fileBox);
};

// "left"/"right", "front"/"back", "bottom"/"top" for the first offset
// that is not 0, else "center".
std::string gridPositionName(const GridPosition& position);
// The elements separated by "," with no blanks.
std::string joinList(const std::vector<std::string>& list);
std::string joinList(const std::vector<std::uint64_t>& list);
std::string joinList(const std::vector<float>& list);
std::string joinList(const std::vector<GridPosition>& list);

}  // namespace tessaro::Ramix
