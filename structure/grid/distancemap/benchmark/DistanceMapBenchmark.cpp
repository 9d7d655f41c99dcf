// Times NewDistanceMap on a cube of random straight fibres or spheres with one
// part and with each part count given, next to scipy.ndimage.distance_transform_edt on the same grid when
// the interpreter has scipy, and checks that the two maps agree.
// The peer's time is the floor; each figure is printed with its ratio to it,
// the part count and the machine's load average.
// Usage: distancemap_benchmark [extent] [fibres|spheres] [parts...]
// (default 512, fibres, the cores this process may run on); the maps of the
// last part count are compared with the peer's.

#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/VG8.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using tessaro::NewDistanceMap;
using tessaro::NonZero;
using tessaro::VG8;

// Straight fibres through random points in random directions, radius 2 to 4
// voxels, until about a tenth of the cube is solid.
void fillFibres(VG8& grid, unsigned seed)
{
    const int n = grid.nx();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double target = 0.1 * double(grid.size());
    std::int64_t solid = 0;
    unsigned char* v = grid.data();
    while (solid < target) {
        const double px = unit(rng) * n, py = unit(rng) * n, pz = unit(rng) * n;
        const double cz = 2 * unit(rng) - 1, phi = 2 * M_PI * unit(rng);
        const double sz = std::sqrt(1 - cz * cz);
        const double dx = sz * std::cos(phi), dy = sz * std::sin(phi), dz = cz;
        const double r = 2 + 2 * unit(rng);
        const int ir = int(std::ceil(r));
        for (double t = -1.8 * n; t <= 1.8 * n; t += 0.5) {
            const double cx = px + t * dx, cy = py + t * dy, czz = pz + t * dz;
            if (cx < -r || cy < -r || czz < -r || cx > n + r || cy > n + r || czz > n + r)
                continue;
            for (int z = std::max(0, int(czz) - ir); z <= std::min(n - 1, int(czz) + ir); ++z)
                for (int y = std::max(0, int(cy) - ir); y <= std::min(n - 1, int(cy) + ir); ++y)
                    for (int x = std::max(0, int(cx) - ir); x <= std::min(n - 1, int(cx) + ir); ++x) {
                        const double ex = x - cx, ey = y - cy, ez = z - czz;
                        if (ex * ex + ey * ey + ez * ez <= r * r) {
                            unsigned char& c = v[grid.index(x, y, z)];
                            if (!c) {
                                c = 1;
                                ++solid;
                            }
                        }
                    }
        }
    }
}

// Non-overlapping spheres of radius 4 to 12 voxels at random centres, placed
// until about a fifth of the cube is solid (a sphere that would touch one
// placed before is drawn again).
void fillSpheres(VG8& grid, unsigned seed)
{
    const int n = grid.nx();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double target = 0.2 * double(grid.size());
    std::int64_t solid = 0;
    unsigned char* v = grid.data();
    struct Sphere { double x, y, z, r; };
    std::vector<Sphere> placed;
    for (int attempt = 0; solid < target && attempt < 1000000; ++attempt) {
        const Sphere s{unit(rng) * n, unit(rng) * n, unit(rng) * n, 4 + 8 * unit(rng)};
        bool overlaps = false;
        for (const Sphere& o : placed) {
            const double dx = s.x - o.x, dy = s.y - o.y, dz = s.z - o.z, gap = s.r + o.r + 1;
            if (dx * dx + dy * dy + dz * dz < gap * gap) {
                overlaps = true;
                break;
            }
        }
        if (overlaps)
            continue;
        placed.push_back(s);
        const int ir = int(std::ceil(s.r));
        for (int z = std::max(0, int(s.z) - ir); z <= std::min(n - 1, int(s.z) + ir); ++z)
            for (int y = std::max(0, int(s.y) - ir); y <= std::min(n - 1, int(s.y) + ir); ++y)
                for (int x = std::max(0, int(s.x) - ir); x <= std::min(n - 1, int(s.x) + ir); ++x) {
                    const double ex = x - s.x, ey = y - s.y, ez = z - s.z;
                    if (ex * ex + ey * ey + ez * ez <= s.r * s.r) {
                        v[grid.index(x, y, z)] = 1;
                        ++solid;
                    }
                }
    }
}

