#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConstituentMaterial.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

class VG;

// "Osmivar:KnudsenDiffusion": the free-molecular (Knudsen) diffusivity of the
// pore space by random walks. Molecules fly straight with Maxwellian
// velocities through the periodic voxel grid and are re-emitted diffusely
// (cosine law) from every wall face they hit; they never meet each other.
// The mean squared displacement gives the diffusivity tensor, path length
// over wall hits the characteristic length, and their ratio to the Knudsen
// diffusivity of that length the dimensionless tensor. Time: one voxel
// lookup per crossed face, on one thread; the same seed gives the same bits.
class FreeMolDiffCmd : public Cmd
{
public:
    FreeMolDiffCmd();
    ~FreeMolDiffCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Osmivar:KnudsenDiffusion"); }
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The sums of a set of walks on a grid in which 0 is pore. Positions in
    // voxel lengths, speeds scaled to a mean of 1.
    struct WalkSums
    {
        std::array<double, 9> displacement{};
        double path = 0.0;
        std::uint64_t hits = 0;
        bool cancelled = false;
        // Per walk: points (x, y, z) and times of start, hits and end.
        std::vector<std::vector<std::array<double, 3>>> points;
        std::vector<std::vector<double>> times;
    };
    static WalkSums walk(const VG& grid, int walks, double travelTime, bool record);

    int numberOfWalks = 10000;
    int randomSeed = 42;
    int travelDistanceMode = 0;
    // m.
    double travelDistance = 1.0;
    bool trajectoriesFile = false;
    QString chosenFluid;
    std::array<ConstituentMaterial, 16> materials;
    std::vector<int> fluidIDs;

private:
    void writeTrajectories(const WalkSums& sums, double voxelLength) const;
};

}  // namespace tessaro
