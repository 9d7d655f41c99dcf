/*
 * Checks the padded Poisson volume and its row kernels against results obtained another way: a
 * stencil applied to a known field, a closed-form eigenmode, or a plainer path through the same
 * code. Fields travel packed, without padding: load() spreads one into the padded layout, a solve
 * overwrites it in place, and unload() collects the cells again, so a further solve on the same
 * input needs a fresh load. The kernel tests skip the volume and work on plain vectors, mostly
 * comparing bytes. Several tests set the OpenMP team size, which is state shared by the whole
 * process. The death tests build their volume in a child process and expect exit code 1 with a
 * given message.
 */
#include "tools/pdesolver/solvers/FFTVolume.h"

#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/solvers/SpectralKernels.h"
#include "tools/pdesolver/solvers/tests/LaplacianStencil.h"

#include "core/testsupport/ProgramBoundary.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

namespace tessaro::pdesolver {
namespace {

using testing::Axis;

// Values lie in [-1, 1) and depend only on the seed and the count, so a test can ask for the same
// field again and a failure repeats from run to run.
std::vector<double> randomField(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> g(count);
    for (double& v : g)
        v = value(generator);
    return g;
}

void load(FFTVolume& volume, const std::vector<double>& f)
{
    // The loops below write only x < nx and y < ny. Clearing first keeps what an earlier solve
    // left in the padding columns and rows out of the next one.
    volume.clear();
    // Source and target have different strides. On a 4x7x3 grid padded to 6x8, cell (1, 2, 1) is
    // read from f[1 + 4*(2 + 7*1)] = f[37] and written to data[1 + 6*(2 + 8*1)] = data[61].
    for (std::uint64_t z = 0; z < volume.nz; ++z)
        for (std::uint64_t y = 0; y < volume.ny; ++y)
            for (std::uint64_t x = 0; x < volume.nx; ++x)
                volume.data[x + volume.px * (y + volume.py * z)] = f[x + volume.nx * (y + volume.ny * z)];
}

// The reverse of load(): the result is packed with row length nx, so two unloaded vectors can be
// compared whole without the padding, whose content after a solve is not part of the solution.
std::vector<double> unload(const FFTVolume& volume)
{
    std::vector<double> out(volume.cellCount);
    for (std::uint64_t z = 0; z < volume.nz; ++z)
        for (std::uint64_t y = 0; y < volume.ny; ++y)
            for (std::uint64_t x = 0; x < volume.nx; ++x)
                out[x + volume.nx * (y + volume.ny * z)] = volume.at(x, y, z);
    return out;
}

double maxAbs(const std::vector<double>& a)
{
    // Starting at 0 gives 0 for an empty vector. A NaN element leaves m as it was, because
    // std::max(m, NaN) compares false and returns its first argument; the result is a scale for
    // tolerances, not a check for NaN.
    double m = 0.0;
    for (double v : a)
        m = std::max(m, std::fabs(v));
    return m;
}

TEST(FFTVolumeTest, PadsRowsToEvenLengthPlusTwoAndRegistersItsBytes)
{
    struct Case
    {
        std::uint64_t nx, ny, nz, px, py;
    };
    // The expected sizes follow 2*(n/2 + 1) in integer division: 4 gives 6, 5 gives 6, 7 gives 8
    // and 1 gives 2. An odd length thus gains one element and an even length two.
    for (const Case& c : {Case{4, 7, 3, 6, 8}, Case{5, 4, 2, 6, 6}, Case{1, 1, 1, 2, 2}}) {
        FFTVolume volume({c.nx, c.ny, c.nz}, {1.0, 1.0, 1.0}, true, {0, 0, 0}, 1);
        EXPECT_EQ(volume.px, c.px) << c.nx;
        EXPECT_EQ(volume.py, c.py) << c.ny;
        EXPECT_EQ(volume.pz, c.nz);
        const auto& entries = MemoryTracker::instance().entries();
        const auto entry = entries.find(&volume);
        // The assertion ends the test when the entry is absent, since the next two lines
        // dereference the iterator.
        ASSERT_NE(entry, entries.end());
        EXPECT_STREQ(entry->second.label, "FFTVolume");
        // The registered size is the padded volume plus one more padded row per plane. For the
        // first case that is (3*8 + 3)*6 = 162 doubles, 1296 bytes.
        EXPECT_EQ(entry->second.bytes, (c.nz * c.py + c.nz) * c.px * 8);
    }
    // The counts are compared with a baseline rather than with zero, so entries held by other
    // objects in the process do not matter. The volumes of the loop above have already been
    // destroyed here.
    const std::size_t before = MemoryTracker::instance().entries().size();
    const std::uint64_t bytesBefore = MemoryTracker::instance().current();
    {
        // The enclosing block ends this volume's life before the last two checks, which then see
        // whether its destruction took back both the entry and the bytes.
        FFTVolume gone({3, 3, 3}, {1.0, 1.0, 1.0}, true, {0, 0, 0}, 1);
        EXPECT_EQ(MemoryTracker::instance().entries().size(), before + 1);
    }
    EXPECT_EQ(MemoryTracker::instance().entries().size(), before);
    EXPECT_EQ(MemoryTracker::instance().current(), bytesBefore);
}

// Maps the integer kinds the volume takes to the stencil helper's axes. Everything other than 0
// and 1 becomes OddAboutFaces, so an invalid kind would not be noticed here; the cases below use 0
// to 2.
Axis axisOfKind(std::int32_t kind)
{
    return kind == 0 ? Axis::Periodic : kind == 1 ? Axis::ZeroOutside : Axis::OddAboutFaces;
}

// f = L g under the axis kinds must come back as g (periodic: g minus its
// mean, which L cannot see), for every mode of the grid at once. The
// unscreened solve gives the same bits.
TEST(FFTVolumeTest, InvertsTheDiscreteLaplacianForEveryAxisKind)
{
    struct Case
    {
        std::int32_t kind[3];
        std::uint64_t n[3];
        double h[3];
    };
    // No case has more than one non-periodic axis, because the volume refuses two. The sizes mix
    // odd and even lengths, since these pad differently, and include axes of a single cell; the
    // unequal spacings would expose a swapped axis.
    const Case cases[] = {
        {{0, 0, 0}, {8, 6, 4}, {1.0, 1.0, 1.0}},  {{0, 0, 0}, {5, 7, 3}, {0.5, 1.5, 2.0}},
        {{1, 0, 0}, {6, 4, 5}, {1.0, 1.0, 1.0}},  {{1, 0, 0}, {7, 5, 2}, {2.0, 0.7, 1.3}},
        {{2, 0, 0}, {6, 5, 4}, {1.0, 1.0, 1.0}},  {{2, 0, 0}, {5, 8, 3}, {0.8, 1.1, 0.6}},
        {{0, 0, 0}, {1, 6, 4}, {1.0, 1.0, 1.0}},  {{2, 0, 0}, {4, 1, 1}, {1.0, 1.0, 1.0}},
        {{0, 2, 0}, {6, 5, 4}, {1.0, 1.0, 1.0}},  {{0, 2, 0}, {7, 4, 3}, {0.8, 1.3, 0.6}},
        {{0, 1, 0}, {5, 6, 3}, {1.0, 0.5, 1.0}},  {{0, 2, 0}, {4, 1, 3}, {1.0, 1.0, 1.0}},
        {{0, 0, 2}, {6, 5, 4}, {1.0, 1.0, 1.0}},  {{0, 0, 2}, {5, 3, 7}, {0.7, 1.2, 0.9}},
        {{0, 0, 1}, {4, 6, 5}, {1.0, 1.0, 2.0}},  {{0, 0, 2}, {3, 4, 1}, {1.0, 1.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kinds " << c.kind[0] << c.kind[1] << c.kind[2] << " grid "
                                          << c.n[0] << "x" << c.n[1] << "x" << c.n[2]);
        const std::int64_t n[3] = {std::int64_t(c.n[0]), std::int64_t(c.n[1]), std::int64_t(c.n[2])};
        const Axis axes[3] = {axisOfKind(c.kind[0]), axisOfKind(c.kind[1]), axisOfKind(c.kind[2])};
        // Only the fully periodic operator maps a constant to zero. With one axis of another kind
        // L is invertible, so g must come back whole and its mean stays in.
        const bool periodic = c.kind[0] == 0 && c.kind[1] == 0 && c.kind[2] == 0;
        std::vector<double> g = randomField(c.n[0] * c.n[1] * c.n[2], 7);
        if (periodic) {
            double mean = 0.0;
            for (double v : g)
                mean += v;
            mean /= double(g.size());
            for (double& v : g)
                v -= mean;
        }
        // The right-hand side comes from applying the stencil to g in real space, not from the
        // volume's own transforms, so a wrong eigenvalue cannot cancel out of the comparison.
        const std::vector<double> f = testing::discreteLaplacian(g, n, c.h, axes);

        FFTVolume volume({c.n[0], c.n[1], c.n[2]}, {c.h[0], c.h[1], c.h[2]}, true,
                         {c.kind[0], c.kind[1], c.kind[2]}, 1);
        load(volume, f);
        volume.applyPoisson(true, true);
        const std::vector<double> u = unload(volume);
        for (std::size_t i = 0; i < g.size(); ++i)
            ASSERT_NEAR(u[i], g[i], 1e-11 * maxAbs(g)) << "cell " << i;
        // The first solve replaced the right-hand side with its solution, so f has to be loaded
        // again before the second path is run.
        load(volume, f);
        volume.solveInPlace();
        // Vector equality compares element by element with no tolerance, though it counts -0.0 and
        // 0.0 as equal.
        EXPECT_EQ(unload(volume), u);
    }
}

TEST(FFTVolumeTest, SineModeComesBackDividedByItsEigenvalue)
{
    // u = sin(pi (k+1)(x+1/2)/nx) cos(2 pi m y/ny) is an eigenvector of L with
    // odd reflection about the x faces; the solve must return u / lambda.
    const std::uint64_t nx = 6, ny = 4, nz = 2;
    const double hx = 0.5, hy = 1.0, hz = 1.0;
    const int k = 2, m = 1;
    const double pi = std::acos(-1.0);
    // With these numbers cos(pi*3/6) and cos(2*pi/4) are both 0, so lambda = 2*(0 - 1)/0.25 + 2*(0
    // - 1)/1 = -8 - 2 = -10. The mode is constant in z, so that axis adds nothing.
    const double lambda = 2.0 * (std::cos(pi * (k + 1) / double(nx)) - 1.0) / (hx * hx)
                          + 2.0 * (std::cos(2.0 * pi * m / double(ny)) - 1.0) / (hy * hy);
    std::vector<double> u(nx * ny * nz);
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x)
                u[x + nx * (y + ny * z)] = std::sin(pi * (k + 1) * (x + 0.5) / double(nx))
                                           * std::cos(2.0 * pi * m * y / double(ny));
    FFTVolume volume({nx, ny, nz}, {hx, hy, hz}, false, {2, 0, 0}, 1);
    load(volume, u);
    volume.applyPoisson(true, true);
    const std::vector<double> result = unload(volume);
    // An absolute tolerance is enough here: |u| is at most 1 and |lambda| is 10, so no expected
    // value exceeds 0.1.
    for (std::size_t i = 0; i < u.size(); ++i)
        EXPECT_NEAR(result[i], u[i] / lambda, 1e-13);
}

TEST(FFTVolumeTest, PeriodicVolumeKeepsTheMeanOfTheRightHandSide)
{
    FFTVolume volume({4, 5, 3}, {1.0, 2.0, 0.5}, true, {0, 0, 0}, 1);
    // A constant field lies wholly in the mode whose three eigenvalues add up to zero. Dividing by
    // that sum would give infinity or NaN; the mode is left as it is instead, so 2.5 returns as
    // 2.5.
    load(volume, std::vector<double>(60, 2.5));
    volume.applyPoisson(true, true);
    for (double v : unload(volume))
        EXPECT_NEAR(v, 2.5, 1e-14);

    // A zero right-hand side has to give exactly zero in every cell, hence the comparison without
    // tolerance.
    volume.clear();
    volume.applyPoisson(true, true);
    for (double v : unload(volume))
        EXPECT_EQ(v, 0.0);
}

TEST(FFTVolumeTest, GivesTheSameSolutionForOneAndSeveralThreads)
{
    // The grid has 24*20*18 = 8640 cells, more than the 4096 above which the kernels open a
    // parallel region, so the run with four threads really does divide the loops.
    const std::uint64_t nx = 24, ny = 20, nz = 18;
    const std::vector<double> f = randomField(nx * ny * nz, 3);
    for (std::int32_t kind : {0, 1, 2}) {
        std::vector<double> results[2];
        for (int run = 0; run < 2; ++run) {
            const int threads = run == 0 ? 1 : 4;
            // The team size is given twice, to the OpenMP runtime here and to the volume's
            // constructor below, and the two are kept equal.
            omp_set_num_threads(threads);
            FFTVolume volume({nx, ny, nz}, {1.0, 1.0, 1.0}, true, {kind, 0, 0}, unsigned(threads));
            load(volume, f);
            volume.applyPoisson(true, true);
            results[run] = unload(volume);
        }
        const double scale = maxAbs(results[0]);
        // Runs with different thread counts are held to 1e-12 of the largest value, not to equal
        // bits. Scaling by that value keeps the check meaningful whatever the size of the
        // solution.
        for (std::size_t i = 0; i < f.size(); ++i)
            ASSERT_NEAR(results[1][i], results[0][i], 1e-12 * scale) << "kind " << kind;
    }
}

// The plane work of a solve: every plane filled before its transforms, read
// once after its own backward transforms, every pair read once after both
// of its planes, on any team size and with runs of planes that split
// unevenly; the solution keeps the bits of the plain solve.
TEST(FFTVolumeTest, PlaneWorkFillsAndReadsEveryPlaneAroundTheSameSolve)
{
    struct Case
    {
        std::array<std::int32_t, 3> kind;
        std::array<std::uint64_t, 3> n;
    };
    // Thirteen planes leave a remainder over both three and four threads, and the grids of one and
    // two planes have fewer planes than the larger teams have threads.
    const Case cases[] = {{{0, 0, 0}, {6, 5, 13}}, {{2, 0, 0}, {5, 4, 9}}, {{0, 1, 0}, {4, 6, 7}},
                          {{0, 0, 2}, {5, 3, 11}}, {{0, 0, 0}, {4, 3, 1}}, {{0, 0, 1}, {3, 4, 2}}};
    const int defaultThreads = omp_get_max_threads();
    for (const Case& c : cases) {
        for (const int threads : {1, 3, 4}) {
            SCOPED_TRACE(::testing::Message() << "kinds " << c.kind[0] << c.kind[1] << c.kind[2] << " planes "
                                              << c.n[2] << " threads " << threads);
            omp_set_num_threads(threads);
            FFTVolume volume(c.n, {1.0, 0.8, 1.3}, true, c.kind, unsigned(threads));
            // Planes are handled here at their padded size, so that the fill callback can copy one
            // with a single call and overwrite its padding with zeros at the same time.
            const std::uint64_t planeDoubles = volume.px * volume.py;
            const auto planes = std::int64_t(volume.nz);
            // The right-hand side in the volume's layout, zero padding.
            std::vector<double> f = randomField(planeDoubles * volume.nz, 41);
            for (std::uint64_t z = 0; z < volume.nz; ++z)
                for (std::uint64_t y = 0; y < volume.py; ++y)
                    for (std::uint64_t x = 0; x < volume.px; ++x)
                        if (x >= volume.nx || y >= volume.ny)
                            f[x + volume.px * (y + volume.py * z)] = 0.0;
            std::copy(f.begin(), f.end(), volume.data);
            // The plain solve of the same data with the same team gives the reference, so the
            // comparison further down can ask for equality without a tolerance.
            volume.solveInPlace();
            const std::vector<double> expected = unload(volume);

            // Clearing removes the reference solution. The right-hand side can now reach the
            // volume only through the fill callback, and a plane that was never filled would
            // change the result.
            volume.clear();
            // The callbacks may run on several threads at once. Atomic counters make a second call
            // for the same plane show up as 2 instead of being lost in a race.
            std::vector<std::atomic<int>> fills(volume.nz), solves(volume.nz), pairs(volume.nz);
            // These need no lock as long as each plane number is handed out once, because a call
            // stores only into the element of its own p. The counters are there to confirm that.
            std::vector<std::vector<double>> seenPlane(volume.nz), seenPair(volume.nz);
            auto planeValues = [&](std::int64_t p) {
                std::vector<double> values;
                for (std::uint64_t y = 0; y < volume.ny; ++y)
                    for (std::uint64_t x = 0; x < volume.nx; ++x)
                        values.push_back(volume.at(x, y, std::uint64_t(p)));
                return values;
            };
            FFTVolume::PlaneWork work;
            work.fill = [&](std::int64_t p) {
                ++fills[std::size_t(p)];
                std::copy_n(f.begin() + std::ptrdiff_t(std::uint64_t(p) * planeDoubles), planeDoubles,
                            volume.data + std::uint64_t(p) * planeDoubles);
            };
            // The plane is copied out during the callback, so what is compared later is what a
            // caller would have read at that moment and not the state after the whole solve.
            work.solved = [&](std::int64_t p) {
                ++solves[std::size_t(p)];
                seenPlane[std::size_t(p)] = planeValues(p);
            };
            work.pairSolved = [&](std::int64_t p) {
                ++pairs[std::size_t(p)];
                std::vector<double> both = planeValues(p);
                // Pair p is plane p with the plane after it, and the last one wraps round: of 13
                // planes, pair 12 is planes 12 and 0. With a single plane, pair 0 is plane 0
                // twice.
                const std::vector<double> next = planeValues(p + 1 == planes ? 0 : p + 1);
                both.insert(both.end(), next.begin(), next.end());
                seenPair[std::size_t(p)] = both;
            };
            volume.solveInPlace(work);
            EXPECT_EQ(unload(volume), expected);
            // The expected solution is packed, so a plane of it is nx*ny doubles long and not
            // planeDoubles.
            const std::size_t slab = volume.nx * volume.ny;
            for (std::int64_t p = 0; p < planes; ++p) {
                // The counts are checked before the contents, so a callback that was skipped or
                // repeated is reported as such and not as a mismatch of values.
                ASSERT_EQ(fills[std::size_t(p)], 1) << "plane " << p;
                ASSERT_EQ(solves[std::size_t(p)], 1) << "plane " << p;
                ASSERT_EQ(pairs[std::size_t(p)], 1) << "plane " << p;
                const std::size_t next = std::size_t(p + 1 == planes ? 0 : p + 1);
                const std::vector<double> own(expected.begin() + std::ptrdiff_t(std::size_t(p) * slab),
                                              expected.begin() + std::ptrdiff_t(std::size_t(p + 1) * slab));
                std::vector<double> both = own;
                both.insert(both.end(), expected.begin() + std::ptrdiff_t(next * slab),
                            expected.begin() + std::ptrdiff_t((next + 1) * slab));
                ASSERT_EQ(seenPlane[std::size_t(p)], own) << "plane " << p;
                ASSERT_EQ(seenPair[std::size_t(p)], both) << "pair " << p;
            }
        }
    }
    // The team size outlives the test, so the earlier value is put back for the tests that run
    // after it.
    omp_set_num_threads(defaultThreads);
}

TEST(FFTVolumeTest, ClearingOnlyThePaddingBeforeAFullWriteGivesTheSameSolution)
{
    // Odd and even sizes, a single row: the padding is one or two columns
    // and one or two rows.
    const std::array<std::array<std::uint64_t, 3>, 3> sizes{{{7, 6, 5}, {8, 5, 4}, {5, 1, 3}}};
    // By 2*(n/2 + 1), rows of 7x6 pad to 8x8 (one column, two rows), 8x5 to 10x6 (two columns, one
    // row) and 5x1 to 6x2 (one of each).
    for (const auto& n : sizes) {
        const std::vector<double> first = randomField(n[0] * n[1] * n[2], 5);
        const std::vector<double> second = randomField(n[0] * n[1] * n[2], 6);
        for (std::int32_t kind : {0, 1, 2}) {
            // One volume is cleared completely before each write, the other only in its padding.
            // Both solve the same two fields in the same order, so the second solve of each starts
            // from the leftovers of the first.
            FFTVolume full(n, {1.0, 1.0, 1.0}, true, {kind, 0, 0}, 1);
            FFTVolume padded(n, {1.0, 1.0, 1.0}, true, {kind, 0, 0}, 1);
            load(full, first);
            full.applyPoisson(true, true);
            load(full, second);
            full.applyPoisson(true, true);
            // Leave junk everywhere, then assign the interior as the kernels do.
            std::fill(padded.data, padded.data + padded.px * padded.py * padded.pz, 3.5);
            // The loops below check both sides of the border: the padding must be 0, and the
            // interior must still hold the 3.5, since a caller may clear after it has written the
            // cells.
            padded.clearPadding();
            for (std::uint64_t z = 0; z < n[2]; ++z)
                for (std::uint64_t y = 0; y < padded.py; ++y)
                    for (std::uint64_t x = 0; x < padded.px; ++x)
                        ASSERT_EQ(padded.data[x + padded.px * (y + padded.py * z)],
                                  (x < n[0] && y < n[1]) ? 3.5 : 0.0);
            for (const std::vector<double>* f : {&first, &second}) {
                padded.clearPadding();
                for (std::uint64_t z = 0; z < n[2]; ++z)
                    for (std::uint64_t y = 0; y < n[1]; ++y)
                        for (std::uint64_t x = 0; x < n[0]; ++x)
                            padded.data[x + padded.px * (y + padded.py * z)] =
                                (*f)[x + n[0] * (y + n[1] * z)];
                padded.applyPoisson(true, true);
            }
            const std::vector<double> a = unload(full), b = unload(padded);
            for (std::size_t i = 0; i < a.size(); ++i)
                ASSERT_EQ(a[i], b[i]) << "kind " << kind << " nx " << n[0];
        }
    }
}

TEST(FFTVolumeTest, AddsThePeriodicDivergenceOfTheFaceVelocities)
{
    const std::uint64_t nx = 4, ny = 3, nz = 2;
    // The constructor is given spacings of 1.0, so these different values show that the divergence
    // uses its arguments and not the volume's own spacings.
    const double hx = 0.5, hy = 2.0, hz = 4.0;
    FFTVolume volume({nx, ny, nz}, {1.0, 1.0, 1.0}, true, {0, 0, 0}, 1);
    Vector u(nx * ny * nz), v(nx * ny * nz), w(nx * ny * nz);

    volume.clear();
    load(volume, std::vector<double>(nx * ny * nz, 1.0));
    // Uniform velocities have no divergence, the wrap included, so the 1.0 already in each cell
    // must survive exactly. This also shows that the call adds to the data and does not replace
    // it.
    u.fill(3.0);
    v.fill(-1.0);
    w.fill(7.0);
    volume.addDivergence(u, v, w, hx, hy, hz);
    for (double value : unload(volume))
        EXPECT_EQ(value, 1.0);

    // u = x: 1/hx everywhere but at x = nx-1, where the wrap gives -(nx-1)/hx.
    for (std::uint64_t l = 0; l < nx * ny * nz; ++l)
        *u.at(l) = double(l % nx);
    // v and w are still uniform and add nothing. With hx = 0.5 the cells x = 0 to 2 become 1 +
    // 1/0.5 = 3, and x = 3 becomes 1 + (0 - 3)/0.5 = -5.
    volume.addDivergence(u, v, w, hx, hy, hz);
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x)
                EXPECT_DOUBLE_EQ(volume.at(x, y, z), 1.0 + (x + 1 < nx ? 1.0 / hx : -(nx - 1.0) / hx));

