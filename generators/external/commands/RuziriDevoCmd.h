#pragma once

#include "app/commands/Cmd.h"
#include "generators/distributions/CoupledDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "structure/materials/ConstituentMaterials.h"
#include "structure/objects/Domain.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;

// "RuziriDevo:KelvinStructure" (kind 0, a regular foam of Kelvin cells) and
// "RuziriDevo:RandomFoam" (kind 1, a foam grown on a periodic basis of
// spheres or ellipsoids): writes the foam generator's deck, runs it, and
// voxelizes and installs the foam objects it leaves. The random foam's basis
// is either piled here under gravity and shaken apart, or taken from the
// objects in memory. The structure in memory is replaced only once the foam
// has loaded. Lengths in metres.
class RuziriDevoCmd : public Cmd
{
public:
    explicit RuziriDevoCmd(int kind);

    int modifiesStructure() override { return 2; }
    QString name() override { return commandName; }
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    bool randomFoam() const { return kind != 0; }
    // name + ".pde" with values unquoted; false with the writer's message.
    bool writeDeck(const QString& name);
    // The piling grid's domain: the command's, at twice the voxel length and
    // half the counts when all three counts are even.
    Domain pilingDomain() const;
    // (h + E)·5 truncated, at least 100.
    static int shakingIterations(int voidHeight, double largestDiameterInVoxels);
    // The semi-axes of one piled object.
    std::array<double, 3> drawSemiAxes();
    // Voxelizes rn + ".tad" of the current folder and, once it and for the
    // random foam "results.txt" have been read, installs the foam and writes
    // the result file; on failure the structure in memory stays as it was.
    bool loadAndInstallFoam(const QString& rn);

    const int kind;
    const QString commandName;
    QString strutShape;
    bool closedCells = false;
    double closedProbability = 0.0;
    int randomSeed = 0;
    double strutThinning = 0.0;
    ValueDistribution strutDiameter;
    ValueDistribution strutWallThickness;
    ValueDistribution faceThickness;
    QString materialMode;
    // Entries 0 pore, 1 struts, 2 faces.
    ConstituentMaterials materials;
    std::array<double, 3> gridLengths{};
    double voxelLength = 0.0;
    double inlet = 0.0;
    double outlet = 0.0;
    std::array<std::int32_t, 3> symmetricCells{};
    Domain domain;
    QString poreGeometry;
    QString objectType;
    bool diameterCoupling = false;
    std::array<ValueDistribution, 3> objectDiameters;
    CoupledDistribution coupledObjectDiameter;

private:
    bool createBasisByPiling(const QString& basisFile);
    bool basisFromMemory(const QString& basisFile);
    bool writeBasisFile(const QString& basisFile, const Domain& basisDomain,
                        const std::vector<const BaseTAD*>& objects, const std::vector<int>& ids);
};

} // namespace tessaro
