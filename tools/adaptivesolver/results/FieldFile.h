#pragma once

#include "tools/adaptivesolver/results/BlockField.h"
#include "tools/adaptivesolver/results/FieldLayout.h"
#include "tools/adaptivesolver/setup/Interval.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tessaro::Ramix {

class SettingsNode;

// A velocity/pressure file as the result actions stream it: its path, its
// layout (from the node's "name", "interval" and "headerlength", these two
// by default from the header of an existing file) and the slab buffer. The
// header itself is written by the file's writer.
struct FieldFile {
    explicit FieldFile(const SettingsNode& node);

    std::string path;
    Box box;
    std::uint64_t headerLength = 0;
    std::unique_ptr<FlowFieldLayout> layout;
    BlockField block;

    // The file opens for reading and has a header.
    bool isReadable() const;
    // Sizes the block for the box and reads all of its layers.
    void load(const Box& slab);
    // The whole file into the block at once; false when it does not open.
    bool readAll();
    // Writes the block back; false when that fails.
    bool store() const;
    // The pressure value of a point of the loaded block.
    float& pressureAt(const std::array<std::int16_t, 3>& point);
};

// The values of a field file's header (key and value separated by blanks,
// one pair a line, up to the first zero byte): "HeaderLength", and the box
// (0,0,0)(Nx,Ny,Nz). 0 and the zero box when the file cannot be opened or
// a value is missing or not a number.
std::uint64_t readTufHeaderLength(const std::string& path);
Box readTufBox(const std::string& path);

}  // namespace tessaro::Ramix
