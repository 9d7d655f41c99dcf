/*
 * Tests the explicit-jump heat solver, which keeps one unknown per face between voxels of
 * different coefficient and derives the field and effective coefficients from them. Most tests
 * fill a HeatSchurSetup through setupFor, construct a solver, call solve and then compare
 * coefficients, fields or written files with closed-form values or with a second run. Others call
 * the kernels or the operator directly and demand identical bits whatever the thread count, slot
 * width or store type. Output goes to relative paths in the working directory, and some tests
 * change process-wide state, such as the OpenMP thread count, which they restore before they end.
 */
#include "tools/pdesolver/explicitjump/heatSchur.h"
#include "tools/pdesolver/explicitjump/HeatSchurKernels.h"

#include "core/TSTufLib/TufFile.h"
#include "core/errors/FatalError.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/ProgramBoundary.h"
#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/RunEnded.h"
#include "tools/pdesolver/solvers/PoissonSolver.h"
#include "tools/pdesolver/tests/LogCapture.h"

#include <fftw3.h>

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tessaro::pdesolver {
namespace {

using Voxels = std::vector<std::uint8_t>;

// Builds the voxel array with x running fastest, then y, then z. Cell (i, j, k) sits at i + nx *
// (j + ny * k), and the file checks further down rely on the same order.
Voxels makeVoxels(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                  const std::function<std::uint8_t(std::uint64_t, std::uint64_t, std::uint64_t)>& m)
{
    Voxels v(nx * ny * nz);
    for (std::uint64_t k = 0; k < nz; ++k)
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t i = 0; i < nx; ++i)
                v[i + nx * (j + ny * k)] = m(i, j, k);
    return v;
}

// The setup stores a bare pointer to the voxels, so the vector passed in must outlive the setup
// and be no temporary. A voxel's value is the index into beta: material 2 reads beta[2].
HeatSchurSetup setupFor(const Voxels& voxels, std::array<std::uint64_t, 3> dims,
                        std::vector<double> beta, int gradient)
{
    HeatSchurSetup setup;
    setup.voxels = voxels.data();
    setup.dims = dims;
    setup.beta = std::move(beta);
    setup.gradientDirection = gradient;
    // Well below the 1e-8 to 1e-7 relative bounds most solution checks use, so that the
    // iteration's remaining error does not decide a test.
    setup.tolerance = 1e-11;
    return setup;
}

// Solves to the residual tolerance and returns the coefficient column.
std::array<double, 3> solveColumn(heatSchur& solver, int maxIterations = 400)
{
    // The third argument is the tolerance type, 0 for the residual. The true before the last
    // argument turns off saving a restart file, and maxIterations caps the solve whether or not
    // the tolerance is met.
    solver.solve(maxIterations, 1e6, 0, true, true, false, 10, 1, true, 21600.0);
    double column[3];
    solver.effectiveCoefficients(column);
    return {column[0], column[1], column[2]};
}

// Without a change of material there are no faces and so no unknowns: the result has to come from
// the imposed ramp alone.
TEST(heatSchurTest, SingleMaterialGivesItsOwnCoefficient)
{
    // Sixty voxels of material 2. The coefficients 1.0 and 7.0 belong to materials that do not
    // occur and must leave no trace in the result.
    const Voxels voxels(4 * 3 * 5, 2);
    for (int gradient = 0; gradient < 3; ++gradient) {
        SCOPED_TRACE(gradient);
        heatSchur solver(setupFor(voxels, {4, 3, 5}, {1.0, 7.0, 2.5}, gradient));
        // Zero faces is the empty system, which solve must accept and still end with stop flag 0.
        EXPECT_EQ(solver.faceCount, 0u);
        const std::array<double, 3> column = solveColumn(solver);
        EXPECT_EQ(solver.stopFlag, 0);
        for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(column[d], d == gradient ? 2.5 : 0.0, 1e-13);
    }
}

// Layers in series conduct with the harmonic mean and layers in parallel with the arithmetic one,
// so a laminate has an exact answer for every gradient direction.
TEST(heatSchurTest, LaminatesGiveHarmonicAcrossAndArithmeticAlong)
{
    // Layers normal to x: 3 voxels of beta 1, 2 of beta 10, 3 of beta 4.
    const std::uint64_t nx = 8, ny = 4, nz = 3;
    const Voxels voxels = makeVoxels(nx, ny, nz, [](std::uint64_t i, std::uint64_t, std::uint64_t) {
        return std::uint8_t(i < 3 ? 0 : i < 5 ? 1 : 2);
    });
    const std::vector<double> beta = {1.0, 10.0, 4.0};
    // This is 8 / (3 + 0.2 + 0.75) = 8 / 3.95, about 2.025, against 35 / 8 = 4.375 along the
    // layers. The two are far enough apart that a mixed-up axis cannot pass.
    const double harmonic = 8.0 / (3.0 / 1.0 + 2.0 / 10.0 + 3.0 / 4.0);
    const double arithmetic = (3.0 * 1.0 + 2.0 * 10.0 + 3.0 * 4.0) / 8.0;
    struct Case
    {
        int gradient;
        double expected;
        std::array<double, 3> voxelLength;
    };
    // The last two cases stretch the voxels. An effective coefficient does not depend on the voxel
    // shape in a laminate, so the expected values stay the same.
    for (const Case& c : {Case{0, harmonic, {1.0, 1.0, 1.0}}, Case{1, arithmetic, {1.0, 1.0, 1.0}},
                          Case{2, arithmetic, {1.0, 1.0, 1.0}}, Case{0, harmonic, {0.5, 2.0, 1.5}},
                          Case{1, arithmetic, {0.5, 2.0, 1.5}}}) {
        SCOPED_TRACE(::testing::Message() << "gradient " << c.gradient << " h " << c.voxelLength[0]);
        HeatSchurSetup setup = setupFor(voxels, {nx, ny, nz}, beta, c.gradient);
        setup.voxelLength = c.voxelLength;
        heatSchur solver(setup);
        // Each row along x crosses three interfaces: 2|3, 4|5 and the periodic wrap 7|0. With 4 *
        // 3 rows that makes 36 faces.
        EXPECT_EQ(solver.facesX, 3 * ny * nz);
        EXPECT_EQ(solver.facesY + solver.facesZ, 0u);
        const std::array<double, 3> column = solveColumn(solver);
        EXPECT_EQ(solver.stopFlag, 0);
        for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(column[d], d == c.gradient ? c.expected : 0.0, 1e-8 * c.expected);
    }
}

// The fixed seed gives the same structure on each call, which the comparisons between solvers
// depend on. About 35 percent of the voxels get material 1, the rest material 0.
Voxels randomStructure(std::uint64_t n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::bernoulli_distribution solid(0.35);
    Voxels v(n * n * n);
    for (std::uint8_t& m : v)
        m = solid(generator) ? 1 : 0;
    return v;
}

// Each solve yields one column of the tensor, so three solves with the gradient along x, y and z
// fill it. A random structure has no exact answer, but the tensor must be symmetric and its
// diagonal must lie between the harmonic and arithmetic means.
TEST(heatSchurTest, EffectiveTensorOfARandomStructureIsSymmetricAndBounded)
{
    const std::uint64_t n = 10;
    const Voxels voxels = randomStructure(n, 11);
    std::array<std::array<double, 3>, 3> tensor{};
    for (int g = 0; g < 3; ++g) {
        heatSchur solver(setupFor(voxels, {n, n, n}, {1.0, 6.0}, g));
        tensor[g] = solveColumn(solver, 1000);
        // This is fatal on purpose: an unconverged column would make the symmetry check below
        // meaningless.
        ASSERT_EQ(solver.stopFlag, 0);
    }
    double fraction = 0.0;
    // The materials are 0 and 1, so the plain sum counts the voxels of material 1.
    for (std::uint8_t m : voxels)
        fraction += m;
    fraction /= double(voxels.size());
    // At a fraction of 0.35, for example, the upper bound is 0.65 + 2.1 = 2.75 and the lower one 1
    // / (0.65 + 0.35 / 6), about 1.41.
    const double upper = 1.0 * (1.0 - fraction) + 6.0 * fraction;
    const double lower = 1.0 / ((1.0 - fraction) / 1.0 + fraction / 6.0);
    for (int a = 0; a < 3; ++a) {
        EXPECT_GT(tensor[a][a], lower);
        EXPECT_LT(tensor[a][a], upper);
        for (int b = 0; b < 3; ++b)
            EXPECT_NEAR(tensor[a][b], tensor[b][a], 1e-7 * tensor[a][a]) << a << " " << b;
    }
}

TEST(heatSchurTest, GivesTheSameResultForOneAndSeveralThreads)
{
    // Large enough for every parallel loop to split.
    const std::uint64_t n = 24;
    const Voxels voxels = randomStructure(n, 5);
    // The thread count is a process-wide setting and is put back after the loop, otherwise the
    // tests that follow would run with the last value used here.
    const int defaultThreads = omp_get_max_threads();
    double value[2] = {0.0, 0.0};
    int iterations[2] = {0, 0};
    std::vector<double> fields[2];
    for (int run = 0; run < 2; ++run) {
        const int threads = run == 0 ? 1 : 4;
        omp_set_num_threads(threads);
        HeatSchurSetup setup = setupFor(voxels, {n, n, n}, {1.0, 20.0}, 2);
        // The count is set in two places, in OpenMP and in the setup, and both have to agree for
        // the run to use it.
        setup.threads = threads;
        heatSchur solver(setup);
        // The cap of 30 bounds the work. The test compares two runs with each other, so it does
        // not matter whether they converge, only that they take the same path.
        value[run] = solveColumn(solver, 30)[2];
        iterations[run] = solver.iterations;
        for (std::uint64_t l = 0; l < solver.cellCount; ++l)
            fields[run].push_back(solver.fieldAt(l));
    }
    omp_set_num_threads(defaultThreads);
    EXPECT_EQ(iterations[0], iterations[1]);
    EXPECT_NEAR(value[1], value[0], 1e-12 * std::fabs(value[0]));
    // The largest magnitude in the field sets the scale. A bound relative to each cell's own value
    // would be too tight where the field passes through zero.
    double scale = 0.0;
    for (double v : fields[0])
        scale = std::max(scale, std::fabs(v));
    for (std::size_t l = 0; l < fields[0].size(); ++l)
        ASSERT_NEAR(fields[1][l], fields[0][l], 1e-12 * scale) << l;
}

// A solve lends the right-hand side and the jumps' buffer to the Krylov
// system: a second solve of the same solver (its buffers holding the first
// answer) must give a fresh solver's answer bit for bit, capped or not.
TEST(heatSchurTest, SecondSolveEqualsAFreshSolveBitForBit)
{
    const std::uint64_t n = 16;
    const Voxels voxels = randomStructure(n, 7);
    const HeatSchurSetup setup = setupFor(voxels, {n, n, n}, {1.0, 20.0}, 1);
    // Cap 3 is meant to cut the solve short and cap 60 gives it room, so the buffers are handed
    // back from both kinds of ending.
    for (const int cap : {3, 60}) {
        heatSchur fresh(setup);
        // The right-hand side is copied before the first solve, because solving borrows its
        // buffer. Comparing with a copy taken afterwards would not show whether it was rebuilt.
        const std::vector<double> rhs(fresh.rhs.data(), fresh.rhs.data() + fresh.rhs.count());
        const std::array<double, 3> expected = solveColumn(fresh, cap);
        heatSchur reused(setup);
        // The result of this first solve is dropped on purpose; its job is to leave used buffers
        // behind.
        solveColumn(reused, cap);
        const std::array<double, 3> again = solveColumn(reused, cap);
        EXPECT_EQ(again, expected) << cap;
        EXPECT_EQ(reused.iterations, fresh.iterations) << cap;
        EXPECT_EQ(reused.relativeResidual, fresh.relativeResidual) << cap;
        ASSERT_EQ(reused.jumps.count(), fresh.faceCount);
        // After the second solve the right-hand side must hold its original values again, not the
        // intermediate vectors the Krylov iteration kept there.
        EXPECT_TRUE(std::equal(rhs.begin(), rhs.end(), reused.rhs.data())) << cap;
        EXPECT_TRUE(std::equal(fresh.jumps.data(), fresh.jumps.data() + fresh.faceCount, reused.jumps.data()))
            << cap;
        for (std::uint64_t l = 0; l < fresh.cellCount; ++l)
            ASSERT_EQ(reused.fieldAt(l), fresh.fieldAt(l)) << cap << " " << l;
    }
}

// The plane, block and transform loops hand their work out on demand; the
// product must keep its bits on any thread count and from call to call.
// Values over many magnitudes make any change of summation order show.
TEST(heatSchurTest, OperatorProductIsBitIdenticalOnAnyThreadCountAndRepeat)
{
    const std::uint64_t n = 24;
    const Voxels voxels = randomStructure(n, 5);
    const int defaultThreads = omp_get_max_threads();
    std::vector<std::vector<double>> products;
    // One thread sets the reference, 3 splits the work unevenly, and 4 appears twice to show that
    // repeating a run changes nothing.
    for (const int threads : {1, 3, 4, 4}) {
        omp_set_num_threads(threads);
        HeatSchurSetup setup = setupFor(voxels, {n, n, n}, {1.0, 20.0}, 2);
        setup.threads = threads;
        heatSchur solver(setup);
        // Keeps the test from losing its point if the structure is made smaller. About 3 * 24^3 *
        // 2 * 0.35 * 0.65, or 18900 faces, are expected here.
        ASSERT_GT(solver.faceCount, 4096u);
        Vector x(solver.faceCount), y(solver.faceCount);
        // The generator is created inside the loop with a fixed seed, so each thread count
        // multiplies the very same vector.
        std::mt19937 generator(23);
        std::uniform_real_distribution<double> unit(-0.5, 0.5);
        std::uniform_int_distribution<int> exponent(-6, 6);
        // Factors from 1e-6 to 1e6 make the rounding of a sum depend on the order of its terms;
        // values of similar size could hide a reordering.
        for (std::uint64_t f = 0; f < solver.faceCount; ++f)
            *x.at(f) = unit(generator) * std::pow(10.0, exponent(generator));
        solver.apply(x, y);
        products.emplace_back(y.data(), y.data() + y.count());
    }
    omp_set_num_threads(defaultThreads);
    for (std::size_t run = 1; run < products.size(); ++run) {
        // Differences are counted first and checked once, so a broken kernel gives one message per
        // run instead of thousands.
        std::size_t differing = 0;
        for (std::size_t i = 0; i < products[0].size(); ++i)
            differing += products[run][i] != products[0][i] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << "run " << run;
    }
}

// The source spread and face residual taken inside the solve's plane passes
// against the three passes over the volume, and the answer's field likewise:
// every boundary, one and two planes, planes that split into uneven runs,
// several thread counts.
TEST(heatSchurTest, FusedPlanePassesGiveTheThreePassProductBitForBit)
{
    struct Case
    {
        std::array<std::uint64_t, 3> dims;
        int fixedAxis;
    };
    // Axis 0 means periodic on every side, and 1 to 3 give the axis with fixed values. The grids
    // with one and two planes are the edge cases where a plane's neighbours below and above
    // coincide with each other or with the plane itself.
    const Case cases[] = {{{9, 7, 13}, 0}, {{9, 7, 13}, 1}, {{9, 7, 13}, 2}, {{9, 7, 13}, 3},
                          {{6, 5, 1}, 0},  {{6, 5, 2}, 0},  {{6, 5, 2}, 3},  {{5, 6, 17}, 3}};
    const int defaultThreads = omp_get_max_threads();
    for (const Case& c : cases) {
        Voxels voxels(c.dims[0] * c.dims[1] * c.dims[2]);
        std::mt19937 structure(31);
        std::bernoulli_distribution solid(0.4);
        for (std::uint8_t& m : voxels)
            m = solid(structure) ? 1 : 0;
        // Eight threads exceed the number of planes in the small grids, so some threads get no
        // plane at all.
        for (const int threads : {1, 3, 8}) {
            SCOPED_TRACE(::testing::Message() << c.dims[0] << "x" << c.dims[1] << "x" << c.dims[2]
                                              << " fixed-value axis " << c.fixedAxis << " threads " << threads);
            omp_set_num_threads(threads);
            HeatSchurSetup setup = setupFor(voxels, c.dims, {1.0, 30.0}, 2);
            setup.dirichletAxis = c.fixedAxis;
            setup.threads = threads;
            heatSchur solver(setup);
            // Faces along z are left out of this guard, because the one-plane grid has none.
            ASSERT_GT(solver.facesX * solver.facesY, 0u);
            Vector x(solver.faceCount), fused(solver.faceCount), plain(solver.faceCount);
            std::mt19937 generator(5);
            std::uniform_real_distribution<double> unit(-0.5, 0.5);
            std::uniform_int_distribution<int> exponent(-6, 6);
            for (std::uint64_t f = 0; f < solver.faceCount; ++f)
                *x.at(f) = unit(generator) * std::pow(10.0, exponent(generator));
            // Stale values in the field and the product must not leak in.
            fused.fill(7.0);
            plain.fill(-3.0);
            // The same solver object does both products and only the switch changes, so the
            // structure, the transforms and the thread count cannot cause a difference.
            solver.fusePlanePasses = true;
            solver.apply(x, fused);
            solver.fusePlanePasses = false;
            solver.apply(x, plain);
            std::size_t differing = 0;
            // Comparing the bytes is stricter than ==, which would take -0.0 for 0.0.
            for (std::uint64_t f = 0; f < solver.faceCount; ++f)
                differing += std::memcmp(fused.at(f), plain.at(f), sizeof(double)) != 0 ? 1 : 0;
            EXPECT_EQ(differing, 0u);

            // The field of the answer, spread inside the plane pass or apart.
            std::vector<double> fields[2];
            for (const bool fuse : {true, false}) {
                solver.fusePlanePasses = fuse;
                // computeField works from the solver's stored jumps, so the test vector is placed
                // there as if a solve had produced it.
                solver.jumps.assign(x);
                solver.computeField();
                for (std::uint64_t l = 0; l < solver.cellCount; ++l)
                    fields[fuse ? 0 : 1].push_back(solver.fieldAt(l));
            }
            // Slot 0 holds the fused field and slot 1 the separate one. This compares the field
            // itself, which the product check above sees only through differences across faces.
            EXPECT_EQ(std::memcmp(fields[0].data(), fields[1].data(), fields[0].size() * sizeof(double)), 0);
        }
    }
    omp_set_num_threads(defaultThreads);
}

// The spread of one plane against its terms added one by one in face order:
// runs of x faces that share cells (alternating materials), a row's wrap
// face back to its first cell, and y and z faces, bit for bit; planes of
// 24, 27 and 33 doubles, so that the mean's lanes end with and without a
// tail.
TEST(heatSchurTest, PlaneSpreadAddsEveryFaceTermInFaceOrder)
{
    // A row has 6 cells but 8, 9 or 11 doubles; the rest is padding. With 3 rows a plane is 24, 27
    // or 33 doubles, and the padding is part of what the kernel must write.
    for (const std::int64_t rowDoubles : {8, 9, 11}) {
        SCOPED_TRACE(::testing::Message() << "row length " << rowDoubles);
        constexpr std::int64_t rows = 3, planes = 2;
        const std::int64_t planeDoubles = rowDoubles * rows;
        const std::int64_t nx = 6;
        std::vector<std::int64_t> from, to;
        std::vector<std::int64_t> starts[3];
        // Faces of direction d in plane p occupy starts[d][p] up to starts[d][p + 1], which takes
        // one entry more than there are planes.
        for (auto& s : starts)
            s.assign(planes + 1, 0);
        // x faces: per plane, row 0 has faces at every cell (wrap included),
        // row 1 at cells 1, 2 and 4, row 2 none; y faces from row 0 to row 1;
        // z faces from every cell of row 2 to the plane above.
        const std::vector<std::vector<std::int64_t>> xFaces = {{0, 1, 2, 3, 4, 5}, {1, 2, 4}, {}};
        // Faces are listed by direction, then plane, then row. Each plane gets 9 x faces, 3 y
        // faces and 6 z faces, so the starts are 0, 9, 18 for x, then 18, 21, 24 for y, then 24,
        // 30, 36 for z.
        for (int d = 0; d < 3; ++d) {
            for (std::int64_t p = 0; p < planes; ++p) {
                starts[d][std::size_t(p)] = std::int64_t(from.size());
                for (std::int64_t r = 0; r < rows; ++r) {
                    const std::int64_t base = p * planeDoubles + r * rowDoubles;
                    if (d == 0)
                        for (std::int64_t i : xFaces[std::size_t(r)]) {
                            from.push_back(base + i);
                            // The modulus closes the row on its cells, not on its doubles: the
                            // face at cell 5 leads back to cell 0 and not into the padding.
                            to.push_back(base + (i + 1) % nx);
                        }
                    if (d == 1 && r == 0)
                        for (std::int64_t i = 0; i < nx; i += 2) {
                            from.push_back(base + i);
                            to.push_back(base + rowDoubles + i);
                        }
                    if (d == 2 && r == 2)
                        for (std::int64_t i = 0; i < nx; ++i) {
                            from.push_back(base + i);
                            // Faces of the top plane wrap to plane 0. With 24 doubles per plane,
                            // cell 0 of row 2 in plane 1 is slot 40, and (40 + 24) % 48 = 16 is
                            // the same place in plane 0.
                            to.push_back((base + i + planeDoubles) % (planes * planeDoubles));
                        }
                }
            }
            // The closing entry equals the first start of the next direction, so an empty last
            // plane would also come out as an empty range.
            starts[d][planes] = std::int64_t(from.size());
        }
        std::mt19937 generator(3);
        std::uniform_real_distribution<double> unit(-0.5, 0.5);
        std::uniform_int_distribution<int> exponent(-8, 8);
        std::vector<double> v(from.size());
        for (double& value : v)
            value = unit(generator) * std::pow(10.0, exponent(generator));
        const double weight[3] = {0.7, 1.3, 2.9};
        const std::int64_t* planeStart[3] = {starts[0].data(), starts[1].data(), starts[2].data()};
        for (const bool centre : {false, true}) {
            // The field starts at 99 because the kernel has to set its plane from scratch and not
            // add to what is there. The expected array starts at zero, since it is built up by
            // adding.
            std::vector<double> field(planes * planeDoubles, 99.0), expected(field.size(), 0.0);
            for (std::int64_t p = 0; p < planes; ++p)
                kernels::spreadSourcePlane(field.data(), planeDoubles, planes, p, v.data(), from.data(), to.data(),
                                           planeStart, weight, centre, 0.125);
            // The reference adds its terms in the order the kernel must keep: x faces, y faces, z
            // faces leaving this plane, z faces arriving from the plane below, and the mean last.
            // With values spread over 16 decades another order would change the last bits.
            for (std::int64_t p = 0; p < planes; ++p) {
                for (int d = 0; d < 2; ++d)
                    for (std::int64_t f = planeStart[d][p]; f < planeStart[d][p + 1]; ++f) {
                        // An x or y face lies within one plane, so both of its cells receive the
                        // same amount here. The two ends of a z face lie in different planes and
                        // are handled when each of those planes is processed.
                        const double amount = -v[std::size_t(f)] * weight[d];
                        expected[std::size_t(from[std::size_t(f)])] += amount;
                        expected[std::size_t(to[std::size_t(f)])] += amount;
                    }
                for (std::int64_t f = planeStart[2][p]; f < planeStart[2][p + 1]; ++f)
                    expected[std::size_t(from[std::size_t(f)])] -= v[std::size_t(f)] * weight[2];
                // Plane 0 takes its arriving faces from the top plane, so the periodic wrap needs
                // no further case.
                const std::int64_t below = p == 0 ? planes - 1 : p - 1;
                for (std::int64_t f = planeStart[2][below]; f < planeStart[2][below + 1]; ++f)
                    expected[std::size_t(to[std::size_t(f)])] -= v[std::size_t(f)] * weight[2];
                // The mean is taken off every double of the plane, padding included, so the
                // padding ends at -0.125 rather than 0.
                if (centre)
                    for (std::int64_t i = 0; i < planeDoubles; ++i)
                        expected[std::size_t(p * planeDoubles + i)] -= 0.125;
            }
            EXPECT_EQ(std::memcmp(field.data(), expected.data(), field.size() * sizeof(double)), 0)
                << "centre " << centre;
            // The same slots in 32 bits. The kernel is a template over the slot type or has an
            // overload for it, and both widths must lead to the same bits.
            const std::vector<std::uint32_t> narrowFrom(from.begin(), from.end()), narrowTo(to.begin(), to.end());
            std::vector<double> narrow(field.size(), 99.0);
            for (std::int64_t p = 0; p < planes; ++p)
                kernels::spreadSourcePlane(narrow.data(), planeDoubles, planes, p, v.data(), narrowFrom.data(),
                                           narrowTo.data(), planeStart, weight, centre, 0.125);
            EXPECT_EQ(std::memcmp(narrow.data(), expected.data(), narrow.size() * sizeof(double)), 0)
                << "32-bit slots, centre " << centre;
        }
    }
}

// y = x - C D Lap^-1 S x assembled beside the operator with the two-double
// Poisson solver (its own transforms and layout): the operator's products
// must agree to rounding for the periodic box and a fixed-value axis each.
// The face residuals written with streaming stores against plain ones, bit
// for bit: ranges of 0 to 41 faces, so that lines lie wholly inside some,
// across the ends of others, at every alignment of out; 32-bit slots give
// the same values.
TEST(heatSchurTest, StreamedFaceResidualWritesWhatThePlainOneWrites)
{
    // Twelve planes in three directions make 36 face ranges of random length, and a length of 0 is
    // allowed, so empty ranges can occur too.
    constexpr std::int64_t planes = 12, cells = 600;
    std::mt19937 generator(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<std::int64_t> cell(0, cells - 1), length(0, 41);
    std::vector<std::int64_t> starts[3];
    std::int64_t faces = 0;
    for (int d = 0; d < 3; ++d) {
        for (std::int64_t p = 0; p < planes; ++p) {
            starts[d].push_back(faces);
            faces += length(generator);
        }
        starts[d].push_back(faces);
    }
    const auto count = static_cast<std::size_t>(faces);
    std::vector<std::int64_t> from(count), to(count);
    std::vector<double> x(count), c(count), field(cells);
    for (std::int64_t f = 0; f < faces; ++f) {
        // The cells are drawn at random, so a face here has no geometric meaning. The kernels
        // merely follow the indices they are given.
        from[std::size_t(f)] = cell(generator);
        to[std::size_t(f)] = cell(generator);
        x[std::size_t(f)] = unit(generator);
        c[std::size_t(f)] = 3.0 * unit(generator);
    }
    for (double& u : field)
        u = unit(generator);
    const std::vector<std::uint32_t> narrowFrom(from.begin(), from.end()), narrowTo(to.begin(), to.end());
    const std::int64_t* planeStart[3] = {starts[0].data(), starts[1].data(), starts[2].data()};
    // A cache line of 64 bytes holds 8 doubles, so shifts 0 to 7 put the start of the output at
    // every position within a line.
    for (std::size_t shift = 0; shift < 8; ++shift) {
        // The arrays are 8 entries longer than needed and filled with 7. Since the whole arrays
        // are compared, a streamed line that spills over either end of the output shows up as
        // well.
        std::vector<double> plainStore(count + 8, 7.0), streamStore(plainStore), narrowStore(plainStore);
        double* narrow = narrowStore.data() + shift;
        double* plain = plainStore.data() + shift;
        double* streamed = streamStore.data() + shift;
        for (std::int64_t p = 0; p < planes; ++p) {
            // The two kernels together cover plane p: the first takes the faces that lie within
            // the plane, the second those that lead to another one.
            kernels::faceResidualInPlane(plain, x.data(), field.data(), c.data(), from.data(), to.data(), planeStart,
                                         p, false);
            kernels::faceResidualInPlane(streamed, x.data(), field.data(), c.data(), from.data(), to.data(),
                                         planeStart, p, true);
            kernels::faceResidualAcross(plain, x.data(), field.data(), c.data(), from.data(), to.data(), planeStart,
                                        p, false);
            kernels::faceResidualAcross(streamed, x.data(), field.data(), c.data(), from.data(), to.data(),
                                        planeStart, p, true);
            // 32-bit slots, streamed.
            kernels::faceResidualInPlane(narrow, x.data(), field.data(), c.data(), narrowFrom.data(), narrowTo.data(),
                                         planeStart, p, true);
            kernels::faceResidualAcross(narrow, x.data(), field.data(), c.data(), narrowFrom.data(), narrowTo.data(),
                                        planeStart, p, true);
        }
        EXPECT_EQ(std::memcmp(plainStore.data(), streamStore.data(), plainStore.size() * sizeof(double)), 0)
            << "shift " << shift;
        EXPECT_EQ(std::memcmp(plainStore.data(), narrowStore.data(), plainStore.size() * sizeof(double)), 0)
            << "32-bit slots, shift " << shift;
        // The comparisons above only set the kernels against each other. This one entry is
        // recomputed by hand to pin the formula out = x - (field[to] - field[from]) * c.
        EXPECT_EQ(plain[0], x[0] - (field[std::size_t(to[0])] - field[std::size_t(from[0])]) * c[0]);
    }
    // The whole-field pass (planes of 50 cells in rows of 10) with either
    // slot width writes what the plane pieces write.
    std::vector<double> pieces(count), whole(count, 7.0), wholeNarrow(count, 7.0);
    for (std::int64_t p = 0; p < planes; ++p) {
        kernels::faceResidualInPlane(pieces.data(), x.data(), field.data(), c.data(), from.data(), to.data(),
                                     planeStart, p);
        kernels::faceResidualAcross(pieces.data(), x.data(), field.data(), c.data(), from.data(), to.data(),
                                    planeStart, p);
    }
    // Twelve planes of 50 cells, each 5 rows of 10, make up the 600 cells of the field.
    kernels::faceResidual(whole.data(), x.data(), field.data(), c.data(), from.data(), to.data(), planeStart, planes,
                          50, 10, 5);
    kernels::faceResidual(wholeNarrow.data(), x.data(), field.data(), c.data(), narrowFrom.data(), narrowTo.data(),
                          planeStart, planes, 50, 10, 5);
    EXPECT_EQ(std::memcmp(pieces.data(), whole.data(), count * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(pieces.data(), wholeNarrow.data(), count * sizeof(double)), 0);
}

// The three group sums of the source mean in one team: each range's sum as
// it alone gives, ranges of one chunk and of many, on one thread and four.
TEST(heatSchurTest, ThreeRangeSumsGiveEachRangesOwnSumBitForBit)
{
    std::vector<double> v(300000);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    // The factor exp(6 v) runs from about 0.0025 to 403, so the rounded sum depends on how the
    // terms are grouped.
    for (double& x : v)
        x = value(random) * std::exp(6.0 * value(random));
    struct Case
    {
        std::int64_t first[3];
        std::int64_t count[3];
    };
    // The cases are three empty ranges, three very short ones, lengths just below, at and just
    // above 4096, three long ones that fill the array (70001 + 100000 + 129999 = 300000), and
    // ranges that start at an offset with very unequal lengths.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 5, 9}, {5, 4, 1}},
        {{0, 4096, 8193}, {4096, 4097, 4095}},
        {{0, 70001, 170001}, {70001, 100000, 129999}},
        {{3, 10, 20}, {7, 10, 299980}},
    };
    const int saved = omp_get_max_threads();
    for (int threads : {1, 4}) {
        omp_set_num_threads(threads);
        for (const Case& c : cases) {
            // The sums start at -1, so a range of length zero that is skipped without storing a 0
            // would be noticed.
            double sums[3] = {-1.0, -1.0, -1.0};
            kernels::sumThreeRanges(v.data(), c.first, c.count, sums);
            for (int k = 0; k < 3; ++k) {
                // The reference is the plain sum of one range under the same thread count, so the
                // test ties the two functions together and does not check the total itself.
                const double alone = kernels::sumValues(v.data() + c.first[k], c.count[k]);
                EXPECT_EQ(std::memcmp(&sums[k], &alone, sizeof alone), 0)
                    << threads << " threads, range " << k << " of " << c.count[k];
            }
        }
    }
    omp_set_num_threads(saved);
}

TEST(heatSchurTest, OperatorMatchesTheTwoDoublePoissonSolverOnEveryBoundary)
{
    // Three different sizes, two of them not powers of two by any factor, make a swapped axis
    // visible in the result.
    const std::uint64_t nx = 7, ny = 6, nz = 5;
    Voxels voxels(nx * ny * nz);
    std::mt19937 generator(17);
    std::bernoulli_distribution solid(0.4);
    for (std::uint8_t& m : voxels)
        m = solid(generator) ? 1 : 0;
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int dirichlet : {0, 1, 2, 3}) {
        SCOPED_TRACE(::testing::Message() << "fixed-value axis " << dirichlet);
        HeatSchurSetup setup = setupFor(voxels, {nx, ny, nz}, {1.0, 8.0}, 1);
        setup.dirichletAxis = dirichlet;
        heatSchur solver(setup);
        const std::uint64_t faces = solver.faceCount;
        // The product is zero as soon as one direction has no faces, so each of the three weights
        // is sure to be used.
        ASSERT_GT(solver.facesX * solver.facesY * solver.facesZ, 0u);
        Vector x(faces), y(faces);
        for (std::uint64_t f = 0; f < faces; ++f)
            *x.at(f) = value(generator);
        solver.apply(x, y);

        const std::uint64_t cells = nx * ny * nz;
        // Sixteen bytes per cell are two doubles. The memory comes from FFTW and so has to go back
        // through fftw_free, which the deleter takes care of even if an assertion leaves the test
        // early.
        std::unique_ptr<double, decltype(&fftw_free)> buffer(
            static_cast<double*>(fftw_malloc(16 * cells)), &fftw_free);
        double* u = buffer.get();
        PoissonSolver poisson;
        poisson_init(poisson, {nx, ny, nz}, {}, {solver.scaledVoxel[0], solver.scaledVoxel[1], solver.scaledVoxel[2]},
                     {solver.boundaryX, solver.boundaryY, solver.boundaryZ}, 1.0, 1, u, FFTW_ESTIMATE);
        // The buffer is cleared after poisson_init, because making an FFTW plan may use the array
        // it is given and fresh memory holds no defined values.
        std::fill(u, u + 2 * cells, 0.0);
        for (std::uint64_t f = 0; f < faces; ++f) {
            // Faces are numbered with all x faces first, then y, then z, so the direction follows
            // from the index alone.
            const int d = f < solver.facesX ? 0 : f < solver.facesX + solver.facesY ? 1 : 2;
            // Each face puts half its value over the voxel length into both of its cells. Cell
            // values sit at the even entries, the first of each pair of doubles.
            const double amount = *x.at(f) / (2.0 * solver.scaledVoxel[d]);
            u[2 * solver.fromCell->entry(f)] -= amount;
            u[2 * solver.toCell->entry(f)] -= amount;
        }
        // On a fully periodic box the Laplacian cannot produce a constant, so the source must have
        // mean zero before it is solved. A fixed-value axis removes that restriction, and there
        // the mean has to stay.
        if (dirichlet == 0) {
            double mean = 0.0;
            for (std::uint64_t l = 0; l < cells; ++l)
                mean += u[2 * l];
            mean /= double(cells);
            for (std::uint64_t l = 0; l < cells; ++l)
                u[2 * l] -= mean;
        }
        poisson.solve(u);
        std::vector<double> expected(faces);
        double scale = 0.0;
        for (std::uint64_t f = 0; f < faces; ++f) {
            const double jump = u[2 * solver.toCell->entry(f)] - u[2 * solver.fromCell->entry(f)];
            // This is the whole operator for one face: the unknown minus the difference of the
            // solved field across it, times the face's coefficient.
            expected[f] = *x.at(f) - jump * *solver.coefficient.at(f);
            // The largest expected value serves as the scale for the bound, since single entries
            // may be close to zero.
            scale = std::max(scale, std::fabs(expected[f]));
        }
        for (std::uint64_t f = 0; f < faces; ++f)
            ASSERT_NEAR(*y.at(f), expected[f], 1e-12 * scale) << "face " << f;
    }
}

// A face exists where the coefficient changes, not where the material number does. Materials 0 and
// 1 share beta 1, so there is no face between them.
TEST(heatSchurTest, FacesFollowTheBoundaryAndEqualCoefficients)
{
    // x = 0 material 0, x = 1 material 1 (same beta), x = 2 material 2.
    const Voxels voxels = makeVoxels(3, 2, 1, [](std::uint64_t i, std::uint64_t, std::uint64_t) {
        return std::uint8_t(i);
    });
    HeatSchurSetup setup = setupFor(voxels, {3, 2, 1}, {1.0, 1.0, 3.0}, 0);
    heatSchur periodic(setup);
    // Faces 1|2 and the wrap 2|0 in each of the two rows; none along the
    // one-voxel z axis.
    EXPECT_EQ(periodic.facesX, 4u);
    EXPECT_EQ(periodic.facesY + periodic.facesZ, 0u);
    // Fixed values at the x ends cut the periodic wrap, so only the face 1|2 remains in each of
    // the two rows.
    setup.dirichletAxis = 1;
    heatSchur dirichlet(setup);
    EXPECT_EQ(dirichlet.boundaryX, 3);
    EXPECT_EQ(dirichlet.facesX, 2u);
}

// The mirrored box spans twice the imposed difference; the solution file's
// labels name the mirrored gradient axis and the doubled other axes.
TEST(heatSchurTest, MirrorAndSymmetricFlagsSetTheDifferenceAndTheLabels)
{
    const Voxels voxels(2 * 2 * 2, 0);
    struct Case
    {
        // The two numbers count differently: gradient runs from 0 to 2, while mirror runs from 1
        // to 3 with 0 for none. The case {1, 2} therefore mirrors along its own gradient axis, y.
        int gradient, mirror;
        std::array<bool, 3> symmetric;
        double U1;
        const char* labels[3];
    };
    const Case cases[] = {
        {0, 0, {false, false, false}, 3.0, {"Periodic", "Periodic", "Periodic"}},
        {1, 2, {false, false, false}, 5.0, {"Periodic", "Symmetric", "Periodic"}},
        // A symmetric flag on the gradient axis does not label it.
        {2, 0, {true, false, true}, 3.0, {"Symmetric", "Periodic", "Periodic"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gradient);
        HeatSchurSetup setup = setupFor(voxels, {2, 2, 2}, {1.0}, c.gradient);
        setup.U0 = 1.0;
        setup.U1 = 3.0;
        setup.mirrorAxis = c.mirror;
        setup.symmetric = c.symmetric;
        heatSchur solver(setup);
        EXPECT_EQ(solver.U0, 1.0);
        // With U0 = 1 and U1 = 3, mirroring keeps the start and doubles the difference: 1 + 2 * (3
        // - 1) = 5.
        EXPECT_EQ(solver.U1, c.U1);
        EXPECT_EQ(solver.boundaryLabelX, c.labels[0]);
        EXPECT_EQ(solver.boundaryLabelY, c.labels[1]);
        EXPECT_EQ(solver.boundaryLabelZ, c.labels[2]);
    }
}

// A single material has the straight ramp as its exact solution, so each number in both files can
// be worked out by hand.
TEST(heatSchurTest, SingleMaterialWritesTheLinearProfileAndItsFiles)
{
    const std::uint64_t nx = 3, ny = 2, nz = 4;
    const Voxels voxels(nx * ny * nz, 0);
    HeatSchurSetup setup = setupFor(voxels, {nx, ny, nz}, {0.8}, 2);
    setup.equation = 1;
    setup.U0 = 2.0;
    setup.U1 = 6.0;
    setup.outputFloat = 0;
    setup.writeFlux = true;
    setup.voxelLength = {1e-6, 1e-6, 2e-6};
    setup.solutionFile = "sample.hht";
    setup.resultsFile = "results.txt";
    heatSchur solver(setup);
    // The false before the last argument lets the run save its restart file, which the last check
    // of this test looks for.
    solver.solve(100, 1e6, 0, true, true, false, 10, 1, false, 21600.0);
    solver.writeResults();

    SettingsMap results;
    ASSERT_TRUE(results.readFile(QStringLiteral("results.txt")));
    EXPECT_EQ(results.getInt(QStringLiteral("Direction")), 2);
    EXPECT_DOUBLE_EQ(results.getDouble(QStringLiteral("EffectiveCoefficient2")), 0.8);
    // The resistivity is the reciprocal of the coefficient, 1 / 0.8.
    EXPECT_DOUBLE_EQ(results.getDouble(QStringLiteral("ElectricalResistivity")), 1.25);
    EXPECT_DOUBLE_EQ(results.getDouble(QStringLiteral("FormationFactor")), 1.0);
    EXPECT_EQ(results.getInt(QStringLiteral("VolumeFieldNotSaved")), 0);
    // Layer c holds U0 + (c + 0.5) (U1 - U0) / nz.
    EXPECT_EQ(results.getString(QStringLiteral("LayeredPotentialValues")),
              QStringLiteral("2.5,3.5,4.5,5.5"));

    TufFile file(std::string("sample.hht"));
    std::FILE* stream = file.openTyped(TufFile::readMode, "HHT1");
    ASSERT_NE(stream, nullptr) << file.getErrorMessage();
    EXPECT_STREQ(file.get("NameOfCreator"), "EJPotential");
    EXPECT_STREQ(file.get("GradientDirection"), "BottomToTopZ");
    EXPECT_STREQ(file.get("NamesOfImages"), "Potential,ElectricFlux");
    EXPECT_STREQ(file.get("Image2:Names"), "ElectricFluxX,ElectricFluxY,ElectricFluxZ");
    EXPECT_STREQ(file.get("VoxelLength"), "1e-06,1e-06,2e-06");
    EXPECT_DOUBLE_EQ(file.getDouble("Info:beta_2_2"), 0.8);
    // Four values per cell: the scalar for all cells first, then the x, y and z flux, each as a
    // block of its own.
    std::vector<double> values(4 * nx * ny * nz);
    ASSERT_EQ(std::fread(values.data(), sizeof(double), values.size(), stream), values.size());
    for (std::uint64_t l = 0; l < nx * ny * nz; ++l) {
        // Integer division by the cells per layer gives the layer number, since x and y run faster
        // than z.
        const double k = double(l / (nx * ny));
        EXPECT_NEAR(values[l], 2.0 + (k + 0.5) * 1.0, 1e-12);
        // Flux -beta dT/dz = -0.8 * 4 V / (4 * 2e-6 m); none across.
        EXPECT_NEAR(values[3 * nx * ny * nz + l], -0.8 * 4.0 / 8e-6, 1e-6);
        EXPECT_EQ(values[nx * ny * nz + l], 0.0);
    }
    file.close();
    // The restart file sits beside the solution, its extension replaced.
    EXPECT_TRUE(TufFile::isTufFile(std::string("sample.ejr")));
}

// Mirroring and the symmetric flag each double an axis, so a field solved
// on a grid doubled both ways along x is written as its quarter, and the
// layered values have one entry per written layer.
TEST(heatSchurTest, MirroredAndSymmetricAxisIsWrittenAsItsQuarter)
{
    const std::uint64_t nx = 8, ny = 2, nz = 3;
    const Voxels voxels(nx * ny * nz, 0);
    HeatSchurSetup setup = setupFor(voxels, {nx, ny, nz}, {1.0}, 0);
    setup.U0 = 1.0;
    setup.U1 = 3.0;
    setup.equation = 1;
    // The mirror axis counts from 1 and the symmetric flags from 0, so both settings here mean x.
    setup.mirrorAxis = 1;
    setup.symmetric = {true, false, false};
    setup.outputFloat = 0;
    setup.solutionFile = "quarter.hht";
    setup.resultsFile = "quarter.txt";
    heatSchur solver(setup);
    solver.solve(100, 1e6, 0, true, true, false, 10, 1, false, 21600.0);
    solver.writeResults();

    TufFile file(std::string("quarter.hht"));
    std::FILE* stream = file.openTyped(TufFile::readMode, "HHT1");
    ASSERT_NE(stream, nullptr) << file.getErrorMessage();
    EXPECT_EQ(file.getUInt("Nx"), 2u);
    EXPECT_EQ(file.getUInt("Ny"), ny);
    EXPECT_EQ(file.getUInt("Nz"), nz);
    // The buffer is one byte longer than the expected 2 * 2 * 3 * 8 = 96 bytes. The read then
    // returns 96 only if the file really ends there.
    std::vector<char> body(2 * ny * nz * sizeof(double) + 1);
    EXPECT_EQ(std::fread(body.data(), 1, body.size(), stream), 2 * ny * nz * sizeof(double));
    file.close();
    SettingsMap results;
    ASSERT_TRUE(results.readFile(QStringLiteral("quarter.txt")));
    // Two written layers must give two values, although the solve itself ran on eight.
    EXPECT_EQ(results.getString(QStringLiteral("LayeredPotentialValues")).split(QLatin1Char(',')).size(), 2);
}

// The written field is pinned to the ramp on the plane the gradient enters
// through: the first layer when U1 > U0, the last one when U1 < U0. A
// laminate across the gradient keeps each layer uniform, so that layer's
// mean is the ramp's value exactly while the far end's is not.
TEST(heatSchurTest, FieldIsPinnedToTheRampOnTheInletPlane)
{
    const std::uint64_t nx = 2, ny = 2, nz = 4;
    const Voxels voxels = makeVoxels(nx, ny, nz, [](auto, auto, auto k) { return std::uint8_t(k < 1 ? 0 : 1); });
    struct Case
    {
        double U0;
        double U1;
        std::size_t pinned;
        std::size_t free;
    };
    // The gradient's sign decides the inlet: layer 0 when the values rise, the last layer when
    // they fall.
    for (const Case& c : {Case{2.0, 6.0, 0, nz - 1}, Case{6.0, 2.0, nz - 1, 0}}) {
        SCOPED_TRACE(::testing::Message() << "U0 " << c.U0 << " U1 " << c.U1);
        HeatSchurSetup setup = setupFor(voxels, {nx, ny, nz}, {1.0, 4.0}, 2);
        setup.U0 = c.U0;
        setup.U1 = c.U1;
        setup.resultsFile = "pinned.txt";
        heatSchur solver(setup);
        solveColumn(solver);
        solver.writeResults();
        SettingsMap results;
        ASSERT_TRUE(results.readFile(QStringLiteral("pinned.txt")));
        const QStringList layers = results.getString(QStringLiteral("LayeredTemperatureValues")).split(',');
        ASSERT_EQ(layers.size(), qsizetype(nz));
        // The ramp is the straight line between U0 and U1 taken at the layer's centre: for 2 to 6
        // over four layers it gives 2.5, 3.5, 4.5 and 5.5.
        const auto ramp = [&](std::size_t k) { return c.U0 + (double(k) + 0.5) * (c.U1 - c.U0) / double(nz); };
        EXPECT_NEAR(layers[qsizetype(c.pinned)].toDouble(), ramp(c.pinned), 1e-5);
        // In the rising case the gradient is 16 / 7 in the first layer and 4 / 7 in the others.
        // Starting from 2.5, the last centre is then at about 5.07 against 5.5 on the ramp, a gap
        // of 0.43, so 0.1 separates the two clearly.
        EXPECT_GT(std::abs(layers[qsizetype(c.free)].toDouble() - ramp(c.free)), 0.1);
    }
}

// With a logger that only reports, solution and restart files that cannot be
// opened are reported and the results say the field was not saved.
TEST(heatSchurTest, UnopenableOutputFilesAreReportedAndNotWritten)
{
    const Voxels voxels(2 * 2 * 3, 0);
    HeatSchurSetup setup = setupFor(voxels, {2, 2, 3}, {0.8}, 2);
    setup.solutionFile = "no/such/folder/sample.hht";
    setup.resultsFile = "unopenable-results.txt";
    heatSchur solver(setup);
    // This switch is process-wide. It lets the run carry on after a reported error and is turned
    // back on right after writing, so that later tests meet the usual behaviour.
    setExitOnError(false);
    testing::LogCapture log;
    solver.solve(100, 1e6, 0, true, true, false, 10, 1, false, 21600.0);
    solver.writeResults();
    setExitOnError(true);
    const std::string text = log.take();
    // The restart file is tried too, because the false passed to solve asks for it. Its name comes
    // from the solution's, so it points to the same missing folder.
    EXPECT_NE(text.find("Error occurred writing no/such/folder/sample.ejr\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Error occurred writing no/such/folder/sample.hht\n"), std::string::npos) << text;
    SettingsMap results;
    ASSERT_TRUE(results.readFile(QStringLiteral("unopenable-results.txt")));
    // The value 1 stands for a solution file that could not be opened; the next test gets 2 when
    // there is no room for it. The coefficients are written in both cases.
    EXPECT_EQ(results.getInt(QStringLiteral("VolumeFieldNotSaved")), 1);
    EXPECT_DOUBLE_EQ(results.getDouble(QStringLiteral("EffectiveCoefficient2")), 0.8);
}

TEST(heatSchurTest, SolutionFileWithoutRoomIsSkippedAndTheResultsSaySo)
{
    const std::uint64_t n = 4;
    const Voxels voxels = makeVoxels(n, n, n, [](auto i, auto, auto) { return std::uint8_t(i < 2); });
    HeatSchurSetup setup = setupFor(voxels, {n, n, n}, {1.0, 3.0}, 0);
    setup.solutionFile = "full.hht";
    setup.resultsFile = "full.txt";
    setup.memoryLimitMB = 0; // the estimate runs, as in the driver's runs
    // Both outputs exist beforehand with known text, which shows whether a refused file is left
    // alone and whether the results are really replaced.
    tessaro::testing::writeFile("full.hht", "solution of an earlier run");
    tessaro::testing::writeFile("full.txt", "results of an earlier run");
    // Room for the solve, then a disk that filled up while it ran.
    std::uint64_t freeBytes = 1u << 30;
    // The callback captures the variable by reference, so the test changes the free space seen by
    // the solver by assigning to freeBytes between the steps.
    setup.freeDiskBytes = [&freeBytes] { return std::optional<std::uint64_t>(freeBytes); };
    heatSchur solver(setup);
    solver.solve(100, 1e6, 0, true, true, false, 10, 1, true, 21600.0);
    // One byte less than the estimate is the smallest possible shortage, so the comparison is
    // tested right at its edge. It also fixes the figures in the message: needed is available plus
    // one.
    freeBytes = static_cast<std::uint64_t>(solver.diskEstimate) - 1;
    {
        testing::LogCapture log;
        solver.writeResults();
        EXPECT_NE(log.take().find("Not enough disk space for storing .hht: availableDisk is " + std::to_string(freeBytes)
                                  + " needed is " + std::to_string(freeBytes + 1) + "!"),
                  std::string::npos);
    }
    // The space must be checked before the file is opened for writing, as opening it would already
    // have emptied the earlier solution.
    EXPECT_EQ(tessaro::testing::readFile("full.hht"), "solution of an earlier run");
    {
        SettingsMap results;
        ASSERT_TRUE(results.readFile(QStringLiteral("full.txt")));
        EXPECT_EQ(results.getInt(QStringLiteral("VolumeFieldNotSaved")), 2);
        EXPECT_EQ(results.getInt(QStringLiteral("Direction")), 0);
    }

    // A full disk is a known size like any other: the run ends before its solve.
    freeBytes = 0;
    // The estimate is checked in the constructor, so the exception comes from there and no solve
    // is needed. Zero free bytes is passed as a value in the optional, which differs from an empty
    // one.
    EXPECT_THROW(heatSchur{setup}, FatalError);
    // Without a solution file nothing is asked for: the results say why none was written.
    freeBytes = 1u << 30;
    setup.solutionFile.clear();
    heatSchur unnamed(setup);
    unnamed.solve(100, 1e6, 0, true, true, false, 10, 1, true, 21600.0);
    // One free byte would be too little for any solution file, yet the run must finish, because
    // none was named.
    freeBytes = 1;
    unnamed.writeResults();
    SettingsMap results;
    ASSERT_TRUE(results.readFile(QStringLiteral("full.txt")));
    // The same flag value 2 also covers a run without a solution name.
    EXPECT_EQ(results.getInt(QStringLiteral("VolumeFieldNotSaved")), 2);
}

TEST(heatSchurTest, EstimateAboveTheMemoryLimitEndsTheRunWithExitCodeZero)
{
    // 40^3 cells need more than 1 MB.
    const Voxels voxels = makeVoxels(40, 40, 40, [](auto i, auto, auto) { return std::uint8_t(i < 20); });
    HeatSchurSetup setup = setupFor(voxels, {40, 40, 40}, {1.0, 3.0}, 0);
    setup.estimateOnly = true;
    setup.memoryLimitMB = 1;
    testing::LogCapture log;
    // The code starts at -1, so a constructor that returns normally cannot be mistaken for one
    // that ended the run with 0.
    int code = -1;
    try {
        heatSchur solver(setup);
    } catch (const RunEnded& end) {
        // The end of the run travels as an exception carrying its exit code, and 0 says that
        // exceeding the limit in an estimate-only run is no error.
        code = end.exitCode();
    }
    EXPECT_EQ(code, 0);
    const std::string text = log.take();
    EXPECT_NE(text.find("###EstimatedMemoryRequirement### "), std::string::npos);
    EXPECT_NE(text.find("    which is smaller than value set for EstimateMemory: 1 MB\n"), std::string::npos);

    // Within the limit the estimate-only run goes on to its end.
    setup.memoryLimitMB = 1000;
    heatSchur within(setup);
    // A return of 0 is the ordinary end of solve; the restart test below gets 1 when there was
    // nothing left to do.
    EXPECT_EQ(within.solve(100, 1e6, 0, true, true, false, 10, 1, true, 21600.0), 0);
}

TEST(heatSchurTest, RestartThatMetTheCriterionSkipsTheSolve)
{
    const std::uint64_t n = 6;
    const Voxels voxels = randomStructure(n, 3);
    HeatSchurSetup setup = setupFor(voxels, {n, n, n}, {1.0, 4.0}, 0);
    setup.solutionFile = "first.hht";
    heatSchur first(setup);
    // Written when DoNotSaveRestart is off.
    first.solve(400, 1e6, 0, true, true, false, 10, 1, false, 21600.0);
    ASSERT_EQ(first.stopFlag, 0);
    double firstColumn[3];
    first.effectiveCoefficients(firstColumn);
    const double converged = firstColumn[0];

    setup.loadRestartFile = "first.ejr";
    // Without a solution name the following runs do not write a restart file, so first.ejr stays
    // as the first run left it for the later steps.
    setup.solutionFile.clear();
    heatSchur again(setup);
    // The return value 1 says that the stored residual already met the tolerance and no iteration
    // was made.
    EXPECT_EQ(again.solve(400, 1e6, 0, true, true, false, 10, 1, true, 21600.0), 1);
    double column[3];
    again.effectiveCoefficients(column);
    EXPECT_NEAR(column[0], converged, 1e-9 * converged);

    // Another tolerance type starts the solve from the stored unknowns.
    heatSchur other(setup);
    // The stored residual was reached under type 0 and says nothing about type 3, so the solve may
    // not be skipped even though the unknowns are good.
    EXPECT_EQ(other.solve(400, 1e6, 3, true, true, false, 10, 1, true, 21600.0), 0);

    // The same unknowns in the older binary layout.
    std::vector<double> unknowns(again.faceCount);
    {
        TufFile stored(std::string("first.ejr"));
        std::FILE* in = stored.openTyped(TufFile::readMode, "EJR1");
        ASSERT_NE(in, nullptr);
        // The unknowns follow the header directly as doubles, one per face, which is why they can
        // be read in one go after openTyped.
        ASSERT_EQ(std::fread(unknowns.data(), sizeof(double), unknowns.size(), in), unknowns.size());
        stored.close();
    }
    std::FILE* out = std::fopen("first.bin", "wb");
    ASSERT_NE(out, nullptr);
    // Three strings open the older layout, each as a 32-bit length followed by its characters
    // without a closing zero.
    for (const std::string text : {"HEAT", "BICGSTAB", "s.tst"}) {
        const auto length = std::int32_t(text.size());
        std::fwrite(&length, sizeof length, 1, out);
        std::fwrite(text.data(), 1, text.size(), out);
    }
    // The three grid sizes and the gradient direction follow as 16-bit integers. The last one is 0
    // to match the setup's x gradient.
    const std::int16_t header[4] = {std::int16_t(n), std::int16_t(n), std::int16_t(n), 0};
    std::fwrite(header, sizeof header, 1, out);
    // The stored precision lies below the setup's tolerance of 1e-11, so the file counts as
    // converged and the solve is skipped as before.
    const double precision = 1e-12;
    std::fwrite(&precision, sizeof precision, 1, out);
    const std::int16_t type = 0;
    std::fwrite(&type, sizeof type, 1, out);
    const auto count = std::int64_t(unknowns.size());
    std::fwrite(&count, sizeof count, 1, out);
    std::fwrite(unknowns.data(), sizeof(double), unknowns.size(), out);
    std::fclose(out);
    setup.loadRestartFile = "first.bin";
    heatSchur binary(setup);
    EXPECT_EQ(binary.solve(400, 1e6, 0, true, true, false, 10, 1, true, 21600.0), 1);
    binary.effectiveCoefficients(column);
    EXPECT_NEAR(column[0], converged, 1e-9 * converged);
}

// Without file names a run writes nothing, not even the restart file it
// would otherwise save.
TEST(heatSchurTest, RunWithoutFileNamesWritesNoFile)
{
    // Lists the working directory by name. The order of a directory iterator is unspecified, so
    // the names are sorted to make two listings comparable.
    const auto files = [] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = files();
    const Voxels voxels = randomStructure(4, 7);
    heatSchur solver(setupFor(voxels, {4, 4, 4}, {1.0, 4.0}, 2));
    // The false asks for a restart file. Since no name was given, nothing can be derived for it
    // and the request must have no effect.
    solver.solve(400, 1e6, 0, true, true, false, 10, 1, false, 21600.0);
    solver.writeResults();
    EXPECT_EQ(solver.stopFlag, 0);
    EXPECT_EQ(files(), before);
}

// A restart file of another grid, gradient axis or face count ends the run
// before the solve with the reason; the grid is compared first.
TEST(heatSchurTest, IncompatibleRestartFilesAreFatal)
{
    const std::uint64_t n = 4;
    const Voxels voxels = randomStructure(n, 5);
    HeatSchurSetup setup = setupFor(voxels, {n, n, n}, {1.0, 4.0}, 0);
    setup.solutionFile = "base.hht";
    heatSchur first(setup);
    first.solve(400, 1e6, 0, true, true, false, 10, 1, false, 21600.0);
    ASSERT_TRUE(TufFile::isTufFile(std::string("base.ejr")));

    Voxels tallVoxels(voxels);
    // One more layer of 4 * 4 cells is appended as a copy of the first. The source range comes
    // from the original vector, because inserting a vector's own range into itself is not allowed.
    tallVoxels.insert(tallVoxels.end(), voxels.begin(), voxels.begin() + n * n);
    Voxels fewerFaces(voxels.size(), 0);
    fewerFaces[0] = 1;
    // Makes sure the third case really differs in its face count. A single odd voxel has six
    // faces, far fewer than the random structure.
    ASSERT_NE(heatSchur(setupFor(fewerFaces, {n, n, n}, {1.0, 4.0}, 0)).faceCount, first.faceCount);
    struct Case
    {
        const Voxels* voxels;
        std::array<std::uint64_t, 3> dims;
        int gradient;
        std::string message;
    } cases[] = {
        {&tallVoxels, {n, n, n + 1}, 0, "the size of structure in base.ejr is not compatible."},
        {&voxels, {n, n, n}, 1, "the jump gradient direction of structure in base.ejr is not compatible."},
        {&fewerFaces, {n, n, n}, 0,
         "The size of restartfile base.ejr is not compatible with the geometry or the Solver!!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        HeatSchurSetup other = setupFor(*c.voxels, c.dims, {1.0, 4.0}, c.gradient);
        other.loadRestartFile = "base.ejr";
        heatSchur solver(other);
        // The message stays empty if nothing is thrown, and the comparison below then fails with
        // the expected text shown.
        std::string message;
        try {
            solver.solve(400, 1e6, 0, true, true, false, 10, 1, true, 21600.0);
        } catch (const FatalError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.message);
        // The refusal must come before the iteration starts, not after work on unknowns that do
        // not fit.
        EXPECT_EQ(solver.iterations, 0);
    }
}

TEST(heatSchurTest, BoundaryVariantsKeepTheLaminateAnswer)
{
    // Layers normal to x (beta 1 for x < 3, 5 above) mirrored about y = 2:
    // the mirror only halves the work, and fixed values at the x ends of a
    // layered bar still give the harmonic mean across it.
    const std::uint64_t nx = 6, ny = 4, nz = 2;
    const Voxels voxels = makeVoxels(nx, ny, nz, [](std::uint64_t i, std::uint64_t, std::uint64_t) {
        return std::uint8_t(i < 3 ? 0 : 1);
    });
    // Two layers of equal thickness with 1 and 5 give 2 / 1.2, about 1.667, in series and (1 + 5)
    // / 2 = 3 side by side.
    const double harmonic = 2.0 / (1.0 + 1.0 / 5.0);
    struct Case
    {
        const char* what;
        int gradient, mirror, dirichlet;
        double expected;
    };
    // The mirror and fixed-value axes count from 1 and the gradient from 0, so "fixed ends" holds
    // the values at the x ends and drives along x as well.
    for (const Case& c : {Case{"mirror across", 0, 2, 0, harmonic}, Case{"mirror along", 1, 1, 0, 3.0},
                          Case{"fixed ends", 0, 0, 1, harmonic}}) {
        SCOPED_TRACE(c.what);
        HeatSchurSetup setup = setupFor(voxels, {nx, ny, nz}, {1.0, 5.0}, c.gradient);
        setup.mirrorAxis = c.mirror;
        setup.dirichletAxis = c.dirichlet;
        heatSchur solver(setup);
        const std::array<double, 3> column = solveColumn(solver);
        EXPECT_EQ(solver.stopFlag, 0);
        EXPECT_NEAR(column[c.gradient], c.expected, 1e-8 * c.expected);
    }
}

TEST(heatSchurTest, StopFileEndsTheSolveAndStillSavesTheRestart)
{
    const std::uint64_t n = 8;
    const Voxels voxels = randomStructure(n, 9);
    HeatSchurSetup setup = setupFor(voxels, {n, n, n}, {1.0, 30.0}, 1);
    setup.solutionFile = "stopped.hht";
    heatSchur solver(setup);
    // The solver looks for a file of this name in the working directory. Its content does not
    // matter, so an empty one will do.
    std::FILE* stop = std::fopen("stop", "w");
    ASSERT_NE(stop, nullptr);
    std::fclose(stop);
    solver.solve(400, 1e6, 0, true, true, false, 10, 1, true, 21600.0);
    // The file would stop every later solve of this process.
    std::remove("stop");
    EXPECT_EQ(solver.stopFlag, 16);
    // One iteration shows that the file is noticed after the first step, not before it and not
    // only at the end.
    EXPECT_EQ(solver.iterations, 1);
    // The restart file is written although the call turned saving off, so a stopped run can be
    // taken up again.
    EXPECT_TRUE(TufFile::isTufFile(std::string("stopped.ejr")));
}

TEST(heatSchurTest, SolutionFileReadsWithNumpyFromItsHeader)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "no numpy";
    const std::uint64_t nx = 3, ny = 2, nz = 4;
    const Voxels voxels(nx * ny * nz, 0);
    HeatSchurSetup setup = setupFor(voxels, {nx, ny, nz}, {0.5}, 2);
    // Only U1 is set, and the expected layers start from U0 = 0: (k + 0.5) * 8 / 4 gives 1, 3, 5
    // and 7.
    setup.U1 = 8.0;
    setup.outputFloat = 1;
    setup.writeFlux = true;
    setup.solutionFile = "numpy.hht";
    heatSchur solver(setup);
    solver.solve(100, 1e6, 0, true, true, false, 10, 1, true, 21600.0);
    solver.writeResults();

    // Everything the reader needs comes from the header text.
    tessaro::testing::writeFile(tessaro::testing::testDir() / "read.py", R"(
import numpy as np
raw = open("numpy.hht", "rb").read()
header = dict(line.split(" ", 1) for line in raw[:raw.index(b"\0")].decode().splitlines() if " " in line)
length = int(header["HeaderLength"])
n = [int(header[k]) for k in ("Nx", "Ny", "Nz")]
kind = {"float": "<f4", "double": "<f8"}[header["Image1:Types"]]
cells = n[0] * n[1] * n[2]
data = np.frombuffer(raw, dtype=kind, offset=length)
assert data.size == cells * 4, data.size
scalar = data[:cells].reshape(n[2], n[1], n[0])
flux = data[cells:].reshape(3, n[2], n[1], n[0])
assert np.allclose(scalar[:, 0, 0], [1, 3, 5, 7]), scalar
assert np.allclose(flux[2], -0.5 * 8.0 / 4.0), flux[2]
assert np.allclose(flux[0], 0) and np.allclose(flux[1], 0)
)");
    // Both the script and numpy.hht are opened by bare name, so this relies on the tests running
    // inside testDir().
    const std::string command = std::string(TESSARO_PYTHON) + " read.py";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(heatSchurTest, FaceListHoldsTheFromCellsAndTheDerivativeJumps)
{
    // Two voxels of beta 1, two of beta 4 along x: the gradients 1.6 and 0.4
    // carry the same flux and average to 1, so v = -x = g_from - g_to is
    // +1.2 on the face into beta 4 and -1.2 on the wrapping face back.
    const Voxels voxels = {0, 0, 1, 1};
    HeatSchurSetup setup = setupFor(voxels, {4, 1, 1}, {1.0, 4.0}, 0);
    setup.writeJumps = true;
    setup.outputFloat = 1;
    setup.solutionFile = "jumps.hht";
    heatSchur solver(setup);
    solver.solve(100, 1e6, 0, true, true, false, 10, 1, true, 21600.0);
    solver.writeResults();

    TufFile file(std::string("jumps.hht"));
    std::FILE* stream = file.openTyped(TufFile::readMode, "HHT1");
    ASSERT_NE(stream, nullptr);
    EXPECT_STREQ(file.get("Array1:Types"), "int32,float");
    // Two interfaces lie on the single row: 1|2, and 3|0 through the periodic wrap.
    EXPECT_EQ(file.getLong("Array1:NumberOfRows"), 2);
    EXPECT_EQ(file.getLong("Info:NumberOfJumpsX"), 2);
    float scalar[4];
    // The scalar field comes first and has to be read past to reach the face list.
    ASSERT_EQ(std::fread(scalar, sizeof(float), 4, stream), 4u);
    const std::int32_t expectedFrom[2] = {1, 3};
    const float expectedJump[2] = {1.2f, -1.2f};
    for (int row = 0; row < 2; ++row) {
        // Each row is a 32-bit cell number followed directly by a float. The fields are read one
        // at a time, so the test does not depend on how a struct would be laid out.
        std::int32_t from = -1;
        float jump = 0.0f;
        ASSERT_EQ(std::fread(&from, sizeof from, 1, stream), 1u);
        ASSERT_EQ(std::fread(&jump, sizeof jump, 1, stream), 1u);
        EXPECT_EQ(from, expectedFrom[row]);
        EXPECT_NEAR(jump, expectedJump[row], 1e-6);
    }
    file.close();
}

// Across a laminate the exact flux is the same in every cell, -beta_eff (U1 -
// U0) / L with the harmonic mean beta_eff = 1.6 of 1 and 4; the central
// differences alone give 1.3 and 2.8 times the ramp, and only the quarter
// jump corrections at the faces make it uniform.
TEST(heatSchurTest, FluxAcrossALaminateIsUniform)
{
    const Voxels voxels = {0, 0, 1, 1};
    // The grid is a single row, so y and z have one voxel each and carry no faces; their flux must
    // be exactly zero.
    HeatSchurSetup setup = setupFor(voxels, {4, 1, 1}, {1.0, 4.0}, 0);
    setup.writeFlux = true;
    setup.outputFloat = 0;
    setup.U0 = 1.0;
    setup.U1 = 3.0;
    setup.voxelLength = {2e-6, 1e-6, 1e-6};
    setup.solutionFile = "laminate.hht";
    heatSchur solver(setup);
    solver.solve(100, 1e6, 0, true, true, false, 10, 1, true, 21600.0);
    solver.writeResults();

    TufFile file(std::string("laminate.hht"));
    std::FILE* stream = file.openTyped(TufFile::readMode, "HHT1");
    ASSERT_NE(stream, nullptr) << file.getErrorMessage();
    // Sixteen values are four scalars and then three flux blocks of four, which gives the offsets
    // 4, 8 and 12 used below.
    double values[16];
    ASSERT_EQ(std::fread(values, sizeof(double), 16, stream), 16u);
    file.close();
    // The length is four voxels of 2e-6 m, so the flux is -1.6 * 2 / 8e-6 = -4e5 in each cell,
    // whichever material it holds.
    const double flux = -1.6 * 2.0 / (4 * 2e-6);
    for (int cell = 0; cell < 4; ++cell) {
        SCOPED_TRACE(cell);
        EXPECT_NEAR(values[4 + cell], flux, 1e-8 * std::abs(flux));
        EXPECT_EQ(values[8 + cell], 0.0);
        EXPECT_EQ(values[12 + cell], 0.0);
    }
}

// One material has no faces: the field alone is written, the face list is an
// empty array, and the restart file ends with its header.
TEST(heatSchurTest, WithoutFluxOrFacesTheFilesHoldOnlyWhatIsThere)
{
    const std::uint64_t nx = 2, ny = 3, nz = 2, cells = nx * ny * nz;
    const Voxels voxels(cells, 0);
    // Both passes write to the same file name, so the second also shows that the first pass's file
    // is fully replaced.
    for (const bool writeJumps : {false, true}) {
        SCOPED_TRACE(writeJumps ? "face list" : "field only");
        HeatSchurSetup setup = setupFor(voxels, {nx, ny, nz}, {2.0}, 0);
        setup.outputFloat = 0;
        setup.writeJumps = writeJumps;
        setup.solutionFile = "plain.hht";
        heatSchur solver(setup);
        solver.solve(100, 1e6, 0, true, true, false, 10, 1, false, 21600.0);
        solver.writeResults();

        TufFile file(std::string("plain.hht"));
        ASSERT_NE(file.openTyped(TufFile::readMode, "HHT1"), nullptr) << file.getErrorMessage();
        EXPECT_EQ(file.getLong("NumberOfImages"), 1);
        EXPECT_STREQ(file.get("NamesOfImages"), "Temperature");
        EXPECT_STREQ(file.get("EntriesOfImages"), "1");
        EXPECT_FALSE(file.contains("Image2:Names"));
        // The header entries for the face list appear exactly when it was asked for, even if it
        // turns out empty.
        EXPECT_EQ(file.contains("NumberOfArrays"), writeJumps);
        EXPECT_EQ(file.contains("Info:NumberOfJumpsX"), writeJumps);
        EXPECT_EQ(file.contains("Info:DimensionlessBoxelX"), writeJumps);
        if (writeJumps) {
            EXPECT_EQ(file.getLong("Array1:NumberOfRows"), 0);
            EXPECT_EQ(file.getLong("Info:NumberOfJumpsX"), 0);
        }
        // The expected size is the header plus 12 cells of 8 bytes. It is the same in both passes,
        // because a face list with no rows adds no bytes.
        const auto fieldBytes = static_cast<std::uintmax_t>(file.getHeaderLength()) + cells * sizeof(double);
        file.close();
        EXPECT_EQ(std::filesystem::file_size("plain.hht"), fieldBytes);

        TufFile restart(std::string("plain.ejr"));
        ASSERT_NE(restart.openTyped(TufFile::readMode, "EJR1"), nullptr) << restart.getErrorMessage();
        EXPECT_EQ(restart.getLong("Array1:NumberOfRows"), 0);
        const auto headerBytes = static_cast<std::uintmax_t>(restart.getHeaderLength());
        restart.close();
        // With no faces there are no unknowns, so the file must end where its header ends.
        EXPECT_EQ(std::filesystem::file_size("plain.ejr"), headerBytes);
    }
}

// Each equation names its creator, quantities and units in both files; the
// restart creator of the concentration equation keeps its stored spelling,
// and the tolerance value is the residual only for the jump criterion.
TEST(heatSchurTest, FilesNameTheEquationAndTheMonitoredValue)
{
    struct Case
    {
        int equation;
        const char* creator;
        const char* restartCreator;
        const char* restartEquation;
        const char* images;
        const char* scalarUnit;
        const char* fluxNames;
        const char* fluxUnits;
    };
    const Case cases[] = {
        {0, "RURore", "RURore", "HEAT", "Temperature,HeatFlux", "K", "HeatFluxX,HeatFluxY,HeatFluxZ",
         "W/m2,W/m2,W/m2"},
        {1, "EJPotential", "EJPotential", "Potential", "Potential,ElectricFlux", "V",
         "ElectricFluxX,ElectricFluxY,ElectricFluxZ", "V/m,V/m,V/m"},
        {2, "EJDiffusion", "EJDiffusion", "DIFFUSION", "Concentration,DiffusionFlux", "1",
         "DiffusionFluxX,DiffusionFluxY,DiffusionFluxZ", "1/m,1/m,1/m"},
        {3, "EJConcentration", "EJConcnetraion", "CONCENTRATION", "Concentration,DiffusionFlux", "mol/m3",
         "DiffusionFluxX,DiffusionFluxY,DiffusionFluxZ", "mol/m2s,mol/m2s,mol/m2s"},
    };
    // A 2 by 2 checkerboard, the smallest structure that has faces along both x and y.
    const Voxels voxels = {0, 1, 1, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.creator);
        HeatSchurSetup setup = setupFor(voxels, {2, 2, 1}, {1.0, 3.0}, 1);
        setup.equation = c.equation;
        setup.writeFlux = true;
        setup.geometryFile = "cells.tst";
        setup.solutionFile = "named.hht";
        heatSchur solver(setup);
        solver.solve(100, 1e6, 0, true, true, false, 10, 1, true, 21600.0);
        solver.writeResults();

        TufFile field(std::string("named.hht"));
        ASSERT_NE(field.openTyped(TufFile::readMode, "HHT1"), nullptr) << field.getErrorMessage();
        EXPECT_STREQ(field.get("NameOfCreator"), c.creator);
        EXPECT_STREQ(field.get("NamesOfImages"), c.images);
        EXPECT_STREQ(field.get("Image1:Units"), c.scalarUnit);
        EXPECT_STREQ(field.get("Image2:Names"), c.fluxNames);
        EXPECT_STREQ(field.get("Image2:Units"), c.fluxUnits);
        EXPECT_STREQ(field.get("GradientDirection"), "FrontToBackY");
        // The gradient is along y, index 1, so the stored column has 1 as its first index and the
        // flux axis as its second.
        EXPECT_TRUE(field.contains("Info:beta_1_0") && field.contains("Info:beta_1_2"));
        field.close();

        // The entries are not set, since only the header of the restart file is looked at here.
        // The length has to match the face count, which the row check below confirms.
        const Vector unknowns(solver.faceCount);
        for (const int type : {0, 3}) {
            solver.toleranceType = type;
            // The two numbers are chosen to differ, so the stored value tells which one was taken:
            // 0.25 for type 0 and 0.5 for type 3.
            solver.saveRestart(unknowns, 0.25, 0.5);
            TufFile restart(std::string("named.ejr"));
            ASSERT_NE(restart.openTyped(TufFile::readMode, "EJR1"), nullptr) << restart.getErrorMessage();
            EXPECT_STREQ(restart.get("NameOfCreator"), c.restartCreator);
            EXPECT_STREQ(restart.get("Equation"), c.restartEquation);
            EXPECT_STREQ(restart.get("LinearSolverType"), "BICGSTAB");
            EXPECT_STREQ(restart.get("TstFileName"), "cells.tst");
            EXPECT_STREQ(restart.get("GradientDirection"), "FrontToBackY");
            EXPECT_STREQ(restart.get("NamesOfArrays"), "ExplicitJump");
            EXPECT_EQ(restart.getLong("Array1:NumberOfRows"), static_cast<long>(solver.faceCount));
            EXPECT_EQ(restart.getLong("ToleranceType"), type);
            EXPECT_EQ(restart.getDouble("ToleranceReached"), type == 0 ? 0.25 : 0.5);
            restart.close();
        }
    }
}

// The name is worked out from the setup alone, so no solve is needed and no file is written.
TEST(heatSchurTest, DerivesTheRestartNameFromTheLastExtension)
{
    const Voxels voxels(8, 0);
    HeatSchurSetup setup = setupFor(voxels, {2, 2, 2}, {1.0}, 0);
    struct Case
    {
        const char* solution;
        const char* save;
        const char* expected;
    };
    // Only the last extension is replaced, so "a.b.hht" keeps its "a.b". In "run.d/out" the dot
    // belongs to the folder, so the ending is appended instead. A name given for the restart file
    // is taken as it is.
    for (const Case& c : {Case{"sample.hht", "", "sample.ejr"}, Case{"a.b.hht", "", "a.b.ejr"},
                          Case{"run.d/out", "", "run.d/out.ejr"},
                          Case{"sample.hht", "keep.ejr", "keep.ejr"}}) {
        setup.solutionFile = c.solution;
        setup.saveRestartFile = c.save;
        heatSchur solver(setup);
        EXPECT_EQ(solver.restartFileName(), c.expected);
    }
}

TEST(heatSchurDeathTest, RefusesAMaterialWithoutCoefficient)
{
    // The threadsafe style starts the test program afresh for the child process. A plain fork
    // would copy a process in which OpenMP threads may already exist, and those do not survive a
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Material 2 would need a third coefficient and only two are given, so reading on would go
    // past the end of beta.
    const Voxels voxels = {0, 1, 2, 0};
    // The whole construction happens inside the statement, because only that part runs in the
    // child process. The pattern is matched against what the child writes to its error stream.
    EXPECT_EXIT(tessaro::testing::runAsProgram([&] { heatSchur(setupFor(voxels, {4, 1, 1}, {1.0, 2.0}, 0)); }),
                ::testing::ExitedWithCode(1), "no Beta value for material 2");
}

} // namespace
} // namespace tessaro::pdesolver
