// Voxelizes random straight fibres and spheres into a periodic grid, object
// by object on one thread and all at once (addObjectsToVG) on one thread and
// on all threads, prints voxels written per second for each and checks that
// the grids are identical.
//
// Arguments (all optional): fibres spheres gridSize
// Defaults: 100000 fibres (radius 3, length 200 voxels), 1000000 spheres
// (radius 2 to 6), a 512^3 grid.

#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/voxelizer/Voxelizer.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using tessaro::Vec3;

// Index i in both vectors describes one object. The scene owns the objects; run and runAtOnce hand
// out raw pointers into it, so it must outlive their calls.
struct Scene
{
    std::vector<std::unique_ptr<tessaro::BaseTAD>> objects;
    std::vector<unsigned char> materials;
};

// The fixed seed makes repeated runs of one build with equal arguments voxelize the same scene.
// Fibres come first, so an index below the fibre count in an error message is a fibre.
Scene makeScene(long fibres, long spheres, int n)
{
    Scene scene;
    std::mt19937_64 random(20261219);
    std::uniform_real_distribution<double> position(0.0, n);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (long i = 0; i < fibres; ++i) {
        // Three independent normal components, divided by their length, give a direction spread
        // evenly over the sphere. Uniform components would favour the diagonals of the cube.
        Vec3<double> d(gauss(random), gauss(random), gauss(random));
        const double l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        d = Vec3<double>(d.x / l, d.y / l, d.z / l);
        const Vec3<double> c(position(random), position(random), position(random));
        scene.objects.push_back(std::make_unique<tessaro::FiniteFiberTAD>(
            c, d, 200.0, tessaro::Flat, tessaro::Flat, std::make_unique<tessaro::CircularFiberProfile>(3.0)));
        // Fibres write material 1 and spheres 2. The voxelizer's default overlap mode combines the
        // bits, so a voxel covered by both ends as 3.
        scene.materials.push_back(1);
    }
    std::uniform_real_distribution<double> radius(2.0, 6.0);
    for (long i = 0; i < spheres; ++i) {
        const Vec3<double> c(position(random), position(random), position(random));
        scene.objects.push_back(std::make_unique<tessaro::SphereTAD>(c, radius(random)));
        scene.materials.push_back(2);
    }
    return scene;
}

struct Timing
{
    double sampling = 0.0;  // building the stacks, the parallel part
    double writing = 0.0;   // writing them into the grid, on the calling thread
    double total() const { return sampling + writing; }
};

// False when an object cannot be voxelized (reported on standard error).
bool run(const Scene& scene, const tessaro::Domain& domain, tessaro::VG& grid, int threads, long long& written,
         Timing& timing)
{
    using Clock = std::chrono::steady_clock;
    tessaro::Voxelizer voxelizer(&grid, nullptr, &domain, threads);
    timing = Timing();
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const auto start = Clock::now();
        if (!voxelizer.addToStack(scene.objects[i].get())) {
            std::fprintf(stderr, "object %zu could not be voxelized\n", i);
            return false;
        }
        const auto sampled = Clock::now();
        // The size has to be read before clearStacks. A voxel covered by three objects adds three
        // here, so the sum may exceed the number of grid voxels.
        written += voxelizer.stackSize();
        voxelizer.addStackToVG(scene.materials[i], 0);
        voxelizer.clearStacks();
        timing.sampling += std::chrono::duration<double>(sampled - start).count();
        // Clearing the stacks falls into the writing time, since the second clock reading comes
        // after it.
        timing.writing += std::chrono::duration<double>(Clock::now() - sampled).count();
    }
    return true;
}

// Seconds of the run, or a negative value when an object cannot be
// voxelized (reported on standard error).
double runAtOnce(const Scene& scene, const tessaro::Domain& domain, tessaro::VG& grid, int threads)
{
    // The item list and the voxelizer are built before the clock starts, so the time returned is
    // that of addObjectsToVG alone.
    std::vector<tessaro::VoxelizeItem> items;
    for (std::size_t i = 0; i < scene.objects.size(); ++i)
        items.push_back({scene.objects[i].get(), scene.materials[i], 0});
    tessaro::Voxelizer voxelizer(&grid, nullptr, &domain, threads);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<bool> results = voxelizer.addObjectsToVG(items);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (!results[i]) {
            std::fprintf(stderr, "object %zu could not be voxelized\n", i);
            return -1.0;
        }
    }
    return seconds;
}

