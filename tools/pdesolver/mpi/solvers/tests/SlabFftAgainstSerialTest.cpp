#include "tools/pdesolver/mpi/solvers/FFTVolume.h"

#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/solvers/FFTVolume.h"

#include <gtest/gtest.h>

#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

double U_at(const std::vector<double>& u, std::uint64_t nz, std::uint64_t ny, std::int64_t x, std::int64_t y,
            std::int64_t z)
{
    return u[static_cast<std::size_t>(z) + nz * (static_cast<std::size_t>(y) + ny * static_cast<std::size_t>(x))];
}

// One right-hand side through the slab volume and through the serial volume
// of the same grid. The serial volume stores its first axis contiguously, so
// the slab grid nx × ny × nz (z contiguous, sine along z) is the serial grid
// nz × ny × nx with that kind on its first axis.
TEST(SlabFftAgainstSerialTest, SameSolutionAsTheSerialVolumeForEveryZKind)
{
    struct Grid
    {
        std::uint64_t nx, ny, nz;
        double hx, hy, hz;
    };
    // Odd extents, nx = 7 or 10, not divisible by 3 or 4 processes, and a
    // single y row.
    for (const Grid g : {Grid{7, 5, 9, 1.0, 0.7, 1.3}, Grid{10, 6, 4, 0.5, 1.0, 2.0}, Grid{3, 7, 5, 1.0, 1.0, 1.0}, Grid{5, 1, 4, 1.0, 1.0, 0.8}}) {
        for (int kind : {0, 1, 2}) {
            SCOPED_TRACE(::testing::Message() << g.nx << "x" << g.ny << "x" << g.nz << " kind " << kind);
            std::vector<double> f(g.nx * g.ny * g.nz);
            std::mt19937 random(5);
            std::uniform_real_distribution<double> value(-1.0, 1.0);
            for (double& v : f)
                v = value(random);
            if (kind == 0) { // the periodic solve keeps the mean; a mean-free f compares the rest
                double mean = 0.0;
                for (double v : f)
                    mean += v;
                mean /= static_cast<double>(f.size());
                for (double& v : f)
                    v -= mean;
            }
            const auto idx = [&](std::uint64_t x, std::uint64_t y, std::uint64_t z) { return z + g.nz * (y + g.ny * x); };

            pdesolver::FFTVolume serial({g.nz, g.ny, g.nx}, {g.hz, g.hy, g.hx}, true, {kind, 0, 0}, 1);
            serial.clear();
            for (std::uint64_t x = 0; x < g.nx; ++x)
                for (std::uint64_t y = 0; y < g.ny; ++y)
                    for (std::uint64_t z = 0; z < g.nz; ++z)
                        serial.data[z + serial.px * (y + serial.py * x)] = f[idx(x, y, z)];
            serial.applyPoisson(true, true);

            FFTVolume slab(g.nx, g.ny, g.nz, g.hx, g.hy, g.hz, true, 0, 0, kind, 0);
            slab.clear();
            const std::uint64_t first = slab.slabOffset();
            for (std::uint64_t i = 0; i < slab.localCount(); ++i)
                for (std::uint64_t y = 0; y < g.ny; ++y)
                    for (std::uint64_t z = 0; z < g.nz; ++z)
                        slab.at(i, y, z) = f[idx(first + i, y, z)];
            slab.applyPoisson();

            double largest = 0.0, difference = 0.0;
            for (std::uint64_t i = 0; i < slab.localCount(); ++i)
                for (std::uint64_t y = 0; y < g.ny; ++y)
                    for (std::uint64_t z = 0; z < g.nz; ++z) {
                        const double expected = serial.at(z, y, first + i);
                        largest = std::max(largest, std::fabs(expected));
                        difference = std::max(difference, std::fabs(slab.at(i, y, z) - expected));
                    }
            if (slab.localCount() > 0) {
                EXPECT_GT(largest, 1e-3);
                EXPECT_LE(difference, 1e-12 * largest);
            }
        }
    }
}

// Kind 1 is zero one node outside both ends: the seven-point equation holds
// with u = 0 beyond z = 0 and z = nz - 1; kind 2 is odd about the end faces:
// u(-1) = -u(0), u(nz) = -u(nz - 1).
TEST(SlabFftAgainstSerialTest, SineKindsSatisfyTheirBoundedSevenPointEquation)
{
    const std::uint64_t nx = 6, ny = 4, nz = 5;
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        FFTVolume slab(nx, ny, nz, 1.0, 1.0, 1.0, true, 0, 0, kind, 0);
        std::vector<double> f(nx * ny * nz);
        for (std::size_t i = 0; i < f.size(); ++i)
            f[i] = std::sin(0.37 * double(i)) + 0.2;
        const std::uint64_t first = slab.slabOffset();
        slab.clear();
        for (std::uint64_t i = 0; i < slab.localCount(); ++i)
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t z = 0; z < nz; ++z)
                    slab.at(i, y, z) = f[z + nz * (y + ny * (first + i))];
        slab.applyPoisson();
        // The whole solution on every process, to take the x neighbours.
        std::vector<double> u(nx * ny * nz, 0.0), mine(nx * ny * nz, 0.0);
        for (std::uint64_t i = 0; i < slab.localCount(); ++i)
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t z = 0; z < nz; ++z)
                    mine[z + nz * (y + ny * (first + i))] = slab.at(i, y, z);
        MPI_Allreduce(mine.data(), u.data(), static_cast<int>(u.size()), MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
        const auto U = [&](std::int64_t x, std::int64_t y, std::int64_t z) {
            x = (x + std::int64_t(nx)) % std::int64_t(nx);
            y = (y + std::int64_t(ny)) % std::int64_t(ny);
            if (z < 0)
                return kind == 1 ? 0.0 : -U_at(u, nz, ny, x, y, 0);
            if (z >= std::int64_t(nz))
                return kind == 1 ? 0.0 : -U_at(u, nz, ny, x, y, std::int64_t(nz) - 1);
            return U_at(u, nz, ny, x, y, z);
        };
        double worst = 0.0;
        for (std::int64_t x = 0; x < std::int64_t(nx); ++x)
            for (std::int64_t y = 0; y < std::int64_t(ny); ++y)
                for (std::int64_t z = 0; z < std::int64_t(nz); ++z) {
                    const double lap = U(x + 1, y, z) + U(x - 1, y, z) + U(x, y + 1, z) + U(x, y - 1, z) +
                                       U(x, y, z + 1) + U(x, y, z - 1) - 6.0 * U(x, y, z);
                    worst = std::max(worst, std::fabs(lap - f[std::size_t(z + nz * (y + ny * x))]));
                }
        EXPECT_LT(worst, 1e-11);
    }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
