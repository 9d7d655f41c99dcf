#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConstituentMaterial.h"

#include <cstdint>
#include <vector>

namespace tessaro {

// "Ingrevo:ImportSeries": an image stack, one file per z-slice, becomes the
// structure in memory; grey values are cut into material IDs by thresholds
// closed above, as for volume files.
class ImportSeriesCmd : public Cmd
{
public:
    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Ingrevo:ImportSeries"); }
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    QString fileName;
    std::int32_t cutStartX = 0;  // 1-based
    std::int32_t cutStartY = 0;
    std::int32_t cutLengthX = 0;
    std::int32_t cutLengthY = 0;
    std::vector<std::uint32_t> thresholds;
    std::vector<std::int32_t> materialIDs;
    std::vector<ConstituentMaterial> materials;
    double voxelLength = 0.0;
    std::int32_t firstImage = 0;
    std::int32_t lastImage = 0;
    bool allFilesInDirectory = false;
};

}  // namespace tessaro
