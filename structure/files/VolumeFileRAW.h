#pragma once

#include "structure/files/VolumeFile.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace tessaro {

// Headerless volumes of unsigned little-endian grey values, x fastest, after
// headerLength skipped bytes; the value width (1, 2 or 4 bytes) follows from
// the file size and the extents, which the caller gives with setExtents().
// Read into a structure grid, a value becomes the material of the first
// threshold not below it. Written as one byte per voxel, the material ID.
class VolumeFileRAW : public VolumeFile
{
public:
    explicit VolumeFileRAW(const QString& fileName);

    void setHeaderLength(std::uint32_t headerLength) { m_headerLength = headerLength; }
    // Upper bounds of the grey-value classes, searched in the order given,
    // and the material ID of each class.
    void setThresholds(std::vector<std::uint32_t> thresholds, std::vector<std::uint32_t> materials);
    // The material of the first threshold >= value; a value above every
    // threshold stays as it is.
    std::uint32_t classify(std::uint32_t value) const;

    bool readFileExtents(int& nx, int& ny, int& nz) override;
    bool hasMaterialIDs() const override { return false; }
    bool read() override;
    bool write() override;

protected:
    // One byte per voxel, x fastest, the byte of each material ID taken from the table.
    bool writeBytes(const QString& fileName, const char* progressTitle, const unsigned char (&table)[16]) const;

    std::int64_t m_headerLength = 0;
    std::vector<std::uint32_t> m_thresholds;
    std::vector<std::uint32_t> m_materials;

private:
    // Reads row y of slice z of the sub-box into values; w bytes a value.
    bool readRow(std::FILE* file, int w, int y, int z, std::vector<unsigned char>& bytes,
                 std::vector<std::uint32_t>& values) const;
};

}  // namespace tessaro
