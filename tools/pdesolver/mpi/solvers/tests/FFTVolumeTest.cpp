/*
 * Checks the FFT-based Poisson solver of FFTVolume, its slab layout and its exchange with overlap
 * volumes. Right-hand sides are built from global indices, solved in place and compared with known
 * eigenmodes or put back through the seven-point difference. The divergence and copy tests compare
 * with the same formulas evaluated at the neighbouring cell. Deviations are found on the own
 * planes and then reduced over all processes, so every process judges the same number and has to
 * reach each reduction, even without a plane of its own.
 */
#include "tools/pdesolver/mpi/solvers/FFTVolume.h"

#include "core/errors/FatalError.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/mpi/core/CollectiveError.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace tessaro::pdesolver::mpi {
namespace {

using Field = std::function<double(std::uint64_t, std::uint64_t, std::uint64_t)>;

// The first two grids have a different spacing on each axis, so that a mixed-up axis shows in the
// result.
struct Grid
{
    std::uint64_t nx, ny, nz;
    double hx, hy, hz;
};

// nx = 10 and 9 divide by neither 4 nor (9) 2; nx = 3 leaves a process of
// four without planes; ny and nz odd and even.
const Grid grids[] = {
    {10, 7, 6, 1.0, 0.5, 2.0},
    {9, 6, 7, 0.7, 1.3, 1.0},
    {3, 4, 5, 1.0, 1.0, 1.0},
};

double globalMax(double local)
{
    // The reduction is collective, so each process must call this equally often; all of them get
    // the same maximum and come to the same verdict.
    double result = 0.0;
    MPI_Allreduce(&local, &result, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    return result;
}

double globalSum(double local)
{
    double result = 0.0;
    MPI_Allreduce(&local, &result, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    return result;
}

void fill(FFTVolume& volume, const Field& f)
{
    for (std::uint64_t i = 0; i < volume.localCount(); ++i)
        for (std::uint64_t y = 0; y < volume.ny(); ++y)
            for (std::uint64_t z = 0; z < volume.nz(); ++z)
                volume.at(i, y, z) = f(volume.slabOffset() + i, y, z);
}

// Largest |volume - f| over all processes.
double maxDeviation(const FFTVolume& volume, const Field& f)
{
    // Starting from 0 lets a process without planes join the reduction without affecting it.
    double worst = 0.0;
    for (std::uint64_t i = 0; i < volume.localCount(); ++i)
        for (std::uint64_t y = 0; y < volume.ny(); ++y)
            for (std::uint64_t z = 0; z < volume.nz(); ++z)
                worst = std::max(worst, std::fabs(volume.at(i, y, z) - f(volume.slabOffset() + i, y, z)));
    return globalMax(worst);
}

// Own planes from f; overlaps exchanged (none on one process, as the solver has it).
void fill(OverlapVolumeD& field, const Field& f)
{
    // Own planes follow the lower overlap planes in local numbering, so own plane i sits at
    // lowerOverlap() + i and has global index firstPlane() + i.
    for (std::uint64_t i = 0; i < field.ownPlanes(); ++i)
        for (std::uint64_t y = 0; y < field.ny(); ++y)
            for (std::uint64_t z = 0; z < field.nz(); ++z)
                *field.at(field.lowerOverlap() + i, y, z) = f(field.firstPlane() + i, y, z);
    field.exchangeOverlap();
}

std::uint64_t overlapWidth()
{
    return worldSize() > 1 ? 1 : 0;
}

// (2/h^2)(cos(2 pi m / n) - 1): the periodic second difference of mode m.
double lambda(int m, std::uint64_t n, double h)
{
    // For m = 1, n = 4 and h = 1 this is 2 * (0 - 1) = -2; for m = 0 it is 0, which is why the
    // mean needs separate treatment in the solver.
    return 2.0 / (h * h) * (std::cos(2.0 * std::numbers::pi * m / static_cast<double>(n)) - 1.0);
}

TEST(FFTVolumeTest, PadsRowsToAMultipleOfTheProcesses)
{
    // The expected values agree with 2 * (n / 2 + 1) in integer division, the room an in-place
    // real transform needs, with rows then rounded up to a multiple of the process count. Seven
    // rows need 8, which three processes raise to 9 and four leave at 8.
    EXPECT_EQ(FFTVolume::paddedRows(7, 3), 9u);
    EXPECT_EQ(FFTVolume::paddedRows(7, 4), 8u);
    EXPECT_EQ(FFTVolume::paddedRows(6, 3), 9u);
    EXPECT_EQ(FFTVolume::paddedRows(6, 1), 8u);
    EXPECT_EQ(FFTVolume::paddedColumns(5), 6u);
    EXPECT_EQ(FFTVolume::paddedColumns(6), 8u);
}

TEST(FFTVolumeTest, HoldsTheSlabOfTheOverlapVolumesAndRegistersItsArrays)
{
    // Taken before the inner block, whose end destroys both volumes, so that the last check can
    // show that their bookings are gone.
    const std::uint64_t before = MemoryTracker::instance().current();
    {
        FFTVolume volume(10, 7, 6, 1, 1, 1, true, 0, 0, 0, 0);
        OverlapVolumeD field(10, 7, 6, 1, 1);
        EXPECT_EQ(volume.localCount(), field.ownPlanes());
        EXPECT_EQ(volume.slabOffset(), field.firstPlane());
        const std::uint64_t planeDoubles = volume.nyp() * volume.nzp();
        // The end of the first process's block serves as the plane count on every process, so the
        // expected size is the same even where localCount() is smaller.
        const std::uint64_t maxCount = partitionBounds(10, worldSize())[1];
        EXPECT_EQ(MemoryTracker::instance().entries().at(&volume).bytes,
                  (maxCount * planeDoubles + planeDoubles + 10 * volume.nzp()) * 8);
        EXPECT_STREQ(MemoryTracker::instance().entries().at(&volume).label, "FFTVolume");
    }
    EXPECT_EQ(MemoryTracker::instance().current(), before);
}

// The eigenvalues use the period of each axis's extension: n for a
// periodic axis, 2n + 2 about the points outside both ends (type 1), 2n
// about the half-way points (type 2); N is their product.
TEST(FFTVolumeTest, PeriodLengthsFollowTheBoundaryTypes)
{
    struct Case
    {
        int typeZ;
        std::uint64_t lz;
    };
    // With nz = 5, type 1 gives 2 * 5 + 2 = 12 and type 2 gives 2 * 5 = 10. The x and y axes stay
    // periodic, so the normalisation is 60, 144 and 120 in turn.
    for (const Case c : {Case{0, 5}, Case{1, 12}, Case{2, 10}}) {
        FFTVolume volume(4, 3, 5, 1, 1, 1, true, 0, 0, c.typeZ, 0);
        EXPECT_EQ(volume.lx(), 4u) << c.typeZ;
        EXPECT_EQ(volume.ly(), 3u) << c.typeZ;
        EXPECT_EQ(volume.lz(), c.lz) << c.typeZ;
        EXPECT_EQ(volume.normalisation(), 4.0 * 3.0 * static_cast<double>(c.lz)) << c.typeZ;
    }
}

// u = a sum of periodic eigenmodes plus a constant; f = L u, the constant
// passing as the mean. The same answer on every process count.
TEST(FFTVolumeTest, SolvesThePeriodicPoissonEquationForEigenmodes)
{
    for (const Grid& g : grids) {
        const double twoPi = 2.0 * std::numbers::pi;
        auto modeX = [&](std::uint64_t x) { return std::cos(twoPi * double(x) / double(g.nx)); };
        auto modeY = [&](std::uint64_t y) { return std::sin(twoPi * 2.0 * double(y) / double(g.ny) + 0.3); };
        auto modeZ = [&](std::uint64_t z) { return std::cos(twoPi * double(z) / double(g.nz) - 0.2); };
        // Each wave number must match its mode above: modeY runs through two periods and so takes
        // m = 2. The phase shifts do not alter the eigenvalues.
        const double lx = lambda(1, g.nx, g.hx), ly = lambda(2, g.ny, g.hy), lz = lambda(1, g.nz, g.hz);
        const double mean = 0.75;
        const Field u = [&](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
            return mean + 2.0 * modeX(x) + 0.5 * modeY(y) - 1.5 * modeX(x) * modeZ(z);
        };
        // Each mode of u is multiplied by its own eigenvalue. The product of an x and a z mode
        // takes the sum lx + lz, because the second differences along the axes add up.
        const Field f = [&](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
            return mean + 2.0 * lx * modeX(x) + 0.5 * ly * modeY(y) - 1.5 * (lx + lz) * modeX(x) * modeZ(z);
        };
        FFTVolume volume(g.nx, g.ny, g.nz, g.hx, g.hy, g.hz, true, 0, 0, 0, 0);
        fill(volume, f);
        EXPECT_TRUE(volume.applyPoisson(true, true));
        EXPECT_LT(maxDeviation(volume, u), 1e-12) << g.nx << "x" << g.ny << "x" << g.nz;
    }
}

TEST(FFTVolumeTest, ConstantRightHandSideComesBackUnchanged)
{
    // A constant has eigenvalue 0 and cannot be divided by it, so the solver has to pass it
    // through.
    FFTVolume volume(10, 7, 5, 1, 1, 1, false, 0, 0, 0, 0);
    const Field c = [](std::uint64_t, std::uint64_t, std::uint64_t) { return 3.25; };
    fill(volume, c);
    volume.applyPoisson(true, true);
    EXPECT_LT(maxDeviation(volume, c), 1e-13);
}

// A rough right-hand side: the seven-point Laplacian of the solution gives
// it back without its mean.
TEST(FFTVolumeTest, SolutionSatisfiesTheSevenPointEquation)
{
    for (const Grid& g : grids) {
        // The values look irregular but depend on the global indices alone, so every division into
        // slabs gets the same field. They run from -1 to 0.998 in steps of 0.002.
        const Field f = [](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
            const std::uint64_t h = (x * 73856093u) ^ (y * 19349663u) ^ (z * 83492791u);
            return double(h % 1000) / 500.0 - 1.0;
        };
        FFTVolume volume(g.nx, g.ny, g.nz, g.hx, g.hy, g.hz, true, 0, 0, 0, 0);
        fill(volume, f);
        // The mean has to be taken before applyPoisson, which overwrites the right-hand side with
        // the solution. Periodic second differences sum to zero, so only the part without the mean
        // can be reproduced.
        double sum = 0.0;
        for (std::uint64_t i = 0; i < volume.localCount(); ++i)
            for (std::uint64_t y = 0; y < g.ny; ++y)
                for (std::uint64_t z = 0; z < g.nz; ++z)
                    sum += volume.at(i, y, z);
        const double mean = globalSum(sum) / double(g.nx * g.ny * g.nz);
        volume.applyPoisson(true, true);

        // One overlap plane on each side, even on a single process, so that l - 1 and l + 1 exist
        // for every own plane; copyToOverlap has to fill them too.
        OverlapVolumeD u(g.nx, g.ny, g.nz, 1, 1);
        volume.copyToOverlap(u);
        double worst = 0.0;
        for (std::uint64_t i = 0; i < u.ownPlanes(); ++i) {
            const std::uint64_t l = i + 1;
            for (std::uint64_t y = 0; y < g.ny; ++y)
                for (std::uint64_t z = 0; z < g.nz; ++z) {
                    // Adding ny - 1 instead of subtracting 1 avoids an unsigned wrap: for ny = 7,
                    // y = 0 gives 6.
                    const std::uint64_t yp = (y + 1) % g.ny, ym = (y + g.ny - 1) % g.ny;
                    const std::uint64_t zp = (z + 1) % g.nz, zm = (z + g.nz - 1) % g.nz;
                    const double c = *u.at(l, y, z);
                    const double lap = (*u.at(l + 1, y, z) - 2 * c + *u.at(l - 1, y, z)) / (g.hx * g.hx) +
                                       (*u.at(l, yp, z) - 2 * c + *u.at(l, ym, z)) / (g.hy * g.hy) +
                                       (*u.at(l, y, zp) - 2 * c + *u.at(l, y, zm)) / (g.hz * g.hz);
                    worst = std::max(worst, std::fabs(lap - (f(u.firstPlane() + i, y, z) - mean)));
                }
        }
        EXPECT_LT(globalMax(worst), 1e-10) << g.nx << "x" << g.ny << "x" << g.nz;
    }
}

// The indices 0, 1 and 2 stand for x, y and z; an axis with both flags false is periodic.
struct DivergenceCase
{
    std::array<bool, 3> given;
    std::array<bool, 3> closed;
};

// Staggered face velocities from smooth functions; the expected divergence
// takes the high face of the last layer along an axis from the face values
// (given), as 0 (closed) or periodically from face 0.
TEST(FFTVolumeTest, AddsThePeriodicOrBoundedDivergence)
{
    const Grid g{10, 7, 6, 1.0, 0.5, 2.0};
    const Field fu = [](std::uint64_t x, std::uint64_t y, std::uint64_t z) { return std::sin(0.3 * x + 0.1 * y) + 0.01 * z; };
    const Field fv = [](std::uint64_t x, std::uint64_t y, std::uint64_t z) { return std::cos(0.2 * y * y + 0.5 * x) - 0.02 * z; };
    const Field fw = [](std::uint64_t x, std::uint64_t y, std::uint64_t z) { return 0.1 * x * z + std::sin(double(y + z)); };
    // Face values: x at (y, z), y at (x, z), z at (x, y), in global indices.
    auto faceX = [](std::uint64_t y, std::uint64_t z) { return 0.25 + 0.1 * y - 0.05 * z; };
    auto faceY = [](std::uint64_t x, std::uint64_t z) { return -0.5 + 0.01 * x + 0.2 * z; };
    auto faceZ = [](std::uint64_t x, std::uint64_t y) { return 0.125 * x - 0.3 * y; };

    const DivergenceCase cases[] = {
        {{false, false, false}, {false, false, false}},
        {{true, false, false}, {false, false, false}},
        {{false, true, false}, {false, false, false}},
        {{false, false, true}, {false, false, false}},
        {{false, false, false}, {true, true, true}},
    };
    const std::uint64_t width = overlapWidth();
    OverlapVolumeD u(g.nx, g.ny, g.nz, width, width), v(g.nx, g.ny, g.nz, width, width), w(g.nx, g.ny, g.nz, width, width);
    fill(u, fu);
    fill(v, fv);
    fill(w, fw);
    for (const DivergenceCase& c : cases) {
        // At most one axis per case is given, as there is a single buffer of face values; -1 means
        // that none is.
        const int axis = c.given[0] ? 0 : c.given[1] ? 1 : c.given[2] ? 2 : -1;
        // Large enough for each of the three layouts: z and y for the x face, z and local plane
        // for the y face, y and local plane for the z face.
        Vector faces(std::max({g.ny * g.nz, g.nz * u.localPlanes(), g.ny * u.localPlanes()}));
        for (std::uint64_t l = 0; l < u.localPlanes(); ++l) {
            // Overlap planes get the global index of the plane they mirror. With firstPlane() = 0
            // and one overlap plane, l = 0 gives (0 + 10 + 0 - 1) % 10 = 9.
            const std::uint64_t x = (u.firstPlane() + g.nx + l - u.lowerOverlap()) % g.nx;
            for (std::uint64_t k = 0; k < std::max(g.ny, g.nz); ++k) {
                // The x face has no x index, so one pass at l = 0 fills it. As k runs to the
                // larger of ny and nz, each layout guards its own range.
                if (axis == 0 && l == 0)
                    for (std::uint64_t y = 0; y < g.ny && k < g.nz; ++y)
                        *faces.at(k + g.nz * y) = faceX(y, k);
                if (axis == 1 && k < g.nz)
                    *faces.at(k + g.nz * l) = faceY(x, k);
                if (axis == 2 && k < g.ny)
                    *faces.at(k + g.ny * l) = faceZ(x, k);
            }
        }
        // Only the first case is periodic throughout and takes addDivergence; the other four go
        // through addDivergenceBounded.
        const bool bounded = axis >= 0 || c.closed[0];
        const Field expected = [&](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
            auto high = [&](int a, double periodic, double faceValue) {
                return c.given[a] ? faceValue : c.closed[a] ? 0.0 : periodic;
            };
            // The high face of a cell is the low face of its neighbour, so only the last layer,
            // which has none, needs the choice made in high. For a closed x axis, cell 9 gets (0 -
            // fu(9, y, z)) / hx.
            const double ux = x + 1 == g.nx ? high(0, fu(0, y, z), faceX(y, z)) : fu(x + 1, y, z);
            const double vy = y + 1 == g.ny ? high(1, fv(x, 0, z), faceY(x, z)) : fv(x, y + 1, z);
            const double wz = z + 1 == g.nz ? high(2, fw(x, y, 0), faceZ(x, y)) : fw(x, y, z + 1);
            return 1.0 + (ux - fu(x, y, z)) / g.hx + (vy - fv(x, y, z)) / g.hy + (wz - fw(x, y, z)) / g.hz;
        };
        FFTVolume volume(g.nx, g.ny, g.nz, g.hx, g.hy, g.hz, true, 0, 0, 0, 0);
        // Starting from ones shows that the divergence is added to the volume and does not replace
        // it.
        fill(volume, [](std::uint64_t, std::uint64_t, std::uint64_t) { return 1.0; });
        if (bounded)
            volume.addDivergenceBounded(u, v, w, g.hx, g.hy, g.hz, c.given, c.closed, faces);
        else
            volume.addDivergence(u, v, w, g.hx, g.hy, g.hz);
        EXPECT_LT(maxDeviation(volume, expected), 1e-12) << "given axis " << axis << ", closed " << c.closed[0];
    }
}

TEST(FFTVolumeTest, CopyToOverlapFillsOwnAndOverlapPlanes)
{
    FFTVolume volume(10, 3, 4, 1, 1, 1, true, 0, 0, 0, 0);
    const Field f = [](std::uint64_t x, std::uint64_t y, std::uint64_t z) { return 100.0 * x + 10.0 * y + z; };
    fill(volume, f);
    OverlapVolumeD target(10, 3, 4, 1, 1);
    volume.copyToOverlap(target);
    for (std::uint64_t l = 0; l < target.localPlanes(); ++l) {
        // Local plane 0 is the overlap below, so a slab starting at plane 0 must hold plane 9
        // there.
        const std::uint64_t x = (target.firstPlane() + 10 + l - 1) % 10;
        for (std::uint64_t y = 0; y < 3; ++y)
            for (std::uint64_t z = 0; z < 4; ++z)
                ASSERT_EQ(*target.at(l, y, z), f(x, y, z)) << "local plane " << l;
    }
    FFTVolume back(10, 3, 4, 1, 1, 1, true, 0, 0, 0, 0);
    back.copyFromOverlap(target);
    // The values are only copied, never computed with, so the round trip has to be exact.
    EXPECT_EQ(maxDeviation(back, f), 0.0);
}

TEST(FFTVolumeTest, RefusesAFieldOfAnotherSize)
{
    FFTVolume volume(10, 3, 4, 1, 1, 1, true, 0, 0, 0, 0);
    // Both volumes have 120 cells, with ny and nz swapped, so comparing the total count alone
    // would not notice the difference.
    OverlapVolumeD other(10, 4, 3, 1, 1);
    // Every process finds the mismatch alike: each ends the run itself, none
    // aborts the job before rank 0 has reported.
    for (bool toOverlap : {true, false}) {
        try {
            if (toOverlap)
                volume.copyToOverlap(other);
            else
                volume.copyFromOverlap(other);
            // Reached only if the copy did not throw; FAIL then records the failure and leaves the
            // test.
            FAIL() << "no error";
        } catch (const CollectiveError& error) {
            EXPECT_STREQ(error.what(), "The size of FFT volume is not equal to Overlap volume!\n");
        }
    }
    // Sine forms exist along z only, and no type beyond 2.
    EXPECT_THROW(FFTVolume(4, 4, 4, 1, 1, 1, true, 1, 0, 0, 0), FatalError);
    EXPECT_THROW(FFTVolume(4, 4, 4, 1, 1, 1, true, 0, 2, 0, 0), FatalError);
    EXPECT_THROW(FFTVolume(4, 4, 4, 1, 1, 1, true, 0, 0, 3, 0), FatalError);
}

} // namespace
} // namespace tessaro::pdesolver::mpi
