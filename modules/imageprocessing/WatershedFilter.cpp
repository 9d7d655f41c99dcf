/*
 * Turns the image into an inverted gradient map, floods it from its local maxima and paints each
 * region with one grey value. watershedFilter prepares the image store and picks the voxel type;
 * runWatershed does the rest in steps that each need the one before: largest gradient, map, seeds,
 * labels, painted output. Label numbers tie the last steps together, since label j + 3 belongs to
 * seed j.
 */
#include "modules/imageprocessing/WatershedFilter.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/startup/NumberOfThreads.h"
#include "modules/imageprocessing/ImageKernel.h"
#include "modules/statistics/distancemap/LocalMaxima.h"
#include "modules/statistics/distancemap/Watershed.h"
#include "structure/grid/VG32.h"
#include "structure/grid/distancemap/NewDistanceMap.h"

#include <cmath>
#include <vector>

namespace tessaro {

namespace {

using imagekernel::Extents;

constexpr int kSeedSearchRadius = 10;

// Central differences inside, one-sided at the ends; 0 on an axis of extent 1.
template <typename V>
double squaredGradient(const V* s, const Extents& e, int x, int y, int z)
{
    // The extent test comes first because an axis of one voxel has no neighbour on either side.
    // The stride is the index distance to the next voxel on the axis: 1 for x, nx for y, nx * ny
    // for z.
    const auto diff = [&](int c, int n, std::int64_t stride) {
        if (n < 2)
            return 0.0;
        const std::int64_t i = e.index(x, y, z);
        if (c == 0)
            return double(s[i + stride]) - double(s[i]);
        if (c == n - 1)
            return double(s[i]) - double(s[i - stride]);
        // The two neighbours lie two voxels apart, hence the half; this keeps the result per
        // voxel, like the one-sided differences at the ends.
        return (double(s[i + stride]) - double(s[i - stride])) * 0.5;
    };
    const double gx = diff(x, e.nx, 1);
    const double gy = diff(y, e.ny, e.nx);
    const double gz = diff(z, e.nz, std::int64_t(e.nx) * e.ny);
    return gx * gx + gy * gy + gz * gz;
}

template <typename V>
void runWatershed(const V* s, V* out, const Extents& e)
{
    logDebug("calculate max-gradient...");
    // The maximum is taken over squares, so a single root after the loop is enough.
    double largest = 0.0;
    for (int z = 0; z < e.nz; ++z) {
        logDebug(" .%d", z);
        for (int y = 0; y < e.ny; ++y)
            for (int x = 0; x < e.nx; ++x)
                largest = std::max(largest, squaredGradient(s, e, x, y, z));
    }
    const double G = std::sqrt(largest);
    logDebug("\n");
    logDebug("The maximal grad is %lf.\n", G);
    logDebug("... done\n");

    NewDistanceMap<unsigned char> map(getNumberOfThreads());
    map.resize(e.nx, e.ny, e.nz);
    logDebug("calculate gradient...");
    // Without any gradient the whole image is one flat region.
    const double scale = G > 0.0 ? 255.0 / G : 0.0;
    for (int z = 0; z < e.nz; ++z) {
        logDebug(" .%d", z);
        for (int y = 0; y < e.ny; ++y)
            for (int x = 0; x < e.nx; ++x) {
                const double g = std::sqrt(squaredGradient(s, e, x, y, z));
                // The steepest voxel gets about 0 and a flat one 255, so region interiors are the
                // high ground. With G = 51 the scale is 5, and a gradient of 10 gives 255 - 50 =
                // 205.
                map.set(x, y, z, static_cast<unsigned int>(255 - static_cast<int>(g * scale)));
            }
    }
    logDebug("... done\n");

    std::vector<unsigned int> values;
    std::vector<int> xs, ys, zs;
    QString message;
    int maximum = 0, minimum = 0;
    LocalMaxima maxima(map, {false, false, false}, kSeedSearchRadius);
    // A cancel only shortens the seed list.
    (void)maxima.find(values, message, maximum, minimum, xs, ys, zs);
    logDebug("The number of maxima is: %ld.\n", static_cast<long>(xs.size()));
    logDebug("The max value is %le, the min value is %le.\n", double(maximum), double(minimum));

    VG32 labels(e.nx, e.ny, e.nz);
    std::vector<V> seedValues(xs.size());
    for (std::size_t j = 0; j < xs.size(); ++j) {
        // Labels below 3 are left free for voxels without a region, as the painting loop relies
        // on. The seed's grey value is stored under the same j, so label 3 finds seedValues[0].
        labels.set(xs[j], ys[j], zs[j], static_cast<unsigned int>(j + 3));
        seedValues[j] = s[e.index(xs[j], ys[j], zs[j])];
    }
    Watershed flood(map, {false, false, false}, maximum, static_cast<int>(xs.size()));
    (void)flood.run(labels, message, false);

    for (int z = 0; z < e.nz; ++z)
        for (int y = 0; y < e.ny; ++y)
            for (int x = 0; x < e.nx; ++x) {
                const unsigned int l = labels.get(x, y, z);
                if (l < 3) {
                    logDebug("found interface voxel!\n");
                    continue;
                }
                // Guards the lookup against a label that belongs to no seed.
                if (l - 3 < seedValues.size())
                    out[e.index(x, y, z)] = seedValues[l - 3];
            }
}

}  // namespace

bool watershedFilter(const WatershedFilterParams& params, QString& error)
{
    (void)params;
    (void)error;
    const Extents e = imagekernel::beginKernel();
    imagekernel::withPreviousAndCurrent(e.wide, [&](const auto* s, auto* out) { runWatershed(s, out, e); });
    return true;
}

}  // namespace tessaro
