#pragma once

#include "tools/adaptivesolver/results/FieldLayout.h"
#include "tools/adaptivesolver/setup/Interval.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::Ramix {

class SettingsNode;
struct ResistivityReader;

// The flow resistivity of a "tfr" settings element ("name", "interval",
// the "image" list that names the "Resistivity" field, optionally
// "headerlength"): a field file of one 32-bit float per voxel after its
// header. The header length comes from the node or else from the file's
// own header; the box from "interval" or else from the header's extents.
// Fatal: "Could not open TUF file" (no file, or no header length), and a
// file shorter than its layout or without the field, naming the file.
// load() reads the values; the queries need it.
class ResistivityFieldInput {
public:
    explicit ResistivityFieldInput(const SettingsNode& element);
    ~ResistivityFieldInput();

    const Box& interval() const { return layout_->box; }
    void load();

    // The value at a voxel of the box.
    double value(int x, int y, int z) const
    {
        const Box& b = interval();
        const std::int64_t i = (std::int64_t(z - b.lower[2]) * b.extent(1) + (y - b.lower[1])) * b.extent(0)
            + (x - b.lower[0]);
        return values_[static_cast<std::size_t>(i)];
    }
    // A voxel that holds a porous medium: any value but exactly 0 (NaN too).
    bool isResistive(int x, int y, int z) const { return !(value(x, y, z) == 0.0); }
    // Whether the value changes along the axis inside the box (clipped to
    // the source's box), compared exactly: a NaN differs from everything.
    bool changesAlong(const Box& box, int axis) const;
    // The reader of the tree fill for a box: its part inside the source.
    void readInto(ResistivityReader& reader, const Box& box) const;

private:
    std::string path_;
    std::unique_ptr<ResistivityFieldLayout> layout_;
    std::vector<double> values_;
};

}  // namespace tessaro::Ramix
