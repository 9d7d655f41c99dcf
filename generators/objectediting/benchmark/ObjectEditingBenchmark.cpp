// Piling and overlap removal at the sizes where their shortcuts must pay, in
// one run:
//  - 5000 spheres of 10 voxels piled into a periodic box 20 diameters wide,
//    once with the relevant-point test and once with the voxelizer test (the
//    same spheres, each wrapped as the one part of a combined object, which
//    the engine tests by voxelization; no rotations). The two runs do not
//    settle the same pile: placing a combined object's part makes a new
//    sphere, which draws its orientation, so the random streams part; the
//    bulk fractions show that both piles are alike;
//  - one overlap-removal iteration over 10^4 fibres against voxelizing them.
// Prints wall times (overlap removal: the best of three runs) and the load. OpenMP workers should sleep while they
// wait (OMP_WAIT_POLICY=PASSIVE) on a shared machine: the voxelizer opens a
// parallel loop per tried copy, and workers spinning on busy cores slow such
// short loops down many times over.
//
//     taskset -c 8-14 tessaro_objectediting_benchmark [pile|overlap|all] [spheres]
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/TSUtilityLib/TimerScope.h"
#include "core/startup/NumberOfThreads.h"
#include "generators/objectediting/EditableGeometry.h"
#include "generators/objectediting/TadPile.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/VectorOps.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <omp.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tessaro;
using V = Vec3<double>;
using namespace vecops;

std::string load()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

template <class F>
double seconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct PileRun
{
    std::vector<V> centres;
    double seconds = 0.0;
    // Inside the relocation searches, where the two tests differ.
    double searchSeconds = 0.0;
    std::uint64_t searches = 0;
    double bulkFraction = 0.0;
};

// The box of the pile tests: periodic across, floor (15) in the last layer.
PileRun pileSpheres(int count, bool wrapped)
{
    constexpr int width = 200, height = 160;
    constexpr double r = 5.0;
    Domain domain;
    domain.setByVoxelNumber(V(0, 0, 0), width, width, height + 1, 1.0, {true, true, false});
    VG grid;
    grid.resize(width, width, height + 1);
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x)
            grid.set(x, y, height, 15);
    seedRandom(17);
    std::vector<V> startPoints;
    TadPile engine(domain, grid, 0.0, 0, 60, 0, 89.0, 0.0, 100, 0, startPoints, 2, 0, 1);
    Voxelizer writer(&grid, nullptr, &domain, std::min(getNumberOfThreads(), Voxelizer::maxThreads));
    PileRun run;
    clearTimerTable();
    const auto start = std::chrono::steady_clock::now();
    run.seconds = seconds([&] {
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<BaseTAD> sphere = std::make_unique<SphereTAD>(V(0, 0, 0), r);
            if (wrapped) {
                auto combined = std::make_unique<CombinedObjectTAD>();
                combined->addObject(std::move(sphere), true);
                sphere = std::move(combined);
            }
            QString error;
            bool moved = false;
            std::unique_ptr<BaseTAD> settled = engine.pileObject(std::move(sphere), error, moved);
            if (!settled) {
                std::printf("  the pile is full after %d spheres %s\n", i, qPrintable(error));
                break;
            }
            writer.addToVG(settled.get(), 1, i + 1);
            if ((i + 1) % 500 == 0) {
                std::printf("    %d spheres after %.1f s\n", i + 1,
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                std::fflush(stdout);
            }
            run.centres.push_back(settled->position());
        }
    });
    for (const TimerTableEntry& e : timerTableSnapshot())
        if (e.name == "TADOverlapChecker::run") {
            run.searchSeconds = double(e.total) * 1e-7;
            run.searches = e.calls;
        }
    // The bulk: 50 layers from 15 above the floor, well below the rough top
    // of a full pile (about 110 layers).
    std::int64_t solid = 0, all = 0;
    for (int z = height - 65; z < height - 15; ++z)
        for (int y = 0; y < width; ++y)
            for (int x = 0; x < width; ++x, ++all)
                solid += grid.get(x, y, z) == 1;
    run.bulkFraction = all ? double(solid) / double(all) : 0.0;
    return run;
}

void pileBenchmark(int count)
{
    std::printf("pile: %d spheres d = 10 voxels, box 200 x 200 periodic, %d threads, load %s\n", count,
                getNumberOfThreads(), load().c_str());
    std::fflush(stdout);
    const PileRun points = pileSpheres(count, false);
    std::printf("  point test:     %.2f s, %zu spheres, bulk fraction %.4f; %llu searches %.2f s\n", points.seconds,
                points.centres.size(), points.bulkFraction, (unsigned long long)points.searches, points.searchSeconds);
    std::fflush(stdout);
    const PileRun voxels = pileSpheres(count, true);
    std::printf("  voxelizer test: %.2f s, %zu spheres, bulk fraction %.4f; %llu searches %.2f s\n", voxels.seconds,
                voxels.centres.size(), voxels.bulkFraction, (unsigned long long)voxels.searches, voxels.searchSeconds);
    std::printf("  voxelizer / point test: per search %.2fx, whole pile %.2fx; load %s\n",
                (voxels.searchSeconds / double(std::max<std::uint64_t>(1, voxels.searches))) /
                    (points.searchSeconds / double(std::max<std::uint64_t>(1, points.searches))),
                voxels.seconds / points.seconds, load().c_str());
}

