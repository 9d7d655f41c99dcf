#pragma once

#include "tools/fftsolver/output/DataWriter.h"

namespace tessaro::fft {

// Legacy VTK, binary structured points: a few header lines, then each field
// as a block of big-endian values, at the voxels (CELL_DATA) or at the grid
// points (POINT_DATA, one layer more per axis). The file name is used as given.
class VtkWriter : public DataWriter
{
public:
    VtkWriter(const std::string& fileName, bool pointData, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz);

    // "unsigned_char", "int" or "float"; an unknown code throws.
    static std::string typeName(int typeCode);
    // "SCALARS", "VECTORS" or "TENSORS" for 1, 3 or 9 components; others
    // throw std::invalid_argument.
    static std::string attributeKind(std::size_t components);

protected:
    void write() override;

private:
    bool m_pointData;
    bool m_bigEndianHost = false;
};

}  // namespace tessaro::fft
