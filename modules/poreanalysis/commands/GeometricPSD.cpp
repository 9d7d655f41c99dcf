/*
 * Measures pore sizes by filling the pore space with spheres of shrinking radius and noting how
 * much more each step covers. A first distance transform gives each voxel its squared distance to
 * the solid; each radius then thresholds that map for possible sphere centres and runs a second
 * transform to find the voxels those spheres reach. Coverage accumulates from step to step, so the
 * radii must run from large to small. The bins then yield the characteristic diameters, and both
 * go into the result map at the end.
 */
#include "modules/poreanalysis/commands/GeometricPSD.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/NumberOfThreads.h"
#include "modules/poreanalysis/commands/PoreSizeResults.h"
#include "structure/grid/VG.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/predicates/Functor.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

std::vector<double> PoreSizeParameters::characteristicDiameters(const std::vector<PoreSizeBin>& bins) const
{
    std::vector<double> diameters;
    for (double f : fractions) {
        const double target = f / 100.0;
        double below = 0.0, diameter = 0.0;
        for (const PoreSizeBin& bin : bins) {
            const double reached = below + bin.volumeFraction;
            // The first bin that reaches the target wins. An empty bin after the first is never
            // chosen, since the target already exceeds its unchanged sum, so the division below
            // needs only a first bin with a positive fraction, which computeGeometricPSD provides.
            if (target <= reached) {
                diameter = bin.minDiameter + (bin.maxDiameter - bin.minDiameter) * (target - below) / (reached - below);
                break;
            }
            below = reached;
        }
        diameters.push_back(diameter);
    }
    return diameters;
}

PoreSizeParameters::PoreSizeParameters()
{
    fluidSmallPores = ConstituentMaterial();
    fluidLargePores = ConstituentMaterial();
}