void overlapBenchmark()
{
    constexpr int n = 300, fibres = 10000;
    constexpr double radius = 1.5, length = 30.0;
    Domain domain;
    domain.setByVoxelNumber(V(0, 0, 0), n, n, n, 1.0, {true, true, true});
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    for (int i = 0; i < fibres; ++i) {
        const V c(unit(random) * n, unit(random) * n, unit(random) * n);
        const double z = 2.0 * unit(random) - 1.0, phi = 2.0 * std::numbers::pi * unit(random);
        const double s = std::sqrt(1.0 - z * z);
        const V d(s * std::cos(phi), s * std::sin(phi), z);
        objects.push_back(std::make_unique<FiniteFiberTAD>(c - d * (length / 2), c + d * (length / 2), 0, 0,
                                                           std::make_unique<CircularFiberProfile>(radius)));
    }
    const std::vector<int> ids(fibres, 1);
    std::printf("overlap removal: %d fibres r = %.1f, L = %.0f voxels in %d^3 periodic, %d threads, load %s\n", fibres,
                radius, length, n, getNumberOfThreads(), load().c_str());

    auto removal = [&](TadGeometry& g, int iterations, double& fraction) {
        QString error, message;
        g.removeOverlap(1, iterations, 20, 0.0, 1e9, true, 2, 10, {true, true, true}, true, 20, true, 60.0, false,
                        nullptr, false, false, 0.0, error, message, fraction);
    };
    auto voxelize = [](const TadGeometry& g) {
        VG grid;
        grid.resize(g.domain->getNX(), g.domain->getNY(), g.domain->getNZ());
        VoxelStacks stats(grid.nx(), grid.ny(), grid.nz());
        QString error;
        return seconds([&] { g.addObjectsToVG(grid, stats, error); });
    };
    auto count = [](const TadGeometry& g) {
        VG grid;
        grid.resize(g.domain->getNX(), g.domain->getNY(), g.domain->getNZ());
        std::int64_t overlap = 0, weighted = 0;
        return seconds([&] { g.countOverlapVoxels(grid, false, nullptr, overlap, weighted); });
    };

    // Each figure is the best of three runs: on shared cores a run that loses
    // its cores for a moment says nothing about the code.
    constexpr int repeats = 3;
    TadGeometry straight(domain, ids, objects);
    double straightVoxels = 1e30;
    for (int k = 0; k < repeats; ++k)
        straightVoxels = std::min(straightVoxels, voxelize(straight));
    // No iteration: the preparation alone (cutting, segmenting, first count).
    double preparation = 1e30, withOne = 1e30, before = 0.0, after = 0.0;
    std::unique_ptr<TadGeometry> prepared;
    std::vector<TimerTableEntry> sections;
    for (int k = 0; k < repeats; ++k) {
        prepared = std::make_unique<TadGeometry>(domain, ids, objects);
        preparation = std::min(preparation, seconds([&] { removal(*prepared, 0, before); }));
        TadGeometry once(domain, ids, objects);
        clearTimerTable();
        const double t = seconds([&] { removal(once, 1, after); });
        if (t < withOne) {
            withOne = t;
            sections = timerTableSnapshot();
        }
    }
    const double iteration = withOne - preparation;
    double segmentedVoxels = 1e30, counting = 1e30;
    for (int k = 0; k < repeats; ++k) {
        segmentedVoxels = std::min(segmentedVoxels, voxelize(*prepared));
        counting = std::min(counting, count(*prepared));
    }
    {
        VG grid;
        grid.resize(n, n, n);
        std::int64_t overlap = 0, weighted = 0;
        prepared->countOverlapVoxels(grid, false, nullptr, overlap, weighted);
        before = double(overlap) / (double(n) * n * n);
    }
    std::printf("  voxelizing the straight fibres %.3f s; the %zu prepared objects %.3f s, counting grid %.3f s\n",
                straightVoxels, prepared->objects.size(), segmentedVoxels, counting);
    std::printf("  run with 0 iterations %.3f s, with 1 iteration %.3f s: one iteration %.3f s (overlap %.5f -> %.5f)\n",
                preparation, withOne, iteration, before, after);
    std::printf("  iteration / voxelization of the prepared objects %.2fx, / counting-grid voxelization %.2fx, "
                "/ straight fibres %.2fx; load %s\n",
                iteration / segmentedVoxels, iteration / counting, iteration / straightVoxels, load().c_str());
    // Where the iteration goes: the objects are sampled ahead in batches on
    // the threads, each taken out, counted and tried at the shifts on its
    // samples; a fibre's turned clones are counted against the occupied
    // voxels gathered around it, and a turned object is sampled again to be
    // put back.
    for (const TimerTableEntry& e : sections)
        if (e.calls > 0)
            std::printf("    %-40s %9llu calls %8.3f s\n", e.name.c_str(), (unsigned long long)e.calls,
                        double(e.total) * 1e-7);
}

} // namespace

int main(int argc, char** argv)
{
    const char* which = argc > 1 ? argv[1] : "all";
    setNumberOfThreads(omp_get_max_threads());
    if (!std::strcmp(which, "pile") || !std::strcmp(which, "all"))
        pileBenchmark(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5000);
    if (!std::strcmp(which, "overlap") || !std::strcmp(which, "all"))
        overlapBenchmark();
    return 0;
}
