// Times, on one cube of random fibres in the structure grid, the exact
// squared distance map against scipy.ndimage.distance_transform_edt and
// VG::gatherStatistics against numpy's bincount per axis, and checks that
// the results agree and that the parallel grid operations give the same grid
// on one and on all threads. Usage: gridops_benchmark [extent] (default 512)

#include "core/startup/NumberOfThreads.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tessaro;

// Straight fibres of radius 2 to 4 through random points in random
// directions, IDs 1 to 3, until about a tenth of the cube is solid.
void fillFibres(VG& grid, unsigned seed)
{
    const int n = grid.nx();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double target = 0.1 * double(grid.size());
    std::int64_t solid = 0;
    while (solid < target) {
        const double px = unit(rng) * n, py = unit(rng) * n, pz = unit(rng) * n;
        const double cz = 2 * unit(rng) - 1, phi = 2 * M_PI * unit(rng);
        const double sz = std::sqrt(1 - cz * cz);
        const double dx = sz * std::cos(phi), dy = sz * std::sin(phi), dz = cz;
        const double r = 2 + 2 * unit(rng);
        const unsigned char id = static_cast<unsigned char>(1 + rng() % 3);
        const int ir = int(std::ceil(r));
        for (double t = -1.8 * n; t <= 1.8 * n; t += 0.5) {
            const double cx = px + t * dx, cy = py + t * dy, czz = pz + t * dz;
            if (cx < -r || cy < -r || czz < -r || cx > n + r || cy > n + r || czz > n + r)
                continue;
            for (int z = std::max(0, int(czz) - ir); z <= std::min(n - 1, int(czz) + ir); ++z)
                for (int y = std::max(0, int(cy) - ir); y <= std::min(n - 1, int(cy) + ir); ++y)
                    for (int x = std::max(0, int(cx) - ir); x <= std::min(n - 1, int(cx) + ir); ++x) {
                        const double ex = x - cx, ey = y - cy, ez = z - czz;
                        if (ex * ex + ey * ey + ez * ez <= r * r && grid.get(x, y, z) == 0) {
                            grid.set(x, y, z, id);
                            ++solid;
                        }
                    }
        }
    }
}

double seconds(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double bestOf(int runs, const std::function<void()>& f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, seconds(f));
    return best;
}

QByteArray voxelBytes(const VG& g)
{
    QByteArray out(static_cast<qsizetype>(g.size()), Qt::Uninitialized);
    char* p = out.data();
    for (int z = 0; z < g.nz(); ++z)
        for (int y = 0; y < g.ny(); ++y)
            for (int x = 0; x < g.nx(); ++x)
                *p++ = static_cast<char>(g.get(x, y, z));
    return out;
}

// Runs a reference script; returns its "seconds=" figure and the output file.
double runPython(const char* script, const QString& in, const QString& out, int n, QByteArray& result)
{
    QProcess process;
    process.start(QStringLiteral(TESSARO_PYTHON),
                  {QString::fromUtf8(script), in, out, QString::number(n), QString::number(n), QString::number(n)});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        throw std::runtime_error(std::string(script) + " failed: " + process.readAllStandardError().toStdString());
    const QByteArray report = process.readAllStandardOutput().trimmed();
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + out.toStdString());
    result = file.readAll();
    return report.startsWith("seconds=") ? report.mid(8).toDouble() : 0.0;
}

