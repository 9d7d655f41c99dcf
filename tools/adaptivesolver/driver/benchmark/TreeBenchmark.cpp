// The adaptive tree on fibre structures (straight fibres along the three
// axes, wrapping round the box, about 10 percent solid):
// - build: geometry analysis plus face balance of an n^3 structure (default
//   512) with the block partition of 8 workers, once with the process held
//   on one core and once on every core it may use; meant to be at least 5x
//   faster on 8 workers; with an aspect ratio given, the same build once
//   more on every core in aspect mode;
// - sweep: a stored-stencil plan adding one double per finest cell of the
//   128^3 tree against a flat OpenMP loop over the same array, 8 threads;
//   meant to reach 0.5x the loop's cells/s or more; also against a flat
//   loop that reads the stored stencils as the plan does;
// - memory: the tree's "Memory:TotalEstimate" against the resident growth
//   from before the build to the allocated tree (value arrays and stencil
//   store included); meant to be within 10 percent.
// usage: tessaro_ramixtree_benchmark [n] [runs per timed stretch, default 200] [aspect ratio, default none]
// (n = 0: no build figures)

#include "tools/adaptivesolver/driver/MemoryEstimate.h"
#include "tools/adaptivesolver/driver/benchmark/FibreTrees.h"

#include "tools/adaptivesolver/setup/LogMap.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/AdaptiveTree.h"
#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"

#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tessaro::Ramix;
using tessaro::Ramix::benchmark::Clock;
using tessaro::Ramix::benchmark::seconds;
using tessaro::Ramix::benchmark::writeFibres;

// Resident set in bytes.
std::uint64_t resident()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

std::unique_ptr<NarrowTree> buildTree(const std::string& file, int n, double* took = nullptr, int aspectRatio = 0)
{
    tessaro::Ramix::benchmark::BuildTimes times;
    auto tree = tessaro::Ramix::benchmark::buildFibreTree(file, n, 8, &times, aspectRatio);
    if (took != nullptr) {
        *took = times.analysis + times.ratio;
    }
    return tree;
}

// The one-minute load average of the machine.
double loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = 0.0;
    in >> load;
    return load;
}

void pinTo(const cpu_set_t& cores) { sched_setaffinity(0, sizeof(cores), &cores); }

}  // namespace

