// The sweeps run on several threads in an order that keeps the iterates of
// the sequential sweep: every field, count and residual is the same bit for
// bit on any number of threads.
#include "tools/pdesolver/simple/EFVsimple.h"

#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/simple/SimpleRowSweep.h"
#include "tools/pdesolver/simple/runDurozoZUV.h"
#include "tools/pdesolver/simple/tests/SimpleRunCases.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/errors/FatalError.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::pdesolver {
namespace {

using namespace simpletest;

// A fibre along z, a fibre along x and a block, periodic in every axis;
// sizes chosen so that planes do not divide evenly among the threads.
std::unique_ptr<s_field> fibres()
{
    return makeStructure(11, 9, 10, [](int i, int j, int k) {
        const bool alongZ = (i - 4) * (i - 4) + (j - 4) * (j - 4) <= 4;
        const bool alongX = (j - 7) * (j - 7) + (k - 3) * (k - 3) <= 1;
        const bool block = i >= 8 && j <= 2 && k >= 6 && k <= 8;
        return alongZ || alongX || block;
    });
}

struct ThreadCase
{
    const char* name;
    int variant; // 0 SIMPLE, 1 SIMPLEC
    int navierStokes;
    bool useTDMA;
    char closedAxis;  // 0 fully periodic, 'y' symmetric, 'z' symmetric, 'x' velocity inlet
};

struct Outcome
{
    std::vector<double> p, u, v, w;
    std::uint32_t iterations = 0;
    std::int32_t flag = 0;
    double residuals[4] = {};
};

Outcome solve(const ThreadCase& c, unsigned threads)
{
    auto grid = fibres();
    EFVsimpleSetup s;
    s.solverName = c.navierStokes ? "SFTNavierStokes" : "SFTStokes";
    s.structure = grid.get();
    s.variant = c.variant;
    s.navierStokes = c.navierStokes;
    s.useTDMA = c.useTDMA;
    s.voxelLength = kL;
    s.viscosity = 1e-3;
    s.density = 1000.0;
    s.pressureDifference = 0.01 * 1000.0 * 11.0;
    // The last axis with a force is the flow axis: x for the inlet runs.
    s.force = c.closedAxis == 'x' ? std::array<double, 3>{0.01, 0.0, 0.0} : std::array<double, 3>{0.002, 0.001, 0.01};
    s.numThreads = threads;
    EFVsimple solver(s);
    if (c.closedAxis == 'y')
        solver.symmetricY = true;
    if (c.closedAxis == 'z')
        solver.symmetricZ = true;
    if (c.closedAxis == 'x') {
        solver.vinPoutX = true;
        solver.inletVelocity = 1.0;
    }
    // Loose enough to leave the FFT phase early, so that the pressure
    // relaxation sweeps run too.
    DurozoZUVParams params = runParams(1.0, c.variant == 1 ? 0.8 : 0.6, c.variant == 1 ? 1.0 : 0.3, 1e-5);
    params.maxIterations = 150;
    runDurozoZUV(solver, *grid, params);
    Outcome o;
    for (auto [field, out] : {std::pair{&solver.p, &o.p}, {&solver.u, &o.u}, {&solver.v, &o.v}, {&solver.w, &o.w}})
        out->assign(field->data(), field->data() + field->count());
    o.iterations = solver.iterations;
    o.flag = solver.flag;
    o.residuals[0] = solver.momentumResidualU;
    o.residuals[1] = solver.momentumResidualV;
    o.residuals[2] = solver.momentumResidualW;
    o.residuals[3] = solver.massResidualSum;
    return o;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(SimpleThreads, SeveralThreadsGiveTheIteratesOfOne)
{
    const ThreadCase cases[] = {
        {"SIMPLE Stokes periodic, points", 0, 0, false, 0},
        {"SIMPLEC Stokes symmetric z, points", 1, 0, false, 'z'},
        {"SIMPLE Stokes symmetric y, lines", 0, 0, true, 'y'},
        {"SIMPLE Navier-Stokes periodic, points", 0, 1, false, 0},
        {"SIMPLEC Navier-Stokes periodic, lines", 1, 1, true, 0},
        {"SIMPLE Navier-Stokes velocity inlet x, points", 0, 1, false, 'x'},
        {"SIMPLEC Navier-Stokes velocity inlet x, lines", 1, 1, true, 'x'},
    };
    for (const ThreadCase& c : cases) {
        const Outcome one = solve(c, 1);
        ASSERT_GT(one.iterations, 2U) << c.name;
        for (unsigned threads : {3U, 4U}) {
            const Outcome many = solve(c, threads);
            EXPECT_EQ(many.iterations, one.iterations) << c.name << ", " << threads << " threads";
            EXPECT_EQ(many.flag, one.flag) << c.name;
            EXPECT_TRUE(sameBits(many.p, one.p)) << c.name << ": p, " << threads << " threads";
            EXPECT_TRUE(sameBits(many.u, one.u)) << c.name << ": u, " << threads << " threads";
            EXPECT_TRUE(sameBits(many.v, one.v)) << c.name << ": v, " << threads << " threads";
            EXPECT_TRUE(sameBits(many.w, one.w)) << c.name << ": w, " << threads << " threads";
            EXPECT_EQ(std::memcmp(many.residuals, one.residuals, sizeof one.residuals), 0) << c.name;
        }
    }
}

TEST(SimpleThreads, FatalErrorInARowSweepLeavesItsParallelRegionOnce)
{
    // One row fails; every other row still counts off, so no thread waits
    // for ever, and the error reaches the caller after the region.
    for (const unsigned threads : {1U, 4U}) {
        SCOPED_TRACE(threads);
        const std::uint64_t ny = 5, nz = 7;
        std::vector<std::int64_t> progress(progressSlots(nz));
        std::atomic<int> calls{0};
        std::string message;
        try {
            sweepRowsInOrder(ny, nz, false, threads, progress.data(), [&](std::uint64_t j, std::uint64_t k, int) {
                ++calls;
                if (j == 2 && k == 3)
                    reportFromSweep([&] { logError("ap[0,%d,%d] is zero!\n", int(j), int(k)); });
            });
        } catch (const FatalError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, "ap[0,2,3] is zero!\n");
        EXPECT_LE(calls.load(), int(ny * nz));
        EXPECT_GE(calls.load(), int(3 * ny + 3));
    }
}

} // namespace
} // namespace tessaro::pdesolver
