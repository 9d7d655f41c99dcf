// Times the round voxel surface of the CAD export (marching cubes on the
// voxel centres, triangulateRound) on a packing of spheres against
// scikit-image's marching cubes on the same mask, in the same run: one
// thread (goal: at most 1x) and eight threads (goal: at least four times
// faster than one on eight free cores; every thread builds its facets where
// they stay, so writing the list's memory bounds it). It also counts, for
// both surfaces, the edges that only one triangle holds after equal points
// are welded, checks that the output does not depend on the thread count,
// and prints the memory one surface keeps and the peak on the way there.
// Usage: round_surface_benchmark [extent [smallest radius [largest radius
// [threads]]]] (defaults 256, 5 and 12 voxels, 8 threads; fewer where fewer
// cores are free).

#include "modules/export/cad/VoxelSurfaces.h"
#include "structure/mesh/RoundSurfaceSweep.h"
#include "structure/grid/VG32.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tessaro;

// Non-overlapping balls of radius rMin to rMax voxels (material 1) dropped at
// random points until 20000 drops in a row missed or 40 % of the grid is
// filled; balls may cross the grid sides.
VG32 spherePacking(int n, double rMin, double rMax, std::int64_t& solid)
{
    struct Ball
    {
        double x, y, z, r;
    };
    std::vector<Ball> balls;
    std::mt19937_64 rng(2017);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double target = 0.4 * double(n) * n * n;
    double filled = 0;
    for (int misses = 0; misses < 20000 && filled < target;) {
        const Ball b{unit(rng) * n, unit(rng) * n, unit(rng) * n, rMin + (rMax - rMin) * unit(rng)};
        const bool free = std::none_of(balls.begin(), balls.end(), [&](const Ball& o) {
            const double dx = b.x - o.x, dy = b.y - o.y, dz = b.z - o.z, d = b.r + o.r + 1;
            return dx * dx + dy * dy + dz * dz < d * d;
        });
        if (!free) {
            ++misses;
            continue;
        }
        misses = 0;
        balls.push_back(b);
        filled += 4.0 / 3.0 * M_PI * b.r * b.r * b.r;
    }
    VG32 g(n, n, n);
    solid = 0;
    for (const Ball& b : balls) {
        const int x0 = std::max(0, int(b.x - b.r) - 1), x1 = std::min(n - 1, int(b.x + b.r) + 1);
        const int y0 = std::max(0, int(b.y - b.r) - 1), y1 = std::min(n - 1, int(b.y + b.r) + 1);
        const int z0 = std::max(0, int(b.z - b.r) - 1), z1 = std::min(n - 1, int(b.z + b.r) + 1);
        for (int z = z0; z <= z1; ++z)
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const double dx = x + 0.5 - b.x, dy = y + 0.5 - b.y, dz = z + 0.5 - b.z;
                    if (dx * dx + dy * dy + dz * dz <= b.r * b.r && g.get(x, y, z) == 0) {
                        g.set(x, y, z, 1);
                        ++solid;
                    }
                }
    }
    return g;
}

// Facet corners are multiples of half a voxel (voxel length 1): twice them
// are exact integers, packed 21 bits each.
std::uint64_t pointKey(const Vec3<double>& p)
{
    const auto q = [](double c) { return std::uint64_t(std::llround(2 * c + 4)) & 0x1fffff; };
    return q(p.x) | q(p.y) << 21 | q(p.z) << 42;
}

struct EdgeCounts
{
    std::int64_t open = 0;      // held by one triangle only
    std::int64_t unpaired = 0;  // held by two or more, not once in each direction
};

