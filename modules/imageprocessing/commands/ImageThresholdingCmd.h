#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConstituentMaterial.h"

#include <cstdint>
#include <vector>

namespace tessaro {

// "ImageProcessing:Thresholding": turns the current grey-value image into the
// structure in memory. Voxels get the material ID of their grey class (fixed,
// Otsu or k-means thresholds), or 0 / 1 from hysteresis or Phansalkar; the
// class materials go into the current settings, the grey values optionally
// into volume-field slot 0, and the image is freed. A cancel anywhere fails
// the command and installs nothing.
class ImageThresholdingCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:Thresholding"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    bool singleThreshold = false;
    bool loadVolumeField = false;
    std::int32_t mode = 0;  // ThresholdMode
    std::vector<double> thresholds;
    std::vector<std::int32_t> materialIDs;
    std::vector<ConstituentMaterial> materials;
    double phansalkarK = 0.0;
    double phansalkarR = 0.0;
    std::int32_t radius = 0;

private:
    bool fail(const QString& message);
};

}  // namespace tessaro
