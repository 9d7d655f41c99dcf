#pragma once

#include "structure/files/VolumeFileRAW.h"

namespace tessaro {

// A raw volume written with one byte per voxel that tells pore (0) from the
// materials 1, 2, 4 and 8 (10) and every other material (30); read like a raw file.
class VolumeFileDAT : public VolumeFileRAW
{
public:
    explicit VolumeFileDAT(const QString& fileName) : VolumeFileRAW(fileName) {}

    bool write() override;
};

}  // namespace tessaro
