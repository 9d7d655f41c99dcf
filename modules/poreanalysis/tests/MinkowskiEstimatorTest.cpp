/*
 * Checks MinkowskiEstimator against bodies whose volume, surface area, mean curvature and Euler
 * number are known in closed form. ball() and body() fill voxel grids, and the tests hand these,
 * or small grids set by hand, to an estimator together with a voxel length, a label and a periodic
 * flag. Densities are multiplied by the domain volume to compare them with the totals of a single
 * body. Curved bodies get tolerances of a few percent for their voxel steps, while flat or purely
 * topological cases must match almost to rounding.
 */
#include "modules/poreanalysis/MinkowskiEstimator.h"

#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tessaro {
namespace {

// Label 1 where the voxel centre lies within r of the grid's centre.
VG ball(int n, double r, int label = 1)
{
    // Only voxels inside the ball are written; the tests on label 0 rely on resize() leaving the
    // others at 0.
    VG vg;
    vg.resize(n, n, n);
    const double c = n / 2.0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const double dx = x + 0.5 - c, dy = y + 0.5 - c, dz = z + 0.5 - c;
                if (dx * dx + dy * dy + dz * dz <= r * r)
                    vg.set(x, y, z, static_cast<unsigned char>(label));
            }
    return vg;
}

TEST(MinkowskiEstimatorTest, BallOfRadiusTwentyHasItsSphereArea)
{
    const double h = 1e-6, r = 20.0;
    const VG vg = ball(48, r);
    for (bool periodic : {false, true}) {
        SCOPED_TRACE(periodic);
        MinkowskiEstimator estimator(vg, h, 1, periodic);
        const double area = 4.0 * M_PI * r * r * h * h;
        EXPECT_NEAR(estimator.surfaceArea(), area, 0.03 * area);
        // 4.19 is about 4/3 pi, so the tolerance is 1 % of the ball's volume.
        EXPECT_NEAR(estimator.volume(), 4.0 / 3.0 * M_PI * r * r * r * h * h * h, 0.01 * std::pow(r * h, 3) * 4.19);
        // A cell spans two neighbouring voxels per axis. Closed, 48 voxels give 47 cells;
        // periodic, the last voxel pairs with the first and gives the 48th.
        const std::uint64_t cells = periodic ? 48u * 48u * 48u : 47u * 47u * 47u;
        EXPECT_EQ(estimator.cellCount(), cells);
        // The density refers to the volume of the cells, not of the voxels, so in the closed case
        // the factor is 47^3 and not 48^3.
        EXPECT_DOUBLE_EQ(estimator.specificSurfaceArea() * double(cells) * h * h * h, estimator.surfaceArea());
        // The complement has the same interface.
        MinkowskiEstimator complement(vg, h, 0, periodic);
        // Both labels see the same crossings, only in the opposite sense, so rounding is the only
        // difference allowed here, unlike the 3 % above.
        EXPECT_NEAR(complement.surfaceArea(), estimator.surfaceArea(), 1e-9 * area);
    }
}

TEST(MinkowskiEstimatorTest, PeriodicShiftsChangeNothingAndSlabsAreExact)
{
    const VG vg = ball(24, 7.0);
    VG shifted;
    shifted.resize(24, 24, 24);
    for (int z = 0; z < 24; ++z)
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                shifted.set((x + 13) % 24, (y + 5) % 24, (z + 20) % 24, vg.get(x, y, z));
    // The ball covers x = 5 to 18; shifted by 13 it covers 18 to 31 and so wraps across the x
    // face. A cell missed or counted twice at that face would change the histogram.
    MinkowskiEstimator a(vg, 1.0, 1, true), b(shifted, 1.0, 1, true);
    EXPECT_EQ(a.histogram(), b.histogram());
    EXPECT_DOUBLE_EQ(a.surfaceArea(), b.surfaceArea());

    // A periodic slab z < 4 of 16^3: two planes of area 256 each; every
    // direction crossing them sees the planes at density 1 / step_z.
    VG slab;
    slab.resize(16, 16, 16);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                slab.set(x, y, z, 1);
    MinkowskiEstimator s(slab, 1.0, 1, true);
    EXPECT_NEAR(s.volumeDensity(), 0.25, 1e-15);
    // Axis-parallel directions miss the planes: S_V = 2 sum_crossing w v / sum w N step.
    const double w[3] = {0.045778, 0.036981, 0.035196};
    const double planes = 2.0 * 256.0;  // crossings per crossing direction
    // Of the 13 directions, those with a z component cross the slab: one axis, four face diagonals
    // and four space diagonals.
    const double num = w[0] * planes + 4 * w[1] * planes + 4 * w[2] * planes;
    // All 13 directions add to the line length, also those parallel to the slab, with steps 1,
    // sqrt(2) and sqrt(3). The quotient comes to about 0.1203, while the plain geometric value is
    // 512 / 4096 = 0.125; the test pins the weighted formula, not the geometry.
    const double den = 4096.0 * (3 * w[0] + 6 * w[1] * std::sqrt(2.0) + 4 * w[2] * std::sqrt(3.0));
    EXPECT_NEAR(s.specificSurfaceArea(), 2.0 * num / den, 1e-12);
}

TEST(MinkowskiEstimatorTest, GridsWithoutCellsGiveZero)
{
    VG thin;
    thin.resize(5, 5, 1);
    thin.set(2, 2, 0, 1);
    MinkowskiEstimator e(thin, 1.0, 1, false);
    // A closed grid one voxel thick has 4 * 4 * 0 cells. The densities must come out as 0 and not
    // as the NaN of a division by the cell count.
    EXPECT_EQ(e.cellCount(), 0u);
    EXPECT_EQ(e.surfaceArea(), 0.0);
    EXPECT_EQ(e.volumeDensity(), 0.0);
}

