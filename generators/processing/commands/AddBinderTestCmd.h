#pragma once

#include "app/commands/Cmd.h"

#include <array>

namespace tessaro {

// "AddBinderTest": the binder growth with an anisotropy factor a: distances
// are taken on a grid a times finer in z. Binder replaces pore only, every
// object and every non-zero ID counts as solid, and no material is stored.
class AddBinderTestCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("AddBinderTest"); }
    bool run() override;
    // A structure in memory and an anisotropy of at least 1.
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    double lengthX = 0.0;
    double lengthY = 0.0;
    double lengthZ = 0.0;
    QString stoppingCriterion;
    double grammage = 0.0;
    double solidVolumePercentage = 0.0;
    double weightPercentage = 0.0;
    double binderDensity = 0.0;
    double materialDensity = 0.0;
    int binderMaterialId = 0;
    std::array<bool, 3> periodic{false, false, false};
    int anisotropy = 1;
};

}  // namespace tessaro
