// The cost of one multigrid iteration against its finest-level smoothing:
// on a uniform periodic n^3 tree and on the fibre tree of n^3 voxels
// (default 128), with "levels" coarser levels (default 2, three levels),
// the sparse-block Stokes stage and solver steps as the driver builds them
// run iterate() - the smoothing run at the finest level, the cycle below
// it (restriction, coarse smoothing runs, prolongation) and the second
// smoothing run at the finest level - and, alone, the two finest-level
// smoothing runs of that iteration on the same plan. Both start from the
// driver's zero fields with pressure drop 1 after one warm-up iteration and
// alternate, so load changes on a shared machine hit both alike; medians
// are printed. The steps' output hook stamps the time after every sweep,
// which splits the iteration into the finest-level runs and the part below.
// Meant: the iteration at most 3x its finest-level smoothing alone.
// usage: tessaro_ramixcycle_benchmark [n] [thread counts, comma separated] [uniform|fibre|both] [runs] [levels]

#include "tools/adaptivesolver/driver/benchmark/FibreTrees.h"
#include "tools/adaptivesolver/driver/benchmark/SweepRates.h"
#include "tools/adaptivesolver/driver/benchmark/UniformTree.h"

#include "tools/adaptivesolver/driver/SolverDriver.h"
#include "tools/adaptivesolver/driver/SolverSteps.h"
#include "tools/adaptivesolver/setup/EquationTerms.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tessaro::Ramix;
using benchmark::Clock;
using benchmark::PreparedTree;
using benchmark::seconds;
using Tree = NarrowTree;
using Steps = SolverSteps<Tree, StepPlan<Tree>>;
constexpr TermsKind kind = TermsKind::StokesSparseBlocks;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// Medians of wall seconds, and CPU seconds per wall second.
struct Figures {
    double cycle = 0.0;             // one iterate()
    double inCycle = 0.0;           // its finest-level smoothing runs
    double alone = 0.0;             // the same runs on their own
    std::vector<double> perLevel;   // the rest of the iteration by level of the sweep that ends it
    double busyCycle = 0.0;
    double busyAlone = 0.0;
    bool finite = true;
};