    // w = z on two planes: +1/hz on plane 0, -1/hz on plane 1 (the wrap).
    load(volume, std::vector<double>(nx * ny * nz, 0.0));
    u.fill(0.0);
    // Integer division turns the linear index into the plane number: with 4*3 = 12 cells per
    // plane, l = 13 gives 1. The results are then 1/4 = 0.25 on plane 0 and (0 - 1)/4 = -0.25 on
    // plane 1.
    for (std::uint64_t l = 0; l < nx * ny * nz; ++l)
        *w.at(l) = double(l / (nx * ny));
    volume.addDivergence(u, v, w, hx, hy, hz);
    EXPECT_DOUBLE_EQ(volume.at(1, 2, 0), 1.0 / hz);
    EXPECT_DOUBLE_EQ(volume.at(1, 2, 1), -1.0 / hz);
}

TEST(FFTVolumeTest, FlushesSubnormalsAndIgnoresThePadding)
{
    FFTVolume volume({4, 3, 2}, {1.0, 1.0, 1.0}, true, {0, 0, 0}, 1);
    volume.clear();
    volume.data[1] = std::numeric_limits<double>::denorm_min();
    volume.data[4] = std::numeric_limits<double>::quiet_NaN(); // column x = 4 is padding
    volume.data[volume.px * 3] = std::numeric_limits<double>::infinity(); // row y = 3 is padding
    // Reaching the next line is part of the check: a NaN or infinity counted in the padding would
    // end the process here.
    volume.checkNaN();
    EXPECT_EQ(volume.data[1], 0.0);
}

// The screen reads rows two or four values at a time: a 7-wide row puts
// every lane of a step and the scalar tail in play.
TEST(FFTVolumeTest, ScreenFlushesASubnormalInEveryColumnAndKeepsNormalValues)
{
    using limits = std::numeric_limits<double>;
    // Four values at a time leave columns 4 to 6 to the scalar tail, two at a time leave only
    // column 6. Moving the subnormal through all seven columns covers both forms.
    FFTVolume volume({7, 3, 2}, {1.0, 1.0, 1.0}, true, {0, 0, 0}, 1);
    for (const double tiny : {limits::denorm_min(), -limits::denorm_min(), 0.5 * limits::min()})
        for (std::uint64_t x = 0; x < volume.nx; ++x) {
            volume.clear();
            // Padded to 8x4, row 1 of plane 1 starts at 8*(1 + 4*1) = 40. Its first three values
            // sit just outside what the screen may change: the smallest normal number, the largest
            // finite magnitude and a negative zero.
            volume.data[volume.px * (1 + volume.py * 1)] = limits::min();
            volume.data[1 + volume.px * (1 + volume.py * 1)] = -limits::max();
            volume.data[2 + volume.px * (1 + volume.py * 1)] = -0.0;
            // One subnormal per pass, in a row of its own, so that a column the screen misses
            // cannot be hidden by a hit in another column of the same row.
            volume.data[x + volume.px * (2 + volume.py * 1)] = tiny;
            volume.checkNaN();
            EXPECT_EQ(volume.at(x, 2, 1), 0.0) << "column " << x << " value " << tiny;
            EXPECT_EQ(volume.at(0, 1, 1), limits::min());
            EXPECT_EQ(volume.at(1, 1, 1), -limits::max());
            // The sign bit is tested because -0.0 == 0.0 is true, so an equality check would not
            // notice that the sign had been lost.
            EXPECT_TRUE(std::signbit(volume.at(2, 1, 1)));
        }
}

TEST(FFTVolumeDeathTest, StopsOnNaNOrInfinityInEveryLaneAndTheTail)
{
    // In this style the child process runs the test program afresh instead of going on from a
    // fork, which matters in a process that may already have OpenMP threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using limits = std::numeric_limits<double>;
    const struct {
        std::uint64_t x;
        double value;
    } cases[] = {{0, limits::quiet_NaN()}, {1, limits::infinity()}, {2, -limits::infinity()},
                 {3, limits::quiet_NaN()},  {6, -limits::quiet_NaN()}, {6, -limits::infinity()}};
    for (const auto& c : cases)
        EXPECT_EXIT(tessaro::testing::runAsProgram([&] {
                FFTVolume volume({7, 3, 2}, {1.0, 1.0, 1.0}, true, {0, 0, 0}, 1);
                volume.clear();
                // Row 2 of plane 1 is the last row inside the grid, so the screen has to get
                // through all the others before it meets the bad value.
                volume.data[c.x + volume.px * (2 + volume.py * 1)] = c.value;
                volume.checkNaN();
            }),
            ::testing::ExitedWithCode(1), "FFTVolume::checkNaN\\(\\): NaN found")
            << "column " << c.x;
}

// The solve screens the spectrum while its row pass gathers and scatters the
// rows: the result must be that of screening the rows, then copying them.
TEST(FFTVolumeTest, ScreenedRowCopiesEqualTheScreenAndTheCopy)
{
    using limits = std::numeric_limits<double>;
    constexpr std::int64_t nx = 7, px = 8, py = 4, pz = 3, ny = 3;
    // Specials by plane and column; column 7 is padding and is copied unscreened.
    auto value = [](std::int64_t x, std::int64_t y, std::int64_t p) {
        // The key leaves out y, so every row holds the same specials: key 16 is column 6 of plane
        // 1. Two of them count as bad, the infinity at 16 and the NaN at 23; the NaN at 7 lies in
        // the padding column.
        const std::int64_t key = x + 10 * p;
        switch (key) {
        case 0: return limits::denorm_min();
        case 3: return -0.0;
        case 7: return limits::quiet_NaN();
        case 15: return -0.25 * limits::min();
        case 16: return limits::infinity();
        case 23: return -limits::quiet_NaN();
        case 26: return limits::min();
        // The bracket is the cell's linear index, so each ordinary value occurs once, and a
        // segment copied from the wrong row or plane would differ.
        default: return 0.5 + 0.125 * static_cast<double>(x + 8 * (y + 4 * p));
        }
    };
    std::vector<double> volume(px * py * pz);
    for (std::int64_t p = 0; p < pz; ++p)
        for (std::int64_t y = 0; y < py; ++y)
            for (std::int64_t x = 0; x < px; ++x)
                volume[static_cast<std::size_t>(kernels::gridIndex(x, y, p, px, py))] = value(x, y, p);
    // Bytes are compared because == would fail on equal NaNs and would accept 0.0 for -0.0.
    auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
    };
    for (std::int64_t row = 0; row < ny; ++row) {
        std::vector<double> screened = volume;
        // Passing the start of the row with a row count of 1 limits the screen to this row, while
        // px and py still carry it from plane to plane.
        const std::int64_t expectedBad =
            kernels::screenSerial(screened.data() + kernels::gridIndex(0, row, 0, px, py), px, py, nx, 1, pz);
        EXPECT_EQ(expectedBad, 2);
        std::vector<double> expectedLine(px * pz), line(px * pz);
        kernels::gatherRow(screened.data(), expectedLine.data(), px, py, pz, row);
        // The gather reads the untouched volume, which it takes as const, so its flushing can only
        // happen in the line.
        EXPECT_EQ(kernels::gatherRowScreened(volume.data(), line.data(), px, py, pz, row, nx), expectedBad);
        EXPECT_TRUE(same(line, expectedLine)) << "gather, row " << row;

        // Back into a volume of other values: the line is screened, then copied.
        std::vector<double> unscreenedLine(px * pz);
        kernels::gatherRow(volume.data(), unscreenedLine.data(), px, py, pz, row);
        std::vector<double> expectedVolume(px * py * pz, 3.0), target(px * py * pz, 3.0);
        // The screened scatter flushes subnormals in the line it is given, so the reference path
        // works on its own copy, taken before either of them runs.
        std::vector<double> lineCopy = unscreenedLine;
        // A gathered line is itself a small volume with one row per plane: with py = 1, plane p
        // starts at p*px.
        EXPECT_EQ(kernels::screenSerial(lineCopy.data(), px, 1, nx, 1, pz), 2);
        kernels::scatterRow(expectedVolume.data(), lineCopy.data(), px, py, pz, row);
        EXPECT_EQ(kernels::scatterRowScreened(target.data(), unscreenedLine.data(), px, py, pz, row, nx), 2);
        EXPECT_TRUE(same(target, expectedVolume)) << "scatter, row " << row;
    }
}

