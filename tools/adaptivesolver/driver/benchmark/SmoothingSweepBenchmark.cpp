// The smoothing sweep on a uniform periodic tree (n^3 voxel cells, default
// 128, pressure drop 1 along x): one pass of the block Gauss-Seidel
// smoothing plan of the sparse-block Stokes and the Navier-Stokes set-ups,
// against a flat OpenMP loop over the same stored stencils that reads the
// same per-cell arrays (the cell's and its six neighbours' pressures and
// velocity pairs, the cell kind) and writes a new value of each of the
// cell's own fields - the memory floor - in the same run. On one thread
// the same loop also writes in place, so each cell reads what the cells
// before it wrote, as the Gauss-Seidel sweep does: the floor of an ordered
// sweep, whose cells cannot overlap one another. Per thread count
// the tree's block partition and worker pool are built for it and the flat
// loop runs with as many OpenMP threads.
// Meant: the Stokes sweep within 4x of the floor; 15 threads at least 8x
// one thread; a Navier-Stokes sweep at most 2x a Stokes sweep per cell.
// usage: tessaro_ramixsmooth_benchmark [n] [thread counts, comma separated] [stokes|navierstokes|both]

#include "tools/adaptivesolver/driver/benchmark/FibreTrees.h"
#include "tools/adaptivesolver/driver/benchmark/SweepRates.h"
#include "tools/adaptivesolver/driver/benchmark/UniformTree.h"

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
using benchmark::UniformTree;
using benchmark::writeOpen;
using Tree = NarrowTree;
using Index = Tree::Index;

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

    // The same loop on one thread, the results written over the tree's
    // own arrays.
    void inPlace(Tree& t) const
    {
        const auto level = static_cast<std::size_t>(t.maxLevel);
        const auto begin = static_cast<std::int64_t>(t.levelBegin[level] - store.base);
        const auto end = static_cast<std::int64_t>(t.levelEnd[level] - store.base);
        const FaceStencil<Index>* stencils = store.stencils.data();
        double* P = t.pressure;
        CellPair* X = t.velocityX;
        CellPair* Y = t.velocityY;
        CellPair* Z = t.velocityZ;
        const std::uint32_t* kinds = t.cellKind;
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
            P[c] = 0.5 * P[c] + sp / 12.0;
            X[c] = {0.5 * X[c][0] + sv / 36.0, 0.5 * X[c][1] - sv / 36.0};
            Y[c] = {0.5 * Y[c][0] + sp / 24.0, 0.5 * Y[c][1] - sp / 24.0};
            Z[c] = {0.5 * Z[c][0] + sv / 72.0, 0.5 * Z[c][1] + sp / 48.0};
        }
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
        Rate ordered{};
        if (threads == 1) {
            u.startValues();
            floorLoop.inPlace(tree);
            ordered = timed(cells, runs, [&floorLoop, &tree] { floorLoop.inPlace(tree); });
        }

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
        if (threads == 1) {
            std::printf("   in-place floor %.3g cells/s (%.2fx the Stokes sweep's rate, %.2fx the floor's time)\n",
                        ordered.cells, ordered.cells / stokes.cells, floor.cells / ordered.cells);
        }
        std::fflush(stdout);
    }
    std::printf("fields %s\n", finite ? "finite after every sweep" : "NOT FINITE");
    return finite ? 0 : 1;
}
