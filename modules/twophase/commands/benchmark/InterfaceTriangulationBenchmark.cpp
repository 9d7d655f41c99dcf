// The interface triangulation of one radius step on an N^3 packing of
// overlapping spheres (default 256, radius 12 voxels, about 40 % pore): the
// distance to the solid is exact per voxel (distance to the nearest sphere
// surface, capped at 8 voxels), the pore is non-wetting below mid-height and
// wetting above, the iso-value that of a radius-4 step. Times one thread
// against THREADS (default 8) and checks that both merged meshes are the
// same: identical point, triangle and normal lists. The collapse of short
// edges is on by default, as in the command.
// Usage: interfacetriangulation_benchmark [N] [THREADS] [REPEATS] [REMOVE SKINNY TRIANGLES: 0 or 1]

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "modules/twophase/commands/CapillaryPressureCmd.h"
#include "modules/twophase/commands/InterfaceTriangulation.h"
#include "structure/grid/VG.h"
#include "structure/grid/VGT.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace tessaro;
using Clock = std::chrono::steady_clock;

// FNV-1a over the bytes of the three lists, so that runs of different builds
// can be compared by one line.
std::uint64_t meshDigest(const TriangleSoup& soup)
{
    std::uint64_t h = 14695981039346656037ull;
    const auto add = [&h](const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    };
    add(soup.vertices.data(), soup.vertices.size() * sizeof(float));
    add(soup.triangles.data(), soup.triangles.size() * sizeof(std::int64_t));
    add(soup.normals.data(), soup.normals.size() * sizeof(float));
    return h;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 256;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 8;
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    {
        auto vg = std::make_unique<VG>();
        vg->resize(2, 2, 2);
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    const float cap = 8.0f;
    const int r = 12;
    VGT<float> distance(n, n, n);
    distance.fill(cap);
    VGT<unsigned char> phases(n, n, n);
    std::mt19937 random(59);
    std::uniform_int_distribution<int> at(0, n - 1);
    const double voxels = double(n) * n * n;
    const double perSphere = 4.0 / 3.0 * M_PI * r * r * r;
    // Overlapping spheres leave exp(-count * V / N^3) of the voxels pore.
    const int count = int(std::ceil(-std::log(0.4) * voxels / perSphere));
    const int reach = r + int(cap) + 1;
    for (int s = 0; s < count; ++s) {
        const int cx = at(random), cy = at(random), cz = at(random);
        for (int dz = -reach; dz <= reach; ++dz)
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int x = (cx + dx + n) % n, y = (cy + dy + n) % n, z = (cz + dz + n) % n;
                    const float d = float(std::max(0.0, std::sqrt(double(dx * dx + dy * dy + dz * dz)) - r));
                    if (d < distance.get(x, y, z))
                        distance.set(x, y, z, d);
                }
    }
    double pore = 0.0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const bool fluid = distance.get(x, y, z) > 0.0f;
                pore += fluid;
                phases.set(x, y, z, fluid ? (z < n / 2 ? 1 : 2) : 0);
            }
    std::printf("packing %d^3, %d spheres, porosity %.4f\n", n, count, pore / voxels);

    CapillaryPressureCmd cmd;
    SettingsMap expert;
    const bool removeSkinny = argc <= 4 || std::atoi(argv[4]) != 0;
    expert.put("RemoveSkinnyTriangles", removeSkinny);
    cmd.readExpertSettings(expert);
    const auto run = [&](int t, TriangleSoup& soup) {
        double best = 1e300;
        for (int k = 0; k < repeats; ++k) {
            soup = TriangleSoup();
            const Clock::time_point start = Clock::now();
            triangulateInterface(cmd, QStringLiteral("bench"), distance, phases, 4.0001, soup, t);
            best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        }
        return best;
    };
    TriangleSoup one, many;
    const double single = run(1, one);
    const double parallel = run(threads, many);
    const bool same = one.vertices == many.vertices && one.triangles == many.triangles && one.normals == many.normals;
    std::printf("1 thread: %.3f s; %d threads: %.3f s; speed-up %.2fx (best of %d)\n", single, threads, parallel,
                single / parallel, repeats);
    std::printf("mesh: %lld points, %lld triangles, short edges %s; %s; digest %016llx\n",
                (long long)one.pointCount(), (long long)one.triangleCount(), removeSkinny ? "collapsed" : "kept",
                same ? "the same merged mesh" : "MESHES DIFFER", (unsigned long long)meshDigest(one));
    return same && one.triangleCount() > 0 ? 0 : 1;
}
