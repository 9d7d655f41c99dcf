#include "tools/pdesolver/simple/EFVsimple.h"

#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/simple/runDurozoZUV.h"
#include "tools/pdesolver/simple/tests/SimpleRunCases.h"
#include "tools/pdesolver/tests/LogCapture.h"

#include "core/TSUtilityLib/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::pdesolver {
namespace {

using namespace simpletest;

constexpr double kMu = 1e-3;
constexpr double kRho = 1000.0;

// A flow run along x in the driver's numerical units: force 0.01 and the
// numerical viscosity nu (large nu: low Reynolds number).
struct FlowCase : DriverRun
{
    FlowCase(std::unique_ptr<s_field> g, double nu, int brinkman = 0)
        : DriverRun(std::move(g))
    {
        EFVsimpleSetup s;
        s.solverName = brinkman ? "SFTNavierStokesBrinkman" : "SFTNavierStokes";
        s.structure = grid.get();
        s.navierStokes = 1;
        s.brinkman = brinkman;
        s.voxelLength = kL;
        s.viscosity = kMu;
        s.density = kRho;
        const double U = kMu / (nu * kL * kRho);
        s.pressureDifference = U * U * 0.01 * kRho * static_cast<double>(grid->nx());
        s.force = {0.01, 0.0, 0.0};
        solver = std::make_unique<EFVsimple>(s);
        params = runParams(nu, 0.7, 0.3, 1e-10);
    }
};

struct PlatesCase
{
    const char* name;
    bool useTDMA;
    int powerLaw;
};

class PeriodicPlates : public ::testing::TestWithParam<PlatesCase>
{
};

TEST_P(PeriodicPlates, GivePlanePoiseuillePermeability)
{
    const int H = 12;
    FlowCase run(plates(H), 10.0);
    run.solver->useTDMA = GetParam().useTDMA;
    run.params.powerLaw = GetParam().powerLaw;
    const double K = run.permeability();
    // Darcy permeability of the whole cell: porosity times H^2/12.
    const double porosity = static_cast<double>(H) / (H + 1);
    const double analytic = porosity * H * H / 12.0 * kL * kL;
    // Sampling at cell centres adds 1/24 and the mirrored wall ghost 1/8 to
    // the discrete mean profile.
    const double discrete = porosity * (H * H / 12.0 + 1.0 / 6.0) * kL * kL;
    EXPECT_EQ(run.solver->flag, 0);
    EXPECT_NEAR(K, analytic, 0.02 * analytic);
    EXPECT_NEAR(K, discrete, 1e-6 * discrete);
    // Fully developed: no cross flow and no pressure gradient.
    for (std::uint64_t l = 0; l < run.solver->n; ++l) {
        EXPECT_NEAR(*run.solver->w.at(l), 0.0, 1e-9);
        EXPECT_NEAR(*run.solver->p.at(l), 0.0, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Sweeps, PeriodicPlates,
                         ::testing::Values(PlatesCase{"Points", false, 0}, PlatesCase{"Lines", true, 0},
                                           PlatesCase{"PointsPowerLaw", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimpleFlow, CoarseCellsWithSmallDiagonalsStillConverge)
{
    // Cells four times the voxel length: the momentum diagonal falls below
    // the 0.85 shift of the point update, which then divides by a_P.
    FlowCase unit(plates(12), 10.0);
    unit.permeability();
    auto grid = plates(12);
    EFVsimpleSetup s;
    s.solverName = "SFTNavierStokes";
    s.structure = grid.get();
    s.navierStokes = 1;
    s.boxel = {4.0, 4.0, 4.0};
    s.force = {0.01, 0.0, 0.0};
    EFVsimple coarse(s);
    DurozoZUVParams p = unit.params;
    // The FFT correction divides by the small diagonal as well.
    p.relaxationVelocity = 0.2;
    runDurozoZUV(coarse, *grid, p);
    EXPECT_EQ(coarse.flag, 0);
    EXPECT_TRUE(coarse.smallPivotLogged);
    // The same profile in units of the cell: sixteen times the velocities.
    for (std::uint64_t l = 0; l < coarse.n; ++l) {
        const double expected = 16.0 * *unit.solver->u.at(l);
        EXPECT_NEAR(*coarse.u.at(l), expected, 1e-6 * 16.0 * *unit.solver->u.at(12)) << l;
    }
}

TEST(SimpleFlow, SymmetricPlaneHalvesTheChannel)
{
    FlowCase full(plates(12), 10.0);
    FlowCase half(plates(6), 10.0);
    half.solver->symmetricZ = true;
    full.permeability();
    half.permeability();
    EXPECT_EQ(half.solver->flag, 0);
    // The free-slip plane sits where the full channel has its centre plane.
    for (std::uint64_t k = 1; k <= 6; ++k) {
        const double expected = *full.solver->u.at(2 * k);
        EXPECT_NEAR(*half.solver->u.at(2 * k), expected, 1e-6 * expected) << "k = " << k;
    }
}

TEST(SimpleFlow, UniformBrinkmanDomainReturnsItsPermeability)
{
    auto grid = makeStructure(4, 3, 2, [](int, int, int) { return false; });
    FlowCase run(std::move(grid), 10.0, 1);
    UniformKinv kinv(24, 0.25);
    kinv.attach(run.params);
    const double K = run.permeability();
    EXPECT_EQ(run.solver->flag, 0);
    EXPECT_NEAR(K, 4.0 * kL * kL, 1e-8 * kL * kL);
}

TEST(SimpleFlow, ForchheimerTermAddsItsQuadraticResistanceUnderBothRelaxations)
{
    for (bool lines : {false, true}) {
        auto grid = makeStructure(4, 3, 2, [](int, int, int) { return false; });
        const double nu = 10.0;
        FlowCase run(std::move(grid), nu, 1);
        run.solver->useTDMA = lines;
        UniformKinv kinv(24, 0.25);
        kinv.attach(run.params);
        run.params.forchheimer = true;
        run.params.forchheimerCoefficient = 200.0;
        runDurozoZUV(*run.solver, *run.grid, run.params);
        EXPECT_EQ(run.solver->flag, 0);
        // Uniform flow: kinv u + c 0.5/nu u^2 = f/nu.
        const double a = 200.0 * 0.5 / nu, b = 0.25, c = -0.01 / nu;
        const double expected = (-b + std::sqrt(b * b - 4.0 * a * c)) / (2.0 * a);
        EXPECT_LT(expected, 0.9 * 0.01 / nu / 0.25);
        for (std::uint64_t l = 0; l < 24; ++l)
            EXPECT_NEAR(*run.solver->u.at(l), expected, 1e-9 * expected) << (lines ? "lines" : "points");
    }
}

TEST(SimpleFlow, NavierStokesAtLowReynoldsNumberIsTheStokesLimit)
{
    FlowCase slow(obstacles(), 20.0);
    FlowCase slower(obstacles(), 200.0);
    FlowCase fast(obstacles(), 0.05);
    FlowCase lines(obstacles(), 20.0);
    lines.solver->useTDMA = true;
    const double K1 = slow.permeability();
    const double K2 = slower.permeability();
    const double K3 = fast.permeability();
    const double K4 = lines.permeability();
    EXPECT_EQ(slow.solver->flag, 0);
    EXPECT_EQ(slower.solver->flag, 0);
    // Convection scales with 1/nu: ten times less changes K by a tiny amount.
    EXPECT_NEAR(K1, K2, 1e-4 * K2);
    // Inertia at a larger Reynolds number costs permeability.
    EXPECT_LT(K3, 0.99 * K2);
    // Line solves along x converge to the same discrete solution.
    EXPECT_EQ(lines.solver->flag, 0);
    EXPECT_NEAR(K4, K1, 1e-6 * K1);
}

TEST(SimpleFlow, SimplecAndSimpleReachTheSameNavierStokesSolution)
{
    for (double nu : {20.0, 0.05}) {
        FlowCase simple(obstacles(), nu);
        const double K = simple.permeability();
        ASSERT_EQ(simple.solver->flag, 0);
        for (bool lines : {false, true}) {
            // The line solves are not under-relaxed; at the larger Reynolds
            // number SIMPLEC over-corrects them, so only the points run there.
            if (lines && nu < 1.0)
                continue;
            FlowCase simplec(obstacles(), nu);
            simplec.solver->variant = 1;
            simplec.solver->useTDMA = lines;
            simplec.params.relaxationVelocity = 0.5;
            simplec.params.relaxationPressure = 0.3;
            const double Kc = simplec.permeability();
            EXPECT_EQ(simplec.solver->flag, 0) << nu << (lines ? " lines" : " points");
            EXPECT_NEAR(Kc, K, 1e-6 * K) << nu << (lines ? " lines" : " points");
        }
    }
}

TEST(SimpleFlow, SimplerRunsTheSimpleIteration)
{
    FlowCase simple(obstacles(), 0.05);
    FlowCase simpler(obstacles(), 0.05);
    simpler.solver->variant = 2;
    for (FlowCase* run : {&simple, &simpler})
        run->params.maxIterations = 40;
    runDurozoZUV(*simple.solver, *simple.grid, simple.params);
    runDurozoZUV(*simpler.solver, *simpler.grid, simpler.params);
    const EFVsimple& a = *simple.solver;
    const EFVsimple& b = *simpler.solver;
    ASSERT_EQ(a.iterations, b.iterations);
    for (std::uint64_t l = 0; l < a.n; ++l) {
        ASSERT_EQ(*a.p.at(l), *b.p.at(l)) << l;
        ASSERT_EQ(*a.u.at(l), *b.u.at(l)) << l;
        ASSERT_EQ(*a.w.at(l), *b.w.at(l)) << l;
    }
}

// nx = 7 on the mirror axis keeps the three lower x layers.
TEST(SimpleFlow, OddMirrorAxisKeepsItsLowerLayers)
{
    const auto cell = [] {
        return makeStructure(7, 1, 6, [](int i, int, int k) { return i >= 1 && i <= 2 && k >= 2 && k <= 3; });
    };
    FlowCase whole(cell(), 20.0);
    FlowCase mirrored(cell(), 20.0);
    mirrored.params.mirrorDomain = 1;
    for (FlowCase* run : {&whole, &mirrored})
        run->params.maxIterations = 40;
    runDurozoZUV(*whole.solver, *whole.grid, whole.params);
    runDurozoZUV(*mirrored.solver, *mirrored.grid, mirrored.params);
    const EFVsimple& a = *whole.solver;
    const EFVsimple& b = *mirrored.solver;
    ASSERT_EQ(b.nx, 3u);
    ASSERT_EQ(b.n, 18u);
    ASSERT_EQ(b.p.count(), 18u);
    ASSERT_EQ(b.u.count(), 18u);
    for (std::uint64_t k = 0; k < 6; ++k)
        for (std::uint64_t i = 0; i < 3; ++i) {
            EXPECT_EQ(*b.p.at(i + 3 * k), *a.p.at(i + 7 * k));
            EXPECT_EQ(*b.u.at(i + 3 * k), *a.u.at(i + 7 * k));
            EXPECT_EQ(*b.v.at(i + 3 * k), *a.v.at(i + 7 * k));
            EXPECT_EQ(*b.w.at(i + 3 * k), *a.w.at(i + 7 * k));
        }
}

TEST(SimpleFlow, OpenDomainWithoutResistanceTakesTheForcesWithoutIterating)
{
    FlowCase run(makeStructure(3, 2, 2, [](int, int, int) { return false; }), 10.0);
    runDurozoZUV(*run.solver, *run.grid, run.params);
    EXPECT_EQ(run.solver->iterations, 0u);
    for (std::uint64_t l = 0; l < 12; ++l) {
        EXPECT_DOUBLE_EQ(*run.solver->u.at(l), 0.01);
        EXPECT_DOUBLE_EQ(*run.solver->w.at(l), 0.0);
        EXPECT_DOUBLE_EQ(*run.solver->p.at(l), 0.0);
    }
}

TEST(SimpleFlow, ResidualStoppingLeavesTheReferencePermeabilityUnusedWithANotice)
{
    const std::string notice = "StoppingToleranceType is Residual, so ReferencePermeability is not used!\n";
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        FlowCase run(plates(2), 10.0);
        run.params.stoppingToleranceType = type;
        run.params.useReferencePermeability = true;
        run.params.referencePermeability = 1e-12;
        run.params.maxIterations = 2;
        testing::LogCapture log;
        runDurozoZUV(*run.solver, *run.grid, run.params);
        const std::string text = log.take();
        const std::size_t at = text.find(notice);
        EXPECT_EQ(at != std::string::npos, type == 1) << text;
        if (at != std::string::npos) {
            EXPECT_EQ(text.find(notice, at + 1), std::string::npos) << "printed once";
        }
        EXPECT_EQ(run.solver->useReferencePermeability, type != 1);
        EXPECT_EQ(run.solver->referencePermeability, 1e-12);
    }
}

TEST(SimpleFlow, PressureIsRelativeToThePoreMeanAndMirroredDomainsKeepTheirFirstHalf)
{
    FlowCase whole(obstacles(), 20.0);
    FlowCase mirrored(obstacles(), 20.0);
    mirrored.params.mirrorDomain = 1;
    runDurozoZUV(*whole.solver, *whole.grid, whole.params);
    runDurozoZUV(*mirrored.solver, *mirrored.grid, mirrored.params);
    const EFVsimple& a = *whole.solver;
    const EFVsimple& b = *mirrored.solver;
    double mean = 0.0, largest = 0.0;
    for (std::uint64_t l = 0; l < a.n; ++l) {
        if (whole.grid->at(l) != 0) {
            EXPECT_EQ(*a.p.at(l), 0.0);
            continue;
        }
        mean += *a.p.at(l);
        largest = std::max(largest, std::fabs(*a.p.at(l)));
    }
    EXPECT_GT(largest, 1e-6);
    EXPECT_NEAR(mean, 0.0, 1e-12 * largest * static_cast<double>(a.n));
    ASSERT_EQ(b.nx, 4u);
    ASSERT_EQ(b.p.count(), 32u);
    for (std::uint64_t k = 0; k < 8; ++k)
        for (std::uint64_t i = 0; i < 4; ++i) {
            EXPECT_EQ(*b.p.at(i + 4 * k), *a.p.at(i + 8 * k));
            EXPECT_EQ(*b.u.at(i + 4 * k), *a.u.at(i + 8 * k));
            EXPECT_EQ(*b.w.at(i + 4 * k), *a.w.at(i + 8 * k));
        }
}

// Only a fluid voxel whose six neighbours are all solid is closed: a pair
// of fluid voxels walled in together stays open, and so does a voxel on a
// symmetric plane, whose neighbour across it is itself (its periodic
// neighbour at the far end is solid).
TEST(SimpleFlow, EnclosedFluidVoxelIsClosedBeforeTheIteration)
{
    struct Case
    {
        const char* name;
        std::function<bool(int, int, int)> solid;
        bool symmetricY;
        std::vector<std::array<int, 3>> probes;
        std::uint8_t expected;
    };
    const auto ring = [](int i, int j, int k, int ci, int cj, int ck) {
        return std::abs(i - ci) + std::abs(j - cj) + std::abs(k - ck) == 1;
    };
    const Case cases[] = {
        {"single voxel", [&](int i, int j, int k) { return ring(i, j, k, 2, 2, 2); }, false, {{2, 2, 2}}, 1},
        {"pair",
         [&](int i, int j, int k) {
             return (ring(i, j, k, 2, 2, 2) || ring(i, j, k, 3, 2, 2)) && !(j == 2 && k == 2 && (i == 2 || i == 3));
         },
         false,
         {{2, 2, 2}, {3, 2, 2}},
         0},
        {"symmetric plane", [&](int i, int j, int k) { return ring(i, j, k, 2, 0, 2) || (i == 2 && j == 4 && k == 2); },
         true, {{2, 0, 2}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowCase run(makeStructure(6, 5, 5, c.solid), 10.0);
        run.solver->symmetricY = c.symmetricY;
        run.params.maxIterations = 3;
        runDurozoZUV(*run.solver, *run.grid, run.params);
        for (const auto& [i, j, k] : c.probes)
            EXPECT_EQ(run.grid->at(static_cast<std::uint64_t>(i + 6 * (j + 5 * k))), c.expected)
                << i << " " << j << " " << k;
        EXPECT_EQ(run.grid->at(0), 0);
        EXPECT_EQ(run.solver->iterations, 3u);
        EXPECT_EQ(run.solver->flag, 1);
    }
}

// The first row of a SIMPLEC run of one iteration with a velocity inlet on
// x into channel(8) at nu = 1.
std::string simplecInletFirstRow(bool navierStokes)
{
    FlowCase run(channel(8), 1.0);
    run.solver->navierStokes = navierStokes ? 1 : 0;
    run.solver->variant = 1;
    run.solver->vinPoutX = true;
    run.solver->inletVelocity = 1.0;
    run.params.maxIterations = 1;
    testing::LogCapture log;
    runDurozoZUV(*run.solver, *run.grid, run.params);
    const std::string text = log.take();
    const std::size_t at = text.find("SIMPLEC-FFT       0  ");
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
}

TEST(SimpleFlow, SimplecPlugFlowStartsWithTheStokesResidual)
{
    // The plug flow of a velocity inlet carries as much momentum into every
    // control volume as it takes out, also at the outlet, where the set-up
    // reads the stored velocities; so the Navier-Stokes set-up finds the
    // residual of the Stokes equations.
    EXPECT_EQ(simplecInletFirstRow(true), simplecInletFirstRow(false));
}

TEST(SimpleFlow, SimplecSetUpResidualSumsTheStoredNeighbours)
{
    // Plug flow V = 14/12 in the 12 fluid layers: the neighbour sums take the
    // stored velocities, also across the outlet plane, so only the faces
    // beside the two plates keep a residual, 3V - (4 + 1 wall) V = -2V, on
    // the 7 faces after the inlet: r0 = 2V sqrt(14), scaled by V^2.
    EXPECT_EQ(simplecInletFirstRow(true), "SIMPLEC-FFT       0  norm of res. 8.73e+00   scaled res. 6.41e+00");
}

// First row of one iteration of a y inlet into a channel one voxel wide in
// x (a flat axis) between plates at k = 0 and k = 13.
std::string flatXInletFirstRow(int variant, bool navierStokes, bool useTDMA)
{
    EFVsimpleSetup s;
    auto grid = makeStructure(1, 8, 14, [](int, int, int k) { return k == 0 || k == 13; });
    s.solverName = "SFTNavierStokes";
    s.structure = grid.get();
    s.navierStokes = navierStokes ? 1 : 0;
    s.voxelLength = kL;
    s.viscosity = kMu;
    s.density = kRho;
    s.force = {0.0, 0.01, 0.0};
    EFVsimple solver(s);
    EXPECT_EQ(solver.flatX, 1U);
    solver.variant = variant;
    solver.useTDMA = useTDMA;
    solver.vinPoutY = true;
    solver.inletVelocity = 1.0;
    DurozoZUVParams params = runParams(1.0, 0.7, 0.3, 1e-10);
    params.maxIterations = 1;
    testing::LogCapture log;
    runDurozoZUV(solver, *grid, params);
    const std::string text = log.take();
    const std::size_t at = text.find("-FFT ");
    EXPECT_NE(at, std::string::npos);
    if (at == std::string::npos)
        return std::string();
    const std::size_t start = text.rfind('\n', at) + 1;
    return text.substr(start, text.find('\n', at) - start);
}

TEST(SimpleFlow, FlatXAxisHasNoLineTermsToLeaveOutOfTheSetUpResidual)
{
    // A flat axis has no neighbour terms in the sum, so the line flag (which
    // moves the x terms into the line's matrix) changes nothing. The plug
    // flow V = 14/12 leaves -2V on the faces beside the plates, on the 7
    // faces after the inlet: r0 = 2V sqrt(14), scaled by V^2.
    const struct
    {
        int variant;
        bool navierStokes;
        const char* expected; // nullptr: only the same row with and without lines
    } cases[] = {
        {0, false, "SIMPLE-FFT        0  norm of res. 8.73e+00   scaled res. 6.41e+00"},
        {1, false, "SIMPLEC-FFT       0  norm of res. 8.73e+00   scaled res. 6.41e+00"},
        {1, true, "SIMPLEC-FFT       0  norm of res. 8.73e+00   scaled res. 6.41e+00"},
        {0, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "variant " << c.variant << " navierStokes " << c.navierStokes);
        const std::string lines = flatXInletFirstRow(c.variant, c.navierStokes, true);
        EXPECT_EQ(lines, flatXInletFirstRow(c.variant, c.navierStokes, false));
        if (c.expected) {
            EXPECT_EQ(lines, c.expected);
        }
    }
}

TEST(SimpleFlow, VelocityInletCarriesItsFluxThroughEveryPlane)
{
    // Channel of 12 fluid layers between two solid plates, inlet at x = 0.
    FlowCase run(channel(8), 10.0);
    runWithVelocityInlet(run);
    EFVsimple& s = *run.solver;
    EXPECT_EQ(s.flag, 0);
    // The open fraction 12/14 raises the inlet velocity to 14/12.
    EXPECT_DOUBLE_EQ(s.inletVelocity, 14.0 / 12.0);
    expectInletFluxThroughEveryPlane(s);
    EXPECT_GT(s.pressureDrop(0), 0.0);
}

} // namespace
} // namespace tessaro::pdesolver
