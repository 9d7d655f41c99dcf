/*
 * Parses a size distribution file into per-class diameters, counts and materials, then derives the
 * geometry the packing works with. Pack mode 1 first gets its box height from the sphere volume,
 * while pack mode 0 gets its final diameter from the target density. The level-0 bins follow from
 * that diameter, and in pack mode 0 the bin levels and force range follow from the bins. The class
 * counts stay separate until these sums are done and only then become the running totals that
 * classOf searches.
 */
#include "tools/generators/spherepacker/readSizeDistribution.h"

#include "tools/generators/spherepacker/PackerSettings.h"

#include "core/TSUtilityLib/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace tessaro::packer {

// Finds the class of sphere s, counted from 0, as the first whose running total exceeds s. With
// cumulative {0, 1, 3}, sphere 0 is in class 0, spheres 1 and 2 are in class 1, and 3 gives -1.
int SizeClasses::classOf(std::int64_t s) const
{
    for (int j = 0; j < count(); ++j) {
        if (s < cumulative[static_cast<std::size_t>(j) + 1])
            return j;
    }
    return -1;
}

namespace {

struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

constexpr double kPi = 3.14159265358979323846;

// Far above any count a run can hold: the bins then refuse to be built.
constexpr double kMaxBinsPerAxis = 1048576.0;

// The integer part of edge / width, at least 1: a box narrower than one bin
// still has one, and a target density of 0 (no packing step runs) would
// otherwise give an unbounded count.
int binsAlong(double edge, double width)
{
    const double n = edge / width;
    // Written as a negation so that a NaN quotient also gives one bin.
    if (!(n >= 1.0))
        return 1;
    return n >= kMaxBinsPerAxis ? static_cast<int>(kMaxBinsPerAxis) : static_cast<int>(n);
}

} // namespace

