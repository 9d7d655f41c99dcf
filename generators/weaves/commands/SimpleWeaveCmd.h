#pragma once

#include "app/commands/Cmd.h"
#include "generators/weaves/ThreadType.h"
#include "structure/materials/ConstituentMaterials.h"

#include <QString>

#include <vector>

namespace tessaro::Textavo {

// "Textavo:Plain", "Textavo:Twill" and "Textavo:Satin": one weft and one
// warp thread type woven in a plain, twill or satin pattern, optionally as a
// (reverse) Dutch weave, voxelized into a new structure whose height is the
// result "WeaveHeight" (m). Lengths in metres.
class SimpleWeaveCmd : public Cmd
{
public:
    // kind 0 plain, 1 twill, 2 satin.
    explicit SimpleWeaveCmd(int kind = 0);
    ~SimpleWeaveCmd() override;

    int modifiesStructure() override { return 2; }
    QString name() override;
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

private:
    int weaveKind = 0;
    std::vector<ThreadType> threadTypes;
    double voxelLength = 0.0;
    double weftPitch = 0.0;
    double warpPitch = 0.0;
    double randomSeed = 0.0;
    double crimpFactor = 0.0;
    double wireOverlap = 0.0;
    double weftBroadening = 0.0;
    double warpBroadening = 0.0;
    double inflowRegion = 0.0;
    double outflowRegion = 0.0;
    int numberSymCellsX = 0;
    int numberSymCellsY = 0;
    bool saveStructure = false;
    QString weaveType;
    int twillFactor1 = 1;
    int twillFactor2 = 1;
    int satinFactor = 1;
    int weftShift = 1;
    double weftAmplitudeLateral = 0.0;
    double warpAmplitudeLateral = 0.0;
    int threadShift = 0;
    QString materialMode;
    ConstituentMaterials materials;
};

}  // namespace tessaro::Textavo
