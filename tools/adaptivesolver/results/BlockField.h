#pragma once

#include "tools/adaptivesolver/results/FieldLayout.h"
#include "tools/adaptivesolver/setup/Interval.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::Ramix {

// The values of one z-slab of a field file, with one more layer above it
// (unless the slab is the whole file): the values a slab's cells put on
// their upper z faces land in that layer, which is the next slab's first.
// Per enabled image the values of the extended box, cell after cell (x
// fastest), the image's fields interleaved. A slab spans the file's whole x
// and y range, so each layer is one run of bytes in the file.
struct BlockField {
    std::vector<std::uint64_t> fieldCounts;
    std::vector<std::vector<float>> values;
    Box box;
    Box extendedBox;
    Box lowLayer;
    Box middle;
    Box highLayer;

    // Sets the boxes for the slab and sizes the arrays of the enabled
    // images, keeping the values that fit and zeroing new ones.
    void allocate(const FieldLayout& layout, const Box& slab);
};

// Reads the slab's layers of every enabled image from the file; without
// readMiddle only the low and high layers, everything else 0. A layer past
// the end of the file reads as nothing (an accumulated file is written
// slab by slab). False when the file cannot be opened.
bool readFieldFile(BlockField& block, const FieldLayout& layout, const std::string& path, bool readMiddle);
// All three layers, without zeroing.
bool readFieldFileAllLayers(BlockField& block, const FieldLayout& layout, const std::string& path);
// Writes all three layers of every enabled image into the existing file.
// False when it cannot be opened or a write fails.
bool writeFieldFile(const BlockField& block, const FieldLayout& layout, const std::string& path);

// The part of a path after its last "/".
std::string fileNameOf(const std::string& path);

}  // namespace tessaro::Ramix
