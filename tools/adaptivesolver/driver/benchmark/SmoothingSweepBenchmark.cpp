// The smoothing sweep on a uniform periodic tree (n^3 voxel cells, default
// 128, pressure drop 1 along x): one pass of the block Gauss-Seidel
// smoothing plan of the sparse-block Stokes and the Navier-Stokes set-ups,
// against a flat OpenMP loop over the same stored stencils that reads the
// same per-cell arrays (the cell's and its six neighbours' pressures and
// velocity pairs, the cell kind) and writes a new value of each of the
// cell's own fields - the memory floor - in the same run. Per thread count
// the tree's block partition and worker pool are built for it and the flat
// loop runs with as many OpenMP threads.
// Meant: the Stokes sweep within 4x of the floor; 15 threads at least 8x
// one thread; a Navier-Stokes sweep at most 2x a Stokes sweep per cell.
// usage: tessaro_ramixsmooth_benchmark [n] [thread counts, comma separated] [stokes|navierstokes|both]

#include "tools/adaptivesolver/driver/benchmark/FibreTrees.h"
#include "tools/adaptivesolver/driver/benchmark/SweepRates.h"

#include "tools/adaptivesolver/driver/SchemeTable.h"
#include "tools/adaptivesolver/kernels/NavierStokesKernels.h"
#include "tools/adaptivesolver/kernels/StokesKernels.h"
#include "tools/adaptivesolver/results/InterpolationTable.h"
#include "tools/adaptivesolver/setup/EquationTerms.h"
#include "tools/adaptivesolver/tree/CellClassifier.h"
#include "tools/adaptivesolver/tree/CellMarks.h"

#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tessaro::Ramix;
using benchmark::Clock;
using benchmark::seconds;
using benchmark::Rate;
using benchmark::parseCounts;
using benchmark::timed;
using Tree = NarrowTree;
using Index = Tree::Index;

// An open n^3 structure: one run-length pair per 255 voxels, z fastest.
void writeOpen(const std::string& name, int n)
{
    std::string bytes = "TST-Mark";
    for (int k = 0; k < 3; ++k) {
        for (int b = 0; b < 4; ++b) {
            bytes += static_cast<char>((n >> (8 * b)) & 0xff);
        }
    }
    std::ofstream out(name, std::ios::binary);
    out << bytes;
    for (std::size_t left = std::size_t(n) * n * n; left > 0;) {
        const std::size_t run = std::min<std::size_t>(left, 255);
        out.put(static_cast<char>(run));
        out.put(0);
        left -= run;
    }
}

// The tree of every voxel, periodic on all sides, classified and with its
// stencils stored, the way the driver prepares it.
struct UniformTree {
    std::unique_ptr<Tree> tree;
    std::unique_ptr<SchemeTable<Tree>> schemes;
    std::unique_ptr<SchemeSweep<Tree>> sweep;
    std::unique_ptr<ParallelSweep<Tree>> marks;
    StencilStore<Index> store;
    std::unique_ptr<InterpolationTable> interpolation = makeInterpolationTable(false);

    UniformTree(const std::string& file, int n, int threads)
    {
        const std::string box =
            "(0,0,0)(" + std::to_string(n) + "," + std::to_string(n) + "," + std::to_string(n) + ")";
        std::ostringstream quiet;
        auto* old = std::cout.rdbuf(quiet.rdbuf());
        tree = std::make_unique<Tree>(SettingsNode("cells", "<domain>" + box + "</domain><threads>" +
                                                                std::to_string(threads) + "</threads><regular>true</regular>"));
        {
            const GeometryInput geometry(tree->blockCube,
                                         SettingsNode("input", "<max_cell_size>0</max_cell_size><geometrys>1</geometrys>"
                                                               "<geometry1><tst><name>" + file + "</name><interval>" +
                                                                   box + "</interval></tst></geometry1>"));
            GeometryAnalysis(geometry, *tree);
        }
        Tree& t = *tree;
        t.allocateCellArrays(true);
        marks = std::make_unique<ParallelSweep<Tree>>(t, 1);
        makeCellMarkPlan(*marks);
        schemes = std::make_unique<SchemeTable<Tree>>(
            t, false, [this, &t](SchemeTable<Tree>&, std::int16_t level) { markGridLevel(t, *marks, level); },
            [this](SchemeTable<Tree>&, std::int16_t level) { sweep->run(level); });
        sweep = std::make_unique<SchemeSweep<Tree>>(
            *schemes, t.scheduler, t.scheduler.workerCount(),
            [&t](std::uint64_t block, std::int16_t level, CellKindList<Index>& list) {
                classifyCellFaces(t, block, level, list);
            });
        schemes->build();
        t.allocateCellArrays(false);
        fillStencilStore(store, t);
        t.pressureDrop = 1.0;
        std::cout.rdbuf(old);
    }

