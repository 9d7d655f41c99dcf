#pragma once

#include "structure/files/VolumeFile.h"

#include <cstdint>
#include <vector>

namespace tessaro {

// Grey-value volumes of 8 or 16 bits behind a short text header: a first
// line, "#" lines with "# TYPE: GREY_8|GREY_16" and "# SPACING: dx dy dz",
// then "nx ny nz". The data follow at the end of the file, x slowest, z
// fastest; the header length is found from the file size. Read only.
class VolumeFileIASS : public VolumeFile
{
public:
    explicit VolumeFileIASS(const QString& fileName);

    void setHeaderLength(std::uint32_t headerLength) { m_headerLength = headerLength; }
    void setThresholds(std::vector<std::uint32_t> thresholds, std::vector<std::uint32_t> materials);
    std::int64_t headerLength() const { return m_headerLength; }
    int sourceBits() const { return m_sourceBits; }

    // dx of the "# SPACING:" line; untouched without one.
    bool readVoxelLength(double& length);

    bool readFileExtents(int& nx, int& ny, int& nz) override;
    bool hasMaterialIDs() const override { return false; }
    bool read() override;
    bool write() override { return false; }

private:
    bool parseHeader(int& nx, int& ny, int& nz, bool& spacingFound, double& dx);

    std::int64_t m_headerLength = 0;
    std::vector<std::uint32_t> m_thresholds;
    std::vector<std::uint32_t> m_materials;
};

}  // namespace tessaro
