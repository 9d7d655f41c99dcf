#pragma once

#include "app/commands/Cmd.h"

#include <cstdint>

namespace tessaro {

// "Ingrevo:GetGrayValueImageSeries": an image stack becomes the grey-value
// image of image processing, 16 bit for 16-bit single-sample TIFF stacks and
// 8 bit otherwise.
class GrayValuesSeriesCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Ingrevo:GetGrayValueImageSeries"); }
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
    double voxelLength = 0.0;
    std::int32_t firstImage = 0;
    std::int32_t lastImage = 0;
    bool allFilesInDirectory = false;
};

}  // namespace tessaro