EdgeCounts countEdges(const FacetList& facets)
{
    // Each side as (lower key, higher key, direction bit); sorted, equal sides
    // of one undirected edge are neighbours.
    struct Side
    {
        std::uint64_t a, b;
        int forward;
        bool operator<(const Side& o) const { return a != o.a ? a < o.a : b != o.b ? b < o.b : forward < o.forward; }
    };
    std::vector<Side> sides;
    sides.reserve(3 * facets.size());
    for (const Facet& f : facets)
        for (int i = 0; i < 3; ++i) {
            const std::uint64_t p = pointKey(f.corners[std::size_t(i)]);
            const std::uint64_t q = pointKey(f.corners[std::size_t((i + 1) % 3)]);
            sides.push_back(p < q ? Side{p, q, 1} : Side{q, p, 0});
        }
    std::sort(sides.begin(), sides.end());
    EdgeCounts counts;
    for (std::size_t i = 0; i < sides.size();) {
        std::size_t j = i;
        int forward = 0;
        while (j < sides.size() && sides[j].a == sides[i].a && sides[j].b == sides[i].b)
            forward += sides[j++].forward;
        const std::size_t n = j - i;
        if (n == 1)
            ++counts.open;
        else if (n != 2 || forward != 1)
            ++counts.unpaired;
        i = j;
    }
    return counts;
}

template <typename F>
double bestOfThree(F&& f)
{
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

std::string loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return file.readAll().trimmed().toStdString();
}

// Runs the reference script with /usr/bin/python3 and returns its key=value lines.
std::map<std::string, double> runPython(const char* script, const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(TESSARO_PYTHON), QStringList{QString::fromUtf8(script)} + args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(std::string(script) + " failed: " + process.readAllStandardError().toStdString());
    std::map<std::string, double> values;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values[line.left(eq).trimmed().toStdString()] = line.mid(eq + 1).toDouble();
    }
    return values;
}

double valueOf(const std::map<std::string, double>& values, const std::string& key)
{
    const auto it = values.find(key);
    if (it == values.end())
        throw std::runtime_error("the reference script printed no " + key);
    return it->second;
}

// FNV-1a over the corners' bits in list order: equal lists of two builds
// print equal sums.
std::uint64_t facetChecksum(const FacetList& facets)
{
    std::uint64_t h = 1469598103934665603ull;
    for (const Facet& f : facets)
        for (const Vec3<double>& p : f.corners)
            for (const double c : {p.x, p.y, p.z}) {
                std::uint64_t bits;
                std::memcpy(&bits, &c, sizeof bits);
                for (int byte = 0; byte < 8; ++byte) {
                    h ^= (bits >> (8 * byte)) & 0xff;
                    h *= 1099511628211ull;
                }
            }
    return h;
}

bool sameFacets(const FacetList& a, const FacetList& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].corners != b[i].corners)
            return false;
    return true;
}

