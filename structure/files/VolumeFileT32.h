#pragma once

#include "structure/files/VolumeFile.h"

#include <cstdint>
#include <vector>

namespace tessaro {

// The label file (.t32): the header and trailing map text of the structure
// file, with runs of 32-bit pairs (count, value) per z-row, x slowest. Read
// into a structure grid, each label becomes the material ID of the first
// label range whose inclusive upper bound it does not exceed (0 when none
// does); streamed, the labels stay as they are. The whole-grid exchange of
// label grids is VG32's reading constructor, VG32::writeT32File and
// VG32::writeLabelFiles (with the text label file), defined beside this class.
class VolumeFileT32 : public VolumeFile
{
public:
    explicit VolumeFileT32(const QString& fileName);

    // Upper bounds in increasing order, one material ID each.
    void setLabelRanges(std::vector<std::uint32_t> upperBounds, std::vector<std::int32_t> materialIDs);

    bool readFileExtents(int& nx, int& ny, int& nz) override;
    bool hasMaterialIDs() const override { return true; }
    bool read() override;
    bool write() override;

    std::uint32_t materialIdOf(std::uint32_t label) const;

private:
    std::vector<std::uint32_t> m_upperBounds;
    std::vector<std::int32_t> m_materialIDs;
};

}  // namespace tessaro
