#include "tools/pdesolver/explicitjump/stokesSchur.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSTufLib/TufFile.h"
#include "core/testsupport/ProgramBoundary.h"
#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/explicitjump/StokesSchurKernels.h"
#include "tools/pdesolver/explicitjump/tests/StokesTestStructures.h"
#include "tools/pdesolver/RunEnded.h"
#include "tools/pdesolver/output/FlowOutput.h"
#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/tests/LogCapture.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::pdesolver {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::testDir;

std::unique_ptr<s_field> structureOf(const std::string& name, int nx, int ny, int nz,
                                     const std::function<int(int, int, int)>& material)
{
    const fs::path path = testDir() / (name + ".tst");
    testing::writeTstFile(path, nx, ny, nz, material);
    auto s = std::make_unique<s_field>();
    s->read(path.string(), 0);
    return s;
}

StokesSchurSetup setupOf(int type)
{
    StokesSchurSetup setup;
    setup.solverType = type;
    setup.voxelLength = 1e-6;
    setup.viscosity = 1e-3;
    setup.density = 1000.0;
    setup.pressureDifference = 1.0;
    return setup;
}

// The driver's scaling for a pressure difference of 1 Pa along an axis of n voxels.
StokesRunSettings settingsAlong(int axis, double n)
{
    StokesRunSettings s;
    const double u = std::sqrt(1.0 / 0.01 / 1000.0 / n);
    s.nu = 1e-3 / u / 1e-6 / 1000.0;
    s.force[static_cast<std::size_t>(axis)] = 0.01;
    s.tolerance = 1e-12;
    s.maxIterations = 400;
    s.doNotSaveRestart = true;
    return s;
}

// Discrete channel profile of -u'' + K u = f between walls half-way to the
// ghost nodes, with ghost = -g u next to each wall (the linear wall rule;
// g < 1 for Navier slip).
std::vector<double> linearRuleProfile(int H, double f, double K, double g = 1.0)
{
    std::vector<double> a(H, -1.0), b(H, 2.0 + K), c(H, -1.0), d(H, f);
    b[0] += g;
    b[H - 1] += g;
    for (int i = 1; i < H; ++i) {
        const double m = a[i] / b[i - 1];
        b[i] -= m * c[i - 1];
        d[i] -= m * d[i - 1];
    }
    std::vector<double> u(H);
    u[H - 1] = d[H - 1] / b[H - 1];
    for (int i = H - 2; i >= 0; --i)
        u[i] = (d[i] - c[i] * u[i + 1]) / b[i];
    return u;
}

double maxRelativeDifference(const Vector& a, const Vector& b)
{
    double scale = 0.0, diff = 0.0;
    for (std::uint64_t i = 0; i < a.count(); ++i) {
        scale = std::max(scale, std::fabs(*a.at(i)));
        diff = std::max(diff, std::fabs(*a.at(i) - *b.at(i)));
    }
    return scale > 0 ? diff / scale : diff;
}

TEST(stokesSchurTest, InteriorFacesOfABlockAreNoSurfaceFacesButThoseOfAThinPlateAre)
{
    const auto thin = structureOf("thin", 4, 2, 2, [](int x, int, int) { return x == 0; });
    const auto thick = structureOf("thick", 4, 2, 2, [](int x, int, int) { return x <= 2; });
    stokesSchur a(setupOf(1), *thin);
    stokesSchur b(setupOf(1), *thick);
    ASSERT_EQ(a.setupInterface(*thin), 1);
    ASSERT_EQ(b.setupInterface(*thick), 1);
    EXPECT_EQ(a.solidFaces[1].count(), 4u);
    EXPECT_EQ(a.surfaceFaces[1].count(), 4u);
    EXPECT_EQ(b.solidFaces[1].count(), 12u);
    EXPECT_EQ(b.surfaceFaces[1].count(), 8u); // the middle layer x = 1 is interior
    EXPECT_EQ(b.solidVoxels.count(), 12u);
}

