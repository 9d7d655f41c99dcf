#pragma once

#include "app/commands/Cmd.h"

#include <cstdint>

namespace tessaro {

// "Ingrevo:GetGrayValueImage": the grey values of a volume file (or a cut of
// it) become the grey-value image of image processing, 8 bit when the file's
// values are 8 bit and 16 bit otherwise. Float files are mapped linearly onto
// 0..65535 over their own range ("Auto") or a given one ("Manual").
class GetGrayValueImageCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Ingrevo:GetGrayValueImage"); }
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    QString fileName;
    std::uint32_t dimension[3] = {0, 0, 0};
    std::uint32_t cutStart[3] = {0, 0, 0};  // 1-based
    std::uint32_t cutLength[3] = {0, 0, 0};
    std::uint32_t headerSize = 0;
    bool voxelLengthGiven = false;
    bool isRawFile = false;
    double voxelLength = 0.0;
    QString floatConversionMode = QStringLiteral("Auto");
    double floatMaxValue = 0.0;
    double floatMinValue = 0.0;
};

}  // namespace tessaro
