/*
 * Checks the Poisson solver by a round trip: a random field g goes through the discrete Laplacian
 * of the test helpers, the solver inverts the result, and the answer must match g. solveProblem
 * carries that path, from seeding g through poisson_init, solve and release to copying the real
 * parts out of the FFTW buffer. Other tests look at the mean kept on a periodic grid, the
 * transform sizes set by poisson_init, the agreement between one and four threads, and the refusal
 * of an unknown boundary code.
 */
#include "tools/pdesolver/solvers/PoissonSolver.h"

#include "tools/pdesolver/solvers/tests/LaplacianStencil.h"

#include "core/testsupport/ProgramBoundary.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <memory>
#include <random>

namespace tessaro::pdesolver {
namespace {

using testing::Axis;

// Owns one interleaved complex array, two doubles per cell with the real part first. Memory from
// fftw_malloc has to go back through fftw_free, and copying is deleted because two owners would
// free the same block twice.
struct FftwBuffer
{
    // In the initialiser of data, cells is the parameter, so it does no harm that the member of
    // that name is set afterwards.
    explicit FftwBuffer(std::size_t cells)
        : data(static_cast<double*>(fftw_malloc(cells * 2 * sizeof(double)))), cells(cells)
    {
    }
    ~FftwBuffer() { fftw_free(data); }
    FftwBuffer(const FftwBuffer&) = delete;
    FftwBuffer& operator=(const FftwBuffer&) = delete;

    // Reads as many entries of f as there are cells, so f must be at least that long. The odd
    // slots are set to zero because fftw_malloc leaves its memory uninitialised.
    void load(const std::vector<double>& f)
    {
        for (std::size_t i = 0; i < cells; ++i) {
            data[2 * i] = f[i];
            data[2 * i + 1] = 0.0;
        }
    }
    std::vector<double> values() const
    {
        std::vector<double> out(cells);
        for (std::size_t i = 0; i < cells; ++i)
            out[i] = data[2 * i];
        return out;
    }