// Streamed row copies write the same bytes as plain ones, and only the row's
// own slots, for any row length and any alignment of the volume (the cache
// lines split between a row and its neighbours take plain stores).
TEST(FFTVolumeTest, StreamedRowScatterWritesWhatThePlainOneWrites)
{
    constexpr std::int64_t py = 3, pz = 4;
    for (const std::int64_t px : {1, 2, 3, 7, 8, 9, 16, 17, 30, 33}) {
        // Eight offsets of one double pass through every position within a 64-byte cache line,
        // wherever the vector's storage happens to begin.
        for (std::int64_t offset = 0; offset < 8; ++offset) {
            SCOPED_TRACE(::testing::Message() << "row length " << px << " offset " << offset);
            const std::vector<double> line = randomField(std::size_t(px * pz), unsigned(px + 100 * offset));
            std::vector<double> screenedLine = line;
            // The NaN lies in plane 0 and the subnormal at the end of the last plane, so they
            // never share a slot, even when px = 1. Only the NaN is counted, hence the expected 1.
            screenedLine[std::size_t(px / 2)] = std::numeric_limits<double>::quiet_NaN();
            screenedLine[std::size_t(px * pz - 1)] = std::numeric_limits<double>::denorm_min();
            for (std::int64_t row = 0; row < py; ++row) {
                // The 16 spare doubles hold the largest offset of 7 and still leave at least 9
                // behind the volume. All start at 5.0 and are compared too, so a write outside the
                // row shows.
                std::vector<double> plain(std::size_t(px * py * pz + 16), 5.0), streamed = plain;
                kernels::scatterRow(plain.data() + offset, line.data(), px, py, pz, row);
                kernels::scatterRow(streamed.data() + offset, line.data(), px, py, pz, row, true);
                EXPECT_EQ(std::memcmp(plain.data(), streamed.data(), plain.size() * sizeof(double)), 0)
                    << "row " << row;

                std::vector<double> plainScreened(plain.size(), 5.0), streamedScreened = plainScreened;
                // Each call gets its own line, because the first would otherwise hand the second
                // one a line whose subnormal is already gone.
                std::vector<double> lineA = screenedLine, lineB = screenedLine;
                const std::int64_t badPlain =
                    kernels::scatterRowScreened(plainScreened.data() + offset, lineA.data(), px, py, pz, row, px);
                const std::int64_t badStreamed = kernels::scatterRowScreened(
                    streamedScreened.data() + offset, lineB.data(), px, py, pz, row, px, true);
                EXPECT_EQ(badStreamed, badPlain);
                EXPECT_EQ(badPlain, 1);
                EXPECT_EQ(std::memcmp(plainScreened.data(), streamedScreened.data(),
                                      plainScreened.size() * sizeof(double)),
                          0)
                    << "screened, row " << row;
            }
        }
    }
}

