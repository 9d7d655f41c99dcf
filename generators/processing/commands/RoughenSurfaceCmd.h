#pragma once

#include "app/commands/Cmd.h"
#include "generators/distributions/ValueDistribution.h"
#include "structure/materials/ConstituentMaterial.h"

#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class VG;

// moduleWord + ":RoughenSurface": every voxel of the roughened material
// becomes, with probability h^3 times the grain density, the centre of a
// sphere of a drawn radius; covered voxels of other materials take the grain
// material's ID, so the effect lies on the material's surface. The grains
// become objects in front of the former ones; the same seed gives the same
// grains.
class RoughenSurfaceCmd : public Cmd
{
public:
    explicit RoughenSurfaceCmd(const QString& moduleWord);

    int modifiesStructure() override { return 1; }
    QString name() override { return m_name; }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // Fills the empty lists with the grains and their material IDs and gives
    // the merged grid; null, the lists empty, after a cancel.
    std::unique_ptr<VG> generateGrains(std::vector<std::unique_ptr<BaseTAD>>& objects, std::vector<int>& ids);

    // The smallest of 1 .. 15 without voxels in the structure, 16 when all are
    // present, 1 without a structure.
    static int freeGrainMaterialId();

    double grainsPerCubicMeter = 0.0;
    ValueDistribution radiusDistribution;
    bool saveAsTad = false;
    QString tadFileName;
    int randomSeed = 0;
    int materialId = 0;
    ConstituentMaterial grainMaterial;
    int grainMaterialId = 1;

private:
    QString m_name;
};

}  // namespace tessaro
