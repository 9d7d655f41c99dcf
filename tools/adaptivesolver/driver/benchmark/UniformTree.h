#pragma once

// The trees of the sweep, cycle and writer benchmarks, prepared for the
// solver: the uniform one has every voxel of an open n^3 box a cell of the
// finest level, periodic on all sides.

#include "tools/adaptivesolver/driver/benchmark/FibreTrees.h"

#include "tools/adaptivesolver/driver/SchemeTable.h"
#include "tools/adaptivesolver/results/InterpolationTable.h"
#include "tools/adaptivesolver/tree/CellClassifier.h"
#include "tools/adaptivesolver/tree/CellMarks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace tessaro::Ramix::benchmark {

// An open n^3 structure: one run-length pair per 255 voxels, z fastest.
inline void writeOpen(const std::string& name, int n)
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

// A built tree made ready for the solver the way the driver prepares it:
// the marks of its coarser levels, its cells classified, the value arrays
// allocated and its stencils stored.
struct PreparedTree {
    using Tree = NarrowTree;
    using Index = Tree::Index;

    std::unique_ptr<Tree> tree;
    std::unique_ptr<SchemeTable<Tree>> schemes;
    std::unique_ptr<SchemeSweep<Tree>> sweep;
    std::unique_ptr<ParallelSweep<Tree>> marks;
    StencilStore<Index> store;
    std::unique_ptr<InterpolationTable> interpolation = makeInterpolationTable(false);

    explicit PreparedTree(std::unique_ptr<Tree> built)
        : tree(std::move(built))
    {
        std::ostringstream quiet;
        auto* old = std::cout.rdbuf(quiet.rdbuf());
        Tree& t = *tree;
        t.allocate(CellArraySet::ratio);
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
        t.allocate(CellArraySet::value);
        store.fill(t);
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

// The tree of every voxel, periodic on all sides, with "levels" coarser
// solution levels below the finest.
inline std::unique_ptr<NarrowTree> buildUniformTree(const std::string& file, int n, int threads, int levels = 0)
{
    std::ostringstream quiet;
    auto* old = std::cout.rdbuf(quiet.rdbuf());
    auto tree = analysedCubeTree(file, n, threads, levels, true);
    std::cout.rdbuf(old);
    return tree;
}

struct UniformTree : PreparedTree {
    UniformTree(const std::string& file, int n, int threads, int levels = 0)
        : PreparedTree(buildUniformTree(file, n, threads, levels))
    {
    }
};

}  // namespace tessaro::Ramix::benchmark
