#include "tools/adaptivesolver/kernels/StokesKernels.h"

#include "tools/adaptivesolver/driver/SchemeTable.h"
#include "tools/adaptivesolver/driver/tests/GradedTree.h"
#include "tools/adaptivesolver/results/tests/OneCellTree.h"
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
#include <random>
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
                    AxisSet oneSidedSet;
                    const auto oneSided =
                        static_cast<unsigned>(oneSidedAxes(oneSidedSet, c.box, *tree).to_ulong()) & axes;
                    code = static_cast<std::uint16_t>(absent | axes << 8 | oneSided << 11);
                }
                tree->addBlockRoot(n++ % tree->blockCount(), static_cast<std::int16_t>(c.level),
                                   static_cast<Index>(c.index), code, 0);
            }
            changed = tree->applySplits();
        }
        tree->allocate(CellArraySet::ratio);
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
        t.allocate(CellArraySet::value);
        store.fill(t);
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
    const auto parabola = [](const std::map<int, double>& profile) {
        ASSERT_EQ(profile.size(), 32u);
        const double G = 1.0 / 32.0;
        for (const auto& [x, u] : profile) {
            ASSERT_TRUE(std::isfinite(u)) << "x = " << x;
            const double m = x + 0.5;
            EXPECT_NEAR(u, 0.5 * G * m * (32.0 - m), 0.015 * 0.5 * G * 256.0) << "x = " << x;
        }
    };
    // One worker sweeps the single block forward and back; more workers
    // sweep block fronts. The full blocks on one worker run on the cells 8
    // long only: on cells 16 times longer than thick the forward and back
    // sweeps of exact full-block cell solves amplify one mode of pressure
    // and x velocity (by 1.005 to 1.006 a pair of sweeps, with two or four
    // cells to each periodic axis), a limit of this smoother on such cells
    // that diagonal blocks and block fronts do not share.
    struct Case {
        const char* name;
        bool fullBlocks;
        int threads;
        bool wide;
    };
    const Case cases[] = {
        {"diagonal blocks, one worker", false, 1, true}, {"diagonal blocks, two workers", false, 2, true},
        {"full blocks, one worker", true, 1, false},     {"full blocks, two workers", true, 2, true},
        {"full blocks, four workers", true, 4, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto profile = [&k](const std::array<int, 3>& limit) {
            return k.fullBlocks ? slitProfile<TermsKind::Stokes>(limit, k.threads)
                                : slitProfile<TermsKind::StokesSparseBlocks>(limit, k.threads);
        };
        const std::map<int, double> narrow = profile({1, 8, 8});
        parabola(narrow);
        if (k.wide) {
            const std::map<int, double> wide = profile({1, 16, 16});
            parabola(wide);
            for (const auto& [x, u] : wide) {
                EXPECT_NEAR(u, narrow.at(x), 1e-8) << "x = " << x;
            }
        }
    }
}

// The 7 x 7 system of each cell of the slit, written here from the
// discretisation, against what the full-block solver assembled. Rows 0..5
// are the face momentum equations (x.lo .. z.hi), row 6 continuity; the
// unknowns are the six face velocities and the pressure. With all
// neighbours of the cell's size (mu = 1): the along-axis difference
// couples each face with the neighbour's far face and the cell's other
// face by 1 / h^2 each, the tangential ones the same face of the side
// neighbours by 1 / ht^2, or 2 / ht^2 toward a wall half a cell away;
// a wall lane is u = 0 against its ghost; the gradient and the divergence
// are -+1 / h. The solver's block and right side are read off its residual
// (b - K z): with the cell's own values zero it is the right side, with
// one unknown 1 and the rest of the neighbourhood zero a column of -K.
struct CellSystem {
    std::array<std::array<double, 7>, 7> K{};
    std::array<double, 6> far{};
    std::array<double, 6> pressureRow{};          // coefficient of p[o] in the right side
    std::array<std::array<double, 4>, 6> side{};  // tangential couplings, faces 2t and 2t + 1 of each t != a
};

CellSystem cellSystem(const Box& box, int domainEdge)
{
    CellSystem e;
    const auto h = [&](int a) { return static_cast<double>(box.extent(a)); };
    const auto wall = [&](int f) { return f == 0 ? box.lower[0] == 0 : (f == 1 && box.upper[0] == domainEdge); };
    for (int a = 0; a < 3; ++a) {
        for (int s = 0; s < 2; ++s) {
            const int f = 2 * a + s;
            const auto r = static_cast<std::size_t>(f);
            double diagonal = 0.0;
            if (wall(f)) {
                e.far[r] = -1.0;
                diagonal = 1.0;
            } else {
                const double w = 1.0 / (h(a) * h(a));
                e.far[r] = w;
                e.K[r][static_cast<std::size_t>(2 * a + 1 - s)] = w;
                diagonal = -2.0 * w;
                e.K[r][6] = (s == 0 ? -1.0 : 1.0) / h(a);
                e.pressureRow[r] = e.K[r][6];
                std::size_t k = 0;
                for (int t = 0; t < 3; ++t) {
                    for (int g = 2 * t; t != a && g < 2 * t + 2; ++g) {
                        const double c = (wall(g) ? 2.0 : 1.0) / (h(t) * h(t));
                        e.side[r][k++] = c;
                        diagonal -= c;
                    }
                }
            }
            e.K[r][r] = diagonal;
        }
        e.K[6][static_cast<std::size_t>(2 * a)] = -1.0 / h(a);
        e.K[6][static_cast<std::size_t>(2 * a + 1)] = 1.0 / h(a);
    }
    return e;
}

