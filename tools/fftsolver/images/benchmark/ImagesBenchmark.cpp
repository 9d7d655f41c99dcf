// On a seeded two-phase 256^3 structure: the Green operator of a six-
// component strain field (forward transform, operator, backward transform)
// against the two bare transforms of its plans, and the peak memory against
// the tracked bytes plus the structure. Then reads a seeded two-phase 512^3
// structure file with readTst and with the application's reader, and
// resamples a 256^3 structure with hybrid voxels to 128^3 on one thread and
// on all. Best of three runs each. An argument such as "resampling" runs
// only the groups it names (green, reading, resampling).

#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/geometry/InternalVariables.h"
#include "tools/fftsolver/geometry/StaticGeometry.h"
#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/images/TrackingAllocator.h"

#include <omp.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>

namespace {

using tessaro::VG;
using tessaro::VolumeFileTST;
using Structure = tessaro::fft::ColorImage<unsigned char>;

double seconds(const std::function<void()>& f)
{
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Spheres of phase 1 in phase 0 at seeded centres.
template <class Set>
void twoPhase(int n, Set&& set)
{
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> position(0.0, n);
    struct Sphere
    {
        double x, y, z;
    };
    std::vector<Sphere> spheres(std::size_t(n / 8));
    for (auto& s : spheres)
        s = {position(random), position(random), position(random)};
    const double r2 = (n / 16.0) * (n / 16.0);
#pragma omp parallel for schedule(static)
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            for (int z = 0; z < n; ++z) {
                unsigned char c = 0;
                for (const auto& s : spheres)
                    if ((x - s.x) * (x - s.x) + (y - s.y) * (y - s.y) + (z - s.z) * (z - s.z) < r2) {
                        c = 1;
                        break;
                    }
                set(x, y, z, c);
            }
}

}  // namespace

// The strain field's Green step against its bare transforms; the peak
// resident size (ru_maxrss) is taken while the field and the structure are
// the process's only large allocations.
void greenOperatorAgainstTransforms()
{
    const int n = 256;
    Structure structure("structure");
    structure.setSize(n, n, n);
    twoPhase(n, [&structure](int x, int y, int z, unsigned char c) { structure.at(x, y, z) = c; });
    auto rule = std::make_shared<tessaro::fft::QuadratureRule>();
    tessaro::fft::StrainImage field(n, n, n, rule, rule, "E");
    field.createPlans("Estimate");
#pragma omp parallel for schedule(static)
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            for (int z = 0; z < n; ++z)
                for (std::uint64_t c = 0; c < 6; ++c)
                    field.valueAt(0, c, x, y, z) = structure.at(x, y, z) ? 0.01 * double(c + 1) : -0.002;
    tessaro::fft::SchemeContext context;
    context.reference.lambda0 = 1.0;
    context.reference.mu0 = 1.0;
    const double bare = seconds([&] {
        field.forwardFFT();
        field.backwardFFT();
    });
    const double green = seconds([&] {
        field.forwardFFT();
        tessaro::fft::FieldView view = field.pointView();
        field.specializedOperatorPath(context, view);
        field.backwardFFT();
    });
    std::printf("Green operator 256^3 x 6: %.3f s, two bare transforms %.3f s, ratio %.2f (target 1.5)\n", green,
                bare, green / bare);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peak = double(usage.ru_maxrss) * 1024.0;
    const double tracked = double(tessaro::fft::trackedMemoryBytes);
    std::printf("peak resident %.1f MiB, tracked %.1f MiB (structure included), peak / tracked %.3f (target 1.05)\n",
                peak / 1048576.0, tracked / 1048576.0, peak / tracked);
}

// A seeded two-phase 512^3 structure file read with readTst and with the
// application's reader.
void readingAgainstApplication()
{
    const std::string file = (std::filesystem::temp_directory_path() / "tessaro_images_benchmark.tst").string();
    const int n = 512;
    {
        VG grid;
        grid.resize(n, n, n);
        twoPhase(n, [&grid](int x, int y, int z, unsigned char c) { grid.set(x, y, z, c); });
        VolumeFileTST writer(QString::fromStdString(file));
        writer.writeStructure(grid, 1e-6);
    }
    std::cout << "structure file: " << std::filesystem::file_size(file) / 1048576 << " MiB" << std::endl;

    const double landed = seconds([&] {
        VolumeFileTST reader(QString::fromStdString(file));
        auto grid = reader.readVG();
    });
    std::streambuf* console = std::cout.rdbuf();
    std::ostringstream quiet;
    const double own = seconds([&] {
        std::cout.rdbuf(quiet.rdbuf());
        Structure image("structure");
        image.readTst(file, 0, "None", 0);
        std::cout.rdbuf(console);
    });
    std::filesystem::remove(file);
    std::printf("readTst 512^3: %.3f s, application reader %.3f s, ratio %.2f (target 1.5)\n", own, landed,
                own / landed);
}

// A 256^3 structure with hybrid voxels resampled to 128^3 on one thread and
// on all.
void hybridResamplingScaling()
{
    std::streambuf* console = std::cout.rdbuf();
    std::ostringstream quiet;
    const int m = 256;
    // All cores, or the OMP_NUM_THREADS given.
    const int all = omp_get_max_threads();
    // Only the resampling is timed; each run starts from a fresh geometry
    // and, as a solver run does, without the per-colour voxel lists that
    // the hybrid fractions' stores lay themselves out by.
    auto resampleWith = [&](int threads) {
        double best = 1e300;
        for (int run = 0; run < 3; ++run) {
            std::cout.rdbuf(quiet.rdbuf());
            tessaro::fft::StaticGeometry g;
            g.setSize(m, m, m);
            twoPhase(m, [&g](int x, int y, int z, unsigned char c) { g.setColor(x, y, z, c); });
            g.originalVoxelImage().assignKeepingLabel(g.realVoxelImage());
            g.setMaterialTables({{0, 0}, {1, 1}}, {0, 1});
            tessaro::fft::InternalVariables::clearVoxelsOfColor();
            omp_set_num_threads(threads);
            const auto start = std::chrono::steady_clock::now();
            g.resample(m / 2, m / 2, m / 2, "HybridVoxels");
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            omp_set_num_threads(all);
            std::cout.rdbuf(console);
        }
        return best;
    };
    const double one = resampleWith(1);
    const double many = resampleWith(all);
    std::printf("hybrid resampling 256^3 -> 128^3: 1 thread %.3f s, %d threads %.3f s, speed-up %.1f (target 10)\n",
                one, all, many, one / many);
    // What the machine gives right now: independent sines, no memory
    // traffic, on one thread and on all (a shared machine's other work caps
    // both this and the resampling).
    auto ceiling = [] {
        double s = 0.0;
#pragma omp parallel for reduction(+ : s) schedule(dynamic, 4096)
        for (std::int64_t i = 0; i < 20000000; ++i)
            s += std::sin(1e-7 * double(i));
        return s;
    };
    volatile double sink = 0.0;
    const double cAll = seconds([&] { sink = ceiling(); });
    omp_set_num_threads(1);
    const double cOne = seconds([&] { sink = ceiling(); });
    omp_set_num_threads(all);
    std::printf("compute ceiling (sines): 1 thread %.3f s, %d threads %.3f s, speed-up %.1f\n", cOne, all, cAll,
                cOne / cAll);
}

int main(int argc, char** argv)
{
    const std::string groups = argc > 1 ? argv[1] : "";
    const auto wanted = [&](const char* group) { return groups.empty() || groups.find(group) != std::string::npos; };
    if (wanted("green"))
        greenOperatorAgainstTransforms();
    if (wanted("reading"))
        readingAgainstApplication();
    if (wanted("resampling"))
        hybridResamplingScaling();
    return 0;
}
