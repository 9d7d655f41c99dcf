#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/RunEnded.h"
#include "tools/pdesolver/mpi/core/CollectiveError.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/tests/LogCapture.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace tessaro::pdesolver::mpi {
namespace {

// Plates along x: solid row y = 0, periodic.
struct SolveRun
{
    std::shared_ptr<OverlapVolumeB> grid;
    std::unique_ptr<EFVsimple> solver;
    pdesolver::DurozoZUVParams params;

    SolveRun(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, bool plates, int navierStokes = 1, int variant = 0)
    {
        const bool several = worldSize() > 1;
        grid = std::make_shared<OverlapVolumeB>(nx, ny, nz, several ? 2 : 0, several ? 1 : 0);
        if (plates)
            for (std::uint64_t i = 0; i < grid->ownPlanes(); ++i)
                for (std::uint64_t k = 0; k < nz; ++k)
                    *grid->at(grid->lowerOverlap() + i, 0, k) = 1;
        grid->exchangeOverlap();
        pdesolver::EFVsimpleSetup s;
        s.solverName = "SFTNavierStokes";
        s.navierStokes = navierStokes;
        s.variant = variant;
        s.force = {0.01, 0.002, -0.003};
        solver = std::make_unique<EFVsimple>(s, grid);
        params.numericalViscosity = 1.0;
        params.relaxationVelocity = 0.7;
        params.relaxationPressure = 0.8;
        params.stoppingToleranceType = 1;
        params.stoppingTolerance = 1e-8;
        params.numberOfCheckPoints = 1;
        params.useMaxIterations = true;
        params.maxIterations = 5000;
    }
};

TEST(EFVsimpleSolveTest, EstimateOnlyPrintsTheTwoLinesAndAllocatesNothing)
{
    SolveRun run(10, 6, 4, true);
    run.params.estimateOnly = true;
    testing::LogCapture log;
    EXPECT_EQ(run.solver->solve(*run.grid, run.params, false), 0);
    const std::string text = log.take();
    char memory[96], disk[96];
    std::snprintf(memory, sizeof memory, "###EstimatedMemoryRequirement### %1.1f KB\n", run.solver->memoryEstimate / 1024.0);
    std::snprintf(disk, sizeof disk, "###EstimatedDiskSpace### %1.1f KB\n", run.solver->diskEstimate / 1024.0);
    EXPECT_NE(text.find(memory), std::string::npos) << text;
    EXPECT_NE(text.find(disk), std::string::npos) << text;
    EXPECT_EQ(run.solver->diskEstimate, 4.0 * 240.0 * 4.0 + 1024.0);
    EXPECT_GT(run.solver->memoryEstimate, 0.0);
    EXPECT_EQ(run.solver->u, nullptr);
    EXPECT_EQ(run.solver->cellFlags, nullptr);
}

// Asked only for the figures, an estimate above a positive limit is told
// after them and ends the run with exit code 0; within the limit the call
// returns.
TEST(EFVsimpleSolveTest, EstimateOnlyAboveTheLimitEndsTheRunWithExitCode0)
{
    for (const std::int64_t limit : {std::int64_t{1}, std::int64_t{1} << 20}) {
        SCOPED_TRACE(limit);
        SolveRun run(100, 100, 20, true);
        run.params.estimateOnly = true;
        run.params.memoryLimitMB = limit;
        testing::LogCapture log;
        int exitCode = -1;
        try {
            EXPECT_EQ(run.solver->solve(*run.grid, run.params, false), 0);
        } catch (const RunEnded& ended) {
            exitCode = ended.exitCode();
        }
        EXPECT_EQ(exitCode, limit == 1 ? 0 : -1);
        EXPECT_EQ(run.solver->u, nullptr);
        const std::string text = log.take();
        if (worldRank() != 0)
            continue;
        const std::size_t disk = text.find("###EstimatedDiskSpace### ");
        const std::size_t notice = text.find("    which is smaller than value set for EstimateMemory: 1 MB\n");
        ASSERT_NE(disk, std::string::npos) << text;
        EXPECT_EQ(notice != std::string::npos, limit == 1) << text;
        if (limit == 1) {
            EXPECT_GT(notice, disk) << text;
        }
    }
}

// An estimate above a positive limit is an error on every process (exit 1
// at the boundary), before any field exists.
TEST(EFVsimpleSolveTest, EstimateAboveTheLimitIsFatal)
{
    SolveRun run(100, 100, 20, true);
    run.params.memoryLimitMB = 1;
    std::string text = "none";
    try {
        run.solver->solve(*run.grid, run.params, false);
    } catch (const CollectiveError& error) {
        text = error.what();
    }
    ASSERT_NE(text, "none");
    if (worldRank() == 0) {
        EXPECT_EQ(text, "    which is smaller than value set for EstimateMemory: 1 MB\n");
    }
    EXPECT_EQ(run.solver->u, nullptr);
}

TEST(EFVsimpleSolveTest, EmptyStructureTakesTheBodyForceWithoutIterating)
{
    SolveRun run(10, 4, 3, false);
    EXPECT_EQ(run.solver->solve(*run.grid, run.params, true), 0);
    EFVsimple& a = *run.solver;
    EXPECT_EQ(a.iterationCount, 0);
    EXPECT_EQ(a.peakMemory, 0u);
    for (std::uint64_t e = 0; e < a.u->localCount(); ++e) {
        ASSERT_EQ((*a.u)[e], 0.01);
        ASSERT_EQ((*a.v)[e], 0.002);
        ASSERT_EQ((*a.w)[e], -0.003);
        ASSERT_EQ((*a.p)[e], 0.0);
    }
    // The shortcut needs no coefficient field.
    EXPECT_EQ(a.pCorrection, nullptr);
    EXPECT_EQ(a.cellFlags, nullptr);
    EXPECT_EQ(a.couplingMaskU, nullptr);
    EXPECT_EQ(a.mainCoeffU, nullptr);
    EXPECT_EQ(a.baseCoeffU, nullptr);
}

// A whole run through the entry: converged, and the peak memory of all
// processes summed.
TEST(EFVsimpleSolveTest, SolveRunsTheNavierStokesVariantAndSumsThePeakMemory)
{
    SolveRun run(10, 6, 2, true);
    run.params.useReferencePermeability = true;
    testing::LogCapture log;
    EXPECT_EQ(run.solver->solve(*run.grid, run.params, false), 0);
    EFVsimple& a = *run.solver;
    EXPECT_EQ(a.stoppingFlag, 0);
    EXPECT_FALSE(a.useReferencePermeability);
    EXPECT_NE(log.take().find("StoppingToleranceType is Residual, so ReferencePermeability is not used!\n"),
              std::string::npos);
    std::uint64_t peak = MemoryTracker::instance().peak();
    std::uint64_t sum = 0;
    MPI_Allreduce(&peak, &sum, 1, MPI_UNSIGNED_LONG_LONG, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_EQ(a.peakMemory, sum);
    EXPECT_GE(a.peakMemory, a.u->localCount() * 8);
}

// The entry chooses the SIMPLEC iteration for Stokes and Navier-Stokes: it
// converges and reports itself as SIMPLEC.
TEST(EFVsimpleSolveTest, SolveRunsBothSimplecVariants)
{
    for (int navierStokes : {0, 1}) {
        SolveRun run(10, 6, 2, true, navierStokes, 1);
        testing::LogCapture log;
        EXPECT_EQ(run.solver->solve(*run.grid, run.params, false), 0);
        EXPECT_EQ(run.solver->stoppingFlag, 0) << navierStokes;
        EXPECT_NE(run.solver->simplecDU, nullptr);
        if (worldRank() == 0) {
            const std::string text = log.take();
            EXPECT_NE(text.find("SIMPLEC-FFT       1  "), std::string::npos) << text;
            EXPECT_EQ(text.find("SIMPLE-FFT "), std::string::npos) << text;
        }
    }
}

// The memory the run registers stays within 10 % of the solver's estimate,
// for every variant (their volumes differ) and process count; nx = 30 is not
// divisible by 4. The tracker is process-wide and its peak never falls, so a
// stand-in registration above the earlier peak lifts the baseline: the peak
// above it is this run's own.
TEST(EFVsimpleSolveTest, TrackedPeakMemoryIsWithinTenPercentOfTheEstimate)
{
    struct Variant
    {
        const char* name;
        int navierStokes;
        int simplec;
    };
    for (const Variant& c : {Variant{"Stokes", 0, 0}, Variant{"Navier-Stokes", 1, 0}, Variant{"SIMPLEC Stokes", 0, 1},
                             Variant{"SIMPLEC Navier-Stokes", 1, 1}}) {
        SolveRun run(30, 24, 20, true, c.navierStokes, c.simplec);
        run.params.maxIterations = 2;
        run.params.memoryLimitMB = 0; // estimate, no limit
        MemoryTracker& tracker = MemoryTracker::instance();
        const char baseline = 0;
        tracker.add(&baseline, "baseline", tracker.peak() + 1);
        const std::uint64_t lifted = tracker.current();
        {
            testing::LogCapture log;
            EXPECT_EQ(run.solver->solve(*run.grid, run.params, false), 0) << c.name;
        }
        const std::uint64_t own = tracker.peak() - lifted;
        tracker.remove(&baseline);
        std::uint64_t total = 0;
        MPI_Allreduce(&own, &total, 1, MPI_UNSIGNED_LONG_LONG, MPI_SUM, MPI_COMM_WORLD);
        const double estimate = run.solver->memoryEstimate;
        ASSERT_GT(estimate, 0.0) << c.name;
        EXPECT_NEAR(static_cast<double>(total) / estimate, 1.0, 0.1)
            << c.name << ": tracked " << total << " B, estimated " << estimate << " B";
    }
}

// Stokes SIMPLE between plates (solid row y = 0, H = 9 pore rows): the
// discrete Poiseuille flow u(t) = s/2 (t - 1/2)(H - t + 1/2) + s/8, within 2 %
// of the continuum h^2/12 in the pore mean.
TEST(EFVsimpleSolveTest, StokesSimpleReachesPlanePoiseuilleFlow)
{
    SolveRun run(10, 10, 2, true, 0);
    run.params.stoppingTolerance = 1e-11;
    run.solver->bodyForce = {0.01, 0.0, 0.0};
    run.solver->solve(*run.grid, run.params, false);
    EFVsimple& a = *run.solver;
    EXPECT_EQ(a.stoppingFlag, 0);
    const double H = 9.0, s = 0.01;
    double worst = 0.0;
    for (std::uint64_t i = 0; i < a.u->ownPlanes(); ++i)
        for (std::uint64_t j = 1; j < 10; ++j)
            for (std::uint64_t k = 0; k < 2; ++k) {
                const double t = double(j);
                const double exact = s / 2.0 * (t - 0.5) * (H - t + 0.5) + s / 8.0;
                worst = std::max(worst, std::fabs(*a.u->at(a.lowerOverlapWidth + i, j, k) - exact) / exact);
            }
    double global = 0.0;
    MPI_Allreduce(&worst, &global, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    EXPECT_LT(global, 1e-6);
    const double meanPore = a.meanVelocity()[0] * double(a.meanVelocityCells) / double(a.fluidCellCount);
    EXPECT_NEAR(meanPore / s / (H * H / 12.0), 1.0, 0.025);
}

// A uniformly permeable Brinkman domain without solid: the momentum balance
// is f/nu = kinv u, so u = f / (nu kinv) everywhere; the permeability
// nu u / f comes back as 1 / kinv.
TEST(EFVsimpleSolveTest, UniformBrinkmanDomainReturnsItsPermeability)
{
    const double kinv = 0.25;
    const std::uint64_t nx = 10, ny = 4, nz = 3;
    const bool several = worldSize() > 1;
    auto grid = std::make_shared<OverlapVolumeB>(nx, ny, nz, several ? 2 : 0, several ? 1 : 0);
    pdesolver::EFVsimpleSetup s;
    s.solverName = "SFTNavierStokesBrinkman";
    s.navierStokes = 1;
    s.brinkman = 1;
    s.force = {0.01, 0.0, 0.0};
    EFVsimple a(s, grid);
    std::array<std::shared_ptr<OverlapVolumeD>, 3> inverse;
    const std::uint64_t width = several ? 1 : 0;
    for (auto& v : inverse) {
        v = std::make_shared<OverlapVolumeD>(nx, ny, nz, width, width);
        std::fill(v->data(), v->data() + v->localCount(), kinv);
    }
    pdesolver::DurozoZUVParams params;
    params.numericalViscosity = 2.0;
    params.relaxationVelocity = 0.7;
    params.relaxationPressure = 0.8;
    params.stoppingToleranceType = 1;
    params.stoppingTolerance = 1e-12;
    params.useMaxIterations = true;
    params.maxIterations = 5000;
    a.solve(*grid, params, true, inverse);
    EXPECT_EQ(a.stoppingFlag, 0);
    const double mean = a.meanVelocity()[0];
    EXPECT_NEAR(2.0 * mean / 0.01, 1.0 / kinv, 1e-8 / kinv);
    // The momentum diagonals are the driver's volumes, not copies of them.
    for (int c = 0; c < 3; ++c) {
        const OverlapVolumeD* diagonal = c == 0 ? a.mainCoeffU.get() : c == 1 ? a.mainCoeffV.get() : a.mainCoeffW.get();
        EXPECT_EQ(diagonal, inverse[static_cast<std::size_t>(c)].get()) << c;
    }
}

// Around obstacles the convection costs pressure: at a higher Reynolds
// number (smaller nu) the apparent permeability nu u / f drops.
TEST(EFVsimpleSolveTest, ApparentPermeabilityDropsAtHigherReynoldsNumber)
{
    auto apparent = [](double nu) {
        const std::uint64_t nx = 10, ny = 8, nz = 2;
        const bool several = worldSize() > 1;
        auto grid = std::make_shared<OverlapVolumeB>(nx, ny, nz, several ? 2 : 0, several ? 1 : 0);
        for (std::uint64_t i = 0; i < grid->ownPlanes(); ++i) {
            const std::uint64_t x = grid->firstPlane() + i;
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k)
                    *grid->at(grid->lowerOverlap() + i, j, k) = (x >= 3 && x <= 5 && j >= 2 && j <= 5) ? 1 : 0;
        }
        grid->exchangeOverlap();
        pdesolver::EFVsimpleSetup s;
        s.navierStokes = 1;
        s.force = {0.05, 0.0, 0.0};
        EFVsimple a(s, grid);
        pdesolver::DurozoZUVParams params;
        params.numericalViscosity = nu;
        params.relaxationVelocity = 0.5;
        params.relaxationPressure = 0.5;
        params.stoppingToleranceType = 1;
        params.stoppingTolerance = 1e-10;
        params.useMaxIterations = true;
        params.maxIterations = 20000;
        a.solve(*grid, params, false);
        EXPECT_EQ(a.stoppingFlag, 0) << "nu " << nu;
        return nu * a.meanVelocity()[0] / 0.05;
    };
    const double creeping = apparent(10.0);
    const double inertial = apparent(0.05);
    EXPECT_GT(creeping, 0.0);
    EXPECT_LT(inertial, 0.95 * creeping);
}

} // namespace
} // namespace tessaro::pdesolver::mpi
