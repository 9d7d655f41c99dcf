/*
 * Moves one z-slab of the enabled images between memory and a field file. allocate has to run
 * first, because it sets the layer boxes and array sizes that the transfers index with. Reading
 * and writing both go through forEachLayer, which turns each layer into one file offset and one
 * run of floats, so the two directions agree on where a value lives.
 */
#include "tools/adaptivesolver/results/BlockField.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"

#include <algorithm>
#include <fstream>

namespace tessaro::Ramix {

namespace {

std::array<std::int64_t, 3> lowerCorner(const Box& b) { return {b.lower[0], b.lower[1], b.lower[2]}; }

// The three layers in file order.
std::array<const Box*, 3> layersOf(const BlockField& block) { return {&block.lowLayer, &block.middle, &block.highLayer}; }

// move receives the image, a byte offset into the file, then the start and length of the run
// counted in floats, not bytes.
template <typename Move>
void forEachLayer(const BlockField& block, const FieldLayout& layout, bool withMiddle, const Move& move)
{
    const auto layers = layersOf(block);
    for (std::size_t k = 0; k < layout.imageCount(); ++k) {
        if (!layout.enabled[k]) {
            continue;
        }
        for (std::size_t l = 0; l < 3; ++l) {
            const Box& layer = *layers[l];
            // The bottom slab has an empty low layer, which is dropped here.
            if ((l == 1 && !withMiddle) || layer.volume() <= 0) {
                continue;
            }
            // With 2 fields and layers of 4 x 4 cells, a middle that begins one layer up starts at
            // float 2 * 16 = 32.
            const std::uint64_t first =
                block.fieldCounts[k] * static_cast<std::uint64_t>(block.extendedBox.periodicLinearIndex(lowerCorner(layer)));
            const std::uint64_t count = block.fieldCounts[k] * static_cast<std::uint64_t>(layer.volume());
            move(k, layout.fileOffset(k, lowerCorner(layer)), first, count);
        }
    }
}

bool readLayers(BlockField& block, const FieldLayout& layout, const std::string& path, bool readMiddle, bool zero)
{
    const RuntimeTimer timer("reading " + toString(block.extendedBox) + " from " + fileNameOf(path));
    // Zeroed before the open: a failed read must not leave a slab holding
    // the previous slab's values.
    if (zero) {
        for (std::size_t k = 0; k < layout.imageCount(); ++k) {
            if (layout.enabled[k]) {
                std::fill(block.values[k].begin(), block.values[k].end(), 0.0f);
            }
        }
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    forEachLayer(block, layout, readMiddle, [&](std::size_t k, std::uint64_t offset, std::uint64_t first, std::uint64_t count) {
        // A layer beyond the end of the file keeps its values.
        in.clear();
        // Seeking does nothing while the fail bit is set, so without the clear one short read
        // would also stop the layers after it.
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(reinterpret_cast<char*>(block.values[k].data() + first), static_cast<std::streamsize>(4 * count));
    });
    return true;
}

}  // namespace

void BlockField::allocate(const FieldLayout& layout, const Box& slab)
{
    box = slab;
    extendedBox = slab;
    if (!(slab == layout.box)) {
        extendedBox.upper[2] = static_cast<std::int16_t>(extendedBox.upper[2] + 1);
    }
    // Upper bounds are exclusive. In a file spanning z 0 to 16, slab 8 to 12 extends to 13 and
    // splits into 8-9, 9-12 and 12-13; slab 0 to 4 has d = 0, so its low layer is empty and the
    // middle is 0-4.
    const std::int16_t d = slab.lower[2] != layout.box.lower[2] ? 1 : 0;
    lowLayer = middle = highLayer = extendedBox;
    lowLayer.upper[2] = static_cast<std::int16_t>(extendedBox.lower[2] + d);
    middle.lower[2] = static_cast<std::int16_t>(extendedBox.lower[2] + d);
    middle.upper[2] = static_cast<std::int16_t>(extendedBox.upper[2] - 1);
    highLayer.lower[2] = static_cast<std::int16_t>(extendedBox.upper[2] - 1);
    fieldCounts = layout.fieldCounts;
    values.resize(layout.imageCount());
    for (std::size_t k = 0; k < layout.imageCount(); ++k) {
        if (layout.enabled[k]) {
            values[k].resize(static_cast<std::size_t>(fieldCounts[k] * static_cast<std::uint64_t>(extendedBox.volume())), 0.0f);
        }
    }
}

bool readFieldFile(BlockField& block, const FieldLayout& layout, const std::string& path, bool readMiddle)
{
    // Skipping the middle goes with zeroing, so that layer holds 0 instead of the previous slab's
    // values.
    return readLayers(block, layout, path, readMiddle, !readMiddle);
}

bool readFieldFileAllLayers(BlockField& block, const FieldLayout& layout, const std::string& path)
{
    return readLayers(block, layout, path, true, false);
}

bool writeFieldFile(const BlockField& block, const FieldLayout& layout, const std::string& path)
{
    const RuntimeTimer timer("writing " + toString(block.extendedBox) + " to   " + fileNameOf(path));
    // Opening for both input and output neither creates nor truncates the file, so the bytes of
    // other slabs survive.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!out) {
        return false;
    }
    forEachLayer(block, layout, true, [&](std::size_t k, std::uint64_t offset, std::uint64_t first, std::uint64_t count) {
        out.seekp(static_cast<std::streamoff>(offset));
        out.write(reinterpret_cast<const char*>(block.values[k].data() + first), static_cast<std::streamsize>(4 * count));
    });
    // Closing flushes buffered bytes, so a late write error still shows in the result.
    out.close();
    return !out.fail();
}

std::string fileNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tessaro::Ramix
