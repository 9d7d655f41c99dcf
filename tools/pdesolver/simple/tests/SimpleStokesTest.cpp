// The Stokes iterations (SIMPLE and SIMPLEC, no convection) against known
// flows.
#include "tools/pdesolver/simple/EFVsimple.h"

#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/simple/runDurozoZUV.h"
#include "tools/pdesolver/simple/tests/SimpleRunCases.h"
#include "tools/pdesolver/tests/LogCapture.h"

#include "core/testsupport/ProgramBoundary.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::pdesolver {
namespace {

using tessaro::testing::readFile;
using tessaro::testing::testDir;
using namespace simpletest;

enum class Method { Simple, Simplec };

// A Stokes run along x with force 0.01 in numerical units.
struct StokesCase : DriverRun
{
    StokesCase(std::unique_ptr<s_field> g, Method method, int brinkman = 0, double slipLength = 0.0,
               std::array<double, 3> boxel = {1.0, 1.0, 1.0})
        : DriverRun(std::move(g))
    {
        EFVsimpleSetup s;
        s.solverName = brinkman ? "SFTStokesBrinkman" : "SFTStokes";
        s.structure = grid.get();
        s.variant = method == Method::Simplec ? 1 : 0;
        s.brinkman = brinkman;
        s.voxelLength = kL;
        s.viscosity = 1e-3;
        s.density = 1000.0;
        // The pressure drop that makes the velocity scale 1 at nu = 1.
        s.pressureDifference = 0.01 * 1000.0 * static_cast<double>(grid->nx());
        s.force = {0.01, 0.0, 0.0};
        s.slipLength = slipLength;
        s.boxel = boxel;
        solver = std::make_unique<EFVsimple>(s);
        const bool simplec = method == Method::Simplec;
        params = runParams(1.0, simplec ? 0.8 : 0.7, simplec ? 1.0 : 0.3, 1e-11);
    }
};

struct PlatesCase
{
    const char* name;
    Method method;
    bool useTDMA;
};

class StokesPlates : public ::testing::TestWithParam<PlatesCase>
{
};

TEST_P(StokesPlates, GivePlanePoiseuillePermeability)
{
    const int H = 12;
    StokesCase run(plates(H), GetParam().method);
    run.solver->useTDMA = GetParam().useTDMA;
    const double K = run.permeability();
    const double porosity = static_cast<double>(H) / (H + 1);
    const double analytic = porosity * H * H / 12.0 * kL * kL;
    // Cell-centre sampling and the mirrored wall ghost add 1/6 in all.
    const double discrete = porosity * (H * H / 12.0 + 1.0 / 6.0) * kL * kL;
    EXPECT_EQ(run.solver->flag, 0);
    EXPECT_GT(run.solver->iterations, 1u);
    EXPECT_NEAR(K, analytic, 0.02 * analytic);
    EXPECT_NEAR(K, discrete, 1e-6 * discrete);
    for (std::uint64_t l = 0; l < run.solver->n; ++l) {
        EXPECT_NEAR(*run.solver->w.at(l), 0.0, 1e-9);
        EXPECT_NEAR(*run.solver->p.at(l), 0.0, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, StokesPlates,
                         ::testing::Values(PlatesCase{"SimplePoints", Method::Simple, false},
                                           PlatesCase{"SimpleLines", Method::Simple, true},
                                           PlatesCase{"SimplecPoints", Method::Simplec, false},
                                           PlatesCase{"SimplecLines", Method::Simplec, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A slip length L (voxels) puts the ghost value -s u_P beyond the wall, with
// s = (1/2 - L)/(1/2 + L). The quadratic u_j = f/2 (C - y_j^2) then solves the
// discrete plates exactly when C (1 + s) = ((H+1)/2)^2 + s ((H-1)/2)^2, and the
// mean of y_j^2 over the H cells is (H^2 - 1)/12.
TEST(StokesFlow, SlipLengthGivesTheDiscreteSlipProfileOfThePlates)
{
    const int H = 12;
    for (const double L : {0.25, 1.0}) {
        StokesCase run(plates(H), Method::Simple, 0, L);
        const double K = run.permeability();
        const double s = (0.5 - L) / (0.5 + L);
        const double C = ((H + 1) * (H + 1) / 4.0 + s * (H - 1) * (H - 1) / 4.0) / (1.0 + s);
        const double porosity = static_cast<double>(H) / (H + 1);
        const double discrete = porosity * (C - (H * H - 1) / 12.0) / 2.0 * kL * kL;
        EXPECT_EQ(run.solver->flag, 0) << L;
        EXPECT_NEAR(K, discrete, 1e-6 * discrete) << L;
    }
}

// Relative cell sizes: the wall-normal neighbours and the wall term enter with
// 1/hz^2, so the plates' velocity, and with it the permeability in voxel
// units, scales by hz^2 whatever hx; with the slip factor of hz.
TEST(StokesFlow, CellSizeAcrossThePlatesScalesTheirFlowByItsSquare)
{
    const int H = 12;
    const double hz = 0.7;
    for (const double L : {0.0, 0.25}) {
        const double K1 = StokesCase(plates(H), Method::Simple, 0, L).permeability();
        StokesCase run(plates(H), Method::Simple, 0, L, {1.6, 1.0, hz});
        const double K = run.permeability();
        const double s1 = (0.5 - L) / (0.5 + L);
        const double s = (0.5 * hz - L) / (0.5 * hz + L);
        const auto profile = [H](double s) {
            const double C = ((H + 1) * (H + 1) / 4.0 + s * (H - 1) * (H - 1) / 4.0) / (1.0 + s);
            return C - (H * H - 1) / 12.0;
        };
        EXPECT_EQ(run.solver->flag, 0) << L;
        EXPECT_NEAR(K / K1, hz * hz * profile(s) / profile(s1), 1e-6) << L;
    }
}

TEST(StokesFlow, SimplecSimpleAndTheNavierStokesLimitAgree)
{
    StokesCase simple(obstacles(), Method::Simple);
    StokesCase simplec(obstacles(), Method::Simplec);
    StokesCase simplecLines(obstacles(), Method::Simplec);
    simplecLines.solver->useTDMA = true;
    const double K1 = simple.permeability();
    const double K2 = simplec.permeability();
    const double K3 = simplecLines.permeability();
    EXPECT_EQ(simple.solver->flag, 0);
    EXPECT_EQ(simplec.solver->flag, 0);
    EXPECT_EQ(simplecLines.solver->flag, 0);
    EXPECT_NEAR(K2, K1, 1e-6 * K1);
    EXPECT_NEAR(K3, K1, 1e-6 * K1);
    // The obstacle lowers the permeability far below that of an open cell.
    EXPECT_LT(K1, 0.5 * 64.0 / 12.0 * kL * kL);

    // The Navier-Stokes iteration at a large numerical viscosity (slow flow)
    // tends to the same solution.
    EFVsimpleSetup s;
    s.solverName = "SFTNavierStokes";
    auto grid = obstacles();
    s.structure = grid.get();
    s.navierStokes = 1;
    s.voxelLength = kL;
    s.viscosity = 1e-3;
    s.density = 1000.0;
    s.force = {0.01, 0.0, 0.0};
    EFVsimple ns(s);
    DurozoZUVParams p = simple.params;
    p.numericalViscosity = 200.0;
    runDurozoZUV(ns, *grid, p);
    EXPECT_EQ(ns.flag, 0);
    // Same force per viscosity: the velocities match up to the nu scale.
    double largest = 0.0;
    for (std::uint64_t l = 0; l < ns.n; ++l)
        largest = std::max(largest, std::fabs(*simple.solver->u.at(l)));
    ASSERT_GT(largest, 0.0);
    for (std::uint64_t l = 0; l < ns.n; ++l)
        EXPECT_NEAR(*ns.u.at(l) * 200.0, *simple.solver->u.at(l), 1e-3 * largest);
}

TEST(StokesFlow, UniformBrinkmanDomainReturnsItsPermeability)
{
    for (Method method : {Method::Simple, Method::Simplec}) {
        StokesCase run(makeStructure(4, 3, 2, [](int, int, int) { return false; }), method, 1);
        UniformKinv kinv(24, 0.25);
        kinv.attach(run.params);
        const double K = run.permeability();
        EXPECT_EQ(run.solver->flag, 0);
        EXPECT_NEAR(K, 4.0 * kL * kL, 1e-8 * kL * kL);
        for (std::uint64_t l = 0; l < 24; ++l)
            EXPECT_NEAR(*run.solver->u.at(l), 0.01 / 0.25, 1e-10);
    }
}

// The first row gives the set-up residual of the start fields against the
// norm of the force. In a uniform Brinkman domain (k = 0.25, unit cells) the
// u face with u = x (so v = w = p = 0) has r = f + u(E) + u(W) + 4u - 6.25u
// under point relaxation; line relaxation leaves its x neighbours out of the
// sum. From zero fields r = f on every u face, so the scaled residual is 1.
TEST(StokesFlow, FirstRowHoldsTheSetUpResidualOfTheStartFields)
{
    const double f = 0.01, k = 0.25;
    const struct {
        const char* name;
        bool ramp, lines;
    } cases[] = {{"zero start", false, false}, {"ramp, points", true, false}, {"ramp, lines", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StokesCase run(makeStructure(3, 2, 2, [](int, int, int) { return false; }), Method::Simple, 1);
        UniformKinv kinv(12, k);
        kinv.attach(run.params);
        run.solver->useTDMA = c.lines;
        run.params.maxIterations = 1;
        Vector p(12), u(12), v(12), w(12);
        double squares = 0.0;
        for (std::uint64_t l = 0; l < 12; ++l) {
            const double x = static_cast<double>(l % 3);
            *u.at(l) = c.ramp ? x : 0.0;
            const double east = c.ramp ? static_cast<double>((l + 1) % 3) : 0.0;
            const double west = c.ramp ? static_cast<double>((l + 2) % 3) : 0.0;
            const double uP = *u.at(l);
            const double r = f + (c.lines ? 0.0 : east + west) + 4.0 * uP - (6.0 + k) * uP;
            squares += r * r;
        }
        run.params.initialGuess = true;
        run.params.initialP = &p;
        run.params.initialU = &u;
        run.params.initialV = &v;
        run.params.initialW = &w;
        testing::LogCapture log;
        runDurozoZUV(*run.solver, *run.grid, run.params);
        const std::string text = log.take();
        const double b = f * std::sqrt(12.0);
        char row[128];
        std::snprintf(row, sizeof row, "SIMPLE-FFT        0  norm of res. %1.2e   scaled res. %1.2e\n",
                      std::sqrt(squares), std::sqrt(squares) / b);
        EXPECT_NE(text.find(row), std::string::npos) << row << text;
        if (!c.ramp) {
            EXPECT_NE(text.find("scaled res. 1.00e+00\n"), std::string::npos) << text;
        }
    }
}

// Keeps the SIMPLEC face denominators as the first permeability check of a
// run sees them; they are fixed from the set-up on.
struct DenominatorProbe : EFVsimple
{
    using EFVsimple::EFVsimple;

    double evaluateCheckQuantity() override
    {
        if (seen[0].empty())
            for (int c = 0; c < 3; ++c)
                seen[c].assign(simplecDenominator[c].data(), simplecDenominator[c].data() + n);
        return EFVsimple::evaluateCheckQuantity();
    }

    std::array<std::vector<double>, 3> seen;
};

TEST(StokesFlow, SimplecDenominatorsFollowTheStartingRelaxationAndTheOpenNeighbourFaces)
{
    // No Brinkman term, RelaxationVelocity 0.8, D = a_P / 0.8 - n / h^2 with
    // n the open neighbour faces and h the face's own axis. Cubic cells: six
    // open faces, a_P = 6, D = 6 / 0.8 - 6 = 1.5. On a symmetric y axis a u
    // face of the plane y = 0 has lost 1 from a_P but still counts six faces:
    // D = 5 / 0.8 - 6 = 0.25. Automatic relaxations start the working factor
    // at 0.2; D keeps 0.8. A flat z axis counts four faces and a_P = 4:
    // D = 4 / 0.8 - 4 = 1. Cells twice as long along x: a u face has
    // a_P = 2 / 4 + 2 + 2 and all six faces weigh 1 / 4: D = 4.5 / 0.8 - 1.5.
    constexpr double unchecked = -1.0;
    struct Case
    {
        const char* name;
        int nz;
        std::array<double, 3> boxel;
        bool symmetricY;
        bool automaticRelaxations;
        std::array<double, 3> expected; // u, v, w faces off the plane y = 0
        double firstRowU;
    };
    const Case cases[] = {
        {"periodic", 6, {1.0, 1.0, 1.0}, false, false, {1.5, 1.5, 1.5}, 1.5},
        {"automatic", 6, {1.0, 1.0, 1.0}, false, true, {1.5, 1.5, 1.5}, 1.5},
        {"symmetric y", 6, {1.0, 1.0, 1.0}, true, false, {1.5, unchecked, unchecked}, 0.25},
        {"flat z", 1, {1.0, 1.0, 1.0}, false, false, {1.0, 1.0, unchecked}, 1.0},
        {"long x cells", 6, {2.0, 1.0, 1.0}, false, false, {4.125, unchecked, unchecked}, 4.125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One solid voxel at x = 5 keeps the run from the open-domain
        // shortcut; the faces looked at, x = 2 and 3, do not reach it.
        const int lastZ = c.nz - 1;
        auto grid = makeStructure(6, 5, c.nz, [lastZ](int i, int j, int k) { return i == 5 && j == 2 && k == lastZ; });
        EFVsimpleSetup setup;
        setup.solverName = "SFTStokes";
        setup.structure = grid.get();
        setup.variant = 1;
        setup.voxelLength = kL;
        setup.viscosity = 1e-3;
        setup.density = 1000.0;
        setup.pressureDifference = 0.01 * 1000.0 * 6.0;
        setup.force = {0.01, 0.0, 0.0};
        setup.symmetric = {false, c.symmetricY, false};
        setup.boxel = c.boxel;
        DenominatorProbe solver(setup);
        DurozoZUVParams params = runParams(1.0, 0.8, 1.0, 1e-11);
        params.stoppingToleranceType = 2;
        params.permeabilityCheckInterval = 1;
        params.maxIterations = 3;
        params.automaticRelaxations = c.automaticRelaxations;
        testing::LogCapture log;
        runDurozoZUV(solver, *grid, params);
        const std::string text = log.take();
        ASSERT_EQ(solver.seen[0].size(), static_cast<std::size_t>(30 * c.nz)) << text;
        for (int k = 0; k < c.nz; ++k)
            for (int j = 0; j < 4; ++j)
                for (int i = 2; i <= 3; ++i) {
                    const std::size_t l = static_cast<std::size_t>(i + 6 * (j + 5 * k));
                    for (int f = 0; f < 3; ++f) {
                        const double want = f == 0 && j == 0 ? c.firstRowU : c.expected[static_cast<std::size_t>(f)];
                        if (want != unchecked) {
                            EXPECT_NEAR(solver.seen[f][l], want, 1e-12) << "face " << f << " at " << i << j << k;
                        }
                    }
                }
    }
}

// Keeps the set-up's u base diagonals and codes as the first permeability
// check sees them; they are fixed from the set-up on.
struct SetUpProbe : EFVsimple
{
    using EFVsimple::EFVsimple;

    double evaluateCheckQuantity() override
    {
        if (apBase.empty()) {
            apBase.assign(apBaseU.data(), apBaseU.data() + n);
            uCodes.assign(uNeighbourCode.at(0), uNeighbourCode.at(0) + n);
            faces.assign(faceCode.at(0), faceCode.at(0) + n);
            relaxations = {relaxVelocity, relaxPressure};
        }
        return EFVsimple::evaluateCheckQuantity();
    }

    std::vector<double> apBase;
    std::vector<std::uint8_t> uCodes, faces;
    std::array<double, 2> relaxations{};
};

// One solid voxel keeps the run from the open-domain shortcut.
EFVsimpleSetup flatSetUpCase(s_field& grid)
{
    EFVsimpleSetup setup;
    setup.solverName = "SFTStokes";
    setup.structure = &grid;
    setup.voxelLength = kL;
    setup.viscosity = 1e-3;
    setup.density = 1000.0;
    setup.pressureDifference = 0.01 * 1000.0 * 6.0;
    setup.force = {0.01, 0.0, 0.0};
    return setup;
}

DurozoZUVParams firstCheckParams(double relaxVelocity, double relaxPressure)
{
    DurozoZUVParams params = runParams(1.0, relaxVelocity, relaxPressure, 1e-11);
    params.stoppingToleranceType = 2;
    params.permeabilityCheckInterval = 1;
    params.maxIterations = 2;
    return params;
}

TEST(StokesFlow, SetUpDiagonalsAndCodesOfAFlatGridFollowTheCornerRule)
{
    // A 6 x 5 grid flat along z with one solid voxel at (2, 3), cubic cells.
    // The u face between (2, 2) and (3, 2) has the solid voxel on the north
    // side of its west cell only: with SolveCorner that side is a wall (wall
    // term 1, no north neighbour), without it the north neighbour stays. The
    // Laplacian part of every diagonal is 2 + 2: the flat z adds nothing and
    // sets no face bit.
    for (const bool corner : {true, false}) {
        SCOPED_TRACE(corner);
        auto grid = makeStructure(6, 5, 1, [](int i, int j, int) { return i == 2 && j == 3; });
        EFVsimpleSetup setup = flatSetUpCase(*grid);
        setup.solveCorner = corner;
        SetUpProbe solver(setup);
        testing::LogCapture log;
        runDurozoZUV(solver, *grid, firstCheckParams(0.7, 0.3));
        ASSERT_EQ(solver.apBase.size(), 30u) << log.take();
        const auto at = [](int i, int j) { return static_cast<std::size_t>(i + 6 * j); };
        EXPECT_DOUBLE_EQ(solver.apBase[at(3, 2)], corner ? 5.0 : 4.0);
        EXPECT_EQ(solver.uCodes[at(3, 2)], corner ? 0b001011 : 0b001111);
        EXPECT_DOUBLE_EQ(solver.apBase[at(5, 0)], 4.0);
        EXPECT_EQ(solver.uCodes[at(5, 0)], 0b001111);
        EXPECT_EQ(solver.faces[at(2, 2)], 0b001011);
        for (int l = 0; l < 30; ++l)
            EXPECT_EQ(solver.faces[static_cast<std::size_t>(l)] & 0b110000, 0) << l;
    }
}

TEST(StokesFlow, SetUpCodesOfTheFirstCellOfAMirroredAxis)
{
    // Cell (0, 0, 0) of a 4 x 3 x 3 grid, with cells of its x row solid.
    // Across the mirrored x face the west neighbour is the cell itself, so
    // the u face at x = 0 is a fluid face; the second cell below that face
    // is the east cell on a symmetric axis and the cell itself at an inlet.
    // Bits: E W N S T B of the cell, E WW north south top bottom of the face.
    struct Case
    {
        const char* name;
        std::array<bool, 4> solidRow; // x = 0 .. 3 at y = z = 0
        bool inlet;
        int cell, uFace;
    };
    for (const Case& c : {Case{"symmetric", {false, true, false, true}, false, 0b111110, 0b111100},
                          Case{"inlet", {false, true, true, true}, true, 0b111110, 0b111110}}) {
        SCOPED_TRACE(c.name);
        auto grid = makeStructure(4, 3, 3, [&c](int i, int j, int k) {
            return j == 0 && k == 0 && c.solidRow[static_cast<std::size_t>(i)];
        });
        EFVsimpleSetup setup = flatSetUpCase(*grid);
        if (!c.inlet) {
            // A symmetric axis is never the flow axis.
            setup.force = {0.0, 0.01, 0.0};
            setup.symmetric = {true, false, false};
        }
        SetUpProbe solver(setup);
        if (c.inlet) {
            solver.vinPoutX = true;
            solver.inletVelocity = 1.0;
            solver.meanVelocity = 0.1;
            solver.meanVelocityGiven = true;
        }
        testing::LogCapture log;
        runDurozoZUV(solver, *grid, firstCheckParams(0.7, 0.3));
        ASSERT_EQ(solver.faces.size(), 36u) << log.take();
        EXPECT_EQ(int{solver.faces[0]}, c.cell);
        EXPECT_EQ(int{solver.uCodes[0]}, c.uFace);
    }
}

TEST(StokesFlow, AutomaticRelaxationsStartFromTheirOwnFactors)
{
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic);
        auto grid = makeStructure(6, 5, 1, [](int i, int j, int) { return i == 2 && j == 3; });
        SetUpProbe solver(flatSetUpCase(*grid));
        DurozoZUVParams params = firstCheckParams(0.7, 0.6);
        params.automaticRelaxations = automatic;
        testing::LogCapture log;
        runDurozoZUV(solver, *grid, params);
        ASSERT_FALSE(solver.apBase.empty()) << log.take();
        EXPECT_DOUBLE_EQ(solver.relaxations[0], automatic ? 0.2 : 0.7);
        EXPECT_DOUBLE_EQ(solver.relaxations[1], automatic ? 0.3 : 0.6);
    }
}

TEST(StokesFlow, ARunKeepsOnlyItsSolution)
{
    // After iterating, and after the early return of a run without force.
    for (double force : {0.01, 0.0}) {
        StokesCase run(plates(4), Method::Simplec);
        run.solver->forceX = force;
        // Residual fields are kept, but no residual file falls due.
        run.params.writeResidual = true;
        run.params.residualInterval = 1 << 30;
        runDurozoZUV(*run.solver, *run.grid, run.params);
        EXPECT_EQ(run.solver->u.count(), run.solver->n) << force;
        EXPECT_EQ(run.solver->p.count(), run.solver->n) << force;
        EXPECT_EQ(run.solver->pCorr.count(), 0u) << force;
        EXPECT_EQ(run.solver->apU.count(), 0u) << force;
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(run.solver->simplecDenominator[c].count(), 0u) << force << " " << c;
        EXPECT_EQ(run.solver->faceCode.count(), 0u) << force;
        for (const Vector* field : {&run.solver->residualFieldU, &run.solver->residualFieldV,
                                    &run.solver->residualFieldW, &run.solver->massResidual})
            EXPECT_EQ(field->count(), 0u) << force;
    }
}

// The driver itself takes intervals of 0 (the deck refuses them): a save
// interval of 0 rewrites the restart file after every iteration, a result
// interval of 0 writes no intermediate file.
TEST(StokesFlow, ZeroIntervalsSaveEveryIterationAndWriteNoIntermediateFile)
{
    const std::filesystem::path folder = testDir() / "zeroIntervals";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    StokesCase run(plates(4), Method::Simple);
    run.params.stoppingTolerance = 1e-300;
    run.params.maxIterations = 5;
    run.params.solutionOutputFile = (folder / "out.vap").string();
    run.params.doNotSaveRestart = false;
    run.params.restartSaveInterval = 0.0;
    run.params.writeResult = true;
    run.params.resultInterval = 0;
    testing::LogCapture log;
    runDurozoZUV(*run.solver, *run.grid, run.params);
    const std::string text = log.take();
    int saves = 0;
    for (std::size_t at = 0; (at = text.find("seconds. Restart file is saved.\n", at)) != std::string::npos; ++at)
        ++saves;
    EXPECT_EQ(saves, 5) << text;
    EXPECT_TRUE(std::filesystem::exists(folder / "out.vap"));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("_Iter"), std::string::npos) << entry.path();
}

TEST(StokesFlow, SymmetricPlaneHalvesTheChannel)
{
    for (Method method : {Method::Simple, Method::Simplec}) {
        StokesCase full(plates(12), method);
        StokesCase half(plates(6), method);
        half.solver->symmetricZ = true;
        full.permeability();
        half.permeability();
        EXPECT_EQ(half.solver->flag, 0);
        // The free-slip plane sits where the full channel has its centre.
        for (std::uint64_t k = 1; k <= 6; ++k) {
            const double expected = *full.solver->u.at(2 * k);
            EXPECT_NEAR(*half.solver->u.at(2 * k), expected, 1e-6 * expected) << "k = " << k;
        }
    }
}

TEST(StokesFlow, VelocityInletCarriesItsFluxAndDevelopsThePoiseuilleProfile)
{
    // 12 fluid layers between two solid plates, inlet at x = 0.
    StokesCase run(channel(16), Method::Simple);
    runWithVelocityInlet(run);
    EFVsimple& s = *run.solver;
    EXPECT_EQ(s.flag, 0);
    EXPECT_DOUBLE_EQ(s.inletVelocity, 14.0 / 12.0);
    expectInletFluxThroughEveryPlane(s);
    // The inlet face holds the plug value; far downstream the profile is
    // parabolic, with the centre at 3/2 of the mean (12 cells: 1.5 * 144/145).
    EXPECT_NEAR(*s.u.at(0 + s.nx * 6), 14.0 / 12.0, 1e-12);
    const double mean = 14.0 / 12.0;
    const double centre = 0.5 * (*s.u.at(12 + s.nx * 6) + *s.u.at(12 + s.nx * 7));
    EXPECT_NEAR(centre / mean, 1.5, 0.03);
    EXPECT_GT(s.pressureDrop(0), 0.0);
    // The inlet drives the flow: the run keeps no body force.
    EXPECT_EQ(s.bodyForceX, 0.0);
    EXPECT_EQ(s.bodyForceY, 0.0);
    EXPECT_EQ(s.bodyForceZ, 0.0);
    StokesCase forced(channel(4), Method::Simple);
    forced.permeability();
    EXPECT_DOUBLE_EQ(forced.solver->bodyForceX, 0.01 / forced.params.numericalViscosity);
    EXPECT_EQ(forced.solver->bodyForceZ, 0.0);
}

TEST(StokesFlow, OneFaceLinesAreSolvedAsTheirOwnRows)
{
    // Plates one voxel long along the flow axis: every x line is one face.
    const int H = 12;
    const double porosity = static_cast<double>(H) / (H + 1);
    const double discrete = porosity * (H * H / 12.0 + 1.0 / 6.0) * kL * kL;
    auto slab = [] { return makeStructure(1, 1, H + 1, [](int, int, int k) { return k == 0; }); };
    for (Method method : {Method::Simple, Method::Simplec}) {
        StokesCase run(slab(), method);
        run.solver->useTDMA = true;
        const double K = run.permeability();
        EXPECT_EQ(run.solver->flag, 0);
        EXPECT_NEAR(K, discrete, 1e-6 * discrete);
    }
    // The Navier-Stokes iteration takes the same exact rows.
    EFVsimpleSetup s;
    s.solverName = "SFTNavierStokes";
    auto grid = slab();
    s.structure = grid.get();
    s.navierStokes = 1;
    s.voxelLength = kL;
    s.viscosity = 1e-3;
    s.density = 1000.0;
    s.pressureDifference = 0.01 * 1000.0;
    s.force = {0.01, 0.0, 0.0};
    s.useTDMA = true;
    EFVsimple ns(s);
    StokesCase reference(slab(), Method::Simple);
    DurozoZUVParams p = reference.params;
    runDurozoZUV(ns, *grid, p);
    EXPECT_EQ(ns.flag, 0);
    EXPECT_NEAR(ns.evaluateCheckQuantity(), discrete, 1e-6 * discrete);
}

using StokesFlowDeathTest = ::testing::Test;

TEST_F(StokesFlowDeathTest, InletPlaneWithoutFluidAndOutletPlaneWithoutFlowAreFatal)
{
    struct Case
    {
        std::function<bool(int, int, int)> solid;
        const char* message;
    } cases[] = {
        {[](int i, int, int k) { return i == 0 || k == 0; },
         "velocity inlet plane \\(index 0 of the x axis\\) has no fluid voxel"},
        {[](int i, int, int k) { return i == 7 || k == 0; }, "The outlet plane carries no flow"},
    };
    for (const Case& c : cases) {
        auto run = [&] {
            StokesCase r(makeStructure(8, 1, 6, c.solid), Method::Simple);
            r.solver->vinPoutX = true;
            r.solver->inletVelocity = 1.0;
            runDurozoZUV(*r.solver, *r.grid, r.params);
            std::exit(0);
        };
        EXPECT_EXIT(tessaro::testing::runAsProgram(run), ::testing::ExitedWithCode(1), c.message);
    }
}

TEST_F(StokesFlowDeathTest, MemoryAboveTheLimitIsFatal)
{
    // 40^3 voxels need about 4.6 MB.
    const auto folder = testDir() / "memory";
    std::filesystem::create_directories(folder);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    auto run = [] {
        StokesCase c(makeStructure(40, 40, 40, [](int i, int, int) { return i == 0; }), Method::Simple);
        c.params.memoryLimitMB = 1;
        runDurozoZUV(*c.solver, *c.grid, c.params);
        std::exit(0);
    };
    EXPECT_EXIT(tessaro::testing::runAsProgram(run), ::testing::ExitedWithCode(1), "which is smaller than value set for EstimateMemory: 1 MB");
    ASSERT_TRUE(std::filesystem::exists(folder / "error.txt"));
    EXPECT_NE(readFile(folder / "error.txt").find("    which is smaller than value set for EstimateMemory: 1 MB"),
              std::string::npos);
    std::filesystem::current_path(previous);
}

TEST_F(StokesFlowDeathTest, NotEnoughDiskSpaceIsRefused)
{
    // 8 x 1 x 8 voxels: 4 single-precision values a cell and the header,
    // 4 * 64 * 4 + 1024 = 2048 bytes.
    const auto folder = testDir() / "disk";
    std::filesystem::create_directories(folder);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    struct Case
    {
        std::uint64_t freeBytes;
        bool estimateOnly;
        int exitCode;
        const char* message;
    } cases[] = {
        {2047, false, 1, "Not enough disk space for storing \\.vap \\(need 2048\\.0 B, available 2047\\.0 B\\)!"},
        {2048, false, 0, ""}, // exactly enough
        {0, false, 0, ""},    // free space unknown: no check
        {1, true, 0, ""},     // estimate only: no check
    };
    for (const Case& c : cases) {
        std::filesystem::remove("error.txt");
        auto run = [&] {
            StokesCase r(obstacles(), Method::Simple);
            r.params.memoryLimitMB = 0; // no limit, as the driver passes by default
            r.params.freeDiskBytes = c.freeBytes;
            r.params.estimateOnly = c.estimateOnly;
            runDurozoZUV(*r.solver, *r.grid, r.params);
            std::exit(r.solver->diskEstimate == 2048.0 ? 0 : 2);
        };
        EXPECT_EXIT(tessaro::testing::runAsProgram(run), ::testing::ExitedWithCode(c.exitCode), c.message) << c.freeBytes;
        EXPECT_EQ(std::filesystem::exists("error.txt"), c.exitCode == 1) << c.freeBytes;
    }
    std::filesystem::current_path(previous);
}

} // namespace
} // namespace tessaro::pdesolver
