#pragma once

#include "structure/files/VolumeFile.h"
#include "structure/materials/ConstituentMaterial.h"

#include <array>

namespace tessaro {

class SettingsMap;

// The structure file (.tst): the 4-bit material IDs of a VG as byte pairs
// (count 1..255, material ID) per z-row, x slowest, then y, then a settings-map
// text with VoxelLength and, when known, the constituent materials of the 16
// material IDs. A whole file is read by fetching 1 MiB chunks on a pool thread
// while the calling thread decodes slabs of 64 x-slices, which an OpenMP loop
// packs into the grid; sub-boxes and stream targets take a row-by-row path.
// Files are written to a temporary file that replaces the target only when
// the whole file was written.
class VolumeFileTST : public VolumeFile
{
public:
    using MaterialList = std::array<ConstituentMaterial, 16>;

    explicit VolumeFileTST(const QString& fileName);

    void setConstituentMaterials(const MaterialList& materials);
    MaterialList getConstituentMaterials() const { return m_materials; }
    bool hasConstituentMaterials() const { return m_hasMaterials; }

    bool readFileExtents(int& nx, int& ny, int& nz) override;
    bool hasMaterialIDs() const override { return true; }
    bool read() override;
    bool write() override;

private:
    // Voxel length and materials from the map text at the file position.
    // False, with a message, when the map text is damaged or cut short.
    bool takeMap(std::FILE* file, std::uint32_t mapOffset);
    bool readWholeFile(std::FILE* file, std::int64_t dataLength);
    bool readRows(std::FILE* file, std::int64_t dataLength);

    bool m_hasMaterials = false;
    MaterialList m_materials;
};

}  // namespace tessaro
