/*
 * Searches for a ball radius by bisection and marks as binder the pore voxels that no ball of this
 * radius covers. The map d1 holds squared distances to the solid and is computed once; d2 is
 * computed again for each radius and holds squared distances to the possible ball centres. The
 * input grid is written only after the search, so a cancelled run leaves it unchanged.
 */
#include "generators/processing/commands/BinderGrowth.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/grid/VG.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/predicates/Functor.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// The solid grid refined a times along z: sub-voxels z a .. z a + a - 1 of
// each solid voxel are solid.
void refineAlongZ(const VG& solid, int a, VG& out)
{
    // The cast comes before the product, so nz times a is computed in 64 bits and cannot overflow
    // int.
    out.resize(solid.nx(), solid.ny(), std::int64_t(solid.nz()) * a);
    for (int z = 0; z < solid.nz(); ++z)
        for (int y = 0; y < solid.ny(); ++y)
            for (int x = 0; x < solid.nx(); ++x)
                if (solid.get(x, y, z) != 0)
                    for (int k = 0; k < a; ++k)
                        out.set(x, y, z * a + k, 1);
}

}  // namespace

bool BinderGrowth::run(VG& solid)
{
    logDebug("Add binder ...\n");
    ProgressScope progress(QStringLiteral("Add Binder"), 100);
    ProgressData& data = ProgressData::instance();
    data.setValue(0);

    const int a = std::max(anisotropy, 1);
    VG refined;
    const VG* distanceGrid = &solid;
    if (a > 1) {
        refineAlongZ(solid, a, refined);
        distanceGrid = &refined;
    }
    NewDistanceMap<unsigned char> d1(threads);
    NewDistanceMap<unsigned int> d2(threads);
    if (!d1.compute(distanceGrid, periodic, NonZero<unsigned char>()))
        return false;
    unsigned int largest = 0;
    for (std::int64_t i = 0; i < d1.size(); ++i)
        largest = std::max(largest, d1.at(static_cast<std::uint64_t>(i)));

    const int nx = solid.nx(), ny = solid.ny(), nz = solid.nz();
    const double voxels = double(nx) * ny * nz;
    // A pore voxel is outside every ball when all its sub-voxels are.
    const auto unreached = [&](int x, int y, int z, double r2) {
        if (solid.get(x, y, z) != 0)
            return false;
        for (int k = 0; k < a; ++k)
            if (!(double(d2.get(x, y, z * a + k)) > r2))
                return false;
        return true;
    };

    // A larger radius leaves more voxels unreached, so the binder volume grows with r. From hi 5
    // and lo 1 the width goes 4, 2, 1, 0.5, 0.25, which is four steps at most.
    double hi = std::sqrt(double(largest));
    double lo = 1.0;
    double r = 0.0;
    reached = 0.0;
    iterations = 0;
    while (hi - lo > 0.25) {
        if (std::abs(aim - reached) <= 0.05 * aim)
            break;
        ++iterations;
        data.setValue(static_cast<std::int64_t>(100.0 - std::abs(aim - reached)));
        r = 0.5 * (hi + lo);
        logDebug("now calculating radius r=%f \n", r);
        // Squared distances are whole numbers, so cutting r2 to int below changes nothing: for r =
        // 2.5, 7 exceeds both 6.25 and 6, and 6 exceeds neither.
        const double r2 = r * r;
        // Ball centres: voxels farther than r from the solid.
        if (!d2.compute(&d1, periodic, GreaterThan<unsigned int>(static_cast<int>(r2))))
            return false;
        std::int64_t count = 0;
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    count += unreached(x, y, z, r2);
        reached = 100.0 * double(count) / voxels;
        logDebug("binder vol = %le (%le)\n", reached, aim);
        if (reached <= aim)
            lo = r;
        else
            hi = r;
        if (data.isCancelled())
            return false;
    }
    logDebug("... done.\n");
    // Without a step d2 was never computed and must not be read. Otherwise it belongs to the last
    // radius tried, which is why r is used here and not lo or hi.
    if (iterations > 0) {
        const double r2 = r * r;
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    if (unreached(x, y, z, r2))
                        solid.set(x, y, z, 8);
    }
    return true;
}

}  // namespace tessaro
