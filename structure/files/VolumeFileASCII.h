#pragma once

#include "structure/files/VolumeFile.h"

#include <cstdint>

namespace tessaro {

// Text label volumes: line 1 holds nx, ny, nz (and optionally one or three
// voxel lengths), then one unsigned number per voxel, z fastest, then y, x
// slowest. The "vox" variant has a second header line and one character per
// voxel ('S' solid, everything else pore). On reading, numbers are folded
// into 0 to 15 and mapped through the read table; the writer writes the write
// table's number of each material ID.
class VolumeFileASCII : public VolumeFile
{
public:
    explicit VolumeFileASCII(const QString& fileName);

    // 0, 1, ..., 15.
    static const std::int32_t* identityTable();
    // 1 for 0 and 0 for every other value: pore and solid exchanged.
    static const std::int32_t* invertingTable();

    bool isVoxFormat() const { return m_voxFormat; }
    void setVoxFormat(bool vox) { m_voxFormat = vox; }
    // Tables of 16 entries that outlive the object; they are never freed here.
    void setReadTable(const std::int32_t* table) { m_readTable = table; }
    void setWriteTable(const std::int32_t* table) { m_writeTable = table; }
    const std::int32_t* readTable() const { return m_readTable; }
    const std::int32_t* writeTable() const { return m_writeTable; }

    // A number of the file as a material ID: above 15 it is folded (m = v mod
    // 16 becomes 2 for 0, 3 for 1, else m), then mapped through the read table.
    std::int32_t materialOf(std::uint32_t value) const;

    // The voxel length on line 1. The length stays untouched when the line
    // carries none; false when it carries three (the first is delivered).
    bool readVoxelLength(double& length) const;

    bool readFileExtents(int& nx, int& ny, int& nz) override;
    bool hasMaterialIDs() const override { return true; }
    bool read() override;
    bool write() override;

    // Cleared, the numbers are delivered as read (for the grey-value preview
    // of the import) and the source bits follow the largest of them.
    bool mapValues = true;

private:
    bool m_voxFormat = false;
    const std::int32_t* m_readTable;
    const std::int32_t* m_writeTable;
};

}  // namespace tessaro
