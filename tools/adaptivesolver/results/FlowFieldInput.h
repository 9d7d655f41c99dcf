#pragma once

#include "tools/adaptivesolver/results/BlockField.h"
#include "tools/adaptivesolver/results/FieldLayout.h"
#include "tools/adaptivesolver/setup/BoundarySetup.h"
#include "tools/adaptivesolver/setup/Interval.h"

#include <memory>
#include <string>

namespace tessaro::Ramix {

class SettingsNode;
struct FieldReader;

// The velocity/pressure file of a "vap" settings element ("name",
// "interval", the "image" list that names "Pressure", "VelocityX",
// "VelocityY" and "VelocityZ", optionally "headerlength"). The header
// length comes from the node or else from the file's header, the box from
// "interval" or else from the header's extents. Fatal: "Could not open TUF
// file" (no file, or no header length); naming the file: extents in the
// header that differ from the box, an image count that differs from the
// header's, values typed other than "float", a field missing from the
// description, a file shorter than its layout. The values are read slab by slab.
// The element's own boundary settings are kept beside the file (only the
// keys it holds are recorded as the run's).
class FlowFieldInput {
public:
    explicit FlowFieldInput(const SettingsNode& element);
    ~FlowFieldInput();

    BoundarySetup boundaries;

    const Box& interval() const { return layout_->box; }
    // Ends the run unless the box lies inside the file's box: every cell the
    // entry fills needs the file's values.
    void requireCovers(const Box& box) const;
    // The reader of the tree fill for a box: per voxel of its part inside
    // the file the pressure and, per axis, the values on the voxel's lower
    // and upper faces (the file holds each velocity on the lower face; the
    // upper one is the next voxel's, wrapped at the file's end as the writer
    // wraps it).
    void readInto(FieldReader& reader, const Box& box);

private:
    std::string path_;
    std::unique_ptr<FlowFieldLayout> layout_;
    BlockField block_;
};

}  // namespace tessaro::Ramix