TEST(FFTVolumeTest, TouchingAPlaneReadsOnlyInsideItAndChangesNothing)
{
    // Exact-size heap blocks: a read past the end shows in the sanitizer
    // build, a stray write in the comparison.
    for (const std::int64_t count : {0, 1, 7, 8, 9, 31, 32, 33, 64, 65, 100}) {
        SCOPED_TRACE(::testing::Message() << "count " << count);
        const std::vector<double> values = randomField(std::size_t(count), unsigned(count + 7));
        const std::unique_ptr<double[]> block(new double[std::size_t(count)]);
        std::copy(values.begin(), values.end(), block.get());
        // For 33 values the reads fall on 0, 8, 16, 24, then 32, and 32 again as the last element.
        // For 31 the last read is 30, which reaches a final cache line that the steps of eight can
        // miss when the block is not aligned.
        kernels::touchLines(block.get(), count);
        EXPECT_TRUE(std::equal(values.begin(), values.end(), block.get()));
    }
}

// Rows in two halves against whole rows: the same bits for periodic and
// sine y axes, odd and even column counts, one thread and three; a sine x
// or z axis keeps whole rows, and so does a row of two columns (a half of
// one column gets another plan from the library than the row).
TEST(FFTVolumeTest, HalfRowsGiveTheWholeRowsBits)
{
    struct Case
    {
        std::array<std::int32_t, 3> kind;
        std::array<std::uint64_t, 3> n;
        bool splits;
    };
    const Case cases[] = {{{0, 0, 0}, {16, 12, 32}, true}, {{0, 0, 0}, {13, 10, 24}, true},
                          {{0, 1, 0}, {20, 9, 16}, true},  {{0, 2, 0}, {24, 8, 40}, true},
                          {{0, 0, 0}, {2, 3, 8}, false},    {{2, 0, 0}, {12, 8, 16}, false},
                          {{0, 0, 1}, {12, 8, 16}, false}};
    const int defaultThreads = omp_get_max_threads();
    for (const Case& c : cases) {
        for (const int threads : {1, 3}) {
            SCOPED_TRACE(::testing::Message() << "kinds " << c.kind[0] << c.kind[1] << c.kind[2] << " grid "
                                              << c.n[0] << "x" << c.n[1] << "x" << c.n[2] << " threads " << threads);
            omp_set_num_threads(threads);
            FFTVolume volume(c.n, {1.0, 0.8, 1.3}, true, c.kind, unsigned(threads));
            // The answer depends on the axis kinds and the grid. It is read before the loop below
            // starts to change the splitRows switch.
            EXPECT_EQ(volume.splitsRows(), c.splits);
            const std::vector<double> f = randomField(volume.cellCount, 17);
            std::vector<double> results[2];
            // The same volume solves both ways, so the two runs differ only in the switch. Where
            // the grid does not split, setting it must make no difference to the bits.
            for (const bool split : {false, true}) {
                volume.splitRows = split;
                load(volume, f);
                volume.solveInPlace();
                results[split ? 1 : 0] = unload(volume);
            }
            EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(double)), 0);
        }
    }
    omp_set_num_threads(defaultThreads);
}