TEST(stokesSchurTest, WallFacesWrapPeriodicallyAndFollowTheScanOrder)
{
    const auto s = structureOf("plate", 4, 2, 2, [](int x, int, int) { return x == 0; });
    stokesSchur op(setupOf(1), *s);
    op.setupInterface(*s);
    // x outermost, z fastest: (0,0,0) (0,0,1) (0,1,0) (0,1,1), then x = 1.
    const std::vector<std::int64_t> expected = {0, 8, 4, 12, 1, 9, 5, 13};
    ASSERT_EQ(op.normalFaces[0].count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(op.normalFaces[0].entry(i), expected[i]) << i;
    // y- and z-faces of the pore voxels next to the plate carry one wall pair each.
    EXPECT_EQ(op.tangentialFaces[1].count(), 8u);
    EXPECT_EQ(op.nP[1], 8u);
    EXPECT_EQ(op.unknownCount(), 8u + 8u + 8u);
}

TEST(stokesSchurTest, BlockingRuleDecidesWhetherASolidEdgeMakesWallFaces)
{
    const auto s = structureOf("voxel", 4, 4, 4, [](int x, int y, int z) { return x == 1 && y == 1 && z == 1; });
    stokesSchur both(setupOf(1), *s);   // both side cells must be solid
    stokesSchur either(setupOf(2), *s); // one solid side cell blocks
    both.setupInterface(*s);
    either.setupInterface(*s);
    EXPECT_EQ(both.tangentialFaces[0].count(), 0u);
    EXPECT_EQ(either.tangentialFaces[0].count(), 8u);
    EXPECT_EQ(either.nP[0], 8u);
    EXPECT_EQ(both.normalFaces[0].count(), 2u);
}

TEST(stokesSchurTest, OneVoxelGapMarksBothWallPairs)
{
    const auto s = structureOf("gap", 2, 2, 3, [](int, int, int z) { return z != 1; });
    stokesSchur op(setupOf(3), *s);
    op.setupInterface(*s);
    ASSERT_EQ(op.tangentialFaces[0].count(), 4u);
    ASSERT_EQ(op.nP[0], 8u);
    for (std::uint64_t k = 0; k < op.nP[0]; ++k) {
        EXPECT_EQ(*op.wallPairs[0].gap.at(k), 1);
        EXPECT_EQ(*op.wallPairs[0].axis.at(k), 2);
    }
}

TEST(stokesSchurTest, MemoryEstimateCountsTheListsOfEachSolverType)
{
    // Plate x = 0 on 4 x 2 x 2: 4 solid voxels, 16 solid and 16 surface faces,
    // 8 normal, 8 inner surface and 16 tangential faces with 16 wall pairs.
    const auto s = structureOf("estimate", 4, 2, 2, [](int x, int, int) { return x == 0; });
    struct Case
    {
        int type;
        double slip;
        double bytes;
    };
    // FFT part 16 * 2 * (4 + 2 * 5 * 2) = 768; fields 32 N + N = 528.
    const Case cases[] = {
        {0, 0.0, 768 + 528 + 4 * 4 + 96 * 16 + 8 * 32},                     // surface faces only
        {1, 0.0, 768 + 528 + 4 * 4 + 96 * 24 + 8 * 32 + 8 * (32 + 2 * 16)}, // EJ lists and pairs
        {3, 0.0, 768 + 528 + 4 * 4 + 96 * 24 + 8 * 32 + 8 * (32 + 3 * 16)}, // opposite faces too
        {1, 0.5, 768 + 528 + 4 * 4 + 96 * 24 + 8 * 32 + 8 * (32 + 2 * 16) + 8 * 8}, // slip neighbours
    };
    for (const Case& c : cases) {
        StokesSchurSetup setup = setupOf(c.type);
        setup.slipLength = c.slip;
        stokesSchur op(setup, *s);
        ASSERT_EQ(op.setupInterface(*s), 1);
        EXPECT_EQ(op.memoryEstimate(), c.bytes) << "type " << c.type << " slip " << c.slip;
    }
}

TEST(stokesSchurTest, AllPoreBoxHasNoUnknownsAndAnUnknownTypeBuildsNothing)
{
    const auto s = structureOf("open", 3, 3, 3, [](int, int, int) { return 0; });
    stokesSchur open(setupOf(2), *s);
    ASSERT_EQ(open.setupInterface(*s), 1);
    EXPECT_EQ(open.unknownCount(), 0u);
    EXPECT_EQ(open.solidVoxels.count(), 0u);
    for (std::size_t d = 0; d < 3; ++d) {
        EXPECT_EQ(open.solidFaces[d].count(), 0u);
        EXPECT_EQ(open.tangentialFaces[d].count(), 0u);
    }
    const auto plate = structureOf("plate5", 4, 2, 2, [](int x, int, int) { return x == 0; });
    stokesSchur unknown(setupOf(5), *plate);
    EXPECT_EQ(unknown.setupInterface(*plate), 0);
    EXPECT_EQ(unknown.solidVoxels.count(), 0u);
    EXPECT_EQ(unknown.surfaceFaces[0].count(), 0u);
}

TEST(stokesSchurTest, BodyForceIsBalancedOnTheSolidSurface)
{
    const auto s = structureOf("one", 4, 4, 4, [](int x, int y, int z) { return x == 1 && y == 2 && z == 3; });
    stokesSchur op(setupOf(1), *s);
    op.setupInterface(*s);
    op.U.resize(op.N);
    op.V.resize(op.N);
    op.W.resize(op.N);
    op.setBodyForces(1.0, 0.0, 0.0, nullptr, nullptr);
    const std::uint64_t c = 1 + 4 * (2 + 4 * 3);
    const double wall = -(64.0 - 2.0) / 2.0;
    for (std::uint64_t i = 0; i < op.N; ++i) {
        const double expected = i == c || i == c + 1 ? wall : 1.0;
        ASSERT_EQ(*op.U.at(i), expected) << i;
    }
    EXPECT_EQ(op.U.sum(0, op.N), 0.0);
    EXPECT_EQ(op.V.norm(), 0.0);
}

TEST(stokesSchurTest, ZeroForcesGiveAZeroProductForEveryType)
{
    const auto s = structureOf("cube", 6, 5, 4, [](int x, int y, int z) { return x >= 2 && x < 4 && y < 2 && z < 3; });
    for (int type = 0; type <= 4; ++type) {
        SCOPED_TRACE(type);
        stokesSchur op(setupOf(type), *s);
        op.setupInterface(*s);
        op.volume = std::make_unique<FFTVolume>(op.dims, op.h, true, std::array<std::int32_t, 3>{0, 0, 0}, 1u);
        op.U.resize(op.N);
        op.V.resize(op.N);
        op.W.resize(op.N);
        op.P.resize(op.N);
        Vector x(op.unknownCount()), y(op.unknownCount());
        y.fill(1.0);
        op.apply(x, y);
        EXPECT_EQ(y.norm(), 0.0);
    }
}

// Shifting every surface-force unknown of one axis by c moves S / N by
// c nS / N and leaves each x - S / nS as it was: the forces change by a
// uniform field, which the periodic solve turns into a uniform velocity that
// the rows (taken relative to their mean) do not see.
TEST(stokesSchurTest, SurfaceForceUnknownsShiftedAlikeChangeTheForcesUniformly)
{
    const auto s = structureOf("shift", 6, 5, 4, [](int x, int y, int z) { return x >= 2 && x < 4 && y < 2 && z < 3; });
    stokesSchur op(setupOf(0), *s);
    ASSERT_EQ(op.setupInterface(*s), 1);
    op.volume = std::make_unique<FFTVolume>(op.dims, op.h, true, std::array<std::int32_t, 3>{0, 0, 0}, 1u);
    op.U.resize(op.N);
    op.V.resize(op.N);
    op.W.resize(op.N);
    op.P.resize(op.N);
    const std::uint64_t n = op.unknownCount();
    ASSERT_GT(op.nS[0], 0u);
    Vector x(n), shifted(n);
    for (std::uint64_t i = 0; i < n; ++i)
        *x.at(i) = *shifted.at(i) = std::sin(0.7 * static_cast<double>(i) + 0.3);
    const double c = 0.375;
    for (std::uint64_t i = 0; i < op.nS[0]; ++i)
        *shifted.at(i) += c;

    std::vector<double> forces[2][3];
    const Vector* inputs[2] = {&x, &shifted};
    for (int run = 0; run < 2; ++run) {
        op.U.fill(0.0);
        op.V.fill(0.0);
        op.W.fill(0.0);
        op.spreadForces(*inputs[run], true);
        for (int d = 0; d < 3; ++d) {
            const Vector& f = d == 0 ? op.U : d == 1 ? op.V : op.W;
            forces[run][d].assign(f.data(), f.data() + op.N);
        }
    }
    const double uniform = c * static_cast<double>(op.nS[0]) / static_cast<double>(op.N);
    for (std::uint64_t i = 0; i < op.N; ++i) {
        ASSERT_NEAR(forces[1][0][i] - forces[0][0][i], uniform, 1e-14) << i;
        ASSERT_EQ(forces[1][1][i], forces[0][1][i]) << i;
        ASSERT_EQ(forces[1][2][i], forces[0][2][i]) << i;
    }

    Vector y(n), yShifted(n);
    op.apply(x, y);
    op.apply(shifted, yShifted);
    ASSERT_GT(y.norm(), 0.0);
    EXPECT_LE(maxRelativeDifference(y, yShifted), 1e-12);
}

// Hand values of k = c sqrt(L) h^2 U / F with c = sqrt(mu F mu / rho / h^2 / dP):
// mu 1e-3, rho 1000, h 1e-6, dP 1 and F 0.01 give c = sqrt(10).
TEST(stokesSchurTest, PermeabilityFollowsTheMeanVelocityAndTheInletAndOutletShare)
{
    // No solid: nothing to normalise, so the means are the fields' values.
    const auto s = structureOf("open43", 4, 3, 2, [](int, int, int) { return 0; });
    struct Case
    {
        bool fromFile;
        bool trim;
        int inlet, outlet;
        double expected;
    };
    const double c = std::sqrt(10.0);
    const Case cases[] = {
        {false, false, 0, 0, c * 2.0 * 1e-12 * 0.3 / 0.01},                      // L = nx = 4
        {false, true, 1, 1, c * 2.0 * 1e-12 * 0.3 / 0.01 * 0.5},                  // (4 - 2) / 4
        {false, true, 2, 2, 0.0},                                                 // layers fill the box
        {true, false, 0, 0, c * std::sqrt(5.0) * 1e-12 * 1.3 / 0.01},             // L = int(sqrt 29), |U| = 1.3
        {true, true, 1, 1, c * std::sqrt(5.0) * 1e-12 * 1.3 / 0.01 * 3.0 / 5.0}, // (5 - 2) / 5
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.fromFile) + " " + std::to_string(k.inlet));
        StokesSchurSetup setup = setupOf(1);
        setup.addInletOut = k.trim;
        setup.inletLength = k.inlet;
        setup.outletLength = k.outlet;
        stokesSchur op(setup, *s);
        ASSERT_EQ(op.setupInterface(*s), 1);
        op.U.resize(op.N);
        op.V.resize(op.N);
        op.W.resize(op.N);
        op.U.fill(0.3);
        op.V.fill(0.4);
        op.W.fill(1.2);
        op.flowAxis = 0;
        op.bodyForce = {0.01, 0.0, 0.0};
        op.forcesFromFile = k.fromFile;
        EXPECT_NEAR(op.permeability(), k.expected, 1e-12 * c * 1e-10);
    }
}

