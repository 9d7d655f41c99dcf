// Times ComponentGraph::build on a raw grid (one byte per voxel, x fastest,
// non-zero = solid) written by components_benchmark.py, labelling the solid
// voxels only and without periodic faces, as scipy.ndimage.label does.
// Usage: components_benchmark FILE NX NY NZ CONNECTIVITY [REPEATS]
//   CONNECTIVITY is 6, 18 or 26. Prints one line per run and checks that one
//   thread and all threads give the same component list.

#include "modules/statistics/components/ComponentGraph.h"
#include "structure/grid/VG.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tessaro::ComponentGraph;
using tessaro::VG;

// Reads the file one row at a time, so only nx bytes are buffered beside the grid. Any non-zero
// byte becomes material 1; zero bytes are skipped and those voxels keep what resize gave them.
// Bytes after the last voxel are not noticed.
void loadGrid(VG& grid, const char* path, int nx, int ny, int nz)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot open ") + path);
    grid.resize(nx, ny, nz);
    std::vector<char> row(static_cast<std::size_t>(nx));
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y) {
            // A read of fewer than nx bytes sets the stream's fail state, so a partly filled row
            // throws here and never reaches the grid.
            if (!in.read(row.data(), nx))
                throw std::runtime_error(std::string(path) + " is shorter than the extents");
            for (int x = 0; x < nx; ++x)
                if (row[static_cast<std::size_t>(x)] != 0)
                    grid.set(x, y, z, 1);
        }
}

struct Run
{
    double seconds = 0;
    std::vector<ComponentGraph::Component> components;
};

// The clock covers build alone, not the graph's construction or the copy of the list. The thread
// count set here stays in force after the return.
Run label(VG& grid, int connectivity, int threads)
{
    omp_set_num_threads(threads);
    ComponentGraph graph(grid, false, false, false, connectivity);
    // Indexed by material ID: 1 keeps its own colour and the other fifteen map to -1, which leaves
    // the background out of the component list.
    graph.setColourMap({-1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
    const auto start = std::chrono::steady_clock::now();
    graph.build(false);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.components = graph.getComponents();
    return run;
}

// Compares index by index, so the same components in another order count as different.
bool sameComponents(const std::vector<ComponentGraph::Component>& a, const std::vector<ComponentGraph::Component>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const ComponentGraph::Component& p = a[i];
        const ComponentGraph::Component& q = b[i];
        if (p.volume != q.volume || p.colour != q.colour || p.seed != q.seed || p.min != q.min || p.max != q.max ||
            p.wrapsX != q.wrapsX || p.wrapsY != q.wrapsY || p.wrapsZ != q.wrapsZ || p.neighbours != q.neighbours)
            return false;
    }
    return true;
}

// Returns 0 when the lists agree, 1 when they differ and 2 for unusable arguments.
int run(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s FILE NX NY NZ CONNECTIVITY(6|18|26) [REPEATS]\n", argv[0]);
        return 2;
    }
    const int nx = std::atoi(argv[2]), ny = std::atoi(argv[3]), nz = std::atoi(argv[4]);
    const int neighbours = std::atoi(argv[5]);
    // Three runs by default; 0, a negative number or text, which atoi turns into 0, gives one run.
    const int repeats = argc > 6 ? std::max(1, std::atoi(argv[6])) : 3;
    const int connectivity = neighbours == 6 ? 0 : neighbours == 18 ? 1 : neighbours == 26 ? 2 : -1;
    // Text in place of an extent also ends here, as atoi yields 0 for it.
    if (nx < 1 || ny < 1 || nz < 1 || connectivity < 0) {
        std::fprintf(stderr, "extents must be positive and the connectivity 6, 18 or 26\n");
        return 2;
    }
    VG grid;
    loadGrid(grid, argv[1], nx, ny, nz);

    // Must be read before the first label call, because omp_set_num_threads changes what this
    // returns.
    const int cores = omp_get_max_threads();
    Run best;
    // Larger than any real run time, so the first run replaces it and best holds a real list.
    best.seconds = 1e30;
    for (int i = 0; i < repeats; ++i) {
        Run r = label(grid, connectivity, cores);
        std::printf("tessaro connectivity %d threads %d components %zu seconds %.4f\n", neighbours, cores,
                    r.components.size(), r.seconds);
        std::fflush(stdout);
        // r is moved from only after its line is printed; on a tie the earlier run stays.
        if (r.seconds < best.seconds)
            best = std::move(r);
    }
    // One serial run suffices for the check, which compares it with the fastest threaded run only.
    const Run serial = label(grid, connectivity, 1);
    std::printf("tessaro connectivity %d threads 1 components %zu seconds %.4f\n", neighbours, serial.components.size(),
                serial.seconds);
    const bool same = sameComponents(best.components, serial.components);
    std::printf("tessaro connectivity %d one thread and %d threads identical: %s\n", neighbours, cores,
                same ? "yes" : "NO");
    return same ? 0 : 1;
}

}  // namespace

// Exceptions, such as those from loadGrid, end with code 1 like a mismatch; the message on stderr
// tells them apart.
int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
