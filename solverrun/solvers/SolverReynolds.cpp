/*
 * Works out a Reynolds number together with the length it is based on.
 * FlowSolver::computeReynoldsNumber hands the values of one axis to Solver::reynoldsNumber, which
 * picks the length by type: from the permeability, from the voxel grid or from the user. The two
 * grid helpers return a diameter in voxels, so it is multiplied by the voxel length before use.
 * Mean velocity and permeability must already hold the results of a run.
 */
#include "solverrun/solvers/Solver.h"

#include "core/TSUtilityLib/Logger.h"
#include "modules/poreanalysis/PercolationPathFinder.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/predicates/Functor.h"
#include "solverrun/solvers/FlowSolver.h"
#include "solverrun/solvers/SolverEstimates.h"
#include "structure/grid/VG.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Stops at the first voxel whose material is not listed. Voxel values index the 16 entries
// directly, so they must lie in 0..15; an empty grid gives false.
bool containsOtherThan(const VG& structure, const std::array<bool, 16>& listed)
{
    for (int z = 0; z < structure.nz(); ++z)
        for (int y = 0; y < structure.ny(); ++y)
            for (int x = 0; x < structure.nx(); ++x)
                if (!listed[structure.get(x, y, z)])
                    return true;
    return false;
}

// Diameter in voxels of the largest particle that passes along direction
// through the listed materials. Without any other material nothing confines
// the particle, so there is no length to take: 0.
double percolatingDiameter(const VG& structure, int direction, const std::vector<int>& poreIDs)
{
    if (direction < 0 || direction > 2 || poreIDs.empty())
        return 0.0;
    std::array<bool, 16> pore{};
    // The IDs are used as indices without a check; reynoldsNumber collects them from 0..15.
    for (int id : poreIDs)
        pore[static_cast<std::size_t>(id)] = true;
    if (!containsOtherThan(structure, pore))
        return 0.0;
    // Periodic in x and y whatever the axis (the finder drops the axis's own
    // flag), as the deposit model's diameter along z.
    PercolationPathFinder finder(structure, direction, {true, true, false}, poreIDs, false);
    return 2.0 * finder.maxParticleRadius();
}

// Diameter in voxels of the thickest solid: twice the largest distance from a
// solid voxel to material 0. Without material 0 there is none to measure: 0.
double thickestFibreDiameter(const VG& structure)
{
    std::array<bool, 16> allButZero{};
    // Lists every material except 0, so the search below succeeds exactly when the grid has a
    // voxel of material 0.
    allButZero.fill(true);
    allButZero[0] = false;
    if (!containsOtherThan(structure, allButZero))
        return 0.0;
    NewDistanceMap<unsigned char> map(1);
    if (!map.compute(&structure, {false, false, false}, Equals<unsigned char>(0)))
        return 0.0;
    const unsigned int* values = map.data();
    // The maximum of an empty range must not be dereferenced, hence the size test.
    const unsigned int largest = map.size() > 0 ? *std::max_element(values, values + map.size()) : 0u;
    // The map holds squared distances: a largest value of 9 gives radius 3 and diameter 6.
    const double radius = std::sqrt(static_cast<double>(largest));
    logDebug("biggest fiber radius: %f\n", radius);
    return 2.0 * radius;
}

}  // namespace

std::pair<double, double> Solver::reynoldsNumber(ReynoldsLengthType type, double density, double velocity,
                                                 double viscosity, double permeability, const VG* structure,
                                                 double voxelLength, int direction, const QString& fluidName,
                                                 const std::array<QString, 16>& fluidNames,
                                                 const std::array<ConstituentMaterial, 16>& materials,
                                                 double userLength)
{
    switch (type) {
    case ReynoldsSqrtPermeability:
        return reynoldsByPermeability(density, velocity, viscosity, permeability);
    case ReynoldsPercolatingParticle: {
        std::vector<int> poreIDs;
        // A material counts as pore only if it carries the fluid's name and has material type 0; a
        // matching name alone is not enough.
        for (int id = 0; id < 16; ++id)
            if (fluidNames[static_cast<std::size_t>(id)] == fluidName
                && materials[static_cast<std::size_t>(id)].materialType == 0)
                poreIDs.push_back(id);
        // Without a structure the length is 0, and so is the Reynolds number. A diameter of 10
        // voxels at a voxel length of 1e-6 gives 1e-5.
        const double diameter = structure ? percolatingDiameter(*structure, direction, poreIDs) : 0.0;
        return reynoldsByLength(density, velocity, viscosity, diameter * voxelLength);
    }
    case ReynoldsThickestFibre: {
        const double diameter = structure ? thickestFibreDiameter(*structure) : 0.0;
        return reynoldsByLength(density, velocity, viscosity, diameter * voxelLength);
    }
    case ReynoldsUserLength:
        return reynoldsByLength(density, velocity, viscosity, userLength);
    }
    return {0.0, 0.0};
}

double FlowSolver::computeReynoldsNumber(const VG* structure, double voxelLength, int direction)
{
    // The direction indexes the per-axis arrays below. The length is reset too, so that none from
    // an earlier call remains.
    if (direction < 0 || direction > 2) {
        characteristicLength = 0.0;
        return 0.0;
    }
    const auto d = static_cast<std::size_t>(direction);
    const auto [re, length] = Solver::reynoldsNumber(reynoldsLengthType, density, meanVelocity[d], viscosity,
                                                     permeability[d], structure, voxelLength, direction, fluid,
                                                     fluidNames, materialTable, userLength);
    characteristicLength = length;
    return re;
}

}  // namespace tessaro
