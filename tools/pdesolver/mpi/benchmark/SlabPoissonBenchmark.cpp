// The slab Poisson solve of the MPI build (FFTVolume::applyPoisson, one
// forward transform, the division by the eigenvalue sums and one backward
// transform, as the HEAT solver calls it for every Krylov product) against the
// FFT library's own MPI transforms of the same periodic grid on the same ranks:
// an in-place r2c with transposed output, the same division, and the c2r back
// from the transposed layout. Plans are made before the clock starts and their
// time is printed apart; each solve is timed as the slowest rank's, and the
// fastest of the repeats counts. Both solutions of one right-hand side are
// compared: the largest difference over the largest value.
//
// The slab volume is timed twice: with estimated plans (the HEAT solver's
// default) and with measured ones (the peer's planning).
//
// Without an MPI launcher around it the program starts mpirun itself for each
// rank count, e.g. taskset -c 0-14 slab_poisson_benchmark 256 1,2,4,8 5: the
// ranks inherit the pinning.
//
// Usage: slab_poisson_benchmark [edge, default 256] [ranks, default 1,2,4,8]
//        [repeats, default 5]
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/solvers/FFTVolume.h"

#include <fftw3-mpi.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tessaro::pdesolver::mpi::FFTVolume;

constexpr double twoPi = 6.283185307179586;

double loadAverage()
{
    double load = -1.0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1.0;
        std::fclose(f);
    }
    return load;
}