    // A smooth start: a pressure ramp along x with a wave across it, and a
    // velocity field of the same kind, so the cell solves do real work.
    void startValues()
    {
        Tree& t = *tree;
        const auto level = static_cast<std::size_t>(t.maxLevel);
        for (Index c = t.levelBegin[level]; c < t.levelEnd[level]; ++c) {
            const double w = std::sin(0.001 * static_cast<double>(c));
            t.pressure[c] = 0.5 + 0.25 * w;
            t.velocityX[c] = {0.1 + 0.01 * w, 0.1 - 0.01 * w};
            t.velocityY[c] = {0.02 * w, -0.02 * w};
            t.velocityZ[c] = {-0.01 * w, 0.01 * w};
        }
    }
};

// The floor: per stored stencil of the finest level, the cell's and its
// neighbours' pressures and pairs read, the cell's four fields written
// into second arrays (a Jacobi step, so threads never read what another
// writes). Returns a checksum so nothing is optimised away.
struct FloorLoop {
    const Tree& tree;
    const StencilStore<Index>& store;
    int threads;
    std::vector<double> p;
    std::vector<CellPair> vx, vy, vz;

    FloorLoop(const Tree& t, const StencilStore<Index>& s, int n)
        : tree(t), store(s), threads(n), p(t.levelEnd[std::size_t(t.maxLevel)]), vx(p.size()), vy(p.size()), vz(p.size())
    {
    }

    void operator()()
    {
        const auto level = static_cast<std::size_t>(tree.maxLevel);
        const auto begin = static_cast<std::int64_t>(tree.levelBegin[level] - store.base);
        const auto end = static_cast<std::int64_t>(tree.levelEnd[level] - store.base);
        const FaceStencil<Index>* stencils = store.stencils.data();
        const double* P = tree.pressure;
        const CellPair* X = tree.velocityX;
        const CellPair* Y = tree.velocityY;
        const CellPair* Z = tree.velocityZ;
        const std::uint32_t* kinds = tree.cellKind;
        double* po = p.data();
        CellPair* xo = vx.data();
        CellPair* yo = vy.data();
        CellPair* zo = vz.data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (std::int64_t i = begin; i < end; ++i) {
            const FaceStencil<Index>& s = stencils[i];
            const Index c = s.cell;
            if (c == 0 || kinds[c] == 0) {
                continue;
            }
            double sp = 0.0;
            double sv = 0.0;
            for (std::size_t f = 0; f < 6; ++f) {
                const Index m = s.neighbours[f];
                sp += P[m];
                sv += X[m][f & 1] + Y[m][f & 1] + Z[m][f & 1];
            }
            po[c] = 0.5 * P[c] + sp / 12.0;
            xo[c] = {0.5 * X[c][0] + sv / 36.0, 0.5 * X[c][1] - sv / 36.0};
            yo[c] = {0.5 * Y[c][0] + sp / 24.0, 0.5 * Y[c][1] - sp / 24.0};
            zo[c] = {0.5 * Z[c][0] + sv / 72.0, 0.5 * Z[c][1] + sp / 48.0};
        }
    }

    double checksum() const
    {
        double s = 0.0;
        for (std::size_t c = 0; c < p.size(); ++c) {
            s += p[c] + vx[c][0] + vy[c][1] + vz[c][0];
        }
        return s;
    }
};