// The copies of part of a row: what the whole-row copies move of it, the
// streamed scatter as the plain one, the rest of the volume untouched.
TEST(FFTVolumeTest, RowPartCopiesMoveOnlyTheirPart)
{
    constexpr std::int64_t py = 3, pz = 5;
    for (const std::int64_t px : {4, 9, 16, 34}) {
        for (const std::int64_t first : {std::int64_t(0), std::int64_t(1), px / 2 - 1, px / 2}) {
            // An even start runs to the end of the row, an odd one stops a double short of it. For
            // px = 9, first = 4 covers columns 4 to 8, and first = 3 covers 3 to 7, leaving column
            // 8 to show a copy that is too long.
            const std::int64_t width = px - first - (first % 2);
            SCOPED_TRACE(::testing::Message() << "row " << px << " part " << first << "+" << width);
            const std::vector<double> volume = randomField(std::size_t(px * py * pz), unsigned(px + first));
            std::vector<double> whole(std::size_t(px * pz)), part(std::size_t(width * pz), -1.0);
            const std::int64_t row = 1;
            kernels::gatherRow(volume.data(), whole.data(), px, py, pz, row);
            kernels::gatherRowPart(volume.data(), part.data(), px, py, pz, row, first, width);
            // The part is packed with its own width as stride: for px = 9, first = 3 and width =
            // 5, plane 2 starts at part[10] and matches whole[21].
            for (std::int64_t p = 0; p < pz; ++p)
                for (std::int64_t x = 0; x < width; ++x)
                    ASSERT_EQ(part[std::size_t(p * width + x)], whole[std::size_t(p * px + first + x)]);
            const std::vector<double> line = randomField(part.size(), unsigned(7 * px + first));
            // Starting from the whole volume and replacing only the part's slots makes the
            // comparison cover the neighbouring columns, rows and planes as well.
            std::vector<double> expected = volume;
            for (std::int64_t p = 0; p < pz; ++p)
                for (std::int64_t x = 0; x < width; ++x)
                    expected[std::size_t(kernels::gridIndex(first + x, row, p, px, py))] =
                        line[std::size_t(p * width + x)];
            for (const bool stream : {false, true}) {
                std::vector<double> target = volume;
                kernels::scatterRowPart(target.data(), line.data(), px, py, pz, row, first, width, stream);
                EXPECT_EQ(std::memcmp(target.data(), expected.data(), target.size() * sizeof(double)), 0)
                    << "stream " << stream;
            }
        }
    }
}

