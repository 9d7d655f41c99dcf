#pragma once

#include "app/commands/Cmd.h"
#include "core/settings/LengthValue.h"

#include <array>

namespace tessaro {

// "Morvane:Dilate": every voxel within the Euclidean distance of
// dilateMaterialId (periodic along the flagged axes) that is not of it gets
// coatingMaterialId (dilateMaterialId when negative); with reassignOnly only
// voxels of reassignMaterialId. Objects are kept as not matching.
class DilateCmd : public Cmd
{
public:
    DilateCmd() { distance.set(0.0, LengthValue::Metres, 1.0); }

    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:Dilate"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    LengthValue distance;
    int dilateMaterialId = 1;
    int coatingMaterialId = 2;
    int reassignMaterialId = 0;
    bool reassignOnly = false;
    std::array<bool, 3> periodic{false, false, false};
};

}  // namespace tessaro
