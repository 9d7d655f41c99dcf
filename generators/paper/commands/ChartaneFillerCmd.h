#pragma once

#include "app/commands/Cmd.h"
#include "generators/distributions/ValueDistribution.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/ConstituentMaterials.h"

#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class VG;
class VoxelStacks;

// "Chartane:Filler": adds filler spheres to the structure in memory until a
// filler volume percentage, or a filler grammage (g/m^2 at a density in
// kg/m^3), is reached. Mode 0 fills the pore space without touching solid;
// mode 1 centres the fillers in a centre material (a lumen, say), which they
// replace. The spheres join the analytic objects. A failing run (cancel, a
// target that cannot be reached) leaves structure and objects as they were.
class ChartaneFillerCmd : public Cmd
{
public:
    ChartaneFillerCmd();
    ~ChartaneFillerCmd() override;

    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Chartane:Filler"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    // Also fixes the filler's material ID against the structure in memory.
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int fillerMaterialID() const { return m_materialID; }
    // The target filler volume percentage for a domain Lz metres high.
    double fillerVolumePercentage(double lz) const;
    // The filler work grid of a domain (its voxel counts): 1 where an
    // analytic object of the core lies (a hollow object by its cavity); then,
    // in mode 0, every solid voxel of the structure is 1; otherwise voxels of
    // the centre material are 2 and those of other IDs above 1 are 1.
    static std::unique_ptr<VG> makeFillerWorkGrid(const Domain& domain, int fillerMode, int centerMaterialID);

private:
    bool generateFillers(VG& work, const Domain& domain, double target, std::vector<std::unique_ptr<BaseTAD>>& objects,
                         std::vector<int>& ids, VoxelStacks& stats);

    QString m_materialMode;
    ConstituentMaterial m_material;
    int m_materialID = 0;
    int m_fillerMode = 0;
    int m_centerMaterialID = 0;
    QString m_stoppingCriterion;
    double m_grammage = 0.0;
    double m_solidVolumePercentage = 0.0;
    double m_density = 0.0;
    ValueDistribution m_diameter;
    ConstituentMaterials m_constituentMaterials;
};

}  // namespace tessaro