TEST(FFTVolumeTest, RowDivisionDividesEveryPairByItsEigenvalueSumAndLeavesZeroSums)
{
    // Row lengths with no pair, one pair and three pairs after the steps of
    // two pairs; the zero sums fall on either pair of a step and on the tail.
    const std::int64_t lengths[] = {2, 4, 6, 8, 10};
    const std::int64_t pz = 3;
    // Only the first entry is used as it stands: -1.0 + 0.5 + 0.5 = 0 at pair 1. The other two are
    // replaced below once eigenX is known. With px = 2 there is no pair 1, so plane 0 has no zero
    // sum.
    const double eigenZ[pz] = {-1.0, -2.5, 0.0};
    const double eigenY = 0.5;
    for (const std::int64_t px : lengths) {
        std::vector<double> eigenX(static_cast<std::size_t>(px / 2));
        for (std::int64_t k = 0; k < px / 2; ++k)
            eigenX[static_cast<std::size_t>(k)] = -0.75 * static_cast<double>(k) - 0.3;
        // Plane 0: a zero sum at pair 1 (the second of a step), plane 1 at the
        // last pair (the tail of an odd pair count), plane 2 at pair 0.
        if (px / 2 > 1)
            eigenX[1] = 0.5;
        std::vector<double> line(static_cast<std::size_t>(px * pz));
        for (std::size_t i = 0; i < line.size(); ++i)
            line[i] = 1.0 + 0.37 * static_cast<double>(i);
        std::vector<double> eigenZRow(eigenZ, eigenZ + pz);
        eigenZRow[1] = -eigenY - eigenX.back();
        eigenZRow[2] = -eigenY - eigenX[0];
        // The kernel divides in place, so the values from before the call are kept for working out
        // the expected ones.
        const std::vector<double> input = line;
        kernels::divideRow(line.data(), px, pz, eigenZRow.data(), eigenY, eigenX.data());
        for (std::int64_t p = 0; p < pz; ++p) {
            for (std::int64_t j = 0; j < px; ++j) {
                // The terms are added in the kernel's order, z and y first and then x. Whether a
                // rounded sum is exactly zero can depend on that order, and the test must choose
                // the same branch as the kernel.
                const double a = eigenZRow[static_cast<std::size_t>(p)] + eigenY + eigenX[static_cast<std::size_t>(j / 2)];
                const std::size_t i = static_cast<std::size_t>(p * px + j);
                const double expected = a == 0.0 ? input[i] : input[i] / a;
                // The kernel multiplies by a rounded reciprocal while the expected value is a
                // direct division, so the two may differ in the last bits. This comparison allows
                // 4 units in the last place.
                EXPECT_DOUBLE_EQ(line[i], expected) << "length " << px << ", plane " << p << ", double " << j;
            }
        }
    }
}

