#pragma once

#include "structure/files/VolumeFileRAW.h"

namespace tessaro {

// A raw volume written as a text header (the given name) that names a raw
// file of the voxel bytes: the name with its last three characters replaced by "raw".
class VolumeFileStreamLinesTVS : public VolumeFileRAW
{
public:
    explicit VolumeFileStreamLinesTVS(const QString& fileName) : VolumeFileRAW(fileName) {}

    static QString dataFileName(const QString& headerName);

    bool write() override;
};

}  // namespace tessaro