TEST(MinkowskiEstimatorTest, BallOfRadiusTwentyHasItsIntegralOfMeanCurvature)
{
    const double h = 1e-6, r = 20.0;
    const VG vg = ball(48, r);
    // Periodic, so that the cells fill the whole 48^3 domain that the density is multiplied by
    // below.
    MinkowskiEstimator estimator(vg, h, 1, true);
    const double domain = 48.0 * 48.0 * 48.0 * h * h * h;
    // M = 4 pi r for a ball; the complement's sections curve the other way.
    const double m = 4.0 * M_PI * r * h;
    EXPECT_NEAR(estimator.specificIntegralOfMeanCurvature() * domain, m, 0.05 * m);
    MinkowskiEstimator complement(vg, h, 0, true);
    EXPECT_NEAR(complement.specificIntegralOfMeanCurvature() * domain, -m, 0.05 * m);
    // A flat slab has no mean curvature.
    VG slab;
    slab.resize(8, 8, 8);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                slab.set(x, y, z, 1);
    // The density has the unit 1 / length^2, so the tolerance is scaled by h^2: it is 1e-6 in
    // voxel units.
    EXPECT_NEAR(MinkowskiEstimator(slab, h, 1, true).specificIntegralOfMeanCurvature(), 0.0, 1e-6 / (h * h));
}

// Euler numbers of known bodies in a periodic 24^3 domain.
VG body(const char* kind)
{
    VG vg;
    const int n = 24;
    vg.resize(n, n, n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // 11.5 is the middle of the voxel indices 0 to 23. The bodies all stay clear of
                // the faces, so none touches itself through the periodic wrap. An unknown kind
                // gives an empty grid.
                const double dx = x - 11.5, dy = y - 11.5, dz = z - 11.5;
                const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
                bool in = false;
                if (std::string(kind) == "ball")
                    in = d <= 8.0;
                else if (std::string(kind) == "box")
                    in = x >= 3 && x < 15 && y >= 5 && y < 20 && z >= 2 && z < 9;
                else if (std::string(kind) == "shell")
                    in = d <= 9.0 && d >= 5.0;
                else if (std::string(kind) == "torus") {
                    // Distance from the ring of radius 7 in the plane of the middle; the tube
                    // radius 3 leaves a hole of radius 4.
                    const double ring = std::sqrt(dx * dx + dy * dy) - 7.0;
                    in = ring * ring + dz * dz <= 9.0;
                } else if (std::string(kind) == "two balls")
                    in = std::sqrt((dx - 6) * (dx - 6) + dy * dy + dz * dz) <= 4.0 ||
                         std::sqrt((dx + 6) * (dx + 6) + dy * dy + dz * dz) <= 4.0;
                vg.set(x, y, z, in ? 1 : 0);
            }
    return vg;
}

TEST(MinkowskiEstimatorTest, EulerNumbersOfBallBoxShellAndTorus)
{
    const struct
    {
        const char* kind;
        // Bodies minus tunnels plus cavities: the shell has one body and one cavity, 1 + 1 = 2,
        // and the torus one body and one tunnel, 1 - 1 = 0.
        int euler;
    } cases[] = {{"ball", 1}, {"box", 1}, {"shell", 2}, {"torus", 0}, {"two balls", 2}};
    const double h = 1e-6, domain = 24.0 * 24.0 * 24.0 * h * h * h;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const VG vg = body(c.kind);
        MinkowskiEstimator e(vg, h, 1, true);
        EXPECT_EQ(e.eulerNumber6Z(), c.euler);
        // The bodies are thick enough for face and corner neighbourhoods to agree; the diagonal
        // voxels in the next test separate the two.
        EXPECT_EQ(e.eulerNumber26Z(), c.euler);
        EXPECT_DOUBLE_EQ(e.averagedEulerNumber6(), c.euler);
        EXPECT_DOUBLE_EQ(e.averagedEulerNumber26(), c.euler);
        EXPECT_NEAR(e.eulerNumberDensity6Z() * domain, c.euler, 1e-9);
        // By Gauss-Bonnet the total curvature of a body's surface is 4 pi times the body's Euler
        // number, so the shell's two spheres give 8 pi.
        EXPECT_NEAR(e.specificIntegralOfTotalCurvature26() * domain, 4.0 * M_PI * c.euler, 1e-9);
    }
}

TEST(MinkowskiEstimatorTest, ConnectivityDecidesTheEulerNumberOfDiagonalVoxels)
{
    // Two voxels touching at a corner: two bodies with faces, one with corners.
    // Inside a periodic empty domain the complement is one connected body.
    VG vg;
    // Voxels 2 and 3 leave two empty layers at each face, so the pair does not meet its periodic
    // image.
    vg.resize(6, 6, 6);
    vg.set(2, 2, 2, 1);
    vg.set(3, 3, 3, 1);
    MinkowskiEstimator e(vg, 1.0, 1, true);
    EXPECT_EQ(e.eulerNumber6Z(), 2);
    EXPECT_EQ(e.eulerNumber26Z(), 1);
    EXPECT_DOUBLE_EQ(e.averagedEulerNumber6(), 2.0);
    EXPECT_DOUBLE_EQ(e.averagedEulerNumber26(), 1.0);

    // An empty label has nothing to count.
    MinkowskiEstimator none(vg, 1.0, 7, true);
    // Label 7 does not occur in the grid, so the counts and the curvature must be exactly 0.
    EXPECT_EQ(none.eulerNumber6Z(), 0);
    EXPECT_EQ(none.eulerNumber26Z(), 0);
    EXPECT_EQ(none.specificIntegralOfMeanCurvature(), 0.0);
}

}  // namespace
}  // namespace tessaro