template <typename Plan>
Rate planRate(Plan& plan, const Tree& tree, int runs, double cells)
{
    plan.levelLimit = static_cast<Index>(tree.maxLevel);
    plan.run();
    return timed(cells, runs, [&plan] { plan.run(); });
}

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::stoi(argv[1]) : 128;
    const std::vector<int> counts = parseCounts(argc > 2 ? argv[2] : "1,2,4,8,15");
    const std::string which = argc > 3 ? argv[3] : "both";
    const bool runStokes = which != "navierstokes";
    const bool runNavierStokes = which != "stokes";
    cpu_set_t allowed;
    sched_getaffinity(0, sizeof(allowed), &allowed);
    std::printf("cores allowed %d\n", CPU_COUNT(&allowed));
    const std::string file = "open" + std::to_string(n) + ".tst";
    writeOpen(file, n);
    const SettingsNode physics("terms", "<voxellength>1</voxellength><viscosity>1</viscosity><density>1</density>");

    double stokesOne = 0.0;
    bool finite = true;
    for (const int threads : counts) {
        UniformTree u(file, n, threads);
        Tree& tree = *u.tree;
        const auto level = static_cast<std::size_t>(tree.maxLevel);
        const double cells = static_cast<double>(tree.levelCount[level]);
        const int runs = std::max(3, static_cast<int>(1e7 / cells));
        const TermsHolder gather{u.interpolation.get(), nullptr};

        FloorLoop floorLoop(tree, u.store, threads);
        u.startValues();
        floorLoop();
        const Rate floor = timed(cells, runs, [&floorLoop] { floorLoop(); });
        finite = finite && std::isfinite(floorLoop.checksum());

        std::ostringstream quiet;
        auto* old = std::cout.rdbuf(quiet.rdbuf());
        EquationTerms<TermsKind::StokesSparseBlocks> stokesTerms(physics);
        stokesTerms.constructMatrix(tree);
        EquationTerms<TermsKind::NavierStokes> nsTerms(physics);
        nsTerms.constructMatrix(tree);
        std::cout.rdbuf(old);
        const CellBlockSolver<TermsKind::StokesSparseBlocks> stokesSolver(stokesTerms);
        const NavierStokesBlockSolver<TermsKind::NavierStokes> nsSolver(nsTerms);

        Rate stokes{};
        Rate ns{};
        if (runStokes) {
            u.startValues();
            auto plan = makeSmoothingPlan(tree, stokesSolver, u.store, gather, 1, true);
            stokes = planRate(*plan, tree, runs, cells);
        }
        if (runNavierStokes) {
            u.startValues();
            auto plan = makeNavierStokesSmoothingPlan(tree, nsSolver, u.store, gather, 1, true, false, false);
            ns = planRate(*plan, tree, runs, cells);
        }
        for (Index c = tree.levelBegin[level]; c < tree.levelEnd[level]; ++c) {
            finite = finite && std::isfinite(tree.pressure[c]) && std::isfinite(tree.velocityX[c][0]);
        }
        if (threads == counts.front()) {
            stokesOne = stokes.cells;
        }
        std::printf("%2d threads, %llu blocks, %.0f cells: floor %.3g cells/s (%.1f busy); Stokes sweep %.3g (%.1f "
                    "busy; floor %.2fx faster), %.2fx its rate on %d thread(s); Navier-Stokes sweep %.3g (%.1f busy), "
                    "%.2fx the Stokes sweep's time\n",
                    threads, static_cast<unsigned long long>(tree.blockCount()), cells, floor.cells, floor.busy,
                    stokes.cells, stokes.busy, floor.cells / stokes.cells, stokes.cells / stokesOne, counts.front(),
                    ns.cells, ns.busy, stokes.cells / ns.cells);
        std::fflush(stdout);
    }
    std::printf("fields %s\n", finite ? "finite after every sweep" : "NOT FINITE");
    return finite ? 0 : 1;
}
