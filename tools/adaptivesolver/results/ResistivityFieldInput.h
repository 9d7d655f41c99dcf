#pragma once

#include "tools/adaptivesolver/results/FieldLayout.h"
#include "tools/adaptivesolver/setup/BoundarySetup.h"
#include "tools/adaptivesolver/setup/Interval.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::Ramix {

class SettingsNode;
struct ResistivityReader;

// A field file of one recognised scalar per voxel after its header ("name",
// "interval", the "image" list that names the field, optionally
// "headerlength"), with the element's boundary settings beside it: only the
// keys the element holds are recorded as the run's, since an element
// without them would reset the run's boundary keys to their defaults. The header
// length comes from the node or else from the file's own header; the box
// from "interval" or else from the header's extents. Fatal: "Could not open
// TUF file" (no file, or no header length), and a file shorter than its
// layout or without the field, naming the file. load() reads the values;
// the queries need it.
class ScalarFieldInput {
public:
    ~ScalarFieldInput();

    BoundarySetup boundaries;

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

protected:
    // kind names the file in messages ("flow-resistivity", "pressure").
    template <typename Layout>
    ScalarFieldInput(const SettingsNode& element, const Layout*, const char* field, const char* kind);

private:
    std::string path_;
    std::string kind_;
    std::unique_ptr<ScalarFieldLayout> layout_;
    std::vector<double> values_;
};

// The flow resistivity of a "tfr" element: the "Resistivity" field.
class ResistivityFieldInput : public ScalarFieldInput {
public:
    explicit ResistivityFieldInput(const SettingsNode& element);
};

// A pressure field file: the "Pressure" field.
class PressureFieldInput : public ScalarFieldInput {
public:
    explicit PressureFieldInput(const SettingsNode& element);
};

}  // namespace tessaro::Ramix
