// The pleat's orientation and density sampling against voxelizing the same
// medium layers: a three-layer pleat of NX x NY x NZ voxels (400 x 200 x 400
// by default), each layer sampled only in its box and, with "check", also
// over the whole grid voxel by voxel to show the same values. At most the voxelizer's time
// is wanted. Prints the figures with the load average before and after.
//
// Usage: pleat_benchmark [threads, default: all] [check|full] [depth in voxels, default 200]

#include "core/startup/NumberOfThreads.h"
#include "generators/pleat/PleatGeometry.h"
#include "generators/pleat/PleatSampling.h"
#include "generators/pleat/tests/PerVoxelBand.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tessaro {
namespace {

using Clock = std::chrono::steady_clock;

// Gives the first three fields of the file, or just two spaces where it does not exist.
std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr int NX = 400, NZ = 400;
int NY = 200;  // the depth scales both timings alike
constexpr double v = 2.5e-5;            // 10 mm wide and high, 5 mm deep at 200
constexpr double r = 2.5e-3;            // both fold radii: NX = 2 (R1 + R2) / v
constexpr double layer = 2e-4;          // three layers of 0.2 mm
// Half of 1e-5 degrees, the opening angle the pleat command puts in place of zero.
constexpr double halfAngle = 0.5e-5 * 3.14159265358979323846 / 180.0;

// The box holds inclusive voxel indices in the order x0, x1, y0, y1, z0, z1, as sampleLayer takes
// them.
struct Layer
{
    std::unique_ptr<CurvedFiberTAD> object;
    int box[6];
};

// Places the three layers as the pleat command does. Their centre lines lie 0.1, 0.3 and 0.5 mm
// from the profile, plus the same tiny shift of 0.0033 v.
std::vector<Layer> pleatLayers()
{
    const double t = 3 * layer;
    const double height = NZ * v;
    PleatProfile profile;
    computePleatProfile(r, r, 0.0, height - t, halfAngle, 50, 50, 20, 0, profile, NX * v / 2, false);
    std::vector<Layer> layers;
    double below = 0.0;
    for (int j = 0; j < 3; ++j) {
        const double offset = 0.0033 * v + below + layer / 2;
        below += layer;
        Layer l;
        l.object = makePleatLayer(profile, offset, layer, NY * v, NY * v / 2);
        // The bounds start inverted so that the first centre-line point sets all four.
        double xmin = 1e300, xmax = -1e300, zmin = 1e300, zmax = -1e300;
        for (std::size_t i = 0; i < profile.size(); ++i) {
            const double cx = profile.x[i] + offset * profile.nx[i];
            const double cz = profile.z[i] + offset * profile.nz[i];
            xmin = std::min(xmin, cx);
            xmax = std::max(xmax, cx);
            zmin = std::min(zmin, cz);
            zmax = std::max(zmax, cz);
        }
        // 0.2 mm plus one voxel is nine voxels on each side. The box may pass the grid's edge;
        // sampleLayer clips it.
        const double reach = layer + v;
        const int box[6] = {int(std::floor((xmin - reach) / v)), int(std::ceil((xmax + reach) / v)), 0, NY - 1,
                            int(std::floor((zmin - reach) / v)), int(std::ceil((zmax + reach) / v))};
        std::memcpy(l.box, box, sizeof box);
        layers.push_back(std::move(l));
    }
    return layers;
}

// Compares the floats exactly, without a tolerance, so a difference in one voxel of one field is
// enough for false.
bool same(const PleatSampling& a, const PleatSampling& b)
{
    return a.phi() == b.phi() && a.theta() == b.theta() && a.psi() == b.psi() && a.density() == b.density();
}

}  // namespace
}  // namespace tessaro

int main(int argc, char** argv)
{
    using namespace tessaro;
    // hardware_concurrency may return 0 when the number is unknown, hence the lower limit of 1. A
    // second word other than check skips the comparison, but some word is needed there to give a
    // depth as the third.
    const int threads = argc > 1 ? std::atoi(argv[1]) : int(std::max(1u, std::thread::hardware_concurrency()));
    const bool check = argc > 2 && std::strcmp(argv[2], "check") == 0;
    if (argc > 3)
        NY = std::max(1, std::atoi(argv[3]));
    // Line buffering brings each line out at once, also when the output goes to a file or pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    setNumberOfThreads(threads);
    std::printf("load before: %s\n", loadAverage().c_str());
    const std::vector<Layer> layers = pleatLayers();
    const PleatSampling::Fold fold{3 * layer, r, r, 0.0, NZ * v};

    // Made before the clock starts, so its construction is not timed.
    PleatSampling boxed(NX, NY, NZ, v, true, fold);
    std::int64_t boxVoxels = 0;
    auto start = Clock::now();
    for (const Layer& l : layers) {
        boxed.sampleLayer(*l.object, l.box[0], l.box[1], l.box[2], l.box[3], l.box[4], l.box[5]);
        // Repeats the clipping of sampleLayer to count the voxels asked; where the boxes of
        // several layers overlap, a voxel counts once per box.
        boxVoxels += std::int64_t(std::min(l.box[1], NX - 1) - std::max(l.box[0], 0) + 1) * NY *
                     (std::min(l.box[5], NZ - 1) - std::max(l.box[4], 0) + 1);
    }
    const double sampling = secondsSince(start);

    VG grid;
    grid.resize(NX, NY, NZ);
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), NX, NY, NZ, v, {false, false, false});
    // The grid and the domain are set up beforehand; the voxelizer's construction and destruction
    // fall within the measured time.
    start = Clock::now();
    {
        Voxelizer voxelizer(&grid, nullptr, &domain, std::clamp(threads, 1, Voxelizer::maxThreads));
        voxelizer.setOverlapCheck(0);
        // Materials start at 1, so that 0 is left for the voxels outside the medium, which are
        // subtracted below.
        for (std::size_t j = 0; j < layers.size(); ++j)
            voxelizer.addToVG(layers[j].object.get(), static_cast<unsigned char>(j + 1), std::int32_t(j + 1));
    }
    const double voxelizing = secondsSince(start);
    grid.gatherStatistics();
    std::printf("pleat %d x %d x %d, 3 layers: sampling %lld box voxels %.2f s, voxelizing %.2f s with %d threads, "
                "ratio %.2f (at most 1 wanted); %lld medium voxels\n",
                NX, NY, NZ, static_cast<long long>(boxVoxels), sampling, voxelizing, threads,
                voxelizing > 0 ? sampling / voxelizing : 0.0,
                static_cast<long long>(grid.size() - grid.voxelCount(0)));
    if (check) {
        PleatSampling full(NX, NY, NZ, v, true, fold);
        start = Clock::now();
        // The wrapper keeps sampleLayer from treating the layer as a pleat band, so that each
        // voxel is asked on its own.
        for (const Layer& l : layers)
            full.sampleLayer(PerVoxelBand(*l.object), 0, NX - 1, 0, NY - 1, 0, NZ - 1);
        std::printf("whole-grid sampling voxel by voxel %.2f s, %s values\n", secondsSince(start),
                    same(boxed, full) ? "the same" : "DIFFERENT");
    }
    std::printf("load after: %s\n", loadAverage().c_str());
    // A mismatch shows only in the printed line; the exit code is 0 either way.
    return 0;
}