int run(int n)
{
    const int cores = std::max(1u, std::thread::hardware_concurrency());
    VG grid;
    grid.resize(n, n, n);
    fillFibres(grid, 2017);
    grid.gatherStatistics();
    std::printf("structure grid %d^3 of random fibres, solid fraction %.3f, %d cores\n", n, grid.volumeFraction(-1),
                cores);
    bool ok = true;

    // Distance map.
    NewDistanceMap<unsigned char> map(cores);
    const NonZero<unsigned char> solid;
    const double dmAll = bestOf(3, [&] { map.compute(&grid, {false, false, false}, solid); });
    NewDistanceMap<unsigned char> serialMap(1);
    const double dmOne = seconds([&] { serialMap.compute(&grid, {false, false, false}, solid); });
    const bool dmThreadsAgree =
        std::memcmp(map.data(), serialMap.data(), static_cast<std::size_t>(grid.size()) * sizeof(unsigned)) == 0;
    serialMap.clear();

    // Statistics.
    omp_set_num_threads(cores);
    const double statsAll = bestOf(3, [&] { grid.gatherStatistics(); });
    omp_set_num_threads(1);
    const double statsOne = seconds([&] { grid.gatherStatistics(); });
    omp_set_num_threads(cores);

    std::printf("\n%-44s %10s %10s\n", "", "1 thread", "all cores");
    std::printf("%-44s %9.3fs %9.3fs\n", "NewDistanceMap (exact squared EDT)", dmOne, dmAll);
    std::printf("%-44s %9.3fs %9.3fs\n", "VG::gatherStatistics", statsOne, statsAll);
    std::printf("distance map on 1 and %d threads identical: %s\n", cores, dmThreadsAgree ? "yes" : "NO");
    ok = ok && dmThreadsAgree;

    // Parallel grid operations on 1 and all threads.
    {
        VGOperations ops(false);
        auto both = [&](const char* name, const std::function<void(VG&)>& op) {
            setNumberOfThreads(1);
            omp_set_num_threads(1);
            VG one(grid);
            const double t1 = seconds([&] { op(one); });
            setNumberOfThreads(cores);
            omp_set_num_threads(cores);
            VG many(grid);
            const double tn = seconds([&] { op(many); });
            const bool same = one.dataHash() == many.dataHash();
            std::printf("%-44s %9.3fs %9.3fs  identical: %s\n", name, t1, tn, same ? "yes" : "NO");
            ok = ok && same;
        };
        both("VGOperations::dilateByRadius (r = 3)", [&](VG& g) { ops.dilateByRadius(&g, 3.0, 2); });
        both("VGOperations::swapXZ", [&](VG& g) { ops.swapXZ(&g); });
        both("VGOperations::flipX", [&](VG& g) { ops.flipX(&g); });
    }

    const QString python = QStringLiteral(TESSARO_PYTHON);
    if (python.isEmpty() || QProcess::execute(python, {"-c", "import scipy.ndimage"}) != 0) {
        std::printf("scipy is not available to '%s': no comparison\n", TESSARO_PYTHON);
        return ok ? 0 : 1;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    const QString in = dir.filePath(QStringLiteral("grid.raw"));
    {
        QFile file(in);
        const QByteArray bytes = voxelBytes(grid);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
            throw std::runtime_error("cannot write the grid file");
    }

    QByteArray reference;
    const double scipy = runPython(TESSARO_SOURCE_DIR "/structure/grid/distancemap/tests/squared_edt.py", in,
                                   dir.filePath(QStringLiteral("edt.raw")), n, reference);
    const bool mapsAgree = reference.size() == qsizetype(grid.size() * sizeof(unsigned)) &&
                           std::memcmp(reference.constData(), map.data(), reference.size()) == 0;
    map.clear();
    reference.clear();

    QByteArray counts;
    const double numpy = runPython(TESSARO_SOURCE_DIR "/structure/grid/ops/benchmark/slice_counts.py", in,
                                   dir.filePath(QStringLiteral("counts.raw")), n, counts);
    bool countsAgree = counts.size() == qsizetype(3 * 16 * n * sizeof(std::uint64_t));
    if (countsAgree) {
        const auto* c = reinterpret_cast<const std::uint64_t*>(counts.constData());
        for (int a = 0; a < 3 && countsAgree; ++a)
            for (int m = 0; m < 16 && countsAgree; ++m)
                for (int i = 0; i < n; ++i)
                    if (c[(a * 16 + m) * std::int64_t(n) + i] != grid.sliceCount("XYZ"[a], i, m)) {
                        countsAgree = false;
                        break;
                    }
    }

    std::printf("\n%-44s %10s %10s %9s\n", "", "Tessaro", "reference", "speed-up");
    std::printf("%-44s %9.3fs %9.3fs %8.1fx\n", "distance map vs distance_transform_edt", dmAll, scipy, scipy / dmAll);
    std::printf("%-44s %9.3fs %9.3fs %8.1fx\n", "gatherStatistics vs bincount per axis", statsAll, numpy,
                numpy / statsAll);
    std::printf("squared distances equal scipy's: %s\n", mapsAgree ? "yes" : "NO");
    std::printf("slice counts equal numpy's: %s\n", countsAgree ? "yes" : "NO");
    return ok && mapsAgree && countsAgree ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const int extent = argc > 1 ? std::atoi(argv[1]) : 512;
        if (extent < 1) {
            std::fprintf(stderr, "extent must be a positive number\n");
            return 1;
        }
        return run(extent);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