// The stage and its steps for the prepared tree, timed `runs` times.
Figures measure(PreparedTree& prepared, int runs)
{
    Tree& tree = *prepared.tree;
    const SettingsNode physics("terms", "<voxellength>1</voxellength><viscosity>1</viscosity><density>1</density>");
    const SettingsNode solver("solver", "");
    std::ostringstream quiet;
    auto* old = std::cout.rdbuf(quiet.rdbuf());
    EquationTerms<kind> terms(physics);
    terms.constructMatrix(tree);
    SolverStage<Tree, kind> stage(tree, terms, solver, *prepared.interpolation);

    // The time after each sweep and the level it reported; the iteration
    // starts with a finest-level smoothing run and ends with its hook.
    std::vector<std::pair<Clock::time_point, Steps::Level>> stamps;
    stamps.reserve(256);
    const std::vector<Steps::Action> outputs{
        [&stamps](Steps::Level level) { stamps.emplace_back(Clock::now(), level); }};
    Steps steps(tree, outputs, solver, true, stage.builders());
    std::cout.rdbuf(old);

    const auto maxLevel = static_cast<std::size_t>(tree.maxLevel);
    Figures f;
    f.perLevel.assign(maxLevel + 1, 0.0);
    steps.iterate();
    std::vector<double> cycles;
    std::vector<double> inCycles;
    std::vector<double> alone;
    std::vector<std::vector<double>> levels(maxLevel + 1);
    double cpuCycle = 0.0;
    double cpuAlone = 0.0;
    for (int r = 0; r < runs; ++r) {
        stamps.clear();
        const double cpu0 = benchmark::processSeconds();
        const auto start = Clock::now();
        steps.iterate();
        cycles.push_back(seconds(start));
        cpuCycle += benchmark::processSeconds() - cpu0;
        const auto span = [&](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double>(b - a).count();
        };
        // Without coarser levels the iteration is one smoothing run.
        double finest = span(start, stamps.front().first);
        if (stamps.size() > 1) {
            finest += span(stamps[stamps.size() - 2].first, stamps.back().first);
        }
        inCycles.push_back(finest);
        std::vector<double> below(maxLevel + 1, 0.0);
        for (std::size_t k = 1; k + 1 < stamps.size(); ++k) {
            below[stamps[k].second] += span(stamps[k - 1].first, stamps[k].first);
        }
        for (std::size_t l = 0; l <= maxLevel; ++l) {
            levels[l].push_back(below[l]);
        }

        const double cpu1 = benchmark::processSeconds();
        const auto alone0 = Clock::now();
        for (std::size_t k = 0; k < (steps.minLevel < steps.maxLevel ? 2u : 1u); ++k) {
            runAtLevel(*steps.schedule, maxLevel);
        }
        alone.push_back(seconds(alone0));
        cpuAlone += benchmark::processSeconds() - cpu1;
    }
    double wallCycle = 0.0;
    double wallAlone = 0.0;
    for (int r = 0; r < runs; ++r) {
        wallCycle += cycles[static_cast<std::size_t>(r)];
        wallAlone += alone[static_cast<std::size_t>(r)];
    }
    f.busyCycle = cpuCycle / wallCycle;
    f.busyAlone = cpuAlone / wallAlone;
    f.cycle = median(cycles);
    f.inCycle = median(inCycles);
    f.alone = median(alone);
    for (std::size_t l = 0; l <= maxLevel; ++l) {
        f.perLevel[l] = median(levels[l]);
    }
    const auto level = static_cast<std::size_t>(tree.maxLevel);
    for (auto c = tree.levelBegin[level]; c < tree.levelEnd[level]; ++c) {
        f.finite = f.finite && std::isfinite(tree.pressure[c]) && std::isfinite(tree.velocityZ[c][0]);
    }
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::stoi(argv[1]) : 128;
    const std::vector<int> counts = benchmark::parseCounts(argc > 2 ? argv[2] : "1,3");
    const std::string which = argc > 3 ? argv[3] : "both";
    const int runs = argc > 4 ? std::stoi(argv[4]) : 3;
    const int levels = argc > 5 ? std::stoi(argv[5]) : 2;
    cpu_set_t allowed;
    sched_getaffinity(0, sizeof(allowed), &allowed);
    std::printf("cores allowed %d\n", CPU_COUNT(&allowed));
    const std::string open = "open" + std::to_string(n) + ".tst";
    const std::string fibres = "fibres" + std::to_string(n) + ".tst";
    if (which != "fibre") {
        benchmark::writeOpen(open, n);
    }
    if (which != "uniform") {
        benchmark::writeFibres(fibres, n);
    }

    bool finite = true;
    for (const std::string name : {"uniform", "fibre"}) {
        if (which != "both" && which != name) {
            continue;
        }
        for (const int threads : counts) {
            PreparedTree prepared(name == "uniform"
                                      ? benchmark::buildUniformTree(open, n, threads, levels)
                                      : benchmark::buildFibreTree(fibres, n, threads, nullptr, 0, levels));
            const Tree& tree = *prepared.tree;
            const Figures f = measure(prepared, runs);
            finite = finite && f.finite;
            std::printf("%s %d^3, %2d threads, %llu blocks, %llu nodes, levels %d to %d (cells", name.c_str(), n,
                        threads, static_cast<unsigned long long>(tree.blockCount()),
                        static_cast<unsigned long long>(tree.nodeCount()), tree.minLevel, tree.maxLevel);
            for (auto l = static_cast<std::size_t>(std::max<std::int16_t>(tree.minLevel, 0));
                 l <= static_cast<std::size_t>(tree.maxLevel); ++l) {
                std::printf(" %llu", static_cast<unsigned long long>(tree.levelCount[l]));
            }
            std::printf("): iteration %.3f s (%.1f busy), its finest-level smoothing %.3f s, below it %.3f s "
                        "(by level:",
                        f.cycle, f.busyCycle, f.inCycle, f.cycle - f.inCycle);
            for (auto l = static_cast<std::size_t>(std::max<std::int16_t>(tree.minLevel, 0));
                 l <= static_cast<std::size_t>(tree.maxLevel); ++l) {
                std::printf(" %zu: %.3f", l, f.perLevel[l]);
            }
            std::printf("); the finest-level smoothing alone %.3f s (%.1f busy); iteration %.2fx the smoothing alone\n",
                        f.alone, f.busyAlone, f.cycle / f.alone);
            std::fflush(stdout);
        }
    }
    std::printf("fields %s\n", finite ? "finite after every iteration" : "NOT FINITE");
    return finite ? 0 : 1;
}