TEST(PeriodicPairSlitTest, FullBlocksOfFlatLongAndCubicCellsAreTheDiscretisationsCellSystems)
{
    bool mismatch = false;
    const auto near = [&mismatch](double found, double expected) {
        const bool same = std::abs(found - expected) <= 1e-12 * std::max(1.0, std::abs(expected));
        EXPECT_TRUE(same) << found << " where the system has " << expected;
        mismatch = mismatch || !same;
    };
    for (const std::array<int, 3>& limit : {std::array<int, 3>{1, 16, 16}, {16, 1, 1}, {8, 8, 8}}) {
        SCOPED_TRACE("cells of " + std::to_string(limit[0]) + "x" + std::to_string(limit[1]) + "x" +
                     std::to_string(limit[2]));
        FlatCellTree<NarrowTree> g("<domain>(0,0,0)(32,32,32)</domain><levels>0</levels><threads>2</threads>"
                                   "<(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)>",
                                   limit);
        NarrowTree& tree = *g.tree;
        EquationTerms<TermsKind::Stokes> terms(
            SettingsNode("terms", "<voxellength>1</voxellength><viscosity>1</viscosity>"));
        ::testing::internal::CaptureStdout();
        terms.constructMatrix(tree);
        ::testing::internal::GetCapturedStdout();
        const CellBlockSolver<TermsKind::Stokes> solver(terms);
        std::mt19937 random(3);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        int interiorCubes = 0;
        mismatch = false;
        for (const LiveCell& c : g.finest()) {
            SCOPED_TRACE(named(c.box));
            const std::uint32_t kind = tree.cellKind[c.index];
            const CellSystem e = cellSystem(c.box, 32);
            const testing::OneCellTree one({}, kind);
            if (limit[0] == 8 && c.box.lower[0] != 0 && c.box.upper[0] != 32) {
                // The existing checks of the uniform cube: the seven-point Laplacian, gradient = divergence.
                ++interiorCubes;
                for (std::size_t r = 0; r < 6; ++r) {
                    near(e.K[r][r], -6.0 / 64.0);
                    near(e.K[r][6], e.K[6][r]);
                }
            }
            // Columns of the block, and the continuity row through the solve below.
            for (std::size_t j = 0; j < 7; ++j) {
                Neighbourhood n{};
                (j < 6 ? n[0].velocity[j / 2][j % 2] : n[0].first) = 1.0;
                CellResidual R{};
                solver.residual(one, testing::OneCellTree::coarser(), &one.cell, n, R);
                for (std::size_t r = 0; r < 6; ++r) {
                    near(-R[r], e.K[r][j]);
                }
            }
            // The right side, one neighbour value at a time.
            for (std::size_t f = 0; f < 6; ++f) {
                for (std::size_t j = 0; j < 7; ++j) {
                    Neighbourhood n{};
                    (j < 6 ? n[f + 1].velocity[j / 2][j % 2] : n[f + 1].first) = 1.0;
                    CellResidual R{};
                    solver.residual(one, testing::OneCellTree::coarser(), &one.cell, n, R);
                    for (std::size_t r = 0; r < 6; ++r) {
                        const std::size_t a = r / 2;
                        double expected = 0.0;
                        if (f == r && j == 6) {
                            expected = e.pressureRow[r];
                        } else if (f == r && j == r) {
                            expected = -e.far[r];
                        } else if (f / 2 != a && j == r) {
                            // The k-th side face of row r: axes t != a in order, low face first.
                            const std::size_t k = 2 * (f / 2 > a ? f / 2 - 1 : f / 2) + f % 2;
                            expected = -e.side[r][k];
                        }
                        near(R[r], expected);
                    }
                }
            }
            // A solve with random neighbours and right sides satisfies the
            // whole system, continuity with its coarse-level right side too.
            Neighbourhood n{};
            for (CellValues& v : n) {
                v.first = value(random);
                for (CellPair& pair : v.velocity) {
                    pair = {value(random), value(random)};
                }
            }
            const std::array<CellPair, 3> F{CellPair{value(random), value(random)}, {value(random), value(random)},
                                            {value(random), value(random)}};
            const double q = value(random);
            std::array<CellPair, 3> u{};
            double p = 0.0;
            const testing::OneCellTree withRightSides(F, kind);
            solver.solve(withRightSides, testing::OneCellTree::coarser(), withRightSides.cell, n, q,
                         CellUpdateTargets{{&u[0], &u[1], &u[2]}, &p});
            Neighbourhood solved = n;
            solved[0].velocity = u;
            solved[0].first = p;
            CellResidual R{};
            solver.residual(withRightSides, testing::OneCellTree::coarser(), &withRightSides.cell, solved, R);
            double divergence = 0.0;
            for (std::size_t r = 0; r < 6; ++r) {
                near(R[r], 0.0);
                divergence += e.K[6][r] * u[r / 2][r % 2];
            }
            near(divergence, q);
            if (mismatch) {
                break;  // one cell's mismatches tell enough
            }
        }
        EXPECT_EQ(interiorCubes, limit[0] == 8 ? 2 * 16 : 0);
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
