#pragma once

#include "app/commands/Cmd.h"

#include <cstdint>

namespace tessaro {

// "Ingrevo:ImportSTL": an STL surface (ASCII or binary) voxelized into a new
// structure (mode 0), voxelized and shown (mode 1), or only shown over the
// structure in memory (mode 2). Coordinates are in file units; the structure's
// voxel length is scalingFactor x voxelLength metres. A voxel is solid (ID 1)
// when its centre lies inside the closed surface.
class ImportStlCmd : public Cmd
{
public:
    enum Mode { ImportVoxels = 0, ImportVoxelsAndSurface = 1, ImportSurface = 2 };

    int modifiesStructure() override { return mode < ImportSurface ? 2 : 1; }
    QString name() override { return QStringLiteral("Ingrevo:ImportSTL"); }
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    QString fileName;
    double originX = 0.0;
    double originY = 0.0;
    double originZ = 0.0;
    std::int32_t dimensionX = 0;
    std::int32_t dimensionY = 0;
    std::int32_t dimensionZ = 0;
    double voxelLength = 0.0;
    double scalingFactor = 1.0;
    std::int32_t mode = ImportVoxels;
    bool voxelizeComponents = false;
};

}  // namespace tessaro