// The first three fields of /proc/loadavg: the other work on a shared machine.
std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The cores of the affinity mask, so a run under taskset splits into as many
// parts as it has cores.
int affinityCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// A fresh map per run, as its users compute one: the release of the previous
// result (a serial unmapping of the whole array) stays out of the figure.
double secondsOf(std::unique_ptr<NewDistanceMap<unsigned char>>& map, int parts, const VG8& grid)
{
    map.reset();
    map = std::make_unique<NewDistanceMap<unsigned char>>(parts);
    const auto start = std::chrono::steady_clock::now();
    if (!map->compute(&grid, {false, false, false}, NonZero<>()))
        throw std::runtime_error("distance map computation failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of three runs; prints the page faults and the kernel's seconds
// per run beside it, which the first touch of a fresh map costs.
double bestOf3(std::unique_ptr<NewDistanceMap<unsigned char>>& map, int parts, const VG8& grid)
{
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    double best = 1e30;
    for (int i = 0; i < 3; ++i)
        best = std::min(best, secondsOf(map, parts, grid));
    getrusage(RUSAGE_SELF, &after);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
    std::printf("  %2d parts: %.0f page faults and %.3f s in the kernel per run\n", parts,
                double(after.ru_minflt - before.ru_minflt) / 3.0,
                (seconds(after.ru_stime) - seconds(before.ru_stime)) / 3.0);
    return best;
}

int run(int extent, const std::string& structure, const std::vector<int>& partCounts)
{
    VG8 grid(extent, extent, extent);
    if (structure == "spheres")
        fillSpheres(grid, 2017);
    else
        fillFibres(grid, 2017);
    std::int64_t solid = 0;
    for (std::int64_t i = 0; i < grid.size(); ++i)
        solid += grid.data()[i] != 0;
    std::printf("grid %d^3 of random %s, solid fraction %.3f, affinity %d cores\n", extent, structure.c_str(),
                double(solid) / double(grid.size()), affinityCores());

    // One part first: the speed-ups are over it.
    std::unique_ptr<NewDistanceMap<unsigned char>> serial;
    const double one = bestOf3(serial, 1, grid);
    std::printf("NewDistanceMap, %2d parts: %.3f s (best of 3), speed-up 1.0x, load %s\n", 1, one,
                loadAverage().c_str());
    std::unique_ptr<NewDistanceMap<unsigned char>> map;
    double best = one;
    int cores = 1;
    for (int parts : partCounts) {
        if (parts == 1)
            continue;
        best = bestOf3(map, parts, grid);
        cores = parts;
        std::printf("NewDistanceMap, %2d parts: %.3f s (best of 3), speed-up %.1fx, load %s\n", parts, best,
                    best > 0 ? one / best : 0.0, loadAverage().c_str());
    }
    const NewDistanceMap<unsigned char>& last = map ? *map : *serial;
    std::fflush(stdout);

    const QString python = QStringLiteral(TESSARO_PYTHON);
    if (python.isEmpty() || QProcess::execute(python, {"-c", "import scipy.ndimage"}) != 0) {
        std::printf("scipy is not available to '%s': no comparison\n", TESSARO_PYTHON);
        return 0;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    const QString in = dir.filePath(QStringLiteral("grid.raw"));
    const QString out = dir.filePath(QStringLiteral("scipy.raw"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(grid.data()), grid.size()) != grid.size() || !file.flush())
        throw std::runtime_error("cannot write the grid file");
    file.close();

    QProcess process;
    process.start(python, {QStringLiteral(TESSARO_SOURCE_DIR "/structure/grid/distancemap/tests/squared_edt.py"),
                           in, out, QString::number(extent), QString::number(extent), QString::number(extent)});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        throw std::runtime_error("scipy run failed: " + process.readAllStandardError().toStdString());
    const QByteArray report = process.readAllStandardOutput().trimmed();
    const double scipySeconds = report.startsWith("seconds=") ? report.mid(8).toDouble() : 0.0;
    std::printf("scipy.ndimage.distance_transform_edt (floor): %.3f s, load %s\n", scipySeconds,
                loadAverage().c_str());
    if (scipySeconds > 0)
        std::printf("ratio to the floor: %d parts %.3f, 1 part %.3f\n", cores, best / scipySeconds,
                    one / scipySeconds);

    QFile result(out);
    if (!result.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the scipy result");
    const QByteArray reference = result.readAll();
    const bool agree = reference.size() == qsizetype(grid.size() * sizeof(unsigned int)) &&
                       std::memcmp(reference.constData(), last.data(), reference.size()) == 0;
    std::printf("maps agree: %s\n", agree ? "yes" : "NO");
    return agree ? 0 : 1;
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
        const std::string structure = argc > 2 ? argv[2] : "fibres";
        if (structure != "fibres" && structure != "spheres") {
            std::fprintf(stderr, "the structure must be 'fibres' or 'spheres'\n");
            return 1;
        }
        std::vector<int> parts;
        for (int a = 3; a < argc; ++a) {
            const int p = std::atoi(argv[a]);
            if (p < 1) {
                std::fprintf(stderr, "part counts must be positive numbers\n");
                return 1;
            }
            parts.push_back(p);
        }
        if (parts.empty())
            parts.push_back(affinityCores());
        return run(extent, structure, parts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
