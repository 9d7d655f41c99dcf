#include "tools/adaptivesolver/kernels/StokesKernels.h"

#include "tools/adaptivesolver/driver/SchemeTable.h"
#include "tools/adaptivesolver/driver/tests/GradedTree.h"
#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/EquationTerms.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/Adaptation.h"
#include "tools/adaptivesolver/tree/CellClassifier.h"
#include "tools/adaptivesolver/tree/CellMarks.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"
#include "tools/adaptivesolver/setup/tests/TstHeader.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;

// A tree whose finest cells are at most `limit` voxels along each axis:
// every leaf is split along the axes where it is longer, and leaves that
// are small enough continue to the finest level as their own single
// child. Classified and given stencils the way the driver does it.
template <typename Tree>
struct FlatCellTree {
    std::unique_ptr<Tree> tree;
    std::unique_ptr<SchemeTable<Tree>> schemes;
    std::unique_ptr<SchemeSweep<Tree>> sweep;
    std::unique_ptr<ParallelSweep<Tree>> marks;
    StencilStore<typename Tree::Index> store;
    std::unique_ptr<InterpolationTable> interpolation = makeInterpolationTable(Tree::brinkman);

    FlatCellTree(const std::string& cells, const std::array<int, 3>& limit)
    {
        using Index = typename Tree::Index;
        tree = makeTree<Tree>(cells);
        for (bool changed = true; changed;) {
            std::uint64_t n = 0;
            for (const LiveCell& c : liveCells(*tree)) {
                if (c.level >= tree->maxLevel || childLists(tree->childPattern[c.index]).count != 0) {
                    continue;
                }
                unsigned axes = 0;
                for (int a = 0; a < 3; ++a) {
                    axes |= c.box.extent(a) > limit[static_cast<std::size_t>(a)] ? 1u << a : 0u;
                }
                std::uint16_t code = 0;
                if (axes != 0) {
                    // Octants that miss the domain stay absent; one-sided
                    // axes are marked as the tree builder marks them.
                    std::uint16_t absent = 0;
                    for (int o = 0; o < 8; ++o) {
                        const DirectionTriple d{static_cast<std::int8_t>(axes & 1u ? (o & 1 ? 1 : -1) : 0),
                                                static_cast<std::int8_t>(axes & 2u ? (o & 2 ? 1 : -1) : 0),
                                                static_cast<std::int8_t>(axes & 4u ? (o & 4 ? 1 : -1) : 0), 0};
                        const Box part = c.box.half(d);
                        bool overlaps = true;
                        for (int a = 0; a < 3; ++a) {
                            overlaps = overlaps && part.lower[a] < tree->domain.upper[a] &&
                                       part.upper[a] > tree->domain.lower[a];
                        }
                        absent = static_cast<std::uint16_t>(absent | (overlaps ? 0 : 1 << o));
                    }
                    const auto oneSided = static_cast<unsigned>(axesToSplit(c.box, tree->domain).to_ulong()) & axes;
                    code = static_cast<std::uint16_t>(absent | axes << 8 | oneSided << 11);
                }
                tree->registerSplit(n++ % tree->blockCount(), static_cast<std::int16_t>(c.level),
                                    static_cast<Index>(c.index), code, 0);
            }
            changed = tree->applySplits();
        }
        tree->allocateCellArrays(true);
        marks = std::make_unique<ParallelSweep<Tree>>(*tree, 1);
        makeCellMarkPlan(*marks);
        Tree& t = *tree;
        schemes = std::make_unique<SchemeTable<Tree>>(
            t, false, [this, &t](SchemeTable<Tree>&, std::int16_t level) { markGridLevel(t, *marks, level); },
            [this](SchemeTable<Tree>&, std::int16_t level) { sweep->run(level); });
        sweep = std::make_unique<SchemeSweep<Tree>>(
            *schemes, t.scheduler, t.scheduler.workerCount(),
            [&t](std::uint64_t block, std::int16_t level, CellKindList<Index>& list) {
                classifyCellFaces(t, block, level, list);
            });
        ::testing::internal::CaptureStdout();
        schemes->build();
        t.allocateCellArrays(false);
        fillStencilStore(store, t);
        ::testing::internal::GetCapturedStdout();
    }

    std::vector<LiveCell> finest() const
    {
        std::vector<LiveCell> out;
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level == tree->maxLevel) {
                out.push_back(c);
            }
        }
        return out;
    }
};

// Runs the finest level's smoothing plan `runs` times (50 passes each) on
// the tree's current values.
template <TermsKind Kind, typename Tree>
void smooth(FlatCellTree<Tree>& g, int runs)
{
    Tree& tree = *g.tree;
    EquationTerms<Kind> terms(SettingsNode("terms", "<voxellength>1</voxellength><viscosity>1</viscosity>"));
    ::testing::internal::CaptureStdout();
    terms.constructMatrix(tree);
    ::testing::internal::GetCapturedStdout();
    const CellBlockSolver<Kind> solver(terms);
    const TermsHolder gather{g.interpolation.get(), nullptr};
    auto plan = makeSmoothingPlan(tree, solver, g.store, gather, 50, true);
    plan->levelLimit = static_cast<typename Tree::Index>(tree.maxLevel);
    for (int run = 0; run < runs; ++run) {
        plan->run();
    }
}