// Holds the OpenMP thread count for a test: a few threads run the parallel
// paths without crowding a machine that runs many tests at once.
class ThreadCount
{
public:
    explicit ThreadCount(int threads)
        : m_previous(omp_get_max_threads())
    {
        omp_set_num_threads(threads);
    }
    ~ThreadCount() { omp_set_num_threads(m_previous); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    int m_previous;
};

// Channel between one-voxel plates at z = 0 (periodic), flow along x; wide
// enough for the rows of the wall faces to be gathered in parallel chunks.
struct Channel
{
    static constexpr int H = 11;
    static constexpr int nx = 64;
    static constexpr int ny = 40;
    std::unique_ptr<s_field> s = structureOf("channel", nx, ny, H + 1, [](int, int, int z) { return z == 0; });
    static std::uint64_t at(int x, int y, int z) { return static_cast<std::uint64_t>(x + nx * (y + ny * z)); }
};

TEST(stokesSchurTest, ChannelProfilesFollowTheWallRules)
{
    const ThreadCount threads(2);
    const Channel channel;
    const int H = Channel::H;
    struct Case
    {
        int type;
        bool quadratic;
    };
    for (const Case c : {Case{1, false}, Case{2, false}, Case{3, true}, Case{4, true}}) {
        SCOPED_TRACE(c.type);
        stokesSchur op(setupOf(c.type), *channel.s);
        const StokesRunSettings settings = settingsAlong(0, Channel::nx);
        ASSERT_EQ(op.solve(*channel.s, settings), 0);
        EXPECT_EQ(op.stopFlag, 0);
        EXPECT_GT(op.tangentialFaces[0].count(), 4096u);
        const double f = 0.01 / settings.nu;
        const std::vector<double> linear = linearRuleProfile(H, f, 0.0);
        for (int z = 0; z <= H; ++z) {
            // The quadratic rule reproduces the parabola with the walls at z = 1/2 and H + 1/2.
            const double expected = z == 0 ? 0.0
                                    : c.quadratic ? f / 2.0 * (z - 0.5) * (H + 0.5 - z)
                                                  : linear[static_cast<std::size_t>(z - 1)];
            double worst = 0.0;
            for (int y = 0; y < Channel::ny; ++y)
                for (int x = 0; x < Channel::nx; ++x)
                    worst = std::max(worst, std::fabs(*op.U.at(Channel::at(x, y, z)) - expected));
            EXPECT_LE(worst, 1e-9 * f * H * H) << z;
        }
        EXPECT_LT(std::fabs(*op.V.at(Channel::at(1, 1, 3))) + std::fabs(*op.W.at(Channel::at(1, 1, 3))), 1e-12 * f * H * H);
    }
}

TEST(stokesSchurTest, NavierSlipChannelFollowsTheDiscreteProfile)
{
    const ThreadCount threads(2);
    const Channel channel;
    const int H = Channel::H;
    StokesSchurSetup setup = setupOf(1);
    setup.slipLength = 0.25;
    stokesSchur op(setup, *channel.s);
    const StokesRunSettings settings = settingsAlong(0, Channel::nx);
    ASSERT_EQ(op.solve(*channel.s, settings), 0);
    EXPECT_EQ(op.stopFlag, 0);
    EXPECT_EQ(op.slipNeighbours[2].count(), op.normalFaces[2].count());
    // Slip u = lambda du/dn half-way between the pore face and its ghost: ghost = -(1 - s) u, s = 2/3.
    const double f = 0.01 / settings.nu;
    const std::vector<double> expected = linearRuleProfile(H, f, 0.0, 1.0 / 3.0);
    for (int z = 1; z <= H; ++z)
        EXPECT_NEAR(*op.U.at(Channel::at(0, 0, z)), expected[static_cast<std::size_t>(z - 1)], 1e-9 * f * H * H)
            << z;
}

TEST(stokesSchurTest, BrinkmanChannelFollowsTheDiscreteProfile)
{
    const ThreadCount threads(2);
    const Channel channel;
    const int H = Channel::H;
    const double K = 0.3;
    std::vector<double> kx(channel.s->size(), 0.0), kyz(channel.s->size(), 0.0);
    for (std::uint64_t i = 0; i < kx.size(); ++i)
        kx[i] = kyz[i] = channel.s->at(i) == 0 ? K : 0.0;
    StokesSchurSetup setup = setupOf(1);
    setup.equationLabel = "DORizizeBrinkman";
    stokesSchur op(setup, *channel.s);
    StokesRunSettings settings = settingsAlong(0, Channel::nx);
    settings.brinkman = true;
    settings.kinv = {kx.data(), kyz.data(), kyz.data()};
    ASSERT_EQ(op.solve(*channel.s, settings), 0);
    EXPECT_EQ(op.stopFlag, 0);
    const double f = 0.01 / settings.nu;
    const std::vector<double> expected = linearRuleProfile(H, f, K);
    for (int z = 1; z <= H; ++z)
        for (int y = 0; y < Channel::ny; ++y)
            for (int x = 0; x < Channel::nx; ++x)
                ASSERT_NEAR(*op.U.at(Channel::at(x, y, z)), expected[static_cast<std::size_t>(z - 1)], 1e-9 * f / K)
                    << x << " " << y << " " << z;
}

// A one-voxel slit between plates one voxel thick: the linear rule puts the
// ghost at -u on both sides (4 u = f), the quadratic rule the parabola's
// -3 u (8 u = f, the exact centre value f / 8 of a gap of width 1).
TEST(stokesSchurTest, OneVoxelGapFlowFollowsEachWallRule)
{
    const auto s = structureOf("slit", 4, 4, 2, [](int, int, int z) { return z == 0; });
    struct Case
    {
        int type;
        double share;
    };
    for (const Case c : {Case{1, 0.25}, Case{2, 0.25}, Case{3, 0.125}, Case{4, 0.125}}) {
        SCOPED_TRACE(c.type);
        stokesSchur op(setupOf(c.type), *s);
        const StokesRunSettings settings = settingsAlong(0, 4);
        ASSERT_EQ(op.solve(*s, settings), 0);
        EXPECT_EQ(op.stopFlag, 0);
        ASSERT_EQ(op.nP[0], 32u); // both plates next to every slit face
        const double f = 0.01 / settings.nu;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const std::uint64_t at = static_cast<std::uint64_t>(x + 4 * (y + 4));
                EXPECT_NEAR(*op.U.at(at), c.share * f, 1e-9 * f) << x << " " << y;
                EXPECT_NEAR(*op.V.at(at), 0.0, 1e-9 * f);
            }
    }
}

// A cube obstacle that needs a real Krylov solve.
std::unique_ptr<s_field> obstacle(const std::string& name, int nz = 8)
{
    return structureOf(name, 8, 7, nz, [](int x, int y, int z) { return x >= 2 && x < 5 && y >= 1 && y < 4 && z < 3; });
}

TEST(stokesSchurTest, OneAndFourThreadsGiveTheSameFlow)
{
    // Large enough for the grid and list loops to run in parallel.
    const auto s = structureOf("threads", 32, 24, 16, [](int x, int y, int z) { return (x / 2 + y / 2 + z / 2) % 3 == 0; });
    std::unique_ptr<stokesSchur> ops[2];
    for (int run = 0; run < 2; ++run) {
        const int threads = run == 0 ? 1 : 4;
        const ThreadCount count(threads);
        StokesSchurSetup setup = setupOf(2);
        setup.threads = threads;
        ops[run] = std::make_unique<stokesSchur>(setup, *s);
        StokesRunSettings settings = settingsAlong(0, 32);
        settings.maxIterations = 30; // the same 30 iterations either way
        settings.useMaxIterations = true;
        ops[run]->solve(*s, settings);
        EXPECT_EQ(ops[run]->iterations, 30);
        EXPECT_GT(ops[run]->tangentialFaces[0].count(), 4096u);
    }
    EXPECT_LE(maxRelativeDifference(ops[0]->U, ops[1]->U), 1e-12);
    EXPECT_LE(maxRelativeDifference(ops[0]->V, ops[1]->V), 1e-12);
    EXPECT_LE(maxRelativeDifference(ops[0]->W, ops[1]->W), 1e-12);
    EXPECT_LE(maxRelativeDifference(ops[0]->P, ops[1]->P), 1e-12);
}

// The grid, list and transform loops hand their work out on demand, so which
// thread takes which plane, chunk or block changes from call to call; the
// product must not: every element keeps one writer and every sum its fixed
// chunks. Unknowns spread over many magnitudes make any change of the
// summation order show in the last bits.
TEST(stokesSchurTest, OperatorProductIsBitIdenticalOnAnyThreadCountAndRepeat)
{
    const auto s = structureOf("product", 32, 24, 16, [](int x, int y, int z) { return (x / 2 + y / 2 + z / 2) % 3 == 0; });
    std::vector<std::vector<double>> products;
    for (const int threads : {1, 3, 4, 4}) {
        const ThreadCount count(threads);
        StokesSchurSetup setup = setupOf(2);
        setup.threads = threads;
        stokesSchur op(setup, *s);
        op.setupInterface(*s);
        ASSERT_GT(op.tangentialFaces[0].count(), 4096u);
        op.volume = std::make_unique<FFTVolume>(op.dims, op.h, true, std::array<std::int32_t, 3>{0, 0, 0},
                                                static_cast<unsigned>(threads));
        op.U.resize(op.N);
        op.V.resize(op.N);
        op.W.resize(op.N);
        op.P.resize(op.N);
        Vector x(op.unknownCount()), y(op.unknownCount());
        std::uint64_t state = 12345;
        for (std::uint64_t i = 0; i < x.count(); ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
            *x.at(i) = (unit - 0.5) * std::pow(10.0, static_cast<double>((state >> 3) % 13) - 6.0);
        }
        op.apply(x, y);
        products.emplace_back(y.data(), y.data() + y.count());
    }
    for (std::size_t run = 1; run < products.size(); ++run) {
        ASSERT_EQ(products[run].size(), products[0].size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < products[0].size(); ++i)
            differing += products[run][i] != products[0][i] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << "run " << run;
    }
}