    double* data;
    std::size_t cells;
};

std::vector<double> randomField(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> g(count);
    for (double& v : g)
        v = value(generator);
    return g;
}

double mean(const std::vector<double>& a)
{
    double sum = 0.0;
    for (double v : a)
        sum += v;
    return sum / double(a.size());
}

double maxAbs(const std::vector<double>& a)
{
    double m = 0.0;
    for (double v : a)
        m = std::max(m, std::fabs(v));
    return m;
}

// Codes other than 0 and 1 all end up as OddAboutFaces. The round-trip tests use 3 for it;
// poisson_init refuses code 2.
Axis axisOf(std::int32_t code)
{
    return code == 0 ? Axis::Periodic : code == 1 ? Axis::ZeroOutside : Axis::OddAboutFaces;
}

// border holds two counts per axis, which add to dims: dims 4, 4, 3 with border 1, 2, 0, 1, 2, 1
// make a grid of 7 x 5 x 6. Empty braces mean no border.
struct Problem
{
    std::array<std::int32_t, 3> boundary;
    std::array<std::uint64_t, 3> dims;
    std::array<std::int32_t, 6> border;
    std::array<double, 3> h;
};

// Solves L u = f for f = L g + c and returns u; g is random (zero mean when
// every axis is periodic, since L cannot see the mean).
std::vector<double> solveProblem(const Problem& p, std::vector<double>& g, double c, int threads = 1)
{
    const std::int64_t n[3] = {std::int64_t(p.dims[0]) + p.border[0] + p.border[1],
                               std::int64_t(p.dims[1]) + p.border[2] + p.border[3],
                               std::int64_t(p.dims[2]) + p.border[4] + p.border[5]};
    const std::size_t cells = std::size_t(n[0] * n[1] * n[2]);
    // The fixed seed gives the same g for the same cell count, so two calls on one problem solve
    // the same source. Earlier contents of g are replaced.
    g = randomField(cells, 11);
    const bool periodic = p.boundary[0] == 0 && p.boundary[1] == 0 && p.boundary[2] == 0;
    if (periodic) {
        const double m = mean(g);
        for (double& v : g)
            v -= m;
    }
    const Axis axes[3] = {axisOf(p.boundary[0]), axisOf(p.boundary[1]), axisOf(p.boundary[2])};
    std::vector<double> f = testing::discreteLaplacian(g, n, p.h.data(), axes);
    for (double& v : f)
        v += c;

    FftwBuffer buffer(cells);
    PoissonSolver solver;
    // A failed init is recorded but does not stop here, because the ASSERT macros need a function
    // that returns void.
    EXPECT_EQ(poisson_init(solver, p.dims, p.border, p.h, p.boundary, 1.0, threads, buffer.data,
                           FFTW_ESTIMATE),
              0);
    // The source goes in after poisson_init because FFTW planning may overwrite its arrays with
    // flags other than FFTW_ESTIMATE.
    buffer.load(f);
    solver.solve(buffer.data);
    solver.release();
    return buffer.values();
}

TEST(PoissonSolverTest, InvertsTheDiscreteLaplacianForEveryBoundaryCombination)
{
    // Odd and even sizes are mixed. The tenth problem adds borders, and the last has a periodic
    // axis of a single cell.
    const Problem problems[] = {
        {{0, 0, 0}, {6, 5, 4}, {}, {1.0, 1.0, 1.0}},
        {{0, 0, 0}, {5, 4, 7}, {}, {0.5, 1.2, 2.0}},
        {{0, 0, 1}, {6, 6, 5}, {}, {1.0, 1.0, 1.0}},
        {{3, 3, 3}, {5, 4, 3}, {}, {1.0, 0.7, 1.4}},
        {{3, 0, 0}, {4, 5, 6}, {}, {1.0, 1.0, 1.0}},
        {{0, 3, 0}, {5, 6, 3}, {}, {1.0, 1.0, 1.0}},
        {{0, 3, 3}, {7, 4, 5}, {}, {1.0, 1.0, 1.0}},
        {{1, 1, 1}, {4, 3, 5}, {}, {0.9, 1.0, 1.1}},
        {{3, 0, 1}, {4, 6, 5}, {}, {1.0, 1.0, 1.0}},
        {{0, 0, 1}, {4, 4, 3}, {1, 2, 0, 1, 2, 1}, {1.0, 1.0, 1.0}},
        {{0, 0, 0}, {1, 6, 4}, {}, {1.0, 1.0, 1.0}},
    };
    for (const Problem& p : problems) {
        SCOPED_TRACE(::testing::Message() << "codes " << p.boundary[0] << p.boundary[1]
                                          << p.boundary[2] << " grid " << p.dims[0] << "x"
                                          << p.dims[1] << "x" << p.dims[2]);
        std::vector<double> g;
        const std::vector<double> u = solveProblem(p, g, 0.0);
        ASSERT_EQ(u.size(), g.size());
        for (std::size_t i = 0; i < g.size(); ++i)
            ASSERT_NEAR(u[i], g[i], 1e-11 * maxAbs(g)) << "cell " << i;
    }
}

TEST(PoissonSolverTest, PeriodicSolutionCarriesTheMeanOfTheSource)
{
    const Problem p{{0, 0, 0}, {6, 4, 5}, {}, {1.0, 1.0, 1.0}};
    std::vector<double> g;
    // The Laplacian of a periodic field sums to zero, so 0.75 is the mean of f. The solver hands
    // that mean on to u, and as g is centred on zero, each cell ends up 0.75 above it.
    const std::vector<double> u = solveProblem(p, g, 0.75);
    for (std::size_t i = 0; i < g.size(); ++i)
        ASSERT_NEAR(u[i], g[i] + 0.75, 1e-11);
}

TEST(PoissonSolverTest, HalvesTheLastPeriodicAxisForTheComplexLayout)
{
    struct Case
    {
        std::array<std::int32_t, 3> boundary;
        std::int32_t countX, countY, countZ;
        std::uint64_t Lx, Ly, Lz;
    };
    // On the 7 x 5 x 6 grid the last periodic axis keeps n / 2 + 1 entries: 7 gives 4, 5 gives 3,
    // 6 gives 4. The L values are n for code 0, 2 n for code 3 and 2 (n + 1) for code 1, so 6
    // becomes 12 or 14. With no periodic axis, as in the last case, the counts stay whole.
    const Case cases[] = {
        {{0, 3, 3}, 4, 5, 6, 7, 10, 12},  {{0, 0, 3}, 7, 3, 6, 7, 5, 12},
        {{0, 0, 0}, 7, 5, 4, 7, 5, 6},    {{3, 0, 1}, 7, 3, 6, 14, 5, 14},
        {{1, 3, 3}, 7, 5, 6, 16, 10, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.boundary[0] << c.boundary[1] << c.boundary[2]);
        FftwBuffer buffer(7 * 5 * 6);
        PoissonSolver solver;
        poisson_init(solver, {7, 5, 6}, {}, {1.0, 1.0, 1.0}, c.boundary, 1.0, 1, buffer.data,
                     FFTW_ESTIMATE);
        EXPECT_EQ(solver.countX, c.countX);
        EXPECT_EQ(solver.countY, c.countY);
        EXPECT_EQ(solver.countZ, c.countZ);
        EXPECT_EQ(solver.Lx, c.Lx);
        EXPECT_EQ(solver.Ly, c.Ly);
        EXPECT_EQ(solver.Lz, c.Lz);
        EXPECT_DOUBLE_EQ(solver.norm, double(c.Lx * c.Ly * c.Lz));
    }
}

TEST(PoissonSolverTest, GivesTheSameSolutionForOneAndSeveralThreads)
{
    for (const Problem& p : {Problem{{0, 0, 0}, {24, 20, 16}, {}, {1.0, 1.0, 1.0}},
                             Problem{{3, 0, 3}, {20, 16, 18}, {}, {1.0, 1.0, 1.0}},
                             Problem{{1, 3, 0}, {15, 14, 17}, {}, {1.0, 1.0, 1.0}},
                             Problem{{0, 3, 1}, {17, 12, 15}, {}, {1.0, 1.0, 1.0}}}) {
        std::vector<double> g;
        omp_set_num_threads(1);
        const std::vector<double> one = solveProblem(p, g, 0.0, 1);
        // The OpenMP setting and the solver's thread argument change together. g is rebuilt from
        // the same seed, so both runs solve the same source and may differ only by rounding.
        omp_set_num_threads(4);
        const std::vector<double> four = solveProblem(p, g, 0.0, 4);
        const double scale = maxAbs(one);
        for (std::size_t i = 0; i < one.size(); ++i)
            ASSERT_NEAR(four[i], one[i], 1e-12 * scale);
    }
}

TEST(PoissonSolverDeathTest, RefusesAnUnknownBoundaryCode)
{
    // This style starts the test binary afresh for the child instead of just forking, which
    // matters once earlier tests have started OpenMP threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(tessaro::testing::runAsProgram([] {
            FftwBuffer buffer(8);
            PoissonSolver solver;
            poisson_init(solver, {2, 2, 2}, {}, {1.0, 1.0, 1.0}, {0, 2, 0}, 1.0, 1, buffer.data,
                         FFTW_ESTIMATE);
        }),
        ::testing::ExitedWithCode(1), "unknown boundary code 2");
}

} // namespace
} // namespace tessaro::pdesolver