void computeGeometricPSD(const PoreSizeParameters& parameters, SettingsMap& resultMap, VG& grid, double voxelLength,
                         std::vector<ConstituentMaterial> materials)
{
    const ProgressScope level(QStringLiteral("Calculating Geometric Pore Size Distribution"), 1000);
    ProgressData& progress = ProgressData::instance();
    grid.gatherStatistics();
    const double voxelVolume = voxelLength * voxelLength * voxelLength;
    // The list is a copy, so the caller's stays unchanged; 16 entries make every ID loop below
    // valid.
    materials.resize(16);

    std::vector<int> poreIDs;
    std::uint64_t poreVoxels = 0;
    for (int id = 0; id < 16; ++id)
        if (materials[std::size_t(id)].materialType == 0) {
            poreIDs.push_back(id);
            poreVoxels += grid.voxelCount(id);
        }
    if (poreVoxels == 0)
        throw CmdError(QStringLiteral("Geometry does not contain any pores."));
    if (poreIDs.size() == 1) {
        // The step files need a second ID for covered pores. The first ID without voxels serves;
        // it cannot be the pore ID itself, which has voxels at this point.
        for (int id = 0; id < 16; ++id)
            if (grid.voxelCount(id) == 0) {
                poreIDs.push_back(id);
                break;
            }
        if (parameters.writeStructureFiles && poreIDs.size() == 1)
            throw CmdError(QStringLiteral("No free material ID to write the filled pores to tst-file."));
    }
    bool isPore[16] = {};
    for (int id = 0; id < 16; ++id)
        isPore[id] = materials[std::size_t(id)].materialType == 0;

    const int nx = grid.nx(), ny = grid.ny(), nz = grid.nz();
    const std::array<bool, 3> periodic{parameters.periodic[0], parameters.periodic[1], parameters.periodic[2]};
    const int parts = getNumberOfThreads();
    // Squared distance of every voxel to the nearest non-pore voxel.
    NewDistanceMap<unsigned int> poreDistance(parts);
    {
        NewDistanceMap<unsigned char> d1(parts);
        VG unified;
        unified.resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    const int id = grid.get(x, y, z) & 0x0F;
                    // Merging all pore IDs into one lets a single comparison separate pore from
                    // solid, so borders between two pore materials do not count as walls.
                    unified.set(x, y, z, static_cast<unsigned char>(isPore[id] ? poreIDs[0] : id));
                }
        d1.compute(&unified, periodic, UnEqual<unsigned char>(poreIDs[0]));
        poreDistance.resize(nx, ny, nz);
        std::copy(d1.data(), d1.data() + d1.size(), poreDistance.data());
    }
    const std::int64_t count = poreDistance.size();
    const unsigned int* d1 = poreDistance.data();
    unsigned int largest = 0;
    for (std::int64_t i = 0; i < count; ++i)
        largest = std::max(largest, d1[i]);
    const double b = parameters.binSize;
    const int digits = int(std::floor(std::log10(2.0 * largest))) + 1;
    // Starts at or above the largest possible radius. With largest = 25 and b = 2 this gives 7
    // steps: radii 6 and 5 find no centre because the test is strict, and radius 4 is the first to
    // fit.
    const int steps = int((std::sqrt(double(largest)) + 1.0) / (b * 0.5) + 1.0);

    NewDistanceMap<unsigned int> centreDistance(parts);
    std::vector<bool> covered(std::size_t(count), false);
    std::vector<PoreSizeBin> bins;
    double s0 = 0.0, v0 = 0.0;
    for (int s = steps; s >= 1; --s) {
        const double r = (s - 1) * b * 0.5;
        const double u = s * b * 0.5;
        progress.setValue(std::int64_t(s0 * 1000));
        // Squared distances are whole numbers, so cutting off the fraction changes neither
        // comparison: for r = 2.5, h = 6, and both d > 6 and d > 6.25 first hold at 7.
        const auto h = static_cast<unsigned int>(r * r);
        // Distance to the nearest centre of a sphere of radius r that fits.
        centreDistance.clear();
        centreDistance.compute(&poreDistance, periodic, GreaterThan<unsigned int>(int(h)));
        const unsigned int* d2 = centreDistance.data();
        std::uint64_t g = 0;
        for (std::int64_t i = 0; i < count; ++i) {
            // Flags are never cleared, so a voxel counts for the largest sphere that reaches it.
            // The last step has r = 0 and covers each pore voxel by itself, which brings the
            // fraction to 1.
            if (d2[i] <= h)
                covered[std::size_t(i)] = true;
            if (covered[std::size_t(i)])
                ++g;
        }
        if (parameters.writeStructureFiles)
            writePoreStepStructure(grid, covered, isPore, poreIDs[0], poreIDs[1],
                                   parameters.release < 4 ? parameters.filledPoreID : poreIDs[1], materials,
                                   parameters.fluidSmallPores, parameters.fluidLargePores, 2.0 * r, digits,
                                   voxelLength);
        // Covered solid voxels cannot occur: a sphere centre lies in the pore
        // space and every voxel within r of it too.
        const double fraction = double(g) / double(poreVoxels);
        const double volume = double(g) * voxelVolume;
        // Bins start with the first covered voxel and then follow without gaps, even where a step
        // adds nothing. Coverage of 0.2 and then 0.7 gives volume fractions 0.2 and 0.5.
        if (fraction > 0.0) {
            bins.push_back({2 * r * voxelLength, 2 * u * voxelLength, std::max(fraction - s0, 0.0),
                            std::max(volume - v0, 0.0), fraction});
            s0 = fraction;
            v0 = volume;
        }
    }
    // Tested before the results are written, so a cancelled run leaves resultMap as it was passed
    // in.
    if (progress.isCancelled())
        throw CmdCancelled(QStringLiteral("Cancelled."));

    const std::vector<double> diameters = parameters.characteristicDiameters(bins);
    // Multiplying as doubles avoids integer overflow on large grids.
    const double porosity = double(poreVoxels) / (double(nx) * double(ny) * double(nz));
    const double weight = structureWeight(grid, voxelLength, materials, currentDensities());
    writePoreSizeResults(parameters.fractions, resultMap, bins, diameters, porosity, weight);
}

}  // namespace tessaro