// A reproducible value in [-1, 1) of a global cell, the same on any rank count.
double rhsValue(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t n)
{
    std::uint64_t h = (x * n + y) * n + z + 0x9e3779b97f4a7c15ULL;
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    h ^= h >> 31;
    return static_cast<double>(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

double slowest(double seconds)
{
    double most = 0.0;
    MPI_Allreduce(&seconds, &most, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    return most;
}

struct Timing
{
    double planSeconds = 0.0;
    double bestSeconds = 1e300;
};

// The global mean of the right-hand side, taken out so that both solves see a
// mean-free f (the slab solve keeps the mean, the peer below does the same).
double rhsMean(std::uint64_t n, std::uint64_t x0, std::uint64_t count)
{
    double local = 0.0;
    for (std::uint64_t i = 0; i < count; ++i)
        for (std::uint64_t y = 0; y < n; ++y)
            for (std::uint64_t z = 0; z < n; ++z)
                local += rhsValue(x0 + i, y, z, n);
    double total = 0.0;
    MPI_Allreduce(&local, &total, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    return total / (static_cast<double>(n) * static_cast<double>(n) * static_cast<double>(n));
}

// Own planes of the slab solve's solution, z fastest, no padding.
Timing runSlab(std::uint64_t n, bool estimate, int repeats, double mean, std::vector<double>* solution,
               std::uint64_t& x0, std::uint64_t& count)
{
    Timing t;
    MPI_Barrier(MPI_COMM_WORLD);
    double start = MPI_Wtime();
    FFTVolume volume(n, n, n, 1.0, 1.0, 1.0, estimate, 0, 0, 0, 0);
    t.planSeconds = slowest(MPI_Wtime() - start);
    x0 = volume.slabOffset();
    count = volume.localCount();
    for (int r = 0; r < repeats; ++r) {
        volume.clear();
        for (std::uint64_t i = 0; i < count; ++i)
            for (std::uint64_t y = 0; y < n; ++y)
                for (std::uint64_t z = 0; z < n; ++z)
                    volume.at(i, y, z) = rhsValue(x0 + i, y, z, n) - mean;
        MPI_Barrier(MPI_COMM_WORLD);
        start = MPI_Wtime();
        volume.applyPoisson();
        t.bestSeconds = std::min(t.bestSeconds, slowest(MPI_Wtime() - start));
    }
    if (solution != nullptr) {
        solution->resize(count * n * n);
        for (std::uint64_t i = 0; i < count; ++i)
            for (std::uint64_t y = 0; y < n; ++y)
                for (std::uint64_t z = 0; z < n; ++z)
                    (*solution)[z + n * (y + n * i)] = volume.at(i, y, z);
    }
    return t;
}

// The peer: the FFT library's MPI r2c/c2r of the whole grid, the transposed
// layouts in between (global y outermost), and the same eigenvalue division
// as the slab solve, the zero mode only normalised.
Timing runPeer(std::uint64_t n, int repeats, double mean, std::vector<double>& solution, std::uint64_t& x0,
               std::uint64_t& count)
{
    const auto N = static_cast<ptrdiff_t>(n);
    const ptrdiff_t nc = N / 2 + 1;
    const ptrdiff_t rowLength = 2 * nc;
    ptrdiff_t localN0 = 0, local0 = 0, localN1 = 0, local1 = 0;
    const ptrdiff_t alloc =
        fftw_mpi_local_size_3d_transposed(N, N, nc, MPI_COMM_WORLD, &localN0, &local0, &localN1, &local1);
    double* data = fftw_alloc_real(static_cast<std::size_t>(2 * alloc));
    if (data == nullptr) {
        std::fprintf(stderr, "slab_poisson_benchmark: cannot allocate the peer's array\n");
        MPI_Abort(MPI_COMM_WORLD, 1);
    }
    auto* spectrum = reinterpret_cast<fftw_complex*>(data);
    std::fill(data, data + 2 * alloc, 0.0);

    Timing t;
    MPI_Barrier(MPI_COMM_WORLD);
    double start = MPI_Wtime();
    fftw_plan forward = fftw_mpi_plan_dft_r2c_3d(N, N, N, data, spectrum, MPI_COMM_WORLD,
                                                 FFTW_MEASURE | FFTW_MPI_TRANSPOSED_OUT);
    fftw_plan backward = fftw_mpi_plan_dft_c2r_3d(N, N, N, spectrum, data, MPI_COMM_WORLD,
                                                  FFTW_MEASURE | FFTW_MPI_TRANSPOSED_IN);
    t.planSeconds = slowest(MPI_Wtime() - start);
    if (forward == nullptr || backward == nullptr) {
        std::fprintf(stderr, "slab_poisson_benchmark: the FFT library could not plan the %lu^3 MPI transforms\n",
                     static_cast<unsigned long>(n));
        MPI_Abort(MPI_COMM_WORLD, 1);
    }

    const double total = static_cast<double>(n) * static_cast<double>(n) * static_cast<double>(n);
    std::vector<double> eig(n);
    for (std::uint64_t e = 0; e < n; ++e)
        eig[e] = 2.0 * total * (std::cos(twoPi / static_cast<double>(n) * static_cast<double>(e)) - 1.0);

    x0 = static_cast<std::uint64_t>(local0);
    count = static_cast<std::uint64_t>(localN0);
    for (int r = 0; r < repeats; ++r) {
        for (ptrdiff_t i = 0; i < localN0; ++i)
            for (ptrdiff_t y = 0; y < N; ++y)
                for (ptrdiff_t z = 0; z < N; ++z)
                    data[z + rowLength * (y + N * i)] =
                        rhsValue(x0 + static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(y),
                                 static_cast<std::uint64_t>(z), n) -
                        mean;
        MPI_Barrier(MPI_COMM_WORLD);
        start = MPI_Wtime();
        fftw_execute(forward);
        // Transposed: complex (y local, x, z) at z + nc (x + N y).
        for (ptrdiff_t j = 0; j < localN1; ++j) {
            const double ey = eig[static_cast<std::size_t>(local1 + j)];
            for (ptrdiff_t x = 0; x < N; ++x) {
                const double exy = ey + eig[static_cast<std::size_t>(x)];
                fftw_complex* row = spectrum + nc * (x + N * j);
                for (ptrdiff_t z = 0; z < nc; ++z) {
                    const double d = exy + eig[static_cast<std::size_t>(z)];
                    const double divisor = d == 0.0 ? total : d;
                    row[z][0] /= divisor;
                    row[z][1] /= divisor;
                }
            }
        }
        fftw_execute(backward);
        t.bestSeconds = std::min(t.bestSeconds, slowest(MPI_Wtime() - start));
    }
    solution.resize(count * n * n);
    for (std::uint64_t i = 0; i < count; ++i)
        for (std::uint64_t y = 0; y < n; ++y)
            std::copy(data + rowLength * (y + n * i), data + rowLength * (y + n * i) + n,
                      solution.data() + n * (y + n * i));
    fftw_destroy_plan(forward);
    fftw_destroy_plan(backward);
    fftw_free(data);
    return t;
}

int rankRun(std::uint64_t n, int repeats)
{
    int rank = 0, size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);

    std::uint64_t x0 = 0, count = 0, peerX0 = 0, peerCount = 0;
    const std::vector<std::uint64_t> bounds = tessaro::pdesolver::mpi::partitionBounds(n, size);
    const auto r = static_cast<std::size_t>(rank);
    const double fMean = rhsMean(n, bounds[r], bounds[r + 1] - bounds[r]);
    const Timing estimated = runSlab(n, true, repeats, fMean, nullptr, x0, count);
    std::vector<double> slab;
    const Timing measured = runSlab(n, false, repeats, fMean, &slab, x0, count);

    std::vector<double> peer;
    const Timing peerTiming = runPeer(n, repeats, fMean, peer, peerX0, peerCount);

    int sameSlabs = peerX0 == x0 && peerCount == count ? 1 : 0;
    MPI_Allreduce(MPI_IN_PLACE, &sameSlabs, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    double local[2] = {0.0, 0.0}; // largest difference, largest value
    if (sameSlabs != 0) {
        for (std::size_t k = 0; k < slab.size(); ++k) {
            local[0] = std::max(local[0], std::fabs(slab[k] - peer[k]));
            local[1] = std::max(local[1], std::fabs(peer[k]));
        }
    }
    double global[2] = {0.0, 0.0};
    MPI_Reduce(local, global, 2, MPI_DOUBLE, MPI_MAX, 0, MPI_COMM_WORLD);

    if (rank == 0) {
        std::printf("%2d rank%s  slab estimate %8.4f s (plans %6.2f s)  slab measure %8.4f s (plans %6.2f s)  "
                    "peer %8.4f s (plans %6.2f s)  ratio estimate %5.2f  ratio measure %5.2f  ",
                    size, size == 1 ? " " : "s", estimated.bestSeconds, estimated.planSeconds, measured.bestSeconds,
                    measured.planSeconds, peerTiming.bestSeconds, peerTiming.planSeconds,
                    estimated.bestSeconds / peerTiming.bestSeconds, measured.bestSeconds / peerTiming.bestSeconds);
        if (sameSlabs != 0)
            std::printf("max |difference| / max |u| %.2e", global[1] > 0.0 ? global[0] / global[1] : global[0]);
        else
            std::printf("solutions not compared: the slabs differ");
        std::printf("; load %.1f\n", loadAverage());
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool rank = argc > 1 && std::strcmp(argv[argc - 1], "--rank-run") == 0;
    const std::uint64_t n = argc > 1 ? static_cast<std::uint64_t>(std::atoll(argv[1])) : 256;
    if (n < 2) {
        std::fprintf(stderr, "slab_poisson_benchmark: the edge must be at least 2\n");
        return 1;
    }
    if (rank) {
        const int repeats = argc > 3 ? std::max(1, std::atoi(argv[2])) : 5;
        MPI_Init(&argc, &argv);
        fftw_mpi_init();
        const int status = rankRun(n, repeats);
        fftw_mpi_cleanup();
        MPI_Finalize();
        return status;
    }

    std::vector<int> ranks;
    {
        std::stringstream list(argc > 2 ? argv[2] : "1,2,4,8");
        std::string item;
        while (std::getline(list, item, ','))
            ranks.push_back(std::max(1, std::atoi(item.c_str())));
    }
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    std::printf("Periodic Poisson solve of a %lu^3 grid, best of %d; slab solve against the MPI r2c/c2r peer "
                "(measured plans); load %.1f\n",
                static_cast<unsigned long>(n), repeats, loadAverage());
    std::fflush(stdout);
    const std::string environment = "OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 "
                                    "OMPI_MCA_rmaps_base_oversubscribe=1 OMP_NUM_THREADS=1 ";
    int failures = 0;
    for (int p : ranks) {
        const std::string command = environment + "mpirun --bind-to none -np " + std::to_string(p) + " \"" +
                                    argv[0] + "\" " + std::to_string(n) + " " + std::to_string(repeats) +
                                    " --rank-run";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "slab_poisson_benchmark: the run on %d ranks failed\n", p);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