TEST(FFTVolumeDeathTest, StopsOnNaNOrInfinityInsideTheGrid)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        EXPECT_EXIT(tessaro::testing::runAsProgram([&] {
                FFTVolume volume({4, 3, 2}, {1.0, 1.0, 1.0}, true, {0, 0, 0}, 1);
                volume.clear();
                // Cell (3, 2, 1) is the last one of the 4x3x2 grid, next to padding in both x and
                // y, so a screen that stops one short would miss it.
                volume.data[3 + volume.px * (2 + volume.py * 1)] = bad;
                volume.applyPoisson(true, true);
            }),
            ::testing::ExitedWithCode(1),
            "FFTVolume::checkNaN\\(\\): NaN found. Solver divergence detected. Try lowering "
            "relaxations or increase inflow/outflow region!");
    }
}

TEST(FFTVolumeDeathTest, ReportsAFailedAllocationWithItsByteCount)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Under the address sanitizer a failed allocation must also return null.
    setenv("ASAN_OPTIONS", "allocator_may_return_null=1", 1);
    // The size is 2^63 + 2^45 + 2^25 bytes: it still fits an unsigned 64-bit integer, so the
    // expected message does not wrap, but no process can allocate that much.
    const std::uint64_t n = std::uint64_t(1) << 20;
    const std::uint64_t bytes = (n + 2) * (n + 2) * n * 8;
    EXPECT_EXIT(tessaro::testing::runAsProgram([&] { FFTVolume({n, n, n}, {1.0, 1.0, 1.0}, true, {0, 0, 0}, 1); }),
                ::testing::ExitedWithCode(1),
                "FFTVolume fail to allocate memory " + std::to_string(bytes) + "!");
}

TEST(FFTVolumeDeathTest, RefusesTwoSineAxesAndUnknownKinds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Kind 1 counts as a sine axis just as kind 2 does, so this pair is refused although each kind
    // is accepted alone. The message lists all three kinds in x, y, z order.
    EXPECT_EXIT(tessaro::testing::runAsProgram([] { FFTVolume({4, 4, 4}, {1.0, 1.0, 1.0}, true, {2, 1, 0}, 1); }),
                ::testing::ExitedWithCode(1), "unsupported axis kinds 2 1 0");
    // Kind 3 is the first value past the known ones, and placing it on z shows that the last axis
    // is checked too.
    EXPECT_EXIT(tessaro::testing::runAsProgram([] { FFTVolume({4, 4, 4}, {1.0, 1.0, 1.0}, true, {0, 0, 3}, 1); }),
                ::testing::ExitedWithCode(1), "unsupported axis kinds 0 0 3");
}

} // namespace
} // namespace tessaro::pdesolver
