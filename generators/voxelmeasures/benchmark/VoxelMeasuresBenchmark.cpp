// The configuration histogram of a large grid, on one thread and on all, for
// euler_benchmark.py, which times scikit-image on the same field. Reads nx ny
// nz bytes (x fastest, 0 pore, anything else solid), prints the best of a few
// runs per thread count and the Euler numbers so the driver can check that
// both sides counted the same field.
//
//     tessaro_voxelmeasures_benchmark field.raw 512 512 512 [runs]
#include "generators/voxelmeasures/VoxelConfigurationHistogram.h"
#include "structure/grid/VG.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

using namespace tessaro;

double timedBuild(VoxelConfigurationHistogram& h, const VG& grid, int threads)
{
    const auto start = std::chrono::steady_clock::now();
    buildConfigurationHistogram(h, grid, 1.0, 1, false, threads);
    // The Euler numbers are part of the answer the peer gives.
    volatile std::int64_t sink = h.eulerNumber6() + h.eulerNumber26();
    (void)sink;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s field.raw nx ny nz [runs]\n", argv[0]);
        return 2;
    }
    const int nx = std::atoi(argv[2]), ny = std::atoi(argv[3]), nz = std::atoi(argv[4]);
    const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 3;
    if (nx < 2 || ny < 2 || nz < 2) {
        std::fprintf(stderr, "each count must be at least 2\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> row(static_cast<std::size_t>(nx));
    VG grid;
    grid.resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y) {
            if (!in.read(row.data(), nx)) {
                std::fprintf(stderr, "%s holds fewer than nx ny nz bytes\n", argv[1]);
                return 2;
            }
            for (int x = 0; x < nx; ++x)
                if (row[static_cast<std::size_t>(x)] != 0)
                    grid.set(x, y, z, 1);
        }

    const int all = omp_get_max_threads();
    double one = 1e30, many = 1e30;
    VoxelConfigurationHistogram h1, hn;
    for (int r = 0; r < runs; ++r) {
        one = std::min(one, timedBuild(h1, grid, 1));
        many = std::min(many, timedBuild(hn, grid, all));
    }
    if (h1.counts != hn.counts) {
        std::fprintf(stderr, "the counts depend on the thread count\n");
        return 1;
    }
    std::printf("threads %d\n", all);
    std::printf("seconds_one_thread %.4f\n", one);
    std::printf("seconds_all_threads %.4f\n", many);
    std::printf("euler6 %lld\n", static_cast<long long>(h1.eulerNumber6()));
    std::printf("euler26 %lld\n", static_cast<long long>(h1.eulerNumber26()));
    return 0;
}
