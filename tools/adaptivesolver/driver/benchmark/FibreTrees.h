#pragma once

// Fibre structures and their trees for the tree benchmarks: straight fibres
// along the three axes, wrapping round the box, about 10 percent solid.

#include "tools/adaptivesolver/driver/GeometryAnalysis.h"
#include "tools/adaptivesolver/driver/GeometryInput.h"
#include "tools/adaptivesolver/driver/RatioBalance.h"

#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/AdaptiveTree.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::Ramix::benchmark {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

inline void writeFibres(const std::string& name, int n)
{
    std::vector<std::uint8_t> solid(std::size_t(n) * n * n, 0);  // x slowest, z fastest
    std::mt19937 random(7);
    std::uniform_int_distribution<int> place(0, n - 1);
    const int r = n >= 256 ? 4 : 2;
    std::size_t count = 0;
    while (count < solid.size() / 10) {
        const int axis = static_cast<int>(random() % 3);
        const int a0 = place(random);
        const int b0 = place(random);
        for (int t = 0; t < n; ++t) {
            for (int da = -r; da <= r; ++da) {
                for (int db = -r; db <= r; ++db) {
                    if (da * da + db * db > r * r + 1) {
                        continue;
                    }
                    const int a = (a0 + da + n) % n;
                    const int b = (b0 + db + n) % n;
                    const int x = axis == 0 ? t : a;
                    const int y = axis == 1 ? t : (axis == 0 ? a : b);
                    const int z = axis == 2 ? t : b;
                    std::uint8_t& v = solid[(std::size_t(x) * n + y) * n + z];
                    count += v == 0;
                    v = 1;
                }
            }
        }
    }
    std::string bytes = "TST-Mark";
    for (int k = 0; k < 3; ++k) {
        for (int b = 0; b < 4; ++b) {
            bytes += static_cast<char>((n >> (8 * b)) & 0xff);
        }
    }
    // Run-length pairs, z fastest.
    std::ofstream out(name, std::ios::binary);
    out << bytes;
    std::size_t i = 0;
    while (i < solid.size()) {
        std::size_t run = 1;
        while (i + run < solid.size() && run < 255 && solid[i + run] == solid[i]) {
            ++run;
        }
        out.put(static_cast<char>(run));
        out.put(static_cast<char>(solid[i]));
        i += run;
    }
}

// Seconds of the two build stages.
struct BuildTimes {
    double analysis = 0.0;
    double ratio = 0.0;
};

// A tree over the n^3 cube of the structure file, its blocks partitioned
// for the given number of workers, with "levels" coarser solution levels,
// after the geometry analysis (seconds into analysis when given); the
// caller has silenced the console.
inline std::unique_ptr<NarrowTree> analysedCubeTree(const std::string& file, int n, int threads, int levels,
                                                    bool regular, double* analysis = nullptr)
{
    const std::string box = "(0,0,0)(" + std::to_string(n) + "," + std::to_string(n) + "," + std::to_string(n) + ")";
    auto tree = std::make_unique<NarrowTree>(SettingsNode(
        "cells", "<domain>" + box + "</domain><threads>" + std::to_string(threads) + "</threads><levels>" +
                     std::to_string(levels) + "</levels><regular>" + (regular ? "true" : "false") + "</regular>"));
    const GeometryInput geometry(tree->blockCube,
                                 SettingsNode("input", "<max_cell_size>0</max_cell_size><geometrys>1</geometrys>"
                                                       "<geometry1><tst><name>" + file + "</name><interval>" + box +
                                                           "</interval></tst></geometry1>"));
    const auto start = Clock::now();
    GeometryAnalysis(geometry, *tree);
    if (analysis != nullptr) {
        *analysis = seconds(start);
    }
    return tree;
}

// The face-balanced tree of the structure file, its blocks partitioned for
// the given number of workers; aspectRatio != 0 balances in aspect mode;
// "levels" coarser solution levels below the finest.
inline std::unique_ptr<NarrowTree> buildFibreTree(const std::string& file, int n, int threads = 8,
                                                  BuildTimes* times = nullptr, int aspectRatio = 0, int levels = 0)
{
    std::ostringstream quiet;
    auto* old = std::cout.rdbuf(quiet.rdbuf());
    BuildTimes took;
    auto tree = analysedCubeTree(file, n, threads, levels, false, &took.analysis);
    RatioBalance<NarrowTree> ratio(
        *tree, SettingsNode("ratio", "<neighbors>1</neighbors><aspect_ratio>" + std::to_string(aspectRatio) + "</aspect_ratio>"));
    const auto start = Clock::now();
    ratio.run(*tree);
    took.ratio = seconds(start);
    if (times != nullptr) {
        *times = took;
    }
    std::cout.rdbuf(old);
    return tree;
}

}  // namespace tessaro::Ramix::benchmark