// The spread onto zero fields and the rows of a product sweep the faces in
// memory order and read the velocity through a scan-order copy; the product
// must be the plain loops' to the bit, for every wall rule, with slip and
// with Darcy terms. Unequal extents catch a swapped axis in the copy, and
// the grid is large enough for the parallel chunks of the rows.
TEST(stokesSchurTest, OrderedSweepsGiveThePlainLoopsProductBitForBit)
{
    const int nx = 56, ny = 34, nz = 22;
    const auto s = structureOf("ordered", nx, ny, nz, [](int x, int y, int z) {
        return ((x * 7 + y * 3) % 11 < 3 || (y + 2 * z) % 9 == 0 || (x / 3 + z / 4) % 5 == 0) ? 1 : 0;
    });
    struct Case
    {
        int type;
        double slip;
        bool darcy;
    };
    const Case cases[] = {{1, 0.0, false}, {2, 0.0, false}, {3, 0.0, false}, {4, 0.0, false},
                          {1, 0.5, false}, {3, 0.5, false}, {1, 0.0, true},  {4, 0.0, true}};
    std::vector<double> darcy(s->size(), 0.0);
    for (std::uint64_t i = 0; i < darcy.size(); ++i)
        darcy[i] = s->at(i) == 0 && i % 3 == 0 ? 0.25 + 0.01 * static_cast<double>(i % 7) : 0.0;
    for (const Case& c : cases) {
        std::vector<double> products[2];
        for (int ordered = 0; ordered < 2; ++ordered) {
            const ThreadCount count(3);
            StokesSchurSetup setup = setupOf(c.type);
            setup.threads = 3;
            setup.slipLength = c.slip;
            stokesSchur op(setup, *s);
            op.memoryOrder = ordered == 1;
            op.brinkman = c.darcy;
            if (c.darcy)
                op.kinv = {darcy.data(), darcy.data(), darcy.data()};
            ASSERT_EQ(op.setupInterface(*s), 1);
            ASSERT_GT(op.tangentialFaces[0].count(), 4096u);
            if (c.darcy) {
                ASSERT_GT(op.brinkmanFaces[0].count(), 0u);
            }
            op.volume = std::make_unique<FFTVolume>(op.dims, op.h, true, std::array<std::int32_t, 3>{0, 0, 0}, 3u);
            op.U.resize(op.N);
            op.V.resize(op.N);
            op.W.resize(op.N);
            op.P.resize(op.N);
            // Stale values in the fields: the ordered spread must clear them.
            op.U.fill(7.0);
            op.V.fill(-3.0);
            op.W.fill(1.0);
            Vector x(op.unknownCount()), y(op.unknownCount());
            std::uint64_t state = 99;
            for (std::uint64_t i = 0; i < x.count(); ++i) {
                state = state * 6364136223846793005ULL + 1442695040888963407ULL;
                const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
                *x.at(i) = (unit - 0.5) * std::pow(10.0, static_cast<double>((state >> 3) % 13) - 6.0);
            }
            // Twice: the second product starts from the fields the first left.
            op.apply(x, y);
            op.apply(x, y);
            products[ordered].assign(y.data(), y.data() + y.count());
        }
        ASSERT_EQ(products[1].size(), products[0].size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < products[0].size(); ++i)
            differing += std::memcmp(&products[1][i], &products[0][i], sizeof(double)) != 0 ? 1 : 0;
        EXPECT_EQ(differing, 0u) << "type " << c.type << " slip " << c.slip << " darcy " << c.darcy;
    }
}

TEST(stokesSchurTest, StopFileEndsTheSolveWithItsFlagAndARestartFile)
{
    const auto s = obstacle("stop");
    stokesSchur op(setupOf(1), *s);
    StokesRunSettings settings = settingsAlong(0, 8);
    settings.solutionFile = "stopped.vap";
    settings.doNotSaveRestart = true; // the stop file writes it anyway
    std::FILE* stop = std::fopen("stop", "w");
    ASSERT_NE(stop, nullptr);
    std::fclose(stop);
    op.solve(*s, settings);
    EXPECT_EQ(op.stopFlag, 16);
    EXPECT_FALSE(fs::exists("stop"));
    EXPECT_TRUE(fs::exists("stopped.ejr"));
    EXPECT_EQ(op.U.count(), op.N);
    EXPECT_TRUE(std::isfinite(op.U.norm()) && std::isfinite(op.P.norm()));
}

// With a logger that only reports, a restart file that cannot be opened is
// reported and the run goes on without writing to it.
TEST(stokesSchurTest, UnopenableRestartFileIsReportedAndNotWritten)
{
    const auto s = obstacle("unopenable");
    stokesSchur op(setupOf(1), *s);
    StokesRunSettings settings = settingsAlong(0, 8);
    settings.solutionFile = "unopenable.vap";
    settings.saveRestartFile = "no/such/folder/unopenable.ejr";
    settings.doNotSaveRestart = false;
    setExitOnError(false);
    testing::LogCapture log;
    op.solve(*s, settings);
    setExitOnError(true);
    EXPECT_NE(log.take().find("Error occurred opening no/such/folder/unopenable.ejr\n"), std::string::npos);
    EXPECT_EQ(op.stopFlag, 0);
    EXPECT_TRUE(std::isfinite(op.U.norm()));
}

// Solves the obstacle with a solution file, so that its restart file is written.
std::unique_ptr<stokesSchur> solvedObstacle(const s_field& s, const std::string& solution)
{
    auto op = std::make_unique<stokesSchur>(setupOf(1), s);
    StokesRunSettings settings = settingsAlong(0, 8);
    settings.solutionFile = solution;
    settings.doNotSaveRestart = false;
    op->solve(s, settings);
    return op;
}

TEST(stokesSchurTest, MetRestartFileEndsTheRunWithoutKrylovPasses)
{
    const auto s = obstacle("ejr");
    const auto first = solvedObstacle(*s, "first.vap");
    ASSERT_EQ(first->stopFlag, 0);
    TufFile tuf(std::string("first.ejr"));
    ASSERT_NE(tuf.openTyped(TufFile::readMode, "EJR1"), nullptr);
    EXPECT_STREQ(tuf.get("FlowDirection"), "LeftToRightX");
    EXPECT_STREQ(tuf.get("RUZeroriType"), "DORizize");
    EXPECT_EQ(tuf.getInt64("Array1:NumberOfRows", -1), static_cast<std::int64_t>(first->unknownCount()));
    tuf.close();

    stokesSchur again(setupOf(1), *s);
    StokesRunSettings settings = settingsAlong(0, 8);
    settings.loadRestartFile = "first.ejr";
    again.solve(*s, settings);
    EXPECT_EQ(again.stopFlag, 0);
    EXPECT_EQ(again.iterations, 0);
    EXPECT_LE(maxRelativeDifference(first->U, again.U), 1e-12);
}

// Under the permeability criterion the restart file stores the last change
// of the permeability, so a rerun from a converged run's file solves nothing.
TEST(stokesSchurTest, ConvergedPermeabilityRunsRestartWithoutKrylovPasses)
{
    const auto s = obstacle("ejrk");
    StokesRunSettings settings = settingsAlong(0, 8);
    settings.tolerance = 1e-6;
    settings.toleranceType = 2;
    settings.checkInterval = 3;
    settings.checkPoints = 2;
    settings.solutionFile = "perm.vap";
    settings.doNotSaveRestart = false;
    stokesSchur first(setupOf(1), *s);
    first.solve(*s, settings);
    ASSERT_EQ(first.stopFlag, 0);
    ASSERT_GT(first.iterations, 0);
    TufFile tuf(std::string("perm.ejr"));
    ASSERT_NE(tuf.openTyped(TufFile::readMode, "EJR1"), nullptr);
    EXPECT_LE(tuf.getDouble("ToleranceReached", 1.0), settings.tolerance);
    tuf.close();

    settings.loadRestartFile = "perm.ejr";
    stokesSchur again(setupOf(1), *s);
    again.solve(*s, settings);
    EXPECT_EQ(again.stopFlag, 0);
    EXPECT_EQ(again.iterations, 0);
}

void writeVap(stokesSchur& op, const s_field& s, const std::string& name, int grid, bool layered = false)
{
    FlowOutput::Inputs in;
    in.creatorName = "DORizize";
    in.p = &op.P;
    in.u = &op.U;
    in.v = &op.V;
    in.w = &op.W;
    in.structure = &s;
    in.force = op.bodyForce;
    in.voxelLength = op.voxelLength;
    in.viscosity = op.viscosity;
    in.density = op.density;
    in.pressureDifference = op.pressureDifference;
    FlowOutput out(in);
    out.writeFlowField(name, false, grid, false, 0.0, false, layered, 0);
}

TEST(stokesSchurTest, VelocityFileRestartsTheSolve)
{
    const auto s = obstacle("vap");
    const auto first = solvedObstacle(*s, "");
    writeVap(*first, *s, "flow.vap", 0);
    stokesSchur again(setupOf(1), *s);
    StokesRunSettings settings = settingsAlong(0, 8);
    settings.loadRestartFile = "flow.vap";
    again.solve(*s, settings);
    EXPECT_EQ(again.stopFlag, 0);
    EXPECT_LE(maxRelativeDifference(first->U, again.U), 1e-9);
    EXPECT_LE(maxRelativeDifference(first->P, again.P), 1e-9);
}

TEST(stokesSchurTest, ReaderRestoresTheStoredNumericalField)
{
    const auto s = obstacle("reader");
    const auto first = solvedObstacle(*s, "");
    writeVap(*first, *s, "stored.vap", 0);
    stokesSchur reader(setupOf(1), *s);
    reader.bodyForce = first->bodyForce;
    reader.flowAxis = 0;
    reader.U.resize(reader.N);
    reader.V.resize(reader.N);
    reader.W.resize(reader.N);
    reader.P.resize(reader.N);
    reader.readRestartVap("stored.vap", 1, 1.0);
    const double nu = settingsAlong(0, 8).nu;
    for (std::uint64_t i = 0; i < reader.N; ++i) {
        ASSERT_NEAR(*reader.U.at(i), *first->U.at(i), 1e-13 * first->U.norm()) << i;
        ASSERT_NEAR(*reader.W.at(i), *first->W.at(i), 1e-13 * first->U.norm()) << i;
        ASSERT_NEAR(*reader.P.at(i) * nu, *first->P.at(i), 1e-12 * first->P.norm()) << i;
    }
}

