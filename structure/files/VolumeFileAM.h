#pragma once

#include "structure/files/VolumeFile.h"

#include <cstdint>

namespace tessaro {

// Binary little-endian AmiraMesh label volumes: a text header with the
// lattice, a bounding box in micrometres and a "Lattice { byte|ushort Labels }
// @1(HxByteRLE,n)" line, then after "@1" the labels compressed by HxByteRLE
// (control c < 0x80: c copies of the next byte; c >= 0x80: c - 0x80 literal
// bytes), x fastest. The labels are material IDs. Written with byte labels.
class VolumeFileAM : public VolumeFile
{
public:
    explicit VolumeFileAM(const QString& fileName);

    // The lattice, the label width, the voxel length (the mean of the three
    // bounding-box spacings) and the data offset; with warn set, unequal
    // spacings are reported.
    bool parseHeader(bool warnings);

    bool readFileExtents(int& nx, int& ny, int& nz) override;
    // The import treats the labels as grey values and segments them by its
    // thresholds, as for the other grey-value formats.
    bool hasMaterialIDs() const override { return false; }
    bool read() override;
    bool write() override;
    bool readVoxelLength(double& length);

    std::int64_t dataOffset() const { return m_dataOffset; }
    std::int64_t bytesPerVoxel() const { return m_bytesPerVoxel; }

private:
    std::int64_t m_dataOffset = 0;
    std::int64_t m_lattice[3] = {0, 0, 0};
    std::int64_t m_bytesPerVoxel = 0;
};

}  // namespace tessaro