int readSizeDistribution(PackerSettings& s, const std::string& fileName)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "r"));
    if (!file)
        logError("RozoDezovaz error: size distribution file %s not found!\n", fileName.c_str());

    SizeClasses& c = s.classes;
    c = SizeClasses();
    s.dmax = 0.0;
    // Negative means that no class has been accepted yet.
    s.dmin = -1.0;
    s.volume = 0.0;
    // Counts are summed in 64 bits so that a damaged file cannot overflow the
    // cumulative table unnoticed.
    std::int64_t total = 0;
    for (;;) {
        double d = 0.0;
        int n = 0;
        int m = 0;
        const int got = std::fscanf(file.get(), "%lf %d %d\n", &d, &n, &m);
        // End of file and text that is not a number both end the reading here.
        if (got < 1)
            break;
        // Skipped lines take no class number, so classes count accepted lines only.
        if (!(d > 0.0) || n <= 0)
            continue;
        if (c.count() >= SizeClasses::maxClasses)
            logError("RozoDezovaz error: size distribution file %s holds more than %d classes!\n", fileName.c_str(),
                     SizeClasses::maxClasses);
        s.dmax = std::max(s.dmax, d);
        s.dmin = s.dmin < 0.0 ? d : std::min(s.dmin, d);
        s.volume += n * 4.0 / 3.0 * kPi * std::pow(d / 2.0, 3);
        total += n;
        if (total > 2147483647)
            logError("RozoDezovaz error: size distribution file %s counts more than 2147483647 spheres!\n",
                     fileName.c_str());
        c.diameter.push_back(d);
        // Holds the plain count of this class until the summation further down.
        c.cumulative.push_back(n);
        c.material.push_back(m);
    }
    file.reset();
    if (c.count() == 0)
        logError("RozoDezovaz error: size distribution file %s holds no size class!\n", fileName.c_str());

    logDebug("The maximal diameter is %.2e and the minimal diameter is %.2e:\n", s.dmax, s.dmin);
    logDebug("The sphere number distribution is:\n");
    for (int j = 0; j < c.count(); ++j)
        logDebug("n%d = %d, ", j + 1, c.cumulative[static_cast<std::size_t>(j) + 1]);
    logDebug("\n");

    if (s.packMode == 1) {
        // Ten times the height the spheres would fill as solid material, but at least twice the
        // wider box edge and three largest diameters. A volume of 0.1 over a 1 x 1 base gives 1,
        // raised to 2; voxels of 0.25 then make 8 layers, nz 9 and boxZ 2.25.
        double h = 10.0 * s.volume / (s.boxX * s.boxY);
        const double wide = 2.0 * std::max(s.boxX, s.boxY);
        if (wide > h)
            h = wide;
        const double layers = std::max(h, 3.0 * s.dmax) / s.voxelLength;
        // Checked before the cast: a few large classes in a narrow box would
        // overflow the voxel count.
        if (!(layers < 2147483646.0)) {
            logError("RozoDezovaz error: the pile of size distribution file %s would be %g voxels high!\n",
                     fileName.c_str(), layers);
            return c.count();
        }
        s.nz = static_cast<int>(layers) + 1;
        s.boxZ = s.nz * s.voxelLength;
        s.finalDiameter = s.dmax;
    }

    s.scFactor = 1.0;
    // Taken before the scaling below, which changes dmax but not dmin.
    const double rho = s.dmax / s.dmin;
    if (s.packMode == 0) {
        const double e = std::min({s.boxX, s.boxY, s.boxZ});
        if (s.dmax > e) {
            // Brings the largest sphere to a hundredth of the shortest edge: dmax 2 in a box of
            // edge 1 gives the factor 0.005 and dmax 0.01.
            s.scFactor = e / (100.0 * s.dmax);
            for (double& d : c.diameter)
                d *= s.scFactor;
            s.dmax *= s.scFactor;
        }
        logDebug("The packing density is %lf\n", s.targetDensity);
        // The sphere number expressed in largest spheres: one of full size and eight of half size
        // give 1 + 8 / 8 = 2.
        double t = 0.0;
        for (int j = 0; j < c.count(); ++j)
            t += std::pow(c.diameter[static_cast<std::size_t>(j)] / s.dmax, 3) * c.cumulative[static_cast<std::size_t>(j) + 1];
        // The largest diameter at which N spheres of these shapes fill the
        // target fraction of the box, with 10 % room.
        s.finalDiameter = 1.1 * std::cbrt(6.0 * s.targetDensity * s.boxX * s.boxY * s.boxZ / (kPi * t));
        logDebug("The largest occurring sphere diameter: %lf\n", s.finalDiameter);
        if (e < s.finalDiameter) {
            s.finalDiameter = e;
            logMessage("Warning: It is not possible to achieve the given packing density!\n");
        }
        s.binsX = binsAlong(s.boxX, s.finalDiameter);
        s.binsY = binsAlong(s.boxY, s.finalDiameter);
        s.binsZ = binsAlong(s.boxZ, s.finalDiameter);
    } else {
        s.binsX = binsAlong(s.boxX, 1.1 * s.finalDiameter);
        s.binsY = binsAlong(s.boxY, 1.1 * s.finalDiameter);
        s.binsZ = binsAlong(s.boxZ, 1.1 * s.finalDiameter);
    }

    // Must follow the log output and the sum t, which both need the separate counts: {0, 1, 2}
    // becomes {0, 1, 3}.
    for (std::size_t j = 1; j < c.cumulative.size(); ++j)
        c.cumulative[j] += c.cumulative[j - 1];

    s.levels = 1;
    if (s.packMode == 0) {
        // One level per halving from the largest to the smallest diameter: a ratio of 5 gives
        // floor(2.32) + 1 = 3.
        int levels = rho <= 1.0 ? 1 : static_cast<int>(std::floor(std::log(rho) / std::log(2.0))) + 1;
        const double o = 2.0 * s.finalDiameter / rho;
        bool found = false;
        // Takes the finest level whose narrowest bin still spans two of the smallest final
        // diameters. With edge 1, final diameter 0.3 and ratio 5, o is 0.12; level 3 gives 1/12,
        // too narrow, and level 2 gives 1/6, which is kept. If none fits, one level remains, with
        // the range of the level-0 bins.
        for (int m = levels; m >= 1; --m) {
            const double f = std::ldexp(1.0, m - 1);
            s.forceRange = std::min({s.boxX / (s.binsX * f), s.boxY / (s.binsY * f), s.boxZ / (s.binsZ * f)});
            logDebug("The range of the force is %lf\n", s.forceRange);
            if (s.forceRange >= o) {
                levels = m;
                found = true;
                break;
            }
        }
        s.levels = found ? levels : 1;
    }
    return c.count();
}

} // namespace tessaro::packer
