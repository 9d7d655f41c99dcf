#pragma once

#include "structure/files/VolumeFile.h"

namespace tessaro {

// Binary label volumes of 16-bit little-endian numbers: nx, ny, nz, then per
// (x, y) row, x slowest, a run count and runs (end z, exclusive; code) along
// z. A code's low byte is a hexadecimal digit character ('0' to '9', 'A' to
// 'F') carrying the material ID; any other character reads as 0.
class VolumeFileCLBS : public VolumeFile
{
public:
    explicit VolumeFileCLBS(const QString& fileName);

    // Writes material 0 as "1" and every other material as "0".
    void setInvertBinary(bool invert) { m_invertBinary = invert; }

    bool readFileExtents(int& nx, int& ny, int& nz) override;
    bool hasMaterialIDs() const override { return true; }
    bool read() override;
    bool write() override;

private:
    bool m_invertBinary = false;
};

}  // namespace tessaro