int main(int argc, char** argv)
{
    // Before any tree or start-up table exists.
    const std::uint64_t before = resident();
    const int n = argc > 1 ? std::stoi(argv[1]) : 512;
    cpu_set_t allowed;
    sched_getaffinity(0, sizeof(allowed), &allowed);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &one);
            break;
        }
    }
    std::printf("cores allowed %d\n", CPU_COUNT(&allowed));

    // Memory and sweep on 128^3.
    writeFibres("fibres128.tst", 128);
    auto tree = buildTree("fibres128.tst", 128);
    tree->allocate(CellArraySet::ratio);
    tree->allocate(CellArraySet::value);
    using Index = NarrowTree::Index;
    StencilStore<Index> store;
    store.fill(*tree);
    const std::uint64_t after = resident();
    std::ostringstream quiet;
    auto* old = std::cout.rdbuf(quiet.rdbuf());
    MemoryEstimate<NarrowTree> estimate(*tree, SettingsNode("estimate", "<estimate_only>true</estimate_only>"));
    estimate.run(*tree, 0);
    std::cout.rdbuf(old);
    const std::uint64_t total = logMemoryTotal();
    std::printf("memory 128^3: Memory:TotalEstimate %.1f MB, resident growth %.1f MB: ratio %.3f (target 0.9 to 1.1)\n",
                total / 1048576.0, (after - before) / 1048576.0,
                static_cast<double>(total) / static_cast<double>(after - before));

    ParallelSweep<NarrowTree> plan(*tree, 1);
    bindFaceStencils(plan, [&store](const NarrowTree& t, SweepItemContext& state, const FaceStencil<Index>& root) {
        auto add = [&t](const FaceStencil<Index>& s) { t.pressure[s.cell] += 1.0; };
        descendAndRun(store, t, state, root, add);
    });
    plan.prepare();
    plan.levelLimit = static_cast<Index>(tree->maxLevel);
    const auto finestBegin = tree->levelBegin[static_cast<std::size_t>(tree->maxLevel)];
    const auto finestEnd = tree->levelEnd[static_cast<std::size_t>(tree->maxLevel)];
    const double finest = static_cast<double>(tree->levelCount[static_cast<std::size_t>(tree->maxLevel)]);
    const int runs = argc > 2 ? std::stoi(argv[2]) : 200;
    double* pressure = tree->pressure;
    const auto begin = static_cast<std::int64_t>(finestBegin);
    const auto end = static_cast<std::int64_t>(finestEnd);
    // The finest level's stored stencils: the arrays the plan reads.
    const FaceStencil<Index>* stencils = store.stencils.data() + (finestBegin - store.base);
    const auto loop = [pressure, begin, end] {
#pragma omp parallel for schedule(static) num_threads(8)
        for (std::int64_t i = begin; i < end; ++i) {
            pressure[i] += 1.0;
        }
    };
    const auto stencilLoop = [pressure, stencils, count = end - begin] {
#pragma omp parallel for schedule(static) num_threads(8)
        for (std::int64_t i = 0; i < count; ++i) {
            // Unused places between the level's cells hold cell 0.
            if (stencils[i].cell != 0) {
                pressure[stencils[i].cell] += 1.0;
            }
        }
    };
    // Each of the three in turn, the best of seven stretches of runs, so
    // that a busy spell on the shared cores hits all three alike.
    // Each stretch begins after a pause in which the threads of the one
    // before (OpenMP's and the pool's spin a while after their work) have
    // gone to sleep, so that no stretch shares its cores with them.
    const auto stretch = [runs](const auto& body) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        body();
        const auto start = Clock::now();
        for (int r = 0; r < runs; ++r) {
            body();
        }
        return seconds(start);
    };
    plan.run();
    loop();
    stencilLoop();
    double planTime = 1e30;
    double loopTime = 1e30;
    double stencilTime = 1e30;
    constexpr int stretches = 7;
    const double loadBefore = loadAverage();
    for (int k = 0; k < stretches; ++k) {
        planTime = std::min(planTime, stretch([&plan] { plan.run(); }));
        loopTime = std::min(loopTime, stretch(loop));
        stencilTime = std::min(stencilTime, stretch(stencilLoop));
    }
    const double planRate = finest * runs / planTime;
    const double loopRate = finest * runs / loopTime;
    const double stencilRate = finest * runs / stencilTime;
    // Every live finest cell got one addition per run of each.
    const double expected = 3.0 * (stretches * (runs + 1) + 1);
    bool exact = true;
    std::vector<char> live(static_cast<std::size_t>(end - begin), 0);
    std::printf("sweep 128^3 (8 workers, 8 OpenMP threads, load %.1f to %.1f): %.0f finest cells, plan %.3g cells/s, "
                "OpenMP loop over the pressures %.3g cells/s: %.2fx (target at least 0.5x); OpenMP loop over the stored "
                "stencils and the pressures %.3g cells/s: %.2fx\n",
                loadBefore, loadAverage(), finest, planRate, loopRate, planRate / loopRate, stencilRate,
                planRate / stencilRate);
    for (const FaceStencil<Index>& s : store.stencils) {
        if (s.cell >= finestBegin && s.cell < finestEnd && s.cell != 0) {
            live[static_cast<std::size_t>(s.cell - finestBegin)] = 1;
        }
    }
    for (std::int64_t i = begin; i < end; ++i) {
        if (live[static_cast<std::size_t>(i - begin)] && pressure[i] != expected) {
            exact = false;
        }
    }
    std::printf("every finest cell summed %s\n", exact ? "exactly" : "WRONG");

    // Where a plan run's time goes: the same items bound to work that does
    // nothing (hand-out, task call and item context only), the plan's own
    // tasks called in item order on this thread (the visits alone), and the
    // same tasks on 8 OpenMP threads with the static schedule (the same
    // items on the same thread in every run, as the pool's shares).
    ParallelSweep<NarrowTree> empty(*tree, 1);
    bindFaceStencils(empty, [](const NarrowTree&, SweepItemContext&, const FaceStencil<Index>&) {});
    empty.prepare();
    empty.levelLimit = plan.levelLimit;
    const auto serial = [&plan] {
        for (const auto& task : plan.tasks) {
            if (task) {
                task();
            }
        }
    };
    const auto openMp = [&plan] {
        const auto count = static_cast<std::int64_t>(plan.tasks.size());
#pragma omp parallel for schedule(static) num_threads(8)
        for (std::int64_t i = 0; i < count; ++i) {
            if (plan.tasks[static_cast<std::size_t>(i)]) {
                plan.tasks[static_cast<std::size_t>(i)]();
            }
        }
    };
    empty.run();
    openMp();
    double emptyTime = 1e30;
    double serialTime = 1e30;
    double openMpTime = 1e30;
    planTime = 1e30;
    for (int k = 0; k < stretches; ++k) {
        emptyTime = std::min(emptyTime, stretch([&empty] { empty.run(); }));
        serialTime = std::min(serialTime, stretch(serial));
        openMpTime = std::min(openMpTime, stretch(openMp));
        planTime = std::min(planTime, stretch([&plan] { plan.run(); }));
    }
    // The items' finest cells in the pool's start shares (8 runs of
    // consecutive items): the largest share against the even one. A worker
    // done with its share helps with the others', which evens this out.
    const StoredVisitOrder<Index>& order = store.order;
    const auto finestRun = static_cast<std::uint64_t>(tree->maxLevel - order.firstLevel);
    std::vector<double> shares(8, 0.0);
    std::uint64_t largest = 0;
    for (std::uint64_t b = 0; b < order.nodes.size(); ++b) {
        const std::uint64_t k = b * static_cast<std::uint64_t>(order.levelCount) + finestRun;
        const std::uint64_t cells = order.runBegin[k + 1] - order.runBegin[k];
        largest = std::max(largest, cells);
        shares[b * 8 / order.nodes.size()] += static_cast<double>(cells);
    }
    const double spread = *std::max_element(shares.begin(), shares.end()) / (finest / 8.0);
    std::printf("plan run (%llu items, the largest %llu finest cells, the largest of 8 start shares %.2fx the even "
                "share): %.1f us on 8 workers; with empty work %.1f us; its tasks on 8 OpenMP threads (static) %.1f "
                "us; one after another on one thread %.1f us (%.3g cells/s, %.2fx the 8 workers' time)\n",
                static_cast<unsigned long long>(plan.size()), static_cast<unsigned long long>(largest), spread,
                1e6 * planTime / runs, 1e6 * emptyTime / runs, 1e6 * openMpTime / runs, 1e6 * serialTime / runs,
                finest * runs / serialTime, serialTime / planTime);

    // Build: the workers inherit the affinity of the thread that starts them.
    bool same = true;
    if (n > 0) {
        const double loadBefore = loadAverage();
        const std::string big = "fibres" + std::to_string(n) + ".tst";
        writeFibres(big, n);
        double serial = 0.0;
        double parallel = 0.0;
        pinTo(one);
        const auto cells = buildTree(big, n, &serial)->nodeCount();
        pinTo(allowed);
        const auto again = buildTree(big, n, &parallel)->nodeCount();
        std::printf("build %d^3 (load %.1f to %.1f): %llu cells, one core %.2f s, all cores %.2f s: %.2fx (target at "
                    "least 5x)%s\n", n, loadBefore, loadAverage(),
                    static_cast<unsigned long long>(cells), serial, parallel, serial / parallel,
                    cells == again ? "" : " CELL COUNTS DIFFER");
        same = cells == again;
        if (argc > 3) {
            const int aspect = std::stoi(argv[3]);
            const double aspectLoad = loadAverage();
            double took = 0.0;
            const auto aspectCells = buildTree(big, n, &took, aspect)->nodeCount();
            std::printf("build %d^3 aspect ratio %d (load %.1f to %.1f): %llu cells, all cores %.2f s\n", n, aspect,
                        aspectLoad, loadAverage(), static_cast<unsigned long long>(aspectCells), took);
        }
    }
    return same && exact ? 0 : 1;
}
