// The face-stencil sweep over every finest cell of a fibre structure's tree
// (n^3, default 256): each finest cell's pressure plus its six face
// neighbours' pressures, written per cell, as a plan over the blocks
// (stored stencils and stencils built on the way down) against a flat loop
// over the same stencil array and the same pressure array - the memory
// floor - in the same run. Per thread count (the tree's block partition and
// worker pool built for it, the flat loop with as many OpenMP threads) it
// also times the tree build: geometry analysis, then the face-balance pass
// whose commits merge on one thread. Meant: the stored sweep within 4x of
// the floor on one thread, at least 8x faster on 15 threads than on one.
// usage: tessaro_ramixsweep_benchmark [n] [thread counts, comma separated]

#include "tools/adaptivesolver/driver/benchmark/FibreTrees.h"
#include "tools/adaptivesolver/driver/benchmark/SweepRates.h"

#include "tools/adaptivesolver/tree/AdaptiveTree.h"
#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"

#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace tessaro::Ramix;
using benchmark::Clock;
using benchmark::seconds;
using benchmark::Rate;
using benchmark::parseCounts;
using benchmark::timed;
using Index = NarrowTree::Index;

// Cells below the first value level (the outside among them) count 0.
double stencilSum(const double* p, Index low, const FaceStencil<Index>& s)
{
    double sum = p[s.cell];
    for (const Index n : s.neighbours) {
        sum += n >= low ? p[n] : 0.0;
    }
    return sum;
}

Index firstValueCell(const NarrowTree& tree)
{
    return tree.levelBegin[static_cast<std::size_t>(std::max<std::int16_t>(tree.minLevel, 0))];
}

// The plan over the finest level, and its sums.
Rate planRate(NarrowTree& tree, const StencilStore<Index>& store, std::vector<double>& out, int runs, double cells)
{
    ParallelSweep<NarrowTree> plan(tree, 1);
    double* sums = out.data();
    const Index low = firstValueCell(tree);
    bindFaceStencils(plan, [&store, sums, low](const NarrowTree& t, SweepItemContext& state,
                                               const FaceStencil<Index>& root) {
        const double* p = t.pressure;
        auto kernel = [p, sums, low](const FaceStencil<Index>& s) { sums[s.cell] = stencilSum(p, low, s); };
        descendAndRun(store, t, state, root, kernel);
    });
    plan.prepare();
    plan.levelLimit = static_cast<Index>(tree.maxLevel);
    plan.run();
    return timed(cells, runs, [&plan] { plan.run(); });
}

// The floor: the same sums straight down the stored stencils of the finest level.
Rate loopRate(const NarrowTree& tree, const StencilStore<Index>& store, std::vector<double>& out, int runs,
                int threads, double cells)
{
    const auto level = static_cast<std::size_t>(tree.maxLevel);
    const auto begin = static_cast<std::int64_t>(tree.levelBegin[level] - store.base);
    const auto end = static_cast<std::int64_t>(tree.levelEnd[level] - store.base);
    const FaceStencil<Index>* stencils = store.stencils.data();
    const double* p = tree.pressure;
    double* sums = out.data();
    const Index low = firstValueCell(tree);
    const auto once = [&] {
#pragma omp parallel for schedule(static) num_threads(threads)
        for (std::int64_t i = begin; i < end; ++i) {
            const FaceStencil<Index>& s = stencils[i];
            // Unused places between the level's cells hold cell 0.
            if (s.cell != 0) {
                sums[s.cell] = stencilSum(p, low, s);
            }
        }
    };
    once();
    return timed(cells, runs, once);
}

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::stoi(argv[1]) : 256;
    const std::vector<int> counts = parseCounts(argc > 2 ? argv[2] : "1,2,4,7,8,11,15");
    cpu_set_t allowed;
    sched_getaffinity(0, sizeof(allowed), &allowed);
    std::printf("cores allowed %d\n", CPU_COUNT(&allowed));
    const std::string file = "fibres" + std::to_string(n) + ".tst";
    benchmark::writeFibres(file, n);

    bool exact = true;
    double storedOne = 0.0;
    std::uint64_t firstNodes = 0;
    for (const int threads : counts) {
        benchmark::BuildTimes times;
        auto tree = benchmark::buildFibreTree(file, n, threads, &times);
        tree->allocate(CellArraySet::value);
        const auto level = static_cast<std::size_t>(tree->maxLevel);
        const double cells = static_cast<double>(tree->levelCount[level]);
        const std::size_t size = tree->levelEnd[level];
        for (std::size_t c = firstValueCell(*tree); c < size; ++c) {
            tree->pressure[c] = static_cast<double>((c * 2654435761u) % 1000) * 1e-3;
        }
        StencilStore<Index> store;
        store.fill(*tree);
        StencilStore<Index> built;
        built.optimize = false;
        const int runs = std::max(5, static_cast<int>(2e7 / cells));

        std::vector<double> floorSums(size, 0.0);
        std::vector<double> storedSums(size, 0.0);
        std::vector<double> builtSums(size, 0.0);
        const Rate floor = loopRate(*tree, store, floorSums, runs, threads, cells);
        const Rate stored = planRate(*tree, store, storedSums, runs, cells);
        const Rate onTheWay = planRate(*tree, built, builtSums, runs, cells);
        exact = exact && std::memcmp(floorSums.data(), storedSums.data(), size * sizeof(double)) == 0 &&
                std::memcmp(floorSums.data(), builtSums.data(), size * sizeof(double)) == 0;
        if (threads == counts.front()) {
            storedOne = stored.cells;
            firstNodes = tree->nodeCount();
        }
        exact = exact && tree->nodeCount() == firstNodes;
        std::printf("%2d threads, %llu blocks, %llu nodes, %.0f finest cells: analysis %.2f s, face balance %.2f s; "
                    "floor %.3g cells/s (%.1f busy), stored plan %.3g (%.1f busy; floor %.2fx faster), built plan "
                    "%.3g (%.1f busy; floor %.2fx faster); stored %.2fx its rate on %d thread(s)\n",
                    threads, static_cast<unsigned long long>(tree->blockCount()),
                    static_cast<unsigned long long>(tree->nodeCount()), cells, times.analysis, times.ratio,
                    floor.cells, floor.busy, stored.cells, stored.busy, floor.cells / stored.cells, onTheWay.cells,
                    onTheWay.busy, floor.cells / onTheWay.cells, stored.cells / storedOne, counts.front());
        std::fflush(stdout);
    }
    std::printf("sums %s\n", exact ? "identical to the flat loop's on every thread count, same tree"
                                   : "DIFFER from the flat loop's or the trees differ");
    return exact ? 0 : 1;
}