// Without the companion files both regions are extrapolated, and each notice
// is a line of its own.
TEST(stokesSchurTest, MissingRegionFilesGiveOneLineEach)
{
    const auto s = obstacle("regions");
    stokesSchur reader(setupOf(1), *s);
    reader.flowAxis = 0;
    testing::LogCapture log;
    reader.readRegionFile("gone.vap", true, 0, 0);
    reader.readRegionFile("gone.vap", false, 0, 0);
    const std::string text = log.take();
    EXPECT_NE(text.find(".ivap from the restat files is not read. Extrapolation is made for inflow region.\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(".ovap from the restat files is not read. Extrapolation is made for outflow region.\n"),
              std::string::npos)
        << text;
}

// A file with the physical layered pressure (solid voxels stored as 0): the
// reader undoes the layering, which gives back the pore pressure up to a
// constant.
TEST(stokesSchurTest, ReaderUndoesTheLayeredPressure)
{
    const auto s = obstacle("layered");
    const auto first = solvedObstacle(*s, "");
    const std::vector<double> solved(first->P.data(), first->P.data() + first->N);
    writeVap(*first, *s, "layered.vap", 0, true);
    stokesSchur reader(setupOf(1), *s);
    reader.bodyForce = first->bodyForce;
    reader.flowAxis = 0;
    reader.U.resize(reader.N);
    reader.V.resize(reader.N);
    reader.W.resize(reader.N);
    reader.P.resize(reader.N);
    reader.readRestartVap("layered.vap", 1, 1.0);
    const double nu = settingsAlong(0, 8).nu;
    const double shift = *reader.P.at(0) * nu - solved[0];
    double scale = 0.0;
    for (const double p : solved)
        scale = std::max(scale, std::fabs(p));
    ASSERT_GT(scale, 0.0);
    for (std::uint64_t i = 0; i < reader.N; ++i) {
        ASSERT_NEAR(*reader.U.at(i), *first->U.at(i), 1e-13 * first->U.norm()) << i;
        if (s->at(i) == 0) {
            ASSERT_NEAR(*reader.P.at(i) * nu - shift, solved[i], 1e-12 * scale) << i;
        }
    }
}

// A file of another set-up is fitted into the run's grid: a half domain of a
// mirrored run, a file without the wall layer of a no-slip axis, the porous
// part only of a run with inlet and outlet layers. The values of the stored
// voxels are those a run of the file's own grid reads, rescaled where the
// run is longer along the flow.
TEST(stokesSchurTest, ReaderFitsTheFileIntoTheRunsGrid)
{
    const auto s = obstacle("fitted");
    const auto first = solvedObstacle(*s, "");
    writeVap(*first, *s, "fitted.vap", 0);
    auto readInto = [&](stokesSchur& op) {
        op.bodyForce = first->bodyForce;
        op.flowAxis = 0;
        for (Vector* v : {&op.U, &op.V, &op.W, &op.P})
            v->resize(op.N);
        op.readRestartVap("fitted.vap", 1, 1.0);
    };
    stokesSchur reference(setupOf(1), *s);
    readInto(reference);
    auto at = [](const stokesSchur& op, const Vector& v, std::uint64_t x, std::uint64_t y, std::uint64_t z) {
        return *v.at(x + op.dims[0] * (y + op.dims[1] * z));
    };

    struct Case
    {
        const char* name;
        std::array<std::uint64_t, 3> extents;
        std::function<void(stokesSchur&)> setUp;
        // The file voxel (x, y, z) a run voxel takes, false where none is
        // stored; signs of U, V, W and P.
        std::function<bool(std::uint64_t&, std::uint64_t&, std::uint64_t&, std::array<double, 4>&)> source;
        double velocityScale, pressureScale;
    };
    const Case cases[] = {
        {"mirrored along y", {8, 14, 8}, [](stokesSchur& op) { op.mirrorAxis = 2; },
         [](std::uint64_t&, std::uint64_t& y, std::uint64_t&, std::array<double, 4>& sign) {
             sign = {1, 1, 1, 1};
             if (y >= 7) {
                 y = 13 - y;
                 sign = {-1, 1, -1, -1};
             }
             return true;
         },
         1.0, 1.0},
        {"no-slip wall on z", {8, 7, 9}, [](stokesSchur& op) { op.noSlip[2] = true; },
         [](std::uint64_t&, std::uint64_t&, std::uint64_t& z, std::array<double, 4>& sign) {
             sign = {1, 1, 1, 1};
             if (z == 0)
                 return false;
             --z;
             return true;
         },
         1.0, 1.0},
        // The layers take the first and the last stored layer.
        {"inlet and outlet layers", {12, 7, 8},
         [](stokesSchur& op) {
             op.addInletOut = true;
             op.inletLength = 2;
             op.outletLength = 2;
         },
         [](std::uint64_t& x, std::uint64_t&, std::uint64_t&, std::array<double, 4>& sign) {
             sign = {1, 1, 1, 1};
             x = x < 2 ? 0 : x >= 10 ? 7 : x - 2;
             return true;
         },
         std::sqrt(12.0 / 8.0), std::sqrt(8.0 / 12.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stokesSchur op(setupOf(1), c.extents);
        c.setUp(op);
        readInto(op);
        const double scale = std::max(reference.U.norm(), reference.P.norm());
        for (std::uint64_t z = 0; z < c.extents[2]; ++z)
            for (std::uint64_t y = 0; y < c.extents[1]; ++y)
                for (std::uint64_t x = 0; x < c.extents[0]; ++x) {
                    std::uint64_t fx = x, fy = y, fz = z;
                    std::array<double, 4> sign{};
                    const bool stored = c.source(fx, fy, fz, sign);
                    const Vector* run[4] = {&op.U, &op.V, &op.W, &op.P};
                    const Vector* file[4] = {&reference.U, &reference.V, &reference.W, &reference.P};
                    for (int f = 0; f < 4; ++f) {
                        const double expected =
                            stored ? sign[f] * (f < 3 ? c.velocityScale : c.pressureScale) * at(reference, *file[f], fx, fy, fz)
                                   : 0.0;
                        ASSERT_NEAR(at(op, *run[f], x, y, z), expected, 1e-12 * scale)
                            << "field " << f << " at " << x << " " << y << " " << z;
                    }
                }
    }
}

// A copy of a TUF container (a velocity/pressure file unless told) with
// further or replaced header keys.
void copyVapWithKeys(const std::string& from, const std::string& to,
                     const std::vector<std::pair<std::string, std::string>>& keys, const char* version = "VAP1")
{
    TufFile source(from);
    ASSERT_NE(source.open(TufFile::readMode), nullptr) << source.getErrorMessage();
    std::FILE* in = source.seekToImage(0);
    ASSERT_NE(in, nullptr);
    std::vector<char> data;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        data.insert(data.end(), buffer, buffer + got);
    TufFile target(to);
    target.setHeader(source);
    source.close();
    target.setVersion(version);
    for (const auto& [key, value] : keys)
        target.put(key, value);
    std::FILE* out = target.open(TufFile::writeMode);
    ASSERT_NE(out, nullptr) << target.getErrorMessage();
    std::fwrite(data.data(), 1, data.size(), out);
    ASSERT_TRUE(target.close()) << target.getErrorMessage();
}

// The offset list gives the stored layers; the layer length keys beside it
// are not read. Keys of 3 layers would not match the run's 2 and stop it.
TEST(stokesSchurTest, OffsetListOutranksTheLayerLengthKeys)
{
    const auto s = obstacle("offsets");
    const auto first = solvedObstacle(*s, "");
    writeVap(*first, *s, "porous.vap", 0);
    copyVapWithKeys("porous.vap", "listed.vap",
                    {{"Info:InletOutOffset", "0,0,0,0,0,0"}, {"InletLengthX", "3"}, {"OutletLengthX", "3"}});
    auto readInto = [&](const std::string& name) {
        auto op = std::make_unique<stokesSchur>(setupOf(1), std::array<std::uint64_t, 3>{12, 7, 8});
        op->addInletOut = true;
        op->inletLength = 2;
        op->outletLength = 2;
        op->bodyForce = first->bodyForce;
        op->flowAxis = 0;
        for (Vector* v : {&op->U, &op->V, &op->W, &op->P})
            v->resize(op->N);
        op->readRestartVap(name, 1, 1.0);
        return op;
    };
    const auto plain = readInto("porous.vap");
    const auto listed = readInto("listed.vap");
    ASSERT_GT(plain->U.norm(), 0.0);
    EXPECT_EQ(maxRelativeDifference(plain->U, listed->U), 0.0);
    EXPECT_EQ(maxRelativeDifference(plain->P, listed->P), 0.0);
}

// A file stored with the run's inlet and outlet layers takes its layers from
// the two companion files; layer lengths other than the run's stop the read.
TEST(stokesSchurTest, LayeredFileReadsItsCompanionsAndMustMatchTheRunsLayers)
{
    const auto s = obstacle("companions");
    const auto first = solvedObstacle(*s, "");
    writeVap(*first, *s, "porous.vap", 0);
    copyVapWithKeys("porous.vap", "layers.vap", {{"Info:InletOutOffset", "2,0,0,2,0,0"}});
    // Companions of 2 x 7 x 8 voxels: the first voxels of the porous file.
    copyVapWithKeys("porous.vap", "layers.ivap", {{"Nx", "2"}});
    copyVapWithKeys("porous.vap", "layers.ovap", {{"Nx", "2"}});
    copyVapWithKeys("porous.vap", "longer.vap", {{"Info:InletOutOffset", "3,0,0,3,0,0"}});
    auto readInto = [&](const std::string& name) {
        auto op = std::make_unique<stokesSchur>(setupOf(1), std::array<std::uint64_t, 3>{12, 7, 8});
        op->addInletOut = true;
        op->inletLength = 2;
        op->outletLength = 2;
        op->bodyForce = first->bodyForce;
        op->flowAxis = 0;
        for (Vector* v : {&op->U, &op->V, &op->W, &op->P})
            v->resize(op->N);
        op->readRestartVap(name, 1, 1.0);
        return op;
    };
    // The porous part alone is stored at x = 2 ... 9 of the run.
    const auto plain = readInto("porous.vap");
    const auto layered = readInto("layers.vap");
    ASSERT_GT(plain->U.norm(), 0.0);
    auto cell = [](std::uint64_t x, std::uint64_t y, std::uint64_t z) { return x + 12 * (y + 7 * z); };
    for (std::uint64_t z = 0; z < 8; ++z)
        for (std::uint64_t y = 0; y < 7; ++y)
            for (std::uint64_t x = 0; x < 12; ++x) {
                std::uint64_t from = cell(x, y, z);
                if (x < 2 || x >= 10) {
                    // Voxel k of a companion is voxel k of the porous file.
                    const std::uint64_t k = (x < 2 ? x : x - 10) + 2 * (y + 7 * z);
                    from = cell(k % 8 + 2, (k / 8) % 7, k / 56);
                }
                const Vector* run[3] = {&layered->U, &layered->V, &layered->W};
                const Vector* file[3] = {&plain->U, &plain->V, &plain->W};
                for (int f = 0; f < 3; ++f)
                    ASSERT_EQ(*run[f]->at(cell(x, y, z)), *file[f]->at(from))
                        << "field " << f << " at " << x << " " << y << " " << z;
            }

    setExitOnError(false);
    try {
        readInto("longer.vap");
        ADD_FAILURE() << "layers of 3 were read into a run with layers of 2";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "the inlet or outlet length in the restart results is not equal to the current settings.\n ");
    }
    setExitOnError(true);
}

// The stored flow direction is compared exactly: every spelling of the
// run's axis is taken, an upper-case letter is not.
TEST(stokesSchurTest, StoredUnknownsTakeOnlyTheExactSpellingsOfTheFlowAxis)
{
    const auto s = obstacle("spelling");
    const auto first = solvedObstacle(*s, "spelling.vap");
    ASSERT_EQ(first->stopFlag, 0);
    first->flowAxis = 1;
    const struct
    {
        const char* direction;
        bool taken;
    } cases[] = {{"1", true}, {"y", true}, {"y+", true}, {"FrontToBackY", true},
                 {"Y", false}, {"y-", false}, {"LeftToRightX", false}, {"", false}};
    setExitOnError(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        copyVapWithKeys("spelling.ejr", "along.ejr", {{"FlowDirection", c.direction}}, "EJR1");
        Vector unknowns;
        double precision = 0.0;
        testing::LogCapture log;
        if (c.taken) {
            EXPECT_NO_THROW(first->readRestartEJR("along.ejr", 1e-12, first->toleranceType, unknowns, precision));
            EXPECT_EQ(unknowns.count(), first->unknownCount());
        } else {
            EXPECT_THROW(first->readRestartEJR("along.ejr", 1e-12, first->toleranceType, unknowns, precision),
                         std::runtime_error);
            EXPECT_NE(log.take().find("the flow direction of structure in along.ejr is not compatible."),
                      std::string::npos);
        }
    }
    setExitOnError(true);
}

TEST(stokesSchurTest, RestartInputOfAnotherKindIsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto s = obstacle("refuse");
    const auto taller = obstacle("taller", 9);
    const auto first = solvedObstacle(*s, "x.vap");
    writeVap(*first, *s, "centre.vap", 1);
    writeVap(*first, *s, "staggered.vap", 0);
    struct Case
    {
        const char* file;
        int axis;
        const s_field* structure;
        const char* message;
    };
    const Case cases[] = {
        {"centre.vap", 0, s.get(), "not stored on the staggered grid"},
        {"staggered.vap", 2, s.get(), "the flow direction of structure in staggered.vap is not compatible"},
        {"x.ejr", 1, s.get(), "the flow direction of structure in x.ejr is not compatible"},
        {"staggered.vap", 0, taller.get(), "Error reading staggered.vap: found nx=8 ny=7 nz=8 in file, but expected nx=8 ny=7 nz=9"},
        {"x.ejr", 0, taller.get(), "the size of structure in x.ejr is not compatible"},
        {"missing.vap", 0, s.get(), "missing.vap file does not exist!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.message);
        EXPECT_EXIT(tessaro::testing::runAsProgram([&] {
                stokesSchur op(setupOf(1), *c.structure);
                StokesRunSettings settings = settingsAlong(c.axis, 8);
                settings.loadRestartFile = c.file;
                op.solve(*c.structure, settings);
            }),
            ::testing::ExitedWithCode(1), c.message);
    }
}

void writeForceFile(const std::string& name, const std::int16_t sizes[3], std::uint64_t triples, double fx)
{
    std::FILE* file = std::fopen(name.c_str(), "wb");
    std::fwrite(sizes, sizeof(std::int16_t), 3, file);
    const double triple[3] = {fx, 0.0, 0.0};
    for (std::uint64_t i = 0; i < triples; ++i)
        std::fwrite(triple, sizeof triple, 1, file);
    std::fclose(file);
}

TEST(stokesSchurTest, ForceFileDrivesTheFlowAsGiven)
{
    const auto s = obstacle("forcefile");
    const auto uniform = solvedObstacle(*s, "");
    const StokesRunSettings reference = settingsAlong(0, 8);
    const std::int16_t sizes[3] = {8, 7, 8};
    // File values are not divided by the numerical viscosity.
    writeForceFile("forces.bin", sizes, 8 * 7 * 8, 0.01 / reference.nu);
    std::FILE* forces = std::fopen("forces.bin", "rb");
    stokesSchur op(setupOf(1), *s);
    StokesRunSettings settings = reference;
    settings.forceFile = forces;
    op.solve(*s, settings);
    std::fclose(forces);
    EXPECT_TRUE(op.forcesFromFile);
    EXPECT_LE(maxRelativeDifference(uniform->U, op.U), 1e-10);
    EXPECT_LE(maxRelativeDifference(uniform->P, op.P), 1e-10);
}

TEST(stokesSchurTest, ForceFileThatDoesNotFitIsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto s = obstacle("forces");
    const std::int16_t wrong[3] = {8, 7, 9};
    const std::int16_t right[3] = {8, 7, 8};
    writeForceFile("wrong.bin", wrong, 8 * 7 * 9, 1.0);
    writeForceFile("short.bin", right, 8 * 7 * 8 - 1, 1.0);
    struct Case
    {
        const char* file;
        const char* message;
    };
    for (const Case& c : {Case{"wrong.bin", "The dimensions of input forces are not in agreement with the geometry!"},
                          Case{"short.bin", "The input force file is shorter than its dimensions announce!"}}) {
        SCOPED_TRACE(c.file);
        EXPECT_EXIT(tessaro::testing::runAsProgram([&] {
                std::FILE* forces = std::fopen(c.file, "rb");
                stokesSchur op(setupOf(1), *s);
                StokesRunSettings settings = settingsAlong(0, 8);
                settings.forceFile = forces;
                op.solve(*s, settings);
            }),
            ::testing::ExitedWithCode(1), c.message);
    }
}

TEST(stokesSchurTest, LegacyBinaryRestartIsRead)
{
    const auto s = obstacle("legacy");
    const auto first = solvedObstacle(*s, "legacy.vap");
    TufFile tuf(std::string("legacy.ejr"));
    std::FILE* in = tuf.openTyped(TufFile::readMode, "EJR1");
    ASSERT_NE(in, nullptr);
    std::vector<double> unknowns(first->unknownCount());
    ASSERT_EQ(std::fread(unknowns.data(), sizeof(double), unknowns.size(), in), unknowns.size());
    const double reached = tuf.getDouble("ToleranceReached", 1.0);
    tuf.close();

    std::FILE* out = std::fopen("legacy.bin", "wb");
    for (const std::string text : {"STOKES", "DORizize", "legacy.tst"}) {
        const std::int32_t length = static_cast<std::int32_t>(text.size());
        std::fwrite(&length, sizeof length, 1, out);
        std::fwrite(text.data(), 1, text.size(), out);
    }
    const std::int16_t grid[4] = {8, 7, 8, 0};
    const double force = 0.01;
    const std::int16_t type = 0;
    const std::uint32_t count = static_cast<std::uint32_t>(unknowns.size());
    std::fwrite(grid, sizeof grid, 1, out);
    std::fwrite(&force, sizeof force, 1, out);
    std::fwrite(&reached, sizeof reached, 1, out);
    std::fwrite(&type, sizeof type, 1, out);
    std::fwrite(&count, sizeof count, 1, out);
    std::fwrite(unknowns.data(), sizeof(double), unknowns.size(), out);
    std::fclose(out);

    stokesSchur again(setupOf(1), *s);
    StokesRunSettings settings = settingsAlong(0, 8);
    settings.loadRestartFile = "legacy.bin";
    again.solve(*s, settings);
    EXPECT_EQ(again.iterations, 0);
    EXPECT_LE(maxRelativeDifference(first->U, again.U), 1e-12);
}

// The older layout's 2-byte fields are unsigned: a grid of 40000 voxels logs as such.
TEST(stokesSchurTest, LegacyBinaryRestartLogsVoxelCountsAboveInt16AsUnsigned)
{
    const auto s = obstacle("legacywide");
    stokesSchur op(setupOf(1), *s);
    op.setupInterface(*s);
    const std::uint64_t n = op.unknownCount();
    std::FILE* out = std::fopen("legacywide.bin", "wb");
    ASSERT_NE(out, nullptr);
    for (const std::string text : {"STOKES", "DORizize", "legacywide.tst"}) {
        const std::int32_t length = static_cast<std::int32_t>(text.size());
        std::fwrite(&length, sizeof length, 1, out);
        std::fwrite(text.data(), 1, text.size(), out);
    }
    const std::uint16_t grid[4] = {40000, 7, 65535, 1};
    const double force = 0.01, reached = 1e-3;
    const std::uint16_t type = 0;
    const std::uint32_t count = static_cast<std::uint32_t>(n);
    const std::vector<double> values(n, 0.5);
    std::fwrite(grid, sizeof grid, 1, out);
    std::fwrite(&force, sizeof force, 1, out);
    std::fwrite(&reached, sizeof reached, 1, out);
    std::fwrite(&type, sizeof type, 1, out);
    std::fwrite(&count, sizeof count, 1, out);
    std::fwrite(values.data(), sizeof(double), values.size(), out);
    std::fclose(out);

    testing::LogCapture log;
    Vector unknowns;
    double precision = 0.0;
    EXPECT_EQ(op.readRestartBinary("legacywide.bin", 1e-5, 0, unknowns, precision), 0);
    const std::string text = log.take();
    EXPECT_NE(text.find("Voxels in x-direction         : 40000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Voxels in y-direction         : 7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Voxels in z-direction         : 65535\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FlowDirection                 : y\n"), std::string::npos) << text;
    EXPECT_DOUBLE_EQ(precision, 1e-3);
    ASSERT_EQ(unknowns.count(), n);
    EXPECT_DOUBLE_EQ(*unknowns.at(n - 1), 0.5);
}

// Long face lists are summed in chunks across threads: the sum must be exact
// for values that add without rounding and the same on any thread count.
TEST(stokesSchurTest, chunkedFaceSumsAreExactAndThreadIndependent)
{
    const std::int64_t count = 100003;
    std::vector<double> q(static_cast<std::size_t>(2 * count));
    std::vector<std::int64_t> faces(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        faces[static_cast<std::size_t>(i)] = (i * 7919) % (2 * count);
        q[static_cast<std::size_t>(faces[static_cast<std::size_t>(i)])] =
            static_cast<double>(i % 97) + 0.25 * static_cast<double>(i % 3);
    }
    double expected = 0.0;
    for (std::int64_t i = 0; i < count; ++i)
        expected += q[static_cast<std::size_t>(faces[static_cast<std::size_t>(i)])];
    double one = 0.0, many = 0.0;
    {
        ThreadCount threads(1);
        one = kernels::sumAtFaces(q.data(), faces.data(), count);
    }
    {
        ThreadCount threads(4);
        many = kernels::sumAtFaces(q.data(), faces.data(), count);
    }
    EXPECT_EQ(one, many);
    EXPECT_EQ(one, expected);
    EXPECT_EQ(kernels::sumAtFaces(q.data(), faces.data(), 0), 0.0);
}

TEST(stokesSchurTest, MemoryAboveTheLimitEndsTheRunWithExitCodeZero)
{
    // 40^3 cells need more than 1 MB; the run ends before it allocates its
    // unknowns, through the program's entry and without an error report.
    const auto s = structureOf("limit", 40, 40, 40, [](int x, int y, int) { return x < 4 && y < 4; });
    stokesSchur op(setupOf(1), *s);
    StokesRunSettings settings = settingsAlong(0, 40);
    settings.memoryLimitMB = 1;
    testing::LogCapture log;
    int code = -1;
    try {
        op.solve(*s, settings);
    } catch (const RunEnded& end) {
        code = end.exitCode();
    }
    EXPECT_EQ(code, 0);
    EXPECT_NE(log.take().find("    which is smaller than value set for EstimateMemory: 1 MB\n"), std::string::npos);

    // An estimate-only run ends the same way, after its estimate lines.
    stokesSchur estimate(setupOf(1), *s);
    settings.estimateOnly = true;
    code = -1;
    try {
        estimate.solve(*s, settings);
    } catch (const RunEnded& end) {
        code = end.exitCode();
    }
    EXPECT_EQ(code, 0);
    const std::string text = log.take();
    EXPECT_NE(text.find("###EstimatedMemoryRequirement### "), std::string::npos);
    EXPECT_NE(text.find("    which is smaller than value set for EstimateMemory: 1 MB\n"), std::string::npos);
}

// The flow axis is the last whose scaled force f = F / nu passes 1e-13: with
// nu near 9 a y force of 5e-13 scales to 5.6e-14 and leaves the flow along x.
// Scales of a stored field: U0 = sqrt(dP / F / rho / n) (or the mean
// velocity), 1/Re = mu / U0 / h / rho; stored factors outrank both rules.
TEST(stokesSchurTest, RestartScaleFactorsFollowTheHeaderAndTheMeanVelocity)
{
    struct Case
    {
        const char* name;
        int storedKeys; // 0 none, 1 the pressure key only, 2 both
        bool meanGiven;
        int mirror;
        double pressure, velocity, u0;
    };
    // dP = 2 Pa, F = 0.5 on an axis of 4 voxels, rho = 1000: U0 = sqrt(1e-3).
    const double u0 = std::sqrt(2.0 / 0.5 / 1000.0 / 4.0);
    const Case cases[] = {
        {"stored keys", 2, true, 1, 3.0, 7.0, 0.25},
        {"plain", 0, false, 0, 1.0, u0, u0},
        {"one stored key only", 1, false, 0, 1.0, u0, u0},
        {"mean velocity", 0, true, 0, 3.0 / 2.0, 0.25 * 1.5, 0.25},
        {"mean velocity mirrored", 1, true, 2, 3.0, 0.25 * 3.0, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StokesSchurSetup setup = setupOf(1);
        setup.pressureDifference = 2.0;
        setup.meanVelocity = 0.25;
        setup.meanVelocityGiven = c.meanGiven;
        stokesSchur op(setup, std::array<std::uint64_t, 3>{2, 4, 3});
        op.flowAxis = 1;
        op.bodyForce = {0.0, 0.5, 0.0};
        op.mirrorAxis = c.mirror;
        StringMap header;
        if (c.storedKeys >= 1)
            header.put("Info:ScaleFactorPressure", "3");
        if (c.storedKeys == 2)
            header.put("Info:ScaleFactorVelocity", "7");
        const std::array<double, 3> f = op.restartScaleFactors(header, 3.0);
        EXPECT_NEAR(f[0], c.pressure, 1e-15);
        EXPECT_NEAR(f[1], c.velocity, 1e-15);
        EXPECT_NEAR(f[2], 1e-3 / c.u0 / 1e-6 / 1000.0, 1e-9 / c.u0);
    }
}

// With u = cos(t x) in every component and p = sin(t x), t = 2 pi / 8, the
// periodic second difference is (2 cos t - 2) u and the face's pressure
// difference p(x - 1) - p(x) appears on the x faces only.
TEST(stokesSchurTest, InterfaceForcesAreTheDiscreteLaplacianMinusTheGradient)
{
    const auto s = structureOf("forces", 8, 4, 4, [](int x, int y, int z) { return x == 3 && y == 1 && z == 2; });
    stokesSchur op(setupOf(1), *s);
    op.setupInterface(*s);
    const double t = 2.0 * M_PI / 8.0;
    for (Vector* f : {&op.U, &op.V, &op.W, &op.P})
        f->resize(op.N);
    for (std::uint64_t c = 0; c < op.N; ++c) {
        const double x = double(c % 8);
        *op.U.at(c) = *op.V.at(c) = *op.W.at(c) = std::cos(t * x);
        *op.P.at(c) = std::sin(t * x);
    }
    Vector out(op.unknownCount());
    op.interfaceForces(out);
    std::uint64_t k = 0;
    for (std::size_t d = 0; d < 3; ++d) {
        ASSERT_GT(op.normalFaces[d].count() + op.tangentialFaces[d].count(), 0u) << d;
        for (const FaceList* list : {&op.normalFaces[d], &op.tangentialFaces[d]})
            for (std::uint64_t i = 0; i < list->count(); ++i, ++k) {
                const double x = double(std::uint64_t(list->entry(i)) % 8);
                const double expected = (2.0 * std::cos(t) - 2.0) * std::cos(t * x) +
                                        (d == 0 ? std::sin(t * (x - 1.0)) - std::sin(t * x) : 0.0);
                EXPECT_NEAR(*out.at(k), expected, 1e-14) << d << " " << list->entry(i);
            }
    }
    EXPECT_EQ(k, op.unknownCount());
}

// Inlet and outlet layers along the flow axis take the first and last
// computed layer of their line; unmirroring keeps the lower half of an axis.
TEST(stokesSchurTest, LayerExtrapolationAndUnmirrorKeepTheRightLayers)
{
    // Value of field i at (x, y, z) of a 3 x 5 x 2 box, x fastest.
    const auto value = [](int i, std::uint64_t x, std::uint64_t y, std::uint64_t z) {
        return double(1000 * i + 100 * z + 10 * y + x);
    };
    struct Case
    {
        int inlet, outlet;
        std::uint64_t inletSource, outletSource; // layer whose values the extrapolated layers take
    };
    for (const Case& c : {Case{0, 0, 0, 4}, Case{2, 1, 2, 3}, Case{1, 2, 1, 2}}) {
        SCOPED_TRACE(std::to_string(c.inlet) + " " + std::to_string(c.outlet));
        StokesSchurSetup setup = setupOf(1);
        setup.inletLength = c.inlet;
        setup.outletLength = c.outlet;
        stokesSchur op(setup, std::array<std::uint64_t, 3>{3, 5, 2});
        op.flowAxis = 1;
        Vector* fields[4] = {&op.U, &op.V, &op.W, &op.P};
        for (int i = 0; i < 4; ++i) {
            fields[i]->resize(op.N);
            for (std::uint64_t z = 0; z < 2; ++z)
                for (std::uint64_t y = 0; y < 5; ++y)
                    for (std::uint64_t x = 0; x < 3; ++x)
                        *fields[i]->at(x + 3 * (y + 5 * z)) = value(i, x, y, z);
        }
        op.extrapolateInletLayers();
        op.extrapolateOutletLayers();
        for (int i = 0; i < 4; ++i)
            for (std::uint64_t z = 0; z < 2; ++z)
                for (std::uint64_t y = 0; y < 5; ++y)
                    for (std::uint64_t x = 0; x < 3; ++x) {
                        const std::uint64_t from = y < std::uint64_t(c.inlet)       ? c.inletSource
                                                   : y >= 5 - std::uint64_t(c.outlet) ? c.outletSource
                                                                                      : y;
                        ASSERT_EQ(*fields[i]->at(x + 3 * (y + 5 * z)), value(i, x, from, z))
                            << i << " " << x << " " << y << " " << z;
                    }
    }

    // Halving y (5 voxels) keeps y = 0, 1 of both z layers; halving z then keeps z = 0.
    stokesSchur op(setupOf(1), std::array<std::uint64_t, 3>{3, 5, 2});
    Vector* fields[4] = {&op.U, &op.V, &op.W, &op.P};
    for (int i = 0; i < 4; ++i) {
        fields[i]->resize(op.N);
        for (std::uint64_t c = 0; c < op.N; ++c)
            *fields[i]->at(c) = value(i, c % 3, (c / 3) % 5, c / 15);
    }
    op.unmirror(1);
    ASSERT_EQ(op.N, 12u);
    for (int i = 0; i < 4; ++i)
        for (std::uint64_t c = 0; c < 12; ++c)
            ASSERT_EQ(*fields[i]->at(c), value(i, c % 3, (c / 3) % 2, c / 6)) << i << " " << c;
    op.unmirror(2);
    ASSERT_EQ(op.dims, (std::array<std::uint64_t, 3>{3, 2, 1}));
    ASSERT_EQ(op.N, 6u);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(fields[i]->count(), 6u);
        for (std::uint64_t c = 0; c < 6; ++c)
            EXPECT_EQ(*fields[i]->at(c), value(i, c % 3, c / 3, 0)) << i << " " << c;
    }
}

TEST(stokesSchurTest, FlowAxisFollowsTheScaledBodyForce)
{
    const auto s = obstacle("axis");
    StokesRunSettings settings = settingsAlong(0, 8);
    ASSERT_GT(settings.nu, 5.0);
    settings.force[1] = 5e-13;
    settings.solutionFile = "axis.vap";
    settings.doNotSaveRestart = false;
    stokesSchur op(setupOf(1), *s);
    op.solve(*s, settings);
    EXPECT_EQ(op.flowAxis, 0);
    TufFile tuf(std::string("axis.ejr"));
    ASSERT_NE(tuf.openTyped(TufFile::readMode, "EJR1"), nullptr);
    EXPECT_STREQ(tuf.get("FlowDirection"), "LeftToRightX");
    EXPECT_DOUBLE_EQ(tuf.getDouble("ScalarForce", 0.0), 0.01);
    tuf.close();
}

TEST(stokesSchurTest, StructureWithoutSolidTakesTheBodyForceWithoutSolving)
{
    const auto s = structureOf("allpore", 3, 4, 2, [](int, int, int) { return 0; });
    stokesSchur op(setupOf(1), *s);
    StokesRunSettings settings;
    settings.nu = 4.0;
    settings.force = {0.01, -0.02, 0.0};
    testing::LogCapture log;
    ASSERT_EQ(op.solve(*s, settings), 0);
    EXPECT_EQ(log.take().find("Lin. sys."), std::string::npos);
    ASSERT_EQ(op.U.count(), 24u);
    ASSERT_EQ(op.P.count(), 24u);
    for (std::uint64_t c = 0; c < 24; ++c) {
        EXPECT_EQ(*op.U.at(c), 0.01);
        EXPECT_EQ(*op.V.at(c), -0.02);
        EXPECT_EQ(*op.W.at(c), 0.0);
        EXPECT_EQ(*op.P.at(c), 0.0);
    }
}

TEST(stokesSchurTest, RidaravirSolvesWithMinresAndTheJumpTypesWithBicgstab)
{
    const auto s = obstacle("krylov");
    for (const int type : {0, 1, 3}) {
        SCOPED_TRACE(type);
        stokesSchur op(setupOf(type), *s);
        testing::LogCapture log;
        op.solve(*s, settingsAlong(0, 8));
        const std::string text = log.take();
        EXPECT_EQ(text.find("MINRES ") != std::string::npos, type == 0);
        EXPECT_EQ(text.find("BiCGSTAB it") != std::string::npos, type != 0);
        EXPECT_TRUE(std::isfinite(op.U.norm()));
    }
}

// A huge reference would make the first permeability check pass at once, so
// equal iteration counts show that the reference was dropped.
TEST(stokesSchurTest, ResidualToleranceDropsTheReferencePermeability)
{
    const auto s = obstacle("residual");
    StokesRunSettings settings = settingsAlong(0, 8);
    settings.toleranceType = 1;
    settings.tolerance = 1e-8;
    settings.checkInterval = 2;
    settings.checkPoints = 2;
    stokesSchur plain(setupOf(1), *s);
    plain.solve(*s, settings);
    ASSERT_EQ(plain.stopFlag, 0);

    settings.useReference = true;
    settings.referencePermeability = 1e30;
    stokesSchur withReference(setupOf(1), *s);
    testing::LogCapture log;
    withReference.solve(*s, settings);
    EXPECT_NE(log.take().find("StoppingToleranceType is Residual, so ReferencePermeability is not used!\n"),
              std::string::npos);
    EXPECT_EQ(withReference.iterations, plain.iterations);
    EXPECT_LE(maxRelativeDifference(plain.U, withReference.U), 1e-12);
}

} // namespace
} // namespace tessaro::pdesolver