// A "Vm..." line of /proc/self/status in KiB, -1 where there is none.
long long statusKB(const char* key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

int run(int n, double rMin, double rMax, int threads)
{
    std::printf("load before: %s\n", loadAverage().c_str());
    std::int64_t solid = 0;
    const VG32 grid = spherePacking(n, rMin, rMax, solid);
    std::printf("sphere packing %d^3, ball radii %g to %g voxels, solid fraction %.3f\n", n, rMin, rMax,
                double(solid) / (double(n) * n * n));

    VoxelSurfaceOptions options;
    {
        // Memory first, before any other list has grown the heaps: the
        // resident growth a surface keeps, and the peak on the way there.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        const bool peakReset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        const long long base = statusKB("VmRSS:");
        omp_set_num_threads(threads);
        FacetList facets;
        const auto start = std::chrono::steady_clock::now();
        if (!triangulateRound(grid, 1, options, facets))
            throw std::runtime_error("triangulateRound was cancelled");
        const double first = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long long kept = statusKB("VmRSS:") - base;
        std::printf("  first run, %d threads %8.3f s; the surface keeps %.0f MiB (%.0f bytes a facet of %zu), peak "
                    "%s%.0f MiB above the start\n",
                    threads, first, double(kept) / 1024, 1024.0 * double(kept) / double(facets.size()),
                    sizeof(Facet), peakReset ? "" : "(not reset) ", double(statusKB("VmHWM:") - base) / 1024);
    }
    // The best of three; freeing a list is left out of the time, as the
    // export keeps it.
    const auto triangulate = [&](int threads, FacetList& kept) {
        omp_set_num_threads(threads);
        double best = 1e300;
        for (int run = 0; run < 3; ++run) {
            FacetList facets;
            const auto start = std::chrono::steady_clock::now();
            if (!triangulateRound(grid, 1, options, facets))
                throw std::runtime_error("triangulateRound was cancelled");
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            std::swap(kept, facets);
        }
        return best;
    };
    FacetList one, several;
    const double ours1 = triangulate(1, one);
    const double oursN = triangulate(threads, several);
    // The sweep alone, into its own triangles, without the export's facets.
    std::vector<CubeTriangle> triangles;
    const double sweepOnly = bestOfThree([&] {
        triangles.clear();
        RoundSurfaceSweep sweep(grid, 1);
        for (int z = 0; z <= n; ++z)
            sweep.appendLayer(z, triangles);
    });
    const EdgeCounts edges = countEdges(one);

    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    const QString raw = dir.filePath(QStringLiteral("mask.raw"));
    {
        std::vector<std::uint8_t> mask(std::size_t(n) * n * n);
        for (std::size_t i = 0; i < mask.size(); ++i)
            mask[i] = grid.data()[i] == 1 ? 1 : 0;
        QFile file(raw);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(mask.data()), qint64(mask.size())) != qint64(mask.size()))
            throw std::runtime_error("cannot write " + raw.toStdString());
    }
    const QString e = QString::number(n);
    const auto ref = runPython(TESSARO_SOURCE_DIR "/modules/export/cad/benchmark/round_surface.py", {raw, e, e, e});
    const double sk = valueOf(ref, "seconds");

    const bool same = sameFacets(one, several);
    std::printf("  triangulateRound, 1 thread   %8.3f s  %lld triangles, %lld open edges, %lld edges not paired "
                "in opposite directions\n",
                ours1, (long long)one.size(), (long long)edges.open, (long long)edges.unpaired);
    std::printf("  triangulateRound, %d threads  %8.3f s  (speed-up %.2fx, goal at least 4x on 8; output %s the "
                "one-thread output)\n",
                threads, oursN, ours1 / oursN, same ? "equals" : "DIFFERS FROM");
    std::printf("  facet checksum %016llx\n", (unsigned long long)facetChecksum(one));
    std::printf("  RoundSurfaceSweep, 1 thread  %8.3f s  (the sweep alone, without facets)\n", sweepOnly);
    std::printf("  skimage marching_cubes       %8.3f s  %.0f triangles, %.0f open edges\n", sk,
                valueOf(ref, "triangles"), valueOf(ref, "open"));
    std::printf("  ratio 1 thread / skimage %.2fx (goal: at most 1x): %s\n", ours1 / sk, ours1 <= sk ? "met" : "MISSED");
    std::printf("load after: %s\n", loadAverage().c_str());
    return same && edges.open == 0 && edges.unpaired == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const int extent = argc > 1 ? std::atoi(argv[1]) : 256;
        const double rMin = argc > 2 ? std::atof(argv[2]) : 5.0;
        const double rMax = argc > 3 ? std::atof(argv[3]) : 12.0;
        const int threads = argc > 4 ? std::atoi(argv[4]) : 8;
        if (extent < 8 || extent > 1000 || !(rMin >= 1.0) || !(rMax >= rMin) || rMax > extent || threads < 2 ||
            threads > 256) {
            std::fprintf(stderr, "usage: round_surface_benchmark [extent 8..1000 [radius >= 1 [radius, up to the "
                                 "extent [threads 2..256]]]]\n");
            return 1;
        }
        return run(extent, rMin, rMax, threads);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
