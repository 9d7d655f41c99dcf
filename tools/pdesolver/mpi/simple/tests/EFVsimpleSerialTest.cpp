// The MPI build against the serial solver on the same structure: both
// iterate to the same discrete Navier-Stokes solution.

#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/simple/tests/SimpleRunCases.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tessaro::pdesolver::mpi {
namespace {

double globalMax(double local)
{
    double result = 0.0;
    MPI_Allreduce(&local, &result, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    return result;
}

struct SerialCase
{
    const char* name;
    bool useTDMA;
    int powerLaw;
    double nu;
    int vinPout; // 0 none, 1 + axis
    int navierStokes = 1;
    int flowAxis = 0;
    int variant = 0; // 1 SIMPLEC
};

// A periodic cell with a bar along z and a block, flow along x; every rank
// runs the serial solver on the whole grid and compares its own slab.
TEST(EFVsimpleSerialTest, DistributedRunEqualsTheSerialSolver)
{
    const SerialCase cases[] = {
        {"point", false, 0, 1.0, 0},
        {"lines, power law", true, 1, 0.5, 0},
        {"velocity inlet x", false, 0, 1.0, 1},
        // Power law: the outlet row's +x coefficient is not 0, and the
        // convective sum takes the stored value there, not the outlet one.
        {"velocity inlet x, power law", false, 1, 0.5, 1},
        {"velocity inlet z", false, 0, 1.0, 3},
        {"velocity inlet z, lines", true, 0, 1.0, 3},
        {"velocity inlet z, lines, power law", true, 1, 0.5, 3},
        {"Stokes", false, 0, 1.0, 0, 0},
        {"Stokes, lines", true, 0, 1.0, 0, 0},
        // Closed x rows and the closed ends of z columns beside the plain
        // Stokes columns.
        {"Stokes, velocity inlet x", false, 0, 1.0, 1, 0},
        {"Stokes, velocity inlet z", false, 0, 1.0, 3, 0},
        {"flow along z", false, 0, 1.0, 0, 1, 2},
        {"Stokes along z, lines", true, 0, 1.0, 0, 0, 2},
        {"SIMPLEC", false, 0, 1.0, 0, 1, 0, 1},
        {"SIMPLEC, lines, power law", true, 1, 0.5, 0, 1, 0, 1},
        {"SIMPLEC, velocity inlet x", false, 0, 1.0, 1, 1, 0, 1},
        {"SIMPLEC Stokes", false, 0, 1.0, 0, 0, 0, 1},
        {"SIMPLEC Stokes along z, lines", true, 0, 1.0, 0, 0, 2, 1},
    };
    for (const SerialCase& c : cases) {
        const int nx = 10, ny = 8, nz = 6;
        auto solid = [](int i, int j, int k) {
            return (i >= 3 && i <= 4 && j >= 2 && j <= 4) || (i == 7 && j == 6 && k >= 1 && k <= 3);
        };
        auto serialGrid = simpletest::makeStructure(nx, ny, nz, solid);
        pdesolver::EFVsimpleSetup s;
        s.solverName = c.navierStokes ? "SFTNavierStokes" : "SFTStokes";
        s.structure = serialGrid.get();
        s.navierStokes = c.navierStokes;
        s.useTDMA = c.useTDMA;
        s.variant = c.variant;
        s.voxelLength = simpletest::kL;
        s.viscosity = 1e-3;
        s.density = 1000.0;
        s.pressureDifference = 1.0;
        s.force = {0.01, 0.0, 0.0};
        if (c.vinPout == 3 || c.flowAxis == 2)
            s.force = {0.0, 0.0, 0.01};
        if (c.vinPout) {
            s.vinPout[static_cast<std::size_t>(c.vinPout - 1)] = true;
            s.inletVelocity = 1.0;
        }
        pdesolver::EFVsimple serial(s);
        pdesolver::DurozoZUVParams serialParams = simpletest::runParams(c.nu, 0.7, 0.5, 1e-12);
        serialParams.powerLaw = c.powerLaw;
        runDurozoZUV(serial, *serialGrid, serialParams);
        ASSERT_EQ(serial.flag, 0) << c.name;

        const bool several = worldSize() > 1;
        auto grid = std::make_shared<OverlapVolumeB>(nx, ny, nz, several ? 2 : 0, several ? 1 : 0);
        for (std::uint64_t i = 0; i < grid->ownPlanes(); ++i)
            for (std::uint64_t j = 0; j < std::uint64_t(ny); ++j)
                for (std::uint64_t k = 0; k < std::uint64_t(nz); ++k)
                    *grid->at(grid->lowerOverlap() + i, j, k) = serialGrid->get(grid->firstPlane() + i, j, k);
        grid->exchangeOverlap();
        EFVsimple a(s, grid);
        a.numericalViscosity = c.nu;
        a.powerLaw = c.powerLaw;
        a.stoppingToleranceType = 1;
        a.useMaxIterations = true;
        a.allocateFlowFields();
        a.allocateCoefficientFields();
        pdesolver::SimpleIterationParams params;
        params.bodyForce = {s.force[0] / c.nu, s.force[1] / c.nu, s.force[2] / c.nu};
        params.relaxVelocity = 0.7;
        params.relaxPressure = 0.5;
        params.maxIterations = 20000;
        params.tolerance = 1e-12;
        params.numberOfCheckPoints = 1;
        a.EFVsolversource(*grid, params);
        ASSERT_EQ(a.stoppingFlag, 0) << c.name;
        // On one process the point relaxation takes the serial solver's path
        // step by step (relaxed with convection, plain Gauss-Seidel for
        // Stokes), so SIMPLE and SIMPLEC each stop at the serial iteration
        // count.
        if (worldSize() == 1 && !c.useTDMA) {
            EXPECT_EQ(a.iterationCount, static_cast<int>(serial.iterations)) << c.name;
        }

        double largest = 0.0;
        double worst = 0.0;
        const pdesolver::Vector* serialFields[4] = {&serial.u, &serial.v, &serial.w, &serial.p};
        const OverlapVolumeD* fields[4] = {a.u.get(), a.v.get(), a.w.get(), a.p.get()};
        for (std::uint64_t i = 0; i < a.u->ownPlanes(); ++i)
            for (std::uint64_t j = 0; j < std::uint64_t(ny); ++j)
                for (std::uint64_t k = 0; k < std::uint64_t(nz); ++k) {
                    const std::uint64_t x = a.slabFirst + i;
                    const std::uint64_t serialIndex = x + nx * (j + ny * k);
                    for (int f = 0; f < 4; ++f) {
                        const double mine = *fields[f]->at(a.lowerOverlapWidth + i, j, k);
                        const double theirs = *serialFields[f]->at(serialIndex);
                        if (f < 3)
                            largest = std::max(largest, std::fabs(theirs));
                        worst = std::max(worst, std::fabs(mine - theirs));
                    }
                }
        largest = globalMax(largest);
        EXPECT_GT(largest, 1e-4) << c.name;
        EXPECT_LT(globalMax(worst), 1e-7 * largest) << c.name;
        // The permeability of the stopping test, as the serial solver measures it.
        const double K = serial.evaluateCheckQuantity();
        EXPECT_NEAR(a.stoppingQuantity(), K, 1e-7 * std::fabs(K)) << c.name;
    }
}

// The relative-change test on the permeability with five check points stops
// both builds at the same permeability.
TEST(EFVsimpleSerialTest, PermeabilityStoppingMatchesTheSerialSolver)
{
    const int nx = 10, ny = 8, nz = 4;
    auto solid = [](int i, int j, int) { return i >= 3 && i <= 5 && j >= 2 && j <= 4; };
    auto serialGrid = simpletest::makeStructure(nx, ny, nz, solid);
    pdesolver::EFVsimpleSetup s;
    s.solverName = "SFTNavierStokes";
    s.structure = serialGrid.get();
    s.navierStokes = 1;
    s.voxelLength = simpletest::kL;
    s.viscosity = 1e-3;
    s.density = 1000.0;
    s.pressureDifference = 1.0;
    s.force = {0.01, 0.0, 0.0};
    pdesolver::EFVsimple serial(s);
    pdesolver::DurozoZUVParams serialParams = simpletest::runParams(1.0, 0.7, 0.5, 1e-6);
    serialParams.stoppingToleranceType = 2;
    serialParams.numberOfCheckPoints = 5;
    serialParams.permeabilityCheckInterval = 1;
    runDurozoZUV(serial, *serialGrid, serialParams);
    ASSERT_EQ(serial.flag, 0);

    const bool several = worldSize() > 1;
    auto grid = std::make_shared<OverlapVolumeB>(nx, ny, nz, several ? 2 : 0, several ? 1 : 0);
    for (std::uint64_t i = 0; i < grid->ownPlanes(); ++i)
        for (std::uint64_t j = 0; j < std::uint64_t(ny); ++j)
            for (std::uint64_t k = 0; k < std::uint64_t(nz); ++k)
                *grid->at(grid->lowerOverlap() + i, j, k) = serialGrid->get(grid->firstPlane() + i, j, k);
    grid->exchangeOverlap();
    EFVsimple a(s, grid);
    pdesolver::DurozoZUVParams params = serialParams;
    a.solve(*grid, params, false);
    EXPECT_EQ(a.stoppingFlag, 0);
    const double K = serial.evaluateCheckQuantity();
    EXPECT_GT(K, 0.0);
    EXPECT_NEAR(a.stoppingQuantity(), K, 1e-4 * K);
}

} // namespace
} // namespace tessaro::pdesolver::mpi