// The sizes are compared first because memcmp reads a.byteCount() bytes from both grids.
bool sameGrid(const tessaro::VG& a, const tessaro::VG& b)
{
    return a.byteCount() == b.byteCount() &&
           std::memcmp(a.data(), b.data(), static_cast<std::size_t>(a.byteCount())) == 0;
}

// The first number of /proc/loadavg is the load over the last minute. Where the file can't be
// opened or parsed the result stays -1, which is printed as such.
double loadAverage()
{
    double load = -1.0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1.0;
        std::fclose(f);
    }
    return load;
}

}  // namespace

int main(int argc, char** argv)
{
    // atol and atoi yield 0 for text that isn't a number, so "0" and "x" both leave out the fibres
    // or spheres.
    const long fibres = argc > 1 ? std::atol(argv[1]) : 100000;
    const long spheres = argc > 2 ? std::atol(argv[2]) : 1000000;
    const int n = argc > 3 ? std::atoi(argv[3]) : 512;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when the count is unknown; the lower bound of 1 covers
    // that case.
    const int threads = std::max(1, std::min(cores, tessaro::Voxelizer::maxThreads));

    tessaro::Domain domain;
    // With origin 0 and voxel length 1, positions drawn from 0 to n cover the whole domain, and
    // radii and lengths are in voxels.
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), n, n, n, 1.0, {true, true, true});
    const Scene scene = makeScene(fibres, spheres, n);
    std::printf("%ld fibres, %ld spheres, %d^3 periodic grid, %d cores, %d threads\n", fibres, spheres, n, cores,
                threads);

    tessaro::VG serialGrid;
    serialGrid.resize(n, n, n);
    long long serialVoxels = 0;
    Timing serialTiming;
    if (!run(scene, domain, serialGrid, 1, serialVoxels, serialTiming))
        return 1;
    const double serial = serialTiming.total();
    std::printf("1 thread:  %.2f s (sampling %.2f s, writing %.2f s), %.3g voxels written per second\n", serial,
                serialTiming.sampling, serialTiming.writing, serialVoxels / serial);

    std::printf("load average %.1f\n", loadAverage());

    // Voxels written are those of the object-by-object run; the grids below
    // are checked to be the same.
    tessaro::VG oneGrid;
    oneGrid.resize(n, n, n);
    const double one = runAtOnce(scene, domain, oneGrid, 1);
    if (one < 0)
        return 1;
    std::printf("at once, 1 thread:  %.2f s, %.3g voxels written per second (load average %.1f)\n", one,
                serialVoxels / one, loadAverage());

    // Each run gets its own empty grid. Writing into a used one would combine the materials with
    // those already there.
    tessaro::VG parallelGrid;
    parallelGrid.resize(n, n, n);
    const double parallel = runAtOnce(scene, domain, parallelGrid, threads);
    if (parallel < 0)
        return 1;
    std::printf("at once, %d threads: %.2f s, %.3g voxels written per second (load average %.1f)\n", threads,
                parallel, serialVoxels / parallel, loadAverage());
    // With 8 s on one thread and 2 s on eight, the speed-up is 4 and the efficiency 100 * 4 / 8 =
    // 50 %. The last figure printed compares with the object-by-object run instead.
    const double speedup = one / parallel;
    std::printf("speed-up %.2f (parallel efficiency %.0f %%) on %d threads; %.2f against object by object\n", speedup,
                100.0 * speedup / threads, threads, serial / parallel);

    // Equality of both grids with the serial one implies that they equal each other. A difference
    // makes the exit status 1, as a failed run does.
    const bool same = sameGrid(serialGrid, oneGrid) && sameGrid(serialGrid, parallelGrid);
    std::printf("grids %s\n", same ? "identical" : "DIFFER");
    return same ? 0 : 1;
}