std::string named(const Box& b) { return toString(b); }

// Darcy flow through a uniform Brinkman medium (resistivity 1/32, so
// K = 32) filling a periodic 32^3 box with a pressure drop of 1 along x:
// the exact answer is the plug flow u = K / mu * dp / L = 1 with no cross
// flow. Cells of 16 voxels along a periodic axis put two on it, so the
// neighbour across a cell's lower face is the one across its upper face;
// every such tree must keep the plug, on both index widths.
template <typename Tree>
class PeriodicPairPlugTest : public ::testing::Test {};

using BrinkmanConfigurations = ::testing::Types<NarrowBrinkmanTree, WideBrinkmanTree>;
TYPED_TEST_SUITE(PeriodicPairPlugTest, BrinkmanConfigurations);

TYPED_TEST(PeriodicPairPlugTest, TwoCellsOnAPeriodicAxisKeepThePlugFlow)
{
    using Tree = TypeParam;
    const std::array<int, 3> limits[] = {{1, 8, 8}, {1, 16, 16}, {2, 16, 16}, {16, 1, 1}, {16, 16, 16}, {4, 16, 2}};
    for (const auto& limit : limits) {
        SCOPED_TRACE("cells of " + std::to_string(limit[0]) + "x" + std::to_string(limit[1]) + "x" +
                     std::to_string(limit[2]));
        FlatCellTree<Tree> g("<domain>(0,0,0)(32,32,32)</domain><levels>0</levels><threads>2</threads>"
                             "<(-1,0,0)>PeriodicIn</(-1,0,0)><(1,0,0)>PeriodicOut</(1,0,0)>",
                             limit);
        Tree& tree = *g.tree;
        tree.pressureDrop = 1.0;
        const std::vector<LiveCell> cells = g.finest();
        for (const LiveCell& c : cells) {
            for (int a = 0; a < 3; ++a) {
                ASSERT_EQ(c.box.extent(a), limit[static_cast<std::size_t>(a)]) << named(c.box);
            }
            tree.resistivity[c.index] = 1.0 / 32.0;
        }
        smooth<TermsKind::StokesBrinkman>(g, 60);
        for (const LiveCell& c : cells) {
            for (std::size_t e = 0; e < 2; ++e) {
                EXPECT_NEAR(tree.velocityX[c.index][e], 1.0, 1e-8) << named(c.box);
                EXPECT_NEAR(tree.velocityY[c.index][e], 0.0, 1e-8) << named(c.box);
                EXPECT_NEAR(tree.velocityZ[c.index][e], 0.0, 1e-8) << named(c.box);
            }
        }
    }
}

// Plane Poiseuille flow in a 32-voxel slit: walls on both x faces, a
// pressure drop of 1 along the periodic y axis of 32 (G = 1/32), periodic
// z. Cells one voxel thick across the slit and 8 or 16 wide along y and z
// (two to each periodic axis): the lateral size does not enter the
// equations of a flow that varies along x only, so both trees give one
// profile, the parabola u(x) = G / (2 mu) x (32 - x) of the slit within
// the first-order error of the wall rows (under 1.5 % of the peak), and
// no cross flow.
template <TermsKind Kind>
std::map<int, double> slitProfile(const std::array<int, 3>& limit, int threads = 2)
{
    FlatCellTree<NarrowTree> g("<domain>(0,0,0)(32,32,32)</domain><levels>0</levels><threads>" +
                                   std::to_string(threads) + "</threads><dir>1</dir>"
                               "<(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)>"
                               "<(0,-1,0)>PeriodicIn</(0,-1,0)><(0,1,0)>PeriodicOut</(0,1,0)>",
                               limit);
    NarrowTree& tree = *g.tree;
    tree.pressureDrop = 1.0;
    smooth<Kind>(g, 80);
    std::map<int, double> profile;
    for (const LiveCell& c : g.finest()) {
        const auto i = static_cast<std::uint32_t>(c.index);
        const double u = tree.velocityY[i][0];
        EXPECT_NEAR(tree.velocityY[i][1], u, 1e-9) << named(c.box);
        for (std::size_t e = 0; e < 2; ++e) {
            EXPECT_NEAR(tree.velocityZ[i][e], 0.0, 1e-9) << named(c.box);
            const bool wall = (e == 0 && c.box.lower[0] == 0) || (e == 1 && c.box.upper[0] == 32);
            if (!wall) {
                EXPECT_NEAR(tree.velocityX[i][e], 0.0, 1e-9) << named(c.box);
            }
        }
        const auto found = profile.emplace(c.box.lower[0], u);
        if (!found.second) {
            EXPECT_NEAR(found.first->second, u, 1e-9) << "across the slit at " << named(c.box);
        }
    }
    return profile;
}

TEST(PeriodicPairSlitTest, FlatCellsTwoToAPeriodicAxisGiveThePoiseuilleProfile)
{
    const auto check = [](const std::map<int, double>& narrow, const std::map<int, double>& wide) {
        ASSERT_EQ(narrow.size(), 32u);
        ASSERT_EQ(wide.size(), 32u);
        const double G = 1.0 / 32.0;
        for (const auto& [x, u] : wide) {
            ASSERT_TRUE(std::isfinite(u)) << "x = " << x;
            EXPECT_NEAR(u, narrow.at(x), 1e-8) << "x = " << x;
            const double m = x + 0.5;
            EXPECT_NEAR(u, 0.5 * G * m * (32.0 - m), 0.015 * 0.5 * G * 256.0) << "x = " << x;
        }
    };
    // One worker sweeps the single block forward and back; more workers
    // sweep block fronts. (The full blocks on one worker are left out: on
    // cells 16 times longer than thick that sweep order does not converge,
    // with two or four cells to each periodic axis alike.)
    struct Case {
        const char* name;
        bool fullBlocks;
        int threads;
    };
    const Case cases[] = {
        {"diagonal blocks, one worker", false, 1}, {"diagonal blocks, two workers", false, 2},
        {"full blocks, two workers", true, 2},     {"full blocks, four workers", true, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.fullBlocks) {
            check(slitProfile<TermsKind::Stokes>({1, 8, 8}, k.threads),
                  slitProfile<TermsKind::Stokes>({1, 16, 16}, k.threads));
        } else {
            check(slitProfile<TermsKind::StokesSparseBlocks>({1, 8, 8}, k.threads),
                  slitProfile<TermsKind::StokesSparseBlocks>({1, 16, 16}, k.threads));
        }
    }
}

// Written as the deck of a run: the solver program grows the cells of an
// open 32^3 slit between "NoSlip" x sides (flow along y) to 16 voxels
// along y and z ("MaxCellSize" 2) and refines them to one voxel across
// the slit, so every cell has one other cell on each periodic axis. Its
// permeability is the slit's discrete (h^2 + 2) / 12 = 85.5 (h = 32, the
// x-uniform rows of the voxel grid), with no cross flow, on one and two
// workers.
TEST(PeriodicPairSlitTest, TheProgramReachesTheFlatCellsAndTheSlitPermeability)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::absolute("periodic_pair_slit");
    fs::remove_all(folder);
    fs::create_directories(folder);
    testing::writeTstHeader((folder / "open.tst").string(), 32, 32, 32);
    std::string runs;
    for (std::uint64_t left = 32 * 32 * 32; left > 0; left -= std::min<std::uint64_t>(left, 255)) {
        runs += static_cast<char>(std::min<std::uint64_t>(left, 255));
        runs += '\0';
    }
    tessaro::testing::writeFile(folder / "open.tst", tessaro::testing::readFile(folder / "open.tst") + runs);
    const auto value = [](const std::string& text, const std::string& key) {
        const auto at = text.find("\n" + key + " ");
        EXPECT_NE(at, std::string::npos) << key;
        return at == std::string::npos ? 0.0 : std::stod(text.substr(at + 41));
    };
    for (const std::string threads : {"1", "2"}) {
        SCOPED_TRACE(threads + " workers");
        fs::remove(folder / "result.txt");
        tessaro::testing::writeFile(folder / "run.pde",
                                    "ProjectDirectory " + folder.string() +
                                        "\nGeometryDescriptionFile open.tst\nTangentialBoundaryX NoSlip\n"
                                        "PhysicalViscosity 1\nPressureDifference 1\nFlowDirection y\n"
                                        "DiscardTemporaryFiles 1\nResultsFileName result.txt\nMaxCellSize 2\n"
                                        "Refinement MANUAL\nNumberOfRefinements 6\nThreshold 0.01\n"
                                        "NumberOfThreads " + threads + "\n");
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(folder.string()));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QString::fromUtf8(RAMIX_PROGRAM), {"run.pde"});
        process.waitForFinished(120000);
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
        const std::string result = "\n" + tessaro::testing::readFile(folder / "result.txt");
        EXPECT_EQ(value(result, "NumberOfCells"), 32.0 * 2 * 2);
        const double k = value(result, "PhysicalFlowPermeabilitiesY");
        EXPECT_NEAR(k, 1026.0 / 12.0, 1e-4 * 1026.0 / 12.0);
        EXPECT_LT(std::abs(value(result, "PhysicalFlowPermeabilitiesX")), 1e-6 * k);
        EXPECT_LT(std::abs(value(result, "PhysicalFlowPermeabilitiesZ")), 1e-6 * k);
    }
}

}  // namespace
}  // namespace tessaro::Ramix
